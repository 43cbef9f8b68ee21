// The real executable, started as the service is started: in a fresh working
// directory, without a display.
#include "TestDataRoot.h"
#include "StationProcess.h"

#include <QDate>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>

// Starts the station in a fresh data root per test and checks what it leaves behind: the default
// config, the log, the console output and the exit code. The tests share no state, since each has
// its own root and process. The usual path is to write a config with a chosen port, start the
// process, connect, read the greeting and only then exchange commands, because the greeting would
// otherwise be taken for a reply.
class tst_Startup : public QObject
{
    Q_OBJECT
private slots:
    void firstStartWritesTheDefaults();
    void firstStartServesAndKillEndsIt();
    void restartLeavesANewProcessInTheSameDirectory();
    void portTakenKeepsRunning();

private:
    // An absent file reads as an empty string, so this can be polled before the station has
    // created its log.
    static QString logText(const QString& dataDir)
    {
        QFile file(dataDir + "Log_Radar_" + QDate::currentDate().toString("yyyy-MM-dd") + "_0.txt");
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll());
    }
    // The restarted instance is detached, so there is no handle to wait on: it
    // is found by its working directory where the system shows that (this test
    // process works there too and is left out).
    static bool waitUntilNoProcessWorksIn(const QString& dir)
    {
        // Made canonical because the working directories read below are resolved too; a symbolic
        // link in the root's path would otherwise prevent a match.
        const QString canonical = QFileInfo(dir).canonicalFilePath();
        return QTest::qWaitFor(
            [&] {
                // The pattern keeps the entries that start with a digit, which are the process
                // directories. Without /proc the list is empty and the wait ends at once with
                // true.
                const QStringList pids = QDir(QStringLiteral("/proc")).entryList({QStringLiteral("[0-9]*")}, QDir::Dirs);
                const QString self = QString::number(QCoreApplication::applicationPid());
                for (const QString& pid : pids)
                    if (pid != self && QFileInfo(QStringLiteral("/proc/") + pid + QStringLiteral("/cwd")).canonicalFilePath() == canonical)
                        return false;
                return true;
            },
            kStationExitLimitMs);
    }
    static QString command(QTcpSocket& socket, const QByteArray& text)
    {
        socket.write(text + "\r\n");
        return readReplyLine(socket);
    }
};

void tst_Startup::firstStartWritesTheDefaults()
{
    TestDataRoot root;
    QVERIFY(!QFileInfo::exists(root.dataDir()));
    QProcess station;
    startStation(station, root.path(), QString(), QProcess::MergedChannels);
    QVERIFY(station.waitForStarted(5000));

    // Whether the default port can be opened depends on this machine (another
    // suite may hold it), so only the attempt is waited for, never a client.
    QTRY_VERIFY2_WITH_TIMEOUT(logText(root.dataDir()).contains("[Cmd]    listen"),
                              "the log line of the command port's listen attempt", kStationStartLimitMs);
    // The config is opened once without retry, so the defaults have to be on disk by the time the
    // listen attempt is logged.
    QFile config(root.configPath());
    QVERIFY(config.open(QIODevice::ReadOnly));
    // The line breaks on both sides make the whole line match, so a longer number such as 504010
    // would not pass.
    QVERIFY(config.readAll().contains("\nradar_command_port=50401\n"));
    QVERIFY(QFileInfo(root.path() + "/data/radar/" + QDate::currentDate().toString("yyyy-MM-dd")).isDir());
    // peek leaves the output in the buffer, so each try searches it from the start; reading it
    // away could split the wanted text between two tries.
    QTRY_VERIFY2_WITH_TIMEOUT(QString::fromUtf8(station.peek(1 << 20)).contains("[RadarCmdPort] 50401"),
                              "the default command port on the console", 10000);
    station.kill();
    QVERIFY(waitForStationExit(station));
}

void tst_Startup::firstStartServesAndKillEndsIt()
{
    TestDataRoot root;
    // Only the port is configured (on one nobody uses); everything else is defaulted.
    const quint16 port = freeTcpPort();
    root.writeConfig("radar_command_port=" + QByteArray::number(port) + "\n");
    QProcess station;
    startStation(station, root.path(), QString(), QProcess::MergedChannels);
    QVERIFY(station.waitForStarted(5000));

    QTcpSocket socket;
    QVERIFY(connectWhenListening(socket, port));
    QCOMPARE(readReplyLine(socket), QStringLiteral("[Radar cpp Server:]"));

    QVERIFY(QFileInfo(root.path() + "/data/radar/" + QDate::currentDate().toString("yyyy-MM-dd")).isDir());

    QVERIFY(command(socket, "get health").startsWith("{\"status\":\"ERR\",\"timestamp\":"));
    const QString state = command(socket, "get radar.state");
    // No radar is configured here, so the state shows power code 1 with mode "connect"; the range
    // of 1852 m is one nautical mile.
    QVERIFY2(state.contains("\"range\":1852,\"range_text\":\"1nm\",\"power\":1,\"power_mode\":\"connect\""),
             qPrintable(state));
    QCOMPARE(command(socket, "set radar kill"), QStringLiteral("OK radar.kill"));

    QVERIFY(waitForStationExit(station));
    QCOMPARE(station.exitStatus(), QProcess::NormalExit);
    QCOMPARE(station.exitCode(), 0);
    const QString log = logText(root.dataDir());
    QVERIFY(log.contains("[Cmd]    listening OK"));
    QVERIFY(log.contains("[Cmd]    command port client connected"));
    // The log is read after the exit, so this also checks that nothing follows the termination
    // line.
    QVERIFY(log.endsWith("[Cmd]    radar service terminated (killed)\n\n"));
    const QString console = QString::fromUtf8(station.readAll());
    QVERIFY2(console.contains("[RadarCmdPort] " + QString::number(port)), qPrintable(console));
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
    // Waiting for the old process to exit makes sure that the next connection is served by its
    // successor.
    QVERIFY(waitForStationExit(station));
    QCOMPARE(station.exitCode(), 0);

    // The new instance serves the same port from the same data root.
    QTcpSocket again;
    QVERIFY(connectWhenListening(again, port));
    QCOMPARE(readReplyLine(again), QStringLiteral("[Radar cpp Server:]"));
    QCOMPARE(command(again, "set radar kill"), QStringLiteral("OK radar.kill"));

    QTRY_VERIFY2_WITH_TIMEOUT(logText(root.dataDir()).contains("[Cmd]    radar service terminated (killed)"),
                              "the kill line of the restarted instance in the log", 30000);
    const QString log = logText(root.dataDir());
    QVERIFY(log.contains("[Cmd]    radar service restarting (self-spawned)"));
    // One listen line from each instance: the successor adds to the day's log instead of starting
    // it anew.
    QCOMPARE(log.count("[Cmd]    listening OK"), 2);
    // Let the detached process finish before its directory goes away.
    QVERIFY2(waitUntilNoProcessWorksIn(root.path()), "the restarted instance to exit");
}

void tst_Startup::portTakenKeepsRunning()
{
    TestDataRoot root;
    QTcpServer blocker;
    // The system picks a free port, and the blocker holds it until the function ends, so the
    // station's own listen has to fail.
    QVERIFY(blocker.listen(QHostAddress::Any, 0));
    root.writeConfig("radar_command_port=" + QByteArray::number(blocker.serverPort()) + "\n");
    QProcess station;
    startStation(station, root.path(), QString(), QProcess::MergedChannels);
    QVERIFY(station.waitForStarted(5000));
    QTRY_VERIFY2_WITH_TIMEOUT(logText(root.dataDir()).contains("[Cmd]    listen FAILED"),
                              "the failed listen in the log", kStationStartLimitMs);
    // A taken port is no reason to end.
    QVERIFY(!station.waitForFinished(500));
    // waitForFinished also returns false for a process that had already ended, so it is the state
    // that proves the station is still running.
    QCOMPARE(station.state(), QProcess::Running);
    // No client could connect to ask for an orderly end, so the process is killed and its exit
    // code is not checked.
    station.kill();
    QVERIFY(waitForStationExit(station));
}

QTEST_GUILESS_MAIN(tst_Startup)
#include "tst_startup.moc"
