// Turns the radar's reports into the alarms of the alarm record: guard zone
// alarms, dangerous tracked targets, radar errors and lost video. It decides
// what is an alarm and what its line says; the record keeps the list and the
// log, the alarm bar shows it. User-interface thread.
#pragma once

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
    void Target(const Vesmar::RadarSDK::tTarget& target);
    // Every alarm belongs to the radar it came from: a connection made or
    // ended clears them all.
    void Reset();

    static QString GuardZoneId(unsigned zone);
    static QString TargetId(int32_t serverId);
    static QString ErrorId(uint32_t errorType);
    static QString VideoLostId();
    // "3:26" below an hour, "1:02:05" from an hour; negative with a "-".
    static QString TcpaText(int32_t seconds);
    static QString ErrorName(uint32_t errorType);

public slots:
    void VideoLost(bool lost);

private:
    tAlarmRecord& m_record;
};
