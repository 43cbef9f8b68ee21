// The console view on the main window's own pictures: the picture square,
// as large as the window allows and fixed to the pixel while 0, 1 and 12
// alarms come and go, at 1280 x 800 and 1920 x 1080; the alarm list's fixed
// lines, "+n more" and its two acknowledgements; a click on a target's
// symbol shows the target's data; the picture goes back to its page; the
// night palette is dark red and amber on black, over the picture's layer
// and the panel's controls too; own ship's values with their sources, as
// the own-ship source gives them (gpsd fresh, gone stale, the Navigation
// page, the radar's heading, nothing).
#include "alarms/tAlarmRecord.h"
#include "console/tConsoleAlarmList.h"
#include "console/tConsolePalette.h"
#include "console/tConsoleView.h"
#include "display/tNightColourTable.h"
#include "display/tOperatorLayer.h"
#include "display/tOverlayColours.h"
#include "display/tOwnShipMotion.h"
#include "display/tPaletteTable.h"
#include "display/tQPPITMFrame.h"
#include "display/tTabPPI.h"
#include "display/tTabPPITM.h"
#include "ownship/tOwnShipSource.h"
#include "ui_GUIDemo.h"
#include "PictureTestSupport.h"
#include "TestDataRoot.h"

#include <QListWidget>
#include <QPushButton>
#include <QtTest>

#include <memory>

using namespace PictureTest;
using Vesmar::RadarSDK::tTarget;

namespace {

tTargetPtr Track(int32_t id, uint32_t state, uint32_t range_m, uint32_t bearing_ddeg)
{
    tTargetPtr t(new tTarget{});
    t->valid = state <= 3 ? 1 : 0;
    t->serverID = id;
    t->state = state;
    t->range_m = range_m;
    t->bearing_ddeg = uint16_t(bearing_ddeg);
    t->trueBearing_ddeg = uint16_t(bearing_ddeg);
    t->course_ddeg = 2700;
    t->speed_dmps = 62;
    t->cpa_m = 120;
    t->tcpa_s = 480;
    return t;
}

// Own ship's fix and heading as gpsd gives them, at `at_ms`.
void FeedGpsd(qint64 at_ms)
{
    GpsdJson::tFix fix;
    fix.lat_deg = 57.62;
    fix.lon_deg = 11.70;
    fix.cog_deg = 45.6;
    fix.sog_kn = 6.3;
    tOwnShipSource::instance().SensorFix(fix, at_ms);
    tOwnShipSource::instance().SensorHeading(123.4, at_ms);
}

// The main window's two plan pictures on their pages, with a console on a
// clock of the test's own.
struct tStation
{
    // `heading`: the radar's in 1/4096 of a turn with each spoke; -1 none.
    explicit tStation(int heading = 0)
    {
        ppi = std::make_unique<tTabPPI>(&form.ui, &form.window, &form.zones);
        tm = std::make_unique<tTabPPITM>(&form.ui, &form.window, &form.zones);
        tm->MotionTimer().stop();
        // 3 NM.
        const t9174Spoke spoke = MakeSpoke(0, 0, 1024, 2778, 1000, heading);
        ppi->ProcessSpoke(&spoke);
        tm->ProcessSpoke(&spoke);
        console = std::make_unique<tConsoleView>(record, nullptr, [this] { return now_ms; });
        console->SetPictures(ppi->Frame(), tm->Frame());
    }
    ~tStation() { console.reset(); }
    qint64 now_ms = 1000000;
    tForm form;
    tAlarmRecord record;
    std::unique_ptr<tTabPPI> ppi;
    std::unique_ptr<tTabPPITM> tm;
    std::unique_ptr<tConsoleView> console;
};

} // namespace

class tst_Console : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void pictureNeverMovesAsAlarmsComeAndGo_data();
    void pictureNeverMovesAsAlarmsComeAndGo();
    void alarmListFixedLinesAndAcknowledgements();
    void clickOnATargetShowsItsData();
    void pictureGoesBackToItsPage();
    void trueMotionWhenOwnMotionIsKnown();
    void ownShipValuesWithTheirSources_data();
    void ownShipValuesWithTheirSources();
    void nightIsDarkRedAndAmberOnBlack();
    void nightCoversThePicturesLayerAndTheControls();

private:
    std::unique_ptr<TestDataRoot> m_root;
};

void tst_Console::init()
{
    m_root.reset();
    m_root.reset(new TestDataRoot);
    tOperatorLayer::SetSettingsFile(QString());
    tOwnShipSource::instance().Reset();
}

void tst_Console::pictureNeverMovesAsAlarmsComeAndGo_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<int>("picture");
    QTest::addColumn<int>("side"); // the largest square beside the panel
    // 800 - 2 x 6 margins; 1080 - 12.
    QTest::newRow("1280x800 PPI") << QSize(1280, 800) << int(tConsoleView::EPicturePPI) << 788;
    QTest::newRow("1280x800 PPI TM") << QSize(1280, 800) << int(tConsoleView::EPicturePPITM) << 788;
    QTest::newRow("1920x1080 PPI") << QSize(1920, 1080) << int(tConsoleView::EPicturePPI) << 1068;
    // Narrow and tall: the width left beside the panel decides.
    QTest::newRow("1024x1080 PPI") << QSize(1024, 1080) << int(tConsoleView::EPicturePPI) << 1024 - 380 - 18;
}

void tst_Console::pictureNeverMovesAsAlarmsComeAndGo()
{
    QFETCH(QSize, window);
    QFETCH(int, picture);
    QFETCH(int, side);
    tStation station;
    // Own ship from gpsd: the panel's longest own-ship texts.
    FeedGpsd(station.now_ms);
    tConsoleView& console = *station.console;
    console.ChoosePicture(tConsoleView::ePicture(picture));
    console.resize(window);
    console.show();
    QVERIFY(QTest::qWaitForWindowExposed(&console));
    QCOMPARE(console.size(), window);
    tQCustomFrame* frame = console.Frame();
    QVERIFY(frame);
    QCOMPARE(frame->window(), static_cast<QWidget*>(&console));
    auto placed = [frame, &console] { return QRect(frame->mapTo(&console, QPoint(0, 0)), frame->size()); };
    const QRect first = placed();
    QCOMPARE(first.width(), side);
    QCOMPARE(first.height(), side);
    QCOMPARE(first, console.PictureGeometry());
    QVERIFY(first.right() < window.width() - tConsoleView::kPanelWidth);

    // 0, 1 and 12 alarms, then none again: not a pixel of difference.
    for (const int count : {1, 12, 0, 12, 1}) {
        for (const tAlarm& alarm : station.record.Snapshot())
            station.record.Clear(alarm.id);
        for (int i = 0; i < count; ++i)
            station.record.Raise(QStringLiteral("a%1").arg(i), i % 2 ? eAlarmKind::DangerousTarget : eAlarmKind::GuardZone,
                                 QStringLiteral("Alarm number %1 with a long text that must not widen anything").arg(i));
        QCoreApplication::processEvents();
        QCOMPARE(placed(), first);
        QCOMPARE(console.AlarmList()->Lines().size(), qMin(count, tConsoleAlarmList::kRows));
        // The panel fits the screen: no readout squeezed below its text's
        // height, and the alarm list's lines all shown.
        for (const QLabel* label : console.findChildren<QLabel*>())
            if (label->isVisible())
                QVERIFY2(label->height() >= label->minimumSizeHint().height(), qPrintable(label->text()));
        QVERIFY(console.AlarmList()->height() >= console.AlarmList()->minimumSizeHint().height());
        // For a person to look at: STATION_SHOTS_DIR keeps each size
        // with its alarm list full, in day and night palettes.
        const QString shots = qEnvironmentVariable("STATION_SHOTS_DIR");
        if (count == 12 && !shots.isEmpty())
            for (const eConsolePalette palette : {eConsolePalette::Day, eConsolePalette::Night}) {
                console.SetPalette(palette);
                console.grab().save(QStringLiteral("%1/console-%2-%3.png")
                                        .arg(shots, QTest::currentDataTag(), ConsolePalette::Name(palette))
                                        .replace(QLatin1Char(' '), QLatin1Char('-')));
                console.SetPalette(eConsolePalette::Day);
            }
    }
    // What is drawn there is the picture (its own ring colours, not the panel).
    const QImage shot = console.grab(first).toImage();
    QCOMPARE(shot.size(), first.size() * shot.devicePixelRatio());
}

void tst_Console::alarmListFixedLinesAndAcknowledgements()
{
    tAlarmRecord record;
    tConsoleAlarmList list(record);
    list.resize(360, list.sizeHint().height());
    list.show();
    const int height = list.height();
    QCOMPARE(tConsoleAlarmList::kRows, 5);
    for (int n = 1; n <= 7; ++n) {
        record.Raise(QStringLiteral("z%1").arg(n), eAlarmKind::GuardZone, QStringLiteral("Zone %1").arg(n));
        QCOMPARE(list.height(), height);
        if (n <= tConsoleAlarmList::kRows)
            QCOMPARE(list.Lines().size(), n);
        else
            QCOMPARE(list.Lines().last(), QStringLiteral("+%1 more").arg(n - (tConsoleAlarmList::kRows - 1)));
    }
    QCOMPARE(list.Lines().size(), tConsoleAlarmList::kRows);
    // A dangerous target comes first, however late.
    record.Raise("t9", eAlarmKind::DangerousTarget, "Dangerous target 9: CPA 0 m, TCPA 8:00");
    QCOMPARE(list.Lines().first(), QStringLiteral("Dangerous target 9: CPA 0 m, TCPA 8:00"));
    // Nothing selected, nothing to acknowledge; the selected one only.
    QVERIFY(!list.AcknowledgeButton()->isEnabled());
    list.Select(1);
    QCOMPARE(list.SelectedId(), QStringLiteral("z1"));
    QTest::mouseClick(list.AcknowledgeButton(), Qt::LeftButton);
    QCOMPARE(record.UnacknowledgedCount(), 7);
    // The "+n more" line is no alarm to acknowledge.
    list.Select(tConsoleAlarmList::kRows - 1);
    QVERIFY(list.SelectedId().isEmpty());
    QVERIFY(!list.AcknowledgeButton()->isEnabled());
    QTest::mouseClick(list.AcknowledgeAllButton(), Qt::LeftButton);
    QCOMPARE(record.UnacknowledgedCount(), 0);
    QVERIFY(!list.AcknowledgeAllButton()->isEnabled());
    QCOMPARE(list.height(), height);
}

void tst_Console::clickOnATargetShowsItsData()
{
    tStation station;
    tConsoleView& console = *station.console;
    console.ChoosePicture(tConsoleView::EPicturePPI);
    console.resize(1280, 800);
    console.show();
    QVERIFY(QTest::qWaitForWindowExposed(&console));
    // 1000 m dead ahead, then a second report a revolution later.
    const tTargetPtr report = Track(7, 1, 1000, 0);
    station.ppi->UpdateTarget(report);
    console.UpdateTarget(report);
    tQCustomFrame* frame = console.Frame();
    int x = 0;
    int y = 0;
    frame->PolarToPixel(1000.0 / frame->MetresPerSample(), 0.0, x, y);
    QCOMPARE(console.Text("id"), QStringLiteral("---"));
    // A click beside the symbol is no click on it.
    QTest::mouseClick(frame, Qt::LeftButton, Qt::NoModifier, QPoint(x + 40, y));
    QCOMPARE(console.SelectedTarget(), 0);
    QTest::mouseClick(frame, Qt::LeftButton, Qt::NoModifier, QPoint(x + 2, y - 3));
    QCOMPARE(console.SelectedTarget(), 7);
    QCOMPARE(console.Text("id"), QStringLiteral("7"));
    QCOMPARE(console.Text("trange"), QStringLiteral("1000 m"));
    QCOMPARE(console.Text("tbearing"), QString::fromUtf8("0.0°T"));
    QCOMPARE(console.Text("tcourse"), QString::fromUtf8("270.0°T"));
    QCOMPARE(console.Text("tspeed"), QStringLiteral("12.1 kn"));
    QCOMPARE(console.Text("tcpa"), QStringLiteral("120 m"));
    QCOMPARE(console.Text("ttcpa"), QStringLiteral("8:00"));
    QVERIFY(console.Text("tage").endsWith(" s"));
    // The next report moves the readout on; the loss says so.
    const tTargetPtr closer = Track(7, 1, 2000, 900);
    station.ppi->UpdateTarget(closer);
    console.UpdateTarget(closer);
    QCOMPARE(console.Text("trange"), QStringLiteral("1.08 NM"));
    station.ppi->UpdateTarget(Track(7, 5, 0, 0));
    console.UpdateTarget(Track(7, 5, 0, 0));
    QCOMPARE(console.Text("id"), QStringLiteral("7  lost: out of range"));
    QCOMPARE(console.Text("trange"), QStringLiteral("1.08 NM"));
}

void tst_Console::pictureGoesBackToItsPage()
{
    tStation station;
    QWidget* page = station.form.ui.tabPPI;
    tQCustomFrame* frame = station.ppi->Frame();
    QCOMPARE(frame->parentWidget(), page);
    const int index = page->layout()->indexOf(frame);
    QVERIFY(index >= 0);
    station.console->ChoosePicture(tConsoleView::EPicturePPI);
    QVERIFY(frame->parentWidget() != page);
    QCOMPARE(page->layout()->indexOf(frame), -1);
    // The other picture: the first goes home, the second comes.
    station.console->ChoosePicture(tConsoleView::EPicturePPITM);
    QCOMPARE(frame->parentWidget(), page);
    QCOMPARE(page->layout()->indexOf(frame), index);
    QCOMPARE(station.console->Frame(), station.tm->Frame());
    station.console->ReturnPicture();
    QCOMPARE(station.tm->Frame()->parentWidget(), station.form.ui.tabPPITM);
    QVERIFY(!station.console->Frame());
}

void tst_Console::trueMotionWhenOwnMotionIsKnown()
{
    tStation station;
    auto* tm = static_cast<tQPPITMFrame*>(station.tm->Frame());
    QCOMPARE(tm->MotionMode(), EMotionRelative);
    // Unknown own motion: the picture stays relative.
    station.console->ChoosePicture(tConsoleView::EPicturePPITM);
    QCOMPARE(tm->MotionMode(), EMotionRelative);
    QCOMPARE(station.console->Text("sog"), QStringLiteral("---  (no source)"));
    station.console->ReturnPicture();
    // As the main window hands the Navigation page's entries on.
    tOwnShipMotion motion;
    motion.Update(0, 1, 51, 1, 900, 0, 0);
    tOwnShipSource::instance().SetNavigation(true, motion.Speed_mps() * GpsdJson::kKnotsPerMps, true,
                                             motion.Course_deg(), station.now_ms);
    station.console->SetOwnShip(motion);
    QCOMPARE(station.console->Text("sog"), QStringLiteral("9.9 kn  (Navigation page)"));
    QCOMPARE(station.console->Text("cog"), QString::fromUtf8("090.0°T  (Navigation page)"));
    station.console->ChoosePicture(tConsoleView::EPicturePPITM);
    QCOMPARE(tm->MotionMode(), EMotionTrue);
}

void tst_Console::ownShipValuesWithTheirSources_data()
{
    QTest::addColumn<int>("gpsdAge"); // ms since gpsd's last values; -1: never
    QTest::addColumn<bool>("navigation");
    QTest::addColumn<int>("radarHeading"); // 1/4096 turn with the spokes; -1: none
    QTest::addColumn<QString>("hdg");
    QTest::addColumn<QString>("cog");
    QTest::addColumn<QString>("sog");
    QTest::addColumn<QString>("posn");
    const QString none = QStringLiteral("---  (no source)");
    const QString deg = QString::fromUtf8("\u00b0");
    const QString gpsdHdg = QStringLiteral("123.4%1T  (gpsd)").arg(deg);
    const QString gpsdCog = QStringLiteral("045.6%1T  (gpsd)").arg(deg);
    const QString gpsdSog = QStringLiteral("6.3 kn  (gpsd)");
    const QString gpsdPosn = QString::fromUtf8("57\u00b037.200'N  011\u00b042.000'E  (gpsd)");
    const QString radarHdg = QStringLiteral("000.0%1T  (radar)").arg(deg);
    const QString navCog = QStringLiteral("090.0%1T  (Navigation page)").arg(deg);
    const QString navSog = QStringLiteral("9.9 kn  (Navigation page)");
    // The sensors win over the Navigation page and the radar while fresh.
    QTest::newRow("gpsd fresh") << 0 << true << 0 << gpsdHdg << gpsdCog << gpsdSog << gpsdPosn;
    QTest::newRow("gpsd 5 s old") << 5000 << true << 0 << gpsdHdg << gpsdCog << gpsdSog << gpsdPosn;
    // A millisecond later they are stale: never shown as live.
    QTest::newRow("gpsd stale") << 5001 << false << 0 << radarHdg << none << none << none;
    QTest::newRow("gpsd stale, radar without heading") << 5001 << false << -1 << none << none << none << none;
    QTest::newRow("gpsd stale, navigation") << 5001 << true << 0 << radarHdg << navCog << navSog << none;
    QTest::newRow("navigation only") << -1 << true << 1024 << QStringLiteral("090.0%1T  (radar)").arg(deg) << navCog
                                     << navSog << none;
    QTest::newRow("none") << -1 << false << -1 << none << none << none << none;
}

void tst_Console::ownShipValuesWithTheirSources()
{
    QFETCH(int, gpsdAge);
    QFETCH(bool, navigation);
    QFETCH(int, radarHeading);
    QFETCH(QString, hdg);
    QFETCH(QString, cog);
    QFETCH(QString, sog);
    QFETCH(QString, posn);
    tStation station(radarHeading);
    tConsoleView& console = *station.console;
    console.ChoosePicture(tConsoleView::EPicturePPI);
    const qint64 start = station.now_ms;
    if (navigation)
        tOwnShipSource::instance().SetNavigation(true, 9.9, true, 90.0, start);
    if (gpsdAge >= 0)
        FeedGpsd(start);
    // Time goes on with nothing new from gpsd (the Navigation page's entries
    // do not age); the main window hands own ship's motion on every second.
    station.now_ms = start + std::max(gpsdAge, 0);
    console.SetOwnShip(tOwnShipMotion());
    QCOMPARE(console.Text("hdg"), hdg);
    QCOMPARE(console.Text("cog"), cog);
    QCOMPARE(console.Text("sog"), sog);
    QCOMPARE(console.Text("posn"), posn);
    // Live values shown go when they turn stale, at the panel's own refresh.
    if (posn.endsWith(QStringLiteral("(gpsd)"))) {
        station.now_ms = start + tOwnShipSource::kStaleMs + 1;
        QTRY_COMPARE(console.Text("posn"), QStringLiteral("---  (no source)"));
        QTRY_COMPARE(console.Text("hdg"), QString::fromUtf8("000.0\u00b0T  (radar)"));
    }
}

void tst_Console::nightIsDarkRedAndAmberOnBlack()
{
    QCOMPARE(ConsolePalette::Background(eConsolePalette::Night), QColor(Qt::black));
    const QColor text = ConsolePalette::Text(eConsolePalette::Night);
    QVERIFY(text.red() > text.green() && text.blue() == 0 && text.red() <= 160);
    QCOMPARE(ConsolePalette::PicturePalette(eConsolePalette::Night), tPaletteTable::kNight);
    // Every echo and trail colour: red over green, no blue, never bright.
    tPaletteTable tables;
    const auto* night = tables.Table(tPaletteTable::kNight, false);
    QVERIFY(night && night == tables.Table(tPaletteTable::kNight, true));
    QCOMPARE(night->GetColour(0), 0xFF000000u);
    for (unsigned i = 0; i < 256; ++i) {
        const QColor c = QColor::fromRgb(night->GetColour(i));
        QVERIFY2(c.blue() == 0 && c.red() >= c.green() && c.red() <= 200,
                 qPrintable(QStringLiteral("entry %1: %2").arg(i).arg(c.name())));
    }
    // Stronger echoes are brighter.
    QVERIFY(QColor::fromRgb(night->GetColour(15)).red() > QColor::fromRgb(night->GetColour(1)).red());

    // The console's panel turns black at night.
    tStation station;
    tConsoleView& console = *station.console;
    console.resize(1280, 800);
    console.show();
    QVERIFY(QTest::qWaitForWindowExposed(&console));
    QSignalSpy palettes(&console, &tConsoleView::PaletteChanged);
    console.SetPalette(eConsolePalette::Night);
    QCOMPARE(palettes.count(), 1);
    const QImage shot = console.grab().toImage();
    const QPoint panelCorner(1280 - tConsoleView::kPanelWidth, 790);
    QCOMPARE(shot.pixelColor(panelCorner * shot.devicePixelRatio()), QColor(Qt::black));
    console.SetPalette(eConsolePalette::Day);
    QCOMPARE(console.grab().toImage().pixelColor(panelCorner * shot.devicePixelRatio()),
             ConsolePalette::Background(eConsolePalette::Day));
}

void tst_Console::nightCoversThePicturesLayerAndTheControls()
{
    // Every colour the layer draws in at night: no blue, nothing bright.
    const tOverlayColours night = tOverlayColours::Night();
    for (const QColor& c : {night.ring, night.scale, night.heading, night.track, night.danger, night.ebl[0],
                            night.ebl[1], night.banner})
        QVERIFY2(c.blue() == 0 && std::max(c.red(), c.green()) <= 200, qPrintable(c.name()));
    QVERIFY(night.ebl[0] != night.ebl[1]);

    tStation station;
    tConsoleView& console = *station.console;
    tQCustomFrame* frame = station.ppi->Frame();
    console.ChoosePicture(tConsoleView::EPicturePPI);
    console.resize(1280, 800);
    console.show();
    QVERIFY(QTest::qWaitForWindowExposed(&console));
    console.SetPalette(eConsolePalette::Night);
    QVERIFY(frame->OperatorLayer()->Colours() == night);

    // Not a pixel of the picture (video, rings, scale, heading line, own
    // ship, banner) with any blue in it, and the heading line (heading 0,
    // straight up from own ship) in the night's heading colour.
    QImage picture = frame->grab().toImage().convertToFormat(QImage::Format_RGB32);
    picture.setDevicePixelRatio(1);
    int blue = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            blue += qBlue(picture.pixel(x, y)) > 0 ? 1 : 0;
    QCOMPARE(blue, 0);
    const QPoint centre(picture.width() / 2, picture.height() / 2);
    bool headingSeen = false;
    for (int dx = -2; dx <= 2 && !headingSeen; ++dx)
        headingSeen = picture.pixelColor(centre + QPoint(dx, -picture.height() / 4)) == night.heading;
    QVERIFY(headingSeen);

    // The panel's controls follow: no blue slider or selection left by the
    // widget style.
    const QImage panel = console.grab(QRect(1280 - tConsoleView::kPanelWidth, 0, tConsoleView::kPanelWidth, 800))
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    int bluish = 0;
    for (int y = 0; y < panel.height(); ++y)
        for (int x = 0; x < panel.width(); ++x) {
            const QRgb p = panel.pixel(x, y);
            bluish += qBlue(p) > qRed(p) ? 1 : 0;
        }
    QCOMPARE(bluish, 0);

    // Back on its page, the picture is in day's colours again.
    console.ReturnPicture();
    QVERIFY(frame->OperatorLayer()->Colours() == tOverlayColours::Day());
}

QTEST_MAIN(tst_Console)
#include "tst_console.moc"
