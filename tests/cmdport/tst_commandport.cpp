/*
 * Drives a running command port over real TCP sockets and judges it by its replies and its log
 * file. One worker, started on its own thread before the first test, serves them all on one port,
 * so a test that left a client connected would hold up the next. Each exchange is greeting,
 * command, one reply line. Qt Test runs the slots in the order they are declared, and the kill
 * test has to stay last because it ends the listener the others share.
 */
#include "app/Config.h"
#include "cmdport/CommandDispatcher.h"
#include "cmdport/MyRadarCommandThread.h"
#include "cmdport/tRadarStatus.h"
#include "TestDataRoot.h"
#include "TestPorts.h"

#include <QDate>
#include <QThread>
#include <QtTest>

// Stands in for the scanner panel: the command port reaches it only by name.
class FakePanel : public QObject
{
    Q_OBJECT
public:
    QList<bool> calls;
    // Thread of the latest call, kept so that a test can compare it with its own.
    Qt::HANDLE thread = nullptr;
public slots:
    void ApplyKickRadarFromRemote(bool on)
    {
        calls << on;
        thread = QThread::currentThreadId();
    }
};

// `count` clients connect, send `sent` and are gone before being served: every
// other one closes gracefully, the rest with a reset.
static void leaveAfterSending(quint16 port, int count, const QByteArray& sent)
{
    for (int i = 0; i < count; ++i) {
        QTcpSocket gone;
        QVERIFY(connectTo(gone, port));
        if (!sent.isEmpty()) {
            gone.write(sent);
            // Hands the bytes to the system now; abort() would throw away whatever is still in the
            // socket's write buffer.
            gone.flush();
        }
        // Odd numbers are reset: with a count of 6, clients 1, 3 and 5 abort while 0, 2 and 4
        // close gracefully.
        if (i % 2)
            gone.abort();
        else
            gone.disconnectFromHost();
    }
}

class tst_CommandPort : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void greetingThenOneReplyPerCommand();
    void framing_data();
    void framing();
    void radarCommandsNeedAClient();
    void kickRunsOnThePanelsThread();
    void kickWithoutSuchSlotFails();
    void secondClientWaitsItsTurn();
    void everyWaitingClientIsServedInTurn();
    void burstOfClosedClientsThenPromptGreeting();
    void goneClientsGetNoWritesAndNoWarnings();
    void portTakenLogsListenFailed();
    void peersAndTheirSetsAreLogged();
    void peersOutsideTheAllowListAreRefused();
    void killClosesEverything();
    void cleanupTestCase();

private:
    QString logText() const;
    // Kept for the whole run, since the allow-list test rewrites the config while the worker is
    // serving.
    TestDataRoot* m_root = nullptr;
    quint16 m_port = 0;
    QThread* m_thread = nullptr;
    // Belongs to m_thread from initTestCase on; deleted only once that thread has ended.
    MyRadarCommandThread* m_worker = nullptr;
};

// Reads the whole file afresh on each call, so lines of earlier tests match too; a test that needs
// its own line searches with its client's port number. A file that cannot be opened yet gives an
// empty text, which a polling check takes as "not yet".
QString tst_CommandPort::logText() const
{
    QFile file(dataDirectory() + "Log_Radar_" + QDate::currentDate().toString("yyyy-MM-dd") + "_0.txt");
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

void tst_CommandPort::initTestCase()
{
    m_root = new TestDataRoot;
    m_port = freeTcpPort();
    // Written before the worker exists, so the port is in place whenever the worker reads it.
    m_root->writeConfig("radar_command_port=" + QByteArray::number(m_port) + "\n");
    m_worker = new MyRadarCommandThread;
    auto* worker = m_worker;
    m_thread = new QThread;
    worker->moveToThread(m_thread);
    // The worker has been moved to m_thread, so doWork runs there and leaves this thread free to
    // play the clients.
    connect(m_thread, &QThread::started, worker, &MyRadarCommandThread::doWork);
    m_thread->start();
    // The log line is the sign that clients can connect. If it does not come, Qt Test skips the
    // tests that depend on this setup.
    QTRY_VERIFY_WITH_TIMEOUT(logText().contains("[Cmd]    listening OK"), 5000);
}

void tst_CommandPort::greetingThenOneReplyPerCommand()
{
    QTcpSocket socket;
    QVERIFY(connectTo(socket, m_port));
    QCOMPARE(readReplyLine(socket), QStringLiteral("[Radar cpp Server:]"));
    socket.write("get radar.state\r\n");
    // Only the start is compared, as the timestamp after it differs from run to run.
    QVERIFY(readReplyLine(socket).startsWith("{\"health\":\"ERR\",\"timestamp\":"));
    socket.write("get health\n");
    QVERIFY(readReplyLine(socket).startsWith("{\"status\":\"ERR\",\"timestamp\":"));
    socket.write("nonsense\n");
    QCOMPARE(readReplyLine(socket), QStringLiteral("ERR cmd"));
    QVERIFY(logText().contains("[Cmd]    command port client connected"));
    socket.disconnectFromHost();
    // The server notices the disconnect on its own thread, some time after this call, so the log
    // is polled.
    QTRY_VERIFY_WITH_TIMEOUT(logText().contains("[Cmd]    client disconnected"), 5000);
}

// Each row is one chunk of bytes and the start of the single reply it must get.
void tst_CommandPort::framing_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QString>("replyPrefix");
    QTest::newRow("CRLF") << QByteArray("get health\r\n") << "{\"status\":\"ERR\",\"timestamp\":";
    QTest::newRow("LF") << QByteArray("get health\n") << "{\"status\":\"ERR\",\"timestamp\":";
    QTest::newRow("no line end") << QByteArray("get health") << "{\"status\":\"ERR\",\"timestamp\":";
    QTest::newRow("padded") << QByteArray("   get health  \r\n") << "{\"status\":\"ERR\",\"timestamp\":";
    // A chunk is one command, whatever line ends it holds: here the text is "get health", a line
    // end and "get health" again, which matches no command.
    QTest::newRow("two in one packet") << QByteArray("get health\r\nget health\r\n") << "ERR cmd";
    // Even a chunk with nothing in it but a line end is answered, so a client is not left waiting.
    QTest::newRow("empty line") << QByteArray("\r\n") << "ERR cmd";
}

void tst_CommandPort::framing()
{
    QFETCH(QByteArray, sent);
    QFETCH(QString, replyPrefix);
    QTcpSocket socket;
    QVERIFY(connectTo(socket, m_port));
    QCOMPARE(readReplyLine(socket), QStringLiteral("[Radar cpp Server:]"));
    socket.write(sent);
    socket.flush();
    const QString reply = readReplyLine(socket);
    QVERIFY2(reply.startsWith(replyPrefix), qPrintable(reply));
    // Exactly one reply line.
    QTest::qWait(200);
    // A second reply would have had 200 ms to arrive and would show here as unread bytes.
    QCOMPARE(socket.bytesAvailable(), qint64(0));
}

void tst_CommandPort::radarCommandsNeedAClient()
{
    QTcpSocket socket;
    QVERIFY(connectTo(socket, m_port));
    // The greeting has to be read away first, or it would be taken for the reply to the first
    // command.
    readReplyLine(socket);
    for (const char* command : {"set radar.power transmit", "set radar.power standby", "set radar.range 1000",
                                "set radar.sea 80"}) {
        // There is no line end to part the commands, so each reply is awaited before the next
        // write; two in one chunk would be answered as one unknown command.
        socket.write(command);
        QCOMPARE(readReplyLine(socket), QStringLiteral("ERR no_client"));
    }
    // Kick goes to the scanner panel and not to the radar client, hence a different error when no
    // panel is registered.
    socket.write("set radar.power kick");
    QCOMPARE(readReplyLine(socket), QStringLiteral("ERR no_scanner_ui"));
}

void tst_CommandPort::kickRunsOnThePanelsThread()
{
    // Created on the test's thread, so the slot has to run here although the command is read on
    // m_thread.
    FakePanel panel;
    {
        // The worker reads this pointer from its own thread. The inner scope gives the lock back
        // before a command is sent, so the worker is not kept waiting for it.
        QMutexLocker locker(&tRadarStatus::lock());
        tRadarStatus::instance().scannerPanel = &panel;
    }
    QTcpSocket socket;
    QVERIFY(connectTo(socket, m_port));
    readReplyLine(socket);
    socket.write("set radar.power kick\r\n");
    QCOMPARE(readReplyLine(socket), QStringLiteral("OK radar.power kick"));
    socket.write("set radar.power unkick\r\n");
    QCOMPARE(readReplyLine(socket), QStringLiteral("OK radar.power unkick"));
    // Kick arrives as true and unkick as false, once each and in the order sent.
    QCOMPARE(panel.calls, (QList<bool>{true, false}));
    QCOMPARE(panel.thread, QThread::currentThreadId());
    QMutexLocker locker(&tRadarStatus::lock());
    tRadarStatus::instance().scannerPanel = nullptr;
}

void tst_CommandPort::kickWithoutSuchSlotFails()
{
    // A plain QObject gets past the check for a missing panel but has no slot of the wanted name,
    // so it is the call by name that fails.
    QObject notAPanel;
    {
        QMutexLocker locker(&tRadarStatus::lock());
        tRadarStatus::instance().scannerPanel = &notAPanel;
    }
    QTcpSocket socket;
    QVERIFY(connectTo(socket, m_port));
    readReplyLine(socket);
    socket.write("set radar.power kick");
    QCOMPARE(readReplyLine(socket), QStringLiteral("ERR radar.power kick_invoke_failed"));
    socket.write("set radar.power unkick");
    QCOMPARE(readReplyLine(socket), QStringLiteral("ERR radar.power unkick_invoke_failed"));
    QMutexLocker locker(&tRadarStatus::lock());
    tRadarStatus::instance().scannerPanel = nullptr;
}

void tst_CommandPort::secondClientWaitsItsTurn()
{
    QTcpSocket first;
    QVERIFY(connectTo(first, m_port));
    QCOMPARE(readReplyLine(first), QStringLiteral("[Radar cpp Server:]"));
    QTcpSocket second;
    // Succeeds although the first client is still being served: the system completes the
    // connection for a listening port before the program takes it up.
    QVERIFY(connectTo(second, m_port));
    second.write("get health\r\n");
    QTest::qWait(1000);
    // Not even the greeting may come while the first client holds the port.
    QCOMPARE(second.bytesAvailable(), qint64(0));

    first.disconnectFromHost();
    QCOMPARE(readReplyLine(second, 8000), QStringLiteral("[Radar cpp Server:]"));
    // What it sent while waiting is read as one chunk when its turn starts.
    QVERIFY(readReplyLine(second).startsWith("{\"status\":\"ERR\""));
}

void tst_CommandPort::everyWaitingClientIsServedInTurn()
{
    QTcpSocket first;
    QVERIFY(connectTo(first, m_port));
    QCOMPARE(readReplyLine(first), QStringLiteral("[Radar cpp Server:]"));
    // Several clients queue while the first is served; they reach the server
    // together, so one wake-up of it accepts them all at once.
    QList<QTcpSocket*> waiting;
    for (int i = 0; i < 4; ++i) {
        // The parent frees the sockets if a failed check leaves the test before qDeleteAll.
        waiting << new QTcpSocket(this);
        QVERIFY(connectTo(*waiting.last(), m_port));
        waiting.last()->write("get health\r\n");
    }
    QTest::qWait(700);
    first.disconnectFromHost();
    for (int i = 0; i < waiting.size(); ++i) {
        QCOMPARE(readReplyLine(*waiting[i], 5000), QStringLiteral("[Radar cpp Server:]"));
        QVERIFY2(readReplyLine(*waiting[i]).startsWith("{\"status\":"), qPrintable(QString::number(i)));
        // Makes way for the next one: client 1 can be greeted only after client 0 has gone.
        waiting[i]->disconnectFromHost();
    }
    qDeleteAll(waiting);
}

void tst_CommandPort::burstOfClosedClientsThenPromptGreeting()
{
    QTcpSocket busy;
    QVERIFY(connectTo(busy, m_port));
    QCOMPARE(readReplyLine(busy), QStringLiteral("[Radar cpp Server:]"));
    // Queued behind the busy client, ten closed gracefully and ten reset, none having sent
    // anything.
    leaveAfterSending(m_port, 20, QByteArray());
    QTest::qWait(700);
    busy.disconnectFromHost();

    // The gone clients are dealt with in turn, quickly: a new client is greeted
    // within a few accept polls, not left behind them.
    QTcpSocket next;
    QElapsedTimer waited;
    waited.start();
    QVERIFY(connectTo(next, m_port));
    QCOMPARE(readReplyLine(next, 10000), QStringLiteral("[Radar cpp Server:]"));
    // With 20 gone clients ahead, 3000 ms leaves 150 ms for each on average. The read above waits
    // up to 10 s, so a late greeting fails here with its measured time.
    QVERIFY2(waited.elapsed() < 3000, qPrintable(QString::number(waited.elapsed())));
    next.write("get health\r\n");
    QVERIFY(readReplyLine(next).startsWith("{\"status\":"));
}

namespace {
// Messages can come from the worker's thread as well as the test's, so the list is guarded.
QMutex g_warningsLock;
QStringList g_warnings;
// Keeps everything above debug level, informational messages included; while installed it takes
// the place of the normal output.
void keepWarning(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtDebugMsg)
        return;
    QMutexLocker locker(&g_warningsLock);
    g_warnings << text;
}
} // namespace

void tst_CommandPort::goneClientsGetNoWritesAndNoWarnings()
{
    QTcpSocket busy;
    QVERIFY(connectTo(busy, m_port));
    QCOMPARE(readReplyLine(busy), QStringLiteral("[Radar cpp Server:]"));
    // Clients that send a command and are gone before the server gets to them.
    leaveAfterSending(m_port, 6, "get health\r\n");
    {
        // Released before the handler is installed, since the handler takes this same lock.
        QMutexLocker locker(&g_warningsLock);
        g_warnings.clear();
    }
    // Installed before the busy client leaves, because that is what lets the server start on the
    // gone ones.
    const QtMessageHandler previous = qInstallMessageHandler(keepWarning);
    busy.disconnectFromHost();
    // Served in turn: once a client queued after them is greeted, all of them
    // have been dealt with.
    QTcpSocket last;
    QVERIFY(connectTo(last, m_port));
    const QString greeting = readReplyLine(last, 15000);
    // Put back before the greeting is compared: a failed comparison returns at once and would
    // leave the handler installed.
    qInstallMessageHandler(previous);
    QCOMPARE(greeting, QStringLiteral("[Radar cpp Server:]"));
    QMutexLocker locker(&g_warningsLock);
    QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join('\n')));
}

void tst_CommandPort::portTakenLogsListenFailed()
{
    // A second command port on the same port cannot listen; it says so and returns.
    MyRadarCommandThread second;
    // Called directly on the test's thread, so coming back from it is part of what is tested.
    second.doWork();
    QVERIFY(logText().contains("[Cmd]    listen FAILED"));
}

void tst_CommandPort::peersAndTheirSetsAreLogged()
{
    QTcpSocket socket;
    QVERIFY(connectTo(socket, m_port));
    QCOMPARE(readReplyLine(socket), QStringLiteral("[Radar cpp Server:]"));
    // The client's own port number tells this connection's log lines from those of other tests.
    const QString peer = QStringLiteral("127.0.0.1:%1").arg(socket.localPort());
    QVERIFY2(logText().contains("[Cmd]    command port client connected from " + peer), qPrintable(logText()));
    socket.write("set radar.gain 70\r\n");
    QCOMPARE(readReplyLine(socket), QStringLiteral("ERR no_client"));
    socket.write("get radar.state\r\n");
    readReplyLine(socket);
    // A line far longer than any command: the log keeps a sane part of it.
    socket.write("set " + QByteArray(3000, 'x') + "\r\n");
    QCOMPARE(readReplyLine(socket), QStringLiteral("ERR cmd"));
    // The colon and space after the peer leave only its commands, as the connect and disconnect
    // lines have none there. Three commands were sent but two lines are expected: the get is not
    // logged.
    const QStringList lines = logText().split('\n').filter("[Cmd]    " + peer + ": ");
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines.at(0).endsWith("[Cmd]    " + peer + ": set radar.gain 70"));
    // 4 characters of "set " and 3000 of x make 3004; the line end is not counted.
    QVERIFY(lines.at(1).contains(QStringLiteral("\u2026 (3004 characters)")));
    // The extra 100 leave room for what surrounds the echoed text, such as the peer and the length
    // note.
    QVERIFY(lines.at(1).size() < CommandPort::kEchoLimit + 100);
    socket.disconnectFromHost();
    QTRY_VERIFY_WITH_TIMEOUT(logText().contains("[Cmd]    client disconnected (" + peer + ")"), 5000);
}

void tst_CommandPort::peersOutsideTheAllowListAreRefused()
{
    const QByteArray port = "radar_command_port=" + QByteArray::number(m_port) + "\n";
    // The worker is not restarted, so the new list has to take effect for the next client. The
    // loopback address the test connects from is in neither entry.
    m_root->writeConfig(port + "radar_command_allow=10.0.0.0/8, 192.168.1.20\n");
    QTcpSocket refused;
    // The connection itself succeeds; refusal shows afterwards, as a close without a byte sent.
    QVERIFY(connectTo(refused, m_port));
    const QString peer = QStringLiteral("127.0.0.1:%1").arg(refused.localPort());
    QVERIFY(QTest::qWaitFor(
        [&] {
            refused.waitForReadyRead(50);
            return refused.state() != QAbstractSocket::ConnectedState;
        },
        10000));
    QVERIFY(refused.readAll().isEmpty());
    // The count of 1 also rules out a refusal that is logged repeatedly.
    QCOMPARE(logText().count("[Cmd]    refused command port client " + peer + ": not in radar_command_allow"), 1);

    // This machine named: served again.
    m_root->writeConfig(port + "radar_command_allow=10.0.0.0/8 127.0.0.0/8\n");
    // This list is parted by a space alone where the first had a comma, and its second entry
    // covers the loopback address.
    QTcpSocket served;
    QVERIFY(connectTo(served, m_port));
    QCOMPARE(readReplyLine(served), QStringLiteral("[Radar cpp Server:]"));
    served.disconnectFromHost();
    // Without an allow list, local clients are served as in the other tests.
    m_root->writeConfig(port);
}

void tst_CommandPort::killClosesEverything()
{
    QTcpSocket socket;
    QVERIFY(connectTo(socket, m_port));
    readReplyLine(socket);
    socket.write("set radar kill\r\n");
    // The reply has to reach the client before its connection is closed.
    QCOMPARE(readReplyLine(socket), QStringLiteral("OK radar.kill"));
    QTRY_VERIFY_WITH_TIMEOUT(socket.state() == QAbstractSocket::UnconnectedState, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(logText().contains("[Cmd]    radar service terminated (killed)\n\n"), 5000);

    QTcpSocket after;
    after.connectToHost(QHostAddress::LocalHost, m_port);
    // The listener must be gone too, not just the connection that sent the kill.
    QVERIFY(!after.waitForConnected(1000));
}

void tst_CommandPort::cleanupTestCase()
{
    // Normally doWork has returned after the kill already; stopped all the
    // same, so that a single test run on its own also ends.
    m_worker->stop();
    // Ends the thread's event loop, which gets control back only when doWork returns; that is why
    // stop() comes first.
    m_thread->quit();
    QVERIFY(m_thread->wait(10000));
    // Reached only if the wait succeeded, since destroying a QThread that is still running aborts
    // the program. The data root goes last, after the worker that used its files.
    delete m_worker;
    delete m_thread;
    delete m_root;
}

// Sockets and timers need an event loop but no display, so a core application is enough.
QTEST_GUILESS_MAIN(tst_CommandPort)
#include "tst_commandport.moc"
