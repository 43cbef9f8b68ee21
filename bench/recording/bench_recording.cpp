// What recording costs at 48 rpm on the busy harbour (bench/web/busy-scenario.txt)
// and how large its files grow.
//
// BM_SpokePathAdd      what the spoke path pays: copying a revolution's spokes
//                      into the chunk being gathered (share of the 48 rpm period)
// BM_CompressSecond/L  what the writer thread pays: one second of radar
//                      coded and compressed at zstd level L; MB_per_hour is the
//                      file's growth
// BM_CodingSecond/C/L  what a layout of the samples before zstd buys (see there)
// BM_RecordEndToEnd    the recorder as the station runs it, writer thread and
//                      disk included, process CPU per second of radar recorded
// BM_PlaybackReadSecond what playback pays to read a second back, and its
//                      share of a core at 16 times
#include "SimScene.h"

#include "recording/tChunkBuilder.h"
#include "recording/tRecorder.h"
#include "recording/tRecordingReader.h"

#include <QRVClient/t9174Spoke.h>

#include <benchmark/benchmark.h>
#include <zstd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace RecordingFormat;
using Vesmar::RadarSDK::Spoke::SetSpokeWord;
using Vesmar::RadarSDK::Spoke::t9174Spoke;

constexpr unsigned kSpokesPerRevolution = 2048;
constexpr double kSpokesPerSecond = kSpokesPerRevolution * 48.0 / 60.0;   // 1638.4
constexpr unsigned kRevolutions = 8;                                       // 10 s at 48 rpm

// Eight revolutions of the busy harbour as the radar would send them: targets
// moving, noise new every revolution.
const std::vector<t9174Spoke>& BusySpokes()
{
    static const std::vector<t9174Spoke> spokes = [] {
        QRVSim::SimScene scene = QRVSim::SimScene::DefaultHarbour();
        std::ifstream in(BUSY_SCENARIO);
        std::string line;
        std::string error;
        while (std::getline(in, line))
            scene.ParseLine(line, error);           // the radar's own lines are not the scene's
        QRVSim::SpokeSettings settings;
        settings.range_m = 5556;
        std::vector<t9174Spoke> out(kRevolutions * kSpokesPerRevolution);
        uint8_t samples[1024];
        for (unsigned i = 0; i < out.size(); ++i) {
            const unsigned step = i % kSpokesPerRevolution;
            t9174Spoke& s = out[i];
            std::memset(&s, 0, sizeof s);
            scene.RenderSpoke(uint16_t(step * 2), i / kSpokesPerRevolution, settings, samples);
            SetSpokeWord(s, 4, ((settings.range_m / 2) << 16) | 1024u);
            SetSpokeWord(s, 8, step * 2);
            SetSpokeWord(s, 12, 1000u);
            for (unsigned k = 0; k < 512; ++k)
                s.samples[k] = uint8_t((samples[2 * k] & 0x0F) | ((samples[2 * k + 1] & 0x0F) << 4));
            scene.Advance(1.0 / kSpokesPerSecond);
        }
        return out;
    }();
    return spokes;
}

int64_t SpokeTime(unsigned i) { return 1797300000000000 + int64_t(double(i) * 1e6 / kSpokesPerSecond); }

void BM_SpokePathAdd(benchmark::State& state)
{
    const auto& spokes = BusySpokes();
    tChunkBuilder builder;
    std::vector<uint8_t> raw;
    tChunkInfo info;
    unsigned i = 0;
    for (auto _ : state) {
        for (unsigned k = 0; k < kSpokesPerRevolution; ++k, ++i) {
            const t9174Spoke& s = spokes[i % spokes.size()];
            builder.add(eRecordType::Spoke, SpokeTime(i), reinterpret_cast<const uint8_t*>(&s), sizeof s);
            if (builder.full())
                builder.take(raw, info);      // handed to the writer: a swap
        }
    }
    const double period = 60.0 / 48.0;
    state.counters["share_of_period"] = benchmark::Counter(
        double(state.iterations()) * period, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SpokePathAdd)->Unit(benchmark::kMillisecond);

void BM_CompressSecond(benchmark::State& state)
{
    const int level = int(state.range(0));
    const auto& spokes = BusySpokes();
    // The middle second of the ten: a chunk as the recorder seals it.
    tChunkBuilder builder;
    const unsigned first = unsigned(4 * kSpokesPerSecond);
    unsigned i = first;
    while (!builder.full()) {
        const t9174Spoke& s = spokes[i];
        builder.add(eRecordType::Spoke, SpokeTime(i), reinterpret_cast<const uint8_t*>(&s), sizeof s);
        ++i;
    }
    const double radarSeconds = double(builder.info().lastTime_us - builder.info().firstTime_us) / 1e6
        + 1.0 / kSpokesPerSecond;
    const std::vector<uint8_t>& raw = builder.raw();
    std::vector<uint8_t> coded;
    std::vector<uint8_t> out(ZSTD_compressBound(raw.size()));
    std::size_t n = 0;
    ZSTD_CCtx* ctx = ZSTD_createCCtx();
    for (auto _ : state) {
        // As the writer does it: the samples range-major, then zstd.
        encodeChunk(raw, eChunkCoding::SamplesByRange, sizeof(t9174Spoke), 512, coded);
        n = ZSTD_compressCCtx(ctx, out.data(), out.size(), coded.data(), coded.size(), level);
        benchmark::DoNotOptimize(n);
    }
    ZSTD_freeCCtx(ctx);
    state.counters["core_share"] = benchmark::Counter(
        double(state.iterations()) * radarSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["ratio"] = double(raw.size()) / double(n);
    state.counters["MB_per_hour"] = (double(n) + kChunkHeaderBytes) / radarSeconds * 3600.0 / 1e6;
}
BENCHMARK(BM_CompressSecond)->Arg(1)->Arg(3)->Arg(6)->Arg(9)->Unit(benchmark::kMillisecond);

// Experiments: what a transform of the spokes' samples before zstd buys.
// 0 records as they are; 1 each spoke's samples XOR the previous spoke's;
// 2 samples range-major (byte k of every spoke together); 3 both; 4 samples
// as nibbles range-major; 5 XOR the previous revolution's spoke (needs the
// chunk before); 6 nibbles range-major, XOR the previous spoke's.
void BM_CodingSecond(benchmark::State& state)
{
    const int coding = int(state.range(0));
    const int level = int(state.range(1));
    const auto& spokes = BusySpokes();
    const unsigned first = unsigned(4 * kSpokesPerSecond);
    const unsigned count = unsigned(kSpokesPerSecond);
    std::vector<uint8_t> raw;
    std::vector<uint8_t> plane;
    auto build = [&] {
        raw.clear();
        plane.clear();
        for (unsigned i = first; i < first + count; ++i) {
            t9174Spoke s = spokes[i];
            if (coding == 1 || coding == 3 || coding == 6)
                for (unsigned k = 0; k < 512; ++k)
                    s.samples[k] ^= spokes[i - 1].samples[k];
            if (coding == 5)
                for (unsigned k = 0; k < 512; ++k)
                    s.samples[k] ^= spokes[i - kSpokesPerRevolution].samples[k];
            appendRecord(raw, eRecordType::Spoke, SpokeTime(i), reinterpret_cast<const uint8_t*>(&s),
                         (coding >= 2 && coding != 5) ? 24 : sizeof s);
        }
        if (coding == 2 || coding == 3) {
            plane.resize(std::size_t(count) * 512);
            for (unsigned k = 0; k < 512; ++k)
                for (unsigned n = 0; n < count; ++n) {
                    uint8_t v = spokes[first + n].samples[k];
                    if (coding == 3)
                        v ^= spokes[first + n - 1].samples[k];
                    plane[std::size_t(k) * count + n] = v;
                }
        }
        if (coding == 4 || coding == 6) {
            plane.resize(std::size_t(count) * 1024);
            for (unsigned k = 0; k < 1024; ++k)
                for (unsigned n = 0; n < count; ++n) {
                    uint8_t v = spokes[first + n].samples[k / 2];
                    if (coding == 6)
                        v ^= spokes[first + n - 1].samples[k / 2];
                    plane[std::size_t(k) * count + n] = uint8_t((k & 1) ? v >> 4 : v & 0x0F);
                }
        }
        raw.insert(raw.end(), plane.begin(), plane.end());
    };
    build();
    std::vector<uint8_t> out(ZSTD_compressBound(raw.size()));
    std::size_t n = 0;
    ZSTD_CCtx* ctx = ZSTD_createCCtx();
    for (auto _ : state) {
        build();
        n = ZSTD_compressCCtx(ctx, out.data(), out.size(), raw.data(), raw.size(), level);
        benchmark::DoNotOptimize(n);
    }
    ZSTD_freeCCtx(ctx);
    const double radarSeconds = count / kSpokesPerSecond;
    state.counters["core_share"] = benchmark::Counter(
        double(state.iterations()) * radarSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["MB_per_hour"] = (double(n) + kChunkHeaderBytes) / radarSeconds * 3600.0 / 1e6;
}
BENCHMARK(BM_CodingSecond)->ArgsProduct({{0, 1, 2, 3, 4, 5, 6}, {3}})->ArgsProduct({{2, 4}, {1, 9, 19}})->Unit(benchmark::kMillisecond);

void BM_RecordEndToEnd(benchmark::State& state)
{
    const auto& spokes = BusySpokes();
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "bench_recording";
    std::filesystem::create_directories(dir);
    uint64_t bytes = 0;
    uint64_t dropped = 0;
    unsigned run = 0;
    for (auto _ : state) {
        const std::filesystem::path file = dir / ("run" + std::to_string(run++) + ".rrec");
        std::filesystem::remove(file);
        tRecorder recorder({}, 16);
        tHeader header;
        header.serial = "SIMR-0001";
        recorder.start(file, header);
        for (unsigned i = 0; i < spokes.size(); ++i)
            recorder.add(eRecordType::Spoke, SpokeTime(i), &spokes[i], sizeof spokes[i]);
        recorder.stop();
        bytes = recorder.bytesWritten();
        dropped += recorder.chunksDropped();
        // BENCH_RECORDING_KEEP=path keeps one such recording, for radarrec info.
        if (const char* keep = std::getenv("BENCH_RECORDING_KEEP"))
            std::filesystem::copy_file(file, keep, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::remove(file);
    }
    std::filesystem::remove_all(dir);
    const double radarSeconds = double(spokes.size()) / kSpokesPerSecond;
    state.counters["core_share"] = benchmark::Counter(
        double(state.iterations()) * radarSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["MB_per_hour"] = double(bytes) / radarSeconds * 3600.0 / 1e6;
    state.counters["chunks_dropped"] = double(dropped);
}
// Fed as fast as it takes them, the queue may overflow: chunks_dropped says
// whether the figure is of all of them (it should be 0).
BENCHMARK(BM_RecordEndToEnd)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// What playback pays to read a second of radar back (a chunk read, checked,
// decompressed and decoded into records); at 16 times it pays this sixteen
// times a second of wall time (share_at_16x) before the station draws a spoke.
void BM_PlaybackReadSecond(benchmark::State& state)
{
    const auto& spokes = BusySpokes();
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "bench_recording_read.rrec";
    std::filesystem::remove(file);
    {
        tRecorder recorder({}, 64);
        tHeader header;
        header.serial = "SIMR-0001";
        recorder.start(file, header);
        for (unsigned i = 0; i < spokes.size(); ++i)
            recorder.add(eRecordType::Spoke, SpokeTime(i), &spokes[i], sizeof spokes[i]);
        recorder.stop();
    }
    tRecordingReader reader;
    if (!reader.open(file) || reader.chunks().size() < 3) {
        state.SkipWithError("no recording to read");
        return;
    }
    std::vector<tRecord> records;
    double seconds = 0;
    for (auto _ : state) {
        records.clear();
        reader.readChunk(2, records);
        benchmark::DoNotOptimize(records.data());
        seconds += double(reader.chunks()[2].lastTime_us - reader.chunks()[2].firstTime_us) / 1e6;
    }
    std::filesystem::remove(file);
    state.counters["share_at_16x"] = benchmark::Counter(seconds / 16, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlaybackReadSecond)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
