/*
 * Turns the result of each scan into one report per change of state. failed() and stored() count
 * the scan, compare it with the state under m_lock and return early when nothing changed;
 * otherwise the message, built under the lock, goes to the log and the alarm record once it is
 * released.
 */
#include "capture/CaptureHealth.h"

#include "alarms/tAlarmRecord.h"
#include "app/LogFile.h"

CaptureHealth& CaptureHealth::instance()
{
    static CaptureHealth health;
    return health;
}

QString CaptureHealth::alarmId()
{
    return QStringLiteral("captures");
}

void CaptureHealth::failed(const QString& reason)
{
    ++m_failedTotal;
    QString message;
    {
        QMutexLocker locker(&m_lock);
        ++m_lost;
        // Repeats still count: three losses for one reason give one message, and stored() then
        // reports 3.
        if (m_failing && reason == m_reason)
            return;
        m_failing = true;
        m_reason = reason;
        message = QStringLiteral("[CAP]    captures failing: ") + reason;
    }
    logLine(message);
    // Outside the lock: the record emits its change on this thread.
    tAlarmRecord::instance().Raise(alarmId(), eAlarmKind::CapturesFailed,
                                   QStringLiteral("Captures not stored: ") + reason);
}

void CaptureHealth::stored()
{
    ++m_storedTotal;
    QString message;
    {
        QMutexLocker locker(&m_lock);
        if (!m_failing)
            return;
        message = QStringLiteral("[CAP]    captures stored again after %1 lost scan(s)").arg(m_lost);
        m_failing = false;
        m_reason.clear();
        // The next run of failures counts from zero; m_failedTotal keeps the overall figure.
        m_lost = 0;
    }
    logLine(message);
    tAlarmRecord::instance().Clear(alarmId());
}

bool CaptureHealth::failing() const
{
    QMutexLocker locker(&m_lock);
    return m_failing;
}
