// The B-scan and PPI pictures and what all three pictures share: geometry both
// ways, the first spoke's image, target marks, zones, and the context menu.
#include "display/tOperatorLayer.h"
#include "display/tPaletteTable.h"
#include "display/tQBScanFrame.h"
#include "display/tQPPIFrame.h"
#include "display/tScaledPicture.h"
#include "display/tTabBScan.h"
#include "display/tTabPPI.h"
#include "display/tTabPPITM.h"
#include "ui_GUIDemo.h"
#include "PictureTestSupport.h"

#include <QImage>
#include <QMenu>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>

using namespace PictureTest;
using Vesmar::RadarSDK::tTarget;

namespace {

tTargetPtr Target(int32_t id, uint8_t valid, uint32_t state, uint32_t range_m, uint32_t bearing_ddeg)
{
    tTargetPtr t(new tTarget{});
    t->valid = valid;
    t->serverID = id;
    t->state = state;
    t->range_m = range_m;
    t->bearing_ddeg = bearing_ddeg;
    return t;
}

void Feed(tTabBaseSpokes& tab, const t9174Spoke& spoke)
{
    tab.ProcessSpoke(&spoke);
}

bool SameTable(const Vesmar::RadarSDK::tRadarColourLookUpTable* a, const Vesmar::RadarSDK::tRadarColourLookUpTable* b)
{
    for (unsigned i = 0; i < 256; ++i)
        if (a->GetColour(i) != b->GetColour(i))
            return false;
    return true;
}

bool Shaded(const QImage& image, QPoint p)
{
    // The video here is empty (black): any colour is the zone's fill.
    const QColor c = image.pixelColor(p);
    return std::max({c.red(), c.green(), c.blue()}) > 30;
}

// The three pictures on one form; the true-motion page's own ship stays put.
struct tPictures
{
    tPictures() { tm.MotionTimer().stop(); }
    QVector<tTabBaseSpokes*> All() { return {&bscan, &ppi, &tm}; }
    tForm form;
    tTabBScan bscan{&form.ui, &form.window, &form.zones};
    tTabPPI ppi{&form.ui, &form.window, &form.zones};
    tTabPPITM tm{&form.ui, &form.window, &form.zones};
};

} // namespace

class tst_PictureFrame : public QObject
{
    Q_OBJECT
private slots:
    void noMenuBeforeTheFirstSpoke();
    void firstSpokeCreatesThePictures();
    void bscanColumnsAndRows();
    void bscanPaintsEachSpokeAsItsColumn();
    void spokeScaleFollowsTheCellSize();
    void trackedTargetsFollowTheReports();
    void geometryRoundTrips_data();
    void geometryRoundTrips();
    void knownPoints();
    void acquireAndTargetSizeFromTheMenu();
    void ppiTrailsAndPaletteReachTheController();
    void zonesAcrossTheBow_data();
    void zonesAcrossTheBow();
    void targetMarksArePainted();
    void repaintRunsOnlyWhileActive();
};

void tst_PictureFrame::noMenuBeforeTheFirstSpoke()
{
    tPictures pictures;
    for (tTabBaseSpokes* tab : pictures.All()) {
        QMenu menu;
        QVERIFY(!tab->Frame()->BuildContextMenu(menu));
        QVERIFY(menu.actions().isEmpty());
        const t9174Spoke spoke = MakeSpoke(0, 3);
        tab->ProcessSpoke(&spoke);
        QVERIFY(tab->Frame()->BuildContextMenu(menu));
        QCOMPARE(menu.actions().first()->text(), QStringLiteral("Acquire Target"));
        QCOMPARE(menu.actions().last()->text(), QStringLiteral("Target Size"));
        QVERIFY(Checked(tab->Frame(), "Target Size/Medium"));
    }
}

void tst_PictureFrame::firstSpokeCreatesThePictures()
{
    tPictures pictures;
    tTabBScan& bscan = pictures.bscan;
    tTabPPI& ppi = pictures.ppi;
    tTabPPITM& tm = pictures.tm;
    QVERIFY(!bscan.Picture() && !ppi.Picture() && !tm.RelativeImage());
    const t9174Spoke first = MakeSpoke(0, 5, 1024);
    bscan.ProcessSpoke(&first);
    ppi.ProcessSpoke(&first);
    tm.ProcessSpoke(&first);
    QCOMPARE(bscan.Picture()->size(), QSize(2048, 1024));
    QCOMPARE(ppi.Picture()->size(), QSize(2048, 2048));
    QCOMPARE(tm.RelativeImage()->size(), QSize(2048, 2048));
    QCOMPARE(tm.TrueImage()->size(), QSize(2048, 2048));
    QCOMPARE(bscan.Frame()->Image(), bscan.Picture());
    QCOMPARE(ppi.Frame()->Image(), ppi.Picture());
    // Trails shown true at start: the frame shows the true controller's picture.
    QCOMPARE(tm.Frame()->Image(), tm.TrueImage());
    // The PPI draws about the centre: straight up from (1024, 1024).
    QVERIFY(ppi.Picture()->pixel(1024, 900) != ppi.Picture()->pixel(1024, 1100));
    // A later spoke of another length changes no size.
    const t9174Spoke shorter = MakeSpoke(2, 5, 512);
    bscan.ProcessSpoke(&shorter);
    ppi.ProcessSpoke(&shorter);
    QCOMPARE(bscan.Picture()->size(), QSize(2048, 1024));
    QCOMPARE(ppi.Picture()->size(), QSize(2048, 2048));
}

void tst_PictureFrame::bscanColumnsAndRows()
{
    tForm form;
    tTabBScan bscan(&form.ui, &form.window, &form.zones);
    const auto& vesmar = tPaletteTable::Vesmar();
    t9174Spoke spoke = MakeSpoke(4095, 0);
    spoke.samples[0] = 0x3A;
    spoke.samples[511] = 0xF0;
    bscan.ProcessSpoke(&spoke);
    QCOMPARE(bscan.Picture()->pixel(2047, 0), vesmar.GetColour(10));
    QCOMPARE(bscan.Picture()->pixel(2047, 1), vesmar.GetColour(3));
    QCOMPARE(bscan.Picture()->pixel(2047, 1023), vesmar.GetColour(15));
    QCOMPARE(bscan.Picture()->pixel(2046, 0), 0xFF000000u); // untouched column
    // Azimuths 10 and 11 share column 5, the later spoke wins; bit 12 does not move a spoke.
    Feed(bscan, MakeSpoke(11, 7));
    QCOMPARE(bscan.Picture()->pixel(5, 100), vesmar.GetColour(7));
    Feed(bscan, MakeSpoke(10, 8));
    Feed(bscan, MakeSpoke(4096 + 11, 9));
    QCOMPARE(bscan.Picture()->pixel(5, 100), vesmar.GetColour(9));
    // A run of spokes over several blocks of columns, each column its own
    // value: every column shows its spoke, in the picture and on the screen.
    for (unsigned az = 100; az < 200; az += 2)
        Feed(bscan, MakeSpoke(az, (az / 2) % 16));
    QVERIFY(bscan.Frame()->Image()->pixel(99, 700) != vesmar.GetColour(3)); // still held
    QCOMPARE(bscan.Picture()->pixel(99, 700), vesmar.GetColour(3)); // written when asked for
    for (int column = 50; column < 100; ++column)
        QCOMPARE(bscan.Picture()->pixel(column, 700), vesmar.GetColour(unsigned(column % 16)));
}

namespace {

// A spoke whose every sample tells its column and row apart: a picture that
// put a sample one row or column off, or upside down, shows another colour.
t9174Spoke PatternSpoke(unsigned azimuth, unsigned seed)
{
    t9174Spoke spoke = MakeSpoke(azimuth, 0);
    for (unsigned k = 0; k < 512; ++k)
        spoke.samples[k] = uint8_t((k * 7 + seed * 13 + (k >> 3) * 5) & 0xFF);
    return spoke;
}

// The picture as the B-scan has always kept it, written pixel by pixel: the
// spoke's azimuth step is its column, sample s its row, byte k holding
// samples 2k (low nibble) and 2k + 1.
void DrawColumn(QImage& picture, const t9174Spoke& spoke)
{
    const auto& vesmar = tPaletteTable::Vesmar();
    const int column = int((Vesmar::RadarSDK::Spoke::SpokeWord(spoke, 8) >> 1) & 0x7FF);
    for (int k = 0; k < 512; ++k) {
        picture.setPixel(column, 2 * k, vesmar.GetColour(spoke.samples[k] & 0x0Fu));
        picture.setPixel(column, 2 * k + 1, vesmar.GetColour(unsigned(spoke.samples[k]) >> 4));
    }
}

} // namespace

void tst_PictureFrame::bscanPaintsEachSpokeAsItsColumn()
{
    tForm form;
    tTabBScan bscan(&form.ui, &form.window, &form.zones);
    QImage expected(2048, 1024, QImage::Format_RGB32);
    expected.fill(0);
    // The expected picture scaled to the frame, each pixel the one under its
    // centre: the screen must show just that. Sizes that scale by no whole
    // factor either way.
    tQCustomFrame* shown = bscan.Frame();
    shown->setParent(nullptr);
    shown->OperatorLayer()->SetShown(false);
    shown->resize(777, 411);
    auto scaled = [&] {
        QImage out(shown->size(), QImage::Format_RGB32);
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x)
                out.setPixel(x, y, expected.pixel(tScaledPicture::SourceIndex(x, 2048, out.width()),
                                                  tScaledPicture::SourceIndex(y, 1024, out.height())));
        return out;
    };
    auto feed = [&](unsigned azimuth, unsigned seed) {
        const t9174Spoke spoke = PatternSpoke(azimuth, seed);
        bscan.ProcessSpoke(&spoke);
        DrawColumn(expected, spoke);
    };
    auto sameOnScreen = [&](const char* when) {
        const QImage screen = shown->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage wanted = scaled();
        if (screen != wanted)
            qWarning("%s: the painted B-scan differs from the column picture", when);
        return screen == wanted;
    };
    // First spokes, across the bow, then a paint with only part of a turn drawn.
    for (unsigned az = 8160; az < 8192; az += 2)
        feed(az, az);
    for (unsigned az = 0; az < 300; az += 2)
        feed(az, az + 1);
    QVERIFY(sameOnScreen("part of a turn"));
    QCOMPARE(*bscan.Picture(), expected);
    // A whole turn in the radar's order, painted every 82 spokes as the
    // repaint timer would, with one spoke arriving late and one column hit
    // twice between two paints (the later spoke wins).
    for (unsigned step = 0; step < 2048; ++step) {
        feed((step * 4 + 600) & 0x1FFF, step * 3);
        if (step == 1000)
            feed(600 + 4 * 990, 77);
        if (step == 1200)
            feed(600 + 4 * 1199, 91);
        if (step % 82 == 0)
            QVERIFY(sameOnScreen("during a turn"));
    }
    QVERIFY(sameOnScreen("after a turn"));
    QCOMPARE(*bscan.Picture(), expected);
    // Cleared with spokes still unwritten: they do not come back, and what
    // follows is drawn on black.
    feed(40, 5);
    bscan.ClearPicture();
    expected.fill(0);
    QVERIFY(sameOnScreen("after a clear"));
    feed(42, 6);
    feed(4094, 7);
    QVERIFY(sameOnScreen("after a clear and two spokes"));
    QCOMPARE(*bscan.Picture(), expected);
}

void tst_PictureFrame::spokeScaleFollowsTheCellSize()
{
    tForm form;
    tTabPPI ppi(&form.ui, &form.window, &form.zones);
    t9174Spoke spoke = MakeSpoke(0, 1, 1024, 100, 1000); // 100000 / 512 = 195 mm
    ppi.ProcessSpoke(&spoke);
    QCOMPARE(ppi.Frame()->MetresPerSample(), 0.195);
    QVERIFY(qAbs(ppi.Frame()->RangeMetres() - 199.68) < 1e-9);
    // A spoke without samples has no cell size: the scale stays.
    ppi.ProcessSpoke(&(spoke = MakeSpoke(2, 1, 0, 100, 1000)));
    QCOMPARE(ppi.Frame()->MetresPerSample(), 0.195);
    ppi.ProcessSpoke(&(spoke = MakeSpoke(4, 1, 1024, 200, 1000)));
    QCOMPARE(ppi.Frame()->MetresPerSample(), 0.390);
}

void tst_PictureFrame::trackedTargetsFollowTheReports()
{
    tForm form;
    tTabPPI ppi(&form.ui, &form.window, &form.zones);
    const t9174Spoke spoke = MakeSpoke(0, 1, 1024, 1500, 512); // 1500 mm per sample
    ppi.ProcessSpoke(&spoke);
    QCOMPARE(ppi.Frame()->MetresPerSample(), 1.5);

    ppi.UpdateTarget(Target(12, 1, 2, 1500, 900));
    QCOMPARE(ppi.Frame()->TrackedTargets().value(12), qMakePair(1000.0, 90.0));
    ppi.UpdateTarget(Target(0, 1, 2, 1500, 900));
    ppi.UpdateTarget(Target(-4, 1, 2, 1500, 900));
    ppi.UpdateTarget(Target(13, 0, 2, 1500, 900)); // not held by the tracker
    QCOMPARE(ppi.Frame()->TrackedTargets().keys(), QList<int32_t>{12});
    ppi.UpdateTarget(Target(12, 1, 3, 300, 10));
    QCOMPARE(ppi.Frame()->TrackedTargets().value(12), qMakePair(200.0, 1.0));
    ppi.UpdateTarget(Target(12, 1, 4, 300, 10)); // lost
    QVERIFY(ppi.Frame()->TrackedTargets().isEmpty());
    ppi.UpdateTarget(Target(7, 1, 0, 300, 10));
    ppi.Frame()->ClearTrackedTargets();
    QVERIFY(ppi.Frame()->TrackedTargets().isEmpty());
}

void tst_PictureFrame::geometryRoundTrips_data()
{
    QTest::addColumn<int>("picture"); // 0 B-scan, 1 PPI, 2 PPI TM
    QTest::addColumn<QSize>("widget");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<int>("heading");
    QTest::addColumn<QPoint>("offset");
    QTest::newRow("bscan 1024x512") << 0 << QSize(1024, 512) << 0 << 0 << QPoint();
    QTest::newRow("bscan 2048x1024") << 0 << QSize(2048, 1024) << 0 << 0 << QPoint();
    QTest::newRow("ppi 1024") << 1 << QSize(1024, 1024) << 0 << 0 << QPoint();
    QTest::newRow("ppi 800x600") << 1 << QSize(800, 600) << 0 << 0 << QPoint();
    QTest::newRow("tm head up") << 2 << QSize(800, 600) << 0 << 1024 << QPoint();
    QTest::newRow("tm north up") << 2 << QSize(800, 600) << 1 << 512 << QPoint();
    QTest::newRow("tm north up offset") << 2 << QSize(800, 600) << 1 << 3000 << QPoint(120, -80);
    QTest::newRow("tm head up offset") << 2 << QSize(600, 600) << 0 << 200 << QPoint(-150, 40);
}

void tst_PictureFrame::geometryRoundTrips()
{
    QFETCH(int, picture);
    QFETCH(QSize, widget);
    QFETCH(int, orientation);
    QFETCH(int, heading);
    QFETCH(QPoint, offset);
    tPictures pictures;
    tTabPPITM& tm = pictures.tm;
    tTabBaseSpokes* tab = pictures.All()[picture];
    tQCustomFrame* frame = tab->Frame();
    frame->resize(widget);
    const t9174Spoke spoke = MakeSpoke(0, 1, 1024, 100, 1000, heading);
    tab->ProcessSpoke(&spoke);
    if (picture == 2) {
        if (orientation == 1)
            QVERIFY(Choose(frame, "Orientation/North Up"));
        tm.SetRange(30000);
        tm.Frame_ChangeOffset(offset);
        QCOMPARE(tm.TMFrame()->Offset(), offset);
    }
    // Pixel -> polar -> pixel lands on the same pixel (within the rounding of one).
    for (int y = 7; y < widget.height(); y += 53) {
        for (int x = 3; x < widget.width(); x += 61) {
            double sample = 0;
            double degrees = 0;
            frame->PixelToPolar(x, y, sample, degrees);
            QVERIFY(degrees >= 0 && degrees < 360.0 + 1e-9);
            int bx = 0;
            int by = 0;
            frame->PolarToPixel(sample, degrees, bx, by);
            QVERIFY2(qAbs(bx - x) <= 1 && qAbs(by - y) <= 1,
                     qPrintable(QStringLiteral("(%1,%2) -> (%3,%4)").arg(x).arg(y).arg(bx).arg(by)));
        }
    }
}

void tst_PictureFrame::knownPoints()
{
    tForm form;
    tTabBScan bscan(&form.ui, &form.window, &form.zones);
    tTabPPI ppi(&form.ui, &form.window, &form.zones);
    const t9174Spoke spoke = MakeSpoke(0, 1, 1024);
    bscan.ProcessSpoke(&spoke);
    ppi.ProcessSpoke(&spoke);
    bscan.Frame()->resize(1000, 600);
    ppi.Frame()->resize(1024, 1024);
    double sample = 0;
    double degrees = 0;
    // The vertical middle of a 1024-sample B-scan is sample 512; a quarter across is 90 degrees.
    bscan.Frame()->PixelToPolar(250, 300, sample, degrees);
    QCOMPARE(sample, 512.0);
    QCOMPARE(degrees, 90.0);
    int x = 0;
    int y = 0;
    // On the PPI, sample 512 at 90 degrees lies half way to the right edge.
    ppi.Frame()->PolarToPixel(512, 90, x, y);
    QCOMPARE(QPoint(x, y), QPoint(768, 512));
    ppi.Frame()->PixelToPolar(512, 256, sample, degrees);
    QCOMPARE(sample, 512.0);
    QCOMPARE(degrees, 0.0);
    ppi.Frame()->PixelToPolar(256, 512, sample, degrees);
    QCOMPARE(degrees, 270.0);
    // In a wide widget the picture stays round: a range is as long across as up.
    ppi.Frame()->resize(1200, 800);
    int ax = 0;
    int ay = 0;
    ppi.Frame()->PolarToPixel(1024, 0, x, y);
    ppi.Frame()->PolarToPixel(1024, 90, ax, ay);
    QCOMPARE(QPoint(x, y), QPoint(600, 0));
    QCOMPARE(QPoint(ax, ay), QPoint(1000, 400));
}

void tst_PictureFrame::acquireAndTargetSizeFromTheMenu()
{
    tForm form;
    tTabPPI ppi(&form.ui, &form.window, &form.zones);
    const t9174Spoke spoke = MakeSpoke(0, 1, 1024);
    ppi.ProcessSpoke(&spoke);
    ppi.Frame()->resize(1024, 1024);
    QSignalSpy frameAcquire(ppi.Frame(), &tQCustomFrame::AcquireTarget);
    QSignalSpy tabAcquire(&ppi, &tTabBaseSpokes::AcquireTarget);
    QVERIFY(Choose(ppi.Frame(), "Acquire Target", QPoint(768, 512)));
    QCOMPARE(tabAcquire.count(), 1);
    QCOMPARE(frameAcquire.count(), 1);
    QCOMPARE(tabAcquire.first().at(0).toDouble(), 512.0);
    QCOMPARE(tabAcquire.first().at(1).toDouble(), 90.0);

    QVERIFY(Choose(ppi.Frame(), "Target Size/Large"));
    QCOMPARE(ppi.Frame()->TargetSize(), 12);
    QVERIFY(Checked(ppi.Frame(), "Target Size/Large"));
    QVERIFY(!Checked(ppi.Frame(), "Target Size/Medium"));
    QVERIFY(Choose(ppi.Frame(), "Target Size/Small"));
    QCOMPARE(ppi.Frame()->TargetSize(), 3);
    QCOMPARE(tabAcquire.count(), 1); // neither size choice acquires
}

void tst_PictureFrame::ppiTrailsAndPaletteReachTheController()
{
    tForm form;
    tTabPPI ppi(&form.ui, &form.window, &form.zones);
    tQPPIFrame* frame = ppi.PPIFrame();
    QCOMPARE(ppi.CurrentTrailsTime(), 15);
    QMenu menu;
    Feed(ppi, MakeSpoke(0, 0)); // the menu needs a picture
    QVERIFY(Checked(frame, "Palettes/Gray"));
    frame->BuildContextMenu(menu);
    QStringList texts;
    for (QAction* a : FindAction(menu, "PPI Trails Time")->menu()->actions())
        texts << a->text();
    QCOMPARE(texts, (QStringList{"0 seconds", "15 seconds", "30 seconds", "1 minute", "2 minutes", "5 minutes",
                                 "Infinite"}));

    QSignalSpy trails(frame, &tQPPIFrame::ChangeTrailsTime);
    QVERIFY(Choose(frame, "PPI Trails Time/Infinite"));
    QCOMPARE(trails.count(), 1);
    QCOMPARE(trails.first().at(0).toInt(), -1);
    QCOMPARE(ppi.CurrentTrailsTime(), -1);
    QVERIFY(Checked(frame, "PPI Trails Time/Infinite"));
    QVERIFY(Checked(frame, "Palettes/Gray"));

    // Doppler on, then "Gray": the Gray Doppler table; "Green" has one table for both.
    tPaletteTable reference;
    ppi.SetDoppler(1);
    QSignalSpy palettes(frame, &tQPPIFrame::ChangePalette);
    QVERIFY(Choose(frame, "Palettes/Gray"));
    QCOMPARE(palettes.count(), 1);
    QVERIFY(SameTable(ppi.CurrentTable(), reference.Table(1, true)));
    QVERIFY(!SameTable(ppi.CurrentTable(), reference.Table(1, false)));
    QVERIFY(Choose(frame, "Palettes/Green"));
    QVERIFY(SameTable(ppi.CurrentTable(), reference.Table(2, false)));
    QVERIFY(Choose(frame, "PPI Trails Time/0 seconds"));
    // The controller draws with the chosen table: spokes of 9s in Green near 5
    // degrees, then in Vesmar near 25 degrees.
    for (unsigned a = 2; a <= 200; a += 2)
        Feed(ppi, MakeSpoke(a, 9));
    QCOMPARE(ppi.Picture()->pixel(1035, 900), reference.Table(2, false)->GetColour(9));
    QVERIFY(Choose(frame, "Palettes/Vesmar"));
    ppi.SetDoppler(0);
    for (unsigned a = 202; a <= 400; a += 2)
        Feed(ppi, MakeSpoke(a, 9));
    QCOMPARE(ppi.Picture()->pixel(1082, 900), reference.Table(0, false)->GetColour(9));
}

void tst_PictureFrame::zonesAcrossTheBow_data()
{
    QTest::addColumn<int>("picture");
    QTest::newRow("bscan") << 0;
    QTest::newRow("ppi") << 1;
    QTest::newRow("ppi tm") << 2;
}

void tst_PictureFrame::zonesAcrossTheBow()
{
    QFETCH(int, picture);
    tPictures pictures;
    tTabPPITM& tm = pictures.tm;
    tForm& form = pictures.form;
    tTabBaseSpokes* tab = pictures.All()[picture];
    tQCustomFrame* frame = tab->Frame();
    frame->resize(720, 720);
    // Only the zones over the empty video: the heading line, scale and rings
    // would read as shading.
    frame->OperatorLayer()->SetShown(false);
    // 2000 m over 1024 samples, heading 90 degrees: zones are drawn from the bow.
    const t9174Spoke spoke = MakeSpoke(0, 0, 1024, 1000, 1000, 1024);
    tab->ProcessSpoke(&spoke);
    tm.SetRange(20000);
    // Guard zone 1 from 350 to 10 degrees, 500 m to 1500 m.
    SetGuardZoneOverlay(form.zones, 0, true, 500, 1500, 0, 20);
    QCOMPARE(form.zones[0].startAngle, uint16_t(350));

    auto at = [frame](double metres, double degrees) {
        int x = 0;
        int y = 0;
        frame->PolarToPixel(metres / frame->MetresPerSample(), degrees, x, y);
        return QPoint(x, y);
    };
    QImage shot = frame->grab().toImage();
    QVERIFY(Shaded(shot, at(1000, 5)));
    QVERIFY(Shaded(shot, at(1000, 355)));
    QVERIFY(!Shaded(shot, at(1000, 20)));
    QVERIFY(!Shaded(shot, at(1000, 340)));
    QVERIFY(!Shaded(shot, at(1700, 5)));
    if (picture != 0)
        QVERIFY(!Shaded(shot, at(300, 0)));

    // Disabled, nothing is drawn; a blanking sector shades from own ship out.
    form.zones[0].enabled = 0;
    SetBlankingSectorOverlay(form.zones, 0, true, 300, 30);
    shot = frame->grab().toImage();
    QVERIFY(Shaded(shot, at(100, 10)));
    QVERIFY(Shaded(shot, at(1500, 320)));
    QVERIFY(!Shaded(shot, at(1000, 90)));
}

void tst_PictureFrame::targetMarksArePainted()
{
    tPictures pictures;
    const t9174Spoke spoke = MakeSpoke(0, 0, 1024, 1000, 1000);
    for (tTabBaseSpokes* tab : pictures.All()) {
        tab->Frame()->resize(700, 700);
        tab->ProcessSpoke(&spoke);
    }
    pictures.tm.SetRange(20000);
    for (tTabBaseSpokes* tab : pictures.All()) {
        tab->UpdateTarget(Target(5, 1, 0, 1200, 1350));
        // Grabbing lays the page out: the mark's place is known after it.
        const QImage shot = tab->Frame()->grab().toImage();
        int x = 0;
        int y = 0;
        tab->Frame()->PolarToPixel(1200 / tab->Frame()->MetresPerSample(), 135, x, y);
        // A circle of the track colour round the echo, which stays visible.
        const int r = tab->Frame()->OperatorLayer()->SymbolRadius();
        const QColor track = tOperatorLayer::TrackColour();
        auto near = [&shot, &track](int px, int py) {
            for (int dx = -1; dx <= 1; ++dx) {
                const QColor c = shot.pixelColor(px + dx, py);
                if (qAbs(c.red() - track.red()) + qAbs(c.green() - track.green()) + qAbs(c.blue() - track.blue()) < 150)
                    return true;
            }
            return false;
        };
        QVERIFY(near(x - r, y));
        QVERIFY(near(x, y + r));
        QCOMPARE(shot.pixelColor(x, y), QColor(Qt::black));
        QVERIFY(!near(x - r - 5, y));
    }
}

void tst_PictureFrame::repaintRunsOnlyWhileActive()
{
    tForm form;
    tTabPPI ppi(&form.ui, &form.window, &form.zones);
    QVERIFY(!form.ui.tabPPI->isEnabled());
    QVERIFY(!ppi.Repainting());
    ppi.Activate();
    QVERIFY(form.ui.tabPPI->isEnabled());
    QVERIFY(ppi.Repainting());
    ppi.Deactivate();
    QVERIFY(!form.ui.tabPPI->isEnabled());
    QVERIFY(!ppi.Repainting());
}

QTEST_MAIN(tst_PictureFrame)
#include "tst_pictureframe.moc"
