// One scan composition of a harbour revolution (2048 spokes), in its parts:
// the drawing, the full-size PNG, the smooth reduction with its PNG, and the
// whole composition as the pool runs it. Compare with the rotation period:
// 2500 ms at 24 rpm, 1250 ms at 48 rpm; the composition's counter
// of_48rpm_period is its CPU time as a share of the 48 rpm period, which the
// station wants at most 0.05.
//
// Two revolutions: the synthetic one (dense noise, a large file) and one the
// simulated radar's own scene renderer draws of its default harbour, as the
// running station captures it. The composition runs on a pool thread, as in
// the service, and reports the minor page faults it causes: a composition
// that takes fresh memory pays for every page of it.
#include "capture/Math_m.h"
#include "capture/ScanWorkspace.h"
#include "ReferenceDrawing.h"
#include "SyntheticRevolution.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>

#include "SimScene.h"

#include <QFileInfo>
#include <QtConcurrent>

#include <benchmark/benchmark.h>

#include <ctime>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

namespace {

const SpokeGroup& revolution()
{
    static const SpokeGroup spokes = SyntheticRevolution::harbourRevolution();
    return spokes;
}

// A turn of the simulated radar's default harbour at 1852 m, a minute after
// start, drawn by the scene renderer the simulated radar itself uses.
const SpokeGroup& simulatedHarbour()
{
    static const SpokeGroup spokes = [] {
        QRVSim::SimScene scene = QRVSim::SimScene::DefaultHarbour();
        scene.Advance(60.0);
        QRVSim::SpokeSettings settings;
        settings.range_m = 1852;
        SpokeGroup group;
        uint8_t samples[1024];
        for (unsigned i = 0; i < 2048; ++i) {
            scene.RenderSpoke(uint16_t(i * 2), 0, settings, samples);
            group.append(SyntheticRevolution::makeSpoke(i * 2, [&](unsigned r) { return unsigned(samples[r] & 0x0F); }));
        }
        return group;
    }();
    return spokes;
}

const SpokeGroup& revolutionOf(int which)
{
    return which == 0 ? revolution() : simulatedHarbour();
}

long minorFaults()
{
#ifdef Q_OS_UNIX
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
#else
    return 0;
#endif
}

void BM_Draw(benchmark::State& state)
{
    Math_m::drawScan(revolution()); // the angle table is built once per process
    for (auto _ : state) {
        QImage image = Math_m::drawScan(revolution());
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_Draw)->Unit(benchmark::kMillisecond);

// The same picture with a sine and a cosine evaluated for every write: what
// the angle table saves.
void BM_DrawPlain(benchmark::State& state)
{
    for (auto _ : state) {
        QImage image = referenceDrawing(revolution());
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_DrawPlain)->Unit(benchmark::kMillisecond);

void BM_FullPng(benchmark::State& state)
{
    const QImage image = Math_m::drawScan(revolution());
    QByteArray png;
    for (auto _ : state)
        png = PngEncoder::encode(image, {});
    state.counters["bytes"] = double(png.size());
}
BENCHMARK(BM_FullPng)->Unit(benchmark::kMillisecond);

// Qt's own PNG writer (every row filter tried, zlib), for comparison of time
// and size.
void BM_FullPngQt(benchmark::State& state)
{
    const QImage image = Math_m::drawScan(revolution());
    QByteArray png;
    for (auto _ : state) {
        png.clear();
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    state.counters["bytes"] = double(png.size());
}
BENCHMARK(BM_FullPngQt)->Unit(benchmark::kMillisecond);

void BM_ReducedPng(benchmark::State& state)
{
    const QImage image = Math_m::drawScan(revolution());
    QByteArray png;
    for (auto _ : state) {
        const QImage reduced = image.scaled(512, 512, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        png = PngEncoder::encode(reduced, {});
    }
    state.counters["bytes"] = double(png.size());
}
BENCHMARK(BM_ReducedPng)->Unit(benchmark::kMillisecond);

// The whole composition as the image thread hands it over: on a pool thread,
// drawing, both files, trimming, in a scratch data root. Arg 0: the synthetic
// revolution; 1: the simulated harbour.
void composeOnPool(benchmark::State& state, bool freshMemory)
{
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    const SpokeGroup& spokes = revolutionOf(int(state.range(0)));
    QMap<QString, int> statuses{{"rpm", 48}, {"range", 1852}};
    int scan = 0;
    QString path;
    auto compose = [&] {
        QtConcurrent::run([&] {
            Math_m math;
            path = math.composeImageMap(scan++ % 60, spokes, &statuses, "SIMR-0001");
        }).waitForFinished();
    };
    compose(); // the pool's thread and its memory exist from here on, as in a running service
    // The process's processor time (on Windows std::clock is wall time).
    const long faults = minorFaults();
    const std::clock_t start = std::clock();
    for (auto _ : state) {
        compose();
        if (freshMemory)
            ScanWorkspace::releaseIdle();
    }
    const double cpuPerScan_s = double(std::clock() - start) / CLOCKS_PER_SEC / double(state.iterations());
    state.counters["faults"] = double(minorFaults() - faults) / double(state.iterations());
    state.counters["bytes"] = double(QFileInfo(path).size());
    QDir::setCurrent(previous);
    state.counters["of_48rpm_period"] = cpuPerScan_s / 1.25;
}
void BM_Compose(benchmark::State& state)
{
    composeOnPool(state, false);
}
// Process CPU time: whatever the composition hands to other threads counts.
BENCHMARK(BM_Compose)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// The same with the workspace freed after every composition: each one draws
// and encodes in fresh memory, as every composition did before workspaces
// were kept.
void BM_ComposeFreshMemory(benchmark::State& state)
{
    composeOnPool(state, true);
}
BENCHMARK(BM_ComposeFreshMemory)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

} // namespace

BENCHMARK_MAIN();
