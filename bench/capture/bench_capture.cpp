// One scan composition of a harbour revolution (2048 spokes), in its parts:
// the drawing, the full-size PNG, the smooth reduction with its PNG, and the
// whole composition as the pool runs it. Compare with the rotation period:
// 2500 ms at 24 rpm, 1250 ms at 48 rpm.
#include "capture/Math_m.h"
#include "ReferenceDrawing.h"
#include "SyntheticRevolution.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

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
    QTemporaryDir dir;
    for (auto _ : state)
        image.save(dir.filePath("full.png"), "PNG");
    state.counters["bytes"] = double(QFileInfo(dir.filePath("full.png")).size());
}
BENCHMARK(BM_FullPng)->Unit(benchmark::kMillisecond);

void BM_ReducedPng(benchmark::State& state)
{
    const QImage image = Math_m::drawScan(revolution());
    QTemporaryDir dir;
    for (auto _ : state) {
        const QImage reduced = image.scaled(512, 512, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        reduced.save(dir.filePath("reduced.png"), "PNG");
    }
    state.counters["bytes"] = double(QFileInfo(dir.filePath("reduced.png")).size());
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
    for (auto _ : state)
        benchmark::DoNotOptimize(math.composeImageMap(scan++ % 60, revolution(), &statuses));
    QDir::setCurrent(previous);
}
BENCHMARK(BM_Compose)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
