// The command port: a blocking TCP server on a thread of its own, one client
// at a time, one reply line per command.
#pragma once

#include <QObject>

#include <atomic>

class QHostAddress;
class QStringList;
class QTcpServer;
class QTcpSocket;

class MyRadarCommandThread : public QObject
{
    Q_OBJECT
public:
    explicit MyRadarCommandThread(QObject* parent = nullptr);
    ~MyRadarCommandThread() override;

public slots:
    // Runs until the service is killed or restarted, or until stopped; returns
    // at once when the port cannot be opened.
    void doWork();
    // Called directly from another thread (the work loop never reads its event
    // queue): the loop ends within one short poll and closes its sockets.
    void stop();

    // Clients accepted since the start, for monitoring.
    static quint64 clientsServed();
    // Whether `peer` may use the port under the allow list `allowed`
    // (addresses and CIDR ranges; an empty list allows everyone). An entry
    // that is neither matches nobody.
    static bool allowed(const QHostAddress& peer, const QStringList& allowed);

signals:
    // The port is open (true), or could not be opened (false); emitted once,
    // from the command thread, before the first client is served.
    void listenFinished(bool listening);

private:
    // Serves one accepted client until it leaves, goes stale or ends the
    // service; returns false when the service has ended.
    bool serve(QTcpSocket* client);
    // Waits up to the read wait for data, in short slices so that a stop is seen.
    bool waitForData(QTcpSocket* client);

    QTcpServer* m_server = nullptr;
    std::atomic<bool> m_stopping{false};
};
