/*
 * Turns the feature records of the connected radar into one box and one line of text per feature.
 * The table kRows drives it: a row ties a feature number to the names of its two widgets and to
 * the format that decides which fields of the record are read. The constructor looks the widgets
 * up once, SetClient walks through the feature numbers, and UpdateFeature fetches one record, has
 * FormatRow translate it and writes the result to the widgets. FormatRow works from its arguments
 * and the constant table alone, so it needs neither a page nor a client.
 */
#include "tabs/tTabFeatures.h"

#include "fieldwidgets/ConnectByName.h"
#include "tabs/UseModeName.h"
#include "ui_TabFeatures.h"

#include <QRVClient/tImageClient.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QStringList>

#include <cmath>
#include <initializer_list>

using namespace Vesmar::RadarSDK;

namespace {

// The format picks the branch of FormatRow and, through UsesTriState, whether the box can show a
// restricted feature as half ticked. A new format needs a decision in both places.
enum eFormat
{
    kState,
    kLevels,
    kMaskedLevels,
    kByteRange,
    kSeaLimits,
    kRangeLimits,
    kSectorCount,
    kDopplerThreshold,
    kUseModes,
    kLimit,
    kRange,
};

struct tRowSpec
{
    uint32_t feature;
    const char* base; // widget names: "chck" + base, "edit" + base
    eFormat format;
    // This is only a view of an array that lives as long as the table kRows, so a row must not be
    // built in passing and kept.
    std::initializer_list<const char*> names; // fixed level names replacing the usual ones
    int bits;      // Limit and Range: width of the values
    // The raw value counts steps of a power of ten: with 1 decimal, 125 is shown as 12.5.
    int decimals;  // Limit and Range
    const char* unit;
};

// The numbers are compared with eFeature values, and the base names must match widgets in the
// form. Features 1 and 10 have no row, so updates for them are ignored. Each number stands here
// once; of two equal ones FindRow would find only the first.
const tRowSpec kRows[] = {
    {2, "UseModes", kUseModes, {}, 0, 0, ""},
    {3, "FeaturesIR", kLevels, {}, 0, 0, ""},
    {4, "FeaturesNoiseReject", kLevels, {}, 0, 0, ""},
    {5, "FeaturesTargetBoost", kLevels, {}, 0, 0, ""},
    {6, "FeaturesSTCCurve", kLevels, {"Calm", "Moderate", "Rough"}, 0, 0, ""},
    {7, "FeaturesBeamSharpening", kLevels, {}, 0, 0, ""},
    {8, "FeaturesFastScan", kLevels, {}, 0, 0, ""},
    {9, "FeaturesSidelobeGain", kByteRange, {}, 0, 0, ""},
    {11, "InstrRangeLimits", kRangeLimits, {}, 0, 0, ""},
    {12, "FeaturesLocalIR", kLevels, {}, 0, 0, ""},
    {13, "FeaturesLED", kLevels, {}, 0, 0, ""},
    {14, "FeaturesTargetStretch", kLevels, {}, 0, 0, ""},
    {15, "FeaturesSeaLimits", kSeaLimits, {}, 0, 0, ""},
    {16, "FeaturesBlankSectors", kSectorCount, {}, 0, 0, ""},
    {17, "FeaturesPerfMonMode", kMaskedLevels, {"Off", "TxRxLoss", "TxLoss"}, 0, 0, ""},
    {18, "FeaturesDopplerMode", kLevels, {"Off", "Both", "Approaching"}, 0, 0, ""},
    {19, "FeaturesDopplerThreshold", kDopplerThreshold, {}, 0, 0, ""},
    // The names the Installation page gives the same modes.
    {20, "FeaturesHSCraftMode", kMaskedLevels, {"Off", "Fixed RPM", "Min RPM"}, 0, 0, ""},
    {21, "FeaturesAccessPolicy", kMaskedLevels, {}, 0, 0, ""},
    {22, "FeaturesGuardZones", kState, {}, 0, 0, ""},
    {23, "FeaturesTuneType", kMaskedLevels, {}, 0, 0, ""},
    {24, "FeaturesTuneCoarse", kRange, {}, 8, 0, ""},
    {25, "FeaturesTuneFine", kRange, {}, 8, 0, ""},
    {26, "FeaturesZeroRange", kLimit, {}, 32, 3, "m"},
    {27, "FeaturesZeroBearing", kState, {}, 0, 0, ""},
    {28, "FeaturesParkPosition", kState, {}, 0, 0, ""},
    {29, "FeaturesAntennaHeight", kState, {}, 0, 0, ""},
    {30, "FeaturesAntennaOffsets", kState, {}, 0, 0, ""},
    {31, "FeaturesCableLength", kState, {}, 0, 0, ""},
    {32, "FeaturesTimedTransmit", kState, {}, 0, 0, ""},
    {33, "FeaturesTransceiverName", kLimit, {}, 16, 0, ""},
    {34, "FeaturesSRTSettings", kState, {}, 0, 0, ""},
    {35, "FeaturesHSCraftRPM", kRange, {}, 16, 1, "rpm"},
    {36, "FeaturesAntiClutter", kMaskedLevels, {}, 0, 0, ""},
    {37, "FeaturesSeaSTC", kState, {}, 0, 0, ""},
    {38, "FeaturesRainSTC", kState, {}, 0, 0, ""},
    {39, "FeaturesRainFTC", kState, {}, 0, 0, ""},
    {40, "FeaturesCableLoss", kState, {}, 0, 0, ""},
    {41, "FeaturesRange", kState, {}, 0, 0, ""},
    {42, "FeaturesScannerPower", kState, {}, 0, 0, ""},
    {43, "FeaturesTransmit", kState, {}, 0, 0, ""},
    {44, "FeaturesN2KOverEthernet", kState, {}, 0, 0, ""},
    {45, "FeaturesTTFilteredTargets", kState, {}, 0, 0, ""},
    {46, "FeaturesTTAutoZoneAcquisition", kState, {}, 0, 0, ""},
    {47, "FeaturesTTAutoDangerAcquisition", kState, {}, 0, 0, ""},
    {48, "FeaturesTTMinInputRange", kLimit, {}, 32, 1, "m"},
    {49, "FeaturesSNSConfiguration", kState, {}, 0, 0, ""},
    {50, "FeaturesSNSPersistence", kState, {}, 0, 0, ""},
    {51, "FeaturesEnable4SNS", kState, {}, 0, 0, ""},
    {52, "FeaturesSNSMode", kMaskedLevels, {"Inactive", "Active", "Paused"}, 0, 0, ""},
    {53, "FeaturesTTMaxInputRange", kLimit, {}, 32, 1, "m"},
    {54, "FeaturesTTargetAdjustments", kState, {}, 0, 0, ""},
    {55, "FeaturesTTrackingZonesEnable", kState, {}, 0, 0, ""},
    {56, "FeaturesPerfMonNoiseRange", kRange, {}, 16, 0, "m"},
    {57, "FeaturesOpDetailsRefreshTime", kRange, {}, 32, 0, ""},
    {58, "FeaturesFrequencySet", kLimit, {}, 8, 0, ""},
    {59, "FeaturesSystemRestart", kMaskedLevels, {"Platform", "Radar", "App"}, 0, 0, ""},
    {60, "FeaturesS2SEnable", kState, {}, 0, 0, ""},
    {61, "FeaturesS2SLevel", kRange, {}, 8, 0, ""},
    {62, "FeaturesPerfMonPersist", kMaskedLevels, {"None", "Transmit", "Power"}, 0, 0, ""},
};

// Null for a number without a row, which FormatRow reports to its caller as false.
const tRowSpec* FindRow(uint32_t feature)
{
    for (const tRowSpec& row : kRows)
        if (row.feature == feature)
            return &row;
    return nullptr;
}

// Names of the levels 0 .. count-1; none for more than six levels.
QStringList LevelNames(int count)
{
    // A name depends on the count as well as on the level: level 2 is "High" among three levels
    // but "Medium" among four. With five levels there is no plain "Medium".
    switch (count) {
    case 1: return {"Off"};
    case 2: return {"Off", "On"};
    case 3: return {"Off", "Low", "High"};
    case 4: return {"Off", "Low", "Medium", "High"};
    case 5: return {"Off", "Low", "Med-Low", "Med-High", "High"};
    case 6: return {"Off", "Low", "Med-Low", "Medium", "Med-High", "High"};
    // Without names a kLevels row shows just the count in brackets, and a kMaskedLevels row shows
    // "?" for each level that is set.
    default: return {};
    }
}

// Fixed names come back complete, whatever the count is. FormatRow cuts them to the count for
// kLevels, while MaskedLevelsText picks them by bit position.
QStringList NamesFor(const tRowSpec& row, int count)
{
    if (row.names.size() == 0)
        return LevelNames(count);
    QStringList names;
    for (const char* name : row.names)
        names << QString::fromLatin1(name);
    return names;
}

QString StateWord(uint32_t state)
{
    switch (state) {
    case EFeatureNotSupported: return QStringLiteral("NOT supported");
    case EFeatureRestricted: return QStringLiteral("restricted");
    // Supported and active share a word because the box tells them apart: only an active feature
    // is ticked.
    case EFeatureSupported:
    case EFeatureActive: return QStringLiteral("supported");
    default: return QStringLiteral("state %1").arg(state);
    }
}

Qt::CheckState TriState(uint32_t state)
{
    // Half ticked means restricted. Apart from active, the remaining states, unknown ones
    // included, leave the box empty.
    if (state == EFeatureRestricted)
        return Qt::PartiallyChecked;
    return state == EFeatureActive ? Qt::Checked : Qt::Unchecked;
}

bool UsesTriState(eFormat format)
{
    switch (format) {
    case kState:
    case kMaskedLevels:
    case kSeaLimits:
    case kRangeLimits:
    case kLimit:
    case kRange: return true;
    // The formats left over are kLevels, kByteRange, kSectorCount, kDopplerThreshold and
    // kUseModes; their box is ticked for an active feature and empty otherwise.
    default: return false;
    }
}

// The first value of a Limit or Range row and, for a Range, the second.
void Values(const tRowSpec& row, const tFeature& f, uint32_t* first, uint32_t* second)
{
    // The width selects the member of the record; a width other than 8 or 16 reads the 32-bit
    // range.
    switch (row.bits) {
    case 8:
        *first = f.byteRange.min;
        *second = f.byteRange.max;
        break;
    case 16:
        *first = f.range16.min;
        *second = f.range16.max;
        break;
    default:
        *first = f.range32.min;
        *second = f.range32.max;
        break;
    }
}

// With 3 decimals, 1234 becomes "1.234"; trailing zeros stay, so 1500 becomes "1.500". Without
// decimals the integer is printed directly.
QString Scaled(uint32_t value, int decimals)
{
    if (decimals == 0)
        return QString::number(value);
    return QString::number(double(value) / std::pow(10.0, decimals), 'f', decimals);
}

// Writes the number of levels and then the names of those allowed by the mask, one position per
// bit. With maxLevel 2, mask 5 and the usual names, the result is "[3] Off||High": the missing
// level leaves its separator, so the positions stay readable.
QString MaskedLevelsText(const tRowSpec& row, const tFeatureLevels& levels)
{
    const int count = int(levels.maxLevel) + 1;
    const QString head = QStringLiteral("[%1] ").arg(count);
    // Held in 64 bits because the loop below can shift by 32, when bit 31 is set and there are
    // more than 32 levels. Such a shift is undefined for a 32-bit value.
    const uint64_t mask = levels.levelMask;
    // The mask is 32 bits wide: with 32 levels or more every mask fits.
    if (count < 32 && mask >= (uint64_t(1) << count))
        return head + QStringLiteral("0x%1").arg(qulonglong(mask), 6, 16, QLatin1Char('0'));
    const QStringList names = NamesFor(row, count);
    QString text;
    const int positions = qMax(count, names.size());
    // The loop ends after the highest set bit, so no separators trail: mask 1 gives just "Off". A
    // set level beyond the fixed names is written as "?".
    for (int i = 0; i < positions && (mask >> i) != 0; ++i) {
        if (i > 0)
            text += QLatin1Char('|');
        if (mask & (uint64_t(1) << i))
            text += i < names.size() ? names.at(i) : QStringLiteral("?");
    }
    return head + text;
}

} // namespace

// Both pointers must be valid. They are written only when the feature has a row; on false the
// caller's values are untouched.
bool tTabFeatures::FormatRow(uint32_t feature, const tFeature& f, Qt::CheckState* check, QString* text)
{
    const tRowSpec* row = FindRow(feature);
    if (!row)
        return false;
    *check = UsesTriState(row->format) ? TriState(f.state) : (f.state == EFeatureActive ? Qt::Checked : Qt::Unchecked);
    // The limits and levels of an unsupported feature are not read; the line says only that it is
    // not supported.
    if (f.state == EFeatureNotSupported) {
        *text = StateWord(f.state);
        return true;
    }
    switch (row->format) {
    case kState: *text = StateWord(f.state); break;
    case kLevels: {
        // maxLevel is the highest level, counted from 0, so 2 means three levels. Cutting the
        // names to the count makes an STC curve with maxLevel 1 read "[2] Calm|Moderate".
        const int count = int(f.levels.maxLevel) + 1;
        *text = QStringLiteral("[%1] %2").arg(count).arg(NamesFor(*row, count).mid(0, count).join(QLatin1Char('|')));
        break;
    }
    case kMaskedLevels: *text = MaskedLevelsText(*row, f.levels); break;
    case kByteRange: *text = QStringLiteral("%1 - %2").arg(f.byteRange.min).arg(f.byteRange.max); break;
    case kSeaLimits:
        *text = QStringLiteral("%1 - %2").arg(f.byteRange.min).arg(f.byteRange.max);
        // The automatic limits are left out when both are zero.
        if (f.byteRange.autoMin != 0 || f.byteRange.autoMax != 0)
            *text += QStringLiteral(", auto %1 - %2").arg(int(f.byteRange.autoMin)).arg(int(f.byteRange.autoMax));
        break;
    // The record counts tenths of a metre, and a nautical mile is 18520 of them: 185200 is shown
    // as 18520.0 m and 10.00 Nm.
    case kRangeLimits:
        *text = QStringLiteral("%1 - %2 m   (%3 - %4 Nm)")
                    .arg(f.range32.min / 10.0, 0, 'f', 1)
                    .arg(f.range32.max / 10.0, 0, 'f', 1)
                    .arg(f.range32.min / 18520.0, 0, 'f', 2)
                    .arg(f.range32.max / 18520.0, 0, 'f', 2);
        break;
    case kSectorCount: *text = QString::number(f.value8) + QStringLiteral(" sectors"); break;
    // The record counts centimetres per second. Knots are given for the upper bound only: 1029 is
    // 10.29 m/s, and divided by 0.5144 that is 20.00 kn.
    case kDopplerThreshold: {
        const double knot_mps = 1852.0 / 3600.0;
        *text = QStringLiteral("%1 - %2 m/s   (%3 kn)")
                    .arg(f.range16.min / 100.0, 0, 'f', 2)
                    .arg(f.range16.max / 100.0, 0, 'f', 2)
                    .arg(f.range16.max / 100.0 / knot_mps, 0, 'f', 2);
        break;
    }
    case kUseModes: {
        QStringList names;
        // Bit n stands for use mode n, so a value of 5 lists modes 0 and 2. Bits above 10 are not
        // looked at.
        for (uint8_t mode = 0; mode <= 10; ++mode)
            if (f.value32 & (1u << mode))
                names << UseModeName(mode);
        *text = names.join(QLatin1Char('|'));
        break;
    }
    // A limit is one number from the value8, value16 or value32 field, unlike a range, which takes
    // its pair through Values.
    case kLimit: {
        uint32_t value = 0;
        if (row->bits == 8)
            value = f.value8;
        else if (row->bits == 16)
            value = f.value16;
        else
            value = f.value32;
        *text = QStringLiteral("limit %1 %2").arg(Scaled(value, row->decimals), QString::fromLatin1(row->unit));
        break;
    }
    case kRange: {
        uint32_t low = 0, high = 0;
        Values(*row, f, &low, &high);
        *text = QStringLiteral("%1 - %2 %3")
                    .arg(Scaled(low, row->decimals), Scaled(high, row->decimals), QString::fromLatin1(row->unit));
        break;
    }
    }
    return true;
}

tTabFeatures::tTabFeatures(Ui::GUIDemo* form, QObject* parent, QWidget* page) : tTabBase(form, parent, page)
{
    ui = new Ui::TabFeatures;
    ui->setupUi(page);
    // The widgets exist only after setupUi. Both must be found, since UpdateFeature uses them
    // without a test; a new entry in kRows therefore needs a "chck" and an "edit" widget of its
    // name in the form.
    for (const tRowSpec& row : kRows) {
        tRowWidgets widgets;
        widgets.feature = row.feature;
        widgets.check = page->findChild<QCheckBox*>(QStringLiteral("chck") + QLatin1String(row.base));
        widgets.edit = page->findChild<QLineEdit*>(QStringLiteral("edit") + QLatin1String(row.base));
        Q_ASSERT(widgets.check && widgets.edit);
        m_Rows.append(widgets);
    }
    ConnectByName(true, this, page);
}

tTabFeatures::~tTabFeatures()
{
    ConnectByName(false, this, m_page);
    delete ui;
}

void tTabFeatures::SetClient(tImageClient* client)
{
    tTabBase::SetClient(client);
    // Without a client there is nothing to read, and the rows keep what they last showed.
    if (!client)
        return;
    // Feature numbers start at 1 and include kFeatureCount itself.
    for (uint32_t f = 1; f <= kFeatureCount; ++f)
        UpdateFeature(eFeature(f));
}

void tTabFeatures::UpdateFeature(eFeature feature)
{
    if (!m_client)
        return;
    for (const tRowWidgets& row : m_Rows) {
        if (row.feature != feature)
            continue;
        Qt::CheckState check = Qt::Unchecked;
        QString text;
        // The result can be ignored: m_Rows was built from kRows, so a feature found here has its
        // entry there.
        FormatRow(feature, m_client->GetFeatureManager().GetFeature(feature), &check, &text);
        row.check->setCheckState(check);
        row.edit->setText(text);
        // Long lists are wider than their field: show their beginning, and
        // all of it when the pointer rests on the field.
        row.edit->setCursorPosition(0);
        row.edit->setToolTip(text);
        return;
    }
}
