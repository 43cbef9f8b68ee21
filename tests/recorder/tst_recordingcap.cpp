// The recordings folder's cap and the recordings' names.
#include "recorder/tRadarRecorder.h"

#include "TestDataRoot.h"

#include <QDir>
#include <QFile>
#include <QtTest>

// Checks, on real files in a temporary folder, which recordings tRadarRecorder::EnforceCap deletes
// and what names FileNameFor builds. Qt Test pairs slots by name: a slot ending in _data fills a
// table, and the slot without that ending runs once per row, reading its columns with QFETCH. The
// cap tests give files their age by setting modification times, so no test has to wait.
class tst_RecordingCap : public QObject
{
    Q_OBJECT
private slots:
    void oldestGoFirstDownToTheCap_data();
    void oldestGoFirstDownToTheCap();
    void namesCarrySerialAndStartTime_data();
    void namesCarrySerialAndStartTime();
    void recordingUnderWayStays();
};

namespace {

void makeFile(const QString& path, qint64 size, int ageSeconds)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Resizing gives the file its length without writing any content; only size and age matter
    // here.
    QVERIFY(f.resize(size));
    const QDateTime when = QDateTime::currentDateTimeUtc().addSecs(-ageSeconds);
    // Done last, since changing the size would give the file a fresh modification time, and while
    // the file is still open, as setFileTime requires.
    QVERIFY(f.setFileTime(when, QFileDevice::FileModificationTime));
}

} // namespace

void tst_RecordingCap::oldestGoFirstDownToTheCap_data()
{
    QTest::addColumn<qint64>("cap");
    QTest::addColumn<QString>("keep");
    QTest::addColumn<QStringList>("deleted");
    // Files a (oldest) 300 B, b 200 B, c 100 B, d (newest) 50 B: 650 B in all.
    QTest::newRow("at the cap") << qint64(650) << QString() << QStringList{};
    // 650 B is over 649, so a goes; the 350 B left fit.
    QTest::newRow("one byte under") << qint64(649) << QString() << QStringList{"a.rrec"};
    QTest::newRow("room for the newest two") << qint64(150) << QString() << QStringList{"a.rrec", "b.rrec"};
    QTest::newRow("one byte short of them") << qint64(149) << QString() << QStringList{"a.rrec", "b.rrec", "c.rrec"};
    // a is protected by its name, so the next oldest goes: 650 - 200 = 450 B.
    QTest::newRow("the file being written stays") << qint64(649) << QString("a.rrec") << QStringList{"b.rrec"};
    // The kept file stays even though its 50 B are still over the cap.
    QTest::newRow("nothing fits") << qint64(0) << QString("d.rrec") << QStringList{"a.rrec", "b.rrec", "c.rrec"};
}

void tst_RecordingCap::oldestGoFirstDownToTheCap()
{
    QFETCH(qint64, cap);
    QFETCH(QString, keep);
    QFETCH(QStringList, deleted);
    TestDataRoot root;
    const QString dir = root.path() + "/recordings/";
    QDir().mkpath(dir);
    makeFile(dir + "a.rrec", 300, 4000);
    makeFile(dir + "b.rrec", 200, 3000);
    makeFile(dir + "c.rrec", 100, 2000);
    makeFile(dir + "d.rrec", 50, 1000);
    makeFile(dir + "notes.txt", 5000, 9000);     // not a recording: neither counted nor deleted
    // The returned list is compared in order, so it has to run from the oldest to the newest.
    QCOMPARE(tRadarRecorder::EnforceCap(dir, cap, keep), deleted);
    for (const QString& name : {QStringLiteral("a.rrec"), QStringLiteral("b.rrec"), QStringLiteral("c.rrec"), QStringLiteral("d.rrec")})
        QCOMPARE(QFile::exists(dir + name), !deleted.contains(name));
    QVERIFY(QFile::exists(dir + "notes.txt"));
}

void tst_RecordingCap::namesCarrySerialAndStartTime_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("name");
    const QString when = "20261217-150405.rrec";
    QTest::newRow("plain") << "SIMR-0001" << "SIMR-0001_" + when;
    QTest::newRow("path characters") << "../a/b\\c:d" << ".._a_b_c_d_" + when;
    QTest::newRow("empty") << "" << "radar_" + when;
    // The two UTF-8 bytes are one character and give one underscore; the space gives the other.
    QTest::newRow("not ASCII") << QString::fromUtf8("Rad\xc3\xa5r 1") << "Rad_r_1_" + when;
}

void tst_RecordingCap::namesCarrySerialAndStartTime()
{
    QFETCH(QString, serial);
    QFETCH(QString, name);
    const QDateTime start(QDate(2026, 12, 17), QTime(15, 4, 5), Qt::UTC);
    QCOMPARE(tRadarRecorder::FileNameFor(serial, start), name);
}

// A recording written in the last seconds (another station's, under way) is
// never deleted, however old the rest.
void tst_RecordingCap::recordingUnderWayStays()
{
    TestDataRoot root;
    const QString dir = root.path() + "/recordings/";
    QDir().mkpath(dir);
    makeFile(dir + "live.rrec", 500, 0);
    makeFile(dir + "old.rrec", 100, 600);
    // The 500 B left are far over the cap of 10 B, yet live.rrec stays because of its fresh
    // modification time.
    QCOMPARE(tRadarRecorder::EnforceCap(dir, 10, QString()), QStringList{"old.rrec"});
    QVERIFY(QFile::exists(dir + "live.rrec"));
}

QTEST_GUILESS_MAIN(tst_RecordingCap)
#include "tst_recordingcap.moc"
