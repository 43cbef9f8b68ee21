// Spoke generation speed of the simulated radar's scene. A radar turning at
// 48 rpm with 2048 spokes a turn needs 1638.4 spokes/s; the "x48rpm" counter
// says how many such radars one core could feed.
#include "SimScene.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

constexpr double kRealTimeSpokes = 2048.0 * 48.0 / 60.0;

void RenderRevolutions(benchmark::State& state, QRVSim::SpokeSettings s)
{
    QRVSim::SimScene scene = QRVSim::SimScene::DefaultHarbour();
    uint8_t out[1024];
    uint32_t spoke = 0;
    for (auto _ : state) {
        scene.RenderSpoke(uint16_t((spoke * 2) & 4095), spoke / 2048, s, out);
        benchmark::DoNotOptimize(out);
        ++spoke;
    }
    state.counters["spokes/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["x48rpm"] = benchmark::Counter(double(state.iterations()) / kRealTimeSpokes, benchmark::Counter::kIsRate);
}

void BM_Spoke(benchmark::State& state)
{
    QRVSim::SpokeSettings s;
    s.range_m = uint32_t(state.range(0));
    RenderRevolutions(state, s);
}
// 1, 1.5, 3, 6 and 12 nm.
BENCHMARK(BM_Spoke)->Arg(1852)->Arg(2778)->Arg(5556)->Arg(11112)->Arg(22224);

void BM_SpokeAllFilters(benchmark::State& state)
{
    QRVSim::SpokeSettings s;
    s.range_m = uint32_t(state.range(0));
    s.sea = 120; s.rain = 100; s.ftc = 100; s.interferenceRejection = 2; s.doppler = true;
    s.blanking.push_back({ true, 170.0, 190.0 });
    RenderRevolutions(state, s);
}
BENCHMARK(BM_SpokeAllFilters)->Arg(2778)->Arg(11112);

// The library moves the scene on between spokes; this is its cost.
void BM_Advance(benchmark::State& state)
{
    QRVSim::SimScene scene = QRVSim::SimScene::DefaultHarbour();
    for (auto _ : state)
        scene.Advance(0.01);
}
BENCHMARK(BM_Advance);

} // namespace

BENCHMARK_MAIN();
