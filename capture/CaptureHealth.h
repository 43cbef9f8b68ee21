// Whether scan captures reach the disk, told to the operator on the console and
// in the log once when they start failing (and why) and once when they are
// stored again, not at every scan of a full or read-only disk; and, while
// they fail, as an alarm in the alarm record ("Captures not stored: <why>"),
// so the alarm bar, the command port and the web view say it too.
#pragma once

#include <QMutex>
#include <QString>

#include <atomic>

class CaptureHealth
{
public:
    // The process-wide record the station's compositions report to.
    static CaptureHealth& instance();
    // The alarm's id in the alarm record.
    static QString alarmId();

    CaptureHealth() = default;
    CaptureHealth(const CaptureHealth&) = delete;
    CaptureHealth& operator=(const CaptureHealth&) = delete;

    // A scan was lost for `reason`; said when it is the first failure or a
    // different reason from the last one said.
    void failed(const QString& reason);
    // A scan was stored; said when it ends a run of failures.
    void stored();
    bool failing() const;
    // Scans stored and lost since the start, for monitoring.
    quint64 storedTotal() const { return m_storedTotal.load(); }
    quint64 failedTotal() const { return m_failedTotal.load(); }

private:
    mutable QMutex m_lock;
    bool m_failing = false;
    QString m_reason;
    int m_lost = 0;
    std::atomic<quint64> m_storedTotal{0};
    std::atomic<quint64> m_failedTotal{0};
};
