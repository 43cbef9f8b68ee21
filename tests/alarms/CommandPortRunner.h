// The command port on a thread of its own, as the station runs it, for the
// tests that drive a main window and ask the port what it lists.
#pragma once

#include "app/Config.h"
#include "app/LogFile.h"
#include "cmdport/MyRadarCommandThread.h"
#include "TestDataRoot.h"
#include "TestPorts.h"

#include <QFile>
#include <QTcpSocket>
#include <QThread>

struct tCommandPortRunner
{
    MyRadarCommandThread* worker = nullptr;
    QThread* thread = nullptr;
    quint16 port = 0;

    // Serves on a free port, named in `root`'s configuration file with no
    // radar to connect to by itself; `moreConfig` are further lines of it.
    // Everything is written before the port starts: the port reads the file
    // as it starts.
    void StartOnFreePort(const TestDataRoot& root, const QByteArray& moreConfig = {})
    {
        port = freeTcpPort();
        root.writeConfig("tolvik_radar=\nradar_command_port=" + QByteArray::number(port) + "\n" + moreConfig);
        ensureDataDirectories();
        Start();
    }

    // One command and its one-line reply, after the greeting.
    QString Ask(const QByteArray& command) const
    {
        QTcpSocket socket;
        if (!connectTo(socket, port, 10000))
            return QStringLiteral("<no connection>");
        readReplyLine(socket, 10000);
        socket.write(command + "\r\n");
        return readReplyLine(socket, 10000);
    }

    void Start()
    {
        worker = new MyRadarCommandThread;
        thread = new QThread;
        worker->moveToThread(thread);
        QObject::connect(thread, &QThread::started, worker, &MyRadarCommandThread::doWork);
        thread->start();
    }

    // False when the thread did not end within half a minute.
    bool Stop()
    {
        worker->stop();
        thread->quit();
        const bool ended = thread->wait(30000);
        delete worker;
        delete thread;
        worker = nullptr;
        thread = nullptr;
        return ended;
    }
};

// The whole service log as written so far.
inline QString ServiceLogText()
{
    QFile file(logFilePath());
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}
