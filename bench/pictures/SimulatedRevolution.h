// One revolution of the simulated radar's harbour, 2048 spokes of 1024
// samples, as the client library delivers them.
#pragma once

#include "SimScene.h"

#include <QRVClient/t9174Spoke.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cstring>
#include <ctime>
#include <vector>

namespace PictureBench {

using Vesmar::RadarSDK::Spoke::SetSpokeWord;
using Vesmar::RadarSDK::Spoke::t9174Spoke;

inline std::vector<t9174Spoke> SimulatedRevolution(uint32_t range_m)
{
    const QRVSim::SimScene scene = QRVSim::SimScene::DefaultHarbour();
    QRVSim::SpokeSettings settings;
    settings.range_m = range_m;
    settings.sea = 60;
    std::vector<t9174Spoke> spokes(2048);
    uint8_t samples[1024];
    for (unsigned i = 0; i < 2048; ++i) {
        t9174Spoke& spoke = spokes[i];
        std::memset(&spoke, 0, sizeof spoke);
        scene.RenderSpoke(uint16_t(i * 2), 0, settings, samples);
        // Range = 2 x factor x multiplier millimetres.
        SetSpokeWord(spoke, 4, ((range_m / 2) << 16) | 1024u);
        SetSpokeWord(spoke, 8, (0u << 16) | (i * 2));
        SetSpokeWord(spoke, 12, 1000u);
        for (unsigned k = 0; k < 512; ++k)
            spoke.samples[k] = uint8_t((samples[2 * k] & 0x0F) | ((samples[2 * k + 1] & 0x0F) << 4));
    }
    return spokes;
}

// Renders `frame` into `screen` once an iteration; "pct_core_20Hz" is the
// CPU time of 20 repaints (one second of the 50 ms repaint timer) as a
// percentage of one core.
inline void TimeRepaints(benchmark::State& state, QWidget* frame, QImage& screen)
{
    double seconds = 0;
    for (auto _ : state) {
        const std::clock_t start = std::clock();
        frame->render(&screen);
        benchmark::DoNotOptimize(screen.constBits());
        seconds += double(std::clock() - start) / CLOCKS_PER_SEC;
    }
    state.counters["pct_core_20Hz"] = benchmark::Counter(seconds * 20.0 * 100.0, benchmark::Counter::kAvgIterations);
}

// Runs the benchmarks with a Qt application on the offscreen platform, in a
// scratch working directory (the main window makes its data folders there).
inline int Main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir scratch;
    QDir::setCurrent(scratch.path());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

} // namespace PictureBench
