#include "alarms/tAlarmMonitor.h"

#include "alarms/tAlarmRecord.h"

#include <QRVClient/tImageClientRecords.h>
#include <QRVClient/tRadarEnums.h>
#include <QRVClient/tTargetTrackingRecords.h>

#include <QStringList>

using namespace Vesmar::RadarSDK;

namespace {

// Eight upper-case hexadecimal digits, as the Errors page writes a code.
QString HexCode(uint32_t value)
{
    return QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0')).toUpper();
}

} // namespace

tAlarmMonitor::tAlarmMonitor(tAlarmRecord& record, QObject* parent) : QObject(parent), m_record(record) {}

QString tAlarmMonitor::GuardZoneId(unsigned zone)
{
    return QStringLiteral("guardzone%1").arg(zone + 1);
}

QString tAlarmMonitor::TargetId(int32_t serverId)
{
    return QStringLiteral("target%1").arg(serverId);
}

QString tAlarmMonitor::ErrorId(uint32_t errorType)
{
    return QStringLiteral("error0x") + HexCode(errorType);
}

QString tAlarmMonitor::VideoLostId()
{
    return QStringLiteral("videolost");
}

QString tAlarmMonitor::TcpaText(int32_t seconds)
{
    if (seconds < 0)
        return QStringLiteral("-") + TcpaText(seconds == INT32_MIN ? INT32_MAX : -seconds);
    if (seconds >= 3600)
        return QStringLiteral("%1:%2:%3")
            .arg(seconds / 3600)
            .arg((seconds % 3600) / 60, 2, 10, QLatin1Char('0'))
            .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString tAlarmMonitor::ErrorName(uint32_t errorType)
{
    const char* name = EnumCName(eErrorType(errorType));
    return name && *name ? QString::fromLatin1(name) : QStringLiteral("unknown error");
}

void tAlarmMonitor::GuardZoneAlarm(unsigned zone, const tGuardZoneAlarm& alarm)
{
    if (zone > 1)
        return;
    const QString id = GuardZoneId(zone);
    if (alarm.alarmState != EGZAlarmActive) {
        m_record.Clear(id);
        return;
    }
    QString what;
    switch (alarm.alarmType) {
    case EGZAlarmEntry: what = QStringLiteral("target entered"); break;
    case EGZAlarmExit: what = QStringLiteral("target exited"); break;
    default: what = QStringLiteral("target entered or exited"); break;
    }
    m_record.Raise(id, eAlarmKind::GuardZone, QStringLiteral("Guard zone %1: %2").arg(zone + 1).arg(what));
}

void tAlarmMonitor::RadarError(const tRadarError& error)
{
    if (error.errorType == ENoError)
        return;
    const QString text = QStringLiteral("Radar error 0x%1 %2 (%3, %4)")
                             .arg(HexCode(error.errorType), ErrorName(error.errorType))
                             .arg(error.param1)
                             .arg(error.param2);
    // Reported once: unless the active list names it, only the operator ends it.
    m_record.Raise(ErrorId(error.errorType), eAlarmKind::RadarError, text, true);
}

void tAlarmMonitor::ActiveErrors(const QVector<uint32_t>& errorTypes)
{
    QStringList keep;
    for (const uint32_t type : errorTypes) {
        if (type == ENoError)
            continue;
        const QString id = ErrorId(type);
        keep.append(id);
        if (!m_record.Contains(id))
            m_record.Raise(id, eAlarmKind::RadarError,
                           QStringLiteral("Radar error 0x%1 %2").arg(HexCode(type), ErrorName(type)));
        // Listed: a lasting condition, cleared when the radar drops it.
        m_record.SetClearOnAcknowledge(id, false);
    }
    // Errors gone from the list are over; errors never listed are events that
    // wait for the operator.
    for (const tAlarm& alarm : m_record.Snapshot())
        if (alarm.kind == eAlarmKind::RadarError && !alarm.clearOnAcknowledge)
            if (!keep.contains(alarm.id))
                m_record.Clear(alarm.id);
}

void tAlarmMonitor::Target(const tTarget& target)
{
    if (target.serverID <= 0)
        return;
    const QString id = TargetId(target.serverID);
    const bool live = target.valid != 0 && target.state <= ETargetConfirming;
    const bool dangerous = live && (target.state == ETargetDangerous || (target.flags & ETTFlagDangerous) != 0);
    if (!dangerous) {
        m_record.Clear(id);
        return;
    }
    m_record.Raise(id, eAlarmKind::DangerousTarget,
                   QStringLiteral("Dangerous target %1: CPA %2 m, TCPA %3")
                       .arg(target.serverID)
                       .arg(target.cpa_m)
                       .arg(TcpaText(target.tcpa_s)));
}

void tAlarmMonitor::VideoLost(bool lost)
{
    if (lost)
        m_record.Raise(VideoLostId(), eAlarmKind::VideoLost,
                       QStringLiteral("No video: the radar transmits but no spoke arrives"));
    else
        m_record.Clear(VideoLostId());
}

void tAlarmMonitor::Reset()
{
    m_record.ClearAll();
}
