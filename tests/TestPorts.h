#pragma once

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

// A TCP port nobody listens on right now.
inline quint16 freeTcpPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::Any, 0);
    return probe.serverPort();
}

// Reads one "\r\n"-ended line, processing events while it waits so that
// objects of this thread (and blocking queued calls into it) keep working.
inline QString readReplyLine(QTcpSocket& socket, int timeoutMs = 5000)
{
    (void)QTest::qWaitFor([&] { return socket.canReadLine() || socket.state() != QAbstractSocket::ConnectedState; },
                    timeoutMs);
    if (!socket.canReadLine())
        return QStringLiteral("<no line>");
    QByteArray line = socket.readLine();
    if (!line.endsWith("\r\n"))
        return QStringLiteral("<bad terminator>") + QString::fromUtf8(line);
    line.chop(2);
    return QString::fromUtf8(line);
}

inline bool connectTo(QTcpSocket& socket, quint16 port, int timeoutMs = 5000)
{
    socket.connectToHost(QHostAddress::LocalHost, port);
    (void)QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; }, timeoutMs);
    return socket.state() == QAbstractSocket::ConnectedState;
}
