// Compositions reuse their memory: a workspace that drew one revolution draws
// the next from a clean picture, gives the same pixels and no larger files
// than a fresh one, and no more workspaces are kept than can be used at once.
#include "app/Config.h"
#include "capture/Math_m.h"
#include "capture/ScanWorkspace.h"
#include "SyntheticRevolution.h"
#include "TestDataRoot.h"

#include <QFileInfo>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent>
#include <QtTest>

#include <memory>
#include <vector>

class tst_ScanWorkspace : public QObject
{
    Q_OBJECT
private slots:
    void reusedPictureGivesTheSameFiles();
    void keptWorkspacesAreBounded();
};

void tst_ScanWorkspace::reusedPictureGivesTheSameFiles()
{
    TestDataRoot root;
    root.writeConfig("tolvik_file_format=rdr,scan_no,img_size_px,.png\n");
    ScanWorkspace::releaseIdle();
    const SpokeGroup dense = SyntheticRevolution::harbourRevolution(2048, 0, 17);
    // Fewer spokes, other echoes: what the first left behind must not show.
    const SpokeGroup sparse = SyntheticRevolution::harbourRevolution(700, 0, 99);
    QMap<QString, int> statuses;
    QString first;
    QString second;
    // One pool thread after the other, as the image thread hands them over.
    QtConcurrent::run([&] { first = Math_m().composeImageMap(1, dense, &statuses); }).waitForFinished();
    QCOMPARE(ScanWorkspace::idleCount(), 1);
    QtConcurrent::run([&] { second = Math_m().composeImageMap(2, sparse, &statuses); }).waitForFinished();
    QCOMPARE(ScanWorkspace::idleCount(), 1);

    for (const auto& stored : {qMakePair(first, &dense), qMakePair(second, &sparse)}) {
        const QImage drawn = Math_m::drawScan(*stored.second);
        QCOMPARE(QImage(stored.first).convertToFormat(QImage::Format_ARGB32), drawn);
        QString reducedPath = stored.first;
        reducedPath.replace("-2048.png", "-512.png");
        QCOMPARE(QImage(reducedPath).convertToFormat(QImage::Format_ARGB32),
                 drawn.scaled(512, 512, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                     .convertToFormat(QImage::Format_ARGB32));
        // The same kind of file, no larger than the plain picture encoded
        // afresh (the text chunks take well under a kilobyte).
        const QImage file(stored.first);
        QCOMPARE(file.format(), QImage::Format_ARGB32);
        QVERIFY(QFileInfo(stored.first).size() <= PngEncoder::encode(drawn, {}).size() + 1024);
    }
}

void tst_ScanWorkspace::keptWorkspacesAreBounded()
{
    TestDataRoot root;
    ScanWorkspace::releaseIdle();
    const SpokeGroup spokes = SyntheticRevolution::harbourRevolution(300);
    // More compositions at once than the pool runs: the extra workspaces
    // are freed as they come back.
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < ScanWorkspace::keptAtMost() + 2; ++t) {
        threads.emplace_back(QThread::create([t, &spokes] {
            QMap<QString, int> statuses;
            Math_m().composeImageMap(t, spokes, &statuses);
        }));
        threads.back()->start();
    }
    for (auto& thread : threads)
        QVERIFY(thread->wait(120000));
    QVERIFY(ScanWorkspace::idleCount() >= 1);
    QVERIFY(ScanWorkspace::idleCount() <= ScanWorkspace::keptAtMost());
    QCOMPARE(ScanWorkspace::keptAtMost(), qMax(1, QThreadPool::globalInstance()->maxThreadCount()));
}

QTEST_GUILESS_MAIN(tst_ScanWorkspace)
#include "tst_scanworkspace.moc"
