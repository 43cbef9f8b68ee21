// The container read back as written, and read as well as it can be when it
// is not whole: cut off, without its index, with a damaged chunk, or not a
// recording at all.
#include "RecordingTestSupport.h"

#include "recording/tRecordingSummary.h"

using namespace RecordingTest;

namespace {

// The sizes are compared first so that the loop never indexes past the shorter list. A failed
// ASSERT returns from this helper only; the calling test goes on and is still marked as failed.
void expectSameRecords(const std::vector<tRecord>& expected, const std::vector<tRecord>& got)
{
    ASSERT_EQ(expected.size(), got.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        ASSERT_TRUE(sameRecord(expected[i], got[i])) << "record " << i << " differs";
}

// Looks for a part of a message, so tests do not depend on the full wording.
bool anyMessageHas(const tRecordingReader& reader, const std::string& text)
{
    for (const std::string& m : reader.messages())
        if (m.find(text) != std::string::npos)
            return true;
    return false;
}

} // namespace

TEST(RecordingFormat, ReadsBackEveryRecordInOrderWithAndWithoutItsIndex)
{
    tTempDir dir;
    const auto records = makeRecords(3.5);
    // The second pass cuts the file right after its last chunk, so open() has to find the chunks
    // by scanning. Both ways must give the same records.
    for (bool withIndex : {true, false}) {
        const fs::path path = dir / (withIndex ? "indexed.rrec" : "killed.rrec");
        const auto chunks = writeRecording(path, records, withIndex);
        tRecordingReader reader;
        ASSERT_TRUE(reader.open(path)) << reader.error();
        EXPECT_EQ(reader.indexRebuilt(), !withIndex);
        EXPECT_EQ(reader.header().serial, "SIMR-0001");
        EXPECT_EQ(reader.header().startTime_us, testHeader().startTime_us);
        // testHeader() sets neither this size nor the next, so the values are not the test's own.
        // Together they make the 536 bytes of one spoke.
        EXPECT_EQ(reader.header().spokeHeaderBytes, 24);
        EXPECT_EQ(reader.header().spokeSampleBytes, 512);
        ASSERT_EQ(reader.chunks().size(), chunks.size());
        // Four chunks of about one second for 3.5 s.
        EXPECT_EQ(chunks.size(), 4u);
        expectSameRecords(records, readAll(reader));
        // The streamed text is evaluated only when the check fails, so front() is never called on
        // an empty list.
        EXPECT_TRUE(reader.messages().empty()) << reader.messages().front();
        EXPECT_EQ(reader.chunksBad(), 0u);
    }
}

// Both limits are tested from just below and then at or past them. The span is counted from the
// chunk's first record, which is why the times start at 1000 and not at 0.
TEST(RecordingFormat, ChunkIsSealedAtOneSecondOfSpanNotBefore)
{
    const uint8_t byte = 0;
    tChunkBuilder builder;
    builder.add(eRecordType::Mode, 1000, &byte, 1);
    builder.add(eRecordType::Mode, 1000 + kChunkSpan_us - 1, &byte, 1);
    EXPECT_FALSE(builder.full());
    builder.add(eRecordType::Mode, 1000 + kChunkSpan_us, &byte, 1);
    EXPECT_TRUE(builder.full());

    // And at its size limit, whatever its span.
    tChunkBuilder big;
    // Sized so that this record and an empty second one, each with its header, come to
    // kChunkMaxBytes - 1: one byte short of the limit.
    const std::vector<uint8_t> payload(kChunkMaxBytes - 2 * kRecordHeaderBytes - 1);
    big.add(eRecordType::Spoke, 0, payload.data(), payload.size());
    big.add(eRecordType::Spoke, 0, payload.data(), 0);
    EXPECT_FALSE(big.full());
    // Adds a header and one byte, which takes the chunk past the limit. All three records have
    // time 0, so the span cannot be what seals it.
    big.add(eRecordType::Spoke, 0, payload.data(), 1);
    EXPECT_TRUE(big.full());
}

TEST(RecordingFormat, SeekFindsTheChunkHoldingTheTime)
{
    tTempDir dir;
    const auto records = makeRecords(5.2);
    writeRecording(dir / "seek.rrec", records);
    tRecordingReader reader;
    ASSERT_TRUE(reader.open(dir / "seek.rrec"));
    // The first chunk, the middle of the second, a time just past the third boundary (the fourth
    // chunk starts at about 3.003 s) and the last, shorter chunk.
    for (double at_s : {0.0, 1.7, 3.01, 5.1}) {
        const int64_t t = reader.firstTime_us() + int64_t(at_s * 1e6);
        const std::size_t i = reader.chunkAt(t);
        ASSERT_LT(i, reader.chunks().size()) << at_s;
        // Consecutive chunks leave about 0.6 ms, one spoke interval, between the last time of one
        // and the first time of the next. The times tried here lie inside a chunk, so both bounds
        // must hold.
        EXPECT_LE(reader.chunks()[i].firstTime_us, t) << at_s;
        EXPECT_GE(reader.chunks()[i].lastTime_us, t) << at_s;
    }
    // A time after the last record gives the number of chunks, one past the last valid index, so
    // callers must check the result before using it.
    EXPECT_EQ(reader.chunkAt(reader.lastTime_us() + 1), reader.chunks().size());
}

// A file cut anywhere plays up to its last whole chunk: everything in the
// chunks before the cut, nothing after, and a message that says so.
TEST(RecordingFormat, FileCutAtAnyBytePlaysUpToItsLastWholeChunk)
{
    tTempDir dir;
    const auto records = makeRecords(4.5);
    const fs::path whole = dir / "whole.rrec";
    const auto chunks = writeRecording(whole, records);
    const auto bytes = fileBytes(whole);
    // The fixed seed gives the same cuts in each run, so a failure can be repeated.
    std::mt19937 rng(20261217);
    std::vector<std::size_t> cuts = {
        chunks[2].offset,                          // exactly between two chunks: nothing lost, no index
        chunks[2].offset + 3,                      // inside a chunk's header
        chunks[2].offset + kChunkHeaderBytes + 1,  // inside a chunk's data
        bytes.size() - 1,                          // inside the trailer
    };
    // The random cuts start at the first chunk's offset, never inside the file header: a file
    // without a whole header is refused by open(), which is another test's subject.
    for (int i = 0; i < 6; ++i)
        cuts.push_back(chunks[0].offset + rng() % (bytes.size() - chunks[0].offset));
    for (std::size_t cut : cuts) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        const fs::path path = dir / ("cut" + std::to_string(cut) + ".rrec");
        writeBytes(path, std::vector<uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(cut)));
        std::vector<bool> keep;
        // A chunk counts as whole when its header and all its data end at or before the cut. A cut
        // at chunks[2].offset therefore keeps chunks 0 and 1.
        for (const tChunkInfo& c : chunks)
            keep.push_back(c.offset + kChunkHeaderBytes + c.compressedBytes <= cut);
        tRecordingReader reader;
        ASSERT_TRUE(reader.open(path)) << reader.error();
        // This holds even for the cut that takes only the last byte: the trailer is then
        // incomplete and the chunks are found by scanning.
        EXPECT_TRUE(reader.indexRebuilt());
        expectSameRecords(recordsOfChunks(records, chunks, keep), readAll(reader));
        // True when the cut went through a chunk. A cut exactly at a chunk's start looks like a
        // file that simply ends there, and one behind the last chunk loses no records, so neither
        // has to give a message.
        const bool midChunk = std::find(keep.begin(), keep.end(), false) != keep.end()
            && std::none_of(chunks.begin(), chunks.end(), [cut](const tChunkInfo& c) { return c.offset == cut; });
        if (midChunk) {
            EXPECT_TRUE(anyMessageHas(reader, "cut off")) << "no message for the cut";
        }
    }
}

// One flipped byte in a chunk skips that chunk only, with a message, whether
// the reader uses the index or scans; a flip in a chunk's sizes makes the
// scan look for the next chunk instead of trusting them.
TEST(RecordingFormat, DamagedChunkIsSkippedAloneWithAMessage)
{
    tTempDir dir;
    const auto records = makeRecords(4.5);
    const fs::path whole = dir / "whole.rrec";
    const auto chunks = writeRecording(whole, records);
    const auto bytes = fileBytes(whole);
    struct tCase { const char* name; std::size_t at; bool withIndex; };
    // The position is the byte to damage, counted from the start of the file. The first two rows
    // hit the middle of chunk 1's compressed data; the others hit its header, at bytes 9, 38 and
    // 1.
    const std::vector<tCase> cases = {
        {"data, indexed", chunks[1].offset + kChunkHeaderBytes + chunks[1].compressedBytes / 2, true},
        {"data, scanned", chunks[1].offset + kChunkHeaderBytes + chunks[1].compressedBytes / 2, false},
        {"time range, indexed", chunks[1].offset + 9, true},
        {"compressed size, scanned", chunks[1].offset + 38, false},
        {"magic, scanned", chunks[1].offset + 1, false},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto damaged = bytes;
        // XOR with 0x40 flips one bit, so the byte is certain to change whatever its value was.
        damaged[c.at] ^= 0x40;
        // Dropping all that follows the last chunk takes the index away and forces the scan.
        if (!c.withIndex)
            damaged.resize(chunks.back().offset + kChunkHeaderBytes + chunks.back().compressedBytes);
        const fs::path path = dir / "damaged.rrec";
        writeBytes(path, damaged);
        tRecordingReader reader;
        ASSERT_TRUE(reader.open(path)) << reader.error();
        // Only chunk 1 may be missing from what is read; the chunks on both sides of it must come
        // back complete.
        std::vector<bool> keep(chunks.size(), true);
        keep[1] = false;
        expectSameRecords(recordsOfChunks(records, chunks, keep), readAll(reader));
        EXPECT_EQ(reader.chunksBad(), 1u);
        // One damaged chunk gives one message, so it must not be reported both while opening and
        // while reading.
        ASSERT_EQ(reader.messages().size(), 1u);
        EXPECT_NE(reader.messages().front().find("skipped"), std::string::npos) << reader.messages().front();
        // The wording is checked for data damage only; a damaged header may be noticed by other
        // means than the CRC.
        if (std::string(c.name).find("data") == 0) {
            EXPECT_NE(reader.messages().front().find("bad CRC"), std::string::npos) << reader.messages().front();
        }
    }
}

// Each refusal must name its own reason and leave no chunks in the reader. The damaged variants
// are copies of a good recording with one byte changed, so nothing else can cause the refusal.
TEST(RecordingFormat, RefusesWhatIsNotARecordingItCanRead)
{
    tTempDir dir;
    const fs::path good = dir / "good.rrec";
    writeRecording(good, makeRecords(1.5));
    const auto bytes = fileBytes(good);
    auto otherVersion = bytes;
    // Byte 8 holds the version; 3 is one above the newest that can be read.
    otherVersion[8] = 3;
    auto versionNought = bytes;
    versionNought[8] = 0;
    auto damagedHeader = bytes;
    damagedHeader[34] ^= 1;                     // a letter of the serial
    struct tCase { const char* name; std::vector<uint8_t> bytes; const char* message; };
    // The last two rows are the first 20 and 5 bytes of a good file. They start like a recording
    // and are told apart from foreign files such as the text and the png.
    const std::vector<tCase> cases = {
        {"empty", {}, "empty file"},
        {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '\n'}, "not a radar recording"},
        {"png", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13}, "not a radar recording"},
        {"newer version", otherVersion, "version 3, this station reads versions 1 to 2"},
        {"version 0", versionNought, "version 0, this station reads versions 1 to 2"},
        {"damaged header", damagedHeader, "header is damaged"},
        {"header cut off", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 20), "ends inside its header"},
        {"magic only", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 5), "ends inside its header"},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = dir / "bad.rrec";
        writeBytes(path, c.bytes);
        tRecordingReader reader;
        EXPECT_FALSE(reader.open(path));
        EXPECT_NE(reader.error().find(c.message), std::string::npos) << reader.error();
        EXPECT_TRUE(reader.chunks().empty());
    }
    tRecordingReader missing;
    EXPECT_FALSE(missing.open(dir / "missing.rrec"));
    EXPECT_NE(missing.error().find("cannot read"), std::string::npos) << missing.error();
}

// The samples range-major and back: whole spokes only (a short one and a
// carried one stay as they are), and a plane of the wrong size is refused.
TEST(RecordingFormat, SamplesByRangeCodingRoundTrips)
{
    // The lambda below builds the same records twice: as raw chunk bytes to be coded, and as a
    // list to compare the decoded result with.
    std::vector<tRecord> records;
    std::vector<uint8_t> raw;
    auto add = [&](eRecordType type, int64_t t, std::vector<uint8_t> payload, bool carried = false) {
        appendRecord(raw, type, t, payload.data(), payload.size(), carried);
        records.push_back({type, t, std::move(payload), carried});
    };
    add(eRecordType::Mode, 10, {1, 2, 3}, true);
    add(eRecordType::Spoke, 11, makeSpoke(5, 5), true);
    for (unsigned i = 0; i < 40; ++i)
        add(eRecordType::Spoke, 20 + i, makeSpoke(i, i));
    add(eRecordType::Spoke, 70, std::vector<uint8_t>(100, 7));        // too short to be a spoke
    add(eRecordType::Target, 71, std::vector<uint8_t>(64, 9));
    add(eRecordType::Spoke, 72, makeSpoke(41, 41));
    // The size that tells a whole spoke from a short one: the 100-byte payload above does not
    // reach it and must keep its bytes in place.
    const std::size_t spokeBytes = makeSpoke(0, 0).size();
    std::vector<uint8_t> coded;
    encodeChunk(raw, eChunkCoding::SamplesByRange, spokeBytes, 512, coded);
    // The coding only moves sample bytes to other places, so the size must stay the same while the
    // content differs.
    ASSERT_EQ(coded.size(), raw.size());
    EXPECT_NE(coded, raw);
    std::vector<tRecord> back;
    ASSERT_TRUE(decodeChunk(coded.data(), coded.size(), eChunkCoding::SamplesByRange, spokeBytes, 512,
                            uint32_t(records.size()), back));
    ASSERT_EQ(back.size(), records.size());
    for (std::size_t i = 0; i < back.size(); ++i) {
        EXPECT_TRUE(sameRecord(records[i], back[i])) << i;
        EXPECT_EQ(records[i].carried, back[i].carried) << i;
    }
    // Emptied so that the check at the end shows that a refused chunk adds no records.
    back.clear();
    // One byte short: the samples no longer add up.
    EXPECT_FALSE(decodeChunk(coded.data(), coded.size() - 1, eChunkCoding::SamplesByRange, spokeBytes, 512,
                             uint32_t(records.size()), back));
    // The bytes are whole, but the caller expects one record more than they hold.
    EXPECT_FALSE(decodeChunk(coded.data(), coded.size(), eChunkCoding::SamplesByRange, spokeBytes, 512,
                             uint32_t(records.size() + 1), back));
    // 2 is not a coding the decoder knows, so it must refuse instead of reading the bytes as they
    // are.
    EXPECT_FALSE(decodeChunk(coded.data(), coded.size(), eChunkCoding(2), spokeBytes, 512, uint32_t(records.size()), back));
    EXPECT_TRUE(back.empty());
}

// Recordings made before the carried state (version 1) still play.
TEST(RecordingFormat, ReadsTheFirstVersion)
{
    tTempDir dir;
    tHeader first = testHeader();
    // The writer takes the version from the header it is given, so this yields a version 1 file
    // without a stored sample. None of its records is marked as carried.
    first.version = 1;
    const auto records = makeRecords(2.5);
    writeRecording(dir / "v1.rrec", records, true, first);
    tRecordingReader reader;
    ASSERT_TRUE(reader.open(dir / "v1.rrec")) << reader.error();
    EXPECT_EQ(reader.header().version, 1);
    const auto got = readAll(reader);
    ASSERT_EQ(got.size(), records.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        ASSERT_TRUE(sameRecord(records[i], got[i])) << i;
}

TEST(RecordingFormat, WriterNeverOverwritesARecording)
{
    tTempDir dir;
    const fs::path path = dir / "taken.rrec";
    writeRecording(path, makeRecords(1.2));
    const auto before = fileBytes(path);
    tRecordingFileWriter second;
    // The other serial makes sure that a rewritten header would show in the comparison of bytes
    // below.
    EXPECT_FALSE(second.open(path, testHeader("SIMR-0002")));
    EXPECT_NE(second.error().find("cannot create"), std::string::npos) << second.error();
    EXPECT_EQ(fileBytes(path), before);
}

TEST(RecordingFormat, SummaryCountsRevolutionsAndGaps)
{
    tTempDir dir;
    // 48 rpm: 2.5 s are two whole revolutions and a half; 40 spokes left
    // out in the second revolution make one gap.
    const auto records = makeRecords(2.6, 48, 1797300000000000, 3000, 40);
    writeRecording(dir / "gaps.rrec", records);
    tRecordingReader reader;
    ASSERT_TRUE(reader.open(dir / "gaps.rrec"));
    const tRecordingSummary s = summarise(reader);
    // The gap does not cost a revolution: the second one still counts although 40 of its spokes
    // are missing.
    EXPECT_EQ(s.revolutions, 2u);
    EXPECT_EQ(s.gaps, 1u);
    // 4259 - 40 = 4219 spokes present.
    EXPECT_EQ(s.spokes, unsigned(2.6 * 2048 * 48 / 60) - 40);
    // The last spoke starts one interval before the end, at about 2.599 s, hence the tolerance.
    EXPECT_NEAR(s.duration_s, 2.6, 0.01);
    EXPECT_EQ(s.bytes, fs::file_size(dir / "gaps.rrec"));
    EXPECT_GT(s.compression, 1.0);
    EXPECT_EQ(s.chunksBad, 0u);
}

TEST(RecordingFormat, OwnShipAndAlarmPayloadsRoundTrip)
{
    tOwnShipRecord own{};
    ASSERT_TRUE(decodeOwnShip(encodeOwnShip({270.5, -33.9, 151.2, 268.0, 12.25}), own));
    // Exact comparison is intended: the values must come back as the same doubles. A value such as
    // -33.9 would not survive being stored as a float.
    EXPECT_EQ(own.heading_deg, 270.5);
    EXPECT_EQ(own.latitude_deg, -33.9);
    EXPECT_EQ(own.longitude_deg, 151.2);
    EXPECT_EQ(own.cog_deg, 268.0);
    EXPECT_EQ(own.sog_kn, 12.25);
    // Five doubles take 40 bytes; 39 must be refused.
    EXPECT_FALSE(decodeOwnShip(std::vector<uint8_t>(39), own));

    tAlarmEventRecord alarm;
    const auto bytes = encodeAlarmEvent({2, "error0x00010001", "Radar error: magnetron"});
    ASSERT_TRUE(decodeAlarmEvent(bytes, alarm));
    EXPECT_EQ(alarm.kind, 2);
    EXPECT_EQ(alarm.id, "error0x00010001");
    EXPECT_EQ(alarm.text, "Radar error: magnetron");
    // Without its last byte the text is shorter than what was encoded, and the payload must be
    // refused, not returned with a clipped text.
    EXPECT_FALSE(decodeAlarmEvent(std::vector<uint8_t>(bytes.begin(), bytes.end() - 1), alarm));
}
