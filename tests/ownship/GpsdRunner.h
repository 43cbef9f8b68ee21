// A real gpsd for a test: Debian's daemon in the foreground on a free TCP
// port, reading NMEA 0183 from two free UDP ports, as a ship's integrator runs
// it. It is the test's child (never detached) and is killed and reaped with
// the object.
#pragma once

#include "TestPorts.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QUdpSocket>
#include <QtTest>

inline quint16 freeUdpPort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress(QHostAddress::LocalHost), 0);
    return probe.localPort();
}

class GpsdRunner
{
public:
    GpsdRunner() : m_tcpPort(freeTcpPort()), m_udpPort(freeUdpPort()), m_aisPort(freeUdpPort())
    {
        while (m_aisPort == m_udpPort)
            m_aisPort = freeUdpPort();
    }
    ~GpsdRunner() { Stop(); }
    GpsdRunner(const GpsdRunner&) = delete;
    GpsdRunner& operator=(const GpsdRunner&) = delete;

    static QString Executable()
    {
        QString exe = QStandardPaths::findExecutable(QStringLiteral("gpsd"));
        if (exe.isEmpty())
            exe = QStandardPaths::findExecutable(QStringLiteral("gpsd"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
        return exe;
    }

    // Starts gpsd and waits until its TCP port answers; false (with a
    // warning) when it does not within `timeoutMs`.
    bool Start(int timeoutMs = 20000)
    {
        const QString exe = Executable();
        if (exe.isEmpty()) {
            qWarning("gpsd is not installed (scripts/install-deps.sh installs it)");
            return false;
        }
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.start(exe, {QStringLiteral("-N"), QStringLiteral("-n"), QStringLiteral("-S"),
                              QString::number(m_tcpPort), QStringLiteral("udp://127.0.0.1:%1").arg(m_udpPort),
                              QStringLiteral("udp://127.0.0.1:%1").arg(m_aisPort)});
        if (!m_process.waitForStarted(timeoutMs))
            return false;
        const bool up = QTest::qWaitFor(
            [this] {
                QTcpSocket probe;
                probe.connectToHost(QHostAddress::LocalHost, m_tcpPort);
                return probe.waitForConnected(200);
            },
            timeoutMs);
        if (!up)
            qWarning("gpsd did not listen on %u within %d ms", unsigned(m_tcpPort), timeoutMs);
        return up;
    }

    void Stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(10000);
    }

    quint16 TcpPort() const { return m_tcpPort; }
    // Own ship's NMEA 0183, and AIS: gpsd decodes AIS on a source of its
    // own (on one shared with HDT it stops reporting the heading).
    quint16 UdpPort() const { return m_udpPort; }
    quint16 AisPort() const { return m_aisPort; }

private:
    quint16 m_tcpPort;
    quint16 m_udpPort;
    quint16 m_aisPort;
    QProcess m_process;
};
