// Notices a radar that transmits but sends no video: no spoke for two
// rotation periods while the radar reports transmit. Spokes are counted on the
// library's thread (an atomic store); the check runs on a timer on the
// user-interface thread and reports only changes.
#pragma once

#include "alarms/MonotonicClock.h"

#include <QObject>
#include <QTimer>

#include <atomic>

class tVideoLossWatch : public QObject
{
    Q_OBJECT
public:
    explicit tVideoLossWatch(tMonotonicClock clock = SteadyClock(), QObject* parent = nullptr);

    // Library thread.
    void SpokeArrived();
    // User-interface thread.
    void SetTransmitting(bool transmitting);
    void SetRpm(int rpm);
    // A connection made or ended: nothing known, nothing lost.
    void Reset();
    bool Lost() const { return m_lost; }
    // Two rotation periods at the last rpm reported (24 rpm when none).
    qint64 Limit_ms() const;

public slots:
    // Run by the timer every quarter second; callable at any time.
    void Check();

signals:
    void VideoLostChanged(bool lost);

private:
    tMonotonicClock m_clock;
    std::atomic<qint64> m_lastSpoke_ms{0};
    qint64 m_transmitSince_ms = 0;
    bool m_transmitting = false;
    int m_rpm = 0;
    bool m_lost = false;
    QTimer m_timer;
};
