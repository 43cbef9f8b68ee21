// Revolution detection on the spoke path: which spoke closes a group, what the
// console shows, and what the image thread can take out of the ring.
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
    QTest::addColumn<QStringList>("console");

    QTest::newRow("first spoke never closes")
        << QVector<int>{3000} << 0 << QVector<int>{1, 0, 0}
        << QStringList{"[ImageStart] T group= 0 startAz= 3000"};

    QTest::newRow("full revolution then wrap")
        << (ramp(2048, 4) << 0) << 1 << QVector<int>{2048, 1, 0}
        << QStringList{"[ImageStart] T group= 0 startAz= 0",
                       "[Spoke Complete] T prevAz= 8188 az= 0 size= 2048 group= 0"};

    QTest::newRow("999 spokes then fall back keeps collecting")
        << (ramp(999, 4) << 0 << 4) << 0 << QVector<int>{1001, 0, 0}
        << QStringList{"[ImageStart] T group= 0 startAz= 0"};

    QTest::newRow("1000 spokes close at the fall back")
        << (ramp(1000, 4) << 0) << 1 << QVector<int>{1000, 1, 0}
        << QStringList{"[ImageStart] T group= 0 startAz= 0",
                       "[Spoke Complete] T prevAz= 3996 az= 0 size= 1000 group= 0"};

    QTest::newRow("mid-revolution jump with 1500 closes early")
        << (ramp(1500, 2) << 100 << 102) << 1 << QVector<int>{1500, 2, 0}
        << QStringList{"[ImageStart] T group= 0 startAz= 0",
                       "[Spoke Complete] T prevAz= 2998 az= 100 size= 1500 group= 0"};

    QTest::newRow("equal azimuth does not close")
        << (ramp(1200, 3) << 3597) << 0 << QVector<int>{1201, 0, 0}
        << QStringList{"[ImageStart] T group= 0 startAz= 0"};

    // The thirteenth azimuth bit takes part in the comparison.
    QTest::newRow("thirteen-bit azimuth falls back")
        << (ramp(1000, 1, 4096) << 4095) << 1 << QVector<int>{1000, 1, 0}
        << QStringList{"[ImageStart] T group= 0 startAz= 4096",
                       "[Spoke Complete] T prevAz= 5095 az= 4095 size= 1000 group= 0"};

    QTest::newRow("two revolutions")
        << (ramp(2048, 2) + ramp(2048, 2) << 0) << 2 << QVector<int>{2048, 2048, 1}
        << QStringList{"[ImageStart] T group= 0 startAz= 0",
                       "[Spoke Complete] T prevAz= 4094 az= 0 size= 2048 group= 0",
                       "[Spoke Complete] T prevAz= 4094 az= 0 size= 2048 group= 1"};
}

void tst_SpokeCollection::revolutionDetection()
{
    QFETCH(QVector<int>, azimuths);
    QFETCH(int, currentGroup);
    QFETCH(QVector<int>, groupSizes);
    QFETCH(QStringList, console);

    ConsoleCapture capture;
    ScanRing ring;
    MyImage image(nullptr, &ring);
    feed(image, azimuths);

    QCOMPARE(ring.currentGroup(), currentGroup);
    QCOMPARE(ring.previousAzimuth(), azimuths.last());
    for (int g = 0; g < groupSizes.size(); ++g)
        QCOMPARE(ring.groupSize(g), groupSizes.at(g));
    QCOMPARE(capture.lines(), console);
}

void tst_SpokeCollection::closedGroupIsHandedOverOnceAsExactCopies()
{
    ScanRing ring;
    MyImage image(nullptr, &ring);
    int group = -1;
    SpokeGroup taken;

    // 2047 spokes: closed, but never handed over for composition.
    feed(image, ramp(2047, 2) << 0);
    QCOMPARE(ring.currentGroup(), 1);
    QVERIFY(!ring.takeGroupBeforeCurrent(-1, &group, &taken));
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

    {
        ConsoleCapture console;
        QVERIFY(ring.takeGroupBeforeCurrent(-1, &group, &taken));
        QCOMPARE(console.lines(), QStringList{"[ImageThread] T compose group= 1 size= 2048"});
    }
    QCOMPARE(group, 1);
    QCOMPARE(taken.size(), 2048);
    QCOMPARE(ring.groupSize(1), 0);
    for (int i = 1; i < 2048; ++i) {
        QVERIFY(std::memcmp(&taken.at(i).spoke, &sent.at(i - 1).spoke, sizeof(sent.at(i - 1).spoke)) == 0);
        QCOMPARE(taken.at(i).m_PixelCellSize_mm, 190u + unsigned(i % 3));
    }
    // Taken once: the same group index is not considered again.
    QVERIFY(!ring.takeGroupBeforeCurrent(1, &group, &taken));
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
