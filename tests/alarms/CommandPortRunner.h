// The command port on a thread of its own, as the station runs it, for the
// tests that drive a main window and ask the port what it lists.
#pragma once

#include "app/LogFile.h"
#include "cmdport/MyRadarCommandThread.h"

#include <QFile>
#include <QThread>

struct tCommandPortRunner
{
    MyRadarCommandThread* worker = nullptr;
    QThread* thread = nullptr;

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
