// The real executable ends cleanly while it captures from a radar that loses
// spokes: the service threads and the compositions in progress finish before
// anything they use is destroyed, and every capture file left is whole.
#include "TestDataRoot.h"
#include "StationProcess.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QScopeGuard>
#include <QtTest>

namespace {
// Station processes whose working directory is `directory` (the one a restart
// leaves behind has no QProcess of ours).
int stationsIn(const QString& directory)
{
    int count = 0;
    const QString exe = QFileInfo(QStringLiteral(RADARSTATION_EXE)).canonicalFilePath();
    for (const QString& pid : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString base = "/proc/" + pid;
        if (QFileInfo(base + "/exe").symLinkTarget() == exe
            && QFileInfo(base + "/cwd").symLinkTarget() == QFileInfo(directory).canonicalFilePath())
            ++count;
    }
    return count;
}
} // namespace

class tst_Shutdown : public QObject
{
    Q_OBJECT
private slots:
    void endsCleanlyWhileCapturing_data();
    void endsCleanlyWhileCapturing();
};

void tst_Shutdown::endsCleanlyWhileCapturing_data()
{
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QString>("reply");
    // A radar in standby sends no spokes: the image thread is left waiting
    // in an empty scan ring when the station ends.
    QTest::newRow("kill, no spokes") << QByteArray("standby") << QByteArray("set radar kill") << "OK radar.kill";
    // Revolutions are composed and written while the station ends.
    QTest::newRow("kill, composing") << QByteArray("transmit") << QByteArray("set radar kill") << "OK radar.kill";
#ifdef Q_OS_LINUX
    QTest::newRow("restart, composing") << QByteArray("transmit") << QByteArray("set radar restart")
                                        << "{\"status\":\"RESTARTING\"}";
#endif
}

void tst_Shutdown::endsCleanlyWhileCapturing()
{
    QFETCH(QByteArray, mode);
    QFETCH(QByteArray, command);
    QFETCH(QString, reply);
    TestDataRoot root;
    const quint16 port = freeTcpPort();
    root.writeConfig("radar_command_port=" + QByteArray::number(port) + "\ntolvik_radar=SIMR-0001\n");
    QFile scenario(root.path() + "/scenario.txt");
    QVERIFY(scenario.open(QIODevice::WriteOnly));
    const bool composing = mode == "transmit";
    scenario.write("radar serial=SIMR-0001 model=V4 warmup=0 mode=" + mode
                   + " rpm=60\ntimescale factor=2\ndiscovery delay=0.2\n");
    scenario.close();

    // Should the test stop half-way, whatever still serves the port (the new
    // instance of a restart has no QProcess of ours) is told to end.
    const auto killLeftover = qScopeGuard([port] {
        QTcpSocket leftover;
        if (!connectTo(leftover, port, 1000))
            return;
        leftover.write("set radar kill\r\n");
        leftover.waitForBytesWritten(1000);
        (void)QTest::qWaitFor([&] { return leftover.state() == QAbstractSocket::UnconnectedState; }, 10000);
    });
    QProcess station;
    startStation(station, root.path(), scenario.fileName(), QProcess::MergedChannels);
    QVERIFY(station.waitForStarted(5000));
    QTcpSocket socket;
    QVERIFY(connectWhenListening(socket, port));
    QCOMPARE(readReplyLine(socket), QStringLiteral("[Radar cpp Server:]"));

    const QDir day(root.path() + "/data/radar/" + QDate::currentDate().toString("yyyy-MM-dd"));
    const auto pictures = [&day] { return day.entryList({"*.png"}, QDir::Files).size(); };
    if (composing) {
        QTRY_VERIFY2_WITH_TIMEOUT(pictures() > 0, "the first capture file", 120000);
        // Once a second revolution has been written too, capturing runs
        // steadily and the next one is being composed.
        const int first = pictures();
        QTRY_VERIFY2_WITH_TIMEOUT(pictures() > first, "a second revolution's capture files", 120000);
    } else {
        const auto stateHas = [&socket](const char* text) {
            return socket.write("get radar.state\r\n") > 0 && readReplyLine(socket, 10000).contains(text);
        };
        QTRY_VERIFY2_WITH_TIMEOUT(stateHas("\"health\":\"OK\""), "a connected radar", 60000);
        QTRY_VERIFY2_WITH_TIMEOUT(stateHas("\"power_mode\":\"standby\""), "the radar to report standby", 60000);
    }
    socket.write(command + "\r\n");
    QCOMPARE(readReplyLine(socket, 30000), reply);

    QVERIFY2(waitForStationExit(station), "the station did not end");
    const QString console = QString::fromUtf8(station.readAll());
    QCOMPARE(station.exitStatus(), QProcess::NormalExit);
    QVERIFY2(station.exitCode() == 0, qPrintable(console.right(3000)));
    QVERIFY2(!console.contains("QMutex: destroying locked mutex"), qPrintable(console.right(3000)));
    QVERIFY2(!console.contains("AddressSanitizer"), qPrintable(console.right(3000)));
    QVERIFY(console.contains("[ImageThread] stopped"));

    if (command == "set radar restart") {
        // The new instance serves on the same port; end it too.
        QTcpSocket next;
        QVERIFY(connectWhenListening(next, port));
        QCOMPARE(readReplyLine(next, 30000), QStringLiteral("[Radar cpp Server:]"));
        next.write("set radar kill\r\n");
        QCOMPARE(readReplyLine(next, 30000), QStringLiteral("OK radar.kill"));
        QTRY_VERIFY2_WITH_TIMEOUT(next.state() == QAbstractSocket::UnconnectedState, "the kill to close the connection",
                                  30000);
        // Its own compositions may still be finishing: wait until it has ended.
        QTRY_VERIFY2_WITH_TIMEOUT(stationsIn(root.path()) == 0, "the restarted instance to exit", kStationExitLimitMs);
    }

    // Every capture left behind is whole, and comes as a full and a reduced image.
    const QStringList files = day.entryList({"*.png"}, QDir::Files, QDir::Name);
    if (composing)
        QVERIFY(!files.isEmpty());
    int full = 0;
    for (const QString& file : files) {
        QVERIFY2(!QImage(day.filePath(file)).isNull(), qPrintable(file));
        if (file.endsWith("-2048.png")) {
            ++full;
            QVERIFY2(files.contains(QString(file).replace("-2048.png", "-512.png")), qPrintable(file));
        }
    }
    QCOMPARE(full * 2, files.size());
}

QTEST_GUILESS_MAIN(tst_Shutdown)
#include "tst_shutdown.moc"
