// Capture files: names built from the configured tokens, the stored pair of
// images, the trimming of the day directory, the settings copied at
// composition time, and the image thread handing over complete revolutions.
#include "app/Config.h"
#include "capture/Math_m.h"
#include "capture/MyImage.h"
#include "capture/MyImageThread.h"
#include "cmdport/tRadarStatus.h"
#include "ConsoleCapture.h"
#include "SyntheticRevolution.h"
#include "TestDataRoot.h"

#include <QDir>
#include <QThread>
#include <QThreadPool>
#include <QtTest>

using StatusMap = QMap<QString, int>;
Q_DECLARE_METATYPE(StatusMap)

namespace {

QString today()
{
    return captureDirectory(QDate::currentDate());
}

QStringList pngFiles(const QString& directory)
{
    return QDir(directory).entryList(QStringList{"*.png"}, QDir::Files | QDir::Hidden, QDir::Name);
}

QImage blankScan()
{
    QImage image(2048, 2048, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

void touch(const QString& path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

} // namespace

class tst_CaptureFiles : public QObject
{
    Q_OBJECT
private slots:
    void fileName_data();
    void fileName();
    void defaultConfigurationStoresPair();
    void sharedNameKeepsReducedImage_data();
    void sharedNameKeepsReducedImage();
    void trimming_data();
    void trimming();
    void compositionNamesFilesFromStatusRecord_data();
    void compositionNamesFilesFromStatusRecord();
    void missingStatusMapSkipsComposition();
    void imageThreadComposesOnlyCompleteRevolutions();
};

void tst_CaptureFiles::fileName_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<StatusMap>("statuses");
    QTest::addColumn<int>("imageSize");
    QTest::addColumn<QString>("name");

    const StatusMap example{{"rpm", 24}, {"range", 1852}, {"gain", 50}, {"ftc", 0}, {"sea", 30}, {"rain", 0},
                            {"power", 3}, {"transmit", 1}, {"kick", 1}};
    const QString def = QString::fromLatin1(kDefaultFileFormat);
    QTest::newRow("default full size") << def << example << 2048 << "rdr-20240501-134512-24-1852-50-0-30-0-17-2048.png";
    QTest::newRow("default reduced") << def << example << 512 << "rdr-20240501-134512-24-1852-50-0-30-0-17-512.png";
    QTest::newRow("no size token") << "rdr,hhmmss,.png" << example << 2048 << "rdr-134512.png";
    QTest::newRow("foreign token") << "rdr,foo,scan_no,.png" << example << 2048 << "rdr-17.png";
    QTest::newRow("extension first") << ".png,rdr,scan_no" << example << 2048 << "rdr-17.png";
    QTest::newRow("no extension token") << "rdr,scan_no" << example << 2048 << "rdr-17.png";
    QTest::newRow("spaces and empty pieces") << " rdr , scan_no ,, .png ," << example << 2048 << "rdr-17.png";
    QTest::newRow("tokens are case-sensitive") << "RDR,Scan_No,.PNG,rdr" << example << 2048 << "rdr.png";
    QTest::newRow("nothing known") << "power,kick,transmit" << example << 2048 << ".png";
    QTest::newRow("empty format") << "" << example << 2048 << ".png";
    QTest::newRow("settings in another order")
        << "sea,rain,ftc,gain,range_m,rpm,img_size_px,yyyymmdd" << example << 300 << "30-0-0-50-1852-24-300-20240501.png";
    QTest::newRow("missing keys count as 0")
        << "rdr,rpm,range_m,sea" << StatusMap{{"rpm", 48}} << 2048 << "rdr-48-0-0.png";
}

void tst_CaptureFiles::fileName()
{
    QFETCH(QString, format);
    QFETCH(StatusMap, statuses);
    QFETCH(int, imageSize);
    QFETCH(QString, name);
    QCOMPARE(Math_m::buildCaptureFileName(format, QDate(2024, 5, 1), QTime(13, 45, 12), statuses, 17, imageSize), name);
}

void tst_CaptureFiles::defaultConfigurationStoresPair()
{
    TestDataRoot root;
    const SpokeGroup revolution = SyntheticRevolution::harbourRevolution();
    StatusMap statuses{{"rpm", 24}, {"range", 1852}, {"gain", 50}, {"ftc", 0}, {"sea", 30}, {"rain", 0}};
    Math_m math;
    const QString path = math.composeImageMap(17, revolution, &statuses);

    const QStringList files = pngFiles(today());
    QCOMPARE(files.size(), 2);
    const QRegularExpression pattern("^rdr-(\\d{8}-\\d{6})-24-1852-50-0-30-0-17-(2048|512)\\.png$");
    const QRegularExpressionMatch full = pattern.match(files.at(0));
    const QRegularExpressionMatch reduced = pattern.match(files.at(1));
    QVERIFY2(full.hasMatch() && reduced.hasMatch(), qPrintable(files.join(' ')));
    QCOMPARE(full.captured(2), QStringLiteral("2048"));
    QCOMPARE(reduced.captured(2), QStringLiteral("512"));
    QCOMPARE(full.captured(1), reduced.captured(1));
    QVERIFY(full.captured(1).startsWith(QDate::currentDate().toString("yyyyMMdd")));
    QCOMPARE(path, today() + "/" + files.at(0));

    // The full-size file holds the drawing pixel for pixel; the reduced one
    // is its smooth down-scaling.
    const QImage drawn = Math_m::drawScan(revolution);
    QCOMPARE(QImage(path).convertToFormat(QImage::Format_ARGB32), drawn);
    const QImage small(today() + "/" + files.at(1));
    QCOMPARE(small.size(), QSize(512, 512));
    QCOMPARE(small.convertToFormat(QImage::Format_ARGB32),
             drawn.scaled(512, 512, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_ARGB32));
}

void tst_CaptureFiles::sharedNameKeepsReducedImage_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("size");
    QTest::newRow("format without size") << QByteArray("tolvik_file_format=rdr,scan_no,.png\ntolvik_reduced_filesize=256\n")
                                         << "rdr-9.png" << 256;
    QTest::newRow("reduced size 2048") << QByteArray("tolvik_file_format=rdr,scan_no,img_size_px,.png\ntolvik_reduced_filesize=2048\n")
                                       << "rdr-9-2048.png" << 2048;
    QTest::newRow("quoted empty format") << QByteArray("tolvik_file_format=\"\"\ntolvik_reduced_filesize=128\n")
                                         << ".png" << 128;
}

void tst_CaptureFiles::sharedNameKeepsReducedImage()
{
    QFETCH(QByteArray, config);
    QFETCH(QString, name);
    QFETCH(int, size);
    TestDataRoot root;
    root.writeConfig(config);
    QImage scan = blankScan();
    scan.setPixel(1024, 1000, qRgba(0, 255, 0, 255));
    const QString path = Math_m::storeScan(scan, 9, StatusMap(), QDateTime::currentDateTime());
    QCOMPARE(path, today() + "/" + name);
    QCOMPARE(pngFiles(today()), QStringList{name});
    QCOMPARE(QImage(path).size(), QSize(size, size));
}

void tst_CaptureFiles::trimming_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QStringList>("deleted");

    auto older = [](int count) {
        QStringList names;
        for (int i = 0; i < count; ++i)
            names << QString("rdr-0%1.png").arg(i, 3, 10, QChar('0'));
        return names;
    };
    QTest::newRow("498 + 2 is not over the limit") << older(498) << QStringList();
    QTest::newRow("499 + 2 deletes two") << older(499) << QStringList{"rdr-0000.png", "rdr-0001.png"};
    QTest::newRow("500 + 2 settles at 500") << older(500) << QStringList{"rdr-0000.png", "rdr-0001.png"};
    // Name order, case-sensitive, not age: upper case sorts first.
    QTest::newRow("name order") << (QStringList{"zulu.png", "Zulu.png"} + older(498))
                                << QStringList{"Zulu.png", "rdr-0000.png"};
    // A name that sorts before the older ones takes the new full-size file with it.
    QTest::newRow("new file sorts first") << (QStringList{"rdr-9.png"} + older(499).replaceInStrings("rdr-0", "rdr-x"))
                                          << QStringList{"rdr-2048.png", "rdr-512.png"};
}

void tst_CaptureFiles::trimming()
{
    QFETCH(QStringList, existing);
    QFETCH(QStringList, deleted);
    TestDataRoot root;
    // This scan's files: rdr-2048.png and rdr-512.png.
    root.writeConfig("tolvik_file_format=rdr,img_size_px,.png\n");
    QDir().mkpath(today());
    for (const QString& name : existing)
        touch(today() + "/" + name);
    touch(today() + "/notes.txt"); // not a PNG: neither counted nor deleted

    Math_m::storeScan(blankScan(), 3, StatusMap(), QDateTime::currentDateTime());

    QStringList expected = existing + QStringList{"rdr-2048.png", "rdr-512.png"};
    for (const QString& name : deleted)
        expected.removeOne(name);
    expected.sort(Qt::CaseSensitive);
    QCOMPARE(pngFiles(today()), expected);
    QVERIFY(QFileInfo::exists(today() + "/notes.txt"));
}

void tst_CaptureFiles::compositionNamesFilesFromStatusRecord_data()
{
    QTest::addColumn<bool>("reported");
    QTest::addColumn<QString>("name");
    QTest::addColumn<StatusMap>("map");
    QTest::newRow("never reported: initial values") << false << "rdr-35-1852-50-0-0-0-4.png"
        << StatusMap{{"power", 1}, {"transmit", 0}, {"kick", 0}, {"range", 1852}, {"gain", 50},
                     {"rain", 0}, {"ftc", 0}, {"sea", 0}, {"rpm", 35}};
    QTest::newRow("reported values") << true << "rdr-24-3704-66-120-12-8-4.png"
        << StatusMap{{"power", 3}, {"transmit", 1}, {"kick", 1}, {"range", 3704}, {"gain", 66},
                     {"rain", 12}, {"ftc", 8}, {"sea", 120}, {"rpm", 24}};
}

void tst_CaptureFiles::compositionNamesFilesFromStatusRecord()
{
    QFETCH(bool, reported);
    QFETCH(QString, name);
    QFETCH(StatusMap, map);
    TestDataRoot root;
    // power, transmit and kick have no token: they appear only in the map.
    root.writeConfig("tolvik_file_format=rdr,rpm,range_m,gain,sea,rain,ftc,scan_no,.png\n"
                     "tolvik_reduced_filesize=1\n");
    const tRadarStatus saved = tRadarStatus::snapshot();
    if (reported) {
        QMutexLocker locker(&tRadarStatus::lock());
        tRadarStatus& s = tRadarStatus::instance();
        s.power = 3; s.transmit = 1; s.kick = 1; s.range = 3704; s.gain = 66;
        s.rain = 12; s.ftc = 8; s.sea = 120; s.rpm = 24;
    }
    StatusMap statuses{{"power", 0}, {"transmit", 0}, {"kick", 0}, {"range", 0}, {"gain", 0},
                       {"rain", 0}, {"ftc", 0}, {"sea", 0}, {"rpm", 0}};
    MyImageThread thread(&statuses);
    thread.composeGroup(4, SyntheticRevolution::harbourRevolution(16), &statuses);
    {
        QMutexLocker locker(&tRadarStatus::lock());
        tRadarStatus::instance() = saved;
    }
    QVERIFY2(pngFiles(today()).contains(name), qPrintable(pngFiles(today()).join(' ')));
    QCOMPARE(statuses, map);
}

void tst_CaptureFiles::missingStatusMapSkipsComposition()
{
    TestDataRoot root;
    ConsoleCapture console;
    MyImageThread thread(nullptr);
    thread.composeGroup(4, SyntheticRevolution::harbourRevolution(16), nullptr);
    QCOMPARE(console.lines(), QStringList{"[ImageThread] statuses is nullptr, skip composeImageMap"});
    QVERIFY(!QFileInfo::exists(today()) || pngFiles(today()).isEmpty());
}

void tst_CaptureFiles::imageThreadComposesOnlyCompleteRevolutions()
{
    TestDataRoot root;
    root.writeConfig("tolvik_file_format=rdr,scan_no,img_size_px,.png\n");
    ConsoleCapture console;
    ScanRing ring;
    MyImage capture(nullptr, &ring);
    StatusMap statuses;
    auto* worker = new MyImageThread(&statuses, nullptr, &ring);
    QThread thread;
    worker->moveToThread(&thread);
    connect(&thread, &QThread::started, worker, &MyImageThread::doWork);
    connect(&thread, &QThread::finished, worker, &QObject::deleteLater);
    thread.start();

    auto feed = [&capture](int count) {
        for (int i = 0; i < count; ++i) {
            const Spoke_m s = SyntheticRevolution::uniformSpoke(unsigned(i * 4096 / count), i % 2 ? 9 : 3);
            capture.processSpoke_slot(&s.spoke, 195);
        }
    };
    // Group 0: 2047 spokes (the closing spoke of each group starts the next).
    feed(2047);
    feed(1); // closes group 0; group 1 starts
    QTest::qWait(150);
    QCOMPARE(ring.groupSize(0), 2047);
    feed(2047); // group 1 now holds 2048
    feed(1);    // closes group 1
    QTRY_COMPARE_WITH_TIMEOUT(ring.groupSize(1), 0, 5000);
    QTest::qWait(150); // several more polls: nothing else is taken
    worker->stop();
    thread.quit();
    QVERIFY(thread.wait(5000));
    QThreadPool::globalInstance()->waitForDone();

    QCOMPARE(ring.groupSize(0), 2047);
    QCOMPARE(pngFiles(today()), (QStringList{"rdr-1-2048.png", "rdr-1-512.png"}));
    QCOMPARE(console.linesStartingWith("[ImageThread]"),
             (QStringList{"[ImageThread] started", "[ImageThread] T compose group= 1 size= 2048",
                          "[ImageThread] stopped"}));
    QCOMPARE(statuses.value("range"), tRadarStatus::snapshot().range);
}

QTEST_MAIN(tst_CaptureFiles)
#include "tst_capturefiles.moc"
