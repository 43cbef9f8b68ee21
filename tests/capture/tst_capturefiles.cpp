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

#include "app/LogFile.h"
#include "alarms/tAlarmRecord.h"
#include "capture/CaptureHealth.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QThreadPool>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

using StatusMap = QMap<QString, int>;
// Lets the data tables carry a StatusMap as a column. The alias gives the macro a type name
// without a comma.
Q_DECLARE_METATYPE(StatusMap)

namespace {

// The day directory is asked for again on each call, through the same captureDirectory() for every
// test, so no test spells out the path itself.
QString today()
{
    return captureDirectory(QDate::currentDate());
}

// Hidden files are included because an empty format gives the name ".png", which counts as hidden
// on Unix. The list comes back in name order, which the tests that index or compare it depend on.
QStringList pngFiles(const QString& directory)
{
    return QDir(directory).entryList(QStringList{"*.png"}, QDir::Files | QDir::Hidden, QDir::Name);
}

QImage blankScan()
{
    // A QImage made from a size has undefined pixels, so the fill is what makes it blank.
    QImage image(2048, 2048, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

void touch(const QString& path)
{
    QFile file(path);
    // QVERIFY returns from this helper only: a failure marks the test as failed, but the caller
    // carries on.
    QVERIFY(file.open(QIODevice::WriteOnly));
}

// Everything in a directory, temporaries and hidden files included.
QStringList allEntries(const QString& directory)
{
    return QDir(directory).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Returns an empty list when the log cannot be opened, so a missing log shows up as a wrong count
// in the caller.
QStringList logLines()
{
    QFile file(logFilePath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

// What keeps a store from reaching the disk, and how it is taken away again.
enum class Obstacle { DirectoryIsAFile, ReducedNameIsADirectory, FileSizeLimit };

} // namespace

// Stands after the unnamed namespace because the macro has to be used at global scope.
Q_DECLARE_METATYPE(Obstacle)

class tst_CaptureFiles : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs each slot with the one of the same name plus "_data": that one fills the
    // table, and the test then runs once per row. Renaming one of them means renaming both.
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
    void filesDescribeThemselves();
    void scaleChangedWithinTheTurnIsTheLastOne_data();
    void scaleChangedWithinTheTurnIsTheLastOne();
    void failedStoreLeavesNothingAndIsSaidOnce_data();
    void failedStoreLeavesNothingAndIsSaidOnce();
    void oversizedReducedSizeIsSaidOnce();
    void imageThreadComposesOnlyCompleteRevolutions();
    void imageThreadStoppedBeforeItStartsEnds();
};

void tst_CaptureFiles::fileName_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<StatusMap>("statuses");
    QTest::addColumn<int>("imageSize");
    QTest::addColumn<QString>("name");

    // Holds power, transmit and kick as well, which have no token and so must not turn up in any
    // name below.
    const StatusMap example{{"rpm", 24}, {"range", 1852}, {"gain", 50}, {"ftc", 0}, {"sea", 30}, {"rain", 0},
                            {"power", 3}, {"transmit", 1}, {"kick", 1}};
    const QString def = QString::fromLatin1(kDefaultFileFormat);
    QTest::newRow("default full size") << def << example << 2048 << "rdr-20240501-134512-24-1852-50-0-30-0-17-2048.png";
    QTest::newRow("default reduced") << def << example << 512 << "rdr-20240501-134512-24-1852-50-0-30-0-17-512.png";
    // The time comes from the fixed 13:45:12 in fileName(), hence 134512.
    QTest::newRow("no size token") << "rdr,hhmmss,.png" << example << 2048 << "rdr-134512.png";
    // An unknown token vanishes together with its separator: "foo" leaves no double dash between
    // "rdr" and "17".
    QTest::newRow("foreign token") << "rdr,foo,scan_no,.png" << example << 2048 << "rdr-17.png";
    // The extension goes to the end wherever its token stands, and the next row shows that it is
    // added without a token too.
    QTest::newRow("extension first") << ".png,rdr,scan_no" << example << 2048 << "rdr-17.png";
    QTest::newRow("no extension token") << "rdr,scan_no" << example << 2048 << "rdr-17.png";
    QTest::newRow("spaces and empty pieces") << " rdr , scan_no ,, .png ," << example << 2048 << "rdr-17.png";
    // Only the last piece matches. "RDR", "Scan_No" and ".PNG" are dropped like any foreign token,
    // and the extension is added regardless.
    QTest::newRow("tokens are case-sensitive") << "RDR,Scan_No,.PNG,rdr" << example << 2048 << "rdr.png";
    // These are keys of the status map but not tokens, so just the extension remains.
    QTest::newRow("nothing known") << "power,kick,transmit" << example << 2048 << ".png";
    QTest::newRow("empty format") << "" << example << 2048 << ".png";
    QTest::newRow("settings in another order")
        << "sea,rain,ftc,gain,range_m,rpm,img_size_px,yyyymmdd" << example << 300 << "30-0-0-50-1852-24-300-20240501.png";
    // A missing key still takes its place in the name: with rpm alone in the map, range and sea
    // each give a 0.
    QTest::newRow("missing keys count as 0")
        << "rdr,rpm,range_m,sea" << StatusMap{{"rpm", 48}} << 2048 << "rdr-48-0-0.png";
}

void tst_CaptureFiles::fileName()
{
    QFETCH(QString, format);
    QFETCH(StatusMap, statuses);
    QFETCH(int, imageSize);
    QFETCH(QString, name);
    // Date, time, scan number and size are all passed in, so the result depends on neither the
    // clock nor the configuration.
    QCOMPARE(Math_m::buildCaptureFileName(format, QDate(2024, 5, 1), QTime(13, 45, 12), statuses, 17, imageSize), name);
}

void tst_CaptureFiles::defaultConfigurationStoresPair()
{
    // No configuration is written here, so the default format and the default reduced size of 512
    // apply.
    TestDataRoot root;
    const SpokeGroup revolution = SyntheticRevolution::harbourRevolution();
    StatusMap statuses{{"rpm", 24}, {"range", 1852}, {"gain", 50}, {"ftc", 0}, {"sea", 30}, {"rain", 0}};
    Math_m math;
    const QString path = math.composeImageMap(17, revolution, &statuses);

    const QStringList files = pngFiles(today());
    QCOMPARE(files.size(), 2);
    // The first group takes date and time, the second the size. The anchors make sure nothing else
    // is in the name.
    const QRegularExpression pattern("^rdr-(\\d{8}-\\d{6})-24-1852-50-0-30-0-17-(2048|512)\\.png$");
    // The names differ only in the size at their end, and "2048" sorts before "512" as text, so
    // the full-size file comes first.
    const QRegularExpressionMatch full = pattern.match(files.at(0));
    const QRegularExpressionMatch reduced = pattern.match(files.at(1));
    QVERIFY2(full.hasMatch() && reduced.hasMatch(), qPrintable(files.join(' ')));
    QCOMPARE(full.captured(2), QStringLiteral("2048"));
    QCOMPARE(reduced.captured(2), QStringLiteral("512"));
    // Both names must carry the same second, which holds only if one time is used for the pair.
    QCOMPARE(full.captured(1), reduced.captured(1));
    QVERIFY(full.captured(1).startsWith(QDate::currentDate().toString("yyyyMMdd")));
    QCOMPARE(path, today() + "/" + files.at(0));

    // The full-size file holds the drawing pixel for pixel; the reduced one
    // is its smooth down-scaling.
    const QImage drawn = Math_m::drawScan(revolution);
    // The PNG reader may pick another pixel format, so the image is converted before the
    // comparison with the ARGB32 drawing.
    QCOMPARE(QImage(path).convertToFormat(QImage::Format_ARGB32), drawn);
    const QImage small(today() + "/" + files.at(1));
    QCOMPARE(small.size(), QSize(512, 512));
    // Smooth scaling may return a format of its own, so both sides are brought to ARGB32.
    QCOMPARE(small.convertToFormat(QImage::Format_ARGB32),
             drawn.scaled(512, 512, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_ARGB32));
}

// In these rows both images of the pair get the same name. The single file left must be the
// reduced one, which its size tells.
void tst_CaptureFiles::sharedNameKeepsReducedImage_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("size");
    QTest::newRow("format without size") << QByteArray("tolvik_file_format=rdr,scan_no,.png\ntolvik_reduced_filesize=256\n")
                                         << "rdr-9.png" << 256;
    // The size token does not help here: both images are 2048 pixels wide, so both names end in
    // 2048.
    QTest::newRow("reduced size 2048") << QByteArray("tolvik_file_format=rdr,scan_no,img_size_px,.png\ntolvik_reduced_filesize=2048\n")
                                       << "rdr-9-2048.png" << 2048;
    QTest::newRow("quoted empty format") << QByteArray("tolvik_file_format=\"\"\ntolvik_reduced_filesize=128\n")
                                         << ".png" << 128;
    // No larger than the full-size image.
    QTest::newRow("reduced size above 2048") << QByteArray("tolvik_file_format=rdr,scan_no,img_size_px,.png\n"
                                                           "tolvik_reduced_filesize=2147483647\n")
                                             << "rdr-9-2048.png" << 2048;
}

void tst_CaptureFiles::sharedNameKeepsReducedImage()
{
    QFETCH(QByteArray, config);
    QFETCH(QString, name);
    QFETCH(int, size);
    TestDataRoot root;
    root.writeConfig(config);
    QImage scan = blankScan();
    // One lit pixel, 24 above the centre, so that the scan is not entirely empty.
    scan.setPixel(1024, 1000, qRgba(0, 255, 0, 255));
    const QString path = Math_m::storeScan(scan, 9, StatusMap(), QDateTime::currentDateTime());
    // The returned path normally names the full-size file; here it is the shared name, and so
    // leads to the reduced image.
    QCOMPARE(path, today() + "/" + name);
    QCOMPARE(pngFiles(today()), QStringList{name});
    QCOMPARE(QImage(path).size(), QSize(size, size));
}

void tst_CaptureFiles::trimming_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QStringList>("deleted");

    // Gives rdr-0000.png, rdr-0001.png and so on. They sort before the new rdr-2048.png and
    // rdr-512.png because "0" comes before "2" and "5", so the trimming reaches them first.
    auto older = [](int count) {
        QStringList names;
        for (int i = 0; i < count; ++i)
            names << QString("rdr-0%1.png").arg(i, 3, 10, QChar('0'));
        return names;
    };
    // Exactly 500 files may stay. Only from 501 on is anything deleted.
    QTest::newRow("498 + 2 is not over the limit") << older(498) << QStringList();
    // Down to 500, not below: the oldest lone file goes.
    QTest::newRow("499 + 2 trims to 500") << older(499) << QStringList{"rdr-0000.png"};
    // 502 files are two too many, so the first two in name order go.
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
    // touch() does not create directories, so the day directory has to exist first.
    QDir().mkpath(today());
    for (const QString& name : existing)
        touch(today() + "/" + name);
    touch(today() + "/notes.txt"); // not a PNG: neither counted nor deleted

    Math_m::storeScan(blankScan(), 3, StatusMap(), QDateTime::currentDateTime());

    // What should remain is worked out from the table: the old files and the new pair, less the
    // deleted ones, sorted the way pngFiles() sorts.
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
    // The name follows the configured order: rpm 35, range 1852, gain 50, then sea, rain and ftc
    // at 0, then scan 4.
    QTest::newRow("never reported: initial values") << false << "rdr-35-1852-50-0-0-0-4.png"
        << StatusMap{{"power", 1}, {"transmit", 0}, {"kick", 0}, {"range", 1852}, {"gain", 50},
                     {"rain", 0}, {"ftc", 0}, {"sea", 0}, {"rpm", 35}};
    // Sea, rain and ftc differ (120, 12, 8), so a mix-up of these settings would show in the name.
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
    // The record is shared by the whole process. It is put back below, before the first check,
    // because a failing check returns at once and would leave the changed values to later tests.
    const tRadarStatus saved = tRadarStatus::snapshot();
    if (reported) {
        // The lock is held for this block only and is free again before the composition starts.
        QMutexLocker locker(&tRadarStatus::lock());
        tRadarStatus& s = tRadarStatus::instance();
        s.power = 3; s.transmit = 1; s.kick = 1; s.range = 3704; s.gain = 66;
        s.rain = 12; s.ftc = 8; s.sea = 120; s.rpm = 24;
    }
    // Starts with every value at 0, so the final comparison shows that the composition filled the
    // map from the record.
    StatusMap statuses{{"power", 0}, {"transmit", 0}, {"kick", 0}, {"range", 0}, {"gain", 0},
                       {"rain", 0}, {"ftc", 0}, {"sea", 0}, {"rpm", 0}};
    MyImageThread thread(&statuses);
    // Called directly on the test's own thread: neither the worker's loop nor a ring is needed to
    // check the naming.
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
    // Either outcome is fine: no day directory at all, or one without a picture.
    QVERIFY(!QFileInfo::exists(today()) || pngFiles(today()).isEmpty());
}

// An image worker moved to `thread`, run when it starts, deleted when it ends.
static MyImageThread* imageThreadOn(QThread& thread, StatusMap* statuses, ScanRing* ring)
{
    auto* worker = new MyImageThread(statuses, nullptr, ring);
    worker->moveToThread(&thread);
    // The worker already belongs to the new thread when the signal comes, so doWork runs there and
    // not in the test's thread.
    QObject::connect(&thread, &QThread::started, worker, &MyImageThread::doWork);
    // The worker is gone once the thread has finished, so callers may use the returned pointer
    // only while the thread is still running.
    QObject::connect(&thread, &QThread::finished, worker, &QObject::deleteLater);
    return worker;
}

// A shutdown right at start-up can ask the worker to stop before its thread
// has run doWork; the loop must not start anyway and keep shutdown waiting.
void tst_CaptureFiles::imageThreadStoppedBeforeItStartsEnds()
{
    // The ring and the map are declared before the thread and so are destroyed after it; the
    // worker holds pointers to both.
    ScanRing ring;
    StatusMap statuses;
    QThread thread;
    MyImageThread* worker = imageThreadOn(thread, &statuses, &ring);
    // Called before the thread starts, so doWork has to respect a stop request that is older than
    // itself.
    worker->stop();
    thread.start();
    QElapsedTimer waited;
    waited.start();
    // quit() is asked again each pass: the event loop only starts once doWork has returned.
    while (!thread.wait(20) && waited.elapsed() < 3000)
        thread.quit();
    // The result is kept before the clean-up below, which ends the thread in any case. Checking it
    // at once would return with the thread running, and destroying a running QThread aborts the
    // program.
    const bool ended = thread.isFinished();
    if (!ended) { // leave no running thread behind the failure
        worker->stop();
        while (!thread.wait(20))
            thread.quit();
    }
    QVERIFY(ended);
}

void tst_CaptureFiles::imageThreadComposesOnlyCompleteRevolutions()
{
    TestDataRoot root;
    root.writeConfig("tolvik_file_format=rdr,scan_no,img_size_px,.png\n");
    ConsoleCapture console;
    ScanRing ring;
    MyImage capture(nullptr, &ring);
    StatusMap statuses;
    QThread thread;
    MyImageThread* worker = imageThreadOn(thread, &statuses, &ring);
    thread.start();

    auto feed = [&capture](int count) {
        for (int i = 0; i < count; ++i) {
            // Spreads the spokes over one turn, alternating a value that is too weak to be drawn
            // with one that is drawn. With 2047 spokes the last azimuth is 2046 * 4096 / 2047 =
            // 4093, and a single spoke has azimuth 0.
            const Spoke_m s = SyntheticRevolution::uniformSpoke(unsigned(i * 4096 / count), i % 2 ? 9 : 3);
            capture.processSpoke_slot(&s.spoke, 195);
        }
    };
    // Group 0, the turn the capture started in, is never composed, however
    // full (the closing spoke of each group starts the next).
    feed(2047);
    feed(1); // closes group 0; group 1 starts
    // Gives the worker time to take group 0 if it wrongly wanted to. The size of 2047 afterwards
    // shows that it did not.
    QTest::qWait(150);
    QCOMPARE(ring.groupSize(0), 2047);
    // The spoke that closed group 0 counts as the first of group 1: 1 + 1999 = 2000. This feed
    // begins at azimuth 0 again, the same as that spoke, which does not close the group.
    feed(1999); // group 1, a whole turn with some spokes lost, holds 2000
    feed(1);    // closes group 1
    // The size drops to 0 when the worker takes the group out of the ring.
    QTRY_COMPARE_WITH_TIMEOUT(ring.groupSize(1), 0, 5000);
    QTest::qWait(150); // several more polls: nothing else is taken
    // stop() ends the loop in doWork and quit() the thread's event loop; the thread finishes only
    // after both.
    worker->stop();
    thread.quit();
    QVERIFY(thread.wait(5000));
    // Work handed to the global pool has to be finished before the files and console lines are
    // compared.
    QThreadPool::globalInstance()->waitForDone();

    QCOMPARE(ring.groupSize(0), 2047);
    QCOMPARE(pngFiles(today()), (QStringList{"rdr-1-2048.png", "rdr-1-512.png"}));
    QCOMPARE(console.linesStartingWith("[ImageThread]"),
             (QStringList{"[ImageThread] started", "[ImageThread] T compose group= 1 size= 2000",
                          "[ImageThread] stopped"}));
    // The map is read only after the worker's thread has ended, so no lock is needed here.
    QCOMPARE(statuses.value("range"), tRadarStatus::snapshot().range);
}

void tst_CaptureFiles::filesDescribeThemselves()
{
    TestDataRoot root;
    root.writeConfig("tolvik_reduced_filesize=256\n");
    const StatusMap statuses{{"rpm", 48}, {"range", 5556}, {"gain", 66}, {"ftc", 8}, {"sea", 120}, {"rain", 12}};
    const QDateTime now = QDateTime::currentDateTime();
    const QImage scan = Math_m::drawScan(SyntheticRevolution::harbourRevolution());
    // The second value is the length of one full-size pixel in millimetres: 5425 becomes "5.425"
    // metres per pixel.
    const QString path = Math_m::storeScan(scan, 17, statuses, now, CaptureDescription{"SIMR-0001", 5425});
    QVERIFY(!path.isEmpty());
    // The default format ends with the size, so the two names differ in that piece alone.
    const QString reducedPath = QString(path).replace("-2048.png", "-256.png");

    struct Expected { QString path; int size; QString metresPerPixel; };
    // The reduced image covers the same area with an eighth of the pixels per side (2048 / 256 =
    // 8), so its scale is 5.425 * 8 = 43.4.
    for (const Expected& e : {Expected{path, 2048, "5.425"}, Expected{reducedPath, 256, "43.4"}}) {
        const QImage image(e.path);
        QCOMPARE(image.size(), QSize(e.size, e.size));
        QCOMPARE(image.text("radar_serial"), QStringLiteral("SIMR-0001"));
        const QDateTime composed = QDateTime::fromString(image.text("Creation Time"), Qt::ISODateWithMs);
        QCOMPARE(composed.timeSpec(), Qt::UTC);
        // QDateTime compares moments, so the UTC time from the file equals the local one, down to
        // the millisecond.
        QCOMPARE(composed, now);
        QCOMPARE(image.text("scan_no"), QStringLiteral("17"));
        QCOMPARE(image.text("range_m"), QStringLiteral("5556"));
        QCOMPARE(image.text("metres_per_pixel"), e.metresPerPixel);
        QCOMPARE(image.text("rpm"), QStringLiteral("48"));
        QCOMPARE(image.text("gain"), QStringLiteral("66"));
        QCOMPARE(image.text("sea"), QStringLiteral("120"));
        QCOMPARE(image.text("rain"), QStringLiteral("12"));
        QCOMPARE(image.text("ftc"), QStringLiteral("8"));
        QCOMPARE(image.text("img_size_px"), QString::number(e.size));
    }
    // The text changes nothing else: the same pixels, the same names.
    QCOMPARE(QImage(path).convertToFormat(QImage::Format_ARGB32), scan);
    QCOMPARE(pngFiles(today()), (QStringList{QFileInfo(path).fileName(), QFileInfo(reducedPath).fileName()}));

    // Without a known sample length there is no scale to tell.
    const QString unscaled = Math_m::storeScan(scan, 18, statuses, now, CaptureDescription());
    QVERIFY(QImage(unscaled).text("metres_per_pixel").isEmpty());
    QCOMPARE(QImage(unscaled).text("radar_serial"), QString());
}

void tst_CaptureFiles::scaleChangedWithinTheTurnIsTheLastOne_data()
{
    QTest::addColumn<quint32>("before");
    QTest::addColumn<quint32>("after");
    QTest::addColumn<QString>("full");
    QTest::addColumn<QString>("reduced");
    // 390 mm per sample is 0.39 m per pixel at full size. The default reduced image is four times
    // smaller per side: 0.39 * 4 = 1.56.
    QTest::newRow("range raised") << 195u << 390u << "0.39" << "1.56";
    QTest::newRow("range lowered") << 390u << 195u << "0.195" << "0.78";
}

void tst_CaptureFiles::scaleChangedWithinTheTurnIsTheLastOne()
{
    // The operator changes the range half-way through the turn: the capture
    // tells the scale the radar gave at its end.
    QFETCH(quint32, before);
    QFETCH(quint32, after);
    TestDataRoot root;
    SpokeGroup revolution = SyntheticRevolution::harbourRevolution();
    // Of the 2048 spokes the first 1024 get the old length and the rest the new one, so neither
    // has a majority and only the position in the turn can decide.
    for (int i = 0; i < revolution.size(); ++i)
        revolution[i].m_PixelCellSize_mm = i < revolution.size() / 2 ? before : after;
    StatusMap statuses{{"rpm", 24}, {"range", 1852}};
    Math_m math;
    const QString path = math.composeImageMap(3, revolution, &statuses, "SIMR-0001");
    QVERIFY(!path.isEmpty());
    // QTEST compares with the column of that name in the current row.
    QTEST(QImage(path).text("metres_per_pixel"), "full");
    QTEST(QImage(QString(path).replace("-2048.png", "-512.png")).text("metres_per_pixel"), "reduced");
}

void tst_CaptureFiles::failedStoreLeavesNothingAndIsSaidOnce_data()
{
    QTest::addColumn<Obstacle>("obstacle");
    QTest::addColumn<QString>("reason");
    QTest::newRow("capture directory cannot be made") << Obstacle::DirectoryIsAFile << "cannot create the capture directory";
    // The full-size file is complete under its temporary name by then.
    QTest::newRow("reduced file cannot be written")
        << Obstacle::ReducedNameIsADirectory << "cannot write the reduced image in";
#ifdef Q_OS_UNIX
    // A disk that fills up half-way through the full-size file.
    QTest::newRow("write fails half-way") << Obstacle::FileSizeLimit << "cannot write the full-size image in";
#endif
}

void tst_CaptureFiles::failedStoreLeavesNothingAndIsSaidOnce()
{
    QFETCH(Obstacle, obstacle);
    QFETCH(QString, reason);
    TestDataRoot root;
    root.writeConfig("tolvik_file_format=rdr,scan_no,img_size_px,.png\ntolvik_reduced_filesize=64\n");
    logLine("[TEST]   start"); // the log file exists before anything is limited
    const QString directory = today();
    // Creates the parent only, so that the day directory itself can be replaced by a file in the
    // first case.
    QDir().mkpath(QFileInfo(directory).path());
    QStringList left;
    switch (obstacle) {
    case Obstacle::DirectoryIsAFile:
        // With a plain file under its name, the directory cannot be created.
        QDir(directory).removeRecursively();
        touch(directory);
        break;
    case Obstacle::ReducedNameIsADirectory:
        // One blocked name for each of the three scans. The entry "x" keeps these directories from
        // being empty, so they cannot simply be replaced by a file.
        left = QStringList{"rdr-0-64.png", "rdr-1-64.png", "rdr-2-64.png"};
        for (const QString& name : left)
            QVERIFY(QDir().mkpath(directory + "/" + name + "/x"));
        break;
    case Obstacle::FileSizeLimit:
#ifdef Q_OS_UNIX
        QDir().mkpath(directory);
        // Going over the limit raises SIGXFSZ, which would end the process by default. Ignored,
        // the write fails with an error instead.
        std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit is lowered, to 200000 bytes. The hard one stays unlimited so that
        // the soft one can be raised again below.
        rlimit limit{200000, RLIM_INFINITY};
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
#endif
        break;
    }
    // A picture with real content is needed for the size limit: an empty one would compress to far
    // less than 200000 bytes and be stored.
    const QImage scan = Math_m::drawScan(SyntheticRevolution::harbourRevolution());
    {
        ConsoleCapture console;
        // Three scans, three names, one message.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(Math_m::storeScan(scan, i, StatusMap(), QDateTime::currentDateTime()), QString());
        const QStringList said = console.lines().filter("[CAP]");
        QCOMPARE(said.size(), 1);
        QVERIFY2(said.first().contains("[CAP]    captures failing: " + reason), qPrintable(said.first()));
    }
    QVERIFY(CaptureHealth::instance().failing());
    // An alarm says it, as the command port's "get radar.alarms" lists it.
    const QJsonObject alarms = QJsonDocument::fromJson(tAlarmRecord::instance().ToJson(0).toUtf8()).object();
    QJsonArray listed;
    for (const QJsonValue& alarm : alarms.value("alarms").toArray())
        if (alarm.toObject().value("kind").toString() == QStringLiteral("captures_failed"))
            listed.append(alarm);
    // Three failed scans still make a single alarm.
    QCOMPARE(listed.size(), 1);
    QVERIFY2(listed.at(0).toObject().value("text").toString().startsWith("Captures not stored: " + reason),
             qPrintable(listed.at(0).toObject().value("text").toString()));
    // Neither file, nor a temporary, nor a half-written picture.
    if (obstacle != Obstacle::DirectoryIsAFile)
        QCOMPARE(allEntries(directory), left);

    // Each obstacle is taken away exactly as it was set up, so that the same names can be stored
    // from here on.
    switch (obstacle) {
    case Obstacle::DirectoryIsAFile:
        QVERIFY(QFile::remove(directory));
        break;
    case Obstacle::ReducedNameIsADirectory:
        for (const QString& name : left)
            QVERIFY(QDir(directory + "/" + name).removeRecursively());
        break;
    case Obstacle::FileSizeLimit:
#ifdef Q_OS_UNIX
        rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &unlimited), 0);
        std::signal(SIGXFSZ, SIG_DFL);
#endif
        break;
    }
    {
        ConsoleCapture console;
        // Two scans are stored but just the first one announces the recovery, and its count of 3
        // is the number of failed calls above.
        for (int i = 0; i < 2; ++i)
            QVERIFY(!Math_m::storeScan(scan, i, StatusMap(), QDateTime::currentDateTime()).isEmpty());
        const QStringList said = console.lines().filter("[CAP]");
        QCOMPARE(said.size(), 1);
        QVERIFY2(said.first().endsWith("[CAP]    captures stored again after 3 lost scan(s)"), qPrintable(said.first()));
    }
    QVERIFY(!CaptureHealth::instance().failing());
    QVERIFY(!tAlarmRecord::instance().Contains(CaptureHealth::alarmId()));
    // Two complete pairs and no temporaries. Scan 2 is missing because it was tried only while
    // storing failed.
    QCOMPARE(allEntries(directory), (QStringList{"rdr-0-2048.png", "rdr-0-64.png", "rdr-1-2048.png", "rdr-1-64.png"}));
    const QStringList log = logLines();
    // The log file has to agree with the console: one line for the failure and one for the
    // recovery, over five calls.
    QCOMPARE(log.filter("captures failing: " + reason).size(), 1);
    QCOMPARE(log.filter("[CAP]    captures stored again after 3 lost scan(s)").size(), 1);
}

void tst_CaptureFiles::oversizedReducedSizeIsSaidOnce()
{
    TestDataRoot root;
    const QString said = "[CAP]    tolvik_reduced_filesize=%1 is larger than the full-size image; "
                         "reduced captures are 2048 pixels";
    ConsoleCapture console;
    // 2048 is allowed and silent. Each larger value is reported the first time and not when it is
    // read again, so five reads give two messages.
    for (int size : {2048, 100000, 100000, 46340, 46340}) {
        // The file is rewritten before each read, so configReducedFileSize() has to notice the new
        // value within the same process.
        root.writeConfig("tolvik_reduced_filesize=" + QByteArray::number(size) + "\n");
        QCOMPARE(configReducedFileSize(), 2048);
    }
    QCOMPARE(logLines().filter("tolvik_reduced_filesize").size(), 2);
    QVERIFY(logLines().filter("tolvik_reduced_filesize").first().endsWith(said.arg(100000)));
    QVERIFY(logLines().filter("tolvik_reduced_filesize").last().endsWith(said.arg(46340)));
    QCOMPARE(console.lines().filter("tolvik_reduced_filesize").size(), 2);
}

// Supplies main() with an application object. The moc file is included below because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_MAIN(tst_CaptureFiles)
#include "tst_capturefiles.moc"
