/*
 * Opens a recording and turns its chunks back into records, checking each step. open() decodes the
 * header and fills m_Chunks from the index at the end of the file, or, if that does not check out,
 * through scan(), which walks the file chunk by chunk. readChunk() then goes back to the file for
 * one chunk at a time. What makes the file unusable goes through refuse() and fails open(); damage
 * to a chunk becomes a message and the rest stays playable. The methods share one stream and
 * m_Buffer, so calls must not overlap.
 */
#include "recording/tRecordingReader.h"

#include <zstd.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <system_error>

namespace RecordingFormat {

namespace {
std::string at(uint64_t offset) { return "at byte " + std::to_string(offset); }
} // namespace

bool tRecordingReader::refuse(const std::string& why)
{
    m_Error = m_Path.u8string() + ": " + why;
    m_File.close();
    return false;
}

void tRecordingReader::note(const std::string& message)
{
    m_Messages.push_back(m_Path.filename().u8string() + ": " + message);
}

bool tRecordingReader::readAt(uint64_t offset, std::size_t size, std::vector<uint8_t>& out)
{
    // Subtracts instead of adding, since offset + size could wrap. In a file of 100 bytes, 20
    // bytes at 90 are refused because only 10 are left.
    if (offset > m_FileSize || size > m_FileSize - offset)
        return false;
    out.resize(size);
    // An earlier read that ran into the end leaves its error bits set, and seekg() and read()
    // would then fail.
    m_File.clear();
    m_File.seekg(std::streamoff(offset));
    m_File.read(reinterpret_cast<char*>(out.data()), std::streamsize(size));
    return m_File.good() || (m_File.eof() && std::size_t(m_File.gcount()) == size);
}

bool tRecordingReader::open(const std::filesystem::path& path)
{
    m_Path = path;
    m_Chunks.clear();
    m_ChunkReportedBad.clear();
    m_Messages.clear();
    m_Error.clear();
    m_IndexRebuilt = false;
    m_ChunksBad = 0;
    m_Header = tHeader{};
    // With an error code, file_size() reports a missing file here instead of throwing.
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec)
        return refuse("cannot read: " + ec.message());
    m_FileSize = size;
    m_File.close();
    m_File.open(path, std::ios::binary);
    if (!m_File)
        return refuse("cannot open");
    if (m_FileSize == 0)
        return refuse("empty file, not a radar recording");

    std::vector<uint8_t> head;
    readAt(0, std::size_t(std::min<uint64_t>(m_FileSize, 4096)), head);
    switch (decodeHeader(head.data(), head.size(), m_Header, m_HeaderBytes)) {
    case eHeaderResult::Ok:
        break;
    case eHeaderResult::NotRecording:
        return refuse("not a radar recording");
    case eHeaderResult::OtherVersion:
        return refuse("a recording of version " + std::to_string(m_Header.version)
                      + ", this station reads versions " + std::to_string(kOldestVersion) + " to "
                      + std::to_string(kVersion));
    case eHeaderResult::Damaged:
        return refuse("the recording's header is damaged");
    case eHeaderResult::Short:
        return refuse("the recording ends inside its header");
    }
    // loadIndex() changes m_Chunks only when it succeeds, so scan() starts from an empty list.
    if (!loadIndex()) {
        m_IndexRebuilt = true;
        scan();
    }
    // One flag for each chunk, sized once the list is complete: readChunk() uses the same number
    // for both.
    m_ChunkReportedBad.assign(m_Chunks.size(), false);
    return true;
}

bool tRecordingReader::loadIndex()
{
    // Room for the header, an index without entries (12 bytes) and the trailer. The subtractions
    // from m_FileSize below rely on this and cannot wrap.
    if (m_FileSize < m_HeaderBytes + 12 + kTrailerBytes)
        return false;
    std::vector<uint8_t> trailer;
    if (!readAt(m_FileSize - kTrailerBytes, kTrailerBytes, trailer)
        || std::memcmp(trailer.data() + 8, kTrailerMagic, sizeof kTrailerMagic) != 0)
        return false;
    // The trailer begins with the offset of the index, and its magic follows at byte 8.
    const uint64_t indexOffset = getU64(trailer.data());
    if (indexOffset < m_HeaderBytes || indexOffset > m_FileSize - kTrailerBytes - 12)
        return false;
    std::vector<uint8_t> index;
    const std::size_t length = std::size_t(m_FileSize - kTrailerBytes - indexOffset);
    if (!readAt(indexOffset, length, index) || std::memcmp(index.data(), kIndexMagic, sizeof kIndexMagic) != 0)
        return false;
    const uint32_t count = getU32(index.data() + 4);
    // The index is a 4-byte magic, a 4-byte count, the entries and a 4-byte CRC over all before
    // it, which makes the 12. The count is widened to 64 bits first, so that a damaged one cannot
    // wrap round to a length that fits.
    if (uint64_t(count) * kIndexEntryBytes + 12 != length
        || crc32(index.data(), length - 4) != getU32(index.data() + length - 4))
        return false;
    std::vector<tChunkInfo> chunks;
    uint64_t previous = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* e = index.data() + 8 + std::size_t(i) * kIndexEntryBytes;
        tChunkInfo c;
        c.offset = getU64(e);
        c.firstTime_us = int64_t(getU64(e + 8));
        c.lastTime_us = int64_t(getU64(e + 16));
        c.sequence = getU32(e + 24);
        c.spokes = getU32(e + 28);
        // A chunk has to start after the file's header, leave room for its own header before the
        // index, and come after the chunk listed before it. One entry that breaks this rejects the
        // whole index, and the file is scanned instead.
        if (c.offset < m_HeaderBytes || c.offset + kChunkHeaderBytes > indexOffset || (i > 0 && c.offset <= previous))
            return false;
        previous = c.offset;
        chunks.push_back(c);
    }
    m_Chunks = std::move(chunks);
    return true;
}

uint64_t tRecordingReader::findChunkMagic(uint64_t from)
{
    std::vector<uint8_t> probe;
    while (from + sizeof kChunkMagic <= m_FileSize) {
        const std::size_t window = std::size_t(std::min<uint64_t>(m_FileSize - from, 1u << 16));
        // Searched in windows of at most 64 KiB, so a large file is not read into memory at once.
        readAt(from, window, probe);
        const auto found = std::search(probe.begin(), probe.end(), kChunkMagic, kChunkMagic + sizeof kChunkMagic);
        if (found != probe.end())
            return from + uint64_t(found - probe.begin());
        if (from + window >= m_FileSize)
            break;
        // The next window starts just short of this one's end, by one byte less than the magic's
        // length, so a magic lying across the border is found whole.
        from += window - (sizeof kChunkMagic - 1);
    }
    // The file size stands for "none found": it ends the loop in scan() and marks a cut-off file
    // there.
    return m_FileSize;
}

void tRecordingReader::scan()
{
    uint64_t pos = m_HeaderBytes;
    std::vector<uint8_t> head;
    std::vector<uint8_t> payload;
    auto skipDamaged = [&](const std::string& what) {
        ++m_ChunksBad;
        note(what + ": skipped");
        // One byte on, or the magic at pos would be found again and the scan would stand still.
        pos = findChunkMagic(pos + 1);
    };
    while (pos < m_FileSize) {
        if (m_FileSize - pos < kChunkHeaderBytes) {
            // The file ends here: in a chunk's header, or in an index.
            readAt(pos, std::size_t(m_FileSize - pos), head);
            const bool index = head.size() >= sizeof kIndexMagic
                && std::memcmp(head.data(), kIndexMagic, sizeof kIndexMagic) == 0;
            if (!index)
                note("cut off " + at(pos) + " inside a chunk's header: played up to the last whole chunk");
            return;
        }
        readAt(pos, kChunkHeaderBytes, head);
        if (std::memcmp(head.data(), kIndexMagic, sizeof kIndexMagic) == 0)
            return;         // an index that did not check out; every chunk before it was found
        tChunkInfo c;
        if (!decodeChunkHeader(head.data(), c)) {
            skipDamaged("damaged data " + at(pos));
            continue;
        }
        // The end comes from the size in the chunk's own header, which the CRC has not confirmed
        // yet; it is held against the file size before the payload is read.
        const uint64_t end = pos + kChunkHeaderBytes + c.compressedBytes;
        if (end > m_FileSize) {
            // Either the file ends inside this chunk, or its size is what is
            // damaged and more chunks follow.
            if (findChunkMagic(pos + 1) == m_FileSize) {
                // A chunk cut off by the end of the file gets a message but is not counted in
                // m_ChunksBad.
                note("cut off " + at(pos) + " inside chunk " + std::to_string(c.sequence)
                     + ": played up to the last whole chunk");
                return;
            }
            skipDamaged("chunk " + std::to_string(c.sequence) + " " + at(pos) + " has a damaged header");
            continue;
        }
        readAt(pos + kChunkHeaderBytes, c.compressedBytes, payload);
        // Only the CRC is checked here. Decompressing and decoding wait for readChunk(), so a
        // chunk listed by the scan can still be refused there.
        if (chunkCrc(head.data(), payload.data(), payload.size()) != c.crc) {
            skipDamaged("chunk " + std::to_string(c.sequence) + " " + at(pos) + " has a bad CRC");
            continue;
        }
        c.offset = pos;
        m_Chunks.push_back(c);
        pos = end;
    }
}

bool tRecordingReader::readChunk(std::size_t i, std::vector<tRecord>& out)
{
    if (i >= m_Chunks.size())
        return false;
    const tChunkInfo listed = m_Chunks[i];
    auto bad = [&](const std::string& why) {
        // Seeks and loops come back to the same chunk, so its damage is noted and counted the
        // first time only.
        if (!m_ChunkReportedBad[i]) {
            m_ChunkReportedBad[i] = true;
            ++m_ChunksBad;
            note("chunk " + std::to_string(listed.sequence) + " " + at(listed.offset) + " " + why + ": skipped");
        }
        return false;
    };
    std::vector<uint8_t> head;
    tChunkInfo c;
    // Sizes, coding and CRC come from the chunk's own header in the file; an entry loaded from the
    // index has none of them.
    if (!readAt(listed.offset, kChunkHeaderBytes, head) || !decodeChunkHeader(head.data(), c))
        return bad("has a damaged header");
    if (!readAt(listed.offset + kChunkHeaderBytes, c.compressedBytes, m_Buffer))
        return bad("is cut off");
    if (chunkCrc(head.data(), m_Buffer.data(), m_Buffer.size()) != c.crc)
        return bad("has a bad CRC");
    std::vector<uint8_t> raw(c.rawBytes);
    const std::size_t n = ZSTD_decompress(raw.data(), raw.size(), m_Buffer.data(), m_Buffer.size());
    // A chunk that decompresses cleanly but to fewer bytes than its header says is refused as
    // well.
    if (ZSTD_isError(n) || n != c.rawBytes)
        return bad("does not decompress");
    std::vector<tRecord> records;
    // Files before version 2 may hold coding 0 only. A number above the last known coding is
    // refused before it is cast to the enum.
    if (c.coding > uint32_t(eChunkCoding::SamplesByRange) || (m_Header.version < 2 && c.coding != 0))
        return bad("has an unknown coding " + std::to_string(c.coding));
    // The spoke sizes come from the file's header and are the same two values the writer gave to
    // encodeChunk(). The number of records has to match the chunk's header too.
    if (!decodeChunk(raw.data(), raw.size(), eChunkCoding(c.coding),
                     m_Header.spokeHeaderBytes + std::size_t(m_Header.spokeSampleBytes), m_Header.spokeSampleBytes,
                     c.records, records)
        || records.size() != c.records)
        return bad("holds broken records");
    // Every check has passed, and only now does out change: a refused chunk leaves the caller's
    // records as they were.
    std::move(records.begin(), records.end(), std::back_inserter(out));
    // An index lists offsets and times only; the rest is known now.
    c.offset = listed.offset;
    m_Chunks[i] = c;
    return true;
}

std::size_t tRecordingReader::chunkAt(int64_t time_us) const
{
    // The first chunk that ends at or after the time, so a time in a gap gives the chunk after it:
    // with chunks covering 0 to 100 and 150 to 200, 120 gives index 1. A time past the last chunk
    // gives the number of chunks, which readChunk() refuses.
    const auto it = std::find_if(m_Chunks.begin(), m_Chunks.end(),
                                 [time_us](const tChunkInfo& c) { return c.lastTime_us >= time_us; });
    return std::size_t(it - m_Chunks.begin());
}

int64_t tRecordingReader::firstTime_us() const
{
    // Without chunks, both ends fall back to the header's start time, which makes the recording
    // zero long.
    return m_Chunks.empty() ? m_Header.startTime_us : m_Chunks.front().firstTime_us;
}

int64_t tRecordingReader::lastTime_us() const
{
    return m_Chunks.empty() ? m_Header.startTime_us : m_Chunks.back().lastTime_us;
}

} // namespace RecordingFormat
