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

// Connects to the command port once it listens; false after `timeoutMs`.
inline bool connectWhenListening(QTcpSocket& socket, quint16 port, int timeoutMs = 15000)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        socket.abort();
        if (connectTo(socket, port, 500))
            return true;
        QTest::qWait(100);
    }
    return false;
}
