// The installation tab driven through its widgets against a simulated open
// array radar (which has antenna types).
#include "tabs/tTabInstallation.h"
#include "ui_GUIDemo.h"
#include "TabTestSupport.h"

#include <QRVClient/QRVClient.h>

using namespace Vesmar::RadarSDK;

// These tests change the installation tab's widgets and check the request that reaches the
// simulated radar and the text the displays show once it reports back. The slots run in the order
// declared on one shared station, and values carry over from one to the next: the antenna type
// chosen in the request rows is what the factory defaults test starts from. A second client
// changes the radar from outside, both while the station is connected and while it is away. Much
// of what is checked is the conversion between the units on screen and the whole numbers in the
// requests.
class tst_TabInstallation : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void firstReportsMoveTheControlsSilently();
    void controlChangeSendsOneRequest_data();
    void controlChangeSendsOneRequest();
    void highSpeedCraftModeSendsOnlyOnAUserChoice();
    void laterReportMovesOnlyTheDisplays();
    void reconnectionMovesTheControlsAgain();
    void factoryDefaultsEchoTheAntennaType();

private:
    ConnectedStation* m_station = nullptr;
};

// Waits for reports and for feature limits separately, since both arrive after the connection and
// the first test reads them without polling.
void tst_TabInstallation::initTestCase()
{
    m_station = new ConnectedStation("radar serial=SIMR-0001 model=V6D streams=1 warmup=0 mode=standby\n"
                                     "discovery delay=0.05\n");
    QVERIFY(m_station->connect());
    Ui::GUIDemo* f = m_station->form();
    QTRY_COMPARE_WITH_TIMEOUT(f->editAntennaHeight->text(), QStringLiteral("8.000"), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(f->comboAntennaType->count(), 3, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(f->spinHSCraftRPM->maximum(), 60.0, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(f->editHSCraftRPM->text(), QStringLiteral("24.0"), 5000);
    m_station->shoot(f->tabInstallation, QStringLiteral("installation"));
}

void tst_TabInstallation::cleanupTestCase()
{
    delete m_station;
}

void tst_TabInstallation::firstReportsMoveTheControlsSilently()
{
    Ui::GUIDemo* f = m_station->form();
    QCOMPARE(f->spinAntennaHeight->value(), 8.0);
    // The slider counts tenths of a metre, so 8.0 m stands at 80.
    QCOMPARE(f->sliderAntennaHeight->value(), 80);
    // Reports of all zeros are shown too: the first of each kind after a
    // connection always reaches the tab.
    QCOMPARE(f->editParkPosition->text(), QStringLiteral("0.0"));
    QCOMPARE(f->editZeroBearing->text(), QStringLiteral("0.0"));
    QCOMPARE(f->editZeroRange->text(), QStringLiteral("0"));
    QCOMPARE(f->editHSCraftMode->text(), QStringLiteral("0"));
    // The radar's rpm limit lies within the range it offers (feature 35).
    QCOMPARE(f->editHSCraftRPM->text(), QStringLiteral("24.0"));
    QCOMPARE(f->spinHSCraftRPM->value(), 24.0);
    // The antenna types of the radar, the reported one current.
    QCOMPARE(f->comboAntennaType->itemText(0), QStringLiteral("3"));
    QCOMPARE(f->comboAntennaType->itemText(2), QStringLiteral("6"));
    // The box lists the radar's types by their numbers, so index 0 is the entry reading 3.
    QCOMPARE(f->comboAntennaType->currentIndex(), 0);
    QCOMPARE(f->editAntennaType->text(), QStringLiteral("3"));
    QVERIFY(f->comboAntennaType->isEnabled());
    // Ranges from the features: zero range up to 200 m in millimetres, on
    // the slider too; high-speed-craft rpm in tenths, as the radar gives it.
    QCOMPARE(f->spinZeroRange->maximum(), 200000);
    QCOMPARE(f->sliderZeroRange->maximum(), 200000);
    QVERIFY(f->spinZeroRange->isEnabled());
    QCOMPARE(f->spinHSCraftRPM->minimum(), 24.0);
    QCOMPARE(f->spinHSCraftRPM->maximum(), 60.0);
    QVERIFY(f->spinHSCraftRPM->isEnabled());
    QCOMPARE(m_station->log().take(), QStringList{QStringLiteral("QueryAll()")});
}

// The displays have fixed decimals, so 180 is shown as 180.0, while the requests carry whole
// numbers in smaller units: lengths in millimetres, the zero bearing and the rpm in tenths.
void tst_TabInstallation::controlChangeSendsOneRequest_data()
{
    addRequestColumns();
    QTest::newRow("park") << "spinParkPosition" << 180.0 << "SetParkPosition(180)" << "editParkPosition" << "180.0";
    QTest::newRow("height") << "spinAntennaHeight" << 12.345 << "SetAntennaHeight(12345)" << "editAntennaHeight"
                            << "12.345";
    // Both offsets travel in one request, so changing one sends the other's current value along,
    // here 0 for x.
    QTest::newRow("y offset") << "spinAntennaYOffset" << -2.5 << "SetAntennaOffsets(0,-2500)" << "editAntennaYOffset"
                              << "-2.500";
    // A value whose binary product with 1000 falls just short of the whole number.
    QTest::newRow("x offset") << "spinAntennaXOffset" << 65.526 << "SetAntennaOffsets(65526,-2500)"
                              << "editAntennaXOffset" << "65.526";
    QTest::newRow("zero range") << "spinZeroRange" << 100.0 << "SetZeroRangeOffset(100)" << "editZeroRange" << "100";
    QTest::newRow("zero bearing") << "spinZeroBearing" << 12.3 << "SetZeroBearingOffset(123)" << "editZeroBearing"
                                  << "12.3";
    // The request carries the index, 2, while the display shows the type at that index, 6.
    QTest::newRow("antenna type") << "comboAntennaType" << 2.0 << "SetAntennaType(2)" << "editAntennaType" << "6";
    QTest::newRow("hs rpm") << "spinHSCraftRPM" << 24.5 << "SetHighSpeedCraftRPM(245)" << "editHSCraftRPM" << "24.5";
}

void tst_TabInstallation::controlChangeSendsOneRequest()
{
    VERIFY_ONE_REQUEST_ROW(*m_station, m_station->form()->tabInstallation);
}

// This box sends on the signal Qt gives for a choice by the user, not on every change of index, so
// setting the index from code must leave the log empty.
void tst_TabInstallation::highSpeedCraftModeSendsOnlyOnAUserChoice()
{
    Ui::GUIDemo* f = m_station->form();
    m_station->log().take();
    f->comboHSCraftMode->setCurrentIndex(2);
    QCOMPARE(m_station->log().take(), QStringList());
    // Going back to the first entry lets one press of the Down key land on index 1. This step is
    // made from code too and must add nothing to the log.
    f->comboHSCraftMode->setCurrentIndex(0);
    QTest::keyClick(f->comboHSCraftMode, Qt::Key_Down);
    QCOMPARE(f->comboHSCraftMode->currentIndex(), 1);
    QCOMPARE(m_station->log().take(), QStringList{QStringLiteral("SetHighSpeedCraftMode(1)")});
    QTRY_COMPARE_WITH_TIMEOUT(f->editHSCraftMode->text(), QStringLiteral("1"), 3000);
}

// Unlike the mode boxes of the image tab, the high-speed-craft box keeps the operator's choice
// when a later report brings another mode.
void tst_TabInstallation::laterReportMovesOnlyTheDisplays()
{
    Ui::GUIDemo* f = m_station->form();
    tImageClient other;
    QCOMPARE(int(other.Connect("SIMR-0001", 0)), int(EOK));
    m_station->log().take();
    other.SetHighSpeedCraftMode(EHSCraftMinRPM);
    other.SetHighSpeedCraftRPM(300);
    other.SetAntennaHeight(9500);
    QTRY_COMPARE_WITH_TIMEOUT(f->editHSCraftRPM->text(), QStringLiteral("30.0"), 3000);
    QTRY_COMPARE_WITH_TIMEOUT(f->editHSCraftMode->text(), QStringLiteral("2"), 3000);
    QTRY_COMPARE_WITH_TIMEOUT(f->editAntennaHeight->text(), QStringLiteral("9.500"), 3000);
    // The 24.5 and the 12.345 below were left by the request rows, and index 1 by the key press in
    // the test before.
    QCOMPARE(f->spinHSCraftRPM->value(), 24.5);
    QCOMPARE(f->comboHSCraftMode->currentIndex(), 1);
    QCOMPARE(f->spinAntennaHeight->value(), 12.345);
    // These are the other client's three requests; anything more would have come from the tab.
    QCOMPARE(m_station->log().take(),
             (QStringList{"SetHighSpeedCraftMode(2)", "SetHighSpeedCraftRPM(300)", "SetAntennaHeight(9500)"}));
    other.Disconnect();
}

void tst_TabInstallation::reconnectionMovesTheControlsAgain()
{
    Ui::GUIDemo* f = m_station->form();
    m_station->disconnect();
    QVERIFY(!f->tabInstallation->isEnabled());
    // Values changed while the station was away.
    tImageClient other;
    QCOMPARE(int(other.Connect("SIMR-0001", 0)), int(EOK));
    other.SetHighSpeedCraftRPM(350);
    other.SetAntennaHeight(9750);
    other.Disconnect();
    QVERIFY(m_station->connect());
    QTRY_COMPARE_WITH_TIMEOUT(f->spinHSCraftRPM->value(), 35.0, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(f->spinAntennaHeight->value(), 9.75, 5000);
    // Mode 2 was set by the other client in the test before and only now reaches the box, with the
    // first report of the new connection.
    QCOMPARE(f->comboHSCraftMode->currentIndex(), 2);
    // The log was not emptied at the start, so it holds the two changes made while the station was
    // away, followed by the connection's query.
    QCOMPARE(m_station->log().take(),
             (QStringList{"SetHighSpeedCraftRPM(350)", "SetAntennaHeight(9750)", "QueryAll()"}));
}

// The reset changes the antenna type on the radar, and the report of it moves the combo box, which
// then sends its new index.
void tst_TabInstallation::factoryDefaultsEchoTheAntennaType()
{
    Ui::GUIDemo* f = m_station->form();
    // The box must not be at index 0 beforehand, or the reported type would not change it and no
    // echo would follow.
    QCOMPARE(f->comboAntennaType->currentIndex(), 2);
    m_station->log().take();
    f->pushFactoryDefaults->click();
    // Taken before any report is awaited, so the reset and the echo are checked apart.
    QCOMPARE(m_station->log().take(), QStringList{QStringLiteral("SetToFactoryDefaults()")});
    QTRY_COMPARE_WITH_TIMEOUT(f->editAntennaHeight->text(), QStringLiteral("8.000"), 3000);
    QTRY_COMPARE_WITH_TIMEOUT(f->editAntennaType->text(), QStringLiteral("3"), 3000);
    // Choosing the reported type in the combo box is echoed to the radar.
    QCOMPARE(f->comboAntennaType->currentIndex(), 0);
    QCOMPARE(m_station->log().take(), QStringList{QStringLiteral("SetAntennaType(0)")});
}

// The moc include that follows is needed because the Q_OBJECT class is declared in this source
// file and not in a header.
QTEST_MAIN(tst_TabInstallation)
#include "tst_tabinstallation.moc"
