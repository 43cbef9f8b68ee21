#include "service/SystemdNotify.h"

#include <QProcessEnvironment>
#include <QtGlobal>

#ifdef STATION_HAVE_SYSTEMD
#include <systemd/sd-daemon.h>
#endif

namespace SystemdNotify {

bool active()
{
#ifdef STATION_HAVE_SYSTEMD
    return !qEnvironmentVariableIsEmpty("NOTIFY_SOCKET");
#else
    return false;
#endif
}

void send(const QString& assignments)
{
#ifdef STATION_HAVE_SYSTEMD
    if (active())
        sd_notify(0, assignments.toUtf8().constData());
#else
    Q_UNUSED(assignments);
#endif
}

qint64 watchdogIntervalMs()
{
#ifdef STATION_HAVE_SYSTEMD
    uint64_t usec = 0;
    if (sd_watchdog_enabled(0, &usec) > 0)
        return qint64(usec / 1000);
#endif
    return 0;
}

QProcessEnvironment successorEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Unset, the successor takes WATCHDOG_USEC as its own; left as it is, it
    // names this process and the successor would never feed the watchdog.
    environment.remove(QStringLiteral("WATCHDOG_PID"));
    return environment;
}

void handOver(qint64 pid)
{
    if (pid > 0)
        send(QStringLiteral("MAINPID=%1").arg(pid));
}

} // namespace SystemdNotify
