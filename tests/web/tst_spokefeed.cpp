// Spokes the feed counts lost: only those that never arrive, whatever order
// the others come in.
#include "web/tSpokeFeed.h"

#include <QRVClient/t9174Spoke.h>

#include <QtTest>

#include <cstring>

using Vesmar::RadarSDK::Spoke::SetSpokeWord;
using Vesmar::RadarSDK::Spoke::t9174Spoke;

namespace {

constexpr int kSteps = 2048;

t9174Spoke spokeAt(int step)
{
    t9174Spoke spoke;
    std::memset(&spoke, 0, sizeof spoke);
    SetSpokeWord(spoke, 4, 16);
    SetSpokeWord(spoke, 8, 0x80000000u | (uint32_t(step % kSteps) << 1));
    return spoke;
}

// Steps 0 … count-1 in order, round and round.
QVector<int> inOrder(int count)
{
    QVector<int> steps;
    for (int i = 0; i < count; ++i)
        steps.append(i % kSteps);
    return steps;
}

} // namespace

class tst_SpokeFeed : public QObject
{
    Q_OBJECT
private slots:
    void lostSpokes_data();
    void lostSpokes();
};

void tst_SpokeFeed::lostSpokes_data()
{
    QTest::addColumn<QVector<int>>("steps");
    QTest::addColumn<int>("lost");

    const int run = 3 * kSteps; // three turns, past the wrap
    const int window = tSpokeFeed::kLateWindowSteps;
    QTest::newRow("in order") << inOrder(run) << 0;

    // One spoke in twenty delivered after its successor: 5 % reordering.
    QVector<int> swapped = inOrder(run);
    for (int i = 10; i + 1 < swapped.size(); i += 20)
        std::swap(swapped[i], swapped[i + 1]);
    QTest::newRow("5 % reordered") << swapped << 0;

    QVector<int> dropped = inOrder(run);
    int removed = 0;
    for (int i = dropped.size() - 400; i > 0; i -= 37, ++removed)
        dropped.remove(i);
    QTest::newRow("dropped") << dropped << removed;

    QVector<int> both = swapped;
    both.remove(1000);
    both.remove(3000);
    QTest::newRow("reordered and dropped") << both << 2;

    // A spoke as late as may be, and one step later than that.
    QVector<int> late = inOrder(run);
    late.move(500, 500 + window);
    QTest::newRow("late by the window") << late << 0;
    QVector<int> tooLate = inOrder(run);
    tooLate.move(500, 500 + window + 1);
    QTest::newRow("later than the window") << tooLate << 1;

    // The radar starting over elsewhere: half a turn or more ahead is no gap.
    QVector<int> restart = inOrder(1000);
    for (int i = 0; i < run; ++i)
        restart.append((999 + kSteps / 2 + i) % kSteps);
    QTest::newRow("a jump of half a turn") << restart << 0;
}

void tst_SpokeFeed::lostSpokes()
{
    QFETCH(QVector<int>, steps);
    QFETCH(int, lost);
    tSpokeFeed feed;
    for (const int step : steps)
        feed.publish(spokeAt(step));
    QCOMPARE(feed.spokesReceived(), quint64(steps.size()));
    QCOMPARE(feed.spokesLost(), quint64(lost));
}

QTEST_GUILESS_MAIN(tst_SpokeFeed)
#include "tst_spokefeed.moc"
