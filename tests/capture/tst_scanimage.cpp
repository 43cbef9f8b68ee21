// The drawing of a revolution: orientation, bands, noise, overwrite order, and
// identity with a plain per-sample evaluation of the drawing rule.
#include "capture/Math_m.h"
#include "ReferenceDrawing.h"
#include "SyntheticRevolution.h"

#include <QtTest>


Q_DECLARE_METATYPE(SpokeGroup)

using SyntheticRevolution::makeSpoke;
using SyntheticRevolution::uniformSpoke;

namespace {

const QRgb kTransparent = 0x00000000u;
QRgb green(unsigned v) { return qRgba(0, int(255 * v / 15), 0, 255); }

// A line of pixels from the centre along (dx, dy) for radii 0..599, then three
// pixels wide (offset along the perpendicular) out to radius 1023.
QImage expectedRay(int dx, int dy, QRgb colour)
{
    QImage image(2048, 2048, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int r = 0; r < 1024; ++r) {
        const int x = 1024 + r * dx;
        const int y = 1024 + r * dy;
        image.setPixel(x, y, colour);
        if (r >= 600) {
            image.setPixel(x + dy, y + dx, colour);
            image.setPixel(x - dy, y - dx, colour);
        }
    }
    return image;
}

int firstDifference(const QImage& a, const QImage& b)
{
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return y * a.width() + x;
    return -1;
}

} // namespace

class tst_ScanImage : public QObject
{
    Q_OBJECT
private slots:
    void strongSpokeAlongAxis_data();
    void strongSpokeAlongAxis();
    void valuesAndNoise();
    void laterSpokesWin();
    void identicalToPlainEvaluation_data();
    void identicalToPlainEvaluation();
};

void tst_ScanImage::strongSpokeAlongAxis_data()
{
    QTest::addColumn<unsigned>("azimuth");
    QTest::addColumn<int>("dx");
    QTest::addColumn<int>("dy");
    QTest::newRow("0 points up") << 0u << 0 << -1;
    QTest::newRow("1024 points right") << 1024u << 1 << 0;
    QTest::newRow("2048 points down") << 2048u << 0 << 1;
    QTest::newRow("3072 points left") << 3072u << -1 << 0;
    QTest::newRow("4096+1024 same as 1024") << 5120u << 1 << 0;
}

void tst_ScanImage::strongSpokeAlongAxis()
{
    QFETCH(unsigned, azimuth);
    QFETCH(int, dx);
    QFETCH(int, dy);
    const QImage image = Math_m::drawScan({uniformSpoke(azimuth, 15)});
    QCOMPARE(image.size(), QSize(2048, 2048));
    QCOMPARE(image.format(), QImage::Format_ARGB32);
    QCOMPARE(firstDifference(image, expectedRay(dx, dy, green(15))), -1);
    if (azimuth == 0) {
        // The middle band's two writes per radius share a pixel; the outer
        // band is three columns wide and reaches the row next to the edge.
        QCOMPARE(image.pixel(1024, 425), green(15));
        QCOMPARE(image.pixel(1023, 425), kTransparent);
        QCOMPARE(image.pixel(1023, 424), green(15));
        QCOMPARE(image.pixel(1025, 1), green(15));
        QCOMPARE(image.pixel(1024, 0), kTransparent);
    }
}

void tst_ScanImage::valuesAndNoise()
{
    // Sample r has value r % 16 at azimuth 0: along the inner band pixel
    // (1024, 1024 - r) shows that value, or nothing at 4 and below.
    const QImage image = Math_m::drawScan({makeSpoke(0, [](unsigned r) { return r % 16; })});
    for (int r = 0; r < 200; ++r) {
        const unsigned v = unsigned(r % 16);
        QCOMPARE(image.pixel(1024, 1024 - r), v > 4 ? green(v) : kTransparent);
    }
    QCOMPARE(green(5), qRgba(0, 85, 0, 255));
    QCOMPARE(green(15), qRgba(0, 255, 0, 255));

    // A whole revolution of noise leaves every pixel transparent.
    SpokeGroup noise;
    for (unsigned az = 0; az < 4096; az += 2)
        noise.append(makeSpoke(az, [az](unsigned r) { return (r + az) % 5; }));
    const QImage blank = Math_m::drawScan(noise);
    QImage transparent(2048, 2048, QImage::Format_ARGB32);
    transparent.fill(Qt::transparent);
    QCOMPARE(firstDifference(blank, transparent), -1);
}

void tst_ScanImage::laterSpokesWin()
{
    // Both at azimuth 0: the second one's echoes replace the first one's, its
    // noise leaves them alone.
    const Spoke_m first = uniformSpoke(0, 15);
    const Spoke_m second = makeSpoke(0, [](unsigned r) { return r < 100 ? 7u : 2u; });
    const QImage image = Math_m::drawScan({first, second});
    QCOMPARE(image.pixel(1024, 1024 - 50), green(7));
    QCOMPARE(image.pixel(1024, 1024 - 99), green(7));
    QCOMPARE(image.pixel(1024, 1024 - 100), green(15));
    QCOMPARE(image.pixel(1025, 1024 - 700), green(15));

    const QImage reversed = Math_m::drawScan({second, first});
    QCOMPARE(reversed.pixel(1024, 1024 - 50), green(15));
}

void tst_ScanImage::identicalToPlainEvaluation_data()
{
    QTest::addColumn<SpokeGroup>("spokes");
    QTest::newRow("harbour revolution") << SyntheticRevolution::harbourRevolution();
    QTest::newRow("harbour revolution, thirteenth azimuth bit set")
        << SyntheticRevolution::harbourRevolution(2048, 4096, 5);
    // Every angle the table holds, with random echoes over all bands.
    SpokeGroup sweep;
    for (unsigned az = 0; az < 8192; ++az)
        sweep.append(makeSpoke(az, [az](unsigned r) { return ((r * 2654435761u) ^ (az * 40503u)) % 16; }));
    QTest::newRow("all 8192 azimuths") << sweep;
}

void tst_ScanImage::identicalToPlainEvaluation()
{
    QFETCH(SpokeGroup, spokes);
    const QImage image = Math_m::drawScan(spokes);
    const QImage reference = referenceDrawing(spokes);
    QCOMPARE(firstDifference(image, reference), -1);
    QVERIFY(image == reference);
}

QTEST_GUILESS_MAIN(tst_ScanImage)
#include "tst_scanimage.moc"
