/*
 * Translates each kind of radar report into Raise and Clear calls on the record, under an id built
 * from the kind and its number. Because the id is stable, a repeated report updates the text of
 * the same alarm instead of adding one, and clearing an alarm that is not active does nothing, so
 * the reports need no check for a change first. The monitor itself remembers only what a later
 * report needs: the last danger, CPA and TCPA of each live track, and which zones are on and
 * watched. Reset must run between connections so that none of this carries over.
 */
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
    // Pads with zeros on the left: 0x1A2B becomes "00001A2B". Callers put the "0x" in front
    // themselves, so toUpper does not reach its x.
    return QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0')).toUpper();
}

} // namespace

tAlarmMonitor::tAlarmMonitor(tAlarmRecord& record, QObject* parent) : QObject(parent), m_record(record) {}

QString tAlarmMonitor::GuardZoneId(unsigned zone)
{
    // Zones count from 0 in the code and from 1 for the operator: zone 0 is "guardzone1".
    return QStringLiteral("guardzone%1").arg(zone + 1);
}

QString tAlarmMonitor::TargetId(int32_t serverId)
{
    return QStringLiteral("target%1").arg(serverId);
}

QString tAlarmMonitor::ErrorId(uint32_t errorType)
{
    // The error's parameters are not part of the id, so the same error with other parameters is
    // the same alarm with a new text.
    return QStringLiteral("error0x") + HexCode(errorType);
}

QString tAlarmMonitor::VideoLostId()
{
    return QStringLiteral("videolost");
}

QString tAlarmMonitor::TargetLostId(int32_t serverId)
{
    return QStringLiteral("targetlost%1").arg(serverId);
}

QString tAlarmMonitor::ZoneNotMonitoredId(unsigned zone)
{
    return QStringLiteral("zonenotmonitored%1").arg(zone + 1);
}

QString tAlarmMonitor::ConnectionLostId()
{
    return QStringLiteral("connectionlost");
}

QString tAlarmMonitor::VideoDegradedId()
{
    return QStringLiteral("videodegraded");
}

QString tAlarmMonitor::LostReason(uint32_t state)
{
    // Target also uses the result as a decision: an empty reason means no lost-target alarm.
    switch (state) {
    case ETargetLost: return QStringLiteral("echo gone");
    case ETargetLostOutOfRange: return QStringLiteral("out of range");
    case ETargetLostShadowed: return QStringLiteral("behind land");
    case ETargetLostNotTransmitting: return QStringLiteral("radar not transmitting");
    default: return QString();
    }
}

QString tAlarmMonitor::TcpaText(int32_t seconds)
{
    // INT32_MIN has no positive counterpart, so it is shown as INT32_MAX, one second off. -75
    // gives "-" and then "1:15".
    if (seconds < 0)
        return QStringLiteral("-") + TcpaText(seconds == INT32_MIN ? INT32_MAX : -seconds);
    // 7384 s is 2 hours with 184 s left, thus 3 minutes and 4 seconds: "2:03:04".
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
    // Covers both a null and an empty name, so the alarm line has words beside the code.
    return name && *name ? QString::fromLatin1(name) : QStringLiteral("unknown error");
}

void tAlarmMonitor::GuardZoneAlarm(unsigned zone, const tGuardZoneAlarm& alarm)
{
    // Only two zones exist, and the number indexes m_zoneEnabled below.
    if (zone > 1)
        return;
    // The alarm is held back only for a zone known to be on and not watched. Before the first
    // setup report both zones count as off, so an active alarm is still raised.
    const QString id = GuardZoneId(zone);
    // A zone that cannot be watched has its not-monitored alarm instead.
    if (alarm.alarmState != EGZAlarmActive || (m_zoneEnabled[zone] && !m_zonesWatched)) {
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

// Raise leaves the clearOnAcknowledge flag of an active alarm as it is, so an error already listed
// by ActiveErrors stays a lasting condition when it is reported again here.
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
    // Collects the ids that stay. With an empty list every listed error is cleared, while errors
    // that came only through RadarError remain.
    QStringList keep;
    for (const uint32_t type : errorTypes) {
        if (type == ENoError)
            continue;
        const QString id = ErrorId(type);
        keep.append(id);
        // An alarm already raised by RadarError keeps its text, which holds the two parameters
        // that the list does not give.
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
    // Depends on the order of the state values: those up to ETargetConfirming are taken as live.
    // An invalid track goes on below, where its state decides between a loss and a silent end.
    const bool live = target.valid != 0 && target.state <= ETargetConfirming;
    if (live) {
        // Either the state or the flag is enough.
        const bool dangerous = target.state == ETargetDangerous || (target.flags & ETTFlagDangerous) != 0;
        // Stored for each live report, dangerous or not, since the text of a loss uses these
        // values and not those of the losing report. A target seen again does not clear its
        // earlier lost alarm.
        m_tracks.insert(target.serverID, {dangerous, target.cpa_m, target.tcpa_s});
        if (!dangerous) {
            m_record.Clear(id);
            return;
        }
        m_record.Raise(id, eAlarmKind::DangerousTarget,
                       QStringLiteral("Dangerous target %1: CPA %2 m, TCPA %3")
                           .arg(target.serverID)
                           .arg(target.cpa_m)
                           .arg(TcpaText(target.tcpa_s)));
        return;
    }
    // Removes the memo as it reads it. A track never seen live gives a default memo, which is not
    // dangerous.
    const tTrackMemo memo = m_tracks.take(target.serverID);
    const QString why = LostReason(target.state);
    if (why.isEmpty()) {
        m_record.Clear(id);
        return;
    }
    // Raised before the danger alarm goes, so that the target is never
    // without a line on the bar.
    QString text = QStringLiteral("Target lost: target %1 (%2)").arg(target.serverID).arg(why);
    if (memo.dangerous)
        text = QStringLiteral("Target lost: dangerous target %1 (%2), last CPA %3 m, TCPA %4")
                   .arg(target.serverID)
                   .arg(why)
                   .arg(memo.cpa_m)
                   .arg(TcpaText(memo.tcpa_s));
    const QString lostId = TargetLostId(target.serverID);
    // False means that an alarm for this id is still waiting. Acknowledging would have removed it,
    // as it is raised to clear on acknowledgement.
    if (!m_record.Raise(lostId, eAlarmKind::TargetLost, text, true)) {
        // Lost again before the operator saw the last loss: a new event.
        m_record.Clear(lostId);
        // Added anew, it gets the time of this loss and its own entry in the log.
        m_record.Raise(lostId, eAlarmKind::TargetLost, text, true);
    }
    m_record.Clear(id);
}

void tAlarmMonitor::GuardZonesEnabled(bool zone1, bool zone2)
{
    // Setup reports that change nothing end here.
    if (m_zoneEnabled[0] == zone1 && m_zoneEnabled[1] == zone2)
        return;
    m_zoneEnabled[0] = zone1;
    m_zoneEnabled[1] = zone2;
    UpdateZoneWatch();
}

void tAlarmMonitor::SetZonesWatched(bool watched, const QString& why)
{
    // No early return as for the setup: the reason can change while the zones stay unwatched, and
    // the new reason must reach the alarm's text.
    m_zonesWatched = watched;
    m_notWatchedWhy = why;
    UpdateZoneWatch();
}

void tAlarmMonitor::UpdateZoneWatch()
{
    for (unsigned zone = 0; zone < 2; ++zone) {
        const QString id = ZoneNotMonitoredId(zone);
        // A zone that is off needs no warning, and neither does one that is watched.
        if (!m_zoneEnabled[zone] || m_zonesWatched) {
            m_record.Clear(id);
            continue;
        }
        m_record.Raise(id, eAlarmKind::ZoneNotMonitored,
                       QStringLiteral("Guard zone %1 not monitored: %2").arg(zone + 1).arg(m_notWatchedWhy));
        // What it said before this was seen when the radar still watched.
        m_record.Clear(GuardZoneId(zone));
    }
}

void tAlarmMonitor::ConnectionLost(bool lost)
{
    if (lost)
        m_record.Raise(ConnectionLostId(), eAlarmKind::ConnectionLost,
                       QStringLiteral("Radar connection lost: no report from the radar, nothing is monitored"));
    else
        m_record.Clear(ConnectionLostId());
}

// A new percentage only replaces the text, so an acknowledged alarm stays acknowledged. The value
// is not used when degraded is false.
void tAlarmMonitor::VideoDegraded(bool degraded, int percent)
{
    if (degraded)
        m_record.Raise(VideoDegradedId(), eAlarmKind::VideoDegraded,
                       QStringLiteral("Video degraded: %1 % of the spokes missing").arg(percent));
    else
        m_record.Clear(VideoDegradedId());
}

void tAlarmMonitor::VideoLost(bool lost)
{
    if (lost)
        m_record.Raise(VideoLostId(), eAlarmKind::VideoLost,
                       QStringLiteral("No video: the radar transmits but no spoke arrives"));
    else
        m_record.Clear(VideoLostId());
}

// The lost alarms are raised first, while the memos still exist and the danger alarms are still
// listed.
void tAlarmMonitor::Reset()
{
    // The tracker of a connection that ends says no more: its dangerous
    // tracks are lost here, and said so.
    for (auto it = m_tracks.cbegin(); it != m_tracks.cend(); ++it)
        if (it.value().dangerous)
            m_record.Raise(TargetLostId(it.key()), eAlarmKind::TargetLost,
                           QStringLiteral("Target lost: dangerous target %1 (radar connection ended), last CPA %2 m, "
                                          "TCPA %3")
                               .arg(it.key())
                               .arg(it.value().cpa_m)
                               .arg(TcpaText(it.value().tcpa_s)),
                           true);
    // Keeps a later connection from matching its target numbers with tracks of this one.
    m_tracks.clear();
    m_zoneEnabled[0] = m_zoneEnabled[1] = false;
    // Takes the kinds from kAllKinds, so a new kind missing there would outlive a reset.
    for (const eAlarmKind kind : kAllKinds)
        if (kind != eAlarmKind::TargetLost)
            m_record.ClearKindExcept(kind, {});
}
