// The day directory under stores that run at once: it settles at 500 files
// and never keeps one file of a scan without the other.
#include "app/Config.h"
#include "capture/Math_m.h"
#include "TestDataRoot.h"

#include <QDir>
#include <QThread>
#include <QtTest>

#include <memory>
#include <vector>

// Stores scans from several threads into one nearly full day directory and checks what is left on
// disk, then checks the naming rule that this count relies on. The first test fills the directory,
// waits for the threads to finish and groups the remaining names by Math_m::pairKey, so a wrong
// key would show up there as a wrong pair count. The data-driven test calls that function directly
// and needs no directory.
class tst_CaptureTrim : public QObject
{
    Q_OBJECT
private slots:
    void concurrentStoresSettleAt500InPairs();
    void pairKey_data();
    void pairKey();
};

void tst_CaptureTrim::concurrentStoresSettleAt500InPairs()
{
    TestDataRoot root;
    root.writeConfig("tolvik_reduced_filesize=8\n");
    const QString format = configFileFormat();
    const QString day = captureDirectory(QDate::currentDate());
    QVERIFY(QDir().mkpath(day));
    // 249 older scans, 498 files.
    for (int i = 0; i < 249; ++i) {
        // The second size has to be the 8 configured above and passed to pairKey below. Scan
        // numbers repeat after 60 scans, so only the time, one second later per scan, tells scan 0
        // from scan 60.
        for (int size : {2048, 8}) {
            QFile file(day + "/"
                       + Math_m::buildCaptureFileName(format, QDate::currentDate(), QTime(0, 0).addSecs(i), {},
                                                      i % 60, size));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
    }
    // A small picture: the stores are quick, so they overlap all the more.
    QImage picture(32, 32, QImage::Format_ARGB32);
    picture.fill(qRgba(0, 200, 0, 255));
    std::vector<std::unique_ptr<QThread>> threads;
    QAtomicInt failed;
    for (int t = 0; t < 6; ++t) {
        // The loop changes t, so it is captured by value; picture and failed are shared and must
        // outlive the threads, which are waited for below. QVERIFY would only return from the
        // lambda, so failures are counted instead.
        threads.emplace_back(QThread::create([t, &picture, &failed] {
            for (int k = 0; k < 8; ++k)
                if (Math_m::storeScan(picture, 1000 + t * 100 + k, {}, QDateTime::currentDateTime()).isEmpty())
                    failed.ref();
        }));
        threads.back()->start();
    }
    for (auto& thread : threads)
        QVERIFY(thread->wait(120000));
    QCOMPARE(failed.loadRelaxed(), 0);

    const QStringList files = QDir(day).entryList({"*.png"}, QDir::Files, QDir::Name);
    // The 498 older files and 96 new ones make 594, so 94 have to go, which is 47 whole scans.
    QCOMPARE(files.size(), 500);
    QHash<QString, int> perScan;
    for (const QString& name : files)
        ++perScan[Math_m::pairKey(name, format, 8)];
    for (auto it = perScan.cbegin(); it != perScan.cend(); ++it)
        QVERIFY2(it.value() == 2, qPrintable(it.key() + " has " + QString::number(it.value()) + " files"));
    // The newest scans are those kept: every one of the 48 stored.
    int stored = 0;
    // The threads number their scans from 1000 to 1507, the older ones have 0 to 59 and cannot
    // match. Counting only full-size names gives one per scan.
    for (const QString& name : files)
        stored += name.contains(QRegularExpression("-1[0-7][0-9][0-9]-2048\\.png$"));
    QCOMPARE(stored, 48);
}

void tst_CaptureTrim::pairKey_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("key");
    const QString standard = "rdr,yyyymmdd,hhmmss,rpm,range_m,gain,ftc,sea,rain,scan_no,img_size_px,.png";
    QTest::newRow("full size") << "rdr-20240501-134512-24-1852-50-0-30-0-17-2048.png" << standard
                               << "rdr-20240501-134512-24-1852-50-0-30-0-17";
    QTest::newRow("reduced") << "rdr-20240501-134512-24-1852-50-0-30-0-17-512.png" << standard
                             << "rdr-20240501-134512-24-1852-50-0-30-0-17";
    QTest::newRow("size first") << "512-rdr-17.png" << "img_size_px,rdr,scan_no,.png" << "rdr-17";
    // With no size in the format, or a size that is neither 2048 nor the reduced one, the key is
    // the whole name with its extension, so the file pairs with no other.
    QTest::newRow("no size token") << "rdr-17.png" << "rdr,scan_no,.png" << "rdr-17.png";
    QTest::newRow("another size") << "rdr-17-300.png" << "rdr,scan_no,img_size_px,.png" << "rdr-17-300.png";
    QTest::newRow("a name of another format") << "notes.png" << standard << "notes.png";
}

void tst_CaptureTrim::pairKey()
{
    QFETCH(QString, name);
    QFETCH(QString, format);
    QFETCH(QString, key);
    QCOMPARE(Math_m::pairKey(name, format, 512), key);
}

QTEST_GUILESS_MAIN(tst_CaptureTrim)
#include "tst_capturetrim.moc"
