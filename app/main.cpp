// The station's entry point: the desktop program and the unattended radar
// service are the same process.
#include "app/Config.h"
#include "app/HeadlessPlatform.h"
#include "capture/MyImageThread.h"
#include "cmdport/MyRadarCommandThread.h"
#include "radarlink/GUIDemo.h"

#include <QApplication>
#include <QDebug>
#include <QIcon>
#include <QPixmap>
#include <QSplashScreen>
#include <QThread>
#include <QTimer>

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

    // The service threads are never stopped: the process ends with them.
    auto* command = new MyRadarCommandThread();
    auto* commandThread = new QThread();
    command->moveToThread(commandThread);
    QObject::connect(commandThread, &QThread::started, command, &MyRadarCommandThread::doWork);
    commandThread->start(QThread::InheritPriority);

    auto* image = new MyImageThread(scanStatusMap());
    auto* imageThread = new QThread();
    image->moveToThread(imageThread);
    QObject::connect(imageThread, &QThread::started, image, &MyImageThread::doWork);
    imageThread->start(QThread::InheritPriority);

    QTimer::singleShot(2500, [window] {
        window->show();
        window->showMinimized();
    });

    const int exitCode = app.exec();

    delete window;
    delete splash;
    delete splashImage;
    return exitCode;
}
