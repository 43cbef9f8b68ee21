// The image tab driven through its widgets against a simulated Doppler radar.
#include "tabs/tTabImage.h"
#include "tabs/UseModeName.h"
#include "ui_GUIDemo.h"
#include "TabTestSupport.h"

#include <QRVClient/QRVClient.h>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSpinBox>

using namespace Vesmar::RadarSDK;

// These tests drive the image tab through its own widgets and compare three things: the controls,
// the read-only displays and the log of requests that reached the simulated radar. Qt Test runs
// the slots in the order they are declared, and all of them share one station, so each leaves
// settings behind that later ones rely on. The gain of 33 expected after the reconnection, for
// example, was set by the function before it. A second client plays another station where a report
// has to come from outside the tab. Moving, removing or running a single slot alone can therefore
// break the expected values.
class tst_TabImage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void firstReportsMoveTheControlsSilently();
    void featuresEnableAndRangeTheControls();
    void controlChangeSendsOneRequest_data();
    void controlChangeSendsOneRequest();
    void laterReportMovesOnlyTheDisplays();
    void reconnectionMovesTheControlsAgain();
    void sliderStepsReachTheRadar_data();
    void sliderStepsReachTheRadar();
    void modeChangeSendsTheLevelTheRadarHas_data();
    void modeChangeSendsTheLevelTheRadarHas();
    void useModeNames_data();
    void useModeNames();
    void pulseControlsByScannerType_data();
    void pulseControlsByScannerType();
    void rotationSpeedComesInTenths();

private:
    // Created in initTestCase and deleted in cleanupTestCase. It stays null if the setup never got
    // that far, which the delete tolerates.
    ConnectedStation* m_station = nullptr;
};

// Connects the station and returns only when the reports and features that later tests read have
// arrived. A failure here makes Qt Test skip the test functions.
void tst_TabImage::initTestCase()
{
    // Noise rejection limited to one level, local IR restricted.
    m_station = new ConnectedStation("radar serial=SIMR-0001 model=V6D streams=1 warmup=0 mode=standby "
                                     "feature=4:3:1,12:1\n"
                                     "discovery delay=0.05\n");
    QVERIFY(m_station->connect());
    Ui::GUIDemo* f = m_station->form();
    // Reports arrive asynchronously, so each display is polled until it shows the radar's starting
    // value. A plain comparison would run before the first report.
    QTRY_COMPARE_WITH_TIMEOUT(f->editLEDs->text(), QStringLiteral("2"), 60000);
    QTRY_COMPARE_WITH_TIMEOUT(f->editDopplerThreshold->text(), QStringLiteral("2.00"), 60000);
    QTRY_COMPARE_WITH_TIMEOUT(f->editGain->text(), QStringLiteral("128"), 60000);
    QTRY_COMPARE_WITH_TIMEOUT(f->comboUseMode->count(), 8, 60000);
    // Features come in number order: this one is the last the tab reads.
    QTRY_COMPARE_WITH_TIMEOUT(f->spinDopplerThreshold->maximum(), 15.0, 60000);
    m_station->shoot(f->tabImage, QStringLiteral("image"));
}

void tst_TabImage::cleanupTestCase()
{
    delete m_station;
}

// Checks that filling the controls from the first reports sends nothing back. The log is read
// last, so a request caused by any of the updates would show up beside the connection's query.
void tst_TabImage::firstReportsMoveTheControlsSilently()
{
    Ui::GUIDemo* f = m_station->form();
    QVERIFY(f->tabImage->isEnabled());
    QCOMPARE(f->spinGain->value(), 128);
    QCOMPARE(f->sliderGain->value(), 128);
    // In the mode boxes index 0 is manual and index 1 is auto, the same numbers the requests carry
    // as their first argument.
    QCOMPARE(f->comboGain->currentIndex(), 1);
    QCOMPARE(f->spinIRLevel->value(), 1);
    QCOMPARE(f->spinTargetBoost->value(), 1);
    QCOMPARE(f->spinSideLobe->value(), 64);
    QCOMPARE(f->comboSideLobe->currentIndex(), 1);
    QCOMPARE(f->comboSTCCurveType->currentIndex(), 1);
    QCOMPARE(f->spinDopplerThreshold->value(), 2.0);
    QCOMPARE(f->spinLEDs->value(), 2);
    QCOMPARE(f->checkAutoTune->isChecked(), true);
    QCOMPARE(f->editUseMode->text(), QStringLiteral("Manual"));
    QCOMPARE(f->editSTCCurveType->text(), QStringLiteral("Moderate"));
    // Only the connection's own query reached the radar.
    QCOMPARE(m_station->log().take(), QStringList{QStringLiteral("QueryAll()")});
}

// Depends on the wait in initTestCase for the last feature, since the features arrive after the
// connection and the limits are read here without polling.
void tst_TabImage::featuresEnableAndRangeTheControls()
{
    Ui::GUIDemo* f = m_station->form();
    // The Doppler radar's use modes: bits 0-5, 8 and 10.
    QStringList modes;
    for (int i = 0; i < f->comboUseMode->count(); ++i)
        modes << f->comboUseMode->itemText(i);
    QCOMPARE(modes, (QStringList{"Manual", "Harbour", "Offshore", "Buoy", "Weather", "Bird", "Doppler", "Bird+"}));
    // The position in the list is not the radar's code: codes 6 and 7 are not offered, so the
    // seventh entry, at index 6, holds code 8. The item data must be used for requests.
    QCOMPARE(f->comboUseMode->itemData(6).toInt(), 8);
    QVERIFY(f->comboUseMode->isEnabled());

    QCOMPARE(f->spinNoiseReject->maximum(), 1);
    QCOMPARE(f->sliderNoiseReject->maximum(), 1);
    QVERIFY(f->spinNoiseReject->isEnabled());
    QVERIFY(!f->spinLocalIR->isEnabled());
    QVERIFY(!f->sliderLocalIR->isEnabled());
    QCOMPARE(f->spinTargetBoost->maximum(), 2);
    QCOMPARE(f->spinFastScan->maximum(), 3);
    QCOMPARE(f->spinDopplerThreshold->minimum(), 0.5);
    QCOMPARE(f->spinDopplerThreshold->maximum(), 15.0);
    QVERIFY(f->comboDopplerMode->isEnabled());
    QVERIFY(f->checkSeaFlags->isEnabled());
    // An open array tunes itself, but its scanner type keeps the pulse group.
    QVERIFY(f->spinCoarseTune->isEnabled());
}

// Each row names a control, the value to give it, the request expected in the log, and the display
// with the text it should then show. An empty request means that nothing may be sent; an empty
// display name means that there is no display to check.
void tst_TabImage::controlChangeSendsOneRequest_data()
{
    addRequestColumns();

    // The rows run in order on one radar: a mode-and-level request reads the
    // partner control the earlier rows left behind.
    QTest::newRow("gain level") << "spinGain" << 100.0 << "SetGain(1,100)" << "editGain" << "100";
    // Only the mode changes here; the 100 is the level left by the row above.
    QTest::newRow("gain mode") << "comboGain" << 0.0 << "SetGain(0,100)" << "editGain" << "100";
    QTest::newRow("rain") << "spinRain" << 40.0 << "SetRain(40)" << "editRain" << "40";
    QTest::newRow("ftc") << "spinFTC" << 30.0 << "SetFTC(30)" << "editFTC" << "30";
    QTest::newRow("legacy sea") << "spinSeaClutter" << 60.0 << "SetSeaClutter(0,60)" << "editSeaClutter" << "60";
    // The last argument is a set of flags telling which fields count: 1 for the mode, 2 for the
    // level and 4 for the auto offset. With the flags box still checked all three are marked, 1 +
    // 2 + 4 = 7.
    QTest::newRow("sea combined") << "spinSea" << 70.0 << "SetSeaClutter(0,70,0,7)" << "editSea" << "70";
    // Clearing the box sends nothing by itself but changes the later sea requests: from here on
    // they mark only the field that was changed. The box stays off for the remaining tests, which
    // expect it so.
    QTest::newRow("sea flags") << "checkSeaFlags" << 0.0 << "" << "" << "";
    // The request still carries the level of 70 from the earlier row, but flag 4 marks only the
    // offset.
    QTest::newRow("sea auto offset alone") << "spinSeaAuto" << -20.0 << "SetSeaClutter(0,70,-20,4)" << "editSeaAuto" << "-20";
    QTest::newRow("sea level alone") << "spinSea" << 90.0 << "SetSeaClutter(0,90,-20,2)" << "editSea" << "90";
    QTest::newRow("side lobe") << "spinSideLobe" << 90.0 << "SetSideLobe(1,90)" << "editSideLobe" << "90";
    QTest::newRow("interference") << "spinIRLevel" << 2.0 << "SetInterferenceReject(2)" << "editIRLevel" << "2";
    QTest::newRow("noise") << "spinNoiseReject" << 1.0 << "SetNoiseReject(1)" << "editNoiseReject" << "1";
    QTest::newRow("beam sharpening") << "spinBeamSharpening" << 3.0 << "SetBeamSharpening(3)" << "editBeamSharpening" << "3";
    QTest::newRow("boost") << "spinTargetBoost" << 2.0 << "SetTargetBoost(2)" << "editTargetBoost" << "2";
    QTest::newRow("stretch level") << "spinTargetStretch" << 2.0 << "SetTargetStretch(2)" << "editTargetStretch" << "2";
    QTest::newRow("stretch legacy") << "checkTargetStretch" << 0.0 << "SetTargetStretch(0)" << "editTargetStretch" << "0";
    QTest::newRow("stc curve") << "comboSTCCurveType" << 2.0 << "SetSTCCurveType(2)" << "editSTCCurveType" << "Rough";
    // The value 0 gives mode 1 here, the reverse of the stretch box above, where 0 is sent as 0.
    QTest::newRow("anti clutter") << "checkAntiClutter" << 0.0 << "SetAntiClutterMode(1)" << "editAntiClutter" << "1";
    QTest::newRow("fast scan") << "spinFastScan" << 2.0 << "SetFastScanMode(2)" << "editFastScan" << "2";
    // No display is checked because a radar in standby does not report its speed;
    // rotationSpeedComesInTenths covers that.
    QTest::newRow("rpm") << "spinRPM" << 30.0 << "SetScannerRPM(30)" << "" << "";
    QTest::newRow("doppler mode") << "comboDopplerMode" << 2.0 << "SetDopplerMode(2)" << "editDopplerMode" << "Approach";
    // The control works in steps finer than a whole unit while the request takes whole hundredths:
    // 3.25 becomes 325.
    QTest::newRow("doppler threshold") << "spinDopplerThreshold" << 3.25 << "SetDopplerThreshold_cmps(325)"
                                       << "editDopplerThreshold" << "3.25";
    QTest::newRow("leds") << "spinLEDs" << 1.0 << "SetLEDsLevel(1)" << "editLEDs" << "1";
    // Index 6 is sent as code 8, taken from the item data, and the report turns the code back into
    // a name.
    QTest::newRow("use mode") << "comboUseMode" << 6.0 << "SetUseMode(8)" << "editUseMode" << "Doppler";
    QTest::newRow("query") << "pushQuerySetup" << 0.0 << "QuerySetup()" << "" << "";
}

void tst_TabImage::controlChangeSendsOneRequest()
{
    VERIFY_ONE_REQUEST_ROW(*m_station, m_station->form()->tabImage);
}

// A second client changes the radar, so the tab hears of values it did not ask for. The level
// controls must keep what the operator left in them, while the displays and the mode boxes follow.
void tst_TabImage::laterReportMovesOnlyTheDisplays()
{
    Ui::GUIDemo* f = m_station->form();
    const int gain = f->spinGain->value();
    tImageClient other;
    QCOMPARE(int(other.Connect("SIMR-0001", 0)), int(EOK));
    m_station->log().take();
    other.SetGain(EGainAuto, 33);
    other.SetSideLobe(EGainManual, 12);
    QTRY_COMPARE_WITH_TIMEOUT(f->editGain->text(), QStringLiteral("33"), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(f->editSideLobe->text(), QStringLiteral("12"), 30000);
    QCOMPARE(f->spinGain->value(), gain);
    // The 90 was left by the side lobe row of controlChangeSendsOneRequest.
    QCOMPARE(f->spinSideLobe->value(), 90);
    // The modes follow every report.
    QCOMPARE(f->comboGain->currentIndex(), 1);
    QCOMPARE(f->comboSideLobe->currentIndex(), 0);
    // Both entries are the other client's own requests. A third would mean that the tab had
    // answered a report by sending it back, for instance when the side lobe box moved from auto to
    // manual.
    QCOMPARE(m_station->log().take(), (QStringList{"SetGain(1,33)", "SetSideLobe(0,12)"}));
    other.Disconnect();
}

// The radar keeps the 33 and 12 set by the other client in the test before, while the controls
// still hold older levels. Seeing them move shows that the first report after each connection
// counts as a first one again.
void tst_TabImage::reconnectionMovesTheControlsAgain()
{
    Ui::GUIDemo* f = m_station->form();
    m_station->disconnect();
    QVERIFY(!f->tabImage->isEnabled());
    QVERIFY(m_station->connect());
    QTRY_COMPARE_WITH_TIMEOUT(f->spinGain->value(), 33, 60000);
    QTRY_COMPARE_WITH_TIMEOUT(f->spinSideLobe->value(), 12, 60000);
    QCOMPARE(m_station->log().take(), QStringList{QStringLiteral("QueryAll()")});
}

void tst_TabImage::sliderStepsReachTheRadar_data()
{
    QTest::addColumn<QString>("slider");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("steps");
    QTest::addColumn<QString>("request"); // %1: the level the step reached
    // After the reconnection: gain auto at 33, side lobe manual at 12, sea
    // manual at 90 with an auto offset of -20, sent alone.
    QTest::newRow("gain page up") << "sliderGain" << int(Qt::Key_PageUp) << 1 << "SetGain(1,%1)";
    QTest::newRow("side lobe arrow") << "sliderSideLobe" << int(Qt::Key_Up) << 1 << "SetSideLobe(0,%1)";
    QTest::newRow("sea page down") << "sliderSea" << int(Qt::Key_PageDown) << 1 << "SetSeaClutter(0,%1,-20,2)";
}

void tst_TabImage::sliderStepsReachTheRadar()
{
    QFETCH(QString, slider);
    QFETCH(int, key);
    QFETCH(QString, request);
    auto* bar = m_station->form()->tabImage->findChild<QSlider*>(slider);
    // The names differ only in their prefix: dropping the six letters of "slider" turns
    // "sliderGain" into "spinGain".
    auto* spin = m_station->form()->tabImage->findChild<QSpinBox*>(QStringLiteral("spin") + slider.mid(6));
    QVERIFY(bar && spin);
    m_station->log().take();
    const int before = bar->value();
    QTest::keyClick(bar, Qt::Key(key));
    // A slider already at the end of its range would not move and would send nothing, so the
    // starting levels must leave room for the step.
    QVERIFY(bar->value() != before);
    // The pair shows one value, and the radar gets it.
    QCOMPARE(spin->value(), bar->value());
    // The log is read without waiting, so the request must go out while the key press is being
    // handled. Exactly one entry also shows that slider and spin box, which update each other, do
    // not both send.
    QCOMPARE(m_station->log().take(), QStringList{request.arg(bar->value())});
}

// The level in each request is the one last reported, because later reports leave the spin boxes
// at older values. Sending the spin box's level would undo the other station's setting.
void tst_TabImage::modeChangeSendsTheLevelTheRadarHas_data()
{
    QTest::addColumn<QString>("combo");
    QTest::addColumn<QString>("display");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("request");
    QTest::newRow("gain") << "comboGain" << "editGain" << 51 << "SetGain(0,51)";
    QTest::newRow("legacy sea") << "comboSeaClutter" << "editSeaClutter" << 77 << "SetSeaClutter(0,77)";
    // The offset of -5 also comes from the report, and flag 1 marks only the mode because the
    // flags box is still off.
    QTest::newRow("sea") << "comboSea" << "editSea" << 66 << "SetSeaClutter(0,66,-5,1)";
    QTest::newRow("side lobe") << "comboSideLobe" << "editSideLobe" << 21 << "SetSideLobe(0,21)";
}

void tst_TabImage::modeChangeSendsTheLevelTheRadarHas()
{
    QFETCH(QString, combo);
    QFETCH(QString, display);
    QFETCH(int, level);
    QFETCH(QString, request);
    // Someone else (the command port, another station) sets the level with
    // the mode on auto; the operator then switches to manual.
    tImageClient other;
    QCOMPARE(int(other.Connect("SIMR-0001", 0)), int(EOK));
    if (combo == QLatin1String("comboGain"))
        other.SetGain(EGainAuto, uint8_t(level));
    else if (combo == QLatin1String("comboSeaClutter"))
        other.SetSeaClutter(EGainAuto, uint8_t(level));
    else if (combo == QLatin1String("comboSea"))
        other.SetSeaClutter(EGainAuto, uint8_t(level), -5, ESeaValidAll);
    else
        other.SetSideLobe(EGainAuto, uint8_t(level));
    auto* edit = m_station->form()->tabImage->findChild<QLineEdit*>(display);
    auto* box = m_station->form()->tabImage->findChild<QComboBox*>(combo);
    QVERIFY(edit && box);
    QTRY_COMPARE_WITH_TIMEOUT(edit->text(), QString::number(level), 30000);
    // The box must have reached auto first: selecting an index that is already current gives no
    // change signal, and no request would follow.
    QTRY_COMPARE_WITH_TIMEOUT(box->currentIndex(), 1, 30000);
    // Drops the other client's own request, so that only the tab's is compared.
    m_station->log().take();
    box->setCurrentIndex(0);
    QCOMPARE(m_station->log().take(), QStringList{request});
    other.Disconnect();
}

void tst_TabImage::useModeNames_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("name");
    const char* names[] = {"Manual", "Harbour", "Offshore", "Buoy", "Weather", "Bird",
                           "Netfinder", "SaRT", "Doppler", "RTE", "Bird+"};
    // The code is the index into the table, so the bound of 10 and the eleven names must change
    // together.
    for (int i = 0; i <= 10; ++i)
        QTest::addRow("%d", i) << i << QString::fromLatin1(names[i]);
    // Codes past the table are shown as two hexadecimal digits, padded with a zero: 11 gives 0x0b.
    QTest::newRow("11") << 11 << "Unknown (0x0b)";
    QTest::newRow("12") << 12 << "Unknown (0x0c)";
    QTest::newRow("255") << 255 << "Unknown (0xff)";
}

void tst_TabImage::useModeNames()
{
    QFETCH(int, code);
    QFETCH(QString, name);
    QCOMPARE(UseModeName(uint8_t(code)), name);
}

void tst_TabImage::pulseControlsByScannerType_data()
{
    QTest::addColumn<uint>("type");
    QTest::addColumn<bool>("enabled");
    // The pulse controls are available for types 0 to 7 and for 15; the rows run on to 21 so that
    // the types around these are checked as disabled.
    for (uint t = 0; t <= 21; ++t)
        QTest::addRow("%u", t) << t << (t <= 7 || t == 15);
}

void tst_TabImage::pulseControlsByScannerType()
{
    QFETCH(uint, type);
    QFETCH(bool, enabled);
    QCOMPARE(tTabImage::PulseControlsFor(type), enabled);
}

void tst_TabImage::rotationSpeedComesInTenths()
{
    // Only a transmitting radar turns and reports its speed (in tenths of a
    // revolution per minute); the radar is made to by a client beside the station.
    Ui::GUIDemo* f = m_station->form();
    const int control = f->spinRPM->value();
    // If the control already held 50, the check that a later report leaves it alone would prove
    // nothing.
    QVERIFY(control != 50);
    tImageClient other;
    QCOMPARE(int(other.Connect("SIMR-0001", 0)), int(EOK));
    other.SetScannerRPM(50);
    other.SetPower(true);
    other.SetTransmit(true);
    QTRY_COMPARE_WITH_TIMEOUT(f->editRPM->text(), QStringLiteral("50"), 60000);
    QCOMPARE(f->spinRPM->value(), control); // a later report moves only the display

    // The first report after a connection moves the control as well.
    m_station->disconnect();
    QVERIFY(m_station->connect());
    QTRY_COMPARE_WITH_TIMEOUT(f->spinRPM->value(), 50, 60000);
    QCOMPARE(f->editRPM->text(), QStringLiteral("50"));
    other.SetTransmit(false);
    other.Disconnect();
}

QTEST_MAIN(tst_TabImage)
#include "tst_tabimage.moc"
