/*
 * Compares the age of the newest report with the timeout, on a quarter-second timer that runs only
 * while connected, and emits only changes.
 */
#include "alarms/tLinkWatch.h"

tLinkWatch::tLinkWatch(QObject* parent) : QObject(parent)
{
    m_clock.start();
    connect(&m_timer, &QTimer::timeout, this, [this] { Evaluate(Now_ms()); });
    m_timer.setInterval(250);
}

void tLinkWatch::SetConnected(bool connected)
{
    m_connected = connected;
    // A connection is given the whole timeout for its first report.
    m_lastReport_ms.store(Now_ms());
    if (connected)
        m_timer.start();
    else
        m_timer.stop();
    // The timer may just have stopped, so this call is what clears a loss still showing.
    Evaluate(Now_ms());
}

void tLinkWatch::Evaluate(int64_t now_ms)
{
    // An age of exactly 5000 ms still passes; 5001 is lost.
    const bool lost = m_connected && now_ms - m_lastReport_ms.load() > kTimeout_ms;
    if (lost == m_lost)
        return;
    m_lost = lost;
    emit LostChanged(lost);
}
