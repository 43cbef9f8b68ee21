/*
 * Reports the station's state to systemd from two timers, neither of which starts when systemd is
 * not listening. The watchdog timer ticks from construction on. The status timer stays silent
 * until commandPortStarted has sent the ready message, after which it sends the text only when it
 * differs from m_lastStatus.
 */
#include "app/tServiceHeartbeat.h"

#include "capture/CaptureHealth.h"
#include "cmdport/CommandDispatcher.h"
#include "cmdport/tRadarStatus.h"
#include "service/SystemdNotify.h"

namespace {
// How often the status line is composed; it is sent only when it changed.
const int kStatusPollMs = 2000;
} // namespace

tServiceHeartbeat::tServiceHeartbeat(QObject* parent) : QObject(parent)
{
    if (!SystemdNotify::active())
        return;
    // Half the interval systemd asked for, as it advises: one late tick of a
    // busy loop must not be taken for a hung one.
    const qint64 intervalMs = SystemdNotify::watchdogIntervalMs();
    if (intervalMs > 0) {
        // 30000 ms gives a tick every 15000. An interval of 1 would halve to 0, which makes a
        // QTimer fire on every pass of the event loop, hence the lower bound.
        m_watchdog.setInterval(int(qMax<qint64>(1, intervalMs / 2)));
        connect(&m_watchdog, &QTimer::timeout, this, [] { SystemdNotify::send(QStringLiteral("WATCHDOG=1")); });
        m_watchdog.start();
    }
    m_status.setInterval(kStatusPollMs);
    connect(&m_status, &QTimer::timeout, this, &tServiceHeartbeat::sendStatusIfChanged);
    m_status.start();
}

QString tServiceHeartbeat::statusText()
{
    const tRadarStatus status = tRadarStatus::snapshot();
    const CaptureHealth& capture = CaptureHealth::instance();
    QString radar;
    // Health is asked first: a serial without it reads as "radar 123 not connected".
    if (status.health)
        radar = QStringLiteral("radar %1 %2").arg(status.serial, CommandPort::powerModeText(status.power));
    else if (!status.serial.isEmpty())
        radar = QStringLiteral("radar %1 not connected").arg(status.serial);
    else
        radar = QStringLiteral("no radar connected");
    const auto stored = capture.storedTotal();
    QString text = QStringLiteral("%1, %2 %3 stored").arg(radar).arg(stored).arg(stored == 1 ? "scan" : "scans");
    if (capture.failing())
        text += QStringLiteral(", captures failing");
    return text;
}

void tServiceHeartbeat::commandPortStarted(bool listening)
{
    if (m_ready)
        return;
    m_ready = true;
    m_lastStatus = statusText();
    // The note is left out of m_lastStatus, so it stays on show until the radar or capture text
    // changes.
    const QString port = listening ? QStringLiteral("") : QStringLiteral(" (command port not listening)");
    SystemdNotify::send(QStringLiteral("READY=1\nSTATUS=%1%2").arg(m_lastStatus, port));
}

void tServiceHeartbeat::sendStatusIfChanged()
{
    // m_lastStatus is still empty then, so a poll would send a status ahead of READY=1.
    if (!m_ready)
        return;
    const QString text = statusText();
    if (text == m_lastStatus)
        return;
    m_lastStatus = text;
    SystemdNotify::send(QStringLiteral("STATUS=") + text);
}
