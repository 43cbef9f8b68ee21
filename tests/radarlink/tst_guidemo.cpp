// The main window's bridge: library callbacks fed directly from a thread of
// our own, and the connection sequence against the simulated radars.
#include "cmdport/tRadarStatus.h"
#include "console/tConsoleView.h"
#include "display/tOperatorLayer.h"
#include "display/tQPPIFrame.h"
#include "display/tTabPPI.h"
#include "display/tTabPPITM.h"
#include "radarlink/GUIDemo.h"
#include "ownship/tAisTargets.h"
#include "ownship/tAisWatch.h"
#include "radarlink/tMultiRadar.h"
#include "tabs/tQAisModel.h"
#include "tabs/tTabAis.h"
#include "tracking/tTabNavigation.h"
#include "ui_GUIDemo.h"
#include "GuiTestSupport.h"
#include "TestDataRoot.h"

#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QtTest>

#include <cstring>
#include <thread>

using namespace Vesmar::RadarSDK;

namespace {
// Runs f on a thread of its own, as the library does with its callbacks, and returns when f has
// finished. QSignalSpy records in the emitting thread, so its count can be read straight
// afterwards. What the window does in its own thread comes later, which is why form and status
// record are awaited with QTRY_COMPARE.
template <typename F> void onLibraryThread(F f)
{
    std::thread t(f);
    t.join();
}
} // namespace

// One window serves all the tests, and the slots run in the order declared. The order matters: the
// failed connection sets the force flags that the setup test after it uses up, and later reports
// are compared with the copies earlier ones left.
class tst_GUIDemo : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void formHasItsPagesInOrder();
    void trackingFailureShowsMessageAndLeavesStatus();
    void forceFlagForwardsFirstIdenticalSetupOnly();
    void zeroModeReportIsNotForwarded();
    void extendedSetupLevelOnlyChangeIsForwarded();
    void guardZoneAlarmForOtherZonesIsDropped();
    void setupAndExtendedSetupReachTheStatusRecord();
    void safetyColours_data();
    void safetyColours();
    void navigationReachesBothPlanPictures();
    void consoleInOneStepAndBack();
    void oneEblVrmForBothPlanPictures();
    void aisPageAndPlanPicturesActivateTogether();
    void cleanupTestCase();

private:
    TestDataRoot* m_root = nullptr;
    GUIDemo* m_window = nullptr;
};

void tst_GUIDemo::initTestCase()
{
    m_root = new TestDataRoot;
    // The image client connects and the tracking client fails with -3, which the error message
    // shows as ETimedOut. No connection attempt in this run can therefore succeed as a whole.
    useScenario(m_root->path() + "/scenario.txt", "radar serial=SIMR-0001 model=V4 streams=1 warmup=1\n"
                                                  "discovery delay=0.05\n"
                                                  "fault connect=tracking result=-3\n");
    m_root->writeConfig("tolvik_radar=\n");
    m_window = new GUIDemo;
    QTRY_VERIFY_WITH_TIMEOUT(m_window->Form()->_comboMultiRadarSelect->count() > 0, 5000);
}

void tst_GUIDemo::cleanupTestCase()
{
    delete m_window;
    delete m_root;
}

void tst_GUIDemo::formHasItsPagesInOrder()
{
    const QStringList expected{"tabImage",    "tabSectorBlanking", "tabInstallation", "tabFeatures", "tabGuardZone",
                               "tabAdvanced", "tabBScan",          "tabPPI",          "tabPPITM",    "tabTracking",
                               "tabTargets",  "tabAis",            "tabFiltered",       "tabNavigation",   "tabErrors",   "tabSimulation",
                               "tabPerfMonitor", "tabUpgrader"};
    QTabWidget* tabs = m_window->Form()->tabs;
    // Also keeps expected[i] in range below, because a failed comparison leaves the test.
    QCOMPARE(tabs->count(), expected.size());
    for (int i = 0; i < tabs->count(); ++i) {
        QCOMPARE(tabs->widget(i)->objectName(), expected[i]);
        // The form starts the sector-blanking page enabled, but its tab
        // disables it as soon as it is built, until a connection. AIS comes
        // from the ship's sensors, not the radar.
        const bool enabledAtStart =
            expected[i] == "tabFeatures" || expected[i] == "tabNavigation" || expected[i] == "tabAis";
        QCOMPARE(tabs->widget(i)->isEnabled(), enabledAtStart);
    }
    QCOMPARE(tabs->currentIndex(), 0);
    QVERIFY(!m_window->Form()->groupScanner->isEnabled());
    QCOMPARE(m_window->minimumSize(), QSize(900, 407));
    // Found by object name, so renaming the layout in the form breaks this check.
    QVERIFY(m_window->findChild<QLayout*>("verticalLayout_tabPPI"));
}

void tst_GUIDemo::trackingFailureShowsMessageAndLeavesStatus()
{
    // Checked beforehand so that finding it unchecked later shows the failure did it. setChecked
    // emits no clicked signal; the attempt itself is the direct call below.
    m_window->Form()->pushMultiRadarConnect->setChecked(true);
    // Taken before the attempt, because a failure has to leave the record as it was, whatever it
    // held.
    const tRadarStatus before = tRadarStatus::snapshot();
    const QStringList box = answerMessageBox([this] { m_window->MultiRadar_ConnectChanged(true); });
    QCOMPARE(box.value(0), QStringLiteral("Error"));
    QCOMPARE(box.value(1), QStringLiteral("Initialisation of Target-Tracking Client for Radar \"SIMR-0001\" "
                                          "failed with error ETimedOut"));
    // The helper puts the icon third, as a number in text form. With no box the list has one item
    // and value(2) is empty, which converts to 0 instead of reading past the end.
    QCOMPARE(box.value(2).toInt(), int(QMessageBox::Critical));
    QVERIFY(!m_window->Form()->pushMultiRadarConnect->isChecked());

    const tRadarStatus after = tRadarStatus::snapshot();
    QCOMPARE(after.health, before.health);
    QCOMPARE(after.power, before.power);
    QCOMPARE(after.serial, before.serial);
    QVERIFY(!after.imageClient);
    // The image client that did connect was let go again.
    QVERIFY(!m_window->ImageClient()->IsConnected());
}

// The window keeps the last setup and drops a report equal to it, unless the force flag is set.
// The flag lets one report through and is then spent, so of two equal setups one is forwarded, and
// after that only a change such as gainLevel 10 gets out. A test feeding setups before this one
// would use up the flag.
void tst_GUIDemo::forceFlagForwardsFirstIdenticalSetupOnly()
{
    // The failed attempt above set the force flags, and no report has come since.
    QSignalSpy spy(m_window, &GUIDemo::UpdateSetup_signal);
    tSetup setup{};
    onLibraryThread([&] {
        m_window->UpdateSetup(&setup);
        m_window->UpdateSetup(&setup);
    });
    QCOMPARE(spy.count(), 1);
    setup.gainLevel = 10;
    onLibraryThread([&] { m_window->UpdateSetup(&setup); });
    QCOMPARE(spy.count(), 2);
}

// Unlike the setup above, a mode report of zeros is held back even after the failed attempt. State
// 3 with a countdown of 4 differs from it and is forwarded, shown as "Warming up" and "4", and
// recorded as power 1.
void tst_GUIDemo::zeroModeReportIsNotForwarded()
{
    QSignalSpy spy(m_window, &GUIDemo::UpdateMode_signal);
    tMode mode{};
    onLibraryThread([&] { m_window->UpdateMode(&mode); });
    QCOMPARE(spy.count(), 0);
    mode.state = 3;
    mode.warmupCountdown = 4;
    onLibraryThread([&] { m_window->UpdateMode(&mode); });
    QCOMPARE(spy.count(), 1);
    QTRY_COMPARE(m_window->Form()->editScannerState->text(), QStringLiteral("Warming up"));
    QCOMPARE(m_window->Form()->editScannerTimeout->text(), QStringLiteral("4"));
    QCOMPARE(tRadarStatus::snapshot().power, 1);
}

// The level passed beside the structure counts in the comparison too. The same structure with
// level 1 again is dropped, but with level 2 it is forwarded although no field in it changed.
void tst_GUIDemo::extendedSetupLevelOnlyChangeIsForwarded()
{
    QSignalSpy spy(m_window, &GUIDemo::UpdateSetupExtended_signal);
    tSetupExtended ext{};
    ext.rotationSpeed_drpm = 240;
    onLibraryThread([&] { m_window->UpdateSetupExtended(&ext, 1); });
    QCOMPARE(spy.count(), 1);
    onLibraryThread([&] { m_window->UpdateSetupExtended(&ext, 1); });
    QCOMPARE(spy.count(), 1);
    onLibraryThread([&] { m_window->UpdateSetupExtended(&ext, 2); });
    QCOMPARE(spy.count(), 2);
}

void tst_GUIDemo::guardZoneAlarmForOtherZonesIsDropped()
{
    QSignalSpy spy(m_window, &GUIDemo::UpdateGuardZoneAlarm_signal);
    tGuardZoneAlarm alarm{};
    onLibraryThread([&] {
        // Zones 2 and 7 are dropped. The second alarm for zone 1 equals the first and still
        // passes, so alarms are not held back as repeats: 0, 1 and 1 make three signals.
        for (uint8_t zone : {0, 1, 2, 7, 1}) {
            alarm.zone = zone;
            m_window->UpdateGuardZoneAlarm(&alarm);
        }
    });
    QCOMPARE(spy.count(), 3);
    QCOMPARE(spy.at(0).at(0).toUInt(), 0u);
    QCOMPARE(spy.at(1).at(0).toUInt(), 1u);
    QCOMPARE(spy.at(2).at(0).toUInt(), 1u);
}

// Follows raw report values into the record, where most are rescaled. Each report is fed from
// another thread, so one value is awaited and the rest are read after it.
void tst_GUIDemo::setupAndExtendedSetupReachTheStatusRecord()
{
    tSetup setup{};
    setup.range_dm = 18525;
    setup.gainLevel = 128;
    setup.seaLevel = 77;
    setup.rainLevel = 255;
    setup.ftcLevel = 1;
    onLibraryThread([&] { m_window->UpdateSetup(&setup); });
    // 18525 dm is 1852.5 m; the record keeps whole metres while the form shows the half.
    QTRY_COMPARE(tRadarStatus::snapshot().range, 1852);
    tRadarStatus s = tRadarStatus::snapshot();
    // Levels of 0 to 255 become whole percentages: 128 * 100 / 255 is 50.2, recorded as 50, and an
    // ftcLevel of 1 gives 0.4, recorded as 0.
    QCOMPARE(s.gain, 50);
    QCOMPARE(s.rain, 100);
    QCOMPARE(s.ftc, 0);
    QCOMPARE(s.sea, 77); // raw, from the scanner panel
    QCOMPARE(m_window->Form()->editScannerRange->text(), QStringLiteral("1852.5 m "));

    tSetupExtended ext{};
    ext.seaLevel = 200;
    ext.rotationSpeed_drpm = 485;
    onLibraryThread([&] { m_window->UpdateSetupExtended(&ext, 2); });
    // 485 tenths of a revolution are 48.5 rpm, recorded as 48. The sea level of the extended
    // report also replaces the 77 from the plain setup.
    QTRY_COMPARE(tRadarStatus::snapshot().rpm, 48);
    QCOMPARE(tRadarStatus::snapshot().sea, 200);

    tAdvancedState advanced{};
    advanced.userMinSNR_dB = 3.0f;
    // Raises ftc to 100 first. It stood at 0 already, so the 0 expected from the advanced report
    // would otherwise pass without that report having any effect.
    setup.ftcLevel = 255;
    onLibraryThread([&] { m_window->UpdateSetup(&setup); });
    QTRY_COMPARE(tRadarStatus::snapshot().ftc, 100);
    onLibraryThread([&] { m_window->UpdateAdvancedState(&advanced); });
    QTRY_COMPARE(tRadarStatus::snapshot().ftc, 0);
}

// The rows give the order of precedence: 0x09 sets bits 0 and 3 and comes out grey, not orange.
// Neighbouring rows expect different colours, so a row cannot pass on the colour left by the one
// before it.
void tst_GUIDemo::safetyColours_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("colour");
    QTest::newRow("bit 0 wins") << 0x09 << "#a0a0a4";
    QTest::newRow("bits 1,2 red") << 0x06 << "#ff0000";
    QTest::newRow("bit 3 orange") << 0x08 << "#ffa500";
    QTest::newRow("bit 4 yellow") << 0x10 << "#ffff00";
    QTest::newRow("other bit grey") << 0x20 << "#a0a0a4";
    QTest::newRow("none green") << 0x00 << "#00ff00";
}

void tst_GUIDemo::safetyColours()
{
    QFETCH(int, flags);
    QFETCH(QString, colour);
    tTransmitSafety safety{uint8_t(flags)};
    onLibraryThread([&] { m_window->UpdateSafetyFlags(safety); });
    // Compares the whole style sheet, so any further rule added to the check box has to be added
    // here as well.
    QTRY_COMPARE(m_window->Form()->checkScannerTransmit->styleSheet(),
                 QStringLiteral("QCheckBox { background-color: %1; }").arg(colour));
}

void tst_GUIDemo::navigationReachesBothPlanPictures()
{
    // Speed over ground 6.0 m/s and a true course, from the first source:
    // the plain PPI's relative vectors use the same own motion as the
    // true-motion picture; a speed no longer given leaves own ship still.
    tOperatorLayer* ppi = m_window->TabPPI()->PPIFrame()->OperatorLayer();
    QCOMPARE(ppi->OwnSpeed(), 0.0);
    // The speed goes out in tenths of a metre per second, so 60 arrives as 6.0. The 1 before it
    // says that a speed is given; the second call sends 0 there. The signal is emitted in the
    // window's own thread, and the result is read without waiting.
    emit m_window->TabNavigation()->NavigationSent(1, 1, 60, 1, 450, 0, 0);
    QVERIFY(m_window->TabPPITM()->OwnShip().Known());
    QCOMPARE(ppi->OwnSpeed(), 6.0);
    emit m_window->TabNavigation()->NavigationSent(1, 0, 0, 1, 450, 0, 0);
    QCOMPARE(ppi->OwnSpeed(), 0.0);
}

// The picture frame is not copied but moved to the console window and back, so its parent, its
// window and its place in the page layout are all checked.
void tst_GUIDemo::consoleInOneStepAndBack()
{
    // The button beside the page tabs; F11 does the same.
    auto* button = m_window->findChild<QPushButton*>(QStringLiteral("pushConsole"));
    QVERIFY(button);
    QCOMPARE(button->text(), QStringLiteral("Console"));
    tQCustomFrame* ppi = m_window->TabPPI()->Frame();
    QWidget* page = m_window->Form()->tabPPI;
    button->click();
    tConsoleView* console = m_window->Console();
    QVERIFY(console->isVisible());
    QCOMPARE(console->Frame(), ppi);
    // QCOMPARE needs the same type on both sides, hence the cast to QWidget.
    QCOMPARE(ppi->window(), static_cast<QWidget*>(console));
    QVERIFY(!m_window->isVisible());
    // Back: the picture is on its page again, above its data strip.
    emit console->LeaveRequested();
    QVERIFY(!console->isVisible());
    QVERIFY(m_window->isVisible());
    QCOMPARE(ppi->parentWidget(), page);
    // Index 0 matters: a frame merely appended to the layout would come back below the data strip.
    QCOMPARE(page->layout()->indexOf(ppi), 0);
    QVERIFY(!console->Frame());
}

void tst_GUIDemo::oneEblVrmForBothPlanPictures()
{
    tOperatorLayer* ppi = m_window->TabPPI()->Frame()->OperatorLayer();
    tOperatorLayer* tm = m_window->TabPPITM()->Frame()->OperatorLayer();
    // Clearing through one picture has to clear the other too, which the next line checks before
    // anything is placed.
    ppi->ClearEblVrm();
    QVERIFY(!tm->EblVrm().Marker(1).visible);
    // Placed on one picture, the pair stands on the other (before any video,
    // so only that it stands is compared).
    ppi->PlaceEblVrm(1, QPoint(20, 10));
    QVERIFY(tm->EblVrm().Marker(1).visible);
    // Marker 0 was not placed, so sharing the pair must not make it visible.
    QVERIFY(!tm->EblVrm().Marker(0).visible);
    // Cleared on the other, it goes from the first.
    tm->ClearEblVrm();
    QVERIFY(!ppi->EblVrm().Marker(1).visible);
    QVERIFY(!ppi->EblVrm().Marker(0).visible);
}

// Both ships report the same position, so only the MMSI tells them apart. Activation is followed
// in both directions, from the page to the pictures and from a picture to the page.
void tst_GUIDemo::aisPageAndPlanPicturesActivateTogether()
{
    tOperatorLayer* ppi = m_window->TabPPI()->Frame()->OperatorLayer();
    tOperatorLayer* tm = m_window->TabPPITM()->Frame()->OperatorLayer();
    GpsdJson::tAisReport report;
    report.type = 1;
    report.lat_deg = 57.62;
    report.lon_deg = 11.70;
    for (uint32_t mmsi : {257000101u, 257000102u}) {
        report.mmsi = mmsi;
        m_window->AisWatch()->Report(report);
    }
    // Called directly so that the page and the pictures take in the reports now, without waiting
    // for the window to do it.
    m_window->AisWatch()->Update();
    tTabAis* page = m_window->TabAis();
    QCOMPARE(page->Model()->rowCount(), 2);
    QCOMPARE(ppi->Ais().Targets().size(), 2);

    // A row selected on the page activates the symbol on both pictures.
    auto* table = m_window->Form()->tabAis->findChild<QTableView*>(QStringLiteral("aisTable"));
    QVERIFY(table);
    // RowOf counts rows in the model, but the table shows them through the sorting proxy, so the
    // index is mapped before the row is selected.
    table->selectRow(page->Proxy()->mapFromSource(page->Model()->index(page->Model()->RowOf(257000101), 0)).row());
    QVERIFY(ppi->Ais().Activated(257000101));
    QVERIFY(tm->Ais().Activated(257000101));

    // A click on a symbol of one picture (the layer's own toggle) selects
    // the row, and the other picture follows; the row selected before goes
    // back to sleep.
    tm->Ais().ToggleActivated(257000102);
    emit tm->AisTargetClicked(257000102);
    QCOMPARE(page->Selected(), 257000102u);
    QVERIFY(ppi->Ais().Activated(257000102));
    QVERIFY(!ppi->Ais().Activated(257000101));
    QVERIFY(!tm->Ais().Activated(257000101));
    // The target list is a single shared instance that outlives this test, so it is emptied here;
    // the page follows at the next update.
    tAisTargets::instance().Clear();
    m_window->AisWatch()->Update();
    QCOMPARE(page->Model()->rowCount(), 0);
}

QTEST_MAIN(tst_GUIDemo)
#include "tst_guidemo.moc"
