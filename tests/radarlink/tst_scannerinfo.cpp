/*
 * Feeds hand-made reports straight into the scanner panel and checks what it writes to the form
 * and to the shared radar status. No radar is connected: the update methods are called directly
 * with filled structs for properties, mode and setup. The tests also watch signals, because the
 * panel has to show a report without it looking like an operator's click or edit. The panel enters
 * itself in the shared status when built and has to be gone from it after its deletion.
 */
#include "cmdport/tRadarStatus.h"
#include "radarlink/tScannerInfo.h"
#include "FormSetup.h"
#include "ui_GUIDemo.h"

#include <QMainWindow>
#include <QtTest>

#include <cstring>

using namespace Vesmar::RadarSDK;

namespace {
// Copies text into a fixed field of 16-bit units. The field is zeroed first and at most units - 1
// characters are copied, so the text stays terminated: a field of 4 units takes 3 characters and a
// zero. The size counts units, not bytes.
void putUtf16(char16_t* field, int units, const QString& text)
{
    std::memset(field, 0, sizeof(char16_t) * size_t(units));
    for (int i = 0; i < text.size() && i < units - 1; ++i)
        field[i] = char16_t(text.at(i).unicode());
}
} // namespace

// Qt Test runs init and cleanup round each test function and also round each data row, so every
// row gets a new window, form and panel. A test cannot rely on widget contents left by an earlier
// one.
class tst_ScannerInfo : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void registersItselfForTheCommandPort();
    void propertiesFillTheInformation();
    void buildInfoWithoutSpace();
    void scannerTypeNames_data();
    void scannerTypeNames();
    void modeTable_data();
    void modeTable();
    void setupShowsRangeAndStoresRawLevels();
    void remoteKickWhileDisconnected();
    void rangeListFillsTheSpinBox();
    void rangeBoxFollowsTheRadarsRange();

private:
    QMainWindow* m_window = nullptr;
    Ui::GUIDemo* m_form = nullptr;
    tScannerInfo* m_panel = nullptr;
};

void tst_ScannerInfo::init()
{
    m_window = new QMainWindow;
    m_form = new Ui::GUIDemo;
    // This creates the widgets the form points to, so it has to come before the panel that is
    // given the form.
    setupGuiDemoForm(*m_form, m_window);
    m_panel = new tScannerInfo(m_form, m_window);
}

void tst_ScannerInfo::cleanup()
{
    delete m_window; // deletes the panel too
    delete m_form;
    // The status outlives the panel; a pointer left there would dangle.
    QCOMPARE(tRadarStatus::snapshot().scannerPanel, static_cast<QObject*>(nullptr));
}

void tst_ScannerInfo::registersItselfForTheCommandPort()
{
    QCOMPARE(tRadarStatus::snapshot().scannerPanel, static_cast<QObject*>(m_panel));
    QCOMPARE(m_form->comboScannerRange->count(), 24);
    QCOMPARE(m_form->comboScannerRange->itemText(3), QStringLiteral("1/24 Nm"));
    // The item data is the range in metres: the last of the 24 entries is 96 x 1852 = 177792.
    QCOMPARE(m_form->comboScannerRange->itemData(23).toInt(), 177792);
    // Only the shape of the version is checked, three numbers with dots, so another library
    // version still passes.
    QVERIFY(QRegularExpression("^\\d+\\.\\d+\\.\\d+$").match(m_form->labelSDKVersion->text()).hasMatch());
}

void tst_ScannerInfo::propertiesFillTheInformation()
{
    // High and low parts get different values, so a swapped pair would show: high 2 and low 4 must
    // read "2.4".
    tProperties p{};
    p.regVersionLow = 4;
    p.regVersionHigh = 2;
    p.gwVersionLow = 7;
    p.gwVersionHigh = 1;
    p.gwCompiled = 10;
    p.scannerBuild = 33;
    p.swBuild = 812;
    p.cycleCount = 123456;
    p.driverVersionHigh = 3;
    p.driverVersionLow = 9;
    p.scannerType = 7;
    p.operationHours = 4711;
    // The range is in decimetres, and a nautical mile is 18520 of them. The product is taken
    // first, giving 27780 or 1.5 miles; 3 / 2 on its own would be 1 in integers.
    p.maxRange_dm = 18520 * 3 / 2;
    p.scannerVersionHigh = 5;
    p.scannerVersionLow = 1;
    p.swVersionHigh = 4;
    p.swVersionLow = 2;
    putUtf16(p.buildDate, kBuildDateUnits, "Mar 14 2026");
    // The text is split at the spaces: the first word follows the build date, the second ends the
    // software version after 4.2 and build 812, and the rest is not shown.
    putUtf16(p.buildInfo, kBuildInfoUnits, "13:02:11 R7 extra");
    m_panel->UpdateProperties(p);
    QCOMPARE(m_form->editScannerType->text(), QStringLiteral("4kW Simulator"));
    QCOMPARE(m_form->labelVesRadarSWBuildDate->text(), QStringLiteral("Mar 14 2026 13:02:11"));
    QCOMPARE(m_form->labelVesRadarSWVersion->text(), QStringLiteral("4.2.812.R7"));
    QCOMPARE(m_form->labelDriverVersion->text(), QStringLiteral("3.9"));
    QCOMPARE(m_form->labelScannerSWVersion->text(), QStringLiteral("5.1-33"));
    QCOMPARE(m_form->labelMaxRange->text(), QStringLiteral("1.5 Nm"));
    QCOMPARE(m_form->labelOperationTime->text(), QStringLiteral("4711 h"));
    QCOMPARE(m_form->labelCycleCount->text(), QStringLiteral("123456"));
    QCOMPARE(m_form->labelRegVersion->text(), QStringLiteral("2.4"));
    QCOMPARE(m_form->labelGWVersion->text(), QStringLiteral("1.7"));
    // This one is shown in hexadecimal, so 10 becomes 0xA.
    QCOMPARE(m_form->labelGWCompiled->text(), QStringLiteral("0xA"));

    p.maxRange_dm = 18520;
    m_panel->UpdateProperties(p);
    // A whole number of miles is shown without a decimal part.
    QCOMPARE(m_form->labelMaxRange->text(), QStringLiteral("1 Nm"));
}

void tst_ScannerInfo::buildInfoWithoutSpace()
{
    tProperties p{};
    putUtf16(p.buildDate, kBuildDateUnits, "Jan 1 2026");
    putUtf16(p.buildInfo, kBuildInfoUnits, "nospace");
    m_panel->UpdateProperties(p);
    // With no second word the whole text still goes behind the date, and the version ends in
    // "Error" in place of the missing part.
    QCOMPARE(m_form->labelVesRadarSWBuildDate->text(), QStringLiteral("Jan 1 2026 nospace"));
    QVERIFY(m_form->labelVesRadarSWVersion->text().endsWith(".Error"));
}

void tst_ScannerInfo::scannerTypeNames_data()
{
    QTest::addColumn<uint>("type");
    QTest::addColumn<QString>("name");
    QTest::newRow("simulator") << 7u << "4kW Simulator";
    QTest::newRow("gateware test") << 8u << "GWTest";
    QTest::newRow("none") << 9u << "No Scanner";
    // The fallback name is made from the second argument, 99, and not from the unknown type 22.
    QTest::newRow("unknown") << 22u << "Type 99";
}

void tst_ScannerInfo::scannerTypeNames()
{
    QFETCH(uint, type);
    QTEST(tScannerInfo::ScannerTypeName(type, 99), "name");
    // Every known code has a name of its own.
    QSet<QString> names;
    for (uint t = 0; t <= 21; ++t)
        names.insert(tScannerInfo::ScannerTypeName(t, 99));
    // Codes 0 to 21 are 22 values and a set drops duplicates, so a smaller size would mean that
    // two codes share a name.
    QCOMPARE(names.size(), 22);
    QVERIFY(!names.contains("Type 99"));
}

void tst_ScannerInfo::modeTable_data()
{
    QTest::addColumn<uint>("state");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("power");
    QTest::addColumn<bool>("transmit");
    QTest::newRow("off") << 0u << "Off" << false << false;
    QTest::newRow("standby") << 1u << "Standby" << true << false;
    QTest::newRow("transmit") << 2u << "Transmit" << true << true;
    // Power is shown as on while the scanner warms up or is being detected, though it does not
    // transmit yet.
    QTest::newRow("warming") << 3u << "Warming up" << true << false;
    QTest::newRow("no scanner") << 4u << "No Scanner" << false << false;
    QTest::newRow("detecting") << 5u << "Detecting Scanner" << true << false;
    // Outside the table: text only, the boxes keep what they showed (transmit, from the row before).
    QTest::newRow("undefined") << 9u << "Undefined" << true << true;
}

void tst_ScannerInfo::modeTable()
{
    QFETCH(uint, state);
    // Start from the transmit row, so "unchanged" can be told apart.
    m_panel->UpdateMode(tMode{2, 0, 0});
    // Qt emits clicked for a click, not for setChecked. A count of zero shows that the report only
    // set the power box and did not act as the operator.
    QSignalSpy clicks(m_form->checkScannerPower, &QCheckBox::clicked);
    m_panel->UpdateMode(tMode{state, 0, 7});
    QTEST(m_form->editScannerState->text(), "text");
    QTEST(m_form->checkScannerPower->isChecked(), "power");
    QTEST(m_form->checkScannerTransmit->isChecked(), "transmit");
    QCOMPARE(m_form->editScannerTimeout->text(), QStringLiteral("7"));
    QCOMPARE(clicks.count(), 0);
    // A timeout of zero leaves the field empty instead of showing "0".
    m_panel->UpdateMode(tMode{state, 0, 0});
    QCOMPARE(m_form->editScannerTimeout->text(), QString());
}

void tst_ScannerInfo::setupShowsRangeAndStoresRawLevels()
{
    tSetup setup{};
    setup.range_dm = 290;
    setup.gainLevel = 200;
    setup.seaLevel = 10;
    setup.rainLevel = 20;
    setup.ftcLevel = 30;
    m_panel->UpdateSetup(setup);
    // 290 dm is 29 m. The form shows it with one decimal and a trailing space, while the status
    // below holds whole metres.
    QCOMPARE(m_form->editScannerRange->text(), QStringLiteral("29.0 m "));
    tRadarStatus s = tRadarStatus::snapshot();
    QCOMPARE(s.range, 29);
    QCOMPARE(s.gain, 200);
    QCOMPARE(s.sea, 10);
    QCOMPARE(s.rain, 20);
    QCOMPARE(s.ftc, 30);
    setup.range_dm = 18520;
    m_panel->UpdateSetup(setup);
    // The text stays in metres even at a full nautical mile.
    QCOMPARE(m_form->editScannerRange->text(), QStringLiteral("1852.0 m "));
}

void tst_ScannerInfo::remoteKickWhileDisconnected()
{
    // The box starts unchecked, so the first remote call is a real change. Box and status must
    // follow in both directions without a clicked signal.
    m_form->checkScannerKickRadar->setChecked(false);
    QSignalSpy clicks(m_form->checkScannerKickRadar, &QCheckBox::clicked);
    m_panel->ApplyKickRadarFromRemote(true);
    QVERIFY(m_form->checkScannerKickRadar->isChecked());
    QCOMPARE(tRadarStatus::snapshot().kick, 1);
    m_panel->ApplyKickRadarFromRemote(false);
    QVERIFY(!m_form->checkScannerKickRadar->isChecked());
    QCOMPARE(tRadarStatus::snapshot().kick, 0);
    QCOMPARE(clicks.count(), 0);
}

void tst_ScannerInfo::rangeListFillsTheSpinBox()
{
    QCOMPARE(m_form->spinScannerRange->value(), 29);
    // The index is set from code, which emits no activated signal, so the spin box has to follow
    // the change of index itself.
    m_form->comboScannerRange->setCurrentIndex(9);
    QCOMPARE(m_form->spinScannerRange->value(), 1852);
}

void tst_ScannerInfo::rangeBoxFollowsTheRadarsRange()
{
    // Ranges set elsewhere (the command port, the radar's own snapping) are
    // shown, each time the radar's range changes; the panel sends nothing.
    tSetup setup{};
    for (const int range_m : {5556, 1389, 926, 1000}) {
        setup.range_dm = uint32_t(range_m) * 10;
        m_panel->UpdateSetup(setup);
        QCOMPARE(m_form->spinScannerRange->value(), range_m);
        // findData gives -1 for a range the list does not have, and the list must then have no
        // current entry. Of these ranges 1000 m is such a case, and it comes last so that it can
        // be checked after the loop.
        const int index = m_form->comboScannerRange->findData(range_m);
        QCOMPARE(m_form->comboScannerRange->currentIndex(), index);
    }
    QCOMPARE(m_form->comboScannerRange->currentIndex(), -1); // 1000 m lies between two entries
    // A report that repeats the range leaves the operator's entry alone.
    QSignalSpy edits(m_form->spinScannerRange, qOverload<int>(&QSpinBox::valueChanged));
    // Signals are blocked so that entering 2000 neither reaches the panel nor counts in the spy.
    m_form->spinScannerRange->blockSignals(true);
    m_form->spinScannerRange->setValue(2000);
    m_form->spinScannerRange->blockSignals(false);
    // The struct still holds the 10000 dm of the last pass, so this repeats 1000 m: the box has to
    // keep 2000, with no change signalled.
    m_panel->UpdateSetup(setup);
    QCOMPARE(m_form->spinScannerRange->value(), 2000);
    QCOMPARE(edits.count(), 0);
}

QTEST_MAIN(tst_ScannerInfo)
#include "tst_scannerinfo.moc"
