// radarrec: looks into radar recordings and cuts them.
//   radarrec info FILE                   one line of JSON on standard output
//   radarrec cut FILE FROM_S TO_S OUT    seconds from the recording's start
// What is wrong with a file goes to standard error, one line each; the exit
// code is 0 when the file could be read (damaged chunks skipped), 1 when it
// could not, 2 on a wrong command line.
#include "recording/tChunkBuilder.h"
#include "recording/tRecordingFileWriter.h"
#include "recording/tRecordingReader.h"
#include "recording/tRecordingSummary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace RecordingFormat;

namespace {

int usage()
{
    std::fprintf(stderr, "usage: radarrec info FILE\n"
                         "       radarrec cut FILE FROM_S TO_S OUT\n");
    return 2;
}

void printMessages(const tRecordingReader& reader)
{
    for (const std::string& line : reader.messages())
        std::fprintf(stderr, "radarrec: %s\n", line.c_str());
}

bool parseSeconds(const char* text, double& value)
{
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0' && std::isfinite(value) && value >= 0;
}

int info(const char* path)
{
    tRecordingReader reader;
    if (!reader.open(path)) {
        std::fprintf(stderr, "radarrec: %s\n", reader.error().c_str());
        return 1;
    }
    const tRecordingSummary summary = summarise(reader);
    printMessages(reader);
    std::printf("%s\n", summary.json().c_str());
    return 0;
}

int cut(const char* path, double from_s, double to_s, const char* outPath)
{
    tRecordingReader reader;
    if (!reader.open(path)) {
        std::fprintf(stderr, "radarrec: %s\n", reader.error().c_str());
        return 1;
    }
    const int64_t origin = reader.firstTime_us();
    const int64_t from = origin + int64_t(std::llround(from_s * 1e6));
    const int64_t to = origin + int64_t(std::llround(to_s * 1e6));

    tHeader header = reader.header();
    tRecordingFileWriter writer;
    bool opened = false;
    tChunkBuilder builder;
    uint32_t sequence = 0;
    uint64_t kept = 0;
    auto flush = [&]() {
        if (builder.empty())
            return true;
        std::vector<uint8_t> raw;
        tChunkInfo c;
        builder.take(raw, c);
        c.sequence = sequence++;
        return writer.writeChunk(raw, c);
    };
    std::vector<tRecord> records;
    for (std::size_t i = reader.chunkAt(from); i < reader.chunks().size(); ++i) {
        if (reader.chunks()[i].firstTime_us >= to)
            break;
        records.clear();
        if (!reader.readChunk(i, records))
            continue;
        for (const tRecord& r : records) {
            // The state in force at FROM_S opens the cut: the chunk's carried
            // state and its reports before FROM_S, carried at FROM_S.
            const bool before = r.time_us < from;
            if ((before && r.type == eRecordType::Spoke) || r.time_us >= to)
                continue;
            if (!opened) {
                header.startTime_us = std::max(r.time_us, from);
                if (!writer.open(outPath, header)) {
                    std::fprintf(stderr, "radarrec: %s\n", writer.error().c_str());
                    return 1;
                }
                opened = true;
            }
            builder.add(r.type, before ? from : r.time_us, r.payload.data(), r.payload.size(), before || r.carried);
            ++kept;
            if (builder.full() && !flush()) {
                std::fprintf(stderr, "radarrec: %s\n", writer.error().c_str());
                return 1;
            }
        }
    }
    printMessages(reader);
    if (!opened) {
        std::fprintf(stderr, "radarrec: nothing recorded between %.3f s and %.3f s\n", from_s, to_s);
        return 1;
    }
    if (!flush() || !writer.close()) {
        std::fprintf(stderr, "radarrec: %s\n", writer.error().c_str());
        return 1;
    }
    std::fprintf(stderr, "radarrec: %llu records written to %s\n", static_cast<unsigned long long>(kept), outPath);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "info")
        return info(argv[2]);
    if (argc == 6 && std::string(argv[1]) == "cut") {
        double from = 0;
        double to = 0;
        if (!parseSeconds(argv[3], from) || !parseSeconds(argv[4], to) || to <= from)
            return usage();
        return cut(argv[2], from, to, argv[5]);
    }
    return usage();
}
