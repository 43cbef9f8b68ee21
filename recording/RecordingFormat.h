// The radar recording container: what is on disk and how its pieces are read
// and written. A recording is
//
//   header | chunk | chunk | ... | index | trailer
//
// every number little-endian. The header names the radar and the spoke layout;
// each chunk holds about one second of records (their samples range-major),
// zstd-compressed, with its time range and a CRC-32 over its own header and
// compressed bytes; the index lists
// every chunk so that a reader can seek, and the trailer points at the index.
// A file whose writer died has no index: a reader finds the chunks by scanning
// and plays up to the last whole one. README.md documents the layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace RecordingFormat {

// "RADARREC" opens every recording.
constexpr char kMagic[8] = {'R', 'A', 'D', 'A', 'R', 'R', 'E', 'C'};
// Version 2 added the carried state at the head of every chunk and the
// chunk's coding field; version 1 files are still read.
constexpr uint16_t kVersion = 2;
constexpr uint16_t kOldestVersion = 1;
constexpr char kChunkMagic[4] = {'R', 'C', 'H', 'K'};
constexpr char kIndexMagic[4] = {'R', 'I', 'D', 'X'};
constexpr char kTrailerMagic[8] = {'R', 'I', 'D', 'X', 'E', 'N', 'D', '!'};

constexpr std::size_t kChunkHeaderBytes = 48;
constexpr std::size_t kIndexEntryBytes = 32;
constexpr std::size_t kTrailerBytes = 16;
constexpr std::size_t kRecordHeaderBytes = 13;
// A chunk is sealed once its records span this long (receive time).
constexpr int64_t kChunkSpan_us = 1000000;
// ... or once it holds this much, whatever its span: a bound on what one
// chunk costs in memory on both sides.
constexpr std::size_t kChunkMaxBytes = 8u << 20;
// What a reader accepts as a chunk's declared sizes; anything larger is
// taken as damage, never allocated.
constexpr std::size_t kChunkLimitBytes = 64u << 20;
constexpr std::size_t kSerialMaxBytes = 255;

// What one record carries. Numbers are fixed: they are in the files.
enum class eRecordType : uint8_t
{
    Spoke = 1,            // the spoke record as received: header + samples
    Mode = 2,             // radar state report
    Setup = 3,            // settings report
    SetupExtended = 4,    // extended settings: int32 level, then the report
    Properties = 5,
    AdvancedState = 6,
    GuardZoneAlarm = 7,
    RadarError = 8,
    ActiveErrors = 9,     // uint8 count, then count uint32 error types
    Target = 10,          // one tracked-target report
    TrackingAlarmState = 11,
    OwnShip = 12,         // see tOwnShipRecord
    AlarmRaised = 13,     // see tAlarmEventRecord
    AlarmCleared = 14,
};

// How a chunk's records are laid out before zstd (the chunk header's coding
// field). Radar samples compress best range-major: the samples at one range
// of neighbouring spokes are alike far more often than the samples along one
// spoke (bench_recording's BM_CodingSecond).
enum class eChunkCoding : uint32_t
{
    Plain = 0,          // the records one after the other (version 1)
    SamplesByRange = 1, // each whole spoke record keeps its header in place;
                        // the samples of all of them follow the records,
                        // sample byte 0 of every spoke, then byte 1, ...
};

// Set on a record's type byte when the record is carried state: a copy, at
// the head of a chunk, of a report that was in force when the chunk began
// (the last report of each state kind, each live target, own ship, each
// active alarm). Played in sequence these are skipped; a seek into the chunk
// starts from them, so the station shows the state as of the time sought.
constexpr uint8_t kCarriedFlag = 0x80;

const char* recordTypeName(eRecordType type);

struct tHeader
{
    uint16_t version = kVersion;
    std::string serial;
    int64_t startTime_us = 0;      // Unix time, microseconds
    uint16_t spokeHeaderBytes = 24;
    uint16_t spokeSampleBytes = 512;
    uint16_t spokeMaxSamples = 1024;
    uint16_t azimuthUnitsPerTurn = 4096;
    uint16_t spokesPerRevolution = 2048;
};

struct tRecord
{
    eRecordType type = eRecordType::Spoke;
    int64_t time_us = 0;           // receive time, Unix microseconds
    std::vector<uint8_t> payload;
    bool carried = false;          // see kCarriedFlag
};

// A chunk as found in the file.
struct tChunkInfo
{
    uint64_t offset = 0;           // of its header
    uint32_t sequence = 0;         // the writer's count: a jump is a chunk not written
    int64_t firstTime_us = 0;
    int64_t lastTime_us = 0;
    uint32_t records = 0;
    uint32_t spokes = 0;
    uint32_t rawBytes = 0;
    uint32_t compressedBytes = 0;
    uint32_t coding = 0;           // eChunkCoding (version 1: always Plain)
    uint32_t crc = 0;
};

// Little-endian helpers on byte vectors.
void putU8(std::vector<uint8_t>& out, uint8_t v);
void putU16(std::vector<uint8_t>& out, uint16_t v);
void putU32(std::vector<uint8_t>& out, uint32_t v);
void putU64(std::vector<uint8_t>& out, uint64_t v);
uint16_t getU16(const uint8_t* p);
uint32_t getU32(const uint8_t* p);
uint64_t getU64(const uint8_t* p);

uint32_t crc32(const uint8_t* data, std::size_t size, uint32_t crc = 0);

std::vector<uint8_t> encodeHeader(const tHeader& header);
enum class eHeaderResult { Ok, NotRecording, OtherVersion, Damaged, Short };
// Reads a header from the first bytes of a file; `used` gets its length.
eHeaderResult decodeHeader(const uint8_t* data, std::size_t size, tHeader& header, std::size_t& used);

// The 48-byte chunk header, CRC included (computed over these bytes and the
// compressed payload by the caller through chunkCrc).
std::vector<uint8_t> encodeChunkHeader(const tChunkInfo& chunk);
bool decodeChunkHeader(const uint8_t* data, tChunkInfo& chunk);
uint32_t chunkCrc(const uint8_t* chunkHeader, const uint8_t* payload, std::size_t payloadSize);

// One record into a chunk's raw bytes, and all of them out again; false when
// the raw bytes do not hold whole records.
void appendRecord(std::vector<uint8_t>& raw, eRecordType type, int64_t time_us, const uint8_t* payload, std::size_t size,
                  bool carried = false);
bool decodeRecords(const uint8_t* raw, std::size_t size, std::vector<tRecord>& out);
// The records (as appendRecord lays them out) into a chunk's coding, and
// back; a spoke record is whole when its payload is `spokeBytes` long, of
// which the last `sampleBytes` are samples. decodeChunk is false when the
// bytes do not hold `records` whole records in that coding.
void encodeChunk(const std::vector<uint8_t>& records, eChunkCoding coding, std::size_t spokeBytes,
                 std::size_t sampleBytes, std::vector<uint8_t>& out);
bool decodeChunk(const uint8_t* coded, std::size_t size, eChunkCoding coding, std::size_t spokeBytes,
                 std::size_t sampleBytes, uint32_t records, std::vector<tRecord>& out);

std::vector<uint8_t> encodeIndex(const std::vector<tChunkInfo>& chunks, uint64_t indexOffset);

// Own ship as the station knew it at the receive time. NaN: not known.
struct tOwnShipRecord
{
    double heading_deg;
    double latitude_deg;
    double longitude_deg;
    double cog_deg;
    double sog_kn;
};
std::vector<uint8_t> encodeOwnShip(const tOwnShipRecord& own);
bool decodeOwnShip(const std::vector<uint8_t>& payload, tOwnShipRecord& own);

// An alarm raised or cleared: its kind (the alarm record's number), its key
// and the text the operator read.
struct tAlarmEventRecord
{
    uint8_t kind = 0;
    std::string id;
    std::string text;
};
std::vector<uint8_t> encodeAlarmEvent(const tAlarmEventRecord& alarm);
bool decodeAlarmEvent(const std::vector<uint8_t>& payload, tAlarmEventRecord& alarm);

} // namespace RecordingFormat
