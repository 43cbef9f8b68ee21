// The AIS symbols as pixels: where a triangle points, that an activated one
// is larger with its heading line and its course and speed vector (as long
// as the vector time), that a dangerous one is red and flashes, that a lost
// one is crossed; and that the kept picture is drawn afresh only when what
// it shows changes.
#include "display/tAisSymbols.h"
#include "display/tOperatorLayer.h"

#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QtTest>

#include <cmath>
#include <optional>

using OverlayGeometry::tPlanGeometry;

namespace {

constexpr double kPi = 3.14159265358979323846;
// 0.05 px a metre: 10 kn for 6 minutes (1852 m) is a vector of 92.6 px.
constexpr double kPixelsPerMetre = 0.05;

tPlanGeometry Geometry(double upBearing_deg = 0)
{
    tPlanGeometry g;
    g.ownShip = QPointF(200, 200);
    g.pixelsPerMetre = kPixelsPerMetre;
    g.upBearing_deg = upBearing_deg;
    g.heading_deg = upBearing_deg;
    g.northUp = upBearing_deg == 0;
    g.range_m = 4000;
    return g;
}

// A target 1,000 m due east of own ship: drawn at (250, 200) north up.
tAisTarget Target()
{
    tAisTarget t;
    t.mmsi = 257000101;
    t.name = QStringLiteral("NORDIC TRADER");
    t.range_m = 1000;
    t.bearing_deg = 90;
    return t;
}

QImage Draw(tAisSymbols& symbols, const tPlanGeometry& geometry, bool flashOn, int vectorMinutes = 6)
{
    QImage image(400, 400, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    symbols.Draw(painter, geometry, vectorMinutes, flashOn, QRegion(image.rect()));
    return image;
}

bool Ink(const QImage& image, const QPointF& at)
{
    // Within a pixel of the point.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const QPoint p(int(std::lround(at.x())) + dx, int(std::lround(at.y())) + dy);
            if (image.rect().contains(p) && (image.pixel(p) & 0xffffff) != 0)
                return true;
        }
    return false;
}

QPointF Along(const QPointF& from, double screen_deg, double distance)
{
    const double a = screen_deg * kPi / 180.0;
    return from + QPointF(std::sin(a), -std::cos(a)) * distance;
}

// The drawn pixels within `radius` of `at`: how many, the farthest one's
// distance and screen direction, and their mean colour.
struct tInk
{
    int count = 0;
    double reach = 0;
    double direction_deg = 0;
    double red = 0, green = 0, blue = 0;
};

tInk InkAround(const QImage& image, const QPointF& at, double radius)
{
    tInk ink;
    for (int y = int(at.y() - radius); y <= int(at.y() + radius); ++y)
        for (int x = int(at.x() - radius); x <= int(at.x() + radius); ++x) {
            const QRgb c = image.pixel(x, y);
            if ((c & 0xffffff) == 0)
                continue;
            const double dx = x + 0.5 - at.x();
            const double dy = y + 0.5 - at.y();
            const double d = std::hypot(dx, dy);
            if (d > radius)
                continue;
            ++ink.count;
            ink.red += qRed(c);
            ink.green += qGreen(c);
            ink.blue += qBlue(c);
            if (d > ink.reach) {
                ink.reach = d;
                ink.direction_deg = std::fmod(std::atan2(dx, -dy) * 180.0 / kPi + 360.0, 360.0);
            }
        }
    if (ink.count > 0) {
        ink.red /= ink.count;
        ink.green /= ink.count;
        ink.blue /= ink.count;
    }
    return ink;
}

double AngleBetween(double a, double b)
{
    const double d = std::fmod(std::fabs(a - b), 360.0);
    return d > 180.0 ? 360.0 - d : d;
}

// The share of the points from `from` to `to` pixels along a direction
// that are drawn on (within a pixel across it).
double InkShare(const QImage& image, const QPointF& at, double screen_deg, double from, double to)
{
    const double a = screen_deg * kPi / 180.0;
    const QPointF along(std::sin(a), -std::cos(a));
    const QPointF across(-along.y(), along.x());
    int inked = 0;
    int points = 0;
    for (double d = from; d <= to; d += 1.0, ++points) {
        for (int side = -1; side <= 1; ++side) {
            const QPointF p = at + along * d + across * double(side);
            const QPoint pixel(int(std::floor(p.x())), int(std::floor(p.y())));
            if ((image.pixel(pixel) & 0xffffff) != 0) {
                ++inked;
                break;
            }
        }
    }
    return double(inked) / points;
}

} // namespace

class tst_AisSymbols : public QObject
{
    Q_OBJECT
private slots:
    void symbolPixels_data();
    void symbolPixels();
    void keptPictureDrawnAfreshOnlyWhenItsInputsChange();
    void onlyWhatLiesWithinTheBearingScaleIsDrawn();
};

void tst_AisSymbols::symbolPixels_data()
{
    QTest::addColumn<double>("upBearing");
    QTest::addColumn<double>("heading");  // < 0: none
    QTest::addColumn<double>("cog");      // < 0: none
    QTest::addColumn<double>("sog");
    QTest::addColumn<bool>("activated");
    QTest::addColumn<bool>("dangerous");
    QTest::addColumn<bool>("lost");
    QTest::addColumn<bool>("flashOn");
    // Expected: the screen direction of the triangle's apex (< 0: not
    // looked at), its size, drawn at all, red, crossed, heading line,
    // vector.
    QTest::addColumn<double>("pointing");
    QTest::addColumn<QString>("size");
    QTest::addColumn<bool>("drawn");
    QTest::addColumn<bool>("red");
    QTest::addColumn<bool>("crossed");
    QTest::addColumn<bool>("headingLine");
    QTest::addColumn<bool>("vector");

    QTest::newRow("sleeping: along its heading") << 0.0 << 60.0 << 200.0 << 10.0 << false << false << false << true
                                                 << 60.0 << "small" << true << false << false << false << false;
    QTest::newRow("sleeping without heading: along its course")
        << 0.0 << -1.0 << 200.0 << 10.0 << false << false << false << true << 200.0 << "small" << true << false
        << false << false << false;
    QTest::newRow("sleeping, heading up at 90: heading 60 points to 330")
        << 90.0 << 60.0 << 200.0 << 10.0 << false << false << false << true << 330.0 << "small" << true << false
        << false << false << false;
    QTest::newRow("activated: larger") << 0.0 << -1.0 << -1.0 << 0.0 << true << false << false << true << 0.0
                                       << "large" << true << false << false << false << false;
    QTest::newRow("activated: heading line and vector") << 0.0 << 0.0 << 180.0 << 10.0 << true << false << false
                                                        << true << -1.0 << "" << true << false << false << true << true;
    QTest::newRow("dangerous, flash on: red, activated") << 0.0 << 0.0 << 180.0 << 10.0 << false << true << false
                                                         << true << -1.0 << "" << true << true << false << true << true;
    QTest::newRow("dangerous, flash off: not drawn") << 0.0 << 0.0 << 180.0 << 10.0 << false << true << false << false
                                                     << -1.0 << "" << false << false << false << false << false;
    QTest::newRow("lost: crossed") << 0.0 << 0.0 << 180.0 << 10.0 << false << false << true << true << -1.0 << ""
                                   << true << false << true << false << false;
}

void tst_AisSymbols::symbolPixels()
{
    QFETCH(double, upBearing);
    QFETCH(double, heading);
    QFETCH(double, cog);
    QFETCH(double, sog);
    QFETCH(bool, activated);
    QFETCH(bool, dangerous);
    QFETCH(bool, lost);
    QFETCH(bool, flashOn);
    QFETCH(double, pointing);
    QFETCH(QString, size);
    QFETCH(bool, drawn);
    QFETCH(bool, red);
    QFETCH(bool, crossed);
    QFETCH(bool, headingLine);
    QFETCH(bool, vector);

    tAisTarget t = Target();
    if (heading >= 0)
        t.heading_deg = heading;
    if (cog >= 0)
        t.cog_deg = cog;
    t.sog_kn = sog;
    t.dangerous = dangerous;
    t.lost = lost;
    tAisSymbols symbols;
    symbols.SetTargets({t});
    if (activated)
        symbols.SetActivated(t.mmsi, true);
    const tPlanGeometry geometry = Geometry(upBearing);
    QPointF at;
    QVERIFY(tAisSymbols::ScreenPoint(t, geometry, at));
    const QImage image = Draw(symbols, geometry, flashOn);

    const tInk ink = InkAround(image, at, 17);
    QCOMPARE(ink.count > 0, drawn);
    if (!drawn)
        return;
    if (pointing >= 0)
        QVERIFY2(AngleBetween(ink.direction_deg, pointing) <= 10.0,
                 qPrintable(QStringLiteral("apex at %1 deg").arg(ink.direction_deg)));
    // Sleeping: the apex two thirds of 14 px out; activated: of 22 px.
    if (size == QLatin1String("small"))
        QVERIFY2(ink.reach <= 12, qPrintable(QString::number(ink.reach)));
    if (size == QLatin1String("large"))
        QVERIFY2(ink.reach >= 13.5, qPrintable(QString::number(ink.reach)));
    const bool isRed = ink.red > 80 && ink.red > 2.5 * ink.green && ink.red > 2.5 * ink.blue;
    QCOMPARE(isRed, red);

    // A cross reaches into the corners, which no triangle does.
    const int corners = Ink(image, at + QPointF(-6, -6)) + Ink(image, at + QPointF(6, 6)) +
                        Ink(image, at + QPointF(-6, 6)) + Ink(image, at + QPointF(6, -6));
    QCOMPARE(corners == 4, crossed);

    // The heading line runs from the apex twice the symbol's length on.
    const double screenHeading = (heading >= 0 ? heading : 0) - upBearing;
    QCOMPARE(Ink(image, Along(at, screenHeading, 30)), headingLine);
    QCOMPARE(Ink(image, Along(at, screenHeading, 50)), headingLine);
    QVERIFY(!Ink(image, Along(at, screenHeading, 62)));
    // The vector, dashed, ends where 6 minutes at its speed take it.
    const double screenCourse = (cog >= 0 ? cog : 180) - upBearing;
    const double share = InkShare(image, at, screenCourse, 25, 88);
    if (vector)
        QVERIFY2(share > 0.4 && share < 0.95, qPrintable(QString::number(share)));
    else
        QCOMPARE(share, 0.0);
    QCOMPARE(InkShare(image, at, screenCourse, 97, 110), 0.0);
}

void tst_AisSymbols::keptPictureDrawnAfreshOnlyWhenItsInputsChange()
{
    tAisTarget t = Target();
    t.heading_deg = 0;
    t.cog_deg = 180;
    t.sog_kn = 10;
    t.dangerous = true;
    tAisSymbols symbols;
    symbols.SetTargets({t});
    tPlanGeometry geometry = Geometry();
    QPointF at;
    QVERIFY(tAisSymbols::ScreenPoint(t, geometry, at));

    QVERIFY(InkAround(Draw(symbols, geometry, true), at, 17).count > 0);
    QCOMPARE(symbols.Builds(), 1);
    // Flashing lays the other kept picture; a repaint lays the same one.
    QCOMPARE(InkAround(Draw(symbols, geometry, false), at, 17).count, 0);
    QVERIFY(InkAround(Draw(symbols, geometry, true), at, 17).count > 0);
    QCOMPARE(symbols.Builds(), 1);

    // Own ship sailing across a true-motion picture shifts it.
    geometry.ownShip += QPointF(40, 25);
    QPointF moved;
    QVERIFY(tAisSymbols::ScreenPoint(t, geometry, moved));
    const QImage shifted = Draw(symbols, geometry, true);
    QCOMPARE(symbols.Builds(), 1);
    QVERIFY(InkAround(shifted, moved, 17).count > 0);
    QCOMPARE(InkAround(shifted, at, 12).count, 0);

    // The scale, the orientation, the vector time, the targets and an
    // activation each draw it afresh.
    geometry.pixelsPerMetre *= 2;
    Draw(symbols, geometry, true);
    QCOMPARE(symbols.Builds(), 2);
    geometry.upBearing_deg = 30;
    Draw(symbols, geometry, true);
    QCOMPARE(symbols.Builds(), 3);
    Draw(symbols, geometry, true, 3);
    QCOMPARE(symbols.Builds(), 4);
    symbols.SetTargets({t});
    Draw(symbols, geometry, true, 3);
    QCOMPARE(symbols.Builds(), 5);
    symbols.SetActivated(t.mmsi, true);
    Draw(symbols, geometry, true, 3);
    QCOMPARE(symbols.Builds(), 6);
    // Activating what is activated changes nothing.
    symbols.SetActivated(t.mmsi, true);
    Draw(symbols, geometry, false, 3);
    QCOMPARE(symbols.Builds(), 6);

    // Drawn afresh into the same memory (only where the last drawing
    // was), nothing of the last drawing stays: the kept pictures equal
    // those drawn from nothing, with the flash on and off. A second target,
    // not dangerous, activated, turns as well.
    tAisTarget u = Target();
    u.mmsi = 257000202;
    u.bearing_deg = 0;
    u.heading_deg = 45;
    u.cog_deg = 45;
    u.sog_kn = 12;
    symbols.SetTargets({t, u});
    symbols.SetActivated(u.mmsi, true);
    Draw(symbols, geometry, true, 3);
    t.heading_deg = 90;
    t.cog_deg = 270;
    u.heading_deg = 225;
    u.cog_deg = 225;
    symbols.SetTargets({t, u});
    tAisSymbols fresh;
    fresh.SetTargets({t, u});
    fresh.SetActivated(t.mmsi, true);
    fresh.SetActivated(u.mmsi, true);
    for (const bool flashOn : {true, false})
        QVERIFY(Draw(symbols, geometry, flashOn, 3) == Draw(fresh, geometry, flashOn, 3));
    QCOMPARE(symbols.Builds(), 8);
}

QTEST_MAIN(tst_AisSymbols)
// The bearing scale runs 198 px from the middle of the 400 x 400 picture
// (3,960 m here): a ship just inside is drawn, one just beyond is out of the
// picture's range, as its echo would be, though it lies on the picture.
void tst_AisSymbols::onlyWhatLiesWithinTheBearingScaleIsDrawn()
{
    tAisSymbols symbols;
    tAisTarget inside = Target();
    inside.mmsi = 257000102;
    inside.range_m = 3900;
    inside.bearing_deg = 45;
    tAisTarget beyond = Target();
    beyond.mmsi = 257000103;
    beyond.range_m = 4100;
    beyond.bearing_deg = 315;
    symbols.SetTargets({inside, beyond});
    const QImage image = Draw(symbols, Geometry(), false);
    const auto at = [](double range_m, double deg) {
        return Along(QPointF(200, 200), deg, range_m * kPixelsPerMetre);
    };
    QVERIFY(image.rect().contains(at(4100, 315).toPoint()));
    QVERIFY(InkAround(image, at(3900, 45), 8).count > 0);
    QCOMPARE(InkAround(image, at(4100, 315), 8).count, 0);
}

#include "tst_aissymbols.moc"
