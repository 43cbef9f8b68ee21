#include "cmdport/MyRadarCommandThread.h"

#include "app/Config.h"
#include "app/LogFile.h"
#include "cmdport/CommandDispatcher.h"

#include <QDateTime>
#include <QDebug>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QPair>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>

namespace {
const int kAcceptPollMs = 500;
const int kGreetingWaitMs = 1000;
const int kReadWaitMs = 3000;
const int kStopPollMs = 100;
const qint64 kStaleLimitMs = 60000;
// Sent with the reply line end.
const char kGreeting[] = "[Radar cpp Server:]";
} // namespace

MyRadarCommandThread::MyRadarCommandThread(QObject* parent) : QObject(parent) {}

MyRadarCommandThread::~MyRadarCommandThread()
{
    delete m_server;
}

void MyRadarCommandThread::stop()
{
    m_stopping = true;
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
        emit listenFinished(false);
        return;
    }
    logLine(QStringLiteral("[Cmd]    listening OK"), true);
    emit listenFinished(true);

    while (!m_stopping) {
        // One wake-up of the server accepts every connection queued at that
        // moment; all of them are served before waiting for a new one, or
        // they would sit unanswered until yet another client arrives.
        if (!m_server->hasPendingConnections() && !m_server->waitForNewConnection(kAcceptPollMs))
            continue;
        QTcpSocket* client = m_server->nextPendingConnection();
        if (!client)
            continue;
        if (!allowed(client->peerAddress(), configCommandAllow())) {
            logLine(QStringLiteral("[Cmd]    refused command port client %1: not in radar_command_allow")
                        .arg(CommandPort::peerText(client)),
                    true);
            client->abort();
            delete client;
            continue;
        }
        if (!serve(client))
            return;
    }
    m_server->close();
}

namespace {
std::atomic<quint64> servedClients{0};
} // namespace

quint64 MyRadarCommandThread::clientsServed()
{
    return servedClients.load();
}

bool MyRadarCommandThread::allowed(const QHostAddress& peer, const QStringList& allowed)
{
    if (allowed.isEmpty())
        return true;
    // A peer of IPv4 reaches the dual-stack port as an IPv4-mapped address.
    bool isV4 = false;
    const quint32 v4 = peer.toIPv4Address(&isV4);
    const QHostAddress address = isV4 ? QHostAddress(v4) : peer;
    for (const QString& entry : allowed) {
        const QPair<QHostAddress, int> subnet = QHostAddress::parseSubnet(
            entry.contains(QLatin1Char('/')) ? entry
                                             : entry + (entry.contains(QLatin1Char(':')) ? QStringLiteral("/128")
                                                                                         : QStringLiteral("/32")));
        if (subnet.first.isNull())
            continue;
        if (address.isInSubnet(subnet))
            return true;
    }
    return false;
}

bool MyRadarCommandThread::serve(QTcpSocket* client)
{
    ++servedClients;
    const QString peer = CommandPort::peerText(client);
    logLine(QStringLiteral("[Cmd]    command port client connected from %1").arg(peer), true);

    CommandPort::writeReply(client, QString::fromLatin1(kGreeting), kGreetingWaitMs);
    qint64 lastReceived = QDateTime::currentMSecsSinceEpoch();

    while (client->state() == QAbstractSocket::ConnectedState && !m_stopping) {
        if (waitForData(client)) {
            const QByteArray bytes = client->readAll();
            lastReceived = QDateTime::currentMSecsSinceEpoch();
            if (bytes.isEmpty())
                continue;
            // Who changed what is in the log: every set, with its peer.
            const QString command = QString::fromUtf8(bytes.constData(), bytes.size()).trimmed();
            if (command.startsWith(QLatin1String("set ")))
                logLine(QStringLiteral("[Cmd]    %1: %2").arg(peer, CommandPort::echoText(command)), true);
            bool ended = false;
            const QString reply = CommandPort::dispatchCommand(bytes, client, m_server, &ended);
            if (ended) {
                // Without an event loop on this thread a deferred delete
                // would never run.
                delete client;
                return false;
            }
            CommandPort::writeReply(client, reply, CommandPort::kReplyWaitMs);
        } else if (m_stopping) {
            break;
        } else if (QDateTime::currentMSecsSinceEpoch() - lastReceived > kStaleLimitMs) {
            logLine(QStringLiteral("[Cmd]    command port client stale >60s, killing connection"), true);
            if (client->state() != QAbstractSocket::UnconnectedState)
                client->disconnectFromHost();
            break;
        }
    }
    logLine(QStringLiteral("[Cmd]    client disconnected (%1)").arg(peer), true);
    delete client;
    return true;
}

bool MyRadarCommandThread::waitForData(QTcpSocket* client)
{
    QElapsedTimer waited;
    waited.start();
    while (!m_stopping && client->state() == QAbstractSocket::ConnectedState) {
        const qint64 left = kReadWaitMs - waited.elapsed();
        if (left <= 0)
            return false;
        if (client->waitForReadyRead(int(std::min<qint64>(left, kStopPollMs))))
            return true;
    }
    // The peer may have closed with its last data already read in.
    return client->bytesAvailable() > 0;
}
