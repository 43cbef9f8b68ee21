// Turns the radar's reports into the alarms of the alarm record: guard zone
// alarms, dangerous tracked targets, radar errors and lost video. It decides
// what is an alarm and what its line says; the record keeps the list and the
// log, the alarm bar shows it. User-interface thread.
#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QVector>

#include <cstdint>

class tAlarmRecord;
namespace Vesmar { namespace RadarSDK {
struct tGuardZoneAlarm;
struct tRadarError;
struct tTarget;
} }

class tAlarmMonitor : public QObject
{
    Q_OBJECT
public:
    explicit tAlarmMonitor(tAlarmRecord& record, QObject* parent = nullptr);

    void GuardZoneAlarm(unsigned zone, const Vesmar::RadarSDK::tGuardZoneAlarm& alarm);
    void RadarError(const Vesmar::RadarSDK::tRadarError& error);
    void ActiveErrors(const QVector<uint32_t>& errorTypes);
    // A live track keeps its danger alarm up to date; a track the tracker
    // loses (the echo gone, out of range, shadowed, radar not transmitting)
    // raises a "Target lost" alarm that only the operator ends, saying so
    // when the track was dangerous. A cancelled track goes without a word:
    // the operator ended it.
    void Target(const Vesmar::RadarSDK::tTarget& target);
    // Which guard zones are on (the setup report).
    void GuardZonesEnabled(bool zone1, bool zone2);
    // Whether the radar can watch its zones now (transmitting with video);
    // `why` says what stops it. A zone that is on but not watched has, in
    // place of its zone alarm, one saying it is not monitored.
    void SetZonesWatched(bool watched, const QString& why);
    // Every alarm belongs to the radar it came from: a connection made or
    // ended clears them all, except the lost-target alarms still waiting
    // for the operator.
    void Reset();
    // The connection to the radar is lost (no report for a while) or back.
    void ConnectionLost(bool lost);

    static QString GuardZoneId(unsigned zone);
    static QString TargetId(int32_t serverId);
    static QString ErrorId(uint32_t errorType);
    static QString VideoLostId();
    static QString TargetLostId(int32_t serverId);
    static QString ZoneNotMonitoredId(unsigned zone);
    static QString ConnectionLostId();
    static QString VideoDegradedId();
    // Why a track ended, as the lost-target alarm says it; empty when the
    // state is no loss.
    static QString LostReason(uint32_t state);
    // "3:26" below an hour, "1:02:05" from an hour; negative with a "-".
    static QString TcpaText(int32_t seconds);
    static QString ErrorName(uint32_t errorType);

public slots:
    void VideoLost(bool lost);
    // `percent` of the spokes of the last revolution missing, above the
    // limit (`degraded`) or no longer.
    void VideoDegraded(bool degraded, int percent);

private:
    struct tTrackMemo
    {
        bool dangerous = false;
        uint32_t cpa_m = 0;
        int32_t tcpa_s = 0;
    };
    void UpdateZoneWatch();

    tAlarmRecord& m_record;
    QHash<int32_t, tTrackMemo> m_tracks;
    bool m_zoneEnabled[2] = {false, false};
    bool m_zonesWatched = true;
    QString m_notWatchedWhy;
};
