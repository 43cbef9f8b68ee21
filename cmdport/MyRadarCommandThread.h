// The command port: a blocking TCP server on a thread of its own, one client
// at a time, one reply line per command.
#pragma once

#include <QObject>

class QTcpServer;

class MyRadarCommandThread : public QObject
{
    Q_OBJECT
public:
    explicit MyRadarCommandThread(QObject* parent = nullptr);
    ~MyRadarCommandThread() override;

public slots:
    // Runs until the service is killed or restarted; returns at once when the
    // port cannot be opened.
    void doWork();

private:
    QTcpServer* m_server = nullptr;
};
