// One antenna revolution drawn into a 2048 x 2048 frame about its centre,
// trails on, 1024-sample spokes, compared with
//  - a plain polar scatter: each sample plotted at its radius with sine and
//    cosine, with the same trail rule and colour look-up per sample (it leaves
//    holes at long range), and
//  - the memory-bandwidth floor: one pass writing a frame and a trail buffer of
//    the same sizes.
// After the runs it prints the revolution's cost per pixel against the
// scatter's cost per sample, and the revolution's time as a share of the
// rotation period at 48 rpm.
#include <benchmark/benchmark.h>

#include <QRVClient/t9174Spoke.h>
#include <QRVPPITM/tPPITMControllerImpl.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <cstring>
#include <vector>

#include "tTrailRule.h"

using Vesmar::RadarSDK::Image::tPPITMControllerImpl;
using Vesmar::RadarSDK::Spoke::t9174Spoke;

namespace {

constexpr unsigned kSize = 2048;
constexpr unsigned kSpokes = 2048;
constexpr unsigned kSamples = 1024;
constexpr double kPixels = double(kSize) * kSize;

class tPalette : public Vesmar::RadarSDK::tRadarColourLookUpTable
{
public:
    tPalette()
    {
        for (uint32_t i = 0; i < 256; ++i)
            m_table[i] = 0xFF000000u | (i * 0x010203u);
        SetLookUpTablePointer(m_table);
    }
    const uint32_t* Table() const { return m_table; }

private:
    uint32_t m_table[256];
};

// Spokes of a revolution with echo-like data: noise, a few strong blobs.
std::vector<t9174Spoke> MakeRevolution()
{
    std::vector<t9174Spoke> spokes(kSpokes);
    uint32_t seed = 12345;
    for (unsigned i = 0; i < kSpokes; ++i) {
        t9174Spoke& s = spokes[i];
        std::memset(&s, 0, sizeof s);
        // 2048 m over 1024 samples; drawn at 1 m per pixel the spoke covers
        // every pixel of the square.
        Vesmar::RadarSDK::Spoke::SetSpokeWord(s, 4, kSamples | (1024u << 16));
        Vesmar::RadarSDK::Spoke::SetSpokeWord(s, 8, i * 2);
        Vesmar::RadarSDK::Spoke::SetSpokeWord(s, 12, 1000u);
        for (unsigned b = 0; b < kSamples / 2; ++b) {
            seed = seed * 1664525u + 1013904223u;
            uint32_t lo = (seed >> 24) % 4, hi = (seed >> 16) % 4;
            if (((b + i / 16) % 97) < 9)
                lo = 8 + (seed >> 8) % 8, hi = 9 + (seed >> 4) % 7;
            s.samples[b] = uint8_t(lo | hi << 4);
        }
    }
    return spokes;
}

// Processor time of this process: the machine is shared, and wall time would
// count other programs' turns on the processor.
struct tCpuTime
{
    std::clock_t ticks;
};
tCpuTime CpuNow()
{
    return tCpuTime{std::clock()};
}
std::chrono::duration<double> operator-(tCpuTime a, tCpuTime b)
{
    return std::chrono::duration<double>(double(a.ticks - b.ticks) / CLOCKS_PER_SEC);
}

double g_revolutionNsPerPixel = 0;
double g_revolutionSeconds = 0;
double g_scatterNsPerSample = 0;
double g_floorNsPerPixel = 0;

// Trails on, the frame about its centre at one metre a pixel.
void SetUp(tPPITMControllerImpl& controller, tPalette& palette, std::vector<uint32_t>& frame)
{
    controller.SetColourLookUpTable(&palette);
    controller.SetTrailsTime(30);
    controller.SetFrameBuffer(frame.data(), kSize, kSize, &palette, kSize / 2, kSize / 2);
    controller.SetRangeResolution(1.0f);
}

void BM_Revolution(benchmark::State& state)
{
    const auto spokes = MakeRevolution();
    tPalette palette;
    std::vector<uint32_t> frame(size_t(kSize) * kSize, 0xFF000000u);
    tPPITMControllerImpl controller;
    SetUp(controller, palette, frame);
    for (const auto& s : spokes) // one warm-up revolution
        controller.Process(&s);
    double seconds = 0;
    for (auto _ : state) {
        const auto t0 = CpuNow();
        for (const auto& s : spokes)
            controller.Process(&s);
        seconds += std::chrono::duration<double>(CpuNow() - t0).count();
        benchmark::DoNotOptimize(frame.data());
    }
    const double revolutions = double(state.iterations());
    g_revolutionSeconds = seconds / revolutions;
    g_revolutionNsPerPixel = g_revolutionSeconds * 1e9 / kPixels;
    state.counters["spokes_per_s"] =
        benchmark::Counter(double(kSpokes) * revolutions, benchmark::Counter::kIsRate);
    state.counters["ns_per_pixel"] = g_revolutionNsPerPixel;
}

void BM_PolarScatter(benchmark::State& state)
{
    const auto spokes = MakeRevolution();
    tPalette palette;
    std::vector<uint32_t> frame(size_t(kSize) * kSize, 0xFF000000u);
    std::vector<uint8_t> trail(size_t(kSize) * kSize, 0);
    // The same trail rule, trails on with no decay this revolution.
    std::vector<uint8_t> rule(16 * 256);
    for (uint32_t i = 0; i < rule.size(); ++i)
        rule[i] = Vesmar::RadarSDK::Image::TrailRule::Apply(i | Vesmar::RadarSDK::Image::TrailRule::kTrailsOnBit);
    const uint32_t* colours = palette.Table();
    const float cx = kSize / 2.0f, cy = kSize / 2.0f;
    double seconds = 0;
    for (auto _ : state) {
        const auto t0 = CpuNow();
        for (const auto& s : spokes) {
            const uint32_t azimuth = Vesmar::RadarSDK::Spoke::SpokeWord(s, 8) & 0xFFF;
            const float a = float(azimuth) * (2.0f * 3.14159265f / 4096.0f);
            const float sn = std::sin(a), cs = std::cos(a);
            for (unsigned k = 0; k < kSamples; ++k) {
                const unsigned sample = (s.samples[k / 2] >> ((k & 1) * 4)) & 0x0F;
                const int x = int(cx + (float(k) + 0.5f) * sn);
                const int y = int(cy - (float(k) + 0.5f) * cs);
                if (unsigned(x) >= kSize || unsigned(y) >= kSize)
                    continue;
                const size_t p = size_t(y) * kSize + size_t(x);
                const uint8_t t = rule[sample << 8 | trail[p]];
                trail[p] = t;
                frame[p] = colours[t];
            }
        }
        seconds += std::chrono::duration<double>(CpuNow() - t0).count();
        benchmark::DoNotOptimize(frame.data());
        benchmark::DoNotOptimize(trail.data());
    }
    g_scatterNsPerSample = seconds * 1e9 / (double(state.iterations()) * kSpokes * kSamples);
    state.counters["ns_per_sample"] = g_scatterNsPerSample;
}

void BM_BandwidthFloor(benchmark::State& state)
{
    std::vector<uint32_t> frame(size_t(kSize) * kSize, 0);
    std::vector<uint8_t> trail(size_t(kSize) * kSize, 0);
    uint32_t value = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto t0 = CpuNow();
        ++value;
        std::fill(frame.begin(), frame.end(), 0xFF000000u | value);
        std::memset(trail.data(), int(value & 0xFF), trail.size());
        seconds += std::chrono::duration<double>(CpuNow() - t0).count();
        benchmark::DoNotOptimize(frame.data());
        benchmark::DoNotOptimize(trail.data());
    }
    g_floorNsPerPixel = seconds * 1e9 / (double(state.iterations()) * kPixels);
    state.counters["ns_per_pixel"] = g_floorNsPerPixel;
}

// Rescaling the frame and the trails of a drawn picture, as a range change
// does; the argument is the factor in percent. 100 is what every setup report
// that leaves the range alone asks for.
void BM_Rescale(benchmark::State& state)
{
    const auto spokes = MakeRevolution();
    tPalette palette;
    std::vector<uint32_t> frame(size_t(kSize) * kSize, 0xFF000000u);
    tPPITMControllerImpl controller;
    SetUp(controller, palette, frame);
    for (const auto& s : spokes)
        controller.Process(&s);
    const float factor = float(state.range(0)) / 100.0f;
    for (auto _ : state) {
        controller.ScaleImage(factor);
        controller.ScaleTrails(factor);
        benchmark::DoNotOptimize(frame.data());
    }
}

BENCHMARK(BM_Revolution)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Rescale)->Arg(100)->Arg(99)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PolarScatter)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BandwidthFloor)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_revolutionNsPerPixel > 0) {
        const double period_s = 60.0 / 48.0;
        std::printf("\nrevolution: %.2f ms, %.3f ns per pixel (%.0f pixels)\n", g_revolutionSeconds * 1e3,
                    g_revolutionNsPerPixel, kPixels);
        if (g_scatterNsPerSample > 0)
            std::printf("polar scatter: %.3f ns per sample; revolution per pixel / scatter per sample = %.2f\n",
                        g_scatterNsPerSample, g_revolutionNsPerPixel / g_scatterNsPerSample);
        if (g_floorNsPerPixel > 0)
            std::printf("bandwidth floor: %.3f ns per pixel; revolution / floor = %.2f\n", g_floorNsPerPixel,
                        g_revolutionNsPerPixel / g_floorNsPerPixel);
        std::printf("revolution time / rotation period at 48 rpm (%.0f ms) = %.2f %%\n", period_s * 1e3,
                    100.0 * g_revolutionSeconds / period_s);
    }
    return 0;
}
