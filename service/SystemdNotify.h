// Talks to systemd when it started the station as a notify service: readiness,
// status text, the watchdog's heartbeat and stopping. Without systemd (a
// desktop, Windows, a test) every call does nothing.
#pragma once

#include <QString>

class QProcessEnvironment;

namespace SystemdNotify {

// True when the station was started by a service manager that listens for
// notifications (NOTIFY_SOCKET is set).
bool active();

// Sends one or more newline-separated assignments ("READY=1", "STATUS=…").
void send(const QString& assignments);

// The watchdog interval systemd asked for, in milliseconds; 0 when none.
qint64 watchdogIntervalMs();

// The environment a successor process (a restart of the station) starts with:
// the watchdog belongs to whichever process systemd takes as the main one, so
// it must not stay tied to this process's PID.
QProcessEnvironment successorEnvironment();

// Tells systemd that `pid`, started by this process, is now the service's main
// process, so that this process may end without the service ending with it.
void handOver(qint64 pid);

} // namespace SystemdNotify
