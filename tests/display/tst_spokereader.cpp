/*
 * Checks how raw radar spokes are decoded, both through the bit-fields of the header and through
 * SpokeReader. Spokes are built in memory from two 32-bit words and a 16-bit multiplier, so
 * expected values follow directly from the bits put in. The table-driven tests pack a row's inputs
 * into a spoke and compare each reader's result with the column of that row.
 */
#include "display/SpokeReader.h"

#include <QtTest>

#include <cstring>

using Vesmar::RadarSDK::Spoke::SetSpokeWord;
using Vesmar::RadarSDK::Spoke::t9174Spoke;

namespace {
t9174Spoke makeSpoke(uint32_t word4, uint32_t word8, uint16_t multiplier)
{
    t9174Spoke spoke;
    std::memset(&spoke, 0, sizeof spoke);
    // Zeroing comes first, so bytes not written below, samples included, read as 0. The multiplier
    // goes in low byte first: 777 is 0x0309, stored as 0x09, 0x03.
    SetSpokeWord(spoke, 4, word4);
    SetSpokeWord(spoke, 8, word8);
    auto* bytes = reinterpret_cast<uint8_t*>(&spoke);
    bytes[12] = uint8_t(multiplier);
    bytes[13] = uint8_t(multiplier >> 8);
    return spoke;
}
} // namespace

class tst_SpokeReader : public QObject
{
    Q_OBJECT
private slots:
    void bitFieldsMatchTheWireLayout();
    void rangeAndCellSize_data();
    void rangeAndCellSize();
    void samplesLowNibbleFirst();
    void azimuthAndHeading_data();
    void azimuthAndHeading();
};

void tst_SpokeReader::bitFieldsMatchTheWireLayout()
{
    // The header keeps raw values: azimuth 4196 still has bit 12 set, and heading 3000 stays
    // readable beside its invalid flag. Wrapping and suppressing are left to the SpokeReader
    // functions.
    const t9174Spoke spoke = makeSpoke((1234u << 16) | 1000u, 0x80000000u | (3000u << 16) | 4196u, 777);
    QCOMPARE(unsigned(spoke.header.sampleCount), 1000u);
    QCOMPARE(unsigned(spoke.header.rangeFactor), 1234u);
    QCOMPARE(unsigned(spoke.header.azimuth), 4196u);
    QCOMPARE(unsigned(spoke.header.heading), 3000u);
    QCOMPARE(unsigned(spoke.header.headingInvalid), 1u);
    QCOMPARE(unsigned(spoke.header.rangeMultiplier), 777u);
}

void tst_SpokeReader::rangeAndCellSize_data()
{
    QTest::addColumn<uint>("sampleCount");
    QTest::addColumn<uint>("factor");
    QTest::addColumn<uint>("multiplier");
    QTest::addColumn<uint>("range_mm");
    QTest::addColumn<uint>("cell_mm");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<uint>("clampedCount");
    // Range is twice factor times multiplier: 2 * 100 * 1000 = 200000 mm. Over 1024 samples that
    // is 195.3, cut to 195.
    QTest::newRow("200 m over 1024") << 1024u << 100u << 1000u << 200000u << 195u << true << 1024u;
    QTest::newRow("odd count uses bytes") << 1023u << 100u << 1000u << 200000u << 195u << true << 1023u;
    QTest::newRow("1 nm over 512") << 512u << 926u << 1000u << 1852000u << 3617u << true << 512u;
    QTest::newRow("no samples") << 0u << 100u << 1000u << 200000u << 0u << false << 0u;
    QTest::newRow("one sample") << 1u << 100u << 1000u << 200000u << 0u << false << 1u;
    // Only the reported count is limited to 1024. The cell size still follows the large raw count,
    // 200000 / 4095 = 48.8, cut to 48.
    QTest::newRow("too many samples") << 4095u << 100u << 1000u << 200000u << 48u << true << 1024u;
}

void tst_SpokeReader::rangeAndCellSize()
{
    QFETCH(uint, sampleCount);
    QFETCH(uint, factor);
    QFETCH(uint, multiplier);
    const t9174Spoke spoke = makeSpoke((factor << 16) | sampleCount, 0, uint16_t(multiplier));
    QFETCH(bool, valid);
    // Starts as the opposite of the expected flag, so the comparison fails if cellSize_mm leaves
    // it unwritten.
    bool reported = !valid;
    QTEST(uint(SpokeReader::spokeRange_mm(spoke)), "range_mm");
    QTEST(uint(SpokeReader::cellSize_mm(spoke, &reported)), "cell_mm");
    QCOMPARE(reported, valid);
    QTEST(SpokeReader::sampleCount(spoke), "clampedCount");
}

void tst_SpokeReader::samplesLowNibbleFirst()
{
    t9174Spoke spoke = makeSpoke(1024, 0, 1);
    spoke.samples[0] = 0xA3;
    // Two samples share a byte, so byte 511 holds the last pair, 1022 and 1023.
    spoke.samples[511] = 0x5F;
    QCOMPARE(SpokeReader::sample(spoke, 0), 3u);
    QCOMPARE(SpokeReader::sample(spoke, 1), 10u);
    QCOMPARE(SpokeReader::sample(spoke, 1022), 15u);
    QCOMPARE(SpokeReader::sample(spoke, 1023), 5u);
}

void tst_SpokeReader::azimuthAndHeading_data()
{
    QTest::addColumn<uint>("word8");
    QTest::addColumn<uint>("azimuth");
    QTest::addColumn<uint>("step");
    QTest::addColumn<uint>("heading");
    QTest::addColumn<double>("degrees");
    QTest::newRow("plain") << ((1024u << 16) | 100u) << 100u << 50u << 1024u << 90.0;
    // 4196 loses bit 12 and becomes 100; the step is half the azimuth, 50.
    QTest::newRow("bit 12 wraps") << (4096u + 100u) << 100u << 50u << 0u << 0.0;
    QTest::newRow("invalid heading") << (0x80000000u | (2048u << 16) | 2u) << 2u << 1u << 0u << 0.0;
    QTest::newRow("spare bits ignored") << (0x40000000u | (0x7u << 13) | (1u << 16) | 4095u) << 4095u << 2047u << 1u
                                        << 360.0 / 4096.0;
}

void tst_SpokeReader::azimuthAndHeading()
{
    QFETCH(uint, word8);
    const t9174Spoke spoke = makeSpoke(1024, word8, 1);
    QTEST(SpokeReader::azimuth(spoke), "azimuth");
    QTEST(SpokeReader::azimuthStep(spoke), "step");
    QTEST(SpokeReader::heading(spoke), "heading");
    QFETCH(double, degrees);
    // qFuzzyCompare is unusable against 0.0, which some rows expect, hence the 1.0 added to both
    // sides.
    QVERIFY(qFuzzyCompare(1.0 + SpokeReader::headingDegrees(spoke), 1.0 + degrees));
}

QTEST_GUILESS_MAIN(tst_SpokeReader)
#include "tst_spokereader.moc"
