// One scan composition of a harbour revolution (2048 spokes), in its parts:
// the drawing, the full-size PNG, the smooth reduction with its PNG, and the
// whole composition as the pool runs it. Compare with the rotation period:
// 2500 ms at 24 rpm, 1250 ms at 48 rpm; the composition's counter
// of_48rpm_period is its CPU time as a share of the 48 rpm period, which a
// station also drawing three pictures wants below 0.25.
#include "capture/Math_m.h"
#include "ReferenceDrawing.h"
#include "SyntheticRevolution.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <ctime>

namespace {

const SpokeGroup& revolution()
{
    static const SpokeGroup spokes = SyntheticRevolution::harbourRevolution();
    return spokes;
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

// The whole composition: drawing, both files, trimming, in a scratch data root.
void BM_Compose(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    QMap<QString, int> statuses{{"rpm", 48}, {"range", 1852}};
    Math_m math;
    int scan = 0;
    // The process's processor time (on Windows std::clock is wall time).
    const std::clock_t start = std::clock();
    for (auto _ : state)
        benchmark::DoNotOptimize(math.composeImageMap(scan++ % 60, revolution(), &statuses, "SIMR-0001"));
    const double cpuPerScan_s = double(std::clock() - start) / CLOCKS_PER_SEC / double(state.iterations());
    QDir::setCurrent(previous);
    state.counters["of_48rpm_period"] = cpuPerScan_s / 1.25;
}
// Process CPU time: whatever the composition hands to other threads counts.
BENCHMARK(BM_Compose)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

} // namespace

BENCHMARK_MAIN();
