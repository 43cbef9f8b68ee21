/*
 * Checks how guard zones and blanking sectors are turned into entries of one overlay table. A
 * guard zone comes as bearing and width and is converted to start and end angles, while a blanking
 * sector's angles are stored as given. Guard zones come first in the table and the blanking
 * sectors follow two entries on. Each test fills a zeroed table through the setters and reads the
 * entries back.
 */
#include "pagebase/tZoneOverlay.h"

#include <QtTest>

class tst_ZoneOverlay : public QObject
{
    Q_OBJECT
private slots:
    void guardZoneAngles_data();
    void guardZoneAngles();
    void outOfRangeIndicesChangeNothing();
    void blankingSectorCoversThePicture();
};

void tst_ZoneOverlay::guardZoneAngles_data()
{
    QTest::addColumn<uint>("bearing");
    QTest::addColumn<uint>("width");
    QTest::addColumn<uint>("start");
    QTest::addColumn<uint>("end");
    // Half the width goes to each side: 10 - 20 = -10 wraps to 350, and 10 + 20 = 30.
    QTest::newRow("across north") << 10u << 40u << 350u << 30u;
    QTest::newRow("across north from west") << 350u << 40u << 330u << 10u;
    QTest::newRow("zero width") << 123u << 0u << 123u << 123u;
    // 41 / 2 floors to 20, giving 70 to 110, one degree narrower than asked.
    QTest::newRow("odd width floors") << 90u << 41u << 70u << 110u;
    // 340 + 20 = 360 must be stored as 0, keeping angles in 0 to 359.
    QTest::newRow("end exactly 360") << 340u << 40u << 320u << 0u;
}

void tst_ZoneOverlay::guardZoneAngles()
{
    QFETCH(uint, bearing);
    QFETCH(uint, width);
    tZoneOverlayTable table{};
    SetGuardZoneOverlay(table, 1, true, 100, 900, bearing, width);
    QTEST(uint(table[1].startAngle), "start");
    QTEST(uint(table[1].endAngle), "end");
    QCOMPARE(table[1].enabled, uint8_t(1));
    QCOMPARE(table[1].rangeStart, 100u);
    QCOMPARE(table[1].rangeEnd, 900u);
    QCOMPARE(table[1].outline, QColor(Qt::yellow));
    QCOMPARE(table[1].fill.alpha(), 100);
    QCOMPARE(table[0].enabled, uint8_t(0));
}

void tst_ZoneOverlay::outOfRangeIndicesChangeNothing()
{
    tZoneOverlayTable table{};
    // Index 2 is the first past the guard zones; unchecked, it would overwrite the first blanking
    // sector's entry.
    SetGuardZoneOverlay(table, 2, true, 1, 2, 3, 4);
    SetBlankingSectorOverlay(table, 6, true, 10, 20);
    for (const tZoneOverlay& entry : table) {
        QCOMPARE(entry.enabled, uint8_t(0));
        QCOMPARE(entry.startAngle, uint16_t(0));
    }
}

void tst_ZoneOverlay::blankingSectorCoversThePicture()
{
    tZoneOverlayTable table{};
    // Sector 5 lands in entry 7, after the two guard zones. 300 to 20 runs across north and is
    // kept unsorted.
    SetBlankingSectorOverlay(table, 5, true, 300, 20);
    const tZoneOverlay& entry = table[7];
    QCOMPARE(entry.enabled, uint8_t(1));
    QCOMPARE(entry.rangeStart, 0u);
    QCOMPARE(entry.rangeEnd, 100000000u);
    QCOMPARE(entry.startAngle, uint16_t(300));
    QCOMPARE(entry.endAngle, uint16_t(20));
    QCOMPARE(entry.outline, QColor(Qt::gray));
    QCOMPARE(entry.fill.rgb(), QColor(Qt::gray).rgb());
    QCOMPARE(entry.fill.alpha(), 100);

    ClearZoneOverlays(table);
    QCOMPARE(table[7].enabled, uint8_t(0));
    // Clearing resets the ranges too, not just the enabled flag.
    QCOMPARE(table[7].rangeEnd, 0u);
}

QTEST_GUILESS_MAIN(tst_ZoneOverlay)
#include "tst_zoneoverlay.moc"
