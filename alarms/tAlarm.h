// One active alarm as the alarm record keeps it.
#pragma once

#include <QDateTime>
#include <QString>

enum class eAlarmKind
{
    GuardZone,
    DangerousTarget,
    RadarError,
    VideoLost,
    TargetLost,
    ZoneNotMonitored,
    ConnectionLost,
    VideoDegraded,
    CapturesFailed, // scans lost on their way to the disk
};

constexpr eAlarmKind kAllKinds[] = {eAlarmKind::GuardZone,  eAlarmKind::DangerousTarget,  eAlarmKind::RadarError,
                                     eAlarmKind::VideoLost,  eAlarmKind::TargetLost,       eAlarmKind::ZoneNotMonitored,
                                     eAlarmKind::ConnectionLost, eAlarmKind::VideoDegraded, eAlarmKind::CapturesFailed};

struct tAlarm
{
    QString id;           // stable key: "guardzone1", "target12", "error0x00010001", "targetlost12", "videolost", "captures"
    eAlarmKind kind = eAlarmKind::GuardZone;
    QString text;         // the line the operator reads
    QDateTime raisedUtc;
    bool acknowledged = false;
    // An event rather than a lasting condition (a radar error reported once
    // and not in the active list): nothing will clear it but the operator,
    // so acknowledging it clears it.
    bool clearOnAcknowledge = false;
};

// Which alarm an operator must see first, lower first: a ship that may hit
// own ship, then one no longer watched, then what blinds the radar, then
// the rest; scans not reaching the disk last, as they put nobody in danger.
inline int AlarmPriority(eAlarmKind kind)
{
    switch (kind) {
    case eAlarmKind::DangerousTarget: return 0;
    case eAlarmKind::TargetLost: return 1;
    case eAlarmKind::GuardZone: return 2;
    case eAlarmKind::ConnectionLost: return 3;
    case eAlarmKind::VideoLost: return 4;
    case eAlarmKind::ZoneNotMonitored: return 5;
    case eAlarmKind::VideoDegraded: return 6;
    case eAlarmKind::RadarError: return 7;
    case eAlarmKind::CapturesFailed: return 8;
    }
    return 9;
}

// The order alarms are listed in where room is short: unacknowledged before
// acknowledged, then by priority, then the oldest first.
inline bool AlarmListedBefore(const tAlarm& a, const tAlarm& b)
{
    if (a.acknowledged != b.acknowledged)
        return !a.acknowledged;
    if (AlarmPriority(a.kind) != AlarmPriority(b.kind))
        return AlarmPriority(a.kind) < AlarmPriority(b.kind);
    return a.raisedUtc < b.raisedUtc;
}
