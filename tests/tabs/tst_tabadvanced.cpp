// The advanced tab driven through its widgets against a simulated magnetron
// radar (which has digital pots).
#include "tabs/tTabAdvanced.h"
#include "ui_GUIDemo.h"
#include "TabTestSupport.h"

#include <QRVClient/QRVClient.h>

using namespace Vesmar::RadarSDK;

// Drives the tab's controls and checks both the request each one sends and what the radar's report
// then shows. All slots share one connected station and run in the order declared, and the radar
// keeps its settings between them: the rates and trims set by the table rows are what the later
// slots expect to find. The first report of a connection moves the controls, and later ones move
// the displays. The last slots bypass the radar and hand pot data straight to the tab.
class tst_TabAdvanced : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void firstReportsMoveTheControlsSilently();
    void controlChangeSendsOneRequest_data();
    void controlChangeSendsOneRequest();
    void laterReportMovesOnlyTheDisplays();
    void reconnectionTruncatesTheRates();
    void potBytesAreSigned_data();
    void potBytesAreSigned();

private:
    ConnectedStation* m_station = nullptr;
};

void tst_TabAdvanced::initTestCase()
{
    m_station = new ConnectedStation("radar serial=SIMR-0001 model=V4 warmup=0 mode=standby\n"
                                     "discovery delay=0.05\n");
    QVERIFY(m_station->connect());
    Ui::GUIDemo* f = m_station->form();
    // Connecting returns before the settings have arrived. Waiting for the aperture, the tune
    // indicator and the enabled pots group lets the following slots read settled values without
    // waits of their own.
    QTRY_COMPARE_WITH_TIMEOUT(f->editVideoAperture->text(), QStringLiteral("25.000"), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(f->editPotsTuneIndicator->text(), QStringLiteral("32"), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(f->groupSettingsPots->isEnabled(), 5000);
    m_station->shoot(f->tabAdvanced, QStringLiteral("advanced"));
}

void tst_TabAdvanced::cleanupTestCase()
{
    delete m_station;
}

void tst_TabAdvanced::firstReportsMoveTheControlsSilently()
{
    Ui::GUIDemo* f = m_station->form();
    QCOMPARE(f->spinRangeRate->value(), 30);
    QCOMPARE(f->sliderRangeRate->value(), 30);
    QCOMPARE(f->spinSeaRate1->value(), 10);
    QCOMPARE(f->spinSeaRate2->value(), 20);
    QCOMPARE(f->spinUserMinSNR->value(), 3.0);
    QCOMPARE(f->spinVideoAperture->value(), 25.0);
    QCOMPARE(f->editRangeRate->text(), QStringLiteral("30"));
    QCOMPARE(f->editRangeTrim->text(), QStringLiteral("0.000"));
    QCOMPARE(f->editRangeRate->toolTip(), QStringLiteral("dB/dec"));
    QVERIFY(!f->pushPotsFactorySetup->isEnabled());
    QVERIFY(f->pushPotsTuneOffsetUp->autoRepeat());
    // This is the first take, so it covers everything since the window was built. A control that
    // echoed its first report would add a Set line here.
    QCOMPARE(m_station->log().take(), QStringList{QStringLiteral("QueryAll()")});
}

void tst_TabAdvanced::controlChangeSendsOneRequest_data()
{
    // A spin box set to the value it already holds emits no change and sends nothing, so each
    // value must differ from the current one, such as range rate 40 against the initial 30.
    addRequestColumns();
    QTest::newRow("range trim") << "spinRangeTrim" << 12.5 << "SetRangeSTCTrim(12.5)" << "editRangeTrim" << "12.500";
    QTest::newRow("range rate") << "spinRangeRate" << 40.0 << "SetRangeSTCRate(40)" << "editRangeRate" << "40";
    QTest::newRow("sea trim") << "spinSeaTrim" << -3.25 << "SetSeaSTCTrim(-3.25)" << "editSeaTrim" << "-3.250";
    QTest::newRow("sea rate 1") << "spinSeaRate1" << 15.0 << "SetSeaSTCRate1(15)" << "editSeaRate1" << "15";
    QTest::newRow("sea rate 2") << "spinSeaRate2" << 25.0 << "SetSeaSTCRate2(25)" << "editSeaRate2" << "25";
    QTest::newRow("rain trim") << "spinRainTrim" << 1.5 << "SetRainSTCTrim(1.5)" << "editRainTrim" << "1.500";
    QTest::newRow("rain rate") << "spinRainRate" << 12.0 << "SetRainSTCRate(12)" << "editRainRate" << "12";
    QTest::newRow("min snr") << "spinUserMinSNR" << 4.5 << "SetUserMinSNR(4.5)" << "editUserMinSNR" << "4.500";
    QTest::newRow("aperture") << "spinVideoAperture" << 30.0 << "SetVideoAperture(30)" << "editVideoAperture" << "30.000";
    // For buttons the value column is ignored: the control is clicked. The box starts unchecked,
    // so the click asks for 1, and laterReportMovesOnlyTheDisplays relies on it staying on.
    QTest::newRow("bang") << "checkMainBangSuppression" << 0.0 << "SetMainBangSuppression(1)" << "" << "";
    QTest::newRow("offset up") << "pushPotsTuneOffsetUp" << 0.0 << "SetSRTConfigurationAdjustments(3,1)"
                               << "editPotsTuneOffset" << "1";
    QTest::newRow("amplitude down") << "pushPotsPreSTCAmpDown" << 0.0 << "SetSRTConfigurationAdjustments(0,-1)"
                                    << "editPotsPreSTCAmp" << "-1";
    QTest::newRow("slope up") << "pushPotsPreSTCSlopeUp" << 0.0 << "SetSRTConfigurationAdjustments(1,1)"
                              << "editPotsPreSTCSlope" << "1";
    // The indicator starts at 32, as initTestCase waited for, so one step down shows 31.
    QTest::newRow("indication down") << "pushPotsTuneIndicatorDown" << 0.0 << "SetSRTConfigurationAdjustments(2,-1)"
                                     << "editPotsTuneIndicator" << "31";
    // Must follow the amplitude row, which expects -1 from a start at 0; the automatic setup moves
    // the amplitude to 12.
    QTest::newRow("auto") << "pushPotsAutoSetup" << 0.0 << "SetSRTAutoConfiguration()" << "editPotsPreSTCAmp" << "12";
    QTest::newRow("query") << "pushPotsQuery" << 0.0 << "QuerySRTConfiguration()" << "" << "";
}

void tst_TabAdvanced::controlChangeSendsOneRequest()
{
    VERIFY_ONE_REQUEST_ROW(*m_station, m_station->form()->tabAdvanced);
}

void tst_TabAdvanced::laterReportMovesOnlyTheDisplays()
{
    Ui::GUIDemo* f = m_station->form();
    tImageClient other;
    QCOMPARE(int(other.Connect("SIMR-0001", 0)), int(EOK));
    // Drops whatever the second connection logged. Both clients write to the same request log.
    m_station->log().take();
    other.SetRangeSTCRate(12.7f);
    other.SetMainBangSuppression(false);
    QTRY_COMPARE_WITH_TIMEOUT(f->editRangeRate->text(), QStringLiteral("12.7"), 3000);
    QTRY_VERIFY_WITH_TIMEOUT(!f->checkMainBangSuppression->isChecked(), 3000);
    // The spin box keeps the 40 from the range rate row although the display already shows 12.7,
    // so a report cannot overwrite what the operator entered.
    QCOMPARE(f->spinRangeRate->value(), 40);
    // Only the second client's two requests: the check box followed the report without sending it
    // back.
    QCOMPARE(m_station->log().take(), (QStringList{"SetRangeSTCRate(12.7)", "SetMainBangSuppression(0)"}));
    other.Disconnect();
}

void tst_TabAdvanced::reconnectionTruncatesTheRates()
{
    Ui::GUIDemo* f = m_station->form();
    m_station->disconnect();
    QVERIFY(!f->tabAdvanced->isEnabled());
    QVERIFY(m_station->connect());
    // A new connection moves the controls again. The integer spin box takes 12.7 as 12, where
    // rounding would give 13.
    QTRY_COMPARE_WITH_TIMEOUT(f->spinRangeRate->value(), 12, 5000);
    QCOMPARE(f->spinRangeTrim->value(), 12.5);
    QCOMPARE(m_station->log().take(), QStringList{QStringLiteral("QueryAll()")});
}

void tst_TabAdvanced::potBytesAreSigned_data()
{
    QTest::addColumn<uint>("value");
    QTest::addColumn<QStringList>("shown");
    // The lowest byte comes first in the list: 0x80 is -128 for the amplitude, 0xFE is -2 for the
    // slope, 0x05 is 5 for the indicator and 0xFF is -1 for the offset. Read as unsigned, the
    // first would show 128.
    QTest::newRow("extremes") << 0xFF05FE80u << QStringList{"-128", "-2", "5", "-1"};
    QTest::newRow("positive") << 0x7F01020Cu << QStringList{"12", "2", "1", "127"};
}

void tst_TabAdvanced::potBytesAreSigned()
{
    QFETCH(uint, value);
    QFETCH(QStringList, shown);
    tSRTData::tPtr srt(new tSRTData);
    srt->value = value;
    // Called directly, so the fields are compared at once, with no wait for a radar report.
    m_station->window()->TabAdvanced()->UpdateSRTConfiguration(srt);
    Ui::GUIDemo* f = m_station->form();
    QCOMPARE((QStringList{f->editPotsPreSTCAmp->text(), f->editPotsPreSTCSlope->text(), f->editPotsTuneIndicator->text(),
                          f->editPotsTuneOffset->text()}),
             shown);
}

QTEST_MAIN(tst_TabAdvanced)
#include "tst_tabadvanced.moc"
