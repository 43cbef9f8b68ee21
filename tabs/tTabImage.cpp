/*
 * Connects the image controls of the main form with the radar's setup. Reports update the text
 * fields and the mode boxes each time, but fill the level inputs only once per connection, so that
 * they do not fight the operator. Each change by the operator becomes one request; where a request
 * needs a mode and a level, the one that did not change comes from its box or from m_Known, which
 * holds the latest reported or sent levels. UpdateFeature and UpdateProperties enable the controls
 * and set their ranges to what the radar offers.
 */
#include "tabs/tTabImage.h"
#include "tabs/ComboItemText.h"
#include "tabs/UseModeName.h"

#include "fieldwidgets/ConnectByName.h"
#include "fieldwidgets/SilentSetters.h"
#include "ui_GUIDemo.h"

#include <QSignalBlocker>

#include <cmath>

using namespace Vesmar::RadarSDK;

namespace {

void EnableAll(std::initializer_list<QWidget*> widgets, bool enabled)
{
    for (QWidget* w : widgets)
        w->setEnabled(enabled);
}

} // namespace

tTabImage::tTabImage(Ui::GUIDemo* form, QObject* parent, QWidget* page) : tTabBase(form, parent, page)
{
    ConnectByName(true, this, m_page);
    // Hand tuning stays disabled until UpdateProperties learns of a scanner that has it. Without a
    // client, FillUseModes leaves a disabled list holding only mode 0.
    ApplyPulseControls(false);
    FillUseModes();
}

tTabImage::~tTabImage()
{
    ConnectByName(false, this, m_page);
}

bool tTabImage::PulseControlsFor(uint32_t scannerType)
{
    // Only magnetron scanners are tuned by hand; the solid-state ones (and
    // anything newer than this list) tune themselves.
    return scannerType <= 7 || scannerType == 15;
}

void tTabImage::OnConnected(tImageClient* client)
{
    SetClient(client);
    // There are three flags because the setup, the extended setup and the LED level come in
    // separate reports; each flag is cleared by the first report of its own kind.
    m_SetupRefresh = true;
    m_ExtendedRefresh = true;
    m_LedRefresh = true;
    FillUseModes();
}

void tTabImage::ApplyPulseControls(bool enabled)
{
    // The state is remembered so that UpdateProperties touches the widgets only when it changes.
    m_PulseControls = enabled;
    EnableAll({m_form->checkAutoTune, m_form->sliderCoarseTune, m_form->spinCoarseTune, m_form->sliderFineTune,
               m_form->spinFineTune},
              enabled);
}

// Rebuilds the list from the mask of supported modes: mode 0 is always offered, and bit n adds
// mode n, so a mask of 10 gives the modes 0, 1 and 3. The mode is stored as item data, since row
// and mode differ as soon as one is left out; here mode 3 stands in row 2.
void tTabImage::FillUseModes()
{
    QComboBox* combo = m_form->comboUseMode;
    combo->setEnabled(false);
    // Clearing and refilling the box changes its current index. Without the blocker that would
    // reach UseMode_currentIndexChanged and send the radar a mode that nobody chose.
    const QSignalBlocker blocker(combo);
    combo->clear();
    combo->addItem(UseModeName(0), 0);
    if (m_client) {
        const uint32_t mask = m_client->GetFeatureManager().GetFeature(EFeatureUseModes).value32;
        for (unsigned bit = 1; bit <= 10; ++bit)
            if (mask & (1u << bit))
                combo->addItem(UseModeName(uint8_t(bit)), bit);
        combo->setEnabled(true);
    }
    // The text field holds the mode last reported and so restores the selection after the rebuild.
    // If the new list lacks that mode, the field and the box both fall back to mode 0.
    const int index = combo->findText(m_form->editUseMode->text());
    if (index >= 0) {
        combo->setCurrentIndex(index);
    } else {
        m_form->editUseMode->setText(UseModeName(0));
        combo->setCurrentIndex(0);
    }
}

// ---------------------------------------------------------------------------
// Reports.

void tTabImage::UpdateSetup(const tSetup& setup)
{
    Ui::GUIDemo* f = m_form;
    f->editGain->setText(QString::number(setup.gainLevel));
    f->editSeaClutter->setText(QString::number(setup.seaLevel));
    f->editRain->setText(QString::number(setup.rainLevel));
    f->editFTC->setText(QString::number(setup.ftcLevel));
    f->editIRLevel->setText(QString::number(setup.interferenceRejection));
    f->editTargetBoost->setText(QString::number(setup.targetBoost));
    f->editTargetStretch->setText(QString::number(setup.targetStretch));
    f->editPulseWidth->setText(QString::number(setup.pulseWidth));
    f->editCoarseTune->setText(QString::number(setup.coarseTune));
    f->editFineTune->setText(QString::number(setup.fineTune));
    const QString useMode = UseModeName(setup.useMode);
    f->editUseMode->setText(useMode);
    // Gain_currentIndexChanged and SeaClutter_currentIndexChanged send these levels along with a
    // new mode, so they must follow each report and not only the first.
    m_Known.gain = setup.gainLevel;
    m_Known.seaClutter = setup.seaLevel;

    // Modes are tracked on each report, because the level slots read the current index of these
    // boxes for their requests. Both sea boxes show the same mode.
    SetComboIndexSilently(f->comboGain, int(setup.gainMode));
    SetComboIndexSilently(f->comboSeaClutter, int(setup.seaMode));
    SetComboIndexSilently(f->comboSea, int(setup.seaMode));
    SetCheckedSilently(f->checkTargetStretch, setup.targetStretch != 0);

    // From here on the inputs are filled, only for the first setup report after OnConnected.
    if (!m_SetupRefresh)
        return;
    m_SetupRefresh = false;
    SetSpinValue(f->spinGain, setup.gainLevel);
    SetSpinValue(f->spinSeaClutter, setup.seaLevel);
    SetSpinValue(f->spinRain, setup.rainLevel);
    SetSpinValue(f->spinFTC, setup.ftcLevel);
    SetSpinValue(f->spinIRLevel, int(setup.interferenceRejection));
    SetSpinValue(f->spinTargetBoost, int(setup.targetBoost));
    SetSpinValue(f->spinTargetStretch, int(setup.targetStretch));
    SetSpinValue(f->spinCoarseTune, setup.coarseTune);
    SetSpinValue(f->spinFineTune, setup.fineTune);
    // setChecked emits toggled, not clicked: no request follows.
    f->checkAutoTune->setChecked(setup.autoTune != 0);
    // A mode missing from the list leaves the selection alone; the text field shows it all the
    // same.
    const int index = f->comboUseMode->findText(useMode);
    if (index >= 0 && index != f->comboUseMode->currentIndex())
        SetComboIndexSilently(f->comboUseMode, index);
}

void tTabImage::UpdateSetupExtended(const tSetupExtended& setup, int32_t level)
{
    Ui::GUIDemo* f = m_form;
    f->editSideLobe->setText(QString::number(setup.sideLobeLevel));
    f->editLocalIR->setText(QString::number(setup.localInterferenceRejection));
    f->editNoiseReject->setText(QString::number(setup.noiseRejection));
    f->editBeamSharpening->setText(QString::number(setup.beamSharpening));
    f->editSTCCurveType->setText(ComboItemTextOrNumber(f->comboSTCCurveType, setup.stcCurveType));
    f->editFastScan->setText(QString::number(setup.fastScan));
    // The speed is reported in tenths of a revolution per minute and cut to whole ones: 245 is
    // shown as 24.
    f->editRPM->setText(QString::number(setup.rotationSpeed_drpm / 10));
    f->editSea->setText(QString::number(setup.seaLevel));
    f->editSeaAuto->setText(QString::number(setup.seaAutoOffset));
    f->editAntiClutter->setText(QString::number(setup.antiClutter));
    // Below level 2 the Doppler fields are blanked instead of showing the values in the record.
    if (level < 2) {
        f->editDopplerMode->clear();
        f->editDopplerThreshold->clear();
    } else {
        f->editDopplerMode->setText(ComboItemTextOrNumber(f->comboDopplerMode, setup.dopplerMode).left(8));
        // Centimetres per second become metres per second: 250 is shown as 2.50.
        f->editDopplerThreshold->setText(QString::number(setup.dopplerThreshold_cmps / 100.0, 'f', 2));
    }

    SetComboIndexSilently(f->comboSideLobe, int(setup.sideLobeMode));
    // These serve the requests that combine several values: SideLobe_currentIndexChanged needs the
    // side lobe level, and the three sea slots need the level or the offset that the operator did
    // not touch.
    m_Known.sideLobe = setup.sideLobeLevel;
    m_Known.sea = setup.seaLevel;
    m_Known.seaAutoOffset = setup.seaAutoOffset;

    // This flag is separate from that of UpdateSetup, so the two reports may arrive in either
    // order.
    if (!m_ExtendedRefresh)
        return;
    m_ExtendedRefresh = false;
    SetSpinValue(f->spinSideLobe, setup.sideLobeLevel);
    SetSpinValue(f->spinLocalIR, setup.localInterferenceRejection);
    SetSpinValue(f->spinBeamSharpening, setup.beamSharpening);
    SetSpinValue(f->spinNoiseReject, setup.noiseRejection);
    SetComboIndexSilently(f->comboSTCCurveType, setup.stcCurveType);
    SetSpinValue(f->spinFastScan, setup.fastScan);
    SetCheckedSilently(f->checkAntiClutter, setup.antiClutter != 0);
    SetSpinValue(f->spinRPM, setup.rotationSpeed_drpm / 10);
    SetSpinValue(f->spinSea, setup.seaLevel);
    SetSpinValue(f->spinSeaAuto, setup.seaAutoOffset);
    SetComboIndexSilently(f->comboDopplerMode, setup.dopplerMode);
    SetSpinValue(f->spinDopplerThreshold, setup.dopplerThreshold_cmps / 100.0);
}

void tTabImage::UpdateProperties(const tProperties& properties)
{
    // The scanner type decides whether the tuning controls can be used: types 0 to 7 and 15 enable
    // them, 8 to 14 and those above 15 do not.
    const bool enabled = PulseControlsFor(properties.scannerType);
    if (enabled != m_PulseControls)
        ApplyPulseControls(enabled);
}

// The field follows each report, the spin box only the first one after a connection.
void tTabImage::UpdateLedConfiguration(uint8_t level)
{
    m_form->editLEDs->setText(QString::number(level));
    if (!m_LedRefresh)
        return;
    m_LedRefresh = false;
    SetSpinValue(m_form->spinLEDs, level);
}

void tTabImage::UpdateFeature(eFeature feature)
{
    if (!m_client)
        return;
    const tFeature record = m_client->GetFeatureManager().GetFeature(feature);
    // Only an active feature enables its controls; a restricted one, or one that is merely
    // supported, disables them.
    const bool enabled = record.state == EFeatureActive;
    Ui::GUIDemo* f = m_form;
    // A level feature: the pair follows the feature and takes its levels.
    auto levels = [&](QSpinBox* spin, QSlider* slider) {
        spin->setEnabled(enabled);
        slider->setEnabled(enabled);
        // The highest level is itself allowed: maxLevel 3 gives the range 0 to 3.
        SetSpinRange(spin, 0, record.levels.maxLevel);
    };
    switch (feature) {
    // The list is rebuilt whatever the state is, because the mask of modes may have changed.
    case EFeatureUseModes: FillUseModes(); break;
    case EFeatureInterferenceReject: levels(f->spinIRLevel, f->sliderIRLevel); break;
    case EFeatureNoiseReject: levels(f->spinNoiseReject, f->sliderNoiseReject); break;
    case EFeatureTargetBoost: levels(f->spinTargetBoost, f->sliderTargetBoost); break;
    case EFeatureSTCCurve: f->comboSTCCurveType->setEnabled(enabled); break;
    case EFeatureBeamSharpening: levels(f->spinBeamSharpening, f->sliderBeamSharpening); break;
    case EFeatureFastScan: levels(f->spinFastScan, f->sliderFastScan); break;
    // The side lobe and automatic sea controls are only switched on or off; their ranges are not
    // taken from the record.
    case EFeatureSidelobeGain: EnableAll({f->spinSideLobe, f->sliderSideLobe}, enabled); break;
    case EFeatureLocalIR: levels(f->spinLocalIR, f->sliderLocalIR); break;
    case EFeatureLED: levels(f->spinLEDs, f->sliderLEDs); break;
    case EFeatureTargetStretch: levels(f->spinTargetStretch, f->sliderTargetStretch); break;
    case EFeatureSeaAutoLimits: EnableAll({f->spinSeaAuto, f->sliderSeaAuto, f->checkSeaFlags}, enabled); break;
    case EFeatureDopplerMode: f->comboDopplerMode->setEnabled(enabled); break;
    case EFeatureDopplerThreshold:
        EnableAll({f->spinDopplerThreshold, f->sliderDopplerThreshold}, enabled);
        // The limits are in centimetres per second and the box in metres per second: 50 and 1500
        // give 0.5 to 15.
        SetSpinRange(f->spinDopplerThreshold, record.range16.min / 100.0, record.range16.max / 100.0);
        break;
    default: break;
    }
}

// ---------------------------------------------------------------------------
// User changes: one request each.

void tTabImage::QueryAll_clicked(bool) { if (m_client) m_client->QueryAll(); }
void tTabImage::QueryMode_clicked(bool) { if (m_client) m_client->QueryMode(); }
void tTabImage::QuerySetup_clicked(bool) { if (m_client) m_client->QuerySetup(); }
void tTabImage::QueryProperties_clicked(bool) { if (m_client) m_client->QueryProperties(); }
void tTabImage::QueryConfiguration_clicked(bool) { if (m_client) m_client->QueryConfiguration(); }
void tTabImage::QueryAdvanced_clicked(bool) { if (m_client) m_client->QueryAdvancedSetup(); }
void tTabImage::QueryFeatures_clicked(bool) { if (m_client) m_client->QueryFeatures(); }

// The item's data is sent and not its row, since FillUseModes leaves out unsupported modes. An
// index of -1 means that nothing is selected.
void tTabImage::UseMode_currentIndexChanged(int index)
{
    if (m_client && index >= 0)
        m_client->SetUseMode(uint8_t(m_form->comboUseMode->itemData(index).toInt() & 0xFF));
}

void tTabImage::FastScan_valueChanged(int value) { if (m_client) m_client->SetFastScanMode(uint8_t(value)); }
void tTabImage::RPM_valueChanged(int value) { if (m_client) m_client->SetScannerRPM(uint16_t(value)); }
// Here the row is the mode, unlike in the use mode list, so the order of the items must match the
// radar's numbering. The same holds for the STC curve.
void tTabImage::DopplerMode_currentIndexChanged(int index) { if (m_client && index >= 0) m_client->SetDopplerMode(uint8_t(index)); }

void tTabImage::DopplerThreshold_valueChanged(double value)
{
    // The product is rounded because it may fall just short of a whole number: 0.29 times 100 is
    // slightly below 29 in floating point, and a plain cast would send 28.
    if (m_client)
        m_client->SetDopplerThreshold_cmps(uint16_t(std::lround(value * 100.0)));
}

void tTabImage::LEDs_valueChanged(int value) { if (m_client) m_client->SetLEDsLevel(uint8_t(value)); }
void tTabImage::IRLevel_valueChanged(int value) { if (m_client) m_client->SetInterferenceReject(uint8_t(value)); }
void tTabImage::LocalIR_valueChanged(int value) { if (m_client) m_client->SetLocalIR(uint8_t(value)); }
void tTabImage::BeamSharpening_valueChanged(int value) { if (m_client) m_client->SetBeamSharpening(uint8_t(value)); }
void tTabImage::TargetBoost_valueChanged(int value) { if (m_client) m_client->SetTargetBoost(uint8_t(value)); }
void tTabImage::TargetStretch_valueChanged(int value) { if (m_client) m_client->SetTargetStretch(uint8_t(value)); }
// The check box can only switch stretching on or off; the spin box above chooses a level.
void tTabImage::TargetStretch_clicked(bool checked) { if (m_client) m_client->SetTargetStretch(checked); }
void tTabImage::STCCurveType_currentIndexChanged(int index) { if (m_client && index >= 0) m_client->SetSTCCurveType(uint8_t(index)); }

// A gain request carries mode and level together, so the mode is read from its box. The level is
// stored before sending: if the operator goes from 40 to 60 and at once changes the mode, the
// second request carries 60 even though no report has confirmed it yet.
void tTabImage::Gain_valueChanged(int level)
{
    if (!m_client)
        return;
    m_Known.gain = level;
    m_client->SetGain(uint32_t(m_form->comboGain->currentIndex()), uint8_t(level));
}

// The level comes from m_Known and not from the spin box, which follows only the first report and
// may show an outdated value.
void tTabImage::Gain_currentIndexChanged(int mode)
{
    if (m_client && mode >= 0)
        m_client->SetGain(uint32_t(mode), uint8_t(m_Known.gain));
}

void tTabImage::AntiClutter_clicked(bool checked) { if (m_client) m_client->SetAntiClutterMode(checked); }
void tTabImage::Rain_valueChanged(int value) { if (m_client) m_client->SetRain(uint8_t(value)); }
void tTabImage::FTC_valueChanged(int value) { if (m_client) m_client->SetFTC(uint8_t(value)); }

// Works as Gain_valueChanged does, with the level remembered for a later change of mode.
void tTabImage::SeaClutter_valueChanged(int level)
{
    if (!m_client)
        return;
    m_Known.seaClutter = level;
    m_client->SetSeaClutter(uint32_t(m_form->comboSeaClutter->currentIndex()), uint8_t(level));
}

void tTabImage::SeaClutter_currentIndexChanged(int mode)
{
    if (m_client && mode >= 0)
        m_client->SetSeaClutter(uint32_t(mode), uint8_t(m_Known.seaClutter));
}

// The click sends nothing. SendSea reads the box when the operator next changes a sea value.
void tTabImage::SeaFlags_clicked(bool) {}

// The common path of the three sea slots. It always passes mode, level and offset, and the
// validity tells the radar which of them count: with the box unticked, a new level of 35 travels
// with the known offset but is marked ESeaValidLevel. The offset is signed and may be negative.
void tTabImage::SendSea(uint32_t mode, int level, int offset, uint8_t changed)
{
    if (!m_client)
        return;
    // Combined: all three values; otherwise only the one the user changed,
    // as the check box's tooltip promises.
    const uint8_t validity = m_form->checkSeaFlags->isChecked() ? uint8_t(ESeaValidAll) : changed;
    // Remembered only once a client is known to exist, so that the next sea request builds on what
    // was sent.
    m_Known.sea = level;
    m_Known.seaAutoOffset = offset;
    m_client->SetSeaClutter(mode, uint8_t(level), int8_t(offset), validity);
}

// No test for a client is needed in these slots, since SendSea makes it.
void tTabImage::SeaAuto_valueChanged(int offset)
{
    SendSea(uint32_t(m_form->comboSea->currentIndex()), m_Known.sea, offset, ESeaValidAutoOffset);
}

void tTabImage::Sea_valueChanged(int level)
{
    SendSea(uint32_t(m_form->comboSea->currentIndex()), level, m_Known.seaAutoOffset, ESeaValidLevel);
}

// Without the test, -1 for an empty selection would turn into a huge unsigned mode.
void tTabImage::Sea_currentIndexChanged(int mode)
{
    if (mode >= 0)
        SendSea(uint32_t(mode), m_Known.sea, m_Known.seaAutoOffset, ESeaValidMode);
}

// The side lobe pair follows the pattern of the gain: a new level takes the mode from the box, a
// new mode takes the level from m_Known.
void tTabImage::SideLobe_valueChanged(int level)
{
    if (!m_client)
        return;
    m_Known.sideLobe = level;
    m_client->SetSideLobe(uint32_t(m_form->comboSideLobe->currentIndex()), uint8_t(level));
}

void tTabImage::SideLobe_currentIndexChanged(int mode)
{
    if (m_client && mode >= 0)
        m_client->SetSideLobe(uint32_t(mode), uint8_t(m_Known.sideLobe));
}

void tTabImage::NoiseReject_valueChanged(int value) { if (m_client) m_client->SetNoiseReject(uint8_t(value)); }
// Tied to clicked, which only the operator causes, so filling the box from a report does not send
// the state back.
void tTabImage::AutoTune_clicked(bool checked) { if (m_client) m_client->SetTuneState(checked); }
void tTabImage::CoarseTune_valueChanged(int value) { if (m_client) m_client->SetTuneCoarse(uint8_t(value)); }
void tTabImage::FineTune_valueChanged(int value) { if (m_client) m_client->SetTuneFine(uint8_t(value)); }
