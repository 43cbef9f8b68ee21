// The web view under a hostile or careless peer: WebSocket frames it must not
// buffer or accept, and connections that would take every worker. Real raw
// sockets against the real server.
#include "TestDataRoot.h"
#include "TestPorts.h"
#include "WebClient.h"

#include "app/Config.h"
#include "web/tViewerSocket.h"
#include "web/tWebServer.h"

#include <QElapsedTimer>
#include <QHash>
#include <QTcpSocket>
#include <QtEndian>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// A client frame: `first` is the byte with FIN, RSV and opcode; masked
// unless told otherwise; `declared` overrides the length field.
QByteArray clientFrame(quint8 first, const QByteArray& payload, bool masked = true, qint64 declared = -1)
{
    // A declared length changes only the header, never the bytes that follow. With an empty
    // payload and 1 << 30 declared, the result is 2 + 8 + 4 = 14 bytes: a complete header with
    // mask key, and nothing behind it.
    const quint64 n = declared < 0 ? quint64(payload.size()) : quint64(declared);
    QByteArray frame;
    frame.append(char(first));
    const char maskBit = masked ? char(0x80) : char(0);
    // The shortest length form is chosen, as WebSocket framing demands: 125 fits in the second
    // byte, while 126 becomes the marker 126 followed by 0x00 0x7E.
    if (n < 126) {
        frame.append(char(maskBit | char(n)));
    } else if (n <= 0xFFFF) {
        frame.append(char(maskBit | 126));
        frame.append(char(n >> 8));
        frame.append(char(n & 0xFF));
    } else {
        frame.append(char(maskBit | 127));
        // The 64-bit length goes out in network order, highest byte first.
        for (int shift = 56; shift >= 0; shift -= 8)
            frame.append(char((n >> shift) & 0xFF));
    }
    const char mask[4] = {0x12, 0x34, 0x56, 0x78};
    if (masked)
        frame.append(mask, 4);
    // The four key bytes repeat over the payload through i & 3. The server undoes this with the
    // key sent just before it.
    for (int i = 0; i < payload.size(); ++i)
        frame.append(masked ? char(payload[i] ^ mask[i & 3]) : payload[i]);
    return frame;
}

struct ServerFrame
{
    int opcode = -1; // -1: none came
    QByteArray payload;
    int closeCode() const
    {
        // The code is the first two payload bytes, high byte first: 0x03 0xE8 gives 1000. The
        // quint8 casts keep bytes above 0x7F from turning negative. A payload too short to hold a
        // code gives 0.
        return payload.size() >= 2 ? (quint8(payload[0]) << 8) | quint8(payload[1]) : 0;
    }
};

// A WebSocket client written out byte by byte, so that it can break the
// protocol in every way a library would not.
class RawViewer
{
public:
    // Connects and performs the upgrade handshake; true only if the server answers 101. That does
    // not yet mean the viewer was admitted, since a refused one also gets its 101 and then a Close
    // frame.
    bool open(quint16 port, const QHostAddress& from = QHostAddress::LocalHost)
    {
        // The source address has to be bound before connecting; it is what the server sees as the
        // peer's address.
        if (from != QHostAddress::LocalHost)
            m_socket.bind(from);
        m_socket.connectToHost(QHostAddress::LocalHost, port);
        if (!m_socket.waitForConnected(20000))
            return false;
        m_socket.write("GET /api/spokes HTTP/1.1\r\nHost: localhost\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                       "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
        // The wait ends either when the blank line is there or when the connection is lost, so the
        // search below has to tell the two apart.
        if (!QTest::qWaitFor([&] { return m_buffer.contains("\r\n\r\n") || !fill(); }, 20000))
            return false;
        const int end = m_buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return false;
        m_head = m_buffer.left(end);
        // Frames may arrive in the same read as the response head. Whatever follows the blank line
        // stays buffered for parse().
        m_buffer.remove(0, end + 4);
        return m_head.startsWith("HTTP/1.1 101");
    }
    void send(const QByteArray& bytes)
    {
        m_socket.write(bytes);
        m_socket.waitForBytesWritten(1000);
    }
    // The next frame from the server that is not spokes or a ping.
    ServerFrame next(int timeoutMs = 20000)
    {
        // Buffered frames are parsed before more is read, so a Close frame that arrived together
        // with the disconnect is still returned. Skipped frames do not restart the timeout.
        ServerFrame frame;
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs) {
            if (parse(&frame)) {
                if (frame.opcode == 0x2 || frame.opcode == 0x9) {
                    // Reset, so that running out of time after a skipped frame reports opcode -1
                    // and not the skipped one.
                    frame = ServerFrame();
                    continue;
                }
                return frame;
            }
            // On a closed socket fill() returns at once; the short wait keeps the loop from
            // spinning until the timeout.
            if (!fill() && m_buffer.size() < 2)
                QTest::qWait(20);
        }
        return frame;
    }
    // True once the server has closed the connection.
    bool closedByServer(int timeoutMs = 20000)
    {
        return QTest::qWaitFor(
            [&] {
                fill();
                return m_socket.state() != QAbstractSocket::ConnectedState;
            },
            timeoutMs);
    }
    // Answers a ping of its own (earlier pongs passed over).
    bool alive()
    {
        // The ping travels behind whatever was sent before it on the same stream, so its pong
        // shows that the server got past those frames and kept the connection. A Close frame, or
        // no frame in time (opcode -1), gives false.
        send(clientFrame(0x89, "still there?"));
        for (;;) {
            const ServerFrame frame = next();
            if (frame.opcode != 0xA)
                return false;
            if (frame.payload == "still there?")
                return true;
        }
    }
    QTcpSocket& socket() { return m_socket; }

private:
    // Reads first and reports the state afterwards, so data that came just before a disconnect is
    // kept even when this returns false.
    bool fill()
    {
        m_socket.waitForReadyRead(20);
        m_buffer += m_socket.readAll();
        return m_socket.state() == QAbstractSocket::ConnectedState;
    }
    // Takes one whole frame off the front of the buffer. Until the frame is complete it returns
    // false and leaves the buffer as it was, so it can be called again after more data.
    bool parse(ServerFrame* frame)
    {
        if (m_buffer.size() < 2)
            return false;
        const auto* p = reinterpret_cast<const uchar*>(m_buffer.constData());
        // Servers send unmasked frames, so no key is looked for between length and payload.
        quint64 length = p[1] & 0x7F;
        int at = 2;
        if (length == 126) {
            if (m_buffer.size() < 4)
                return false;
            length = qFromBigEndian<quint16>(p + 2);
            at = 4;
        } else if (length == 127) {
            if (m_buffer.size() < 10)
                return false;
            length = qFromBigEndian<quint64>(p + 2);
            at = 10;
        }
        // For a 300-byte payload the marker is 126 and at is 4, so 304 bytes must be buffered
        // before the frame is taken.
        if (quint64(m_buffer.size()) < at + length)
            return false;
        // FIN is dropped: a fragmented message would come out as separate frames.
        frame->opcode = p[0] & 0x0F;
        frame->payload = m_buffer.mid(at, int(length));
        m_buffer.remove(0, at + int(length));
        return true;
    }

    QTcpSocket m_socket;
    // Bytes received but not yet parsed; after open() it starts at a frame boundary.
    QByteArray m_buffer;
    QByteArray m_head;
};

} // namespace

// All tests share one running server, so connections left by one test could count in the next. The
// sockets are locals that close when a test ends, and the tests that hold many plain connections
// use loopback addresses of their own.
class tst_WebHardening : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void viewerMessages_data();
    void viewerMessages();
    void seventeenthViewerIsToldWhy();
    void connectionsPerAddressAreBounded();
    void slowHeadersDoNotStarveThePage();

private:
    std::unique_ptr<TestDataRoot> m_root;
    std::unique_ptr<tWebServer> m_web;
    quint16 m_port = 0;
};

void tst_WebHardening::initTestCase()
{
    // The data root exists before the directories are made and the server starts; cleanup runs in
    // the opposite order. If start() fails here, Qt Test skips the test functions.
    m_root = std::make_unique<TestDataRoot>();
    ensureDataDirectories();
    m_port = freeTcpPort();
    m_web = std::make_unique<tWebServer>();
    QVERIFY(m_web->start(QStringLiteral("127.0.0.1"), m_port));
}

void tst_WebHardening::cleanupTestCase()
{
    m_web.reset();
    m_root.reset();
}

void tst_WebHardening::viewerMessages_data()
{
    QTest::addColumn<QByteArray>("frames");
    QTest::addColumn<int>("closeCode"); // 0: the viewer stays

    const int max = tViewerSocket::kMaxMessageBytes;
    // Two halves add up to the limit exactly as long as the limit is even.
    const QByteArray half(max / 2, 'x');
    QTest::newRow("largest message in one frame") << clientFrame(0x82, QByteArray(max, 'x')) << 0;
    QTest::newRow("one byte more") << clientFrame(0x82, QByteArray(max + 1, 'x')) << tViewerSocket::kCloseTooBig;
    // 0x02 is a binary frame without FIN, 0x80 the final continuation. Neither fragment is over
    // the limit alone, so these two rows check the size of the assembled message.
    QTest::newRow("largest message in two fragments") << clientFrame(0x02, half) + clientFrame(0x80, half) << 0;
    QTest::newRow("fragments one byte over")
        << clientFrame(0x02, half) + clientFrame(0x80, half + 'x') << tViewerSocket::kCloseTooBig;
    // Only the header: refused before a byte of the payload is waited for.
    QTest::newRow("a gibibyte declared") << clientFrame(0x82, QByteArray(), true, qint64(1) << 30).left(14)
                                         << tViewerSocket::kCloseTooBig;
    // Control frames may come between the fragments of a message. The pong for "p" is passed over
    // by alive(), which waits for its own text.
    QTest::newRow("ping between fragments") << clientFrame(0x01, "a") + clientFrame(0x89, "p") + clientFrame(0x80, "b")
                                            << 0;
    QTest::newRow("unmasked") << clientFrame(0x82, "abc", false) << tViewerSocket::kCloseProtocolError;
    // 0xC2 is FIN, RSV1 and binary. The handshake offered no extension, so no reserved bit has a
    // meaning.
    QTest::newRow("reserved bit 1") << clientFrame(0xC2, "abc") << tViewerSocket::kCloseProtocolError;
    QTest::newRow("reserved bit 3") << clientFrame(0x92, "abc") << tViewerSocket::kCloseProtocolError;
    QTest::newRow("fragmented ping") << clientFrame(0x09, "abc") << tViewerSocket::kCloseProtocolError;
    // Control frames carry at most 125 bytes; 126 is the first length over.
    QTest::newRow("long ping") << clientFrame(0x89, QByteArray(126, 'p')) << tViewerSocket::kCloseProtocolError;
    QTest::newRow("unknown opcode") << clientFrame(0x83, "abc") << tViewerSocket::kCloseProtocolError;
    QTest::newRow("continuation first") << clientFrame(0x80, "abc") << tViewerSocket::kCloseProtocolError;
    // The text message opened by 0x01 is unfinished, so only a continuation or a control frame may
    // follow, not a new binary message.
    QTest::newRow("new message inside another")
        << clientFrame(0x01, "abc") + clientFrame(0x82, "def") << tViewerSocket::kCloseProtocolError;
}

void tst_WebHardening::viewerMessages()
{
    QFETCH(QByteArray, frames);
    QFETCH(int, closeCode);
    RawViewer viewer;
    QVERIFY(viewer.open(m_port));
    viewer.send(frames);
    if (closeCode == 0) {
        QVERIFY(viewer.alive());
        return;
    }
    const ServerFrame close = viewer.next();
    QCOMPARE(close.opcode, 0x8);
    QCOMPARE(close.closeCode(), closeCode);
    // The viewer never answers with a Close frame of its own, so the server has to end the
    // connection by itself.
    QVERIFY(viewer.closedByServer());
    // The server answers as before.
    QCOMPARE(rawRequest(m_port, "GET", "/api/state").status, 200);
}

void tst_WebHardening::seventeenthViewerIsToldWhy()
{
    std::vector<std::unique_ptr<RawViewer>> viewers;
    for (int i = 0; i < tWebServer::kMaxViewers; ++i) {
        viewers.push_back(std::make_unique<RawViewer>());
        QVERIFY(viewers.back()->open(m_port));
    }
    // A successful open() is not enough here, because a refused viewer is upgraded too; only the
    // pong shows that the last one holds a place.
    QVERIFY(viewers.back()->alive());
    RawViewer refused;
    QVERIFY(refused.open(m_port));
    const ServerFrame close = refused.next();
    QCOMPARE(close.opcode, 0x8);
    QCOMPARE(close.closeCode(), tViewerSocket::kCloseTryAgainLater);
    // The reason text starts after the two code bytes. The 16 is written out and does not follow
    // kMaxViewers.
    QVERIFY2(close.payload.mid(2).startsWith("Too many viewers: at most 16"), close.payload.constData());
    QVERIFY(refused.closedByServer());
    // A place freed is a place taken.
    viewers.front()->send(clientFrame(0x88, QByteArray("\x03\xe8", 2)));
    QCOMPARE(viewers.front()->next().opcode, 0x8);
    QVERIFY(viewers.front()->closedByServer());
    // Polled, since the place may be released a little after the socket closes. An attempt that is
    // still refused gets a Close frame instead of a pong, so alive() is false and a fresh viewer
    // tries again.
    QVERIFY(QTest::qWaitFor(
        [&] {
            RawViewer attempt;
            return attempt.open(m_port) && attempt.alive();
        },
        20000));
}

void tst_WebHardening::connectionsPerAddressAreBounded()
{
    // Connections that send nothing, all from one address.
    const QHostAddress from(QStringLiteral("127.0.0.2"));
    std::vector<std::unique_ptr<QTcpSocket>> held;
    const auto connectOne = [&] {
        held.push_back(std::make_unique<QTcpSocket>());
        held.back()->bind(from);
        held.back()->connectToHost(QHostAddress::LocalHost, m_port);
        return held.back()->waitForConnected(20000);
    };
    for (int i = 0; i < tWebServer::kConnectionsPerAddress; ++i)
        QVERIFY(connectOne());
    // Each is still open: none was refused.
    for (auto& socket : held) {
        // The wait lets the socket notice a reply or a disconnect; without it the state could be
        // out of date.
        socket->waitForReadyRead(50);
        QCOMPARE(socket->state(), QAbstractSocket::ConnectedState);
        QVERIFY(socket->readAll().isEmpty());
    }
    // One more: one of them is told why and closed. Which one is the
    // server's choice: when the last ones come in together it sees them at
    // once and cannot tell which came first.
    QVERIFY(connectOne());
    QHash<QTcpSocket*, QByteArray> answers;
    // Replies are added up across calls, as one may arrive in pieces. The pointers used as keys
    // are valid while held owns the sockets.
    const auto closed = [&] {
        QVector<QTcpSocket*> gone;
        for (auto& socket : held) {
            socket->waitForReadyRead(1);
            answers[socket.get()] += socket->readAll();
            if (socket->state() != QAbstractSocket::ConnectedState)
                gone.append(socket.get());
        }
        return gone;
    };
    QVERIFY(QTest::qWaitFor([&] { return !closed().isEmpty(); }, 10000));
    // A second pass over all sockets: had the server closed more than one, the count would show
    // it.
    const QVector<QTcpSocket*> refused = closed();
    QCOMPARE(refused.size(), 1);
    QVERIFY2(answers.value(refused.front()).startsWith("HTTP/1.1 503"), answers.value(refused.front()).constData());
    // Another address is served meanwhile.
    QCOMPARE(rawRequest(m_port, "GET", "/api/state").status, 200);
    // One of them gone, the address may connect again.
    held.erase(std::find_if(held.begin(), held.end(), [&](const auto& s) { return s.get() == refused.front(); }));
    // Dropping the refused socket leaves exactly kConnectionsPerAddress open, still at the limit.
    // This one has to go as well to make room.
    held.back()->disconnectFromHost();
    held.pop_back();
    QVERIFY(QTest::qWaitFor(
        [&] {
            QTcpSocket again;
            again.bind(from);
            again.connectToHost(QHostAddress::LocalHost, m_port);
            if (!again.waitForConnected(5000))
                return false;
            again.write("GET /api/state HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
            QByteArray reply;
            // With Connection: close the server ends the connection after its reply, which ends
            // this loop. Any reply other than 200 leads to another attempt.
            while (again.waitForReadyRead(2000))
                reply += again.readAll();
            return reply.startsWith("HTTP/1.1 200");
        },
        20000));
}

void tst_WebHardening::slowHeadersDoNotStarveThePage()
{
    // Forty peers sending their headers a byte a second.
    const QHostAddress from(QStringLiteral("127.0.0.3"));
    const QByteArray request = "GET /api/state HTTP/1.1\r\nHost: localhost\r\nX-Slow: yes\r\n\r\n";
    std::vector<std::unique_ptr<QTcpSocket>> slow;
    for (int i = 0; i < 40; ++i) {
        slow.push_back(std::make_unique<QTcpSocket>());
        slow.back()->bind(from);
        slow.back()->connectToHost(QHostAddress::LocalHost, m_port);
        QVERIFY(slow.back()->waitForConnected(20000));
    }
    QElapsedTimer started;
    started.start();
    int sent = 0;
    // Two seconds of dribbling, then a normal client asks for its page.
    while (started.elapsed() < 2500) {
        for (auto& socket : slow) {
            if (socket->state() == QAbstractSocket::ConnectedState)
                socket->write(request.mid(sent, 1));
        }
        ++sent;
        // write() only queues the byte; this pass pushes it out. Sockets the server has already
        // closed are skipped in both passes.
        for (auto& socket : slow)
            if (socket->state() == QAbstractSocket::ConnectedState)
                socket->waitForBytesWritten(10);
        // Rounds start at about 0, 1 and 2 seconds, so roughly three bytes of the request are sent
        // and its closing blank line never is.
        QTest::qWait(1000);
    }
    QElapsedTimer page;
    page.start();
    const RawReply reply = rawRequest(m_port, "GET", "/", 2000);
    QCOMPARE(reply.status, 200);
    QVERIFY2(page.elapsed() < 2000, QByteArray::number(page.elapsed()).constData());

    // Headers still unfinished after the limit: the connection is closed.
    const auto stillOpen = [&] {
        int open = 0;
        for (auto& socket : slow) {
            socket->waitForReadyRead(1);
            socket->readAll();
            if (socket->state() == QAbstractSocket::ConnectedState)
                ++open;
        }
        return open;
    };
    // Some slow peers must still be connected at this point, otherwise the quick page above would
    // prove nothing about serving it beside them.
    QVERIFY(stillOpen() > 0);
    QTRY_COMPARE_WITH_TIMEOUT(stillOpen(), 0, tWebServer::kHeaderTimeoutMs + 15000);
    // The clock started only after the last connect, so the server may have begun counting
    // earlier; the second of slack allows for that. The check rules out the peers being closed
    // well before the limit.
    QVERIFY(started.elapsed() >= tWebServer::kHeaderTimeoutMs - 1000);
}

// Runs with a QCoreApplication: sockets and timers get their event loop without a display.
QTEST_GUILESS_MAIN(tst_WebHardening)
#include "tst_webhardening.moc"
