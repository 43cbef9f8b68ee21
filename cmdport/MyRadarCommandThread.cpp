#include "cmdport/MyRadarCommandThread.h"

#include "app/Config.h"
#include "app/LogFile.h"
#include "cmdport/CommandDispatcher.h"

#include <QDateTime>
#include <QDebug>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace {
const int kAcceptPollMs = 500;
const int kGreetingWaitMs = 1000;
const int kReadWaitMs = 3000;
const int kReplyWaitMs = 3000;
const qint64 kStaleLimitMs = 60000;
const char kGreeting[] = "[Radar cpp Server:]\r\n";
} // namespace

MyRadarCommandThread::MyRadarCommandThread(QObject* parent) : QObject(parent) {}

MyRadarCommandThread::~MyRadarCommandThread()
{
    delete m_server;
}

void MyRadarCommandThread::doWork()
{
    const int port = configCommandPort();
    qDebug() << "[RadarCmd] starting on port" << port;

    m_server = new QTcpServer();
    // Ports that do not fit in 16 bits are refused rather than wrapped onto an
    // unrelated port.
    if (port > 65535 || !m_server->listen(QHostAddress::Any, quint16(port))) {
        logLine(QStringLiteral("[Cmd]    listen FAILED"), true);
        return;
    }
    logLine(QStringLiteral("[Cmd]    listening OK"), true);

    for (;;) {
        if (!m_server->waitForNewConnection(kAcceptPollMs))
            continue;
        QTcpSocket* client = m_server->nextPendingConnection();
        if (!client)
            continue;
        logLine(QStringLiteral("[Cmd]    command port client connected"), true);

        client->write(kGreeting);
        client->flush();
        client->waitForBytesWritten(kGreetingWaitMs);
        qint64 lastReceived = QDateTime::currentMSecsSinceEpoch();

        while (client->state() == QAbstractSocket::ConnectedState) {
            if (client->waitForReadyRead(kReadWaitMs)) {
                const QByteArray bytes = client->readAll();
                lastReceived = QDateTime::currentMSecsSinceEpoch();
                if (bytes.isEmpty())
                    continue;
                bool ended = false;
                const QString reply = CommandPort::dispatchCommand(bytes, client, m_server, &ended);
                if (ended) {
                    // Without an event loop on this thread a deferred delete
                    // would never run.
                    delete client;
                    return;
                }
                client->write(reply.toUtf8() + "\r\n");
                client->flush();
                client->waitForBytesWritten(kReplyWaitMs);
            } else if (QDateTime::currentMSecsSinceEpoch() - lastReceived > kStaleLimitMs) {
                logLine(QStringLiteral("[Cmd]    command port client stale >60s, killing connection"), true);
                if (client->state() != QAbstractSocket::UnconnectedState)
                    client->disconnectFromHost();
                break;
            }
        }
        logLine(QStringLiteral("[Cmd]    client disconnected"), true);
        delete client;
    }
}
