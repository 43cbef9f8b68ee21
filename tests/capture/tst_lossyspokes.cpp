// Revolutions from a radar whose network loses and reorders spokes: the
// simulated radar behind the real client library drops 1 % of its spokes and
// delivers another 1 % after the spoke that follows them. Every revolution the
// antenna completes is handed over for composition, once, with exactly the
// spokes of that turn that arrived.
#include "capture/MyImage.h"

#include <QRVClient/QRVClient.h>

#include <QMutex>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <map>
#include <set>

using namespace Vesmar::RadarSDK;

namespace {

constexpr int kSpokesPerTurn = 2048; // the simulated radar's, azimuth steps of 2

// Hands every spoke to the capture, as the main window does, and notes the
// radar's sequence number (the simulator numbers every spoke it generates,
// delivered or not) and azimuth.
class CaptureObserver : public iImageClientSpokeObserver
{
public:
    explicit CaptureObserver(MyImage& capture) : m_capture(capture) {}
    void UpdateSpoke(const Spoke::t9174Spoke* spoke) override
    {
        m_capture.processSpoke_slot(spoke, 195);
        QMutexLocker locker(&m_lock);
        m_delivered.push_back({spoke->header.reserved0, uint32_t(spoke->header.azimuth)});
    }
    std::vector<std::pair<uint32_t, uint32_t>> delivered()
    {
        QMutexLocker locker(&m_lock);
        return m_delivered;
    }

private:
    MyImage& m_capture;
    QMutex m_lock;
    std::vector<std::pair<uint32_t, uint32_t>> m_delivered;
};

} // namespace

class tst_LossySpokes : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void everyCompletedRevolutionIsHandedOverOnce();

private:
    QTemporaryDir m_dir;
};

void tst_LossySpokes::initTestCase()
{
    // Before the client library is first used: it reads its scenario once.
    QFile scenario(m_dir.filePath("scenario.txt"));
    QVERIFY(scenario.open(QIODevice::WriteOnly));
    scenario.write("radar serial=LOSSY-1 model=V4 warmup=0 mode=transmit rpm=48 range=1852\n"
                   "timescale factor=2\n"
                   "fault spokes drop=0.01 reorder=0.01\n");
    scenario.close();
    qputenv("QRV_SIM_SCENARIO", scenario.fileName().toLocal8Bit());
}

void tst_LossySpokes::everyCompletedRevolutionIsHandedOverOnce()
{
    ScanRing ring;
    MyImage capture(nullptr, &ring);
    CaptureObserver observer(capture);

    // The image thread's side: take what the ring offers, as often as it does.
    QMutex takenLock;
    QVector<SpokeGroup> taken;
    std::atomic<bool> polling{true};
    QThread* poller = QThread::create([&] {
        while (polling) {
            int group = -1;
            SpokeGroup spokes;
            while (ring.takeClosedGroup(&group, &spokes)) {
                QMutexLocker locker(&takenLock);
                taken.append(spokes);
            }
            QThread::msleep(5);
        }
    });
    poller->start();

    tImageClient client;
    client.AddSpokeObserver(&observer);
    QCOMPARE(int(client.Connect("LOSSY-1", 0)), int(EOK));
    auto takenCount = [&] {
        QMutexLocker locker(&takenLock);
        return taken.size();
    };
    QTRY_VERIFY_WITH_TIMEOUT(takenCount() >= 8, 60000);
    client.Disconnect();
    client.RemoveSpokeObserver(&observer);
    polling = false;
    poller->wait();
    delete poller;

    // The turns as the radar made them: in the order of the radar's sequence
    // numbers, which the network's reordering does not touch, a turn starts
    // wherever the azimuth falls.
    auto delivered = observer.delivered();
    QVERIFY(!delivered.empty());
    int backwards = 0;
    for (size_t i = 1; i < delivered.size(); ++i)
        backwards += delivered[i].first < delivered[i - 1].first;
    std::sort(delivered.begin(), delivered.end());
    std::vector<std::set<uint32_t>> turns;
    std::map<uint32_t, int> turnOf;
    for (size_t i = 0; i < delivered.size(); ++i) {
        if (i == 0 || delivered[i].second < delivered[i - 1].second)
            turns.emplace_back();
        turns.back().insert(delivered[i].first);
        turnOf[delivered[i].first] = int(turns.size()) - 1;
    }
    const uint32_t generated = delivered.back().first - delivered.front().first + 1;
    // The faults did happen: spokes were lost and spokes came late.
    QVERIFY2(delivered.size() < generated - generated / 200, qPrintable(QString::number(generated - delivered.size())));
    QVERIFY(backwards > 0);

    // Each group handed over is one turn, with every spoke of it that arrived
    // and no other; the first is the first whole turn, and the turns follow
    // one another without a gap.
    QMutexLocker locker(&takenLock);
    int shortTurns = 0;
    for (int g = 0; g < taken.size(); ++g) {
        std::set<uint32_t> sequences;
        for (const Spoke_m& s : taken.at(g))
            QVERIFY2(sequences.insert(s.spoke.header.reserved0).second, "a spoke drawn twice");
        QCOMPARE(turnOf.at(*sequences.begin()), g + 1);
        QVERIFY(sequences == turns.at(size_t(g + 1)));
        shortTurns += taken.at(g).size() < kSpokesPerTurn;
    }
    // Hardly a turn arrives complete at this loss.
    QVERIFY(shortTurns > 0);
}

QTEST_GUILESS_MAIN(tst_LossySpokes)
#include "tst_lossyspokes.moc"
