// The operator's layer over the pictures: ring spacing for every range the
// radar offers, the cursor readout against points of known range and bearing
// on the PPI and true-motion PPI (both ways), EBL/VRM from the menu and by
// dragging, target vectors, symbols, the data strip, and the settings kept
// for a new window.
#include "display/OverlayGeometry.h"
#include "display/tDataStrip.h"
#include "display/tOperatorLayer.h"
#include "display/tQBScanFrame.h"
#include "display/tQPPIFrame.h"
#include "display/tQPPITMFrame.h"
#include "display/tTabPPI.h"
#include "display/tTabPPITM.h"
#include "ownship/tAisTargets.h"
#include "radarlink/tScannerInfo.h"
#include "ui_GUIDemo.h"
#include "PictureTestSupport.h"
#include "TestDataRoot.h"

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QtTest>

#include <cmath>
#include <memory>

using namespace PictureTest;
using namespace OverlayGeometry;
using Vesmar::RadarSDK::tTarget;

namespace {

constexpr double kNM = 1852.0;

// Difference of two bearings, -180 .. 180.
double BearingError(double a, double b)
{
    double d = std::fmod(a - b + 540.0, 360.0) - 180.0;
    return d;
}

tTargetPtr Track(int32_t id, uint32_t state, uint32_t range_m, uint32_t bearing_ddeg, uint32_t course_ddeg = 0,
                 uint32_t speed_dmps = 0)
{
    tTargetPtr t(new tTarget{});
    t->valid = state <= 3 ? 1 : 0;
    t->serverID = id;
    t->state = state;
    t->range_m = range_m;
    t->bearing_ddeg = bearing_ddeg;
    t->course_ddeg = course_ddeg;
    t->speed_dmps = speed_dmps;
    return t;
}

// Painting is antialiased: a pixel of a line or circle is near its colour.
bool Near(const QColor& c, const QColor& ref)
{
    return qAbs(c.red() - ref.red()) + qAbs(c.green() - ref.green()) + qAbs(c.blue() - ref.blue()) < 150;
}

// Some pixel within one of `p` is near the colour.
bool NearAround(const QImage& image, QPoint p, const QColor& ref)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (image.rect().contains(p + QPoint(dx, dy)) && Near(image.pixelColor(p + QPoint(dx, dy)), ref))
                return true;
    return false;
}

// A top-level entry of the picture's menu by its whole text (EBL/VRM entries
// carry a slash), chosen at a widget point.
bool ChooseEntry(tQCustomFrame* frame, const QString& text, QPoint at)
{
    QMenu menu;
    if (!frame->BuildContextMenu(menu))
        return false;
    for (QAction* action : menu.actions()) {
        if (action->text() == text) {
            frame->ContextMenuChosen(action, at);
            return true;
        }
    }
    return false;
}

void SendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(at), widget->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

// A true-motion frame 600 x 600 with its own picture: 2 m a sample, 5 m a
// pixel, heading 45 degrees.
struct tTMFrame
{
    tTMFrame()
    {
        image.fill(0);
        frame.resize(600, 600);
        frame.SetScale(2.0, 2048.0);
        frame.SetMetresPerPixel(5.0);
        frame.SetHeading(45.0);
    }
    tZoneOverlayTable zones{};
    QImage image{2048, 2048, QImage::Format_RGB32};
    tQPPITMFrame frame{nullptr, &image, &zones};
};

} // namespace

class tst_OperatorLayer : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void ringSpacingForEveryRange_data();
    void ringSpacingForEveryRange();
    void everyOfferedRangeHasThreeToSixRings();
    void readoutOfAKnownPoint_data();
    void readoutOfAKnownPoint();
    void readoutOnThePlainPPI_data();
    void readoutOnThePlainPPI();
    void eblVrmFromTheMenuAndDragged();
    void vectorEnd_data();
    void vectorEnd();
    void vectorsFromTheMenuAreDrawn();
    void targetSymbols();
    void furnitureFollowsRangeAndHeading();
    void dataStripReadsThePicture();
    void settingsSurviveANewFrame();
    void vectorsSayWhatTheyAre();
    void lostCrossStaysAfterARangeChange();
    void fullCircleGuardZoneIsARing_data();
    void fullCircleGuardZoneIsARing();
    void dataStripSaysVideoDegraded();
    void aisSymbolsLaidWithTheFurniture();

private:
    std::unique_ptr<TestDataRoot> m_root;
};

void tst_OperatorLayer::init()
{
    // The old root goes first: it puts back the working directory it found,
    // which must not undo the new one's.
    m_root.reset();
    m_root.reset(new TestDataRoot);
    tOperatorLayer::SetSettingsFile(QString());
}

void tst_OperatorLayer::ringSpacingForEveryRange_data()
{
    QTest::addColumn<double>("range_m");
    QTest::addColumn<double>("spacing_NM");
    QTest::addColumn<int>("rings");
    QTest::addColumn<QString>("label");
    // The radar's ranges, as its range list gives them in metres.
    const struct
    {
        double metres;
        double spacing;
        int rings;
        const char* label;
    } table[] = {
        {29, 1.0 / 256, 4, "7 m"},    {39, 1.0 / 256, 5, "7 m"},    {58, 1.0 / 128, 4, "14 m"},
        {77, 1.0 / 128, 5, "14 m"},   {116, 1.0 / 64, 4, "29 m"},   {232, 1.0 / 32, 4, "58 m"},
        {463, 1.0 / 16, 4, "116 m"},  {926, 0.125, 4, "0.125"},     {1389, 0.125, 6, "0.125"},
        {1852, 0.25, 4, "0.25"},      {2778, 0.25, 6, "0.25"},      {3704, 0.5, 4, "0.5"},
        {5556, 0.5, 6, "0.5"},        {7408, 1, 4, "1"},            {11112, 1, 6, "1"},
        {14816, 2, 4, "2"},           {22224, 2, 6, "2"},           {29632, 4, 4, "4"},
        {44448, 4, 6, "4"},           {66672, 8, 4, "8"},           {88896, 8, 6, "8"},
        {118528, 16, 4, "16"},        {133344, 16, 4, "16"},        {177792, 16, 6, "16"},
    };
    for (const auto& row : table)
        QTest::newRow(qPrintable(QString::number(row.metres))) << row.metres << row.spacing << row.rings
                                                               << QString::fromLatin1(row.label);
}

void tst_OperatorLayer::ringSpacingForEveryRange()
{
    QFETCH(double, range_m);
    QFETCH(double, spacing_NM);
    QFETCH(int, rings);
    QFETCH(QString, label);
    // As set, and as a picture measures it (the last of 1024 samples at the
    // set range): the same rings.
    for (double range : {range_m, range_m * 1024.0 / 1023.0}) {
        QCOMPARE(RingSpacing_NM(range / kNM), spacing_NM);
        QCOMPARE(RingCount(range / kNM, spacing_NM), rings);
    }
    QCOMPARE(RingLabel(spacing_NM), label);
}

void tst_OperatorLayer::everyOfferedRangeHasThreeToSixRings()
{
    // Every entry of the scanner panel's range list, so a range added there
    // is covered here.
    tForm form;
    tScannerInfo scanner(&form.ui, &form.window);
    QComboBox* ranges = form.ui.comboScannerRange;
    QVERIFY(ranges->count() >= 20);
    for (int i = 0; i < ranges->count(); ++i) {
        const double nm = ranges->itemData(i).toDouble() / kNM;
        const double spacing = RingSpacing_NM(nm);
        const int rings = RingCount(nm, spacing);
        QVERIFY2(rings >= 3 && rings <= 6, qPrintable(ranges->itemText(i)));
        // A power-of-two number of miles.
        const double exponent = std::log2(spacing);
        QCOMPARE(exponent, std::round(exponent));
        // The picture names its range as the list does.
        QCOMPARE(RangeLabel(nm * 1024.0 / 1023.0),
                 ranges->itemText(i).replace(QStringLiteral(" Nm"), QStringLiteral(" NM")));
    }
}

void tst_OperatorLayer::readoutOfAKnownPoint_data()
{
    QTest::addColumn<bool>("northUp");
    QTest::addColumn<double>("heading");
    QTest::addColumn<QPoint>("offset");
    QTest::addColumn<double>("range_m");
    QTest::addColumn<double>("trueBearing");
    QTest::addColumn<QPoint>("pixel");
    // 600 x 600, 5 m a pixel. The pixel is worked out by hand: a true bearing
    // b shows at screen angle b - heading in heading up, b in north up.
    QTest::newRow("heading up, heading 0") << false << 0.0 << QPoint() << 1000.0 << 90.0 << QPoint(500, 300);
    QTest::newRow("heading up, heading 45") << false << 45.0 << QPoint() << 1000.0 << 45.0 << QPoint(300, 100);
    QTest::newRow("heading up, heading 45, astern") << false << 45.0 << QPoint() << 500.0 << 225.0
                                                     << QPoint(300, 400);
    QTest::newRow("north up, heading 45") << true << 45.0 << QPoint() << 1000.0 << 270.0 << QPoint(100, 300);
    QTest::newRow("north up, true-motion offset") << true << 45.0 << QPoint(-100, 80) << 500.0 << 0.0
                                                  << QPoint(200, 280);
    QTest::newRow("heading up, offset, heading 45") << false << 45.0 << QPoint(50, -50) << 500.0 << 135.0
                                                    << QPoint(450, 250);
}

void tst_OperatorLayer::readoutOfAKnownPoint()
{
    QFETCH(bool, northUp);
    QFETCH(double, heading);
    QFETCH(QPoint, offset);
    QFETCH(double, range_m);
    QFETCH(double, trueBearing);
    QFETCH(QPoint, pixel);
    tTMFrame tm;
    tm.frame.SetHeading(heading);
    tm.frame.SetOffset(offset);
    if (northUp)
        QVERIFY(Choose(&tm.frame, QStringLiteral("Orientation/North Up")));
    tOperatorLayer* layer = tm.frame.OperatorLayer();

    // Pixel to range and bearing: the cursor there reads the point.
    layer->SetCursor(pixel, true);
    tPolarReading reading;
    QVERIFY(layer->CursorReading(reading));
    QVERIFY2(qAbs(reading.range_m - range_m) < 0.5, qPrintable(QString::number(reading.range_m)));
    QVERIFY(qAbs(BearingError(reading.true_deg, trueBearing)) < 0.05);
    QVERIFY(qAbs(BearingError(reading.relative_deg, trueBearing - heading)) < 0.05);
    QVERIFY(layer->CursorText().contains(QString::number(Normalised(trueBearing), 'f', 1) + QStringLiteral("°T")));

    // And back: the picture's own geometry and the layer's put that range and
    // bearing at that pixel.
    int x = 0;
    int y = 0;
    tm.frame.PolarToPixel(range_m / 2.0, trueBearing - heading, x, y);
    QVERIFY(qAbs(x - pixel.x()) <= 1 && qAbs(y - pixel.y()) <= 1);
    tPlanGeometry geometry;
    QVERIFY(tm.frame.PlanGeometry(geometry));
    const QPointF p = ToScreen(geometry, range_m, trueBearing);
    QVERIFY(qAbs(p.x() - pixel.x()) < 0.01 && qAbs(p.y() - pixel.y()) < 0.01);
}

void tst_OperatorLayer::readoutOnThePlainPPI_data()
{
    QTest::addColumn<int>("heading4096");
    QTest::newRow("heading 0") << 0;
    QTest::newRow("heading 45") << 512;
}

void tst_OperatorLayer::readoutOnThePlainPPI()
{
    // The plain PPI, heading up, its 2048-pixel picture shown in 700 pixels:
    // a pixel is about three samples, so a reading is good to the picture's
    // own resolution.
    QFETCH(int, heading4096);
    tForm form;
    tTabPPI ppi(&form.ui, &form.window, &form.zones);
    ppi.Frame()->setParent(nullptr); // out of the page's layout
    ppi.Frame()->resize(700, 700);
    const t9174Spoke spoke = MakeSpoke(0, 0, 1024, 1000, 1000, heading4096);
    ppi.ProcessSpoke(&spoke);
    tQCustomFrame* frame = ppi.Frame();
    const double heading = heading4096 * 360.0 / 4096.0;
    QCOMPARE(frame->Heading(), heading);
    const double mps = frame->MetresPerSample(); // about 2000 m over 1024 samples
    // 1200 m at 60 degrees relative: (350 + sin 60 x 1200 x 350 / 2000, 350 - cos 60 x 1200 x 350 / 2000).
    const QPoint pixel(350 + int(std::lround(std::sin(M_PI / 3) * 210.0)), 350 - 105);
    tOperatorLayer* layer = frame->OperatorLayer();
    layer->SetCursor(pixel, true);
    tPolarReading reading;
    QVERIFY(layer->CursorReading(reading));
    const double pixelMetres = 2000.0 / 350.0;
    QVERIFY2(qAbs(reading.range_m - 1200.0) <= pixelMetres + mps, qPrintable(QString::number(reading.range_m)));
    QVERIFY(qAbs(BearingError(reading.relative_deg, 60.0)) < 0.5);
    QVERIFY(qAbs(BearingError(reading.true_deg, 60.0 + heading)) < 0.5);
    int x = 0;
    int y = 0;
    frame->PolarToPixel(1200.0 / mps, 60.0, x, y);
    QVERIFY(qAbs(x - pixel.x()) <= 1 && qAbs(y - pixel.y()) <= 1);
}

void tst_OperatorLayer::eblVrmFromTheMenuAndDragged()
{
    tTMFrame tm; // heading up, heading 45, 5 m a pixel
    tOperatorLayer* layer = tm.frame.OperatorLayer();
    QVERIFY(!layer->EblVrm().Marker(0).visible);
    // "EBL/VRM 1 here" 200 pixels right of own ship: 1000 m, 90 relative, 135 true.
    QVERIFY(ChooseEntry(&tm.frame, QStringLiteral("EBL/VRM 1 here"), QPoint(500, 300)));
    const tEblVrm::tMarker& one = layer->EblVrm().Marker(0);
    QVERIFY(one.visible);
    QVERIFY(qAbs(one.range_m - 1000.0) < 0.5);
    QVERIFY(qAbs(one.true_deg - 135.0) < 0.05);
    QVERIFY(!layer->EblVrm().Marker(1).visible);
    QCOMPARE(layer->EblVrmText(0), QStringLiteral("EBL/VRM 1  0.540 NM  1000 m  135.0°T  90.0°R"));

    // Pair 2 straight ahead at 100 pixels: 500 m, 45 true.
    QVERIFY(ChooseEntry(&tm.frame, QStringLiteral("EBL/VRM 2 here"), QPoint(300, 200)));
    QVERIFY(qAbs(layer->EblVrm().Marker(1).range_m - 500.0) < 0.5);
    QVERIFY(qAbs(layer->EblVrm().Marker(1).true_deg - 45.0) < 0.05);

    // Drag pair 1's crossing point (grabbed 3 pixels off) to 300 pixels astern.
    QPointF handle;
    QVERIFY(layer->EblVrmPoint(0, handle));
    QVERIFY(qAbs(handle.x() - 500) < 0.6 && qAbs(handle.y() - 300) < 0.6);
    SendMouse(&tm.frame, QEvent::MouseButtonPress, QPoint(503, 298), Qt::LeftButton);
    SendMouse(&tm.frame, QEvent::MouseMove, QPoint(400, 450), Qt::LeftButton);
    SendMouse(&tm.frame, QEvent::MouseMove, QPoint(300, 600 - 0), Qt::LeftButton);
    SendMouse(&tm.frame, QEvent::MouseButtonRelease, QPoint(300, 600), Qt::NoButton);
    QVERIFY(qAbs(layer->EblVrm().Marker(0).range_m - 1500.0) < 0.5);
    QVERIFY(qAbs(layer->EblVrm().Marker(0).true_deg - 225.0) < 0.05);
    // Pair 2 did not move; a press away from both handles drags nothing.
    QVERIFY(qAbs(layer->EblVrm().Marker(1).range_m - 500.0) < 0.5);
    SendMouse(&tm.frame, QEvent::MouseButtonPress, QPoint(100, 100), Qt::LeftButton);
    SendMouse(&tm.frame, QEvent::MouseMove, QPoint(150, 150), Qt::LeftButton);
    SendMouse(&tm.frame, QEvent::MouseButtonRelease, QPoint(150, 150), Qt::NoButton);
    QVERIFY(qAbs(layer->EblVrm().Marker(0).range_m - 1500.0) < 0.5);
    QVERIFY(qAbs(layer->EblVrm().Marker(1).true_deg - 45.0) < 0.05);

    // Drawn where they read: the handle's pixel has the pair's colour.
    const QImage shot = tm.frame.grab().toImage();
    QVERIFY(layer->EblVrmPoint(1, handle));
    QVERIFY(Near(shot.pixelColor(handle.toPoint()), tOperatorLayer::EblVrmColour(1)));

    QVERIFY(ChooseEntry(&tm.frame, QStringLiteral("Clear EBL/VRM"), QPoint()));
    QVERIFY(!layer->EblVrm().Marker(0).visible && !layer->EblVrm().Marker(1).visible);
    QCOMPARE(layer->EblVrmText(1), QStringLiteral("EBL/VRM 2 OFF"));
}

void tst_OperatorLayer::vectorEnd_data()
{
    QTest::addColumn<double>("range_m");
    QTest::addColumn<double>("bearing");
    QTest::addColumn<double>("course");
    QTest::addColumn<double>("speed_mps");
    QTest::addColumn<double>("minutes");
    QTest::addColumn<bool>("relative");
    QTest::addColumn<double>("ownCourse");
    QTest::addColumn<double>("ownSpeed");
    QTest::addColumn<QPointF>("end");
    // East, north of own ship after the time.
    QTest::newRow("north at 5 m/s, 6 min") << 1000.0 << 90.0 << 0.0 << 5.0 << 6.0 << false << 0.0 << 0.0
                                           << QPointF(1000, 1800);
    QTest::newRow("west at 10 knots, 12 min") << 2000.0 << 0.0 << 270.0 << 10 * kNM / 3600 << 12.0 << false << 0.0
                                              << 0.0 << QPointF(-2 * kNM, 2000);
    QTest::newRow("relative, same motion as own ship") << 1000.0 << 90.0 << 30.0 << 4.0 << 3.0 << true << 30.0
                                                       << 4.0 << QPointF(1000, 0);
    QTest::newRow("relative, own ship north") << 500.0 << 180.0 << 0.0 << 0.0 << 3.0 << true << 0.0 << 5.0
                                              << QPointF(0, -500 - 900);
    QTest::newRow("true ignores own motion") << 500.0 << 180.0 << 0.0 << 0.0 << 3.0 << false << 0.0 << 5.0
                                             << QPointF(0, -500);
}

void tst_OperatorLayer::vectorEnd()
{
    QFETCH(double, range_m);
    QFETCH(double, bearing);
    QFETCH(double, course);
    QFETCH(double, speed_mps);
    QFETCH(double, minutes);
    QFETCH(bool, relative);
    QFETCH(double, ownCourse);
    QFETCH(double, ownSpeed);
    QFETCH(QPointF, end);
    const QPointF got = VectorEnd(range_m, bearing, course, speed_mps, minutes, relative, ownCourse, ownSpeed);
    QVERIFY2(qAbs(got.x() - end.x()) < 1e-6 && qAbs(got.y() - end.y()) < 1e-6,
             qPrintable(QStringLiteral("%1, %2").arg(got.x()).arg(got.y())));
}

void tst_OperatorLayer::vectorsFromTheMenuAreDrawn()
{
    // Heading up, heading 45: a target 1000 m abeam to starboard (true 135)
    // steering true 45 at 2.5 m/s. In 6 minutes it is 900 m further along
    // its course: straight up on the screen from its mark, 180 pixels.
    tTMFrame tm;
    tOperatorLayer* layer = tm.frame.OperatorLayer();
    tm.frame.UpdateTrackedTarget(Track(7, 0, 1000, 900, 450, 25));
    QCOMPARE(layer->VectorMinutes(), 6);
    const QColor track = tOperatorLayer::TrackColour();
    QImage shot = tm.frame.grab().toImage();
    QVERIFY(NearAround(shot, QPoint(500, 200), track));
    QVERIFY(NearAround(shot, QPoint(500, 124), track));
    QVERIFY(!NearAround(shot, QPoint(500, 110), track));

    // 12 minutes reach beyond the picture's top edge; off draws no vector.
    QVERIFY(Choose(&tm.frame, QStringLiteral("Vectors/12 minutes")));
    QCOMPARE(layer->VectorMinutes(), 12);
    QVERIFY(Checked(&tm.frame, QStringLiteral("Vectors/12 minutes")));
    QVERIFY(!Checked(&tm.frame, QStringLiteral("Vectors/6 minutes")));
    shot = tm.frame.grab().toImage();
    QVERIFY(NearAround(shot, QPoint(500, 20), track));
    QVERIFY(Choose(&tm.frame, QStringLiteral("Vectors/Off")));
    shot = tm.frame.grab().toImage();
    QVERIFY(!NearAround(shot, QPoint(500, 200), track));
    QVERIFY(Choose(&tm.frame, QStringLiteral("Vectors/Relative")));
    QCOMPARE(layer->VectorMode(), tOperatorLayer::EVectorRelative);
    QVERIFY(Checked(&tm.frame, QStringLiteral("Vectors/Relative")));
    QVERIFY(!Checked(&tm.frame, QStringLiteral("Vectors/True")));
}

void tst_OperatorLayer::targetSymbols()
{
    tTMFrame tm;
    tOperatorLayer* layer = tm.frame.OperatorLayer();
    QVERIFY(Choose(&tm.frame, QStringLiteral("Range Rings"))); // off: nothing but the symbols near them
    QVERIFY(!layer->RingsShown());
    // Target 3 safe at 100 px up-left; target 4 dangerous; target 5 acquiring.
    tm.frame.UpdateTrackedTarget(Track(3, 0, 500, 3150));
    tm.frame.UpdateTrackedTarget(Track(4, 1, 500, 1350));
    tm.frame.UpdateTrackedTarget(Track(5, 2, 1000, 2250));
    auto mark = [&tm](int id) {
        int x = 0;
        int y = 0;
        const auto polar = tm.frame.TrackedTargets().value(id);
        tm.frame.PolarToPixel(polar.first, polar.second, x, y);
        return QPoint(x, y);
    };
    const int r = layer->SymbolRadius();
    QCOMPARE(r, 9); // "Medium"
    QImage shot = tm.frame.grab().toImage();
    // A circle, not a dot: the echo inside it stays visible.
    QVERIFY(NearAround(shot, mark(3) + QPoint(0, -r), tOperatorLayer::TrackColour()));
    QCOMPARE(shot.pixelColor(mark(3)), QColor(Qt::black));
    QVERIFY(NearAround(shot, mark(4) + QPoint(0, r), tOperatorLayer::DangerColour()));
    // Acquiring: dashed, so part of its circle shows the picture; a steady
    // track's circle is whole.
    auto onCircle = [&shot, r](QPoint centre) {
        int drawn = 0;
        for (int a = 0; a < 360; a += 3) {
            const QPoint p = centre + QPoint(int(std::lround(r * std::sin(a * M_PI / 180))),
                                             int(std::lround(-r * std::cos(a * M_PI / 180))));
            drawn += Near(shot.pixelColor(p), tOperatorLayer::TrackColour()) ? 1 : 0;
        }
        return drawn;
    };
    const int solid = onCircle(mark(3));
    const int dashed = onCircle(mark(5));
    QVERIFY2(dashed > solid / 4 && dashed < solid * 4 / 5, qPrintable(QStringLiteral("%1 %2").arg(solid).arg(dashed)));

    // The dangerous symbol flashes: its inside is tinted red and clear in turn.
    bool sawOn = false;
    bool sawOff = false;
    QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                 const QColor c = tm.frame.grab().toImage().pixelColor(mark(4));
                                 (c.red() > 40 ? sawOn : sawOff) = true;
                                 return sawOn && sawOff;
                             })(),
                             5000);

    // "Large" scales every symbol.
    QVERIFY(Choose(&tm.frame, QStringLiteral("Target Size/Large")));
    QCOMPARE(layer->SymbolRadius(), 18);
    shot = tm.frame.grab().toImage();
    QVERIFY(NearAround(shot, mark(3) + QPoint(0, -18), tOperatorLayer::TrackColour()));
    QVERIFY(!NearAround(shot, mark(3) + QPoint(0, -9), tOperatorLayer::TrackColour()));

    // Lost: a cross where it was; cancelled: gone at once.
    const QPoint lostAt = mark(3);
    tm.frame.UpdateTrackedTarget(Track(3, 4, 0, 0));
    tm.frame.UpdateTrackedTarget(Track(5, 16, 0, 0));
    QVERIFY(!tm.frame.TrackedTargets().contains(3));
    shot = tm.frame.grab().toImage();
    QVERIFY(NearAround(shot, lostAt, tOperatorLayer::TrackColour()));
    QVERIFY(!NearAround(shot, lostAt + QPoint(0, -18), tOperatorLayer::TrackColour()));
    QVERIFY(!tm.frame.TrackedTargets().contains(5));

    // Inside a shaded guard zone the symbol is still drawn over the shading.
    SetGuardZoneOverlay(tm.zones, 0, true, 300, 800, 120, 60);
    shot = tm.frame.grab().toImage();
    const QColor shade = shot.pixelColor(mark(4) + QPoint(0, 30));
    QVERIFY(shade.red() > 60 && shade.green() > 60 && shade.blue() < 30); // the zone's yellow
    QVERIFY(NearAround(shot, mark(4) + QPoint(0, 18), tOperatorLayer::DangerColour()));
}

void tst_OperatorLayer::furnitureFollowsRangeAndHeading()
{
    // Rings, scale and heading line are kept between repaints: they must be
    // kept while nothing changes, and move the moment the range or the
    // heading does. North up, heading 45, own ship in the middle (300, 300).
    tTMFrame tm;
    QVERIFY(Choose(&tm.frame, QStringLiteral("Orientation/North Up")));
    tOperatorLayer* layer = tm.frame.OperatorLayer();
    const QColor ring(190, 190, 150);
    const QPoint own(300, 300);
    // 5 m a pixel: range 1500 m, rings every 1/4 NM = 92.6 pixels.
    const int firstAt5 = int(std::lround(0.25 * kNM / 5.0));
    // 8 m a pixel: range 2400 m, still 1/4 NM: 57.9 pixels.
    const int firstAt8 = int(std::lround(0.25 * kNM / 8.0));
    // Along the heading line (true 45 in north up) and along true 135.
    const auto along = [own](double degrees, double pixels) {
        const double a = degrees * M_PI / 180.0;
        return own + QPoint(int(std::lround(pixels * std::sin(a))), int(-std::lround(pixels * std::cos(a))));
    };

    QImage shot = tm.frame.grab().toImage();
    const int builds = layer->FurnitureBuilds();
    QVERIFY(builds >= 1);
    QVERIFY(NearAround(shot, own - QPoint(firstAt5, 0), ring));
    QVERIFY(!NearAround(shot, own - QPoint(firstAt8, 0), ring));
    QVERIFY(NearAround(shot, along(45, 150), Qt::white));
    QVERIFY(!NearAround(shot, along(135, 150), Qt::white));
    // Nothing changed: the same furniture, not drawn again.
    shot = tm.frame.grab().toImage();
    QCOMPARE(layer->FurnitureBuilds(), builds);
    QVERIFY(NearAround(shot, own - QPoint(firstAt5, 0), ring));

    // A new range: the first ring moves in.
    tm.frame.SetMetresPerPixel(8.0);
    shot = tm.frame.grab().toImage();
    QCOMPARE(layer->FurnitureBuilds(), builds + 1);
    QVERIFY(!NearAround(shot, own - QPoint(firstAt5, 0), ring));
    QVERIFY(NearAround(shot, own - QPoint(firstAt8, 0), ring));
    QVERIFY(layer->RangeText().endsWith(QStringLiteral("RINGS 0.25 NM")));

    // A new heading: the heading line turns with it.
    tm.frame.SetHeading(135.0);
    shot = tm.frame.grab().toImage();
    QVERIFY(!NearAround(shot, along(45, 150), Qt::white));
    QVERIFY(NearAround(shot, along(135, 150), Qt::white));

    // Rings off from the menu: gone at once.
    QVERIFY(ChooseEntry(&tm.frame, QStringLiteral("Range Rings"), QPoint()));
    shot = tm.frame.grab().toImage();
    QVERIFY(!NearAround(shot, own - QPoint(firstAt8, 0), ring));
}

void tst_OperatorLayer::dataStripReadsThePicture()
{
    // The strips under the PPI and the true-motion PPI, on the main window's form.
    tForm form;
    tTabPPI ppi(&form.ui, &form.window, &form.zones);
    tTabPPITM tm(&form.ui, &form.window, &form.zones);
    tm.MotionTimer().stop();
    QList<tDataStrip*> strips = form.ui.tabPPI->findChildren<tDataStrip*>();
    QCOMPARE(strips.size(), 1);
    tDataStrip* ppiStrip = strips[0];
    strips = form.ui.tabPPITM->findChildren<tDataStrip*>();
    QCOMPARE(strips.size(), 1);
    tDataStrip* tmStrip = strips[0];
    QCOMPARE(form.ui.tabBScan->findChildren<tDataStrip*>().size(), 0); // no B-scan tab built here

    // 3 NM: 1024 samples of 5.425 m (range factor 2778, multiplier 1000).
    ppi.Frame()->setParent(nullptr); // out of the page's layout: exactly 600 x 600
    ppi.Frame()->resize(600, 600);
    const t9174Spoke spoke = MakeSpoke(0, 0, 1024, 2778, 1000, 0);
    ppi.ProcessSpoke(&spoke);
    ppi.Frame()->grab();
    QCOMPARE(ppiStrip->RangeText(), QStringLiteral("3 NM  RINGS 0.5 NM"));
    QCOMPARE(ppiStrip->ModeText(), QStringLiteral("HEAD UP  RM"));
    QCOMPARE(ppiStrip->CursorText(), QStringLiteral("CURSOR ---"));
    QVERIFY(Choose(ppi.Frame(), QStringLiteral("Range Rings")));
    QCOMPARE(ppiStrip->RangeText(), QStringLiteral("3 NM  RINGS OFF"));

    // The cursor over a point reads it; leaving the picture clears it.
    SendMouse(ppi.Frame(), QEvent::MouseMove, QPoint(300, 150), Qt::NoButton);
    QVERIFY(ppiStrip->CursorText().startsWith(QStringLiteral("CURSOR 1.50")));
    QVERIFY(ppiStrip->CursorText().endsWith(QStringLiteral("0.0°T  0.0°R")));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(ppi.Frame(), &leave);
    QCOMPARE(ppiStrip->CursorText(), QStringLiteral("CURSOR ---"));
    QVERIFY(ChooseEntry(ppi.Frame(), QStringLiteral("EBL/VRM 2 here"), QPoint(300, 450)));
    QVERIFY(ppiStrip->EblVrmText(1).startsWith(QStringLiteral("EBL/VRM 2  1.50")));
    QVERIFY(ppiStrip->EblVrmText(1).endsWith(QStringLiteral("180.0°T  180.0°R")));
    QCOMPARE(ppiStrip->EblVrmText(0), QStringLiteral("EBL/VRM 1 OFF"));

    // True motion, north up, 1/2 NM.
    tm.Frame()->setParent(nullptr);
    tm.Frame()->resize(600, 600);
    tm.ProcessSpoke(&spoke);
    tm.SetRange(9260);
    QVERIFY(Choose(tm.Frame(), QStringLiteral("Orientation/North Up")));
    QVERIFY(Choose(tm.Frame(), QStringLiteral("Motion/True")));
    tm.Frame()->grab();
    QCOMPARE(tmStrip->RangeText(), QStringLiteral("1/2 NM  RINGS 0.125 NM"));
    QCOMPARE(tmStrip->ModeText(), QStringLiteral("NORTH UP  TM"));
}

void tst_OperatorLayer::vectorsSayWhatTheyAre()
{
    // The target of vectorsFromTheMenuAreDrawn: its true vector runs straight
    // up from its mark, 180 pixels in 6 minutes.
    tTMFrame tm;
    tOperatorLayer* layer = tm.frame.OperatorLayer();
    tm.frame.UpdateTrackedTarget(Track(7, 0, 1000, 900, 450, 25));
    const QColor track = tOperatorLayer::TrackColour();
    QCOMPARE(layer->VectorText(), QStringLiteral("VECT T 6 MIN"));
    QVERIFY(NearAround(tm.frame.grab().toImage(), QPoint(500, 200), track));

    // Relative, with no own ship's motion known: said, and nothing drawn as
    // if it were relative.
    QVERIFY(Choose(&tm.frame, QStringLiteral("Vectors/Relative")));
    QCOMPARE(layer->VectorText(), QStringLiteral("VECT R: NO OWN SPEED"));
    QImage shot = tm.frame.grab().toImage();
    QVERIFY(!NearAround(shot, QPoint(500, 200), track));
    QVERIFY(!NearAround(shot, QPoint(500, 150), track));

    // Own ship known to lie still: relative is true.
    layer->SetOwnMotion(true, 0.0, 0.0);
    QCOMPARE(layer->VectorText(), QStringLiteral("VECT R 6 MIN"));
    shot = tm.frame.grab().toImage();
    QVERIFY(NearAround(shot, QPoint(500, 200), track));
    QVERIFY(NearAround(shot, QPoint(500, 124), track));
    // Own ship on the target's course at its speed: no relative motion.
    layer->SetOwnMotion(true, 2.5, 45.0);
    shot = tm.frame.grab().toImage();
    QVERIFY(!NearAround(shot, QPoint(500, 200), track));
    // Own ship the other way at the same speed: twice the length, 360 pixels.
    layer->SetOwnMotion(true, 2.5, 225.0);
    shot = tm.frame.grab().toImage();
    QVERIFY(NearAround(shot, QPoint(500, 200), track));
    QVERIFY(NearAround(shot, QPoint(500, 20), track));

    // Own motion lost again: back to the warning.
    layer->SetOwnMotion(false, 0.0, 0.0);
    QCOMPARE(layer->VectorText(), QStringLiteral("VECT R: NO OWN SPEED"));
    QVERIFY(!NearAround(tm.frame.grab().toImage(), QPoint(500, 200), track));
    QVERIFY(Choose(&tm.frame, QStringLiteral("Vectors/12 minutes")));
    QVERIFY(Choose(&tm.frame, QStringLiteral("Vectors/True")));
    QCOMPARE(layer->VectorText(), QStringLiteral("VECT T 12 MIN"));
    QVERIFY(Choose(&tm.frame, QStringLiteral("Vectors/Off")));
    QCOMPARE(layer->VectorText(), QStringLiteral("VECT OFF"));
}

void tst_OperatorLayer::lostCrossStaysAfterARangeChange()
{
    tTMFrame tm;
    QVERIFY(Choose(&tm.frame, QStringLiteral("Range Rings")));
    QVERIFY(Choose(&tm.frame, QStringLiteral("Vectors/Off")));
    // 500 m up-left of own ship: 100 pixels at 5 m a pixel.
    tm.frame.UpdateTrackedTarget(Track(3, 0, 500, 3150));
    tm.frame.UpdateTrackedTarget(Track(4, 0, 1000, 1350));
    int x = 0;
    int y = 0;
    const auto polar = tm.frame.TrackedTargets().value(3);
    tm.frame.PolarToPixel(polar.first, polar.second, x, y);
    const QPoint lostAt(x, y);
    tm.frame.UpdateTrackedTarget(Track(3, 5, 0, 0)); // out of range
    QVERIFY(NearAround(tm.frame.grab().toImage(), lostAt, tOperatorLayer::TrackColour()));
    // A quarter of the range: a sample is worth four times the metres. The
    // cross and the live symbol stay where their metres put them.
    const QPoint liveAt = [&] {
        const auto live = tm.frame.TrackedTargets().value(4);
        tm.frame.PolarToPixel(live.first, live.second, x, y);
        return QPoint(x, y);
    }();
    tm.frame.SetScale(8.0, 8192.0);
    const QImage shot = tm.frame.grab().toImage();
    QVERIFY(NearAround(shot, lostAt, tOperatorLayer::TrackColour()));
    const int r = tm.frame.OperatorLayer()->SymbolRadius();
    QVERIFY(NearAround(shot, liveAt + QPoint(0, -r), tOperatorLayer::TrackColour()));
    // Not at four times its distance from own ship (the old fault).
    const QPoint centre(300, 300);
    QVERIFY(!NearAround(shot, centre + (lostAt - centre) * 4, tOperatorLayer::TrackColour()));
}

void tst_OperatorLayer::fullCircleGuardZoneIsARing_data()
{
    QTest::addColumn<bool>("inAlarm");
    QTest::newRow("quiet") << false;
    QTest::newRow("in alarm") << true;
}

void tst_OperatorLayer::fullCircleGuardZoneIsARing()
{
    QFETCH(bool, inAlarm);
    // 300 to 800 m all round own ship, at 5 m a pixel: 60 to 160 pixels from
    // the centre, whatever the bearing it was set up about.
    tTMFrame tm;
    QVERIFY(Choose(&tm.frame, QStringLiteral("Range Rings")));
    SetGuardZoneOverlay(tm.zones, 0, true, 300, 800, 200, 360);
    QVERIFY(tm.zones[0].fullCircle);
    tm.zones[0].alarm = inAlarm ? 1 : 0;
    const QImage shot = tm.frame.grab().toImage();
    auto shaded = [&shot](QPoint p) {
        const QColor c = shot.pixelColor(p);
        return c.red() > 60 && c.blue() < 40; // the zone's yellow or its alarm red
    };
    const QPoint centre(300, 300);
    // Every 15 degrees but dead ahead, where the heading line runs.
    for (int degrees = 15; degrees < 360; degrees += 15) {
        const double a = degrees * M_PI / 180.0;
        const QPoint inside = centre + QPoint(int(std::lround(110 * std::sin(a))), int(std::lround(-110 * std::cos(a))));
        const QPoint hole = centre + QPoint(int(std::lround(30 * std::sin(a))), int(std::lround(-30 * std::cos(a))));
        const QPoint beyond = centre + QPoint(int(std::lround(200 * std::sin(a))), int(std::lround(-200 * std::cos(a))));
        QVERIFY2(shaded(inside), qPrintable(QStringLiteral("ring at %1 degrees").arg(degrees)));
        QVERIFY2(!shaded(hole), qPrintable(QStringLiteral("inside the ring at %1 degrees").arg(degrees)));
        QVERIFY2(!shaded(beyond), qPrintable(QStringLiteral("outside the ring at %1 degrees").arg(degrees)));
    }
    // One degree less is a sector again, with its gap.
    SetGuardZoneOverlay(tm.zones, 0, true, 300, 800, 0, 358);
    QVERIFY(!tm.zones[0].fullCircle);
}

void tst_OperatorLayer::dataStripSaysVideoDegraded()
{
    tForm form;
    tTabPPI ppi(&form.ui, &form.window, &form.zones);
    tDataStrip* strip = form.ui.tabPPI->findChildren<tDataStrip*>().value(0);
    QVERIFY(strip);
    QCOMPARE(strip->VideoText(), QString());
    QCOMPARE(strip->VectorText(), QStringLiteral("VECT T 6 MIN"));
    ppi.Frame()->OperatorLayer()->SetVideoDegraded(50);
    QCOMPARE(strip->VideoText(), QStringLiteral("VIDEO DEGRADED 50 %"));
    ppi.Frame()->OperatorLayer()->SetVideoDegraded(0);
    QCOMPARE(strip->VideoText(), QString());
}

void tst_OperatorLayer::settingsSurviveANewFrame()
{
    const QString file = m_root->path() + QStringLiteral("/overlay.ini");
    tOperatorLayer::SetSettingsFile(file);
    {
        tTMFrame tm;
        QVERIFY(ChooseEntry(&tm.frame, QStringLiteral("EBL/VRM 2 here"), QPoint(300, 100)));
        QVERIFY(Choose(&tm.frame, QStringLiteral("Range Rings")));
        QVERIFY(Choose(&tm.frame, QStringLiteral("Vectors/3 minutes")));
        QVERIFY(Choose(&tm.frame, QStringLiteral("Vectors/Relative")));
    }
    QVERIFY(QFile::exists(file));
    tTMFrame again;
    tOperatorLayer* layer = again.frame.OperatorLayer();
    QVERIFY(Checked(&again.frame, QStringLiteral("Vectors/3 minutes"))); // loads with the first menu
    QVERIFY(!layer->EblVrm().Marker(0).visible);
    QVERIFY(layer->EblVrm().Marker(1).visible);
    QVERIFY(qAbs(layer->EblVrm().Marker(1).range_m - 1000.0) < 0.5);
    QVERIFY(qAbs(layer->EblVrm().Marker(1).true_deg - 45.0) < 0.05);
    QVERIFY(!layer->RingsShown());
    QCOMPARE(layer->VectorMode(), tOperatorLayer::EVectorRelative);

    // Each kind of picture keeps its own: the plain PPI has none of these.
    tZoneOverlayTable zones{};
    QImage image(2048, 2048, QImage::Format_RGB32);
    tQPPIFrame ppi(nullptr, &image, &zones);
    QVERIFY(Checked(&ppi, QStringLiteral("Range Rings")));
    QVERIFY(!ppi.OperatorLayer()->EblVrm().Marker(1).visible);
}

void tst_OperatorLayer::aisSymbolsLaidWithTheFurniture()
{
    // The AIS symbols laid in one pass with the rings: a kept picture of
    // both that must follow the symbols and the dangerous target's flash.
    tForm form;
    tTabPPI ppi(&form.ui, &form.window, &form.zones);
    tQCustomFrame* frame = ppi.Frame();
    frame->setParent(nullptr);
    frame->resize(600, 600);
    // 3 NM, heading 0: a true bearing is a bearing from the bow.
    const t9174Spoke spoke = MakeSpoke(0, 0, 1024, 2778, 1000, 0);
    ppi.ProcessSpoke(&spoke);
    const QImage plain = frame->grab().toImage();
    // Between the rings at 0.5 and 1 NM.
    auto target = [](uint32_t mmsi, double bearing_deg, bool dangerous) {
        tAisTarget t;
        t.mmsi = mmsi;
        t.range_m = 1400;
        t.bearing_deg = bearing_deg;
        t.dangerous = dangerous;
        return t;
    };
    auto pixel = [frame](double bearing_deg) {
        int x = 0;
        int y = 0;
        frame->PolarToPixel(1400.0 / frame->MetresPerSample(), bearing_deg, x, y);
        return QPoint(x, y);
    };
    // Pixels within 9 of `at` that differ from the picture without targets.
    auto drawnAt = [&plain](const QImage& shot, const QPoint& at) {
        int count = 0;
        for (int dy = -9; dy <= 9; ++dy)
            for (int dx = -9; dx <= 9; ++dx)
                count += shot.pixel(at + QPoint(dx, dy)) != plain.pixel(at + QPoint(dx, dy)) ? 1 : 0;
        return count;
    };
    tOperatorLayer* layer = frame->OperatorLayer();
    // A third in the dangerous one's label, over the rings and the heading
    // line: the squares a change of the flash composes again hold both.
    const QPoint inLabel = pixel(270) + QPoint(45, -16);
    double sample = 0;
    double degrees = 0;
    frame->PixelToPolar(inLabel.x(), inLabel.y(), sample, degrees);
    tAisTarget near = target(257000003, degrees, false);
    near.range_m = sample * frame->MetresPerSample();
    const QVector<tAisTarget> targets{target(257000001, 90, false), target(257000002, 270, true), near};
    layer->SetAisTargets(targets);
    const QImage first = frame->grab().toImage();
    QVERIFY(drawnAt(first, pixel(90)) > 0);
    QVERIFY(drawnAt(first, inLabel) > 0);
    // The dangerous one comes and goes with the flash, the others stay; after
    // the changes the picture is the one composed afresh from nothing (the
    // targets handed over again), with the flash as it was: no pixel of an
    // earlier flash is kept, none of the rest is lost.
    QImage shot;
    bool compared = false;
    for (int attempt = 0; attempt < 3 && !compared; ++attempt) {
        for (const bool shown : {true, false, true}) {
            QVERIFY2(QTest::qWaitFor(
                         [&] {
                             shot = frame->grab().toImage().convertToFormat(QImage::Format_RGB32);
                             return (drawnAt(shot, pixel(270)) > 0) == shown;
                         },
                         3000),
                     shown ? "the dangerous target never shows" : "the dangerous target never goes");
            QVERIFY(drawnAt(shot, pixel(90)) > 0);
            QVERIFY(drawnAt(shot, inLabel) > 0);
        }
        layer->SetAisTargets(targets);
        const QImage fresh = frame->grab().toImage().convertToFormat(QImage::Format_RGB32);
        if (drawnAt(fresh, pixel(270)) == 0)
            continue; // the flash changed in between: another round
        QVERIFY(shot == fresh);
        compared = true;
    }
    QVERIFY(compared);
    // A paint of a band across the frame, as the sweep's wedge paints part
    // of it, lays what a paint of the whole lays there, the flashing symbol
    // too when the squares holding anything were found with the flash off
    // (alone, without rings: none of those squares held anything then).
    const QRect part(0, pixel(270).y() - 40, frame->width(), 80);
    layer->SetRingsShown(false);
    const QVector<tAisTarget> alone{target(257000002, 270, true)};
    QImage partial(frame->size(), QImage::Format_RGB32);
    auto paintPart = [&] {
        partial.fill(Qt::magenta);
        // The region's corner lands on the offset given.
        frame->render(&partial, part.topLeft(), QRegion(part));
    };
    bool partCompared = false;
    for (int attempt = 0; attempt < 5 && !partCompared; ++attempt) {
        QVERIFY(QTest::qWaitFor([&] { return !layer->FlashOn(); }, 3000));
        layer->SetAisTargets(alone);
        paintPart();
        if (layer->FlashOn())
            continue; // the flash changed in between: another round
        QCOMPARE(drawnAt(partial, pixel(270)), 0);
        QVERIFY(QTest::qWaitFor([&] { return layer->FlashOn(); }, 3000));
        paintPart();
        shot = frame->grab().toImage().convertToFormat(QImage::Format_RGB32);
        if (!layer->FlashOn())
            continue;
        QVERIFY(drawnAt(partial, pixel(270)) > 0);
        QCOMPARE(partial.copy(part), shot.copy(part));
        partCompared = true;
    }
    QVERIFY(partCompared);
    layer->SetRingsShown(true);
    // Moved: drawn at its new place, and nothing left at the old one.
    layer->SetAisTargets({target(257000001, 0, false)});
    shot = frame->grab().toImage();
    QVERIFY(drawnAt(shot, pixel(0)) > 0);
    QCOMPARE(drawnAt(shot, pixel(90)), 0);
    QCOMPARE(drawnAt(shot, pixel(270)), 0);
    // None: the picture as it was.
    layer->SetAisTargets({});
    QVERIFY(frame->grab().toImage() == plain);
}

QTEST_MAIN(tst_OperatorLayer)
#include "tst_operatorlayer.moc"
