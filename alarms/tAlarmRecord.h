// The alarms active now, one process-wide record beside the radar status:
// the alarm bar shows it, the command port (and any other service) reads it
// without going near the window. Every access holds the record's lock and
// nothing calls out while holding it; Changed is emitted after the lock is
// released, on the thread that made the change.
//
// Each alarm raised, acknowledged or cleared is written once to the log.
#pragma once

#include "alarms/tAlarm.h"

#include <QMutex>
#include <QStringList>
#include <QObject>
#include <QVector>

class tAlarmRecord : public QObject
{
    Q_OBJECT
public:
    tAlarmRecord() = default;

    static tAlarmRecord& instance();

    // A new alarm (returns true), or new text for one already active, which
    // keeps its acknowledgement and is not logged again.
    bool Raise(const QString& id, eAlarmKind kind, const QString& text, bool clearOnAcknowledge = false);
    // Marks an active alarm as a lasting condition or an event (see tAlarm).
    void SetClearOnAcknowledge(const QString& id, bool clear);
    // Returns whether the alarm was active.
    bool Clear(const QString& id);
    void ClearAll();
    // Clears every alarm of one kind whose id is not in `keep`.
    void ClearKindExcept(eAlarmKind kind, const QStringList& keep);
    // Returns whether an unacknowledged alarm was acknowledged.
    bool Acknowledge(const QString& id);

    QVector<tAlarm> Snapshot() const;
    bool Contains(const QString& id) const;
    int UnacknowledgedCount() const;

    // One line of JSON: {"timestamp":..,"count":..,"unacknowledged":..,"alarms":[..]}.
    QString ToJson(qint64 epochSeconds) const;
    static QString KindName(eAlarmKind kind);

signals:
    void Changed();

private:
    int IndexOf(const QString& id) const; // lock held
    void Log(const char* what, const QString& text) const;

    mutable QMutex m_lock;
    QVector<tAlarm> m_alarms;
};
