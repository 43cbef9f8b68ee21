/*
 * Shows the radar's reports in the scanner controls and sends the operator's changes to the
 * connected client. Commands need a client, which SetClient installs and ClearClient takes away;
 * the Update methods carry the radar's answers back into the widgets. Values coming from the radar
 * are set silently, since a signal from a range control would send the same value out again as a
 * command. The client pointer, the watchdog setting and the latest setup values are also copied
 * into the shared tRadarStatus, under its lock.
 */
#include "radarlink/tScannerInfo.h"

#include "cmdport/tRadarStatus.h"
#include "fieldwidgets/ConnectByName.h"
#include "fieldwidgets/SilentSetters.h"
#include "ui_GUIDemo.h"

#include <QRVClient/tImageClient.h>
#include <QRVClient/tMultiRadarClient.h>

#include <QComboBox>
#include <QLabel>
#include <QMutexLocker>
#include <QSignalBlocker>

using namespace Vesmar::RadarSDK;

namespace {

struct RangeEntry
{
    const char* text;
    int metres;
};

// Each distance is the nautical miles times 1852, rounded to whole metres: 1/8 Nm is 231.5, stored
// as 232. The metres become the item data that findData must match exactly, and the ascending
// order puts the shortest range at index 0.
const RangeEntry kRanges[] = {
    {"1/64 Nm", 29},   {"1/48 Nm", 39},     {"1/32 Nm", 58},     {"1/24 Nm", 77},    {"1/16 Nm", 116},
    {"1/8 Nm", 232},   {"1/4 Nm", 463},     {"1/2 Nm", 926},     {"3/4 Nm", 1389},   {"1 Nm", 1852},
    {"1.5 Nm", 2778},  {"2 Nm", 3704},      {"3 Nm", 5556},      {"4 Nm", 7408},     {"6 Nm", 11112},
    {"8 Nm", 14816},   {"12 Nm", 22224},    {"16 Nm", 29632},    {"24 Nm", 44448},   {"36 Nm", 66672},
    {"48 Nm", 88896},  {"64 Nm", 118528},   {"72 Nm", 133344},   {"96 Nm", 177792},
};

// Generic model names of our own: radome and open-array scanners of the
// outside maker (0..6) and the maker's own models (10..21).
const char* const kOutsideScanners[7] = {
    "Radome 2kW", "Radome 4kW", "Radome 6kW HD", "Open Array 4kW", "Open Array 6kW", "Open Array 12kW",
    "Open Array 25kW",
};
const char* const kOwnScanners[12] = {
    "Radome 18\" 4kW",        "Radome 24\" 4kW",        "Solid-State Radome 18\"", "Solid-State Radome 24\"",
    "Doppler Radome 24\"",    "Doppler Array 4ft",       "Doppler Array 6ft",        "Solid-State Array 3.5ft",
    "Solid-State Array 6ft",   "Magnetron Array 4ft",     "Magnetron Array 6ft",      "Magnetron Array 8ft",
};

// Converts a fixed-size text field that may fill its array with no terminating zero: the scan
// stops after `units` characters, and the explicit length keeps Qt from searching further.
QString fromUtf16(const char16_t* text, int units)
{
    int length = 0;
    while (length < units && text[length] != 0)
        ++length;
    return QString::fromUtf16(text, length);
}

} // namespace

tScannerInfo::tScannerInfo(Ui::GUIDemo* form, QObject* parent) : QObject(parent), m_form(form)
{
    {
        QMutexLocker locker(&tRadarStatus::lock());
        tRadarStatus::instance().scannerPanel = this;
    }
    uint32_t major = 0, minor = 0, build = 0;
    tMultiRadarClient::GetVersion(major, minor, build);
    m_form->labelSDKVersion->setText(tr("%1.%2.%3").arg(major).arg(minor).arg(build));

    FillRanges(0);

    ConnectByName(true, this, m_form->groupScanner);
}

tScannerInfo::~tScannerInfo()
{
    ConnectByName(false, this, m_form->groupScanner);
    QMutexLocker locker(&tRadarStatus::lock());
    // Cleared only while it still points here, so that a panel registered later is not wiped out.
    if (tRadarStatus::instance().scannerPanel == this)
        tRadarStatus::instance().scannerPanel = nullptr;
}

void tScannerInfo::FillRanges(int maxRange_m)
{
    QComboBox* combo = m_form->comboScannerRange;
    const QVariant selected = combo->currentData();
    // Without the blocker, clearing and refilling would fire currentIndexChanged, whose slot
    // writes the range box and through it sends a range to the radar.
    const QSignalBlocker blocker(combo);
    combo->clear();
    // A limit of zero or less offers every range. A limit of 44448 m ends the list at 24 Nm, as 36
    // Nm is 66672 m.
    for (const RangeEntry& range : kRanges)
        if (maxRange_m <= 0 || range.metres <= maxRange_m)
            combo->addItem(QString::fromLatin1(range.text), range.metres);
    combo->setCurrentIndex(selected.isValid() ? combo->findData(selected) : 0);
}

void tScannerInfo::ShowRange(int range_m)
{
    SetSpinValue(m_form->spinScannerRange, range_m);
    // A range between two entries leaves the list without a choice.
    SetComboIndexSilently(m_form->comboScannerRange, m_form->comboScannerRange->findData(range_m));
}

void tScannerInfo::ShowNoRadar()
{
    m_form->editScannerState->clear();
    m_form->editScannerTimeout->clear();
    m_form->editScannerRange->clear();
    m_form->editScannerType->clear();
    m_form->editScannerError->clear();
    SetCheckedSilently(m_form->checkScannerPower, false);
    SetCheckedSilently(m_form->checkScannerTransmit, false);
    for (QLabel* label : {m_form->labelVesRadarSWBuildDate, m_form->labelVesRadarSWVersion, m_form->labelDriverVersion,
                          m_form->labelScannerSWVersion, m_form->labelMaxRange, m_form->labelOperationTime,
                          m_form->labelCycleCount, m_form->labelRegVersion, m_form->labelGWVersion,
                          m_form->labelGWCompiled})
        label->clear();
    FillRanges(0);
}

void tScannerInfo::SetClient(tImageClient* client)
{
    m_client = client;
    // Forgetting the last range and arming the refresh makes the first non-zero range of the new
    // radar show, whatever the boxes held before.
    m_RangeRefresh = client != nullptr;
    m_ReportedRange_dm = 0;
    if (client)
        m_form->groupScanner->setEnabled(true);
    // The tick box outlives connections, so its setting has to be handed to each new client here.
    const bool kick = m_form->checkScannerKickRadar->isChecked();
    if (m_client)
        m_client->SetAutoSendClientWatchdog(kick);
    QMutexLocker locker(&tRadarStatus::lock());
    tRadarStatus::instance().kick = kick ? 1 : 0;
    tRadarStatus::instance().imageClient = client;
}

void tScannerInfo::ClearClient()
{
    m_form->groupScanner->setEnabled(false);
    // Dropped before the widgets are reset, so a slot that runs meanwhile finds no client to
    // command.
    m_client = nullptr;
    m_RangeRefresh = false;
    // Greyed, but not showing the last radar's state as if it were current.
    ShowNoRadar();
    QMutexLocker locker(&tRadarStatus::lock());
    // Only the shared status goes to 0; the tick box keeps the operator's choice, and SetClient
    // reads it again at the next connection.
    tRadarStatus::instance().kick = 0;
    tRadarStatus::instance().imageClient = nullptr;
}

void tScannerInfo::UpdateMode(const tMode& mode)
{
    static const struct
    {
        const char* text;
        bool power;
        bool transmit;
    } kStates[] = {
        {"Off", false, false},       {"Standby", true, false},    {"Transmit", true, true},
        {"Warming up", true, false}, {"No Scanner", false, false}, {"Detecting Scanner", true, false},
    };
    // The state code is the index into kStates, so the rows must stay in code order: 2 is
    // "Transmit" and ticks both boxes. A code of 6 or more changes the text only and leaves the
    // boxes as they were.
    if (mode.state < 6) {
        const auto& s = kStates[mode.state];
        m_form->editScannerState->setText(tr(s.text));
        SetCheckedSilently(m_form->checkScannerPower, s.power);
        SetCheckedSilently(m_form->checkScannerTransmit, s.transmit);
    } else {
        m_form->editScannerState->setText(tr("Undefined"));
    }
    m_form->editScannerTimeout->setText(mode.warmupCountdown == 0 ? QString()
                                                                  : tr("%1").arg(mode.warmupCountdown));
}

void tScannerInfo::UpdateSetup(const tSetup& setup)
{
    m_form->editScannerRange->setText(tr("%1 m ").arg(setup.range_dm / 10.0, 4, 'f', 1));
    // The box shows the radar's range: once after a connection, and again
    // whenever the radar's range changes (set here, snapped by the radar, or
    // set through the command port or by another station). A report that
    // repeats the range leaves alone what the operator is typing.
    if (setup.range_dm != 0 && (m_RangeRefresh || setup.range_dm != m_ReportedRange_dm)) {
        m_RangeRefresh = false;
        // Adding 5 before dividing rounds decimetres to the nearest metre: 9257 gives 926, which
        // the list knows as 1/2 Nm.
        ShowRange(int((setup.range_dm + 5) / 10));
    }
    // Remembered for zero reports too, so a range that returns after a zero counts as changed and
    // is shown again.
    m_ReportedRange_dm = setup.range_dm;
    QMutexLocker locker(&tRadarStatus::lock());
    tRadarStatus& status = tRadarStatus::instance();
    status.range = int(setup.range_dm / 10.0);
    status.gain = setup.gainLevel;
    status.sea = setup.seaLevel;
    status.rain = setup.rainLevel;
    status.ftc = setup.ftcLevel;
}

QString tScannerInfo::ScannerTypeName(uint32_t scannerType, uint32_t rawScannerType)
{
    // The bounds here match the table sizes. Codes 10 to 21 are shifted down by 10, so 14 reads
    // entry 4, "Doppler Radome 24"". A code above 21 falls through to the last line, which shows
    // the raw number.
    if (scannerType <= 6)
        return tr(kOutsideScanners[scannerType]);
    if (scannerType == 7)
        return tr("4kW Simulator");
    if (scannerType == 8)
        return tr("GWTest");
    if (scannerType == 9)
        return tr("No Scanner");
    if (scannerType >= 10 && scannerType <= 21)
        return tr(kOwnScanners[scannerType - 10]);
    return tr("Type %1").arg(rawScannerType);
}

void tScannerInfo::UpdateProperties(const tProperties& p)
{
    m_form->editScannerType->setText(ScannerTypeName(p.scannerType, p.rawScannerType));

    const QString buildInfo = fromUtf16(p.buildInfo, kBuildInfoUnits);
    const QStringList parts = buildInfo.split(QLatin1Char(' '));
    QString timeWord = buildInfo;
    QString suffix = QStringLiteral("Error");
    // The first word of the build text is shown after the build date and the second ends the
    // software version. With fewer than two words the whole text goes beside the date and the
    // version ends in "Error".
    if (parts.size() >= 2) {
        timeWord = parts.at(0);
        suffix = parts.at(1);
    }
    // The two-argument arg() fills both places in one pass, so a percent sign inside the radar's
    // date text cannot be taken for a place marker.
    m_form->labelVesRadarSWBuildDate->setText(tr("%1 %2").arg(fromUtf16(p.buildDate, kBuildDateUnits), timeWord));
    m_form->labelVesRadarSWVersion->setText(
        tr("%1.%2.%3.%4").arg(p.swVersionHigh).arg(p.swVersionLow).arg(p.swBuild).arg(suffix));
    m_form->labelDriverVersion->setText(tr("%1.%2").arg(p.driverVersionHigh).arg(p.driverVersionLow));
    m_form->labelScannerSWVersion->setText(
        tr("%1.%2-%3").arg(p.scannerVersionHigh).arg(p.scannerVersionLow).arg(p.scannerBuild));
    // One nautical mile is 18520 dm, so 444480 dm is shown as 24 Nm; the same value divided by 10
    // then limits the range list to 44448 m.
    m_form->labelMaxRange->setText(tr("%1 Nm").arg(p.maxRange_dm / 18520.0));
    FillRanges(int(p.maxRange_dm / 10));
    m_form->labelOperationTime->setText(tr("%1 h").arg(p.operationHours));
    m_form->labelCycleCount->setText(tr("%1").arg(p.cycleCount));
    m_form->labelRegVersion->setText(tr("%1.%2").arg(p.regVersionHigh).arg(p.regVersionLow));
    m_form->labelGWVersion->setText(tr("%1.%2").arg(p.gwVersionHigh).arg(p.gwVersionLow));
    m_form->labelGWCompiled->setText(tr("0x%1").arg(QString::number(p.gwCompiled, 16).toUpper()));
}

void tScannerInfo::UpdateRadarError(const tRadarError& error)
{
    // A code without a name yields a null pointer, and the number itself is shown instead.
    const char* name = EnumCName(eErrorType(error.errorType));
    m_form->editScannerError->setText(name ? QString::fromLatin1(name) : QString::number(error.errorType));
}

void tScannerInfo::ScannerPower_clicked(bool checked)
{
    if (!m_client)
        return;
    m_client->SetPower(checked);
    // The box stands for the radar's state, not for the request: it is unticked here, and the next
    // UpdateMode with a known state sets it. setChecked() emits no clicked signal, so this slot
    // does not run again.
    m_form->checkScannerPower->setChecked(false);
}

void tScannerInfo::ScannerTransmit_clicked(bool checked)
{
    if (!m_client)
        return;
    m_client->SetTransmit(checked);
    m_form->checkScannerTransmit->setChecked(false);
}

void tScannerInfo::ScannerKickRadar_clicked(bool checked)
{
    if (m_client)
        m_client->SetAutoSendClientWatchdog(checked);
    QMutexLocker locker(&tRadarStatus::lock());
    tRadarStatus::instance().kick = checked ? 1 : 0;
}

void tScannerInfo::ScannerQuery_clicked(bool)
{
    if (m_client)
        m_client->QueryAll();
}

void tScannerInfo::ScannerError_clicked(bool)
{
    m_form->editScannerError->clear();
}

// The list must follow silently: with no matching entry its index becomes -1, and the list's own
// slot would read that as 0 and write 0 into the range box.
void tScannerInfo::ScannerRange_valueChanged(int value)
{
    // The list names the range entered, or none when it lies between two.
    SetComboIndexSilently(m_form->comboScannerRange, m_form->comboScannerRange->findData(value));
    if (m_client)
        m_client->SetRange(uint32_t(value));
}

void tScannerInfo::ScannerRange_currentIndexChanged(int)
{
    // Sends nothing itself. Changing the box fires its valueChanged slot, which commands the
    // radar, so both controls share one path; picking the range already in the box sends no
    // command.
    m_form->spinScannerRange->setValue(m_form->comboScannerRange->currentData().toInt());
}

void tScannerInfo::ApplyKickRadarFromRemote(bool checked)
{
    // Set silently, so the click slot does not run; the client and the shared status are therefore
    // updated here as well.
    SetCheckedSilently(m_form->checkScannerKickRadar, checked);
    if (m_client)
        m_client->SetAutoSendClientWatchdog(checked);
    // The calling thread waits for this slot to finish, so it must not hold this lock while
    // calling, or both would wait for ever.
    QMutexLocker locker(&tRadarStatus::lock());
    tRadarStatus::instance().kick = checked ? 1 : 0;
}
