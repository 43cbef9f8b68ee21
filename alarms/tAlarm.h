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
    CapturesFailed, // scans lost on their way to the disk
};

struct tAlarm
{
    QString id;           // stable key: "guardzone1", "target12", "error0x00010001", "videolost", "captures"
    eAlarmKind kind = eAlarmKind::GuardZone;
    QString text;         // the line the operator reads
    QDateTime raisedUtc;
    bool acknowledged = false;
    // An event rather than a lasting condition (a radar error reported once
    // and not in the active list): nothing will clear it but the operator,
    // so acknowledging it clears it.
    bool clearOnAcknowledge = false;
};
