// The station's entry point: the desktop program and the unattended radar
// service are the same process.
#include "app/Config.h"
#include "app/HeadlessPlatform.h"
#include "app/tServiceHeartbeat.h"
#include "capture/MyImageThread.h"
#include "cmdport/MyRadarCommandThread.h"
#include "radarlink/GUIDemo.h"
#include "signalk/tSignalKApi.h"
#include "web/tWebServer.h"

#include <QApplication>
#include <QDebug>
#include <QIcon>
#include <QPixmap>
#include <QSplashScreen>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

namespace {

// Ends a worker's loop and its thread. The user-interface thread keeps
// handling events while it waits: a command may be waiting for it (a blocking
// queued call into the scanner panel) and could not finish otherwise.
template <typename Worker> void stopWorker(Worker* worker, QThread* thread)
{
    worker->stop();
    while (!thread->wait(20)) {
        // Asked again each pass: the thread's own event loop only starts
        // once the work loop has returned.
        thread->quit();
        QCoreApplication::processEvents();
    }
}

} // namespace

int main(int argc, char* argv[])
{
    selectHeadlessPlatformIfNeeded(argc, argv);
    QApplication app(argc, argv);

    QApplication::setWindowIcon(QIcon(dataDirectory() + QStringLiteral("brevant.ico")));

    ensureDataDirectories();
    ensureConfigFile();

    QPixmap* splashImage = new QPixmap(dataDirectory() + QStringLiteral("brevant_logo.png"));
    QSplashScreen* splash = new QSplashScreen(*splashImage);
    splash->show();
    app.processEvents();
    QTimer::singleShot(3500, splash, &QSplashScreen::close);

    GUIDemo* window = new GUIDemo(nullptr, Qt::WindowFlags());
    window->setWindowTitle(configTitle());

    qDebug() << "[RadarCmdPort]" << configCommandPort();
    qDebug().noquote() << "[RadarConfigFile]" << configFilePath();

    // Under systemd: ready once the command port has tried to listen, the
    // watchdog fed by this thread's event loop; nothing without systemd.
    tServiceHeartbeat heartbeat;

    auto* command = new MyRadarCommandThread();
    auto* commandThread = new QThread();
    command->moveToThread(commandThread);
    QObject::connect(command, &MyRadarCommandThread::listenFinished, &heartbeat,
                     &tServiceHeartbeat::commandPortStarted, Qt::QueuedConnection);
    QObject::connect(commandThread, &QThread::started, command, &MyRadarCommandThread::doWork);
    commandThread->start(QThread::InheritPriority);

    auto* image = new MyImageThread(scanStatusMap());
    auto* imageThread = new QThread();
    image->moveToThread(imageThread);
    QObject::connect(imageThread, &QThread::started, image, &MyImageThread::doWork);
    imageThread->start(QThread::InheritPriority);

    // Read-only web view beside the command port, when the configuration asks.
    tWebServer web;
    // The Signal K Radar API, on the web view's own port.
    tSignalKApi signalk;
    web.addExtension(QString::fromLatin1(tSignalKApi::kPrefix), &signalk);
    web.startFromConfig();

    QTimer::singleShot(2500, [window] {
        // A station that is only ever a console opens as one.
        if (configStartInConsole()) {
            window->ShowConsole();
            return;
        }
        window->show();
        window->showMinimized();
    });

    const int exitCode = app.exec();

    // Whatever ended the event loop (kill, restart, the window closed), the
    // service threads and running compositions finish before anything they
    // use goes: the command port reaches the window's image client, the image
    // thread the scan ring, a composition the status record and its files.
    web.stop();
    stopWorker(command, commandThread);
    stopWorker(image, imageThread);
    QThreadPool::globalInstance()->waitForDone();
    delete command;
    delete commandThread;
    delete image;
    delete imageThread;

    delete window;
    delete splash;
    delete splashImage;
    return exitCode;
}
