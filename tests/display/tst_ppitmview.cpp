// The true-motion PPI page: range scale, own ship's offset and its reset, the
// dead reckoning, and the menus that reach both controllers.
#include "display/tTabPPITM.h"
#include "display/tVideoBanner.h"
#include "ui_GUIDemo.h"
#include "PictureTestSupport.h"

#include <QImage>
#include <QMenu>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>

using namespace PictureTest;
using Vesmar::RadarSDK::Image::tPPITMController;

namespace {

// A page of `size` with its pictures made by a first spoke (1024 samples) of
// the given heading, at `range_dm`; the motion timer is stopped so that the
// test steps own ship itself.
struct tPage
{
    explicit tPage(QSize size, int heading = 0, uint32_t range_dm = 18520)
        : tab(&form.ui, &form.window, &form.zones)
    {
        tab.MotionTimer().stop();
        tab.TMFrame()->resize(size);
        const t9174Spoke spoke = MakeSpoke(0, 0, 1024, 100, 1000, heading);
        tab.ProcessSpoke(&spoke);
        tab.SetRange(range_dm);
    }
    void Heading(int heading)
    {
        const t9174Spoke spoke = MakeSpoke(2, 0, 1024, 100, 1000, heading);
        tab.ProcessSpoke(&spoke);
    }
    tForm form;
    tTabPPITM tab;
};

} // namespace

class tst_PPITMView : public QObject
{
    Q_OBJECT
private slots:
    void constructionSetsTheControllers();
    void rangeChangeClearsTheOldScalesEchoes();
    void firstResizeClearsLaterOnesRescale();
    void setAndResetOffset();
    void deadReckoning_data();
    void deadReckoning();
    void deadReckoningWithoutSpeedOrCourse_data();
    void deadReckoningWithoutSpeedOrCourse();
    void headUpSailsAlongTheBow();
    void nothingBeyondTheRangeAfterAChange_data();
    void nothingBeyondTheRangeAfterAChange();
    void trueMotionResetsNearTheEdge();
    void relativeMotionKeepsOwnShip();
    void menuSignalsAndControllers();
    void paletteReachesBothControllers();
    void bearingsFromTheBow_data();
    void bearingsFromTheBow();
};

void tst_PPITMView::constructionSetsTheControllers()
{
    tForm form;
    tTabPPITM tab(&form.ui, &form.window, &form.zones);
    QCOMPARE(tab.RelativeController().GetTrailsTime(), 15);
    QCOMPARE(tab.TrueController().GetTrailsTime(), 15);
    QVERIFY(tab.MotionTimer().isActive());
    QCOMPARE(tab.MotionTimer().interval(), 100);
    // Before any spoke the range is only remembered and own ship does not move.
    tab.SetRange(18520);
    tab.MotionTick();
    QCOMPARE(tab.RelativeController().GetRangeResolution(), 0.0f);
    QCOMPARE(tab.Offset(), QPoint());
    QVERIFY(!tab.TMFrame()->Image());
}

void tst_PPITMView::rangeChangeClearsTheOldScalesEchoes()
{
    tPage page(QSize(800, 600));
    QVERIFY(qAbs(page.tab.RelativeController().GetRangeResolution() - 1852.0f / 300.0f) < 1e-4f);
    QVERIFY(qAbs(page.tab.TMFrame()->MetresPerPixel() - 6.17333) < 1e-4);
    // Paint a ring near 200 pixels, then double the range: the scale doubles
    // and the ring is gone, neither where it was nor shrunk to 100 pixels,
    // where its echoes would stand at half their true range.
    page.tab.Frame_ChangeTrailsTime(0);
    for (unsigned a = 0; a < 4096; a += 2) {
        // Range 1852 m over 1024 samples: 200 pixels of 6.17 m are sample 682.
        t9174Spoke spoke = MakeSpoke(a, 0, 1024, 926, 1000);
        spoke.samples[341] = 0xFF;
        page.tab.ProcessSpoke(&spoke);
    }
    const QImage& image = *page.tab.TrueImage();
    // Column 1023 is drawn by the last slot of the revolution.
    auto lit = [&image](int dy) { return image.pixel(1023, 1024 - dy) != image.pixel(1023, 1024 - 1); };
    QVERIFY(lit(200) || lit(201) || lit(199));
    page.tab.SetRange(37040);
    QVERIFY(qAbs(page.tab.RelativeController().GetRangeResolution() - 2 * 1852.0f / 300.0f) < 1e-3f);
    QVERIFY(!lit(100) && !lit(101) && !lit(99));
    QVERIFY(!lit(200) && !lit(201) && !lit(199));
}

void tst_PPITMView::firstResizeClearsLaterOnesRescale()
{
    tPage page(QSize(800, 600));
    page.tab.Frame_ChangeTrailsTime(0);
    auto paint = [&page] {
        for (unsigned a = 4; a < 200; a += 2) {
            const t9174Spoke spoke = MakeSpoke(a, 9, 1024, 926, 1000);
            page.tab.ProcessSpoke(&spoke);
        }
    };
    auto lit = [&page](const QImage* image) { return image->pixel(1030, 900) != page.tab.TrueImage()->pixel(0, 0); };
    paint();
    QVERIFY(lit(page.tab.TrueImage()) && lit(page.tab.RelativeImage()));
    page.tab.Frame_Resized();
    QVERIFY(!lit(page.tab.TrueImage()) && !lit(page.tab.RelativeImage()));
    paint();
    // Later resizes only rescale: 600 to 300 pixels high doubles the metres per pixel.
    page.tab.TMFrame()->resize(800, 300);
    page.tab.Frame_Resized();
    QVERIFY(qAbs(page.tab.RelativeController().GetRangeResolution() - 1852.0f / 150.0f) < 1e-3f);
    QVERIFY(qAbs(page.tab.TMFrame()->MetresPerPixel() - 1852.0 / 150.0) < 1e-3);
    // The echo 124 pixels out is now 62 pixels out: the picture was halved, not cleared.
    QVERIFY(page.tab.TrueImage()->pixel(1027, 962) != page.tab.TrueImage()->pixel(0, 0));
}

void tst_PPITMView::setAndResetOffset()
{
    tPage page(QSize(800, 600));
    QSignalSpy offsets(page.tab.TMFrame(), &tQPPITMFrame::ChangeOffset);
    QVERIFY(Choose(page.tab.Frame(), "Set offset", QPoint(500, 200)));
    QCOMPARE(offsets.count(), 1);
    QCOMPARE(offsets.first().at(0).toPoint(), QPoint(100, -100));
    QCOMPARE(page.tab.Offset(), QPoint(100, -100));
    QCOMPARE(page.tab.TMFrame()->Offset(), QPoint(100, -100));
    for (tPPITMController* c : {&page.tab.RelativeController(), &page.tab.TrueController()}) {
        QCOMPARE(c->GetCentreX(), 1124u);
        QCOMPARE(c->GetCentreY(), 924u);
    }
    // Own ship's cross follows it.
    int x = 0;
    int y = 0;
    page.tab.Frame()->PolarToPixel(0, 0, x, y);
    QCOMPARE(QPoint(x, y), QPoint(500, 200));

    // Reset in relative motion: back to the centre.
    QSignalSpy resets(page.tab.TMFrame(), &tQPPITMFrame::ResetOffset);
    QVERIFY(Choose(page.tab.Frame(), "Reset offset"));
    QCOMPARE(resets.count(), 1);
    QCOMPARE(page.tab.Offset(), QPoint());
    QCOMPARE(page.tab.RelativeController().GetCentreX(), 1024u);

    // Reset in true motion: 70 % of the shorter half side behind the heading.
    QVERIFY(Choose(page.tab.Frame(), "Motion/True"));
    page.Heading(1024); // 90 degrees: behind is to the left
    QVERIFY(Choose(page.tab.Frame(), "Reset offset"));
    QCOMPARE(page.tab.Offset(), QPoint(-210, 0));
    QCOMPARE(page.tab.TrueController().GetCentreX(), 1024u - 210u);
}

void tst_PPITMView::deadReckoning_data()
{
    QTest::addColumn<int>("course_ddeg");
    QTest::addColumn<int>("steps");
    QTest::addColumn<QPoint>("offset");
    QTest::addColumn<double>("eastCarry");
    QTest::addColumn<double>("northCarry");
    // 1 m per pixel; 10.3 m/s is 1.03 m a 100 ms step.
    QTest::newRow("east ten steps") << 900 << 10 << QPoint(10, 0) << 0.3 << 0.0;
    QTest::newRow("north one step") << 0 << 1 << QPoint(0, -1) << 0.0 << 0.03;
    QTest::newRow("south west") << 2250 << 4 << QPoint(-3, 3) << 0.0868 << 0.0868;
}

void tst_PPITMView::deadReckoning()
{
    QFETCH(int, course_ddeg);
    QFETCH(int, steps);
    QFETCH(QPoint, offset);
    QFETCH(double, eastCarry);
    QFETCH(double, northCarry);
    tPage page(QSize(600, 600), 0, 3000); // 300 m over 300 pixels, heading north
    QCOMPARE(page.tab.RelativeController().GetRangeResolution(), 1.0f);
    QVERIFY(Choose(page.tab.Frame(), "Motion/True"));
    // Speed over ground 10.3 m/s, course over ground as given.
    page.tab.OwnShip().Update(1, 1, 103, 1, unsigned(course_ddeg), 0, 0);
    for (int i = 0; i < steps; ++i)
        page.tab.MotionStep(0.1);
    QVERIFY(!page.tab.TMFrame()->OwnShipStill());
    QCOMPARE(page.tab.Offset(), offset);
    QCOMPARE(page.tab.TMFrame()->Offset(), offset);
    QVERIFY2(qAbs(page.tab.EastCarry_m() - eastCarry) < 1e-3, qPrintable(QString::number(page.tab.EastCarry_m())));
    QVERIFY2(qAbs(page.tab.NorthCarry_m() - northCarry) < 1e-3, qPrintable(QString::number(page.tab.NorthCarry_m())));
    QCOMPARE(page.tab.TrueController().GetCentreX(), unsigned(1024 + offset.x()));
    QCOMPARE(page.tab.TrueController().GetCentreY(), unsigned(1024 + offset.y()));
}

void tst_PPITMView::deadReckoningWithoutSpeedOrCourse_data()
{
    QTest::addColumn<int>("speedType");
    QTest::addColumn<int>("directionType");
    QTest::addColumn<int>("heading"); // the spokes', -1: none
    QTest::newRow("nothing sent") << -1 << -1 << 1024;
    QTest::newRow("course only") << 0 << 3 << 1024;
    QTest::newRow("speed only") << 1 << 0 << 1024;
    // Head up, the course cannot be turned onto the screen without a heading.
    QTest::newRow("both, no heading") << 1 << 1 << -1;
}

void tst_PPITMView::deadReckoningWithoutSpeedOrCourse()
{
    QFETCH(int, speedType);
    QFETCH(int, directionType);
    QFETCH(int, heading);
    tPage page(QSize(600, 600), heading, 3000);
    QVERIFY(Choose(page.tab.Frame(), "Motion/True"));
    if (speedType >= 0)
        page.tab.OwnShip().Update(0, speedType, 50, directionType, 900, 0, 0);
    // Own ship was once sailing at 20 knots whatever it did: now it stands
    // still, trails and all, and the picture says why.
    for (int i = 0; i < 50; ++i)
        page.tab.MotionStep(0.1);
    QCOMPARE(page.tab.Offset(), QPoint());
    QCOMPARE(page.tab.EastCarry_m(), 0.0);
    QCOMPARE(page.tab.NorthCarry_m(), 0.0);
    QVERIFY(page.tab.TMFrame()->OwnShipStill());
    const QImage shot = page.tab.Frame()->grab().toImage();
    int notice = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < shot.width(); ++x)
            notice += shot.pixelColor(x, y) == tVideoBanner::TextColour() ? 1 : 0;
    QVERIFY2(notice > 20, qPrintable(QString::number(notice)));

    // Once both are known, with a heading, it sails, and the remark goes.
    // (Grabbing laid the page out anew: the scale is what it is now.)
    page.Heading(1024);
    page.tab.OwnShip().Update(1, 1, 100, 1, 900, 0, 0);
    const double r = page.tab.RelativeController().GetRangeResolution();
    page.tab.MotionStep(1.0);
    // Heading up with the bow at 90 degrees: sailing 90 goes up the screen.
    QCOMPARE(page.tab.Offset(), QPoint(0, -int(std::lround(10 / r))));
    QVERIFY(!page.tab.TMFrame()->OwnShipStill());
}

void tst_PPITMView::headUpSailsAlongTheBow()
{
    // Heading up, bow at 90 degrees and sailing that way: straight up the screen.
    tPage page(QSize(600, 600), 1024, 3000);
    QCOMPARE(page.tab.TMFrame()->OrientationMode(), EOrientationHeadUp);
    QVERIFY(Choose(page.tab.Frame(), "Motion/True"));
    page.tab.OwnShip().Update(0, 1, 100, 3, 900, 0, 0);
    page.tab.MotionStep(1.0);
    QCOMPARE(page.tab.Offset(), QPoint(0, -10));
    // A magnetic direction is turned true by the variation: 80 + 10 = 90.
    QVERIFY(Choose(page.tab.Frame(), "Orientation/North Up"));
    page.tab.OwnShip().Update(0, 1, 100, 2, 800, 1, 100);
    page.tab.MotionStep(1.0);
    QCOMPARE(page.tab.Offset(), QPoint(10, -10));
}

void tst_PPITMView::nothingBeyondTheRangeAfterAChange_data()
{
    QTest::addColumn<uint32_t>("range_dm");
    QTest::addColumn<QSize>("size");
    QTest::newRow("range down") << 9260u << QSize(600, 600);
    QTest::newRow("range up a little") << 20372u << QSize(600, 600);
    QTest::newRow("range up twice") << 37040u << QSize(600, 600);
    QTest::newRow("larger window") << 18520u << QSize(700, 700);
}

void tst_PPITMView::nothingBeyondTheRangeAfterAChange()
{
    QFETCH(uint32_t, range_dm);
    QFETCH(QSize, size);
    // Heading north: north up is drawn as asked.
    tPage page(QSize(600, 600), 0, 18520);
    QVERIFY(Choose(page.tab.Frame(), "Orientation/North Up"));
    QVERIFY(Choose(page.tab.Frame(), "Motion/True"));
    auto revolution = [&page](unsigned value) {
        for (unsigned a = 0; a < 4096; a += 2) {
            const t9174Spoke spoke = MakeSpoke(a, value, 1024, 926, 1000, 0);
            page.tab.ProcessSpoke(&spoke);
        }
    };
    // Echoes everywhere the range reaches, from two places of own ship: the
    // true-motion picture keeps both discs.
    revolution(9);
    page.tab.OwnShip().Update(0, 1, 100, 1, 900, 0, 0);
    page.tab.MotionStep(50 * page.tab.RelativeController().GetRangeResolution() / 10.0);
    QCOMPARE(page.tab.Offset(), QPoint(50, 0));
    revolution(9);

    page.tab.TMFrame()->resize(size);
    page.tab.SetRange(range_dm);
    const QPoint centre = QPoint(1024, 1024) + page.tab.Offset();
    const double radius = std::min(size.width(), size.height()) / 2.0;
    auto outside = [&](const QImage& image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (std::hypot(x - centre.x(), y - centre.y()) > radius + 1.0 && (image.pixel(x, y) & 0xFFFFFF) != 0)
                    ++count;
        return count;
    };
    QCOMPARE(outside(*page.tab.TrueImage()), 0);
    QCOMPARE(outside(*page.tab.RelativeImage()), 0);

    // Nor do the trails of what was cut away come back when own ship sails
    // on and the antenna sweeps the sea there again.
    page.tab.MotionStep(40 * page.tab.RelativeController().GetRangeResolution() / 10.0);
    revolution(0);
    QCOMPARE(outside(*page.tab.TrueImage()), 0);
}

void tst_PPITMView::trueMotionResetsNearTheEdge()
{
    tPage page(QSize(600, 600), 0, 3000);
    QVERIFY(Choose(page.tab.Frame(), "Motion/True"));
    page.tab.OwnShip().Update(0, 1, 100, 1, 0, 0, 0); // 10 m/s due north
    // Own ship climbs from the centre until 225 pixels, then jumps back to
    // 210 pixels behind (below) the centre.
    int steps = 0;
    int lastY = 0;
    while (steps < 400) {
        page.tab.MotionStep(0.1);
        ++steps;
        if (page.tab.Offset().y() > lastY)
            break;
        lastY = page.tab.Offset().y();
    }
    QCOMPARE(lastY, -224);
    QCOMPARE(page.tab.Offset(), QPoint(0, 210));
}

void tst_PPITMView::relativeMotionKeepsOwnShip()
{
    tPage page(QSize(600, 600), 0, 3000);
    page.tab.OwnShip().Update(0, 1, 103, 1, 900, 0, 0);
    for (int i = 0; i < 10; ++i)
        page.tab.MotionStep(0.1);
    // Own ship stays at its offset; the motion is spent (on the true trails).
    QCOMPARE(page.tab.Offset(), QPoint());
    QCOMPARE(page.tab.TrueController().GetCentreX(), 1024u);
    QVERIFY(qAbs(page.tab.EastCarry_m() - 0.3) < 1e-3);
}

void tst_PPITMView::menuSignalsAndControllers()
{
    tPage page(QSize(800, 600));
    tQPPITMFrame* frame = page.tab.TMFrame();
    QSignalSpy orientation(frame, &tQPPITMFrame::ChangeOrientationMode);
    QSignalSpy motion(frame, &tQPPITMFrame::ChangeMotionMode);
    QSignalSpy trailsMotion(frame, &tQPPITMFrame::ChangeTrailsMotionMode);
    QSignalSpy trailsTime(frame, &tQPPITMFrame::ChangeTrailsTime);

    QVERIFY(Choose(frame, "Orientation/North Up"));
    QCOMPARE(orientation.count(), 1);
    QCOMPARE(frame->OrientationMode(), EOrientationNorthUp);
    QVERIFY(Choose(frame, "Motion/True"));
    QCOMPARE(motion.count(), 1);
    QCOMPARE(frame->MotionMode(), EMotionTrue);

    QCOMPARE(frame->Image(), page.tab.TrueImage());
    QVERIFY(Choose(frame, "Trails Motion/Relative"));
    QCOMPARE(trailsMotion.count(), 1);
    QCOMPARE(frame->Image(), page.tab.RelativeImage());
    QVERIFY(Choose(frame, "Trails Motion/True"));
    QCOMPARE(frame->Image(), page.tab.TrueImage());

    QVERIFY(Choose(frame, "Trails Time/5 minutes"));
    QCOMPARE(trailsTime.first().at(0).toInt(), 300);
    QCOMPARE(page.tab.RelativeController().GetTrailsTime(), 300);
    QCOMPARE(page.tab.TrueController().GetTrailsTime(), 300);
    QVERIFY(Choose(frame, "Trails Time/0 seconds"));
    QVERIFY(!page.tab.TrueController().GetTrailsOn());

    // The menu shows what was chosen.
    QMenu menu;
    frame->BuildContextMenu(menu);
    QStringList checked;
    for (QAction* a : menu.actions())
        if (a->menu())
            for (QAction* b : a->menu()->actions())
                if (b->isChecked())
                    checked << a->text() + "/" + b->text();
    QCOMPARE(checked, (QStringList{"Orientation/North Up", "Motion/True", "Trails Motion/True",
                                   "Trails Time/0 seconds", "Palettes/Gray", "Vectors/6 minutes", "Vectors/True",
                                   "Target Size/Medium"}));
}

void tst_PPITMView::paletteReachesBothControllers()
{
    tPage page(QSize(800, 600));
    tPaletteTable reference;
    QSignalSpy palettes(page.tab.TMFrame(), &tQPPITMFrame::ChangePalette);
    page.tab.Frame_ChangeTrailsTime(0);
    QVERIFY(Choose(page.tab.Frame(), "Palettes/Green"));
    QCOMPARE(palettes.count(), 1);
    for (unsigned a = 4; a < 40; a += 2) {
        const t9174Spoke spoke = MakeSpoke(a, 11, 1024, 926, 1000);
        page.tab.ProcessSpoke(&spoke);
    }
    QCOMPARE(page.tab.RelativeImage()->pixel(1030, 900), reference.Table(2, false)->GetColour(11));
    QCOMPARE(page.tab.TrueImage()->pixel(1030, 900), reference.Table(2, false)->GetColour(11));
    page.tab.SetDoppler(1);
    QVERIFY(Choose(page.tab.Frame(), "Palettes/Vesmar"));
    for (unsigned a = 40; a < 80; a += 2) {
        const t9174Spoke spoke = MakeSpoke(a, 11, 1024, 926, 1000);
        page.tab.ProcessSpoke(&spoke);
    }
    QCOMPARE(page.tab.TrueImage()->pixel(1035, 900), reference.Table(0, true)->GetColour(11));
}

void tst_PPITMView::bearingsFromTheBow_data()
{
    QTest::addColumn<QString>("orientation");
    QTest::addColumn<double>("bearing"); // from the bow
    QTest::addColumn<double>("drawnAt");  // clockwise from straight up
    // Heading 45 degrees. Heading up draws the bow up; north up turns every
    // bearing from the bow by the heading, as the video itself is turned.
    QTest::newRow("head up, ahead") << "Heading Up" << 0.0 << 0.0;
    QTest::newRow("head up, abeam") << "Heading Up" << 90.0 << 90.0;
    QTest::newRow("north up, ahead") << "North Up" << 0.0 << 45.0;
    QTest::newRow("north up, astern") << "North Up" << 180.0 << 225.0;
    QTest::newRow("north up, across north") << "North Up" << 330.0 << 15.0;
}

void tst_PPITMView::bearingsFromTheBow()
{
    QFETCH(QString, orientation);
    QFETCH(double, bearing);
    QFETCH(double, drawnAt);
    tPage page(QSize(800, 600), 512, 18520);
    QCOMPARE(page.tab.TMFrame()->Heading(), 45.0);
    QVERIFY(Choose(page.tab.Frame(), "Orientation/" + orientation));
    QVERIFY(Choose(page.tab.Frame(), "Set offset", QPoint(350, 320)));
    const QPoint ownShip(350, 320);
    const double sample = 200.0 * page.tab.TMFrame()->MetresPerPixel() / page.tab.Frame()->MetresPerSample();
    int x = 0;
    int y = 0;
    page.tab.Frame()->PolarToPixel(sample, bearing, x, y);
    const double theta = drawnAt * M_PI / 180.0;
    QVERIFY(qAbs(x - (ownShip.x() + 200 * std::sin(theta))) <= 1.0);
    QVERIFY(qAbs(y - (ownShip.y() - 200 * std::cos(theta))) <= 1.0);
    // A click at that point acquires at the bearing from the bow.
    double back = 0;
    double degrees = 0;
    page.tab.Frame()->PixelToPolar(x, y, back, degrees);
    QVERIFY(qAbs(back - sample) < 1.5 * page.tab.TMFrame()->MetresPerPixel() / page.tab.Frame()->MetresPerSample());
    QVERIFY2(qAbs(std::remainder(degrees - bearing, 360.0)) < 0.5, qPrintable(QString::number(degrees)));
}

QTEST_MAIN(tst_PPITMView)
#include "tst_ppitmview.moc"
