// What the scan ring hands over for composition, checked against a model of
// the radar's own turns. Every spoke carries the radar's sequence number in
// the header word nobody interprets; the turn a spoke belongs to is its
// sequence number divided by the spokes of a turn, whatever the network did
// to it. A turn is a revolution to store when the stream ran through its
// start and its end without a break (a silence, or the connection ending);
// the first turn the stream shows is never one. Each such turn must be handed
// over once, in order, with exactly the spokes of it that arrived; nothing
// else may be.
#include "capture/MyImage.h"
#include "SyntheticRevolution.h"

#include <QThread>
#include <QtTest>

#include <atomic>
#include <map>
#include <random>
#include <set>

namespace {

constexpr int kSpokesPerTurn = 2048; // azimuth steps of 2
constexpr double kSpokeInterval_ms = 1250.0 / kSpokesPerTurn; // 48 rpm

struct Arrival
{
    uint32_t sequence;
    qint64 time_ms;
    bool endsConnection = false; // the connection ends after this spoke
};

// The stream as the ring sees it, and where it broke: a break lies between
// generated positions `from` (the first not sent before it) and `to` (the
// first sent after it).
struct Stream
{
    QVector<Arrival> arrivals;
    QVector<QPair<uint32_t, uint32_t>> breaks;
    uint32_t first = 0;
};

int azimuthOf(uint32_t sequence)
{
    return int(sequence % kSpokesPerTurn) * 2;
}

int turnOf(uint32_t sequence)
{
    return int(sequence / kSpokesPerTurn);
}

// The turns that must be stored and their spokes, in turn order.
std::map<int, std::set<uint32_t>> expectedRevolutions(const Stream& stream)
{
    std::map<int, std::set<uint32_t>> turns;
    for (const Arrival& a : stream.arrivals)
        turns[turnOf(a.sequence)].insert(a.sequence);
    const int lastTurn = turns.empty() ? 0 : turns.rbegin()->first;
    for (auto it = turns.begin(); it != turns.end();) {
        const int t = it->first;
        const uint32_t start = uint32_t(t) * kSpokesPerTurn;
        const uint32_t next = start + kSpokesPerTurn;
        bool keep = t > turnOf(stream.first) && t < lastTurn;
        for (const auto& b : stream.breaks) {
            // Resumed within the turn: it was not seen from its start.
            if (b.second >= start && b.second < next)
                keep = false;
            // Broke off after the turn began and before the next one was seen.
            if (b.first > start && b.first <= next)
                keep = false;
        }
        it = keep ? std::next(it) : turns.erase(it);
    }
    return turns;
}

// The radar's stream with the network's faults, as the simulated radar makes
// them: lost spokes, a spoke held back and sent after the one that follows
// it, short bursts of loss, and breaks (a silence, after which the stream
// may resume anywhere later; or the connection ending).
Stream randomStream(uint32_t seed, int turns)
{
    std::mt19937 random(seed);
    auto chance = [&random](double p) { return std::uniform_real_distribution<double>(0, 1)(random) < p; };
    Stream stream;
    uint32_t position = random() % kSpokesPerTurn;
    stream.first = position;
    const uint32_t end = uint32_t(turnOf(position) + turns) * kSpokesPerTurn + 200;
    double time = 0;
    bool holding = false;
    uint32_t held = 0;
    auto deliver = [&](uint32_t sequence) { stream.arrivals.append({sequence, qint64(time)}); };
    while (position < end) {
        if (chance(1.0 / 10000)) {
            // A break: the connection ends, or the stream falls silent and
            // skips ahead by up to three turns.
            const uint32_t skipped = random() % (3 * kSpokesPerTurn);
            if (chance(0.5) && !stream.arrivals.isEmpty()) {
                stream.arrivals.last().endsConnection = true;
                holding = false; // lost with the connection
            }
            stream.breaks.append({position, position + skipped});
            position += skipped;
            time += ScanRing::kSilence_ms + 100 + skipped * kSpokeInterval_ms;
            continue;
        }
        if (chance(1.0 / 2000)) {
            // A short burst of loss: the stream goes on at its pace.
            const uint32_t lost = 1 + random() % 50;
            position += lost;
            time += lost * kSpokeInterval_ms;
            continue;
        }
        const uint32_t sequence = position++;
        time += kSpokeInterval_ms;
        if (chance(0.05))
            continue;
        if (holding) {
            deliver(sequence);
            deliver(held);
            holding = false;
        } else if (chance(0.05)) {
            held = sequence;
            holding = true;
        } else {
            deliver(sequence);
        }
    }
    return stream;
}

// The sequence from a running station: three full turns, then 0..3726; after
// a gap, 2246 of a later turn, the late 3728 of the turn before the gap, and
// 2248..4094; then a full turn; all at the radar's pace, without a silence.
Stream gapWithLateSpoke()
{
    Stream stream;
    QVector<uint32_t> sequences;
    for (uint32_t s = 0; s < 3 * kSpokesPerTurn; ++s)
        sequences.append(s);
    const uint32_t turn3 = 3 * kSpokesPerTurn;
    for (int az = 0; az <= 3726; az += 2)
        sequences.append(turn3 + uint32_t(az / 2));
    const uint32_t turn4 = 4 * kSpokesPerTurn;
    sequences.append(turn4 + 2246 / 2);
    sequences.append(turn3 + 3728 / 2);
    for (int az = 2248; az <= 4094; az += 2)
        sequences.append(turn4 + uint32_t(az / 2));
    // A full turn, and the next turn's beginning that closes it.
    for (uint32_t s = 5 * kSpokesPerTurn; s < 6 * kSpokesPerTurn + 200; ++s)
        sequences.append(s);
    for (int i = 0; i < sequences.size(); ++i)
        stream.arrivals.append({sequences.at(i), qint64(i * kSpokeInterval_ms)});
    return stream;
}

Spoke_m spokeFor(uint32_t sequence)
{
    static const Spoke_m plain = SyntheticRevolution::uniformSpoke(0, 7);
    Spoke_m s = plain;
    Vesmar::RadarSDK::Spoke::SetSpokeWord(s.spoke, 8, uint32_t(azimuthOf(sequence)));
    s.spoke.header.reserved0 = sequence;
    return s;
}

} // namespace

Q_DECLARE_METATYPE(Stream)

class tst_Revolutions : public QObject
{
    Q_OBJECT
private slots:
    void storedAsTheModelSays_data();
    void storedAsTheModelSays();
    void atTheImageThreadsPace();
    void connectionEndingMidTurn();

private:
    static void compare(const QVector<SpokeGroup>& taken, const Stream& stream);
};

void tst_Revolutions::compare(const QVector<SpokeGroup>& taken, const Stream& stream)
{
    const auto expected = expectedRevolutions(stream);
    QStringList got;
    for (const SpokeGroup& g : taken)
        got << QStringLiteral("%1:%2").arg(g.isEmpty() ? -1 : turnOf(g.first().spoke.header.reserved0)).arg(g.size());
    QStringList want;
    for (const auto& t : expected)
        want << QStringLiteral("%1:%2").arg(t.first).arg(t.second.size());
    // Turn and size of every group, in order: a readable first failure.
    QCOMPARE(got, want);
    auto it = expected.begin();
    for (const SpokeGroup& g : taken) {
        std::set<uint32_t> sequences;
        for (const Spoke_m& s : g)
            QVERIFY2(sequences.insert(s.spoke.header.reserved0).second, "a spoke handed over twice");
        QVERIFY(sequences == it->second);
        ++it;
    }
}

void tst_Revolutions::storedAsTheModelSays_data()
{
    QTest::addColumn<Stream>("stream");
    QTest::newRow("gap with a late spoke") << gapWithLateSpoke();
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u})
        QTest::newRow(qPrintable(QStringLiteral("random faults, seed %1").arg(seed))) << randomStream(seed, 40);
}

// The image thread at its most eager: it asks after every spoke.
void tst_Revolutions::storedAsTheModelSays()
{
    QFETCH(Stream, stream);
    // No settling by the clock: only the spokes say when a turn is complete.
    ScanRing ring(3600 * 1000);
    MyImage capture(nullptr, &ring);
    QVector<SpokeGroup> taken;
    auto takeAll = [&] {
        int group = -1;
        SpokeGroup spokes;
        while (ring.takeClosedGroup(&group, &spokes))
            taken.append(std::exchange(spokes, SpokeGroup()));
    };
    for (const Arrival& a : stream.arrivals) {
        ring.addSpoke(spokeFor(a.sequence), a.time_ms);
        takeAll();
        if (a.endsConnection)
            capture.connectionEnded();
    }
    takeAll();
    compare(taken, stream);
    qInfo("%d spokes, %d breaks, %d revolutions stored", int(stream.arrivals.size()), int(stream.breaks.size()),
          int(taken.size()));
}

// The spokes at the radar's pace, taken by a thread polling as the image
// thread does: a turn that closes just after another must not hide it.
void tst_Revolutions::atTheImageThreadsPace()
{
    const Stream stream = gapWithLateSpoke();
    ScanRing ring(3600 * 1000);
    QMutex lock;
    QVector<SpokeGroup> taken;
    std::atomic<bool> polling{true};
    QThread* poller = QThread::create([&] {
        while (polling) {
            int group = -1;
            SpokeGroup spokes;
            while (ring.takeClosedGroup(&group, &spokes)) {
                QMutexLocker locker(&lock);
                taken.append(std::exchange(spokes, SpokeGroup()));
            }
            QThread::msleep(20);
        }
    });
    poller->start();
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < stream.arrivals.size(); ++i) {
        const Arrival& a = stream.arrivals.at(i);
        // Keep to the radar's pace, a few spokes at a time.
        while (clock.elapsed() < a.time_ms)
            QThread::usleep(500);
        ring.addSpoke(spokeFor(a.sequence), a.time_ms);
    }
    const int want = int(expectedRevolutions(stream).size());
    auto count = [&] {
        QMutexLocker locker(&lock);
        return taken.size();
    };
    QTRY_VERIFY_WITH_TIMEOUT(count() >= want, 30000);
    QThread::msleep(100); // a further poll would show a group too many
    polling = false;
    poller->wait();
    delete poller;
    compare(taken, stream);
}

// The connection ends in the middle of a turn and comes back at another
// azimuth: neither the cut turn nor the partial one after it is stored, and
// the revolution closed just before the end still is.
void tst_Revolutions::connectionEndingMidTurn()
{
    ScanRing ring(3600 * 1000);
    MyImage capture(nullptr, &ring);
    // At the radar's pace on a clock of the test's, so that no pause of a
    // loaded machine reads as a silence.
    qint64 time_ms = 0;
    auto feed = [&](uint32_t from, uint32_t to) {
        for (uint32_t s = from; s < to; ++s) {
            ring.addSpoke(spokeFor(s), time_ms);
            time_ms = qint64(s * kSpokeInterval_ms);
        }
    };
    feed(0, 3 * kSpokesPerTurn + 700);  // turns 0..2, and 700 spokes of turn 3
    capture.connectionEnded();
    feed(5 * kSpokesPerTurn + 1500, 5 * kSpokesPerTurn + 1600); // back later, at az 3000
    capture.connectionEnded();
    feed(7 * kSpokesPerTurn + 300, 10 * kSpokesPerTurn + 100);
    QVector<int> turns;
    int group = -1;
    SpokeGroup spokes;
    while (ring.takeClosedGroup(&group, &spokes)) {
        QCOMPARE(spokes.size(), kSpokesPerTurn);
        turns << turnOf(spokes.first().spoke.header.reserved0);
    }
    QCOMPARE(turns, (QVector<int>{1, 2, 8, 9}));
}

QTEST_GUILESS_MAIN(tst_Revolutions)
#include "tst_revolutions.moc"
