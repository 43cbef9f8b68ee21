// The guard-zone tab driven through its widgets against a simulated radar
// whose scene sends a ship into a zone.
#include "tabs/tTabGuardZone.h"
#include "ui_GUIDemo.h"
#include "TabTestSupport.h"

#include <QRVClient/QRVClient.h>

using namespace Vesmar::RadarSDK;

// All slots share one connected station and run in declaration order, each building on the zone
// values the previous ones left: overlayAngles() needs zone 1 enabled from 250 to 1000 m as
// controlChangeSendsOneRequest() left it. A change is followed through three places: the request
// log, the displays that show the radar's reports, and the overlay handed to the picture.
// Reordering slots or running one alone changes the expected values.
class tst_TabGuardZone : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void firstReportMovesTheControlsSilently();
    void shipEnteringAZoneRaisesItsAlarm();
    void controlChangeSendsOneRequest_data();
    void controlChangeSendsOneRequest();
    void overlayAngles_data();
    void overlayAngles();
    void laterReportMovesOnlyTheDisplaysAndTheOverlay();
    void zoneOutlivesARangeCut_data();
    void zoneOutlivesARangeCut();
    void alarmStateTexts_data();
    void alarmStateTexts();

private:
    // Entries count from zero, as zones do in the requests: the Guard1 widgets belong to entry 0
    // and the Guard2 widgets to entry 1.
    const tZoneOverlay& overlay(int entry) const { return m_station->window()->ZoneOverlays()[size_t(entry)]; }
    ConnectedStation* m_station = nullptr;
};

void tst_TabGuardZone::initTestCase()
{
    // A ship steaming south towards a stationary own ship: it crosses 1200 m
    // a few (radar) seconds after the start.
    m_station = new ConnectedStation("radar serial=SIMR-0001 model=V4 warmup=0 mode=transmit\n"
                                     "timescale factor=4\n"
                                     "discovery delay=0.05\n"
                                     "ownship heading=0 speed=0\n"
                                     "target name=Closer x=0 y=1400 course=180 speed=20 size=40\n");
    QVERIFY(m_station->connect());
    Ui::GUIDemo* f = m_station->form();
    // Zone setup and alarm state are awaited separately, so both have been shown before the first
    // slot compares values without waiting.
    QTRY_COMPARE_WITH_TIMEOUT(f->editGuard1Width->text(), QStringLiteral("90.0"), 60000);
    QTRY_COMPARE_WITH_TIMEOUT(f->editGuard2State->text(), QStringLiteral("Inactive"), 60000);
}

void tst_TabGuardZone::cleanupTestCase()
{
    // The picture needs the live window, so it is taken before the station is deleted.
    m_station->shoot(m_station->form()->tabGuardZone, QStringLiteral("guardzones"));
    delete m_station;
}

// The controls take over the first report's values. Doing so must not look like user input, which
// would send the same values back as requests.
void tst_TabGuardZone::firstReportMovesTheControlsSilently()
{
    Ui::GUIDemo* f = m_station->form();
    QCOMPARE(f->spinGuard1RangeStart->value(), 300);
    QCOMPARE(f->spinGuard1RangeEnd->value(), 900);
    QCOMPARE(f->spinGuard1Width->value(), 90);
    QCOMPARE(f->spinGuard2RangeEnd->value(), 1500);
    QCOMPARE(f->spinGuard2Width->value(), 360);
    QCOMPARE(f->spinGuardSensitivity->value(), 128);
    QCOMPARE(f->sliderGuardSensitivity->value(), 128);
    QVERIFY(!f->checkGuard1Enabled->isChecked());
    // Bounded by what the radar accepts (its 48 Nm), not by the 1852 m shown.
    QCOMPARE(f->spinGuard1RangeEnd->maximum(), 88896);
    QCOMPARE(f->sliderGuard2RangeStart->maximum(), 88896);
    QCOMPARE(f->editGuard2AlarmType->text(), QStringLiteral("Entry"));
    QCOMPARE(overlay(0).enabled, uint8_t(0));
    // Bearing 0 and width 90 give edges at -45 and 45 degrees, and -45 wraps to 315. The angles
    // are filled in even while the zone is disabled.
    QCOMPARE(overlay(0).startAngle, uint16_t(315));
    QCOMPARE(overlay(0).endAngle, uint16_t(45));
    QCOMPARE(overlay(1).rangeEnd, 1500u);
    // take() also empties the log, so each later check sees just what came after the previous one.
    // The query made at connection is the sole entry: setting the controls added none.
    QCOMPARE(m_station->log().take(), QStringList{QStringLiteral("QueryAll()")});
}

void tst_TabGuardZone::shipEnteringAZoneRaisesItsAlarm()
{
    Ui::GUIDemo* f = m_station->form();
    f->checkGuard2Enabled->click();
    // The request is logged during the click itself, so no waiting is needed; the display below
    // changes only once the radar reports back.
    QCOMPARE(m_station->log().take(), QStringList{QStringLiteral("SetGuardZoneEnable(1,1)")});
    QTRY_COMPARE_WITH_TIMEOUT(f->editGuard2Enabled->text(), QStringLiteral("1"), 60000);
    // Radar time runs with the machine's: a loaded machine takes longer.
    QTRY_COMPARE_WITH_TIMEOUT(f->editGuard2State->text(), QStringLiteral("Active"), 60000);
    QCOMPARE(f->editGuard2Type->text(), QStringLiteral("Entry"));
    QCOMPARE(overlay(1).enabled, uint8_t(1));
    m_station->shoot(f->tabGuardZone, QStringLiteral("guardzone-alarm"));

    f->pushGuard2Cancel->click();
    QCOMPARE(m_station->log().take(), QStringList{QStringLiteral("SetGuardZoneAlarmCancel(1,0)")});
    // Cancelling leads to a state of its own and not back to Inactive.
    QTRY_COMPARE_WITH_TIMEOUT(f->editGuard2State->text(), QStringLiteral("Canceled"), 60000);
}

// Rows build on each other. A setup request carries the whole zone (index, start, end, bearing,
// width), so the start of 250 set by the second row returns in the requests of the next three, and
// the end of 1000 in the two after it. A new row for zone 1 must allow for the values before it.
void tst_TabGuardZone::controlChangeSendsOneRequest_data()
{
    addRequestColumns();
    // Zone 1 stays enabled from here on, which overlayAngles() checks.
    QTest::newRow("enable") << "checkGuard1Enabled" << 0.0 << "SetGuardZoneEnable(0,1)" << "editGuard1Enabled" << "1";
    QTest::newRow("start") << "spinGuard1RangeStart" << 250.0 << "SetGuardZoneSetup(0,250,900,0,90)"
                           << "editGuard1RangeStart" << "250";
    QTest::newRow("end") << "spinGuard1RangeEnd" << 1000.0 << "SetGuardZoneSetup(0,250,1000,0,90)"
                         << "editGuard1RangeEnd" << "1000";
    QTest::newRow("bearing") << "spinGuard1Bearing" << 45.0 << "SetGuardZoneSetup(0,250,1000,45,90)"
                             << "editGuard1Bearing" << "45.0";
    QTest::newRow("width") << "spinGuard1Width" << 30.0 << "SetGuardZoneSetup(0,250,1000,45,30)" << "editGuard1Width"
                           << "30.0";
    // Slider rows return early in the test, so their last two columns are not compared.
    QTest::newRow("slider") << "sliderGuard2RangeStart" << 700.0 << "SetGuardZoneSetup(1,700,1500,0,360)"
                            << "editGuard2RangeStart" << "700";
    QTest::newRow("alarm type") << "comboGuard2AlarmType" << 2.0 << "SetGuardZoneAlarmSetup(1,2)"
                                << "editGuard2AlarmType" << "Both";
    QTest::newRow("sensitivity") << "spinGuardSensitivity" << 200.0 << "SetGuardZoneSensitivity(200)"
                                 << "editGuardSensitivity" << "200";
}

void tst_TabGuardZone::controlChangeSendsOneRequest()
{
    QFETCH(QString, control);
    QFETCH(double, value);
    if (control.startsWith(QLatin1String("slider"))) {
        // A drag of the slider reaches the radar through its spin box.
        auto* slider = m_station->form()->tabGuardZone->findChild<QSlider*>(control);
        QVERIFY(slider);
        // Drops whatever was logged before the drag.
        m_station->log().take();
        // Press, move and release imitate a drag. The comparison with a one-entry list ensures
        // that the whole gesture causes a single request, not one per step.
        slider->setSliderDown(true);
        slider->setSliderPosition(int(value));
        slider->setSliderDown(false);
        QFETCH(QString, request);
        QCOMPARE(m_station->log().take(), QStringList{request});
        return;
    }
    VERIFY_ONE_REQUEST_ROW(*m_station, m_station->form()->tabGuardZone);
}

// The edges are the bearing minus and plus half the width, wrapped into 0 to 359. For 350 and 40
// that gives 330 and 370, which wraps to 10.
void tst_TabGuardZone::overlayAngles_data()
{
    QTest::addColumn<int>("bearing");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::newRow("across north") << 10 << 40 << 350 << 30;
    QTest::newRow("west of north") << 350 << 40 << 330 << 10;
    // Half of 360 either side of 0 gives -180 and 180, which are the same angle. The next row also
    // ends with equal angles but for no width at all, so the angles alone do not tell the two
    // apart.
    QTest::newRow("all round") << 0 << 360 << 180 << 180;
    QTest::newRow("no width") << 45 << 0 << 45 << 45;
    // Halving is done in whole degrees: 41 / 2 = 20, so the edges are 70 and 110.
    QTest::newRow("odd width") << 90 << 41 << 70 << 110;
}

void tst_TabGuardZone::overlayAngles()
{
    QFETCH(int, bearing);
    QFETCH(int, width);
    QFETCH(int, start);
    QFETCH(int, end);
    Ui::GUIDemo* f = m_station->form();
    f->spinGuard1Width->setValue(width);
    f->spinGuard1Bearing->setValue(bearing);
    // Checked before any waiting: the overlay follows the controls at once, without the radar's
    // answer.
    QCOMPARE(overlay(0).startAngle, uint16_t(start));
    QCOMPARE(overlay(0).endAngle, uint16_t(end));
    QCOMPARE(overlay(0).enabled, uint8_t(1));
    QCOMPARE(overlay(0).rangeStart, 250u);
    QCOMPARE(overlay(0).rangeEnd, 1000u);
    // The radar reports the zone back, and the overlay stays where it is.
    QTRY_COMPARE_WITH_TIMEOUT(f->editGuard1Bearing->text(), QString::number(bearing) + QStringLiteral(".0"), 60000);
    QTRY_COMPARE_WITH_TIMEOUT(f->editGuard1Width->text(), QString::number(width) + QStringLiteral(".0"), 60000);
    QCOMPARE(overlay(0).startAngle, uint16_t(start));
    QCOMPARE(overlay(0).endAngle, uint16_t(end));
}

void tst_TabGuardZone::laterReportMovesOnlyTheDisplaysAndTheOverlay()
{
    Ui::GUIDemo* f = m_station->form();
    // A second client of the same radar plays another operator, so the change reaches the window
    // purely as a report.
    tImageClient other;
    QCOMPARE(int(other.Connect("SIMR-0001", 0)), int(EOK));
    m_station->log().take();
    other.SetGuardZoneSetup(0, 100, 500, 180, 20);
    QTRY_COMPARE_WITH_TIMEOUT(f->editGuard1RangeStart->text(), QStringLiteral("100"), 60000);
    QCOMPARE(f->editGuard1Bearing->text(), QStringLiteral("180.0"));
    // The controls keep what was last set here, 250 from the request rows and 90 from the last
    // overlay row, while displays and overlay follow the radar.
    QCOMPARE(f->spinGuard1RangeStart->value(), 250);
    QCOMPARE(f->spinGuard1Bearing->value(), 90);
    QCOMPARE(overlay(0).rangeStart, 100u);
    // Bearing 180 with width 20 gives 170 and 190.
    QCOMPARE(overlay(0).startAngle, uint16_t(170));
    QCOMPARE(overlay(0).endAngle, uint16_t(190));
    // The log records the other client's request too. Its being the only entry shows that the
    // window did not answer the report with a request of its own.
    QCOMPARE(m_station->log().take(), QStringList{QStringLiteral("SetGuardZoneSetup(0,100,500,180,20)")});
    other.Disconnect();
}

void tst_TabGuardZone::zoneOutlivesARangeCut_data()
{
    QTest::addColumn<uint>("range");
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("request");
    // Zone 1 ends at 3000 m (set below by another client); whatever the
    // displayed range, an edit of one value sends the zone's other values
    // as the radar has them.
    QTest::newRow("bearing at 1/2 Nm") << 926u << "spinGuard1Bearing" << 10 << "SetGuardZoneSetup(0,300,3000,10,90)";
    // 1852 / 64 = 28.9, rounded to 29 m: the whole zone lies far outside the displayed range.
    QTest::newRow("width at 1/64 Nm") << 29u << "spinGuard1Width" << 45 << "SetGuardZoneSetup(0,300,3000,0,45)";
    QTest::newRow("start at 3 Nm") << 5556u << "spinGuard1RangeStart" << 400 << "SetGuardZoneSetup(0,400,3000,0,90)";
}

void tst_TabGuardZone::zoneOutlivesARangeCut()
{
    QFETCH(uint, range);
    QFETCH(QString, control);
    QFETCH(int, value);
    QFETCH(QString, request);
    Ui::GUIDemo* f = m_station->form();
    tImageClient other;
    QCOMPARE(int(other.Connect("SIMR-0001", 0)), int(EOK));
    // Every row first puts the zone back to the same setup, so here, unlike in the request rows,
    // the edits do not add up.
    other.SetGuardZoneSetup(0, 300, 3000, 0, 90);
    QTRY_COMPARE_WITH_TIMEOUT(f->editGuard1RangeEnd->text(), QStringLiteral("3000"), 30000);
    // After the width row the end already reads 3000, so there it is the return from 45.0 to 90.0
    // that shows the new setup has arrived.
    QTRY_COMPARE_WITH_TIMEOUT(f->editGuard1Width->text(), QStringLiteral("90.0"), 30000);
    other.SetRange(range);
    // Matches the display's format including the trailing blank: 926 becomes "926.0 m ".
    const QString shown = QStringLiteral("%1 m ").arg(double(range), 4, 'f', 1);
    QTRY_COMPARE_WITH_TIMEOUT(f->editScannerRange->text(), shown, 30000);
    // The range report narrows nothing and sends nothing.
    for (QSpinBox* spin : {f->spinGuard1RangeStart, f->spinGuard1RangeEnd, f->spinGuard2RangeStart, f->spinGuard2RangeEnd})
        QCOMPARE(spin->maximum(), 88896);
    QCOMPARE(f->sliderGuard1RangeEnd->maximum(), 88896);
    // Removes the other client's setup and range requests, leaving the log to the edit alone.
    m_station->log().take();
    auto* spin = f->tabGuardZone->findChild<QSpinBox*>(control);
    QVERIFY(spin);
    // A spin box signals only a real change, so each row's value has to differ from what its
    // control already holds.
    spin->setValue(value);
    QCOMPARE(m_station->log().take(), QStringList{request});
    QTRY_COMPARE_WITH_TIMEOUT(f->editGuard1RangeEnd->text(), QStringLiteral("3000"), 30000);
    // Restores the range of 1852 m, so the next row starts from the same picture.
    other.SetRange(1852);
    QTRY_COMPARE_WITH_TIMEOUT(f->editScannerRange->text(), QStringLiteral("1852.0 m "), 30000);
    other.Disconnect();
}

void tst_TabGuardZone::alarmStateTexts_data()
{
    QTest::addColumn<uint>("state");
    QTest::addColumn<QString>("text");
    QTest::newRow("active") << 1u << "Active";
    QTest::newRow("inactive") << 2u << "Inactive";
    QTest::newRow("cancelled") << 3u << "Canceled";
    // Values outside 1 to 3 are shown with their number, so an unexpected state can be read off
    // the display.
    QTest::newRow("none") << 0u << "Unknown 0";
    QTest::newRow("unknown") << 5u << "Unknown 5";
}

void tst_TabGuardZone::alarmStateTexts()
{
    QFETCH(uint, state);
    QFETCH(QString, text);
    QCOMPARE(tTabGuardZone::AlarmStateText(state), text);
}

QTEST_MAIN(tst_TabGuardZone)
#include "tst_tabguardzone.moc"
