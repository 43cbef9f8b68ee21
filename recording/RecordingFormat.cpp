/*
 * Turns the pieces of a recording into bytes and back: file header, chunk headers, records, index
 * and event payloads. It works on memory buffers alone and keeps no state between calls; file
 * access and compression are left to the callers. Encoders append fields in a fixed order through
 * the little-endian put helpers, and decoders read them back at the matching offsets, so both
 * sides of a pair must change together. Records pass through appendRecord into a raw buffer, then
 * encodeChunk rearranges them; decodeChunk undoes that into tRecord values. Decoders check lengths
 * before reading payload bytes and report bad input by their return value.
 */
#include "recording/RecordingFormat.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

namespace RecordingFormat {

namespace {
// Bytes ahead of the serial: magic 8, version 2, length 2, start time 8, five layout fields 10,
// serial length 2.
constexpr std::size_t kHeaderFixedBytes = 32;

void putI64(std::vector<uint8_t>& out, int64_t v) { putU64(out, static_cast<uint64_t>(v)); }
int64_t getI64(const uint8_t* p) { return static_cast<int64_t>(getU64(p)); }

// Stores the bit pattern as an integer, so a NaN, which marks an unknown own-ship value, survives
// the round trip and the byte order matches the other numbers.
void putDouble(std::vector<uint8_t>& out, double v)
{
    uint64_t bits = 0;
    static_assert(sizeof bits == sizeof v, "IEEE double");
    std::memcpy(&bits, &v, sizeof bits);
    putU64(out, bits);
}

double getDouble(const uint8_t* p)
{
    const uint64_t bits = getU64(p);
    double v = 0;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

void putText(std::vector<uint8_t>& out, const std::string& text)
{
    // The length prefix is 16 bits, so longer text is cut to 65535 bytes to keep prefix and
    // content in step.
    const std::size_t n = std::min<std::size_t>(text.size(), 0xFFFF);
    putU16(out, uint16_t(n));
    out.insert(out.end(), text.begin(), text.begin() + std::ptrdiff_t(n));
}

// Reads one length-prefixed text at `at` and moves `at` past it, so calls can be chained. On
// false, `text` is unchanged, but `at` may already stand past the prefix.
bool getText(const std::vector<uint8_t>& in, std::size_t& at, std::string& text)
{
    if (at + 2 > in.size())
        return false;
    const std::size_t n = getU16(in.data() + at);
    at += 2;
    if (at + n > in.size())
        return false;
    text.assign(reinterpret_cast<const char*>(in.data() + at), n);
    at += n;
    return true;
}
} // namespace

const char* recordTypeName(eRecordType type)
{
    switch (type) {
    case eRecordType::Spoke: return "spoke";
    case eRecordType::Mode: return "mode";
    case eRecordType::Setup: return "setup";
    case eRecordType::SetupExtended: return "setup_extended";
    case eRecordType::Properties: return "properties";
    case eRecordType::AdvancedState: return "advanced_state";
    case eRecordType::GuardZoneAlarm: return "guard_zone_alarm";
    case eRecordType::RadarError: return "radar_error";
    case eRecordType::ActiveErrors: return "active_errors";
    case eRecordType::Target: return "target";
    case eRecordType::TrackingAlarmState: return "tracking_alarm_state";
    case eRecordType::OwnShip: return "own_ship";
    case eRecordType::AlarmRaised: return "alarm_raised";
    case eRecordType::AlarmCleared: return "alarm_cleared";
    }
    // Reached for numbers outside the enum: the decoders cast the type byte from the file without
    // checking it against the list.
    return "unknown";
}

void putU8(std::vector<uint8_t>& out, uint8_t v) { out.push_back(v); }
void putU16(std::vector<uint8_t>& out, uint16_t v)
{
    // The cast keeps the low eight bits, so 0x1234 is stored as 34 12.
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void putU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}
void putU64(std::vector<uint8_t>& out, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}
uint16_t getU16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t getU32(const uint8_t* p)
{
    // Each byte is widened before shifting; a plain promotion to int would let the top byte shift
    // into the sign bit.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
uint64_t getU64(const uint8_t* p) { return uint64_t(getU32(p)) | (uint64_t(getU32(p + 4)) << 32); }

// Passing an earlier result as `crc` continues that checksum over further bytes; with size 0 it
// comes back unchanged.
uint32_t crc32(const uint8_t* data, std::size_t size, uint32_t crc)
{
    uLong c = crc;
    while (size > 0) {
        // zlib takes the length as uInt, which can be narrower than size_t, so larger buffers are
        // fed in pieces.
        const uInt n = uInt(std::min<std::size_t>(size, std::numeric_limits<uInt>::max()));
        // The leading :: selects zlib's function; without it the call would resolve to this one.
        c = ::crc32(c, data, n);
        data += n;
        size -= n;
    }
    return uint32_t(c);
}

std::vector<uint8_t> encodeHeader(const tHeader& header)
{
    const std::string serial = header.serial.substr(0, kSerialMaxBytes);
    std::vector<uint8_t> out(kMagic, kMagic + sizeof kMagic);
    putU16(out, header.version);
    // Total header length including the closing CRC: a 10-byte serial gives 32 + 10 + 4 = 46.
    putU16(out, uint16_t(kHeaderFixedBytes + serial.size() + 4));
    putI64(out, header.startTime_us);
    putU16(out, header.spokeHeaderBytes);
    putU16(out, header.spokeSampleBytes);
    putU16(out, header.spokeMaxSamples);
    putU16(out, header.azimuthUnitsPerTurn);
    putU16(out, header.spokesPerRevolution);
    putU16(out, uint16_t(serial.size()));
    out.insert(out.end(), serial.begin(), serial.end());
    // The argument is evaluated before putU32 appends, so the CRC covers every byte ahead of
    // itself.
    putU32(out, crc32(out.data(), out.size()));
    return out;
}

// Checks run from magic to version, length, CRC and serial length. `used` and the fields other
// than version are set only on Ok; version is already filled in when OtherVersion is returned, so
// a caller can report it.
eHeaderResult decodeHeader(const uint8_t* data, std::size_t size, tHeader& header, std::size_t& used)
{
    if (size < sizeof kMagic)
        return size == 0 || std::memcmp(data, kMagic, size) != 0 ? eHeaderResult::NotRecording : eHeaderResult::Short;
    if (std::memcmp(data, kMagic, sizeof kMagic) != 0)
        return eHeaderResult::NotRecording;
    if (size < 12)
        return eHeaderResult::Short;
    header.version = getU16(data + 8);
    if (header.version < kOldestVersion || header.version > kVersion)
        return eHeaderResult::OtherVersion;
    const std::size_t length = getU16(data + 10);
    // The declared length is bounded to 36..291 before it is used, which also keeps `length - 4`
    // from wrapping.
    if (length < kHeaderFixedBytes + 4 || length > kHeaderFixedBytes + kSerialMaxBytes + 4)
        return eHeaderResult::Damaged;
    if (size < length)
        return eHeaderResult::Short;
    if (crc32(data, length - 4) != getU32(data + length - 4))
        return eHeaderResult::Damaged;
    const std::size_t serialBytes = getU16(data + 30);
    // The length is stored twice, as a total and as the serial's size; both must agree before the
    // serial is copied.
    if (kHeaderFixedBytes + serialBytes + 4 != length)
        return eHeaderResult::Damaged;
    header.startTime_us = getI64(data + 12);
    header.spokeHeaderBytes = getU16(data + 20);
    header.spokeSampleBytes = getU16(data + 22);
    header.spokeMaxSamples = getU16(data + 24);
    header.azimuthUnitsPerTurn = getU16(data + 26);
    header.spokesPerRevolution = getU16(data + 28);
    header.serial.assign(reinterpret_cast<const char*>(data + kHeaderFixedBytes), serialBytes);
    used = length;
    return eHeaderResult::Ok;
}

// Lays out the 48 bytes with the CRC last, at offset 44. Since chunkCrc reads the first 44 encoded
// bytes, the other fields must be final before the CRC is computed.
std::vector<uint8_t> encodeChunkHeader(const tChunkInfo& chunk)
{
    std::vector<uint8_t> out(kChunkMagic, kChunkMagic + sizeof kChunkMagic);
    putU32(out, chunk.sequence);
    putI64(out, chunk.firstTime_us);
    putI64(out, chunk.lastTime_us);
    putU32(out, chunk.records);
    putU32(out, chunk.spokes);
    putU32(out, chunk.rawBytes);
    putU32(out, chunk.compressedBytes);
    putU32(out, chunk.coding);
    putU32(out, chunk.crc);
    return out;
}

// `data` must hold kChunkHeaderBytes bytes, as no size is passed. The CRC and coding are only
// read, not verified, and `offset` is left for the caller. When the sizes or time range are
// refused, the fields have already been overwritten.
bool decodeChunkHeader(const uint8_t* data, tChunkInfo& chunk)
{
    if (std::memcmp(data, kChunkMagic, sizeof kChunkMagic) != 0)
        return false;
    chunk.sequence = getU32(data + 4);
    chunk.firstTime_us = getI64(data + 8);
    chunk.lastTime_us = getI64(data + 16);
    chunk.records = getU32(data + 24);
    chunk.spokes = getU32(data + 28);
    chunk.rawBytes = getU32(data + 32);
    chunk.compressedBytes = getU32(data + 36);
    chunk.coding = getU32(data + 40);
    chunk.crc = getU32(data + 44);
    return chunk.rawBytes <= kChunkLimitBytes && chunk.compressedBytes <= kChunkLimitBytes
        && chunk.firstTime_us <= chunk.lastTime_us;
}

uint32_t chunkCrc(const uint8_t* chunkHeader, const uint8_t* payload, std::size_t payloadSize)
{
    // The CRC field itself (the last four header bytes) is left out.
    const uint32_t crc = crc32(chunkHeader, kChunkHeaderBytes - 4);
    // Continuing from the header's CRC gives one checksum over both parts without joining them in
    // memory.
    return crc32(payload, payloadSize, crc);
}

void appendRecord(std::vector<uint8_t>& raw, eRecordType type, int64_t time_us, const uint8_t* payload, std::size_t size,
                  bool carried)
{
    // No reserve here: an exact reserve on every record would copy the whole
    // chunk each time; the vector's own growth keeps appending linear.
    putU8(raw, uint8_t(uint8_t(type) | (carried ? kCarriedFlag : 0)));
    // The size and time follow the type byte at offsets 1 and 5, making the 13 bytes of
    // kRecordHeaderBytes; the decoders rely on these positions.
    putU32(raw, uint32_t(size));
    putI64(raw, time_us);
    raw.insert(raw.end(), payload, payload + size);
}

// Appends to `out` without clearing it; records decoded before a failure stay there.
bool decodeRecords(const uint8_t* raw, std::size_t size, std::vector<tRecord>& out)
{
    std::size_t at = 0;
    while (at < size) {
        if (size - at < kRecordHeaderBytes)
            return false;
        tRecord r;
        r.type = eRecordType(raw[at] & uint8_t(~kCarriedFlag));
        r.carried = (raw[at] & kCarriedFlag) != 0;
        const std::size_t n = getU32(raw + at + 1);
        r.time_us = getI64(raw + at + 5);
        at += kRecordHeaderBytes;
        // Comparing with what remains, instead of adding `n` to `at`, cannot overflow on a huge
        // declared size.
        if (n > size - at)
            return false;
        r.payload.assign(raw + at, raw + at + n);
        at += n;
        out.push_back(std::move(r));
    }
    return true;
}

// `out` must be a different vector from `records`, because it is cleared first and sample pointers
// into `records` are used until the end.
void encodeChunk(const std::vector<uint8_t>& records, eChunkCoding coding, std::size_t spokeBytes,
                 std::size_t sampleBytes, std::vector<uint8_t>& out)
{
    out.clear();
    if (coding == eChunkCoding::Plain || sampleBytes == 0 || sampleBytes > spokeBytes) {
        out = records;
        return;
    }
    // Samples are moved, not dropped, so whole records take as many bytes coded as they did
    // before.
    out.reserve(records.size());
    // First pass: the records with each whole spoke's samples left out, and
    // where those samples are.
    std::vector<const uint8_t*> samples;
    std::size_t at = 0;
    while (at + kRecordHeaderBytes <= records.size()) {
        const std::size_t n = getU32(records.data() + at + 1);
        // The whole type byte is compared, so a spoke with kCarriedFlag set does not match and
        // stays inline. decodeChunk must apply the same test or the sample block would be misread.
        const bool whole = eRecordType(records[at]) == eRecordType::Spoke && n == spokeBytes
            && at + kRecordHeaderBytes + n <= records.size();
        const std::size_t kept = whole ? spokeBytes - sampleBytes : n;
        const std::size_t end = std::min(records.size(), at + kRecordHeaderBytes + kept);
        out.insert(out.end(), records.begin() + std::ptrdiff_t(at), records.begin() + std::ptrdiff_t(end));
        if (whole)
            samples.push_back(records.data() + at + kRecordHeaderBytes + kept);
        at += kRecordHeaderBytes + n;
    }
    // Then the samples, range-major.
    const std::size_t base = out.size();
    out.resize(base + samples.size() * sampleBytes);
    uint8_t* plane = out.data() + base;
    // Transposes the samples: with 3 spokes, byte 1 of spoke 2 lands at 1 * 3 + 2 = 5, next to
    // byte 1 of spokes 0 and 1.
    for (std::size_t s = 0; s < samples.size(); ++s)
        for (std::size_t k = 0; k < sampleBytes; ++k)
            plane[k * samples.size() + s] = samples[s][k];
}

bool decodeChunk(const uint8_t* coded, std::size_t size, eChunkCoding coding, std::size_t spokeBytes,
                 std::size_t sampleBytes, uint32_t records, std::vector<tRecord>& out)
{
    if (coding == eChunkCoding::Plain) {
        // `out` may already hold records from earlier chunks, so only the newly added ones are
        // compared with the expected count.
        const std::size_t before = out.size();
        return decodeRecords(coded, size, out) && out.size() - before == records;
    }
    if (coding != eChunkCoding::SamplesByRange || sampleBytes == 0 || sampleBytes > spokeBytes)
        return false;
    // Decoding goes into a local vector, so in this coding a failure leaves `out` untouched.
    std::vector<tRecord> decoded;
    std::vector<std::size_t> whole;
    std::size_t at = 0;
    for (uint32_t i = 0; i < records; ++i) {
        if (size - at < kRecordHeaderBytes)
            return false;
        tRecord r;
        r.type = eRecordType(coded[at] & uint8_t(~kCarriedFlag));
        r.carried = (coded[at] & kCarriedFlag) != 0;
        const std::size_t n = getU32(coded + at + 1);
        r.time_us = int64_t(getU64(coded + at + 5));
        at += kRecordHeaderBytes;
        const bool isWhole = r.type == eRecordType::Spoke && !r.carried && n == spokeBytes;
        // The record header still declares the full size. With spokeBytes 536 and sampleBytes 512,
        // only 24 bytes are stored here.
        const std::size_t inline_ = isWhole ? spokeBytes - sampleBytes : n;
        if (inline_ > size - at)
            return false;
        // Room for the full record lets the samples be added later without reallocating. By now
        // `n` is either spokeBytes or known to fit in the input.
        r.payload.reserve(n);
        r.payload.assign(coded + at, coded + at + inline_);
        at += inline_;
        if (isWhole)
            whole.push_back(decoded.size());
        decoded.push_back(std::move(r));
    }
    // What remains must be exactly the sample block: 3 whole spokes of 512 sample bytes need 1536.
    // This also bounds the reads from `plane` below.
    if (size - at != whole.size() * sampleBytes)
        return false;
    const uint8_t* plane = coded + at;
    for (std::size_t s = 0; s < whole.size(); ++s) {
        std::vector<uint8_t>& payload = decoded[whole[s]].payload;
        const std::size_t head = payload.size();
        payload.resize(head + sampleBytes);
        for (std::size_t k = 0; k < sampleBytes; ++k)
            payload[head + k] = plane[k * whole.size() + s];
    }
    std::move(decoded.begin(), decoded.end(), std::back_inserter(out));
    return true;
}

// Writes magic, count, 32 bytes per chunk and a CRC, then the 16-byte trailer; two chunks give 8 +
// 64 + 4 + 16 = 92 bytes.
std::vector<uint8_t> encodeIndex(const std::vector<tChunkInfo>& chunks, uint64_t indexOffset)
{
    std::vector<uint8_t> out(kIndexMagic, kIndexMagic + sizeof kIndexMagic);
    putU32(out, uint32_t(chunks.size()));
    for (const tChunkInfo& c : chunks) {
        putU64(out, c.offset);
        putI64(out, c.firstTime_us);
        putI64(out, c.lastTime_us);
        putU32(out, c.sequence);
        putU32(out, c.spokes);
    }
    putU32(out, crc32(out.data(), out.size()));
    // The trailer lies outside the index CRC. Its fixed size at the end lets a reader find it from
    // the file's end and follow the offset to the index.
    putU64(out, indexOffset);
    out.insert(out.end(), kTrailerMagic, kTrailerMagic + sizeof kTrailerMagic);
    return out;
}

std::vector<uint8_t> encodeOwnShip(const tOwnShipRecord& own)
{
    std::vector<uint8_t> out;
    for (double v : {own.heading_deg, own.latitude_deg, own.longitude_deg, own.cog_deg, own.sog_kn})
        putDouble(out, v);
    return out;
}

bool decodeOwnShip(const std::vector<uint8_t>& payload, tOwnShipRecord& own)
{
    // Five doubles of eight bytes each, in the order encodeOwnShip writes them.
    if (payload.size() != 40)
        return false;
    own.heading_deg = getDouble(payload.data());
    own.latitude_deg = getDouble(payload.data() + 8);
    own.longitude_deg = getDouble(payload.data() + 16);
    own.cog_deg = getDouble(payload.data() + 24);
    own.sog_kn = getDouble(payload.data() + 32);
    return true;
}

std::vector<uint8_t> encodeAlarmEvent(const tAlarmEventRecord& alarm)
{
    std::vector<uint8_t> out;
    putU8(out, alarm.kind);
    putText(out, alarm.id);
    putText(out, alarm.text);
    return out;
}

// False can leave `alarm` partly filled, since fields are assigned as they are read.
bool decodeAlarmEvent(const std::vector<uint8_t>& payload, tAlarmEventRecord& alarm)
{
    if (payload.empty())
        return false;
    alarm.kind = payload[0];
    std::size_t at = 1;
    // The final comparison rejects leftover bytes: id "A1" and text "Lost" must total 1 + 2 + 2 +
    // 2 + 4 = 11.
    return getText(payload, at, alarm.id) && getText(payload, at, alarm.text) && at == payload.size();
}

} // namespace RecordingFormat
