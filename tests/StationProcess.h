// Starts the real station executable as the unattended service is started:
// in a given working directory (its data root), on a machine without a screen.
#pragma once

#include "TestPorts.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>

inline void startStation(QProcess& process, const QString& workingDirectory, const QString& scenario = QString(),
                         QProcess::ProcessChannelMode channels = QProcess::ForwardedErrorChannel)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // No display and no platform chosen: the program must pick offscreen itself.
    env.remove("QT_QPA_PLATFORM");
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    if (!scenario.isEmpty())
        env.insert("QRV_SIM_SCENARIO", scenario);
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(workingDirectory);
    process.setProcessChannelMode(channels);
    process.start(QStringLiteral(RADARSTATION_EXE), QStringList());
}

// How long a sanitizer build of the station may take to start listening on a
// loaded machine (a load of 27 on two cores has been seen to need 33 s).
constexpr int kStationStartLimitMs = 120000;
// How long it may take to end after "set radar kill": leak checking at exit
// is slow under load too.
constexpr int kStationExitLimitMs = 180000;

// Connects to the command port once it listens; false after `timeoutMs`, with
// a warning that says what was waited for.
inline bool connectWhenListening(QTcpSocket& socket, quint16 port, int timeoutMs = kStationStartLimitMs)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        socket.abort();
        if (connectTo(socket, port, 500))
            return true;
        QTest::qWait(100);
    }
    qWarning("gave up after %lld ms waiting for the station to listen on command port %u", qint64(timer.elapsed()),
             unsigned(port));
    return false;
}

// Waits for the station process to end; false after `timeoutMs`, with a warning.
inline bool waitForStationExit(QProcess& process, int timeoutMs = kStationExitLimitMs)
{
    if (process.state() == QProcess::NotRunning || process.waitForFinished(timeoutMs))
        return true;
    qWarning("gave up after %d ms waiting for the station (pid %lld) to exit", timeoutMs, qint64(process.processId()));
    return false;
}
