// Clients of the web view for the tests: one plain HTTP exchange over a TCP
// socket, for requests a well-behaved client library would tidy up before
// sending (encoded dot segments, odd methods, overlong paths).
#pragma once

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QtTest>

struct RawReply
{
    int status = 0; // 0: no status line came back
    QByteArray head;
    QByteArray body;
};

// Sends `method target` as written, with "Connection: close", and reads the
// reply until the server closes.
inline RawReply rawRequest(quint16 port, const QByteArray& method, const QByteArray& target, int timeoutMs = 20000)
{
    RawReply reply;
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(timeoutMs))
        return reply;
    socket.write(method + ' ' + target + " HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n");
    QByteArray all;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        if (socket.waitForReadyRead(100))
            all += socket.readAll();
        if (socket.state() != QAbstractSocket::ConnectedState) {
            all += socket.readAll();
            break;
        }
    }
    const int end = all.indexOf("\r\n\r\n");
    reply.head = end < 0 ? all : all.left(end);
    reply.body = end < 0 ? QByteArray() : all.mid(end + 4);
    const QList<QByteArray> status = all.left(all.indexOf("\r\n")).split(' ');
    if (status.size() >= 2 && status.at(0).startsWith("HTTP/"))
        reply.status = status.at(1).toInt();
    return reply;
}
