// The real executable, started as the service is started: in a fresh working
// directory, without a display.
#include "TestDataRoot.h"
#include "StationProcess.h"

#include <QDate>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>

class tst_Startup : public QObject
{
    Q_OBJECT
private slots:
    void firstStartServesAndKillEndsIt();
    void restartLeavesANewProcessInTheSameDirectory();
    void portTakenKeepsRunning();

private:
    static QString logText(const QString& dataDir)
    {
        QFile file(dataDir + "Log_Radar_" + QDate::currentDate().toString("yyyy-MM-dd") + "_0.txt");
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll());
    }
    static QString command(QTcpSocket& socket, const QByteArray& text)
    {
        socket.write(text + "\r\n");
        return readReplyLine(socket);
    }
};

void tst_Startup::firstStartServesAndKillEndsIt()
{
    TestDataRoot root;
    QVERIFY(!QFileInfo::exists(root.dataDir()));
    // Default port unless this machine already uses it.
    const quint16 port = 50401;
    {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::Any, port))
            QSKIP("port 50401 is in use on this machine");
    }
    QProcess station;
    startStation(station, root.path(), QString(), QProcess::MergedChannels);
    QVERIFY(station.waitForStarted(5000));

    QTcpSocket socket;
    QVERIFY(connectWhenListening(socket, port));
    QCOMPARE(readReplyLine(socket), QStringLiteral("[Radar cpp Server:]"));

    // The data directory, today's capture directory and the default file exist.
    QVERIFY(QFileInfo(root.configPath()).isFile());
    QVERIFY(QFileInfo(root.path() + "/data/radar/" + QDate::currentDate().toString("yyyy-MM-dd")).isDir());

    QVERIFY(command(socket, "get health").startsWith("{\"status\":\"ERR\",\"timestamp\":"));
    const QString state = command(socket, "get radar.state");
    QVERIFY2(state.contains("\"range\":1852,\"range_text\":\"1nm\",\"power\":1,\"power_mode\":\"connect\""),
             qPrintable(state));
    QCOMPARE(command(socket, "set radar kill"), QStringLiteral("OK radar.kill"));

    QVERIFY(station.waitForFinished(10000));
    QCOMPARE(station.exitStatus(), QProcess::NormalExit);
    QCOMPARE(station.exitCode(), 0);
    const QString log = logText(root.dataDir());
    QVERIFY(log.contains("[Cmd]    listening OK"));
    QVERIFY(log.contains("[Cmd]    command port client connected"));
    QVERIFY(log.endsWith("[Cmd]    radar service terminated (killed)\n\n"));
    const QString console = QString::fromUtf8(station.readAll());
    QVERIFY2(console.contains("[RadarCmdPort] 50401"), qPrintable(console));
    QVERIFY(console.contains("[CMD] set radar kill"));
}

void tst_Startup::restartLeavesANewProcessInTheSameDirectory()
{
    TestDataRoot root;
    const quint16 port = freeTcpPort();
    root.writeConfig("radar_command_port=" + QByteArray::number(port) + "\n");
    QProcess station;
    startStation(station, root.path(), QString(), QProcess::MergedChannels);
    QVERIFY(station.waitForStarted(5000));

    QTcpSocket socket;
    QVERIFY(connectWhenListening(socket, port));
    QCOMPARE(readReplyLine(socket), QStringLiteral("[Radar cpp Server:]"));
    QCOMPARE(command(socket, "set radar restart"), QStringLiteral("{\"status\":\"RESTARTING\"}"));
    QVERIFY(station.waitForFinished(10000));
    QCOMPARE(station.exitCode(), 0);

    // The new instance serves the same port from the same data root.
    QTcpSocket again;
    QVERIFY(connectWhenListening(again, port));
    QCOMPARE(readReplyLine(again), QStringLiteral("[Radar cpp Server:]"));
    QCOMPARE(command(again, "set radar kill"), QStringLiteral("OK radar.kill"));

    QTRY_VERIFY_WITH_TIMEOUT(logText(root.dataDir()).contains("[Cmd]    radar service terminated (killed)"), 10000);
    const QString log = logText(root.dataDir());
    QVERIFY(log.contains("[Cmd]    radar service restarting (self-spawned)"));
    QCOMPARE(log.count("[Cmd]    listening OK"), 2);
    // Let the detached process finish before its directory goes away.
    QTest::qWait(1000);
}

void tst_Startup::portTakenKeepsRunning()
{
    TestDataRoot root;
    QTcpServer blocker;
    QVERIFY(blocker.listen(QHostAddress::Any, 0));
    root.writeConfig("radar_command_port=" + QByteArray::number(blocker.serverPort()) + "\n");
    QProcess station;
    startStation(station, root.path(), QString(), QProcess::MergedChannels);
    QVERIFY(station.waitForStarted(5000));
    QTRY_VERIFY_WITH_TIMEOUT(logText(root.dataDir()).contains("[Cmd]    listen FAILED"), 15000);
    QTest::qWait(500);
    QCOMPARE(station.state(), QProcess::Running);
    station.kill();
    station.waitForFinished(5000);
}

QTEST_GUILESS_MAIN(tst_Startup)
#include "tst_startup.moc"
