// The live picture's stream: the simulated radar behind the real client
// library feeds the spoke feed as the main window does, and WebSocket clients
// of the real server decode what they receive. A client that stops reading
// costs the others nothing and the station no memory beyond its bounded queue.
#include "TestPorts.h"

#include "display/SpokeReader.h"
#include "web/tSpokeFeed.h"
#include "web/tWebServer.h"

#include <civetweb.h>

#include <QRVClient/QRVClient.h>

#include <QElapsedTimer>
#include <QMutex>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>

using namespace Vesmar::RadarSDK;

namespace {

constexpr int kSpokesPerTurn = 2048; // the simulated radar's

// Publishes every spoke as the main window does and keeps a copy of what the
// radar drew under the sequence number the feed gave it.
class FeedObserver : public iImageClientSpokeObserver
{
public:
    void UpdateSpoke(const Spoke::t9174Spoke* spoke) override
    {
        const quint32 sequence = tSpokeFeed::instance().publish(*spoke);
        QMutexLocker locker(&m_lock);
        if (m_drawn.size() < 100000)
            m_drawn.emplace(sequence, *spoke);
    }
    bool drawn(quint32 sequence, Spoke::t9174Spoke* spoke)
    {
        QMutexLocker locker(&m_lock);
        const auto it = m_drawn.find(sequence);
        if (it == m_drawn.end())
            return false;
        *spoke = it->second;
        return true;
    }

private:
    QMutex m_lock;
    std::map<quint32, Spoke::t9174Spoke> m_drawn;
};

struct DecodedSpoke
{
    quint32 sequence;
    unsigned azimuth;
    unsigned samples;
    quint32 range_mm;
    QVector<quint8> values; // one per sample, unpacked
};

// A WebSocket client of the real server (CivetWeb's client), keeping every
// binary frame. A stalled one stops reading in its first frame until released.
class ViewerClient
{
public:
    explicit ViewerClient(bool stalled = false) : m_stalled(stalled) {}
    ~ViewerClient() { close(); }

    bool open(int port)
    {
        char error[256] = {0};
        m_conn = mg_connect_websocket_client("127.0.0.1", port, 0, error, sizeof error, "/api/spokes", nullptr,
                                             &ViewerClient::onData, &ViewerClient::onClose, this);
        if (!m_conn)
            qWarning("websocket client: %s", error);
        return m_conn != nullptr;
    }
    void release()
    {
        {
            std::lock_guard<std::mutex> locker(m_lock);
            m_stalled = false;
        }
        m_wake.notify_all();
    }
    void close()
    {
        release();
        if (m_conn) {
            mg_close_connection(m_conn);
            m_conn = nullptr;
        }
    }
    bool stuck() const { return m_stuck.load(); }
    bool closedByServer() const { return m_closed.load(); }
    int spokes() const { return m_spokes.load(); }
    int frames() const
    {
        std::lock_guard<std::mutex> locker(m_lock);
        return m_frames.size();
    }
    QVector<QByteArray> takeFrames()
    {
        std::lock_guard<std::mutex> locker(m_lock);
        return m_frames;
    }

private:
    static int onData(mg_connection*, int flags, char* data, size_t length, void* self)
    {
        auto* client = static_cast<ViewerClient*>(self);
        if ((flags & 0x0F) != MG_WEBSOCKET_OPCODE_BINARY)
            return 1;
        std::unique_lock<std::mutex> locker(client->m_lock);
        client->m_frames.append(QByteArray(data, int(length)));
        if (length >= 4)
            client->m_spokes += qFromLittleEndian<quint16>(reinterpret_cast<const uchar*>(data) + 2);
        if (client->m_stalled) {
            client->m_stuck = true;
            client->m_wake.wait(locker, [client] { return !client->m_stalled; });
        }
        return 1;
    }
    static void onClose(const mg_connection*, void* self) { static_cast<ViewerClient*>(self)->m_closed = true; }

    mg_connection* m_conn = nullptr;
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_stalled;
    std::atomic<bool> m_stuck{false};
    std::atomic<bool> m_closed{false};
    std::atomic<int> m_spokes{0};
    QVector<QByteArray> m_frames;
};

// Reads frames as the README describes them, independently of the encoder.
QVector<DecodedSpoke> decode(const QVector<QByteArray>& frames, bool* ok)
{
    *ok = true;
    QVector<DecodedSpoke> spokes;
    for (const QByteArray& frame : frames) {
        const auto* p = reinterpret_cast<const uchar*>(frame.constData());
        if (frame.size() < 4 || p[0] != 1) {
            *ok = false;
            return spokes;
        }
        const int count = qFromLittleEndian<quint16>(p + 2);
        int at = 4;
        for (int k = 0; k < count; ++k) {
            DecodedSpoke s;
            s.sequence = qFromLittleEndian<quint32>(p + at);
            s.azimuth = qFromLittleEndian<quint16>(p + at + 4);
            s.samples = qFromLittleEndian<quint16>(p + at + 6);
            s.range_mm = qFromLittleEndian<quint32>(p + at + 8);
            const int bytes = int(s.samples + 1) / 2;
            if (at + 16 + bytes > frame.size()) {
                *ok = false;
                return spokes;
            }
            for (unsigned i = 0; i < s.samples; ++i) {
                const uchar b = p[at + 16 + i / 2];
                s.values.append((i & 1) ? quint8(b >> 4) : quint8(b & 0x0F));
            }
            at += 16 + bytes;
            spokes.append(s);
        }
        if (at != frame.size())
            *ok = false;
    }
    return spokes;
}

// Whole revolutions: from one fall of the azimuth to the next, every spoke
// there without a gap in the sequence numbers.
QVector<QVector<DecodedSpoke>> wholeRevolutions(const QVector<DecodedSpoke>& spokes)
{
    QVector<QVector<DecodedSpoke>> turns;
    QVector<DecodedSpoke> current;
    bool started = false;
    for (int i = 0; i < spokes.size(); ++i) {
        const bool wraps = i > 0 && spokes[i].azimuth < spokes[i - 1].azimuth;
        if (wraps) {
            if (started && current.size() == kSpokesPerTurn)
                turns.append(current);
            started = true;
            current.clear();
        }
        if (i > 0 && spokes[i].sequence != spokes[i - 1].sequence + 1)
            started = false; // a gap: this turn is not whole
        current.append(spokes[i]);
    }
    return turns;
}

} // namespace

class tst_WebStream : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void revolutionsDecodeToTheSamplesDrawn();
    void stalledViewerIsDroppedWithoutGrowth();

private:
    QTemporaryDir m_dir;
};

void tst_WebStream::initTestCase()
{
    // Before the client library is first used: it reads its scenario once.
    QFile scenario(m_dir.filePath("scenario.txt"));
    QVERIFY(scenario.open(QIODevice::WriteOnly));
    scenario.write("radar serial=WEB-1 model=V4 warmup=0 mode=transmit rpm=48 range=3704\n");
    scenario.close();
    qputenv("QRV_SIM_SCENARIO", scenario.fileName().toLocal8Bit());
}

void tst_WebStream::revolutionsDecodeToTheSamplesDrawn()
{
    tWebServer web;
    QVERIFY(web.start(QStringLiteral("127.0.0.1"), freeTcpPort()));
    ViewerClient viewer;
    QVERIFY(viewer.open(web.port()));
    QTRY_COMPARE_WITH_TIMEOUT(tSpokeFeed::instance().viewerCount(), 1, 30000);

    FeedObserver observer;
    tImageClient client;
    client.AddSpokeObserver(&observer);
    QCOMPARE(int(client.Connect("WEB-1", 0)), int(EOK));
    QTRY_VERIFY2_WITH_TIMEOUT(viewer.spokes() >= 5 * kSpokesPerTurn, "five revolutions' worth of spokes received",
                              90000);
    client.Disconnect();
    client.RemoveSpokeObserver(&observer);

    bool ok = false;
    const QVector<DecodedSpoke> spokes = decode(viewer.takeFrames(), &ok);
    QVERIFY2(ok, "every frame is well formed");
    const auto revolutions = wholeRevolutions(spokes);
    QVERIFY2(revolutions.size() >= 2, qPrintable(QString::number(revolutions.size())));
    int echoes = 0;
    for (const auto& turn : revolutions) {
        QCOMPARE(turn.size(), kSpokesPerTurn);
        for (const DecodedSpoke& s : turn) {
            Spoke::t9174Spoke drawn;
            QVERIFY2(observer.drawn(s.sequence, &drawn), "every spoke received was one the radar drew");
            QCOMPARE(s.azimuth, SpokeReader::azimuth(drawn));
            QCOMPARE(s.samples, SpokeReader::sampleCount(drawn));
            QCOMPARE(s.range_mm, SpokeReader::spokeRange_mm(drawn));
            for (unsigned i = 0; i < s.samples; ++i) {
                if (s.values[int(i)] != SpokeReader::sample(drawn, i))
                    QFAIL(qPrintable(QStringLiteral("spoke %1 sample %2 differs").arg(s.sequence).arg(i)));
                echoes += s.values[int(i)] > 0;
            }
        }
    }
    QVERIFY2(echoes > 1000, "the harbour shows in the stream");
    viewer.close();
    QTRY_COMPARE_WITH_TIMEOUT(tSpokeFeed::instance().viewerCount(), 0, 30000);
}

void tst_WebStream::stalledViewerIsDroppedWithoutGrowth()
{
    tSpokeFeed& feed = tSpokeFeed::instance();
    tWebServer web;
    QVERIFY(web.start(QStringLiteral("127.0.0.1"), freeTcpPort()));
    ViewerClient stalled(true);
    ViewerClient healthy;
    QVERIFY(stalled.open(web.port()));
    QVERIFY(healthy.open(web.port()));
    QTRY_COMPARE_WITH_TIMEOUT(feed.viewerCount(), 2, 30000);

    FeedObserver observer;
    tImageClient client;
    client.AddSpokeObserver(&observer);
    QCOMPARE(int(client.Connect("WEB-1", 0)), int(EOK));

    // The stalled client's socket fills, then its queue; from then on its
    // spokes are dropped while the queue stays within its bound.
    QElapsedTimer clock;
    clock.start();
    const quint64 droppedBefore = feed.spokesDropped();
    int mostQueued = 0;
    QVERIFY(QTest::qWaitFor(
        [&] {
            mostQueued = qMax(mostQueued, feed.queuedSpokes());
            return stalled.stuck() && feed.spokesDropped() > droppedBefore + 3 * tSpokeFeed::kQueueLimit;
        },
        90000));
    QVERIFY2(mostQueued <= 2 * tSpokeFeed::kQueueLimit, qPrintable(QString::number(mostQueued)));
    qInfo("stalled viewer dropping spokes after %lld ms", clock.elapsed());

    // Given up once its write cannot proceed; the other viewer stays.
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     mostQueued = qMax(mostQueued, feed.queuedSpokes());
                     return feed.viewerCount() == 1;
                 },
                 90000),
             "the stalled viewer is dropped");
    QVERIFY2(mostQueued <= 2 * tSpokeFeed::kQueueLimit, qPrintable(QString::number(mostQueued)));
    qInfo("stalled viewer given up after %lld ms", clock.elapsed());

    // The healthy viewer lost nothing meanwhile: its turns are whole.
    const int framesNow = healthy.frames();
    QTRY_VERIFY_WITH_TIMEOUT(healthy.frames() > framesNow + 100, 60000);
    client.Disconnect();
    client.RemoveSpokeObserver(&observer);
    bool ok = false;
    const QVector<DecodedSpoke> spokes = decode(healthy.takeFrames(), &ok);
    QVERIFY(ok);
    for (int i = 1; i < spokes.size(); ++i)
        if (spokes[i].sequence != spokes[i - 1].sequence + 1)
            QFAIL(qPrintable(QStringLiteral("healthy viewer missed spokes after %1").arg(spokes[i - 1].sequence)));
    // (Whole turns are not asked for here: a radar simulated on a loaded
    // machine may skip azimuths itself; the station's sequence numbers show
    // that the station dropped nothing for this viewer.)
    QVERIFY2(spokes.size() >= 3 * kSpokesPerTurn, qPrintable(QString::number(spokes.size())));

    stalled.close();
    healthy.close();
    QTRY_COMPARE_WITH_TIMEOUT(feed.viewerCount(), 0, 30000);
}

QTEST_MAIN(tst_WebStream)
#include "tst_webstream.moc"
