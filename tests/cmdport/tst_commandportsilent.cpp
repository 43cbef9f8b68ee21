// The command port serves one client at a time, so a client that connects and
// then says nothing would hold it for good if it were never dropped. The limit
// is the port's real one (a minute), so this runs on its own with a long limit.
#include "app/Config.h"
#include "cmdport/MyRadarCommandThread.h"
#include "TestDataRoot.h"
#include "TestPorts.h"

#include <QDate>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QThread>
#include <QtTest>

class tst_CommandPortSilent : public QObject
{
    Q_OBJECT
private slots:
    void silentClientIsDroppedAndTheNextIsServed();
};

namespace {
QString logText()
{
    QFile file(dataDirectory() + "Log_Radar_" + QDate::currentDate().toString("yyyy-MM-dd") + "_0.txt");
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}
} // namespace

void tst_CommandPortSilent::silentClientIsDroppedAndTheNextIsServed()
{
    TestDataRoot root;
    const quint16 port = freeTcpPort();
    root.writeConfig("radar_command_port=" + QByteArray::number(port) + "\n");
    MyRadarCommandThread worker;
    QThread thread;
    worker.moveToThread(&thread);
    connect(&thread, &QThread::started, &worker, &MyRadarCommandThread::doWork);
    thread.start();
    const auto stopWorker = qScopeGuard([&] {
        worker.stop();
        thread.quit();
        thread.wait(30000);
    });
    QTRY_VERIFY2_WITH_TIMEOUT(logText().contains("[Cmd]    listening OK"), "the command port to listen", 60000);

    QElapsedTimer sinceConnect;
    sinceConnect.start();
    QTcpSocket silent;
    QVERIFY(connectTo(silent, port, 30000));
    QCOMPARE(readReplyLine(silent, 30000), QStringLiteral("[Radar cpp Server:]"));

    // Meanwhile a second client waits its turn.
    QTcpSocket next;
    QVERIFY(connectTo(next, port, 30000));

    // Dropped a minute after its last data (here its greeting), plus at most one
    // three-second read wait; the upper limit leaves room for a loaded machine.
    // (A plain wait: a failing QTRY would wait twice as long again for its report.)
    const bool gone = QTest::qWaitFor([&] { return silent.state() == QAbstractSocket::UnconnectedState; }, 120000);
    const qint64 dropped = sinceConnect.elapsed();
    QVERIFY2(gone, qPrintable(QStringLiteral("gave up after %1 ms waiting for the port to drop the silent client")
                                  .arg(dropped)));
    QVERIFY2(dropped >= 60000, qPrintable(QStringLiteral("dropped after %1 ms").arg(dropped)));
    const QString log = logText();
    QVERIFY2(log.contains("[Cmd]    command port client stale >60s, killing connection\n"), qPrintable(log));
    QVERIFY(log.indexOf("[Cmd]    client disconnected") > log.indexOf("stale >60s"));

    // The port is free again: the waiting client is greeted and served.
    QCOMPARE(readReplyLine(next, 30000), QStringLiteral("[Radar cpp Server:]"));
    next.write("nonsense\r\n");
    QCOMPARE(readReplyLine(next, 30000), QStringLiteral("ERR cmd"));
}

QTEST_GUILESS_MAIN(tst_CommandPortSilent)
#include "tst_commandportsilent.moc"
