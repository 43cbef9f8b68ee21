// Revolution detection on the spoke path: which spoke closes a group, where
// late spokes go, what the console shows, and what the image thread can take
// out of the ring.
#include "capture/MyImage.h"
#include "ConsoleCapture.h"
#include "SyntheticRevolution.h"

#include <QtTest>

#include <cstring>

using SyntheticRevolution::uniformSpoke;

Q_DECLARE_METATYPE(QVector<int>)

namespace {

QVector<int> ramp(int count, int step, int start = 0)
{
    QVector<int> azimuths;
    for (int i = 0; i < count; ++i)
        azimuths.append(start + i * step);
    return azimuths;
}

// `azimuths` with the entries at `first` and `first + 1` exchanged.
QVector<int> swapped(QVector<int> azimuths, int first)
{
    std::swap(azimuths[first], azimuths[first + 1]);
    return azimuths;
}

// `azimuths` without every `n`-th entry.
QVector<int> thinned(const QVector<int>& azimuths, int n)
{
    QVector<int> kept;
    for (int i = 0; i < azimuths.size(); ++i)
        if (i % n != n - 1)
            kept.append(azimuths.at(i));
    return kept;
}

void feed(MyImage& capture, const QVector<int>& azimuths)
{
    for (int az : azimuths) {
        const Spoke_m s = uniformSpoke(unsigned(az), 7);
        capture.processSpoke_slot(&s.spoke, 195);
    }
}

} // namespace

class tst_SpokeCollection : public QObject
{
    Q_OBJECT
private slots:
    void revolutionDetection_data();
    void revolutionDetection();
    void closedGroupIsHandedOverOnceAsExactCopies();
    void ringWrapDiscardsUncomposedGroup();
};

void tst_SpokeCollection::revolutionDetection_data()
{
    QTest::addColumn<QVector<int>>("azimuths");
    QTest::addColumn<int>("currentGroup");
    QTest::addColumn<QVector<int>>("groupSizes"); // groups 0, 1, 2
    QTest::addColumn<QVector<int>>("whole");      // groups 0, 1, 2: opened by a wrap
    QTest::addColumn<QStringList>("console");

    QTest::newRow("first spoke never closes")
        << QVector<int>{3000} << 0 << QVector<int>{1, 0, 0} << QVector<int>{0, 0, 0}
        << QStringList{"[ImageStart] T group= 0 startAz= 3000"};

    QTest::newRow("full revolution then wrap")
        << (ramp(2048, 4) << 0) << 1 << QVector<int>{2048, 1, 0} << QVector<int>{0, 1, 0}
        << QStringList{"[ImageStart] T group= 0 startAz= 0",
                       "[Spoke Complete] T prevAz= 8188 az= 0 size= 2048 group= 0"};

    // However many spokes were lost on the way.
    QTest::newRow("a wrap closes whatever the size")
        << (ramp(999, 4) << 0 << 4) << 1 << QVector<int>{999, 2, 0} << QVector<int>{0, 1, 0}
        << QStringList{"[ImageStart] T group= 0 startAz= 0",
                       "[Spoke Complete] T prevAz= 3992 az= 0 size= 999 group= 0"};

    QTest::newRow("1000 spokes close at the fall back")
        << (ramp(1000, 4) << 0) << 1 << QVector<int>{1000, 1, 0} << QVector<int>{0, 1, 0}
        << QStringList{"[ImageStart] T group= 0 startAz= 0",
                       "[Spoke Complete] T prevAz= 3996 az= 0 size= 1000 group= 0"};

    QTest::newRow("mid-revolution jump with 1500 closes early")
        << (ramp(1500, 2) << 100 << 102) << 1 << QVector<int>{1500, 2, 0} << QVector<int>{0, 1, 0}
        << QStringList{"[ImageStart] T group= 0 startAz= 0",
                       "[Spoke Complete] T prevAz= 2998 az= 100 size= 1500 group= 0"};

    QTest::newRow("equal azimuth does not close")
        << (ramp(1200, 3) << 3597) << 0 << QVector<int>{1201, 0, 0} << QVector<int>{0, 0, 0}
        << QStringList{"[ImageStart] T group= 0 startAz= 0"};

    // The thirteenth azimuth bit takes part in the comparison.
    QTest::newRow("thirteen-bit azimuth falls back")
        << (ramp(1000, 1, 4096) << 4095) << 1 << QVector<int>{1000, 1, 0} << QVector<int>{0, 1, 0}
        << QStringList{"[ImageStart] T group= 0 startAz= 4096",
                       "[Spoke Complete] T prevAz= 5095 az= 4095 size= 1000 group= 0"};

    QTest::newRow("two revolutions")
        << (ramp(2048, 2) + ramp(2048, 2) << 0) << 2 << QVector<int>{2048, 2048, 1} << QVector<int>{0, 1, 1}
        << QStringList{"[ImageStart] T group= 0 startAz= 0",
                       "[Spoke Complete] T prevAz= 4094 az= 0 size= 2048 group= 0",
                       "[Spoke Complete] T prevAz= 4094 az= 0 size= 2048 group= 1"};

    // A spoke overtaken by its successor neither closes nor splits its turn,
    // not even at the very end of the turn.
    QTest::newRow("spokes a little out of order stay in their revolution")
        << (swapped(ramp(1000, 2, 2096), 500) + swapped(ramp(2048, 2), 2046) << 0) << 2
        << QVector<int>{1000, 2048, 1} << QVector<int>{0, 1, 1}
        << QStringList{"[ImageStart] T group= 0 startAz= 2096",
                       "[Spoke Complete] T prevAz= 4094 az= 0 size= 1000 group= 0",
                       "[Spoke Complete] T prevAz= 4092 az= 0 size= 2048 group= 1"};

    // The last spoke of a turn overtaken by the first of the next goes back
    // to the revolution it belongs to.
    QTest::newRow("late spoke from before the wrap joins the closed revolution")
        << (ramp(2047, 2) << 0 << 4094 << 2 << 4) << 1 << QVector<int>{2048, 3, 0} << QVector<int>{0, 1, 0}
        << QStringList{"[ImageStart] T group= 0 startAz= 0",
                       "[Spoke Complete] T prevAz= 4092 az= 0 size= 2047 group= 0"};

    // One spoke in ten lost, the first of the next turn too.
    QTest::newRow("lost spokes leave the revolutions as they were")
        << (QVector<int>{4090, 4092, 4094} + thinned(ramp(2048, 2), 10) + QVector<int>{2, 4, 6, 8}) << 2
        << QVector<int>{3, 1844, 4} << QVector<int>{0, 1, 1}
        << QStringList{"[ImageStart] T group= 0 startAz= 4090",
                       "[Spoke Complete] T prevAz= 4094 az= 0 size= 3 group= 0",
                       "[Spoke Complete] T prevAz= 4094 az= 2 size= 1844 group= 1"};
}

void tst_SpokeCollection::revolutionDetection()
{
    QFETCH(QVector<int>, azimuths);
    QFETCH(int, currentGroup);
    QFETCH(QVector<int>, groupSizes);
    QFETCH(QVector<int>, whole);
    QFETCH(QStringList, console);

    ConsoleCapture capture;
    ScanRing ring;
    MyImage image(nullptr, &ring);
    feed(image, azimuths);

    QCOMPARE(ring.currentGroup(), currentGroup);
    QCOMPARE(ring.previousAzimuth(), azimuths.last());
    for (int g = 0; g < groupSizes.size(); ++g) {
        QCOMPARE(ring.groupSize(g), groupSizes.at(g));
        QCOMPARE(ring.groupIsWhole(g), whole.at(g) != 0);
    }
    QCOMPARE(capture.lines(), console);
}

void tst_SpokeCollection::closedGroupIsHandedOverOnceAsExactCopies()
{
    ScanRing ring;
    MyImage image(nullptr, &ring);
    int group = -1;
    SpokeGroup taken;

    // The partial revolution at start-up: closed, but never handed over for
    // composition, even with a turn's worth of spokes.
    feed(image, ramp(2047, 2) << 0);
    QCOMPARE(ring.currentGroup(), 1);
    QVERIFY(!ring.takeClosedGroup(&group, &taken));
    QCOMPARE(ring.groupSize(0), 2047);

    QVector<Spoke_m> sent;
    for (int i = 0; i < 2048; ++i) {
        Spoke_m s = SyntheticRevolution::makeSpoke(unsigned(i * 2), [i](unsigned r) { return (r * 7 + unsigned(i)) % 16; });
        if (i == 0) // a spoke that is already in the ring, the one that closed group 0
            continue;
        s.spoke.header.reserved0 = 0xA5A5A5A5u; // bytes nobody interprets travel too
        sent.append(s);
        image.processSpoke_slot(&s.spoke, 190u + unsigned(i % 3));
    }
    feed(image, {0});
    QCOMPARE(ring.currentGroup(), 2);
    // Not while late spokes of it may still be under way.
    QVERIFY(!ring.takeClosedGroup(&group, &taken));
    QTest::qWait(ScanRing::kSettle_ms + 20);

    {
        ConsoleCapture console;
        QVERIFY(ring.takeClosedGroup(&group, &taken));
        QCOMPARE(console.lines(), QStringList{"[ImageThread] T compose group= 1 size= 2048"});
    }
    QCOMPARE(group, 1);
    QCOMPARE(taken.size(), 2048);
    QCOMPARE(ring.groupSize(1), 0);
    for (int i = 1; i < 2048; ++i) {
        QVERIFY(std::memcmp(&taken.at(i).spoke, &sent.at(i - 1).spoke, sizeof(sent.at(i - 1).spoke)) == 0);
        QCOMPARE(taken.at(i).m_PixelCellSize_mm, 190u + unsigned(i % 3));
    }
    // Taken once: nothing is left to take.
    QVERIFY(!ring.takeClosedGroup(&group, &taken));
}

void tst_SpokeCollection::ringWrapDiscardsUncomposedGroup()
{
    ScanRing ring;
    MyImage image(nullptr, &ring);
    ConsoleCapture console;
    for (int revolution = 0; revolution < 60; ++revolution)
        feed(image, ramp(1000, 4));
    QCOMPARE(ring.currentGroup(), 59);
    QCOMPARE(ring.groupSize(0), 1000);
    feed(image, {0});
    // The sixtieth completion makes group 0 current again and drops its old spokes.
    QCOMPARE(ring.currentGroup(), 0);
    QCOMPARE(ring.groupSize(0), 1);
    QCOMPARE(ring.groupSize(59), 1000);
    QCOMPARE(console.linesStartingWith("[Spoke Complete]").size(), 60);
    QCOMPARE(console.linesStartingWith("[Spoke Complete]").last(),
             QStringLiteral("[Spoke Complete] T prevAz= 3996 az= 0 size= 1000 group= 59"));
    QCOMPARE(console.linesStartingWith("[ImageStart]").size(), 1);
}

QTEST_GUILESS_MAIN(tst_SpokeCollection)
#include "tst_spokecollection.moc"
