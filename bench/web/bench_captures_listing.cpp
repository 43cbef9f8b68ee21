// The web view's capture list of one day, /api/captures, as the folder
// grows: 100, 250 and 500 files (half full-size, half reduced). Each listing
// reads the folder once; a file's head is read the first time it is listed
// and kept (the first iteration pays for the heads, the rest for the folder
// and the answer). Its time should grow with the file count, not with its
// square (500 files well under 20 ms in a release build).
#include "app/Config.h"
#include "web/CaptureFiles.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// A day's folder of `files` small PNG files with the text chunks the capture
// writer puts in, under a fresh data root (the working directory).
void fillDay(const QDate& day, int files)
{
    const QString folder = captureDirectory(day);
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    for (int i = 0; i < files; ++i) {
        const int scan = i / 2;
        const int size = i % 2 ? 64 : 128;
        QImage image(size, size, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        image.setText(QStringLiteral("Creation Time"),
                      QDateTime(day, QTime(0, 0).addSecs(scan * 2)).toString(Qt::ISODateWithMs));
        image.setText(QStringLiteral("scan_no"), QString::number(scan));
        image.setText(QStringLiteral("img_size_px"), QString::number(size));
        image.setText(QStringLiteral("range_m"), QStringLiteral("1852"));
        image.save(QStringLiteral("%1/rdr-%2-%3.png").arg(folder).arg(scan, 6, 10, QLatin1Char('0')).arg(size));
    }
}

void BM_DayListing(benchmark::State& state)
{
    QTemporaryDir root;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(root.path());
    const QDate day(2026, 1, 2);
    fillDay(day, int(state.range(0)));
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray json = CaptureFiles::dayJson(day);
        bytes = json.size();
        benchmark::DoNotOptimize(json.constData());
    }
    state.counters["files"] = double(state.range(0));
    state.counters["json_bytes"] = double(bytes);
    QDir::setCurrent(previous);
}
BENCHMARK(BM_DayListing)->Arg(100)->Arg(250)->Arg(500)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
