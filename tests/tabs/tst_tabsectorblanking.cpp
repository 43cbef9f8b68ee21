// The sector-blanking tab driven through its widgets against a simulated
// radar that offers four blanking sectors.
#include "tabs/tTabSectorBlanking.h"
#include "ui_GUIDemo.h"
#include "TabTestSupport.h"

#include <QGroupBox>
#include <QRVClient/QRVClient.h>

using namespace Vesmar::RadarSDK;

// Works the page's check boxes and spin boxes and compares the logged requests, the angle fields
// and the zone overlays with the state the simulated radar should then hold. One station,
// connected in initTestCase(), serves the whole class, so the radar's sectors carry over from test
// to test. The slots therefore rely on running in declared order: controlChangeSendsOneRequest()
// leaves typed values behind, laterReportMovesOnlyTheDisplaysAndTheOverlay() changes the radar
// from a second client, and the edit and reconnection tests build on both. angleNormalisation()
// stands apart and calls the page's static conversions directly.
class tst_TabSectorBlanking : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void firstReportMovesTheControlsSilently();
    void sectorCountEnablesTheGroups();
    void controlChangeSendsOneRequest_data();
    void controlChangeSendsOneRequest();
    void laterReportMovesOnlyTheDisplaysAndTheOverlay();
    void editSendsTheRadarsOtherAngle_data();
    void editSendsTheRadarsOtherAngle();
    void disconnectionDisablesThePage();
    void angleNormalisation_data();
    void angleNormalisation();

private:
    // The index is an overlay entry, not a sector number: the tests below find sector 0 in entry 2
    // and sector 1 in entry 3.
    const tZoneOverlay& overlay(int entry) const { return m_station->window()->ZoneOverlays()[size_t(entry)]; }
    ConnectedStation* m_station = nullptr;
};

void tst_TabSectorBlanking::initTestCase()
{
    m_station = new ConnectedStation("radar serial=SIMR-0001 model=V6D streams=1 warmup=0 mode=standby "
                                     "feature=16:3:4\n"
                                     "discovery delay=0.05\n");
    QVERIFY(!m_station->form()->tabSectorBlanking->isEnabled());
    QVERIFY(m_station->connect());
    QVERIFY(m_station->form()->tabSectorBlanking->isEnabled());
    // Sector 3 is the last one the radar reports, so once its end angle is shown the first report
    // has arrived and the tests can read the fields without waiting.
    QTRY_COMPARE_WITH_TIMEOUT(m_station->form()->editSector3End->text(), QStringLiteral("0.0"), 5000);
}

void tst_TabSectorBlanking::cleanupTestCase()
{
    delete m_station;
}

void tst_TabSectorBlanking::firstReportMovesTheControlsSilently()
{
    Ui::GUIDemo* f = m_station->form();
    QCOMPARE(f->editSector0Start->text(), QStringLiteral("0.0"));
    QVERIFY(!f->checkSector0Enabled->isChecked());
    // Only four sectors reported: the last two keep their empty fields.
    QCOMPARE(f->editSector4Start->text(), QString());
    // Filling the controls from the report must not look like an operator's edit: a request echoed
    // back by the page would stand in the log after the connection's query.
    QCOMPARE(m_station->log().take(), QStringList{QStringLiteral("QueryAll()")});
}

void tst_TabSectorBlanking::sectorCountEnablesTheGroups()
{
    Ui::GUIDemo* f = m_station->form();
    const QList<QGroupBox*> groups{f->groupSector0, f->groupSector1, f->groupSector2,
                                   f->groupSector3, f->groupSector4, f->groupSector5};
    for (int k = 0; k < groups.size(); ++k)
        QCOMPARE(groups[k]->isEnabled(), k < 4);
}

// The rows are cumulative, because a request carries the whole sector: index, enabled, start and
// end in tenths of a degree. Typing -10.0 sends 3500, and the "end" row still expects that 3500
// and the 1 set by "enable". Reordering or removing a row changes what the later rows of the same
// sector must expect.
void tst_TabSectorBlanking::controlChangeSendsOneRequest_data()
{
    addRequestColumns();
    QTest::newRow("enable") << "checkSector0Enabled" << 0.0 << "SetSectorBlankingSetup(0,1,0,0)" << "" << "";
    QTest::newRow("negative start") << "spinSector0Start" << -10.0 << "SetSectorBlankingSetup(0,1,3500,0)"
                                    << "editSector0Start" << "350.0";
    QTest::newRow("end") << "spinSector0End" << 30.0 << "SetSectorBlankingSetup(0,1,3500,300)" << "editSector0End"
                         << "30.0";
    QTest::newRow("full turn") << "spinSector1Start" << 360.0 << "SetSectorBlankingSetup(1,0,0,0)" << "" << "";
    QTest::newRow("tenths") << "spinSector2End" << 123.4 << "SetSectorBlankingSetup(2,0,0,1234)" << "editSector2End"
                            << "123.4";
    QTest::newRow("half a degree back") << "spinSector3Start" << -0.5 << "SetSectorBlankingSetup(3,0,3595,0)"
                                        << "editSector3Start" << "359.5";
}

void tst_TabSectorBlanking::controlChangeSendsOneRequest()
{
    VERIFY_ONE_REQUEST_ROW(*m_station, m_station->form()->tabSectorBlanking);
    QFETCH(QString, control);
    // Checked in this row because sector 0 is by now enabled and has both its angles. The overlay
    // holds whole degrees, so 3500 and 300 tenths appear as 350 and 30, and a start above the end
    // means the sector runs through north.
    if (control == QLatin1String("spinSector0End")) {
        // The enabled sector from 350 to 30 degrees is shaded.
        QCOMPARE(overlay(2).enabled, uint8_t(1));
        QCOMPARE(overlay(2).startAngle, uint16_t(350));
        QCOMPARE(overlay(2).endAngle, uint16_t(30));
        QCOMPARE(overlay(2).rangeEnd, 100000000u);
        m_station->shoot(m_station->form()->tabSectorBlanking, QStringLiteral("sectorblanking"));
    }
}

void tst_TabSectorBlanking::laterReportMovesOnlyTheDisplaysAndTheOverlay()
{
    Ui::GUIDemo* f = m_station->form();
    // A second client on the same radar, so that the reports come from changes the page did not
    // make itself.
    tImageClient other;
    QCOMPARE(int(other.Connect("SIMR-0001", 0)), int(EOK));
    // Empties the log, so that the comparison at the end sees only what is sent from here on.
    m_station->log().take();
    other.SetSectorBlankingSetup(0, true, 3550, 100);
    other.SetSectorBlankingSetup(1, true, 900, 1800);
    QTRY_COMPARE_WITH_TIMEOUT(f->editSector0Start->text(), QStringLiteral("355.0"), 3000);
    QTRY_COMPARE_WITH_TIMEOUT(f->editSector1End->text(), QStringLiteral("180.0"), 3000);
    QCOMPARE(f->editSector0End->text(), QStringLiteral("10.0"));
    // The spin box keeps the typed -10.0 while the field beside it already shows the radar's
    // 355.0; a later report must not overwrite an operator's input.
    QCOMPARE(f->spinSector0Start->value(), -10.0);
    // The check box does follow the report: sector 1 was still off in the earlier requests.
    QVERIFY(f->checkSector1Enabled->isChecked());
    QCOMPARE(overlay(2).startAngle, uint16_t(355));
    QCOMPARE(overlay(2).endAngle, uint16_t(10));
    QCOMPARE(overlay(3).enabled, uint8_t(1));
    QCOMPARE(overlay(3).startAngle, uint16_t(90));
    // The log also holds the other client's requests. Exactly these two means that the page
    // answered neither report with a request of its own.
    QCOMPARE(m_station->log().take(),
             (QStringList{"SetSectorBlankingSetup(0,1,3550,100)", "SetSectorBlankingSetup(1,1,900,1800)"}));
    other.Disconnect();
}

void tst_TabSectorBlanking::editSendsTheRadarsOtherAngle_data()
{
    // The radar has sector 0 at 355..10 and sector 1 at 90..180 (set by the
    // other station above); the spin boxes still show what was typed before.
    addRequestColumns();
    // The unchanged angle comes from the radar's last report: the start is sent as 3550, not as
    // the 3500 that the spin box's -10.0 would give.
    QTest::newRow("end of 0") << "spinSector0End" << 20.0 << "SetSectorBlankingSetup(0,1,3550,200)" << "editSector0End"
                              << "20.0";
    QTest::newRow("start of 1") << "spinSector1Start" << 100.0 << "SetSectorBlankingSetup(1,1,1000,1800)"
                                << "editSector1Start" << "100.0";
    // The start of 1000 comes from the row above and the end of 1800 from the other client, so
    // this row has to stay last.
    QTest::newRow("switch 1 off") << "checkSector1Enabled" << 0.0 << "SetSectorBlankingSetup(1,0,1000,1800)"
                                  << "editSector1End" << "180.0";
}

void tst_TabSectorBlanking::editSendsTheRadarsOtherAngle()
{
    VERIFY_ONE_REQUEST_ROW(*m_station, m_station->form()->tabSectorBlanking);
}

void tst_TabSectorBlanking::disconnectionDisablesThePage()
{
    m_station->disconnect();
    QVERIFY(!m_station->form()->tabSectorBlanking->isEnabled());
    QVERIFY(m_station->connect());
    // The first report after a connection moves the spin boxes again.
    QTRY_COMPARE_WITH_TIMEOUT(m_station->form()->spinSector0Start->value(), 355.0, 5000);
    // Nobody typed this 180.0; it was set by the other client and reaches the spin box only
    // through the new connection's first report.
    QCOMPARE(m_station->form()->spinSector1End->value(), 180.0);
    QCOMPARE(m_station->form()->spinSector1Start->value(), 100.0);
}

void tst_TabSectorBlanking::angleNormalisation_data()
{
    QTest::addColumn<double>("degrees");
    QTest::addColumn<int>("tenths");
    QTest::addColumn<int>("whole");
    QTest::newRow("zero") << 0.0 << 0 << 0;
    QTest::newRow("minus ten") << -10.0 << 3500 << 350;
    QTest::newRow("full turn") << 360.0 << 0 << 0;
    QTest::newRow("minus full turn") << -360.0 << 0 << 0;
    // The fraction is dropped, not rounded: 3599.5 tenths rounded up would give 3600, which is
    // outside the range 0 to 3599.
    QTest::newRow("fraction") << 359.95 << 3599 << 359;
    // Dropping the fraction comes before wrapping: -0.5 tenths becomes 0, whereas adding the full
    // turn first would give 3599. In the same way -12.3 gives -123 and then 3477 tenths, and -12
    // and then 348 whole degrees.
    QTest::newRow("small negative") << -0.05 << 0 << 0;
    QTest::newRow("negative fraction") << -12.3 << 3477 << 348;
}

void tst_TabSectorBlanking::angleNormalisation()
{
    QFETCH(double, degrees);
    QFETCH(int, tenths);
    QFETCH(int, whole);
    QCOMPARE(int(tTabSectorBlanking::AngleTenths(degrees)), tenths);
    QCOMPARE(int(tTabSectorBlanking::AngleDegrees(degrees)), whole);
}

QTEST_MAIN(tst_TabSectorBlanking)
#include "tst_tabsectorblanking.moc"
