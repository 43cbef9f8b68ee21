// A watch recorded from the simulated radar through the station and played
// back through it again: the default harbour at 48 rpm, two tracked ships
// and a guard zone that raises its alarm part-way. Played back, every spoke
// reaches the station byte for byte and in order, the revolutions and the
// alarm's time agree within 1 %, the target table and the pictures' symbols
// hold the recorded targets; a seek lands within one revolution of the time
// asked and shows the targets and alarms as they were then, even paused.
//
// STATION_WATCH_SECONDS sets the watch's length: a minute unless said.
#include "alarms/tAlarmRecord.h"
#include "display/tTabPPI.h"
#include "playback/tPlaybackRadar.h"
#include "radarlink/tMultiRadar.h"
#include "recorder/tRadarRecorder.h"
#include "recording/tRecordingPlayer.h"
#include "recording/tRecordingReader.h"
#include "recording/tRecordingSummary.h"
#include "tracking/tQTargetModel.h"
#include "tracking/tTabTargets.h"
#include "ui_GUIDemo.h"
#include "WindowStation.h"

#include <QRVClient/QRVClient.h>

#include <QFileInfo>
#include <QMutex>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <vector>

using namespace RecordingFormat;
using Vesmar::RadarSDK::Spoke::t9174Spoke;

namespace {

constexpr double kSpokesPerSecond = 2048 * 48 / 60.0;
constexpr int64_t kRevolution_us = 1250000;

class tSpokeTap : public Vesmar::RadarSDK::iImageClientSpokeObserver
{
public:
    void UpdateSpoke(const t9174Spoke* spoke) override
    {
        QMutexLocker locker(&lock);
        const auto* b = reinterpret_cast<const uint8_t*>(spoke);
        spokes.emplace_back(b, b + sizeof *spoke);
    }
    std::size_t count()
    {
        QMutexLocker locker(&lock);
        return spokes.size();
    }
    void clear()
    {
        QMutexLocker locker(&lock);
        spokes.clear();
    }
    QMutex lock;
    std::vector<std::vector<uint8_t>> spokes;
};

bool guardAlarmActive()
{
    return tAlarmRecord::instance().Contains(QStringLiteral("guardzone1"));
}

} // namespace

class tst_PlaybackWatch : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void aWatchPlaysBackAsItWasRecorded();
    void cleanupTestCase();

private:
    // Server IDs in the Targets page's table, and on the PPI.
    std::set<int32_t> tableTargets() const;
    std::set<int32_t> pictureTargets() const;
    // Live tracks as the recording has them at `time_us`.
    std::set<int32_t> recordedTargets(int64_t time_us) const;

    tWindowStation m_station;
    GUIDemo* m_window = nullptr;
    std::vector<tRecord> m_records;
};

void tst_PlaybackWatch::initTestCase()
{
    // Charlie lies in guard zone 1 (300 m to 900 m, dead ahead); the zone is
    // switched on part-way through the watch.
    m_station.Start(tWindowStation::DefaultScenario() + "target name=Charlie x=200 y=600 course=0 speed=0 size=60\n");
    m_window = m_station.Window();
}

void tst_PlaybackWatch::cleanupTestCase()
{
    m_station.Stop();
}

std::set<int32_t> tst_PlaybackWatch::tableTargets() const
{
    const tQTargetModel* model = m_window->TabTargets()->Model();
    QModelIndexList rows;
    for (int r = 0; r < model->rowCount(); ++r)
        rows << model->index(r, 0);
    const QVector<int32_t> ids = model->SelectedServerIds(rows);
    return std::set<int32_t>(ids.begin(), ids.end());
}

std::set<int32_t> tst_PlaybackWatch::pictureTargets() const
{
    const auto keys = m_window->TabPPI()->Frame()->TrackedTargets().keys();
    return std::set<int32_t>(keys.begin(), keys.end());
}

std::set<int32_t> tst_PlaybackWatch::recordedTargets(int64_t time_us) const
{
    std::set<int32_t> live;
    for (const tRecord& r : m_records) {
        if (r.time_us > time_us)
            break;
        if (r.type != eRecordType::Target || r.carried || r.payload.size() != sizeof(Vesmar::RadarSDK::tTarget))
            continue;
        Vesmar::RadarSDK::tTarget t;
        std::memcpy(&t, r.payload.data(), sizeof t);
        if (t.valid)
            live.insert(t.serverID);
        else
            live.erase(t.serverID);
    }
    return live;
}

void tst_PlaybackWatch::aWatchPlaysBackAsItWasRecorded()
{
    const double watch_s = qEnvironmentVariableIsSet("STATION_WATCH_SECONDS")
        ? qEnvironmentVariable("STATION_WATCH_SECONDS").toDouble() : 60.0;
    QVERIFY(watch_s >= 10);
    Ui::GUIDemo* ui = m_window->Form();
    answerMessageBox([ui] { ui->pushMultiRadarConnect->click(); });
    QVERIFY(ui->pushMultiRadarConnect->isChecked());
    QTRY_VERIFY_WITH_TIMEOUT(m_window->PixelCellSize_mm() > 0, 60000);

    // Two ships tracked before the watch begins.
    QVERIFY(m_window->TrackingClient()->Acquire(1, 926, 0, Vesmar::RadarSDK::EBearingVessel));
    QVERIFY(m_window->TrackingClient()->Acquire(2, 632, 18, Vesmar::RadarSDK::EBearingVessel));
    QTRY_COMPARE_WITH_TIMEOUT(int(tableTargets().size()), 2, 60000);

    // The watch.
    tSpokeTap live;
    m_window->ImageClient()->AddSpokeObserver(&live);
    ui->pushMultiRadarRecord->click();
    QVERIFY(m_window->Recorder()->Recording());
    const QString file = m_window->Recorder()->CurrentFile();
    const auto spokesFor = [](double s) { return std::size_t(s * kSpokesPerSecond); };
    QTRY_VERIFY_WITH_TIMEOUT(live.count() > spokesFor(watch_s / 4), int(watch_s * 4000));
    QVERIFY(!guardAlarmActive());
    QVERIFY(m_window->ImageClient()->SetGuardZoneEnable(0, true));
    QTRY_VERIFY_WITH_TIMEOUT(guardAlarmActive(), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(live.count() > spokesFor(watch_s), int(watch_s * 4000));
    ui->pushMultiRadarRecord->click();
    QVERIFY(!m_window->Recorder()->Recording());
    m_window->ImageClient()->RemoveSpokeObserver(&live);
    ui->pushMultiRadarConnect->click();
    QVERIFY(!ui->pushMultiRadarConnect->isChecked());

    // What was recorded.
    tRecordingReader reader;
    QVERIFY2(reader.open(file.toStdString()), reader.error().c_str());
    for (std::size_t i = 0; i < reader.chunks().size(); ++i)
        QVERIFY(reader.readChunk(i, m_records));
    std::vector<const tRecord*> recorded;
    int64_t alarmRecorded = 0;
    for (const tRecord& r : m_records) {
        if (r.carried)
            continue;
        if (r.type == eRecordType::Spoke)
            recorded.push_back(&r);
        tAlarmEventRecord alarm;
        if (r.type == eRecordType::AlarmRaised && decodeAlarmEvent(r.payload, alarm) && alarm.id == "guardzone1")
            alarmRecorded = r.time_us;
    }
    QVERIFY2(double(recorded.size()) >= watch_s * kSpokesPerSecond * 0.99, qPrintable(QString::number(recorded.size())));
    QVERIFY(alarmRecorded > 0);
    const int64_t start = reader.firstTime_us();
    const int64_t end = reader.lastTime_us();
    const double duration_us = double(end - start);
    QCOMPARE(int(recordedTargets(end).size()), 2);

    // Played back, at the recorded speed.
    tSpokeTap played;
    m_window->Playback()->AddSpokeObserver(&played);
    int64_t alarmPlayed = 0;
    const QMetaObject::Connection watchAlarms = connect(&tAlarmRecord::instance(), &tAlarmRecord::Changed, this, [&] {
        if (!alarmPlayed && guardAlarmActive())
            alarmPlayed = m_window->Playback()->Player()->position_us();
    });
    const QString serial = "REC-" + QFileInfo(file).completeBaseName();
    m_window->MultiRadar()->MultiRadar_UpdateRadarList();
    QVERIFY(m_window->MultiRadar()->SelectSerial(serial));
    answerMessageBox([ui] { ui->pushMultiRadarConnect->click(); });
    QVERIFY(ui->pushMultiRadarConnect->isChecked());
    RecordingFormat::tRecordingPlayer* player = m_window->Playback()->Player();
    QVERIFY(player);
    // The recorded targets on the Targets page and on the pictures.
    QTRY_VERIFY_WITH_TIMEOUT(player->position_us() > start + int64_t(duration_us / 2), int(watch_s * 4000));
    QTRY_COMPARE_WITH_TIMEOUT(tableTargets(), recordedTargets(player->position_us()), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(pictureTargets(), recordedTargets(player->position_us()), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(player->ended(), int(watch_s * 4000));
    disconnect(watchAlarms);

    {
        QMutexLocker locker(&played.lock);
        QCOMPARE(played.spokes.size(), recorded.size());
        for (std::size_t i = 0; i < recorded.size(); ++i)
            QVERIFY2(played.spokes[i] == recorded[i]->payload, qPrintable(QString("spoke %1 differs").arg(i)));
        // The revolutions played are the revolutions recorded (1 % of them
        // at most apart), and a minute at 48 rpm has 48 of them.
        tSpokeSequence recordedTurns(reader.header());
        tSpokeSequence playedTurns(reader.header());
        for (std::size_t i = 0; i < recorded.size(); ++i) {
            recordedTurns.add(recorded[i]->payload);
            playedTurns.add(played.spokes[i]);
        }
        const double turns = double(recordedTurns.revolutions());
        QVERIFY(std::abs(double(playedTurns.revolutions()) - turns) <= turns * 0.01);
        QCOMPARE(playedTurns.gaps(), recordedTurns.gaps());
        QVERIFY2(std::abs(turns - duration_us / double(kRevolution_us)) <= 1.0 + turns * 0.01,
                 qPrintable(QString::number(turns)));
    }
    // The alarm at its recorded time, within 1 % of the watch.
    QVERIFY(alarmPlayed > 0);
    QVERIFY2(std::abs(double(alarmPlayed - alarmRecorded)) <= duration_us * 0.01,
             qPrintable(QString("%1 ms off").arg((alarmPlayed - alarmRecorded) / 1000)));

    // Seeks: before the alarm, after it, half-way. Paused, the state of then
    // comes without a spoke; played, the first spoke is within a revolution.
    for (double fraction : {0.1, 0.9, 0.5}) {
        const int64_t asked = start + int64_t(duration_us * fraction);
        const bool alarmThen = asked >= alarmRecorded + kRevolution_us;
        player->pause();
        QTRY_VERIFY_WITH_TIMEOUT(!player->playing(), 5000);
        played.clear();
        player->seek(asked);
        QTRY_COMPARE_WITH_TIMEOUT(tableTargets(), recordedTargets(asked), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(guardAlarmActive(), alarmThen, 10000);
        // At most the spoke under way when it paused.
        const std::size_t held = played.count();
        QVERIFY(held <= 1);
        player->play();
        QTRY_VERIFY_WITH_TIMEOUT(played.count() > held, 10000);
        std::vector<uint8_t> first;
        {
            QMutexLocker locker(&played.lock);
            first = played.spokes[held];
        }
        const auto it = std::find_if(recorded.begin(), recorded.end(), [&](const tRecord* r) { return r->payload == first; });
        QVERIFY(it != recorded.end());
        QVERIFY2(std::abs((*it)->time_us - asked) < kRevolution_us,
                 qPrintable(QString("%1 ms from the time asked").arg(((*it)->time_us - asked) / 1000)));
    }
    ui->pushMultiRadarConnect->click();
    m_window->Playback()->RemoveSpokeObserver(&played);
}

QTEST_MAIN(tst_PlaybackWatch)
#include "tst_playback_watch.moc"
