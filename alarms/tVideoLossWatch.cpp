/*
 * Compares the age of the last spoke with a limit that follows the antenna's speed. Spokes only
 * store a time; a timer, a transmit report or a reset runs the comparison, and only a change is
 * emitted.
 */
#include "alarms/tVideoLossWatch.h"

#include <algorithm>
#include <utility>

tVideoLossWatch::tVideoLossWatch(tMonotonicClock clock, QObject* parent) : QObject(parent), m_clock(std::move(clock))
{
    connect(&m_timer, &QTimer::timeout, this, &tVideoLossWatch::Check);
    m_timer.start(250);
}

void tVideoLossWatch::SpokeArrived()
{
    m_lastSpoke_ms.store(m_clock(), std::memory_order_relaxed);
}

void tVideoLossWatch::SetTransmitting(bool transmitting)
{
    // Only the step into transmit sets the start. Repeated transmit reports would otherwise keep
    // moving it forward and hide missing video.
    if (transmitting && !m_transmitting)
        m_transmitSince_ms = m_clock();
    m_transmitting = transmitting;
    Check();
}

void tVideoLossWatch::SetRpm(int rpm)
{
    m_rpm = rpm;
}

void tVideoLossWatch::Reset()
{
    m_transmitting = false;
    m_rpm = 0;
    Check();
}

qint64 tVideoLossWatch::Limit_ms() const
{
    // The fallback also keeps zero out of the division: 24 rpm gives 120000 / 24 = 5000 ms, 48 rpm
    // gives 2500 ms.
    const int rpm = m_rpm > 0 ? m_rpm : 24;
    return 2 * 60000 / rpm;
}

void tVideoLossWatch::Check()
{
    bool lost = false;
    if (m_transmitting) {
        // The clock starts when transmission does: a radar just switched to
        // transmit has had no chance to send a spoke yet.
        const qint64 last = std::max(m_lastSpoke_ms.load(std::memory_order_relaxed), m_transmitSince_ms);
        lost = m_clock() - last > Limit_ms();
    }
    if (lost == m_lost)
        return;
    m_lost = lost;
    emit VideoLostChanged(lost);
}
