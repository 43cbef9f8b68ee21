// Shared pieces of the recording tests: a temporary folder, synthetic spokes
// in a known azimuth sequence, and a recording written from a known list of
// records so that what is read back can be compared byte for byte.
#pragma once

#include "recording/RecordingFormat.h"
#include "recording/tChunkBuilder.h"
#include "recording/tRecordingFileWriter.h"
#include "recording/tRecordingReader.h"

#include <QRVClient/t9174Spoke.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace RecordingTest {

using namespace RecordingFormat;
namespace fs = std::filesystem;

class tTempDir
{
public:
    tTempDir()
    {
        std::random_device rd;
        m_Path = fs::temp_directory_path() / ("radarrec-test-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(m_Path);
    }
    ~tTempDir()
    {
        std::error_code ec;
        fs::remove_all(m_Path, ec);
    }
    fs::path operator/(const std::string& name) const { return m_Path / name; }
    const fs::path& path() const { return m_Path; }

private:
    fs::path m_Path;
};

// A spoke at azimuth step `step` (of 2048), its samples varying with `seed`
// so that no two spokes are alike.
inline std::vector<uint8_t> makeSpoke(unsigned step, uint32_t seed)
{
    using namespace Vesmar::RadarSDK::Spoke;
    t9174Spoke s{};
    SetSpokeWord(s, 4, 1024u | (1852u << 16));
    SetSpokeWord(s, 8, (step * 2u) & 0x0FFFu);
    std::mt19937 rng(seed);
    for (unsigned i = 0; i < kSpokeSampleBytes; ++i)
        s.samples[i] = i < 120 ? uint8_t(rng() & 0x77u) : uint8_t(0);
    const auto* b = reinterpret_cast<const uint8_t*>(&s);
    return std::vector<uint8_t>(b, b + sizeof s);
}

// `seconds` of radar at `rpm` with 2048 spokes a revolution, starting at
// `start_us`, with a state report every second and an alarm raised and
// cleared; `skipFrom`/`skipCount` leave spokes out (a gap).
inline std::vector<tRecord> makeRecords(double seconds, unsigned rpm = 48, int64_t start_us = 1797300000000000,
                                        unsigned skipFrom = 0, unsigned skipCount = 0)
{
    std::vector<tRecord> out;
    const double spokesPerSecond = 2048.0 * rpm / 60.0;
    const unsigned total = unsigned(seconds * spokesPerSecond);
    for (unsigned i = 0; i < total; ++i) {
        const int64_t t = start_us + int64_t(double(i) * 1e6 / spokesPerSecond);
        if (i % unsigned(spokesPerSecond) == 0) {
            const uint8_t mode[12] = {3, 0, 0, 0, uint8_t(i), 1, 2, 3, 4, 5, 6, 7};
            out.push_back({eRecordType::Mode, t, std::vector<uint8_t>(mode, mode + sizeof mode)});
        }
        if (i == total / 3)
            out.push_back({eRecordType::AlarmRaised, t, encodeAlarmEvent({0, "guardzone1", "Guard zone 1 entered"})});
        if (i == 2 * total / 3)
            out.push_back({eRecordType::AlarmCleared, t, encodeAlarmEvent({0, "guardzone1", "Guard zone 1 entered"})});
        if (i == total / 2)
            out.push_back({eRecordType::OwnShip, t, encodeOwnShip({12.5, 59.9, 10.7, 13.0, 8.2})});
        if (i >= skipFrom && i < skipFrom + skipCount)
            continue;
        out.push_back({eRecordType::Spoke, t, makeSpoke(i % 2048, i)});
    }
    return out;
}

inline tHeader testHeader(const std::string& serial = "SIMR-0001")
{
    tHeader h;
    h.serial = serial;
    h.startTime_us = 1797300000000000;
    return h;
}

// Writes records as the recorder does (chunks of about a second); returns
// the chunks written. `withIndex` false leaves the file as a killed
// station does: no index.
inline std::vector<tChunkInfo> writeRecording(const fs::path& path, const std::vector<tRecord>& records,
                                              bool withIndex = true, const tHeader& header = testHeader())
{
    tRecordingFileWriter writer;
    EXPECT_TRUE(writer.open(path, header)) << writer.error();
    tChunkBuilder builder;
    uint32_t sequence = 0;
    auto flush = [&] {
        if (builder.empty())
            return;
        std::vector<uint8_t> raw;
        tChunkInfo c;
        builder.take(raw, c);
        c.sequence = sequence++;
        EXPECT_TRUE(writer.writeChunk(raw, c)) << writer.error();
    };
    for (const tRecord& r : records) {
        builder.add(r.type, r.time_us, r.payload.data(), r.payload.size());
        if (builder.full())
            flush();
    }
    flush();
    const std::vector<tChunkInfo> chunks = writer.chunks();
    EXPECT_TRUE(writer.close()) << writer.error();
    if (!withIndex && !chunks.empty()) {
        // What a killed station leaves: the chunks, no index.
        fs::resize_file(path, chunks.back().offset + kChunkHeaderBytes + chunks.back().compressedBytes);
    }
    return chunks;
}

inline std::vector<tRecord> readAll(tRecordingReader& reader)
{
    std::vector<tRecord> out;
    for (std::size_t i = 0; i < reader.chunks().size(); ++i)
        reader.readChunk(i, out);
    return out;
}

inline std::vector<uint8_t> fileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void writeBytes(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline bool sameRecord(const tRecord& a, const tRecord& b)
{
    return a.type == b.type && a.time_us == b.time_us && a.payload == b.payload;
}

// Records of `all` that lie in the chunks `keep` says to keep, in order.
inline std::vector<tRecord> recordsOfChunks(const std::vector<tRecord>& all, const std::vector<tChunkInfo>& chunks,
                                            const std::vector<bool>& keep)
{
    // Records go into chunks in order: chunk i holds chunks[i].records of them.
    std::vector<tRecord> out;
    std::size_t at = 0;
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        for (uint32_t k = 0; k < chunks[i].records; ++k, ++at)
            if (keep[i])
                out.push_back(all[at]);
    }
    return out;
}

} // namespace RecordingTest
