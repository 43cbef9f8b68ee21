// The alarm record, the monitor that raises alarms from radar reports, the
// no-video watch and the alarm bar, each on its own: every kind of alarm
// raised, repeated, acknowledged and cleared, each step written to the log
// once, and the record's JSON as the command port sends it.
#include "alarmbar/tAlarmBar.h"
#include "alarms/tAlarmMonitor.h"
#include "alarms/tAlarmRecord.h"
#include "alarms/tLinkWatch.h"
#include "app/Config.h"
#include "app/LogFile.h"
#include "pagebase/tZoneOverlay.h"
#include "TestDataRoot.h"

#include <QRVClient/tImageClientRecords.h>
#include <QRVClient/tRadarEnums.h>
#include <QRVClient/tTargetTrackingRecords.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSet>
#include <QThread>
#include <QVBoxLayout>
#include <QtTest>

#include <algorithm>

using namespace Vesmar::RadarSDK;

namespace {

// Reads the whole log anew on each call, so a check sees what is on disk at that moment. A file
// that cannot be opened gives an empty text, and the counts below then come out as 0. The exact
// counts in the tests hold only while the log has no lines from an earlier test.
QString LogText()
{
    QFile file(logFilePath());
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

// Counts whole entries: the tag and the step stand in front, and the line break behind closes the
// text. Without that line break, a radar error's text would also match the longer line that goes
// on with its two data values, "(7, 9)".
int LogCount(const QString& what, const QString& text)
{
    return LogText().count(QStringLiteral("[ALARM]  ") + what + QStringLiteral(": ") + text + QLatin1Char('\n'));
}

// Builds one report of the tracker. The fields not set here stay zero, and with the default flags
// only the state can make the track dangerous.
tTarget Track(int32_t id, uint32_t state, uint32_t cpa, int32_t tcpa, uint8_t flags = 0)
{
    tTarget t{};
    // Derived from the numeric order of the SDK's states: every value up to ETargetConfirming
    // counts as valid, every value above it does not.
    t.valid = state <= ETargetConfirming ? 1 : 0;
    t.serverID = id;
    t.state = state;
    t.cpa_m = cpa;
    t.tcpa_s = tcpa;
    t.flags = flags;
    return t;
}

// The zone counts from 0 as on the radar interface, while alarm ids and texts count from 1: zone 0
// becomes "guardzone1". The monitor is given the number twice, as an argument and in the record,
// so callers must keep the two equal.
tGuardZoneAlarm ZoneAlarm(unsigned zone, uint32_t type, uint32_t state)
{
    tGuardZoneAlarm a{};
    a.zone = uint8_t(zone);
    a.alarmType = type;
    a.alarmState = state;
    return a;
}

// One alarm kind as a test case: what raises it, what clears it.
enum eCase { GuardEntry, GuardExit, GuardBoth, Dangerous, DangerousByFlag, ListedError, VideoLost };

// Sends the same report each time it is called for a case, so a second call stands for a radar
// repeating itself. The zone, track and error numbers here must match those in ClearCase and the
// ids in the data table.
void RaiseCase(tAlarmMonitor& monitor, int which)
{
    switch (which) {
    case GuardEntry: monitor.GuardZoneAlarm(0, ZoneAlarm(0, EGZAlarmEntry, EGZAlarmActive)); break;
    case GuardExit: monitor.GuardZoneAlarm(1, ZoneAlarm(1, EGZAlarmExit, EGZAlarmActive)); break;
    case GuardBoth: monitor.GuardZoneAlarm(1, ZoneAlarm(1, EGZAlarmBoth, EGZAlarmActive)); break;
    case Dangerous: monitor.Target(Track(12, ETargetDangerous, 95, 206)); break;
    // The state says safe and only the flag says dangerous, so this covers the second way into a
    // danger alarm. The time is over an hour: 3725 s is 1 h, 2 min and 5 s, shown as 1:02:05.
    case DangerousByFlag: monitor.Target(Track(7, ETargetSafe, 300, 3725, ETTFlagDangerous)); break;
    case ListedError: monitor.ActiveErrors({EErrMagnetronHeater}); break;
    case VideoLost: monitor.VideoLost(true); break;
    }
}

// Ends the condition that RaiseCase began. The two ways a zone alarm can end, cancelled and
// inactive, are both used.
void ClearCase(tAlarmMonitor& monitor, int which)
{
    switch (which) {
    case GuardEntry: monitor.GuardZoneAlarm(0, ZoneAlarm(0, EGZAlarmEntry, EGZAlarmCancelled)); break;
    case GuardExit: monitor.GuardZoneAlarm(1, ZoneAlarm(1, EGZAlarmExit, EGZAlarmInactive)); break;
    case GuardBoth: monitor.GuardZoneAlarm(1, ZoneAlarm(1, EGZAlarmBoth, EGZAlarmCancelled)); break;
    // CPA and TCPA are the same as when the alarm was raised; only the state differs. The alarm
    // must follow the radar's verdict, not a distance worked out here.
    case Dangerous: monitor.Target(Track(12, ETargetSafe, 95, 206)); break;
    // A lost track may leave a "target lost" alarm under an id of its own, so the test asks
    // whether this id is gone and not whether the record is empty.
    case DangerousByFlag: monitor.Target(Track(7, ETargetLost, 0, 0)); break;
    // An empty list ends the error because a list raised it. An error known only from a single
    // report would stay, as a later test shows.
    case ListedError: monitor.ActiveErrors({}); break;
    case VideoLost: monitor.VideoLost(false); break;
    }
}

} // namespace

// Lets the enum travel through the QVariant-based columns of QtTest. The macro has to stand at
// global scope, outside the unnamed namespace above.
Q_DECLARE_METATYPE(eAlarmKind)

class tst_Alarms : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    // QtTest pairs the two slots by name: the one ending in _data fills the table, then the other
    // runs once for each row. Renaming one without the other breaks the pair.
    void eachKindRaisedAcknowledgedClearedLoggedOnce_data();
    void eachKindRaisedAcknowledgedClearedLoggedOnce();
    void dangerousTargetLineFollowsItsTrack();
    void radarErrorReportedOnceWaitsForTheOperator();
    void listedRadarErrorLastsUntilTheRadarDropsIt();
    void resetClearsEveryAlarm();
    void lostTrackLeavesAnAlarmUntilAcknowledged_data();
    void lostTrackLeavesAnAlarmUntilAcknowledged();
    void connectionEndedLosesDangerousTracksAloud();
    void unwatchedGuardZoneSaysItIsNotMonitored();
    void linkLostAfterFiveSecondsOfSilence();
    void videoDegradedAlarm();
    void tcpaText_data();
    void tcpaText();
    void jsonIsOneParsableLine();
    void recordIsSafeAcrossThreads();


    void barShowsFlashesRingsUntilAcknowledged();
    void barOverflowsIntoMoreAtAFixedHeight();
    void guardZoneInAlarmFlashesRed();

private:
    // Owned by the fixture and replaced for each test: made in init(), deleted in cleanup().
    TestDataRoot* m_root = nullptr;
};

// QtTest calls this before every test function and again before every data row, so each row starts
// with its own data root. The directories are made only once that root exists.
void tst_Alarms::init()
{
    m_root = new TestDataRoot;
    ensureDataDirectories();
}

// Runs after a failed test too, since a failed check merely returns from the test function. The
// pointer is reset so that it never dangles between tests.
void tst_Alarms::cleanup()
{
    delete m_root;
    m_root = nullptr;
}

// Each row names a case for RaiseCase and ClearCase and the exact id, kind and text it must give.
// The casts to int are needed because QtTest wants the streamed type to be the type of the column.
void tst_Alarms::eachKindRaisedAcknowledgedClearedLoggedOnce_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("id");
    QTest::addColumn<eAlarmKind>("kind");
    QTest::addColumn<QString>("text");
    QTest::newRow("guard zone 1 entry") << int(GuardEntry) << "guardzone1" << eAlarmKind::GuardZone
                                        << "Guard zone 1: target entered";
    QTest::newRow("guard zone 2 exit") << int(GuardExit) << "guardzone2" << eAlarmKind::GuardZone
                                       << "Guard zone 2: target exited";
    // Same id as the row before: the id names the zone, not what kind of crossing it reports. One
    // zone therefore has one alarm at a time.
    QTest::newRow("guard zone 2 both") << int(GuardBoth) << "guardzone2" << eAlarmKind::GuardZone
                                       << "Guard zone 2: target entered or exited";
    QTest::newRow("dangerous target") << int(Dangerous) << "target12" << eAlarmKind::DangerousTarget
                                      << "Dangerous target 12: CPA 95 m, TCPA 3:26";
    QTest::newRow("dangerous flag") << int(DangerousByFlag) << "target7" << eAlarmKind::DangerousTarget
                                    << "Dangerous target 7: CPA 300 m, TCPA 1:02:05";
    // The name comes from the monitor itself, so the test fixes the layout of the text but not the
    // wording of the error. No data values follow, since a list of active errors carries only
    // codes.
    QTest::newRow("radar error") << int(ListedError) << "error0x00010001" << eAlarmKind::RadarError
                                 << "Radar error 0x00010001 " + tAlarmMonitor::ErrorName(EErrMagnetronHeater);
    QTest::newRow("video lost") << int(VideoLost) << "videolost" << eAlarmKind::VideoLost
                                << "No video: the radar transmits but no spoke arrives";
}

// Takes one alarm through its whole life and repeats every step once, to show that the repeat
// changes nothing and writes nothing. The record is declared before the monitor that refers to it,
// so it is destroyed after it.
void tst_Alarms::eachKindRaisedAcknowledgedClearedLoggedOnce()
{
    QFETCH(int, which);
    QFETCH(QString, id);
    QFETCH(eAlarmKind, kind);
    QFETCH(QString, text);
    tAlarmRecord record;
    tAlarmMonitor monitor(record);
    // Has to be connected before the first raise, or the single change counted below would be
    // missed.
    QSignalSpy changed(&record, &tAlarmRecord::Changed);

    RaiseCase(monitor, which);
    QVector<tAlarm> alarms = record.Snapshot();
    QCOMPARE(alarms.size(), 1);
    QCOMPARE(alarms[0].id, id);
    QCOMPARE(alarms[0].kind, kind);
    QCOMPARE(alarms[0].text, text);
    QVERIFY(!alarms[0].acknowledged);
    QCOMPARE(record.UnacknowledgedCount(), 1);
    QCOMPARE(changed.count(), 1);
    // The radar repeats its report: still one alarm, one log line.
    RaiseCase(monitor, which);
    QCOMPARE(record.Snapshot().size(), 1);
    QCOMPARE(LogCount("raised", text), 1);

    QVERIFY(record.Acknowledge(id));
    // The second call finds nothing left to acknowledge and says so by returning false; the log
    // must hold one line for the pair.
    QVERIFY(!record.Acknowledge(id));
    QCOMPARE(record.UnacknowledgedCount(), 0);
    // value(0) gives a default-made alarm when the list is empty, so a lost alarm does not turn
    // into an access past the end.
    QVERIFY(record.Snapshot().value(0).acknowledged);
    QCOMPARE(LogCount("acknowledged", text), 1);
    // Acknowledged is not over: the condition still stands.
    RaiseCase(monitor, which);
    // A radar repeats its report while the condition lasts. If a repeat took the acknowledgement
    // back, the operator would be called again for something already seen.
    QVERIFY(record.Contains(id));
    QVERIFY(record.Snapshot().value(0).acknowledged);

    ClearCase(monitor, which);
    QVERIFY(!record.Contains(id));
    // Clearing what is already gone must stay silent, which the count of one "cleared" line then
    // confirms.
    ClearCase(monitor, which);
    QCOMPARE(LogCount("cleared", text), 1);
    QCOMPARE(LogCount("raised", text), 1);
}

// The text of a danger alarm is live while the log keeps only the moments of raising and clearing.
// The raised line therefore holds the first figures and the cleared line the last ones: 400 m and
// 5:00 against 380 m and 4:50.
void tst_Alarms::dangerousTargetLineFollowsItsTrack()
{
    tAlarmRecord record;
    tAlarmMonitor monitor(record);
    // Closer than the reports that follow, but still being confirmed: the state decides, not the
    // distance.
    monitor.Target(Track(3, ETargetConfirming, 50, 100));
    QVERIFY(!record.Contains("target3"));
    monitor.Target(Track(3, ETargetDangerous, 400, 300));
    monitor.Target(Track(3, ETargetDangerous, 380, 290));
    QCOMPARE(record.Snapshot().value(0).text, QStringLiteral("Dangerous target 3: CPA 380 m, TCPA 4:50"));
    // A new position is not a new alarm.
    QCOMPARE(LogCount("raised", "Dangerous target 3: CPA 380 m, TCPA 4:50"), 0);
    QCOMPARE(LogCount("raised", "Dangerous target 3: CPA 400 m, TCPA 5:00"), 1);
    // A second dangerous target has a line of its own.
    monitor.Target(Track(4, ETargetDangerous, 10, 30));
    // Alarms are kept apart by the track's server id, so ending track 3 below must leave track 4
    // alone.
    QCOMPARE(record.Snapshot().size(), 2);
    // The track ends: its alarm ends with it, under the text last shown.
    monitor.Target(Track(3, ETargetCancelled, 0, 0));
    QVERIFY(!record.Contains("target3"));
    QCOMPARE(LogCount("cleared", "Dangerous target 3: CPA 380 m, TCPA 4:50"), 1);
    QVERIFY(record.Contains("target4"));
}

void tst_Alarms::radarErrorReportedOnceWaitsForTheOperator()
{
    tAlarmRecord record;
    tAlarmMonitor monitor(record);
    // The two numbers after the code are the error's data, shown in brackets at the end of the
    // text.
    const tRadarError error{EErrHighVoltage, 7, 9};
    monitor.RadarError(error);
    const QString text = "Radar error 0x00010005 " + tAlarmMonitor::ErrorName(EErrHighVoltage) + " (7, 9)";
    QCOMPARE(record.Snapshot().value(0).text, text);
    // Lists that do not name it do not end it: the report was all there is.
    monitor.ActiveErrors({});
    // This list raises an alarm of its own for the heater, which is the one alarm still counted at
    // the end of the test.
    monitor.ActiveErrors({EErrMagnetronHeater});
    QVERIFY(record.Contains("error0x00010005"));
    // The operator's acknowledgement does.
    QVERIFY(record.Acknowledge("error0x00010005"));
    QVERIFY(!record.Contains("error0x00010005"));
    QCOMPARE(LogCount("cleared", text), 1);
    // "No error" is no alarm.
    monitor.RadarError(tRadarError{ENoError, 0, 0});
    QCOMPARE(record.Snapshot().size(), 1);
}

void tst_Alarms::listedRadarErrorLastsUntilTheRadarDropsIt()
{
    tAlarmRecord record;
    tAlarmMonitor monitor(record);
    // Raise and set: the report, then the list that holds it.
    monitor.RadarError(tRadarError{EErrMagnetronHeater, 1, 2});
    // Being on the list changes how the error ends: from here on it lasts until a list leaves it
    // out, and acknowledging no longer removes it.
    monitor.ActiveErrors({EErrMagnetronHeater});
    QVERIFY(record.Acknowledge("error0x00010001"));
    QVERIFY(record.Contains("error0x00010001"));
    monitor.ActiveErrors({EErrMagnetronHeater, EErrLowVoltage});
    QCOMPARE(record.Snapshot().size(), 2);
    // Each list is taken as the full set of active errors. The heater is missing and ends; low
    // voltage is still named and stays.
    monitor.ActiveErrors({EErrLowVoltage});
    QVERIFY(!record.Contains("error0x00010001"));
    QVERIFY(record.Contains("error0x00010006"));
}

void tst_Alarms::resetClearsEveryAlarm()
{
    tAlarmRecord record;
    tAlarmMonitor monitor(record);
    // Walks the enum by number, so its values must stay without gaps, with GuardEntry first and
    // VideoLost last.
    for (int which = GuardEntry; which <= VideoLost; ++which)
        RaiseCase(monitor, which);
    monitor.RadarError(tRadarError{EErrHighVoltage, 0, 0});
    // Seven cases give six alarms, because the exit and the both case share "guardzone2"; the
    // reported high voltage error makes seven.
    QCOMPARE(record.Snapshot().size(), 7);
    monitor.Reset();
    // What is left are the two dangerous tracks, lost with the connection.
    const QVector<tAlarm> left = record.Snapshot();
    // Tracks 12 and 7: one dangerous by its state, the other by its flag alone. Both count as
    // dangerous when the connection goes.
    QCOMPARE(left.size(), 2);
    for (const tAlarm& alarm : left)
        QCOMPARE(alarm.kind, eAlarmKind::TargetLost);
    QCOMPARE(LogCount("cleared", "Guard zone 1: target entered"), 1);
    QCOMPARE(LogCount("cleared", "No video: the radar transmits but no spoke arrives"), 1);
}

// Each row is a track's last state and the state that ends it. A radar losing a confirmed track
// leaves an alarm, while a cancel by the operator or an acquisition that never succeeded leaves
// none.
void tst_Alarms::lostTrackLeavesAnAlarmUntilAcknowledged_data()
{
    QTest::addColumn<uint>("before");
    QTest::addColumn<uint>("ending");
    QTest::addColumn<QString>("text"); // empty: no alarm is left
    // The report that ends the track carries zeros, so the 40 m and the 8:00 (480 s) in the text
    // must come from the report before it.
    QTest::newRow("dangerous, out of range")
        << uint(ETargetDangerous) << uint(ETargetLostOutOfRange)
        << "Target lost: dangerous target 9 (out of range), last CPA 40 m, TCPA 8:00";
    QTest::newRow("dangerous, radar to standby")
        << uint(ETargetDangerous) << uint(ETargetLostNotTransmitting)
        << "Target lost: dangerous target 9 (radar not transmitting), last CPA 40 m, TCPA 8:00";
    QTest::newRow("safe, echo gone") << uint(ETargetSafe) << uint(ETargetLost) << "Target lost: target 9 (echo gone)";
    QTest::newRow("safe, behind land") << uint(ETargetSafe) << uint(ETargetLostShadowed)
                                       << "Target lost: target 9 (behind land)";
    QTest::newRow("dangerous, cancelled by the operator") << uint(ETargetDangerous) << uint(ETargetCancelled) << "";
    QTest::newRow("failed acquisition") << uint(ETargetAcquiring) << uint(ETargetAcquireFailedOutOfRange) << "";
}

void tst_Alarms::lostTrackLeavesAnAlarmUntilAcknowledged()
{
    QFETCH(uint, before);
    QFETCH(uint, ending);
    QFETCH(QString, text);
    tAlarmRecord record;
    tAlarmMonitor monitor(record);
    monitor.Target(Track(9, before, 40, 480));
    // Only the dangerous rows have a danger line to lose; for the others this checks that none was
    // there.
    QCOMPARE(record.Contains("target9"), before == ETargetDangerous);
    monitor.Target(Track(9, ending, 0, 0));
    // The danger line is replaced, never simply gone.
    QVERIFY(!record.Contains("target9"));
    // Rows without a text end here, after making sure that nothing at all is left in the record.
    if (text.isEmpty()) {
        QVERIFY(record.Snapshot().isEmpty());
        return;
    }
    QCOMPARE(record.Snapshot().size(), 1);
    const tAlarm alarm = record.Snapshot().value(0);
    QCOMPARE(alarm.id, QStringLiteral("targetlost9"));
    QCOMPARE(alarm.kind, eAlarmKind::TargetLost);
    QCOMPARE(alarm.text, text);
    QCOMPARE(LogCount("raised", text), 1);
    QVERIFY(record.ToJson(0).contains("\"kind\":\"target_lost\""));
    // Nothing the radar says ends it: another connection, other tracks.
    monitor.Reset();
    monitor.Target(Track(10, ETargetSafe, 1000, 100));
    QVERIFY(record.Contains("targetlost9"));
    // The operator does.
    QVERIFY(record.Acknowledge("targetlost9"));
    QVERIFY(!record.Contains("targetlost9"));
    QCOMPARE(LogCount("cleared", text), 1);
}

void tst_Alarms::connectionEndedLosesDangerousTracksAloud()
{
    tAlarmRecord record;
    tAlarmMonitor monitor(record);
    // A CPA of 0 m is a real figure, a collision course, and has to appear in the text rather than
    // be taken for a missing value.
    monitor.Target(Track(3, ETargetDangerous, 0, 480));
    monitor.Target(Track(4, ETargetSafe, 2000, 480));
    // Only the dangerous track leaves an alarm here. The safe one is dropped in silence, unlike a
    // safe track that the radar itself reports as lost.
    monitor.Reset();
    QCOMPARE(record.Snapshot().size(), 1);
    QCOMPARE(record.Snapshot().value(0).text,
             QStringLiteral("Target lost: dangerous target 3 (radar connection ended), last CPA 0 m, TCPA 8:00"));
    // Tracks of the connection before are forgotten: no second alarm.
    monitor.Reset();
    QCOMPARE(record.Snapshot().size(), 1);
}

// Two inputs decide together: which zones are switched on, and whether the radar can watch them at
// all. A zone that is on but not watched has the "not monitored" alarm in place of its own.
void tst_Alarms::unwatchedGuardZoneSaysItIsNotMonitored()
{
    tAlarmRecord record;
    tAlarmMonitor monitor(record);
    monitor.GuardZonesEnabled(true, false);
    monitor.GuardZoneAlarm(0, ZoneAlarm(0, EGZAlarmEntry, EGZAlarmActive));
    QVERIFY(record.Contains("guardzone1"));
    // Standby: the zone cannot watch; its alarm gives way to one that says so.
    monitor.SetZonesWatched(false, QStringLiteral("radar in standby"));
    QVERIFY(!record.Contains("guardzone1"));
    QCOMPARE(record.Snapshot().size(), 1);
    QCOMPARE(record.Snapshot().value(0).id, QStringLiteral("zonenotmonitored1"));
    QCOMPARE(record.Snapshot().value(0).text, QStringLiteral("Guard zone 1 not monitored: radar in standby"));
    // A zone report from the radar meanwhile raises nothing.
    monitor.GuardZoneAlarm(0, ZoneAlarm(0, EGZAlarmEntry, EGZAlarmActive));
    QVERIFY(!record.Contains("guardzone1"));
    // Acknowledged, it stays while the condition lasts.
    QVERIFY(record.Acknowledge("zonenotmonitored1"));
    QVERIFY(record.Contains("zonenotmonitored1"));
    // A new reason rewrites the text of the same alarm; it does not raise a second one.
    monitor.SetZonesWatched(false, QStringLiteral("radar off"));
    QCOMPARE(record.Snapshot().value(0).text, QStringLiteral("Guard zone 1 not monitored: radar off"));
    // The second zone switched on is not watched either.
    monitor.GuardZonesEnabled(true, true);
    QVERIFY(record.Contains("zonenotmonitored2"));
    monitor.GuardZonesEnabled(true, false);
    QVERIFY(!record.Contains("zonenotmonitored2"));
    // Transmitting again: watched, the zone's own reports count again.
    monitor.SetZonesWatched(true, QString());
    QVERIFY(record.Snapshot().isEmpty());
    monitor.GuardZoneAlarm(0, ZoneAlarm(0, EGZAlarmEntry, EGZAlarmActive));
    QVERIFY(record.Contains("guardzone1"));
    // A zone that is off needs no watching.
    monitor.GuardZonesEnabled(false, false);
    monitor.SetZonesWatched(false, QStringLiteral("radar in standby"));
    QVERIFY(!record.Contains("zonenotmonitored1"));
}

void tst_Alarms::linkLostAfterFiveSecondsOfSilence()
{
    tAlarmRecord record;
    tAlarmMonitor monitor(record);
    tLinkWatch watch;
    // Both objects live in this thread, so the slot runs inside Evaluate() and the record can be
    // checked right after it.
    QObject::connect(&watch, &tLinkWatch::LostChanged, &monitor, &tAlarmMonitor::ConnectionLost);
    watch.SetConnected(true);
    QCOMPARE(tLinkWatch::kTimeout_ms, int64_t(5000));
    // The report is stamped between the two readings of the clock: five
    // seconds after the first is not yet lost, a millisecond more after the
    // second is.
    const int64_t before = watch.Now_ms();
    watch.ReportArrived();
    const int64_t after = watch.Now_ms();
    // The stamp lies between the two readings. With readings of 100 and 102 and a stamp of 101,
    // this call sees 4999 ms of silence and the later one 5002 ms. At most 5000 ms is not lost, at
    // least 5001 ms is, so the test does not depend on how fast it runs.
    watch.Evaluate(before + 5000);
    QVERIFY(!watch.Lost());
    QVERIFY(record.Snapshot().isEmpty());
    watch.Evaluate(after + 5001);
    QVERIFY(watch.Lost());
    QCOMPARE(record.Snapshot().value(0).id, QStringLiteral("connectionlost"));
    QCOMPARE(record.Snapshot().value(0).kind, eAlarmKind::ConnectionLost);
    // A report again: the link is back and the alarm goes.
    watch.ReportArrived();
    watch.Evaluate(watch.Now_ms());
    QVERIFY(!watch.Lost());
    QVERIFY(record.Snapshot().isEmpty());
    // Let go by the operator, silence is no loss.
    watch.SetConnected(false);
    // A whole minute of silence, far past the limit, so only the missing connection can keep the
    // link from counting as lost.
    watch.Evaluate(watch.Now_ms() + 60000);
    QVERIFY(!watch.Lost());
}

void tst_Alarms::videoDegradedAlarm()
{
    tAlarmRecord record;
    tAlarmMonitor monitor(record);
    monitor.VideoDegraded(true, 50);
    QCOMPARE(record.Snapshot().value(0).text, QStringLiteral("Video degraded: 50 % of the spokes missing"));
    QCOMPARE(record.Snapshot().value(0).kind, eAlarmKind::VideoDegraded);
    // A changed share of missing spokes belongs to the alarm already standing.
    monitor.VideoDegraded(true, 48);
    QCOMPARE(record.Snapshot().size(), 1);
    monitor.VideoDegraded(false, 0);
    QVERIFY(record.Snapshot().isEmpty());
}

// Hours appear only from 3600 s on, and the minutes then take two digits. A time already past
// keeps its minus in front of the whole: -75 s is 1 min 15 s ago, "-1:15".
void tst_Alarms::tcpaText_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("3:26") << 206 << "3:26";
    QTest::newRow("zero") << 0 << "0:00";
    QTest::newRow("under an hour") << 3599 << "59:59";
    QTest::newRow("an hour") << 3600 << "1:00:00";
    QTest::newRow("passed") << -75 << "-1:15";
    QTest::newRow("lowest") << int(INT32_MIN) << "-596523:14:07";
}

void tst_Alarms::tcpaText()
{
    QFETCH(int, seconds);
    QFETCH(QString, text);
    QCOMPARE(tAlarmMonitor::TcpaText(seconds), text);
}

void tst_Alarms::jsonIsOneParsableLine()
{
    tAlarmRecord record;
    QCOMPARE(record.ToJson(1797303281),
             QStringLiteral("{\"timestamp\":1797303281,\"count\":0,\"unacknowledged\":0,\"alarms\":[]}"));
    // Holds what JSON must escape, a quote, a backslash, a line break and a tab, and a letter
    // outside ASCII. The text has to come back unchanged after parsing.
    const QString awkward = QStringLiteral("Quote \" back\\slash\nnew line\ttab \u00e6");
    record.Raise("a", eAlarmKind::RadarError, awkward);
    record.Raise("b", eAlarmKind::GuardZone, "Guard zone 1: target entered");
    record.Acknowledge("b");
    const QString json = record.ToJson(42);
    // An escaped line break is a backslash and an n, which passes. A raw one would break the reply
    // into two lines.
    QVERIFY(!json.contains('\n') && !json.contains('\r'));
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8(), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    const QJsonObject root = doc.object();
    QCOMPARE(root.value("timestamp").toInt(), 42);
    QCOMPARE(root.value("count").toInt(), 2);
    QCOMPARE(root.value("unacknowledged").toInt(), 1);
    const QJsonArray alarms = root.value("alarms").toArray();
    QCOMPARE(alarms.size(), 2);
    // The JSON lists alarms in the order they were raised. Sorting by urgency is left to the alarm
    // bar.
    QCOMPARE(alarms[0].toObject().value("text").toString(), awkward);
    QCOMPARE(alarms[0].toObject().value("kind").toString(), QStringLiteral("radar_error"));
    QCOMPARE(alarms[0].toObject().value("acknowledged").toBool(), false);
    QCOMPARE(alarms[1].toObject().value("id").toString(), QStringLiteral("b"));
    QCOMPARE(alarms[1].toObject().value("kind").toString(), QStringLiteral("guard_zone"));
    QCOMPARE(alarms[1].toObject().value("acknowledged").toBool(), true);
    // Read as 64 bits, since seconds since the epoch may outgrow an int. The minute of tolerance
    // leaves room for a slow machine.
    const qint64 raised = alarms[1].toObject().value("raised").toVariant().toLongLong();
    QVERIFY(qAbs(raised - QDateTime::currentSecsSinceEpoch()) < 60);
}

// Three writers change the record while this thread keeps reading it as JSON. Every reading must
// parse and agree with itself.
void tst_Alarms::recordIsSafeAcrossThreads()
{
    tAlarmRecord record;
    QVector<QThread*> writers;
    for (int w = 0; w < 3; ++w) {
        writers.append(QThread::create([&record, w] {
            for (int i = 0; i < 300; ++i) {
                // Ten ids per writer, and no id shared between writers. However the threads
                // interleave, the final content is therefore the same.
                const QString id = QStringLiteral("w%1-%2").arg(w).arg(i % 10);
                record.Raise(id, eAlarmKind::DangerousTarget, QStringLiteral("text %1").arg(i));
                if (i % 3 == 0)
                    record.Acknowledge(id);
                // i % 10 is odd or even along with i, so ids ending in an even digit are cleared
                // right after each raise and those ending in an odd digit never are.
                if (i % 2 == 0)
                    record.Clear(id);
            }
        }));
        writers.last()->start();
    }
    int reads = 0;
    while (std::any_of(writers.begin(), writers.end(), [](QThread* t) { return !t->isFinished(); })) {
        const QJsonDocument doc = QJsonDocument::fromJson(record.ToJson(0).toUtf8());
        QVERIFY(doc.isObject());
        // The count and the list must come from one state of the record. Taken at two moments,
        // they could differ while a writer is at work.
        QCOMPARE(doc.object().value("count").toInt(), doc.object().value("alarms").toArray().size());
        ++reads;
    }
    for (QThread* t : writers) {
        // Each thread must have ended before it is deleted, and before the record its lambda
        // refers to goes out of scope.
        QVERIFY(t->wait(30000));
        delete t;
    }
    // Without a single reading during the writing, nothing would have been tested across threads.
    QVERIFY(reads > 0);
    // Each writer ends on i = 299 (odd: not cleared) for ids ending 0..9 that
    // were last touched at an odd i: 5 of 10 per writer.
    QCOMPARE(record.Snapshot().size(), 15);
}

void tst_Alarms::barShowsFlashesRingsUntilAcknowledged()
{
    tAlarmRecord record;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // The window owns the bar and is declared after the record, so the bar is gone before the
    // record it refers to.
    auto* bar = new tAlarmBar(record, &window);
    layout->addWidget(bar);
    window.show();
    // Empty, the bar keeps its room.
    QVERIFY(bar->isVisible());
    QVERIFY(bar->Lines().isEmpty());
    const int height = bar->height();
    // The rows and one pixel between each two: three rows of 20 would make 62.
    QCOMPARE(height, tAlarmBar::kRows * bar->RowHeight() + (tAlarmBar::kRows - 1));
    QSignalSpy bells(bar, &tAlarmBar::BellRang);

    record.Raise("guardzone1", eAlarmKind::GuardZone, "Guard zone 1: target entered");
    record.Raise("target5", eAlarmKind::DangerousTarget, "Dangerous target 5: CPA 95 m, TCPA 3:26");
    QVERIFY(bar->isVisible());
    // The dangerous ship first, though raised second.
    QCOMPARE(bar->Lines(), QStringList({"Dangerous target 5: CPA 95 m, TCPA 3:26", "Guard zone 1: target entered"}));
    QCOMPARE(bar->height(), height);
    QVERIFY(bar->Flashing("guardzone1") && bar->Flashing("target5"));
    QCOMPARE(bar->AcknowledgeButton("target5")->text(), QStringLiteral("Acknowledge"));
    // The bell at once, and again while nobody acknowledges.
    QVERIFY(bells.count() >= 1);
    // Keeps the event loop running so that the bell's timer can fire. The limit is generous, to
    // let a loaded machine pass.
    QTRY_VERIFY_WITH_TIMEOUT(bells.count() >= 3, 4 * tAlarmBar::kBellIntervalMs + 10000);
    // The line flashes: both phases are seen.
    QWidget* row = bar->Line("target5")->parentWidget();
    QSet<QString> styles;
    // The comma notes the current style at every poll and then tests the size of the set, so the
    // two phases need not be caught in one look.
    QTRY_VERIFY_WITH_TIMEOUT((styles.insert(row->styleSheet()), styles.size() >= 2), 10000);

    QTest::mouseClick(bar->AcknowledgeButton("target5"), Qt::LeftButton);
    QVERIFY(!bar->Flashing("target5"));
    QVERIFY(!bar->AcknowledgeButton("target5")->isEnabled());
    // Index 1, although the bar showed it first: the record keeps the order of raising.
    QVERIFY(record.Snapshot().value(1).acknowledged);
    // Acknowledged, it goes below the one still waiting.
    QCOMPARE(bar->Lines(), QStringList({"Guard zone 1: target entered", "Dangerous target 5: CPA 95 m, TCPA 3:26"}));
    QVERIFY(bar->Flashing("guardzone1"));
    QTest::mouseClick(bar->AcknowledgeButton("guardzone1"), Qt::LeftButton);
    // Acknowledged lines stay, steady, and the bell is silent.
    QCOMPARE(bar->Lines().size(), 2);
    const QString steady = row->styleSheet();
    const int rung = bells.count();
    // Longer than one bell interval, so a bell still running would ring and a row still flashing
    // could change its style within the wait.
    QTest::qWait(tAlarmBar::kBellIntervalMs + 700);
    QCOMPARE(bells.count(), rung);
    QCOMPARE(row->styleSheet(), steady);

    record.Clear("guardzone1");
    QCOMPARE(bar->Lines(), QStringList({"Dangerous target 5: CPA 95 m, TCPA 3:26"}));
    record.Clear("target5");
    QVERIFY(bar->Lines().isEmpty());
    QVERIFY(bar->isVisible());
    QCOMPARE(bar->height(), height);
}

void tst_Alarms::barOverflowsIntoMoreAtAFixedHeight()
{
    tAlarmRecord record;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* bar = new tAlarmBar(record, &window);
    layout->addWidget(bar);
    // Takes up the spare height, so the bar has no reason to grow with the window.
    layout->addStretch(1);
    window.resize(800, 400);
    window.show();
    // The geometry is final only once the window is on screen; read earlier, the reference place
    // could be wrong.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect place = bar->geometry();
    QCOMPARE(tAlarmBar::kRows, 3);
    // Up to kRows alarms, one line each; one more and the last line counts
    // the rest. The bar never moves or grows.
    for (int n = 1; n <= 12; ++n) {
        record.Raise(QStringLiteral("error%1").arg(n), eAlarmKind::RadarError, QStringLiteral("Radar error %1").arg(n));
        // Lets a pending layout take effect first, or a bar that moves would be compared before it
        // had moved.
        QCoreApplication::processEvents();
        QCOMPARE(bar->geometry(), place);
        if (n <= tAlarmBar::kRows) {
            QCOMPARE(bar->Lines().size(), n);
            QCOMPARE(bar->MoreText(), QString());
        } else {
            // The last row is given up for the count. With n = 4, two lines show and the rest
            // reads "+2 more"; with n = 12 it is "+10 more".
            QCOMPARE(bar->Lines().size(), tAlarmBar::kRows - 1);
            QCOMPARE(bar->MoreText(), QStringLiteral("+%1 more").arg(n - (tAlarmBar::kRows - 1)));
            QVERIFY(bar->AcknowledgeAllButton()->isVisible());
        }
    }
    // A dangerous ship raised last is still shown, first.
    record.Raise("target3", eAlarmKind::DangerousTarget, "Dangerous target 3: CPA 0 m, TCPA 8:00");
    QCOMPARE(bar->Lines().value(0), QStringLiteral("Dangerous target 3: CPA 0 m, TCPA 8:00"));
    // Thirteen alarms by now, two of them shown.
    QCOMPARE(bar->MoreText(), QStringLiteral("+11 more"));
    // "Acknowledge all" reaches those not shown too.
    QTest::mouseClick(bar->AcknowledgeAllButton(), Qt::LeftButton);
    QCOMPARE(record.UnacknowledgedCount(), 0);
    QVERIFY(!bar->AcknowledgeAllButton()->isEnabled());
    // Acknowledging left all of them standing; clearing the errors leaves the dangerous target
    // alone, and the count line goes.
    for (int n = 1; n <= 12; ++n)
        record.Clear(QStringLiteral("error%1").arg(n));
    QCOMPARE(bar->MoreText(), QString());
    QCOMPARE(bar->Lines().size(), 1);
    QCOMPARE(bar->geometry(), place);
}

void tst_Alarms::guardZoneInAlarmFlashesRed()
{
    tZoneOverlayTable table;
    ClearZoneOverlays(table);
    SetGuardZoneOverlay(table, 0, true, 300, 600, 0, 40);
    // A copy, so it stays as it was while the table changes below.
    const tZoneOverlay normal = table[0];
    // The second argument is the flash phase. Without an alarm the zone keeps its own yellow even
    // in the phase in which an alarm would be red.
    QCOMPARE(ZoneAsDrawn(normal, true).outline, QColor(Qt::yellow));
    table[0].alarm = 1;
    // A new setup report keeps the zone in alarm.
    SetGuardZoneOverlay(table, 0, true, 300, 700, 0, 40);
    QCOMPARE(int(table[0].alarm), 1);
    QCOMPARE(ZoneAsDrawn(table[0], true).outline, QColor(Qt::red));
    QCOMPARE(ZoneAsDrawn(table[0], true).fill.red(), 255);
    QCOMPARE(ZoneAsDrawn(table[0], true).rangeEnd, 700u);
    // The other phase shows the zone's own colour again; alternating the two makes the flashing.
    QCOMPARE(ZoneAsDrawn(table[0], false).outline, QColor(Qt::yellow));
}

// Supplies the application object that the widget tests need. The moc file is included below
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(tst_Alarms)
#include "tst_alarms.moc"
