// The features page: every row format against records made for the case, and
// the rows of a connected simulated radar as its feature manager reports them.
#include "radarlink/GUIDemo.h"
#include "tabs/tTabFeatures.h"
#include "ui_GUIDemo.h"
#include "GuiTestSupport.h"
#include "TabTestSupport.h"
#include "TestDataRoot.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QtTest>

#include <cstring>

using namespace Vesmar::RadarSDK;

// Lets a tFeature travel in a QVariant, which the "record" column and its QFETCH need. The macro
// has to stand at global scope, hence the qualified name.
Q_DECLARE_METATYPE(Vesmar::RadarSDK::tFeature)

namespace {

// Clears the whole record first, so whatever a test case does not set reads as zero. The bytes
// fill the payload from its start without a bounds check, so the list must not be longer than the
// payload.
tFeature Record(uint32_t state, std::initializer_list<uint8_t> payload = {})
{
    tFeature f;
    std::memset(&f, 0, sizeof f);
    f.state = state;
    int i = 0;
    for (uint8_t b : payload)
        f.payload[i++] = b;
    return f;
}

// maxLevel is the number of the highest level, not a count: 2 means levels 0, 1 and 2, shown as
// "[3]". Bit n of the mask stands for level n, and only the masked formats look at it.
tFeature Levels(uint32_t state, uint8_t maxLevel, uint32_t mask = 0)
{
    tFeature f = Record(state);
    f.levels.maxLevel = maxLevel;
    f.levels.levelMask = mask;
    return f;
}

tFeature Range32(uint32_t state, uint32_t lo, uint32_t hi)
{
    tFeature f = Record(state);
    f.range32.min = lo;
    f.range32.max = hi;
    return f;
}

tFeature Range16(uint32_t state, uint16_t lo, uint16_t hi)
{
    tFeature f = Record(state);
    f.range16.min = lo;
    f.range16.max = hi;
    return f;
}

} // namespace

// The first three slots call the static FormatRow() on hand-made records and need no window. The
// last two connect a real window to simulated radars and read the widgets. Nothing is shared
// between slots, so each can run alone.
class tst_TabFeatures : public QObject
{
    Q_OBJECT
private slots:
    void rowFormats_data();
    void rowFormats();
    void featuresWithoutRowAreIgnored();
    void simulatedRadarFillsTheRows();
    void pagesReadAFeatureInOneUnit_data();
    void pagesReadAFeatureInOneUnit();
};

// The feature number selects the format and the state drives the box: 3 checks it, 2 clears it, 1
// half-checks it except for plain levels, and 0 clears it and replaces the text with "NOT
// supported".
void tst_TabFeatures::rowFormats_data()
{
    QTest::addColumn<uint32_t>("feature");
    QTest::addColumn<tFeature>("record");
    QTest::addColumn<Qt::CheckState>("check");
    QTest::addColumn<QString>("text");

    // Levels (plain rule: only state 3 checks the box).
    QTest::newRow("levels 3") << 4u << Levels(3, 2) << Qt::Checked << "[3] Off|Low|High";
    QTest::newRow("levels 6") << 3u << Levels(2, 5) << Qt::Unchecked << "[6] Off|Low|Med-Low|Medium|Med-High|High";
    // With no names for eight levels, the count is still shown, followed by nothing but the space.
    QTest::newRow("levels 8 have no names") << 4u << Levels(3, 7) << Qt::Checked << "[8] ";
    // State 1 would half-check a masked or state row; a plain level row stays unchecked.
    QTest::newRow("levels restricted stay unchecked") << 4u << Levels(1, 1) << Qt::Unchecked << "[2] Off|On";
    QTest::newRow("levels fixed names") << 18u << Levels(3, 2) << Qt::Checked << "[3] Off|Both|Approaching";
    // The fixed names are cut to the number of levels, here two.
    QTest::newRow("levels fixed names, fewer levels") << 6u << Levels(3, 1) << Qt::Checked << "[2] Calm|Moderate";
    // Masked levels (tri-state).
    // The high-speed craft modes by the Installation page's names.
    QTest::newRow("masked gap") << 20u << Levels(3, 2, 5) << Qt::Checked << "[3] Off||Min RPM";
    // Mask 8 is bit 3, above the highest level 2. No level can be named, so the mask itself
    // appears as six hex digits.
    QTest::newRow("masked beyond levels") << 20u << Levels(3, 2, 8) << Qt::Checked << "[3] 0x000008";
    QTest::newRow("masked empty") << 21u << Levels(2, 1, 0) << Qt::Unchecked << "[2] ";
    // Mask 3 has bits 0 and 1. The missing level 2 comes after the last one present, so it leaves
    // no trailing separator, though the count still says 3.
    QTest::newRow("masked restricted") << 17u << Levels(1, 2, 3) << Qt::PartiallyChecked << "[3] Off|TxRxLoss";
    // Mask 0x81 has bits 0 and 7. Both exist without a name and show as "?", with seven separators
    // for the steps between them.
    QTest::newRow("masked unnamed level") << 23u << Levels(3, 7, 0x81) << Qt::Checked << "[8] ?|||||||?";
    QTest::newRow("masked fixed names") << 59u << Levels(3, 2, 6) << Qt::Checked << "[3] |Radar|App";
    // Byte range, sea limits.
    QTest::newRow("byte range") << 9u << Record(3, {0, 255}) << Qt::Checked << "0 - 255";
    // The automatic limits are signed: -20 is stored as the byte 236 and must be read back as -20.
    // The first pair is unsigned and can reach 255.
    QTest::newRow("sea limits with auto") << 15u << Record(3, {0, 100, uint8_t(-20), 20}) << Qt::Checked
                                          << "0 - 100, auto -20 - 20";
    // Two zero automatic limits mean there are none, and that part of the text is dropped.
    QTest::newRow("sea limits without auto") << 15u << Record(1, {0, 100, 0, 0}) << Qt::PartiallyChecked
                                             << "0 - 100";
    // Range limits in decimetres.
    QTest::newRow("range limits") << 11u << Range32(3, 50, 1000000) << Qt::Checked
                                  << "5.0 - 100000.0 m   (0.00 - 54.00 Nm)";
    QTest::newRow("sector count") << 16u << Record(3, {6}) << Qt::Checked << "6 sectors";
    // Doppler threshold in cm/s; 15 m/s is 29.16 kn.
    QTest::newRow("doppler threshold") << 19u << Range16(3, 50, 1500) << Qt::Checked
                                       << "0.50 - 15.00 m/s   (29.16 kn)";
    // Use modes: bits 0..10 only.
    tFeature useModes = Record(3);
    // 0x053F sets bits 0 to 5, 8 and 10, which give the eight names. Bit 11 (0x800) must add
    // nothing. Unlike masked levels, the unset bits 6, 7 and 9 leave no empty places.
    useModes.value32 = 0x053F | 0x800;
    QTest::newRow("use modes") << 2u << useModes << Qt::Checked
                               << "Manual|Harbour|Offshore|Buoy|Weather|Bird|Doppler|Bird+";
    QTest::newRow("use modes none") << 2u << Record(2) << Qt::Unchecked << "";
    // Limit and Range with decimals and units.
    tFeature zeroRange = Record(3);
    // Stored in millimetres: 1500 becomes 1.500 m.
    zeroRange.value32 = 1500;
    QTest::newRow("limit 3 decimals") << 26u << zeroRange << Qt::Checked << "limit 1.500 m";
    tFeature name = Record(1);
    name.value16 = 16;
    // A feature without a unit keeps the space that would precede it, so the expected text ends in
    // a blank.
    QTest::newRow("limit no unit") << 33u << name << Qt::PartiallyChecked << "limit 16 ";
    QTest::newRow("range 1 decimal") << 35u << Range16(3, 240, 600) << Qt::Checked << "24.0 - 60.0 rpm";
    QTest::newRow("range bytes") << 24u << Record(2, {3, 250}) << Qt::Unchecked << "3 - 250 ";
    QTest::newRow("range 32 bit") << 57u << Range32(3, 1, 60) << Qt::Checked << "1 - 60 ";
    // State rows.
    QTest::newRow("state restricted") << 22u << Record(1) << Qt::PartiallyChecked << "restricted";
    QTest::newRow("state supported") << 44u << Record(2) << Qt::Unchecked << "supported";
    QTest::newRow("state active") << 41u << Record(3) << Qt::Checked << "supported";
    // Not supported whatever the payload.
    QTest::newRow("not supported levels") << 4u << Levels(0, 2) << Qt::Unchecked << "NOT supported";
    QTest::newRow("not supported range") << 11u << Range32(0, 50, 100) << Qt::Unchecked << "NOT supported";
}

void tst_TabFeatures::rowFormats()
{
    QFETCH(uint32_t, feature);
    QFETCH(tFeature, record);
    QFETCH(Qt::CheckState, check);
    QFETCH(QString, text);
    // The text starts as something no row expects, so a format that returns true without writing
    // it fails the comparison.
    Qt::CheckState shownCheck = Qt::PartiallyChecked;
    QString shownText = QStringLiteral("untouched");
    QVERIFY(tTabFeatures::FormatRow(feature, record, &shownCheck, &shownText));
    QCOMPARE(shownText, text);
    QCOMPARE(shownCheck, check);
}

void tst_TabFeatures::featuresWithoutRowAreIgnored()
{
    Qt::CheckState check = Qt::Unchecked;
    QString text;
    // The record passed is a supported one, so a refusal can only come from the feature number. On
    // failure the message names that number.
    for (uint32_t f : {1u, 10u, 63u, 64u, 65u})
        QVERIFY2(!tTabFeatures::FormatRow(f, Levels(3, 2), &check, &text), qPrintable(QString::number(f)));
}

void tst_TabFeatures::simulatedRadarFillsTheRows()
{
    // Declared before the window, so it is destroyed after it.
    TestDataRoot root;
    useTwoRadars(root, "feature=22:1"); // guard zones restricted on the magnetron radar
    GUIDemo window;
    Ui::GUIDemo* form = window.Form();
    QWidget* page = form->tabFeatures;
    auto edit = [page](const char* name) { return page->findChild<QLineEdit*>(name)->text(); };
    auto box = [page](const char* name) { return page->findChild<QCheckBox*>(name)->checkState(); };

    // The Doppler radar.
    QCOMPARE(connectEntry(window, 2, 0), QStringLiteral("<none>"));
    QVERIFY(page->isEnabled());
    QCOMPARE(edit("editFeaturesDopplerThreshold"), QStringLiteral("0.50 - 15.00 m/s   (29.16 kn)"));
    QCOMPARE(edit("editFeaturesDopplerMode"), QStringLiteral("[3] Off|Both|Approaching"));
    // 72 Nm x 1852 = 133344 m, and 29 / 1852 = 0.0157 rounds to 0.02 Nm.
    QCOMPARE(edit("editInstrRangeLimits"), QStringLiteral("29.0 - 133344.0 m   (0.02 - 72.00 Nm)"));
    QCOMPARE(edit("editUseModes"), QStringLiteral("Manual|Harbour|Offshore|Buoy|Weather|Bird|Doppler|Bird+"));
    // Three levels but two names: the top level is missing from the mask, as in the "masked
    // restricted" row.
    QCOMPARE(edit("editFeaturesPerfMonMode"), QStringLiteral("[3] Off|TxRxLoss"));
    QCOMPARE(edit("editFeaturesSeaLimits"), QStringLiteral("0 - 255, auto -50 - 50"));
    QCOMPARE(edit("editFeaturesBlankSectors"), QStringLiteral("6 sectors"));
    QCOMPARE(edit("editFeaturesPerfMonNoiseRange"), QStringLiteral("5 - 50 m"));
    QCOMPARE(edit("editFeaturesTuneCoarse"), QStringLiteral("NOT supported")); // solid state: no tuning
    QCOMPARE(box("chckFeaturesDopplerMode"), Qt::Checked);
    QCOMPARE(box("chckFeaturesTuneCoarse"), Qt::Unchecked);
    // The high-speed craft modes by the names the Installation page gives them.
    QStringList modes;
    // The expected names are read from the other page's combo instead of being written out here,
    // so renaming a mode on one page alone makes this test fail.
    for (int i = 0; i < form->comboHSCraftMode->count(); ++i)
        modes << form->comboHSCraftMode->itemText(i);
    QCOMPARE(edit("editFeaturesHSCraftMode"), QStringLiteral("[3] ") + modes.join(QLatin1Char('|')));
    saveShot(&window, form->tabs, page, "features.png");
    form->pushMultiRadarConnect->click();
    QVERIFY(!page->isEnabled());
    // Disconnection keeps what was shown.
    QCOMPARE(edit("editFeaturesDopplerMode"), QStringLiteral("[3] Off|Both|Approaching"));

    // The magnetron radar, whose guard zones are restricted by the scenario.
    QCOMPARE(connectEntry(window, 2, 1), QStringLiteral("<none>"));
    // The same window is reused, so this also proves that a new connection overwrites old rows:
    // the field still held the Doppler radar's modes and the box was checked.
    QCOMPARE(edit("editFeaturesDopplerMode"), QStringLiteral("NOT supported"));
    QCOMPARE(box("chckFeaturesDopplerMode"), Qt::Unchecked);
    QCOMPARE(edit("editFeaturesTuneCoarse"), QStringLiteral("0 - 255 "));
    QCOMPARE(edit("editFeaturesGuardZones"), QStringLiteral("restricted"));
    QCOMPARE(box("chckFeaturesGuardZones"), Qt::PartiallyChecked);
    QCOMPARE(edit("editFeaturesBlankSectors"), QStringLiteral("2 sectors"));
    form->pushMultiRadarConnect->click();
}

// Each row pairs a feature's text with a control on another page whose maximum comes from that
// feature. If one page scaled the raw value differently, the two would disagree by a power of ten.
void tst_TabFeatures::pagesReadAFeatureInOneUnit_data()
{
    QTest::addColumn<QString>("row");      // the Features page's field
    QTest::addColumn<QString>("text");     // what it shows for the magnetron radar
    QTest::addColumn<QString>("control");  // the control another page bounds by the feature
    QTest::addColumn<double>("maximum");   // its maximum, in the control's own unit
    QTest::addColumn<QString>("suffix");
    // Tenths of an rpm.
    QTest::newRow("high-speed craft rpm") << "editFeaturesHSCraftRPM" << "24.0 - 60.0 rpm" << "spinHSCraftRPM" << 60.0
                                          << "";
    // Decimetres.
    QTest::newRow("tracker minimum input range") << "editFeaturesTTMinInputRange" << "limit 1852.0 m"
                                                 << "spinInstallMinRange" << 1852.0 << " m";
    QTest::newRow("tracker maximum input range") << "editFeaturesTTMaxInputRange" << "limit 88896.0 m"
                                                 << "spinInstallMaxRange" << 88896.0 << " m";
    // Millimetres.
    QTest::newRow("zero range") << "editFeaturesZeroRange" << "limit 200.000 m" << "spinZeroRange" << 200000.0 << " mm";
}

// Each data row builds its own data root and window, so limits left over from an earlier
// connection cannot make it pass.
void tst_TabFeatures::pagesReadAFeatureInOneUnit()
{
    QFETCH(QString, row);
    QFETCH(QString, text);
    QFETCH(QString, control);
    QFETCH(double, maximum);
    QFETCH(QString, suffix);
    TestDataRoot root;
    useTwoRadars(root);
    GUIDemo window;
    QCOMPARE(connectEntry(window, 2, 1), QStringLiteral("<none>"));
    auto* edit = window.Form()->tabFeatures->findChild<QLineEdit*>(row);
    // Searched from the window because the control sits on another page. The common base class
    // covers integer and decimal spin boxes alike; it has no maximum() of its own, so the value is
    // read as a property below.
    auto* spin = window.findChild<QAbstractSpinBox*>(control);
    QVERIFY(edit && spin);
    QTRY_COMPARE_WITH_TIMEOUT(edit->text(), text, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(spin->property("maximum").toDouble(), maximum, 30000);
    if (!suffix.isEmpty())
        QCOMPARE(spin->property("suffix").toString(), suffix);
    // Only for this control: the value reported is 24.0, the lower end of the offered 24.0 - 60.0,
    // and it must appear unchanged in both the display and the spin box.
    if (control == QLatin1String("spinHSCraftRPM")) {
        // The radar's own limit lies within what it offers, and the control
        // shows it as reported.
        QTRY_COMPARE_WITH_TIMEOUT(window.Form()->editHSCraftRPM->text(), QStringLiteral("24.0"), 30000);
        QCOMPARE(window.Form()->spinHSCraftRPM->value(), 24.0);
    }
    window.Form()->pushMultiRadarConnect->click();
}

QTEST_MAIN(tst_TabFeatures)
#include "tst_tabfeatures.moc"
