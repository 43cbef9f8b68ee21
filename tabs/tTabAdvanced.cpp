/*
 * Shows the radar's advanced settings and sends the operator's changes back through the client.
 * Reports refresh the read-only fields every time, but load the spin boxes just once after a
 * connect, so later reports do not overwrite what the operator is setting. The slots forward a
 * changed value at once as a request, and the read-only fields show the outcome when a report
 * comes in. The potentiometer controls are enabled by the client's feature state, checked at
 * connect and again when that feature changes.
 */
#include "tabs/tTabAdvanced.h"

#include "fieldwidgets/ConnectByName.h"
#include "fieldwidgets/SilentSetters.h"
#include "ui_GUIDemo.h"

#include <QMessageBox>

using namespace Vesmar::RadarSDK;

tTabAdvanced::tTabAdvanced(Ui::GUIDemo* form, QObject* parent, QWidget* page) : tTabBase(form, parent, page)
{
    ConnectByName(true, this, m_page);
}

tTabAdvanced::~tTabAdvanced()
{
    // Mirrors the constructor's call with false; both must be given the same object and page.
    ConnectByName(false, this, m_page);
}

void tTabAdvanced::OnConnected(tImageClient* client)
{
    // The client is set first, because EnablePots asks it for the feature state.
    SetClient(client);
    // Makes the next advanced state fill the spin boxes, so a new connection starts from that
    // radar's values and not the previous one's.
    m_AdvancedRefresh = true;
    EnablePots();
}

void tTabAdvanced::EnablePots()
{
    // Any state but "not supported": the radar knows its pots.
    const bool known = m_client && m_client->GetFeatureManager().GetFeature(EFeatureSRTSettings).state != 0;
    // Without a client the group is disabled too.
    m_form->groupSettingsPots->setEnabled(known);
}

void tTabAdvanced::UpdateAdvancedState(const tAdvancedState& state)
{
    Ui::GUIDemo* f = m_form;
    // Trims get three fixed decimals, rates six significant digits without trailing zeros: 1.5
    // reads "1.500" as a trim and "1.5" as a rate. Small rates thus keep their digits where fixed
    // decimals would round them to zero.
    auto fixed = [](float v) { return QString::number(double(v), 'f', 3); };
    auto general = [](float v) { return QString::number(double(v), 'g', 6); };
    f->editRangeTrim->setText(fixed(state.rangeSTCTrim_dB));
    f->editSeaTrim->setText(fixed(state.seaSTCTrim_dB));
    f->editRainTrim->setText(fixed(state.rainSTCTrim_dB));
    f->editUserMinSNR->setText(fixed(state.userMinSNR_dB));
    f->editVideoAperture->setText(fixed(state.videoAperture_dB));
    f->editRangeRate->setText(general(state.rangeSTCRate_dBpd));
    f->editSeaRate1->setText(general(state.seaSTCRate1_dBpd));
    f->editSeaRate2->setText(general(state.seaSTCRate2_dBpd));
    f->editRainRate->setText(general(state.rainSTCRate_dBpd));
    // Past this point comes the one-time load of the spin boxes; the read-only fields above have
    // already been updated.
    if (!m_AdvancedRefresh)
        return;
    m_AdvancedRefresh = false;
    SetSpinValue(f->spinRangeTrim, double(state.rangeSTCTrim_dB));
    SetSpinValue(f->spinSeaTrim, double(state.seaSTCTrim_dB));
    SetSpinValue(f->spinRainTrim, double(state.rainSTCTrim_dB));
    SetSpinValue(f->spinUserMinSNR, double(state.userMinSNR_dB));
    SetSpinValue(f->spinVideoAperture, double(state.videoAperture_dB));
    // The rate boxes hold whole numbers, and the cast drops the fraction: a rate of 2.7 loads as 2
    // while the read-only field shows 2.7.
    SetSpinValue(f->spinRangeRate, int(state.rangeSTCRate_dBpd));
    SetSpinValue(f->spinSeaRate1, int(state.seaSTCRate1_dBpd));
    SetSpinValue(f->spinSeaRate2, int(state.seaSTCRate2_dBpd));
    SetSpinValue(f->spinRainRate, int(state.rainSTCRate_dBpd));
}

// Bit 0 of suppression drives the check box and the other bits are ignored, so a value of 3 checks
// it and 2 clears it.
void tTabAdvanced::UpdateSetupExtended(const tSetupExtended& setup, int32_t)
{
    // setChecked emits toggled, not clicked: no request follows.
    m_form->checkMainBangSuppression->setChecked((setup.suppression & 1u) != 0);
}

void tTabAdvanced::UpdateSRTConfiguration(tSRTData::tPtr srt)
{
    // A null report leaves the last readings on the page.
    if (!srt)
        return;
    Ui::GUIDemo* f = m_form;
    f->editPotsPreSTCAmp->setText(QString::number(SRTByte(srt->value, ESRTPreSTCAmplitude)));
    f->editPotsPreSTCSlope->setText(QString::number(SRTByte(srt->value, ESRTPreSTCSlope)));
    f->editPotsTuneIndicator->setText(QString::number(SRTByte(srt->value, ESRTTuningIndication)));
    f->editPotsTuneOffset->setText(QString::number(SRTByte(srt->value, ESRTTuneOffset)));
}

// The feature's state can change after the connect, so the group is enabled or disabled again when
// it does.
void tTabAdvanced::UpdateFeature(eFeature feature)
{
    if (m_client && feature == EFeatureSRTSettings)
        EnablePots();
}

// This slot and those below pass the new value on directly; without a client the change is
// dropped. Spin boxes hold double or int, the requests take float.
void tTabAdvanced::RangeTrim_valueChanged(double v) { if (m_client) m_client->SetRangeSTCTrim(float(v)); }
void tTabAdvanced::RangeRate_valueChanged(int v) { if (m_client) m_client->SetRangeSTCRate(float(v)); }
void tTabAdvanced::SeaTrim_valueChanged(double v) { if (m_client) m_client->SetSeaSTCTrim(float(v)); }
void tTabAdvanced::SeaRate1_valueChanged(int v) { if (m_client) m_client->SetSeaSTCRate1(float(v)); }
void tTabAdvanced::SeaRate2_valueChanged(int v) { if (m_client) m_client->SetSeaSTCRate2(float(v)); }
void tTabAdvanced::RainTrim_valueChanged(double v) { if (m_client) m_client->SetRainSTCTrim(float(v)); }
void tTabAdvanced::RainRate_valueChanged(int v) { if (m_client) m_client->SetRainSTCRate(float(v)); }
void tTabAdvanced::UserMinSNR_valueChanged(double v) { if (m_client) m_client->SetUserMinSNR(float(v)); }
void tTabAdvanced::VideoAperture_valueChanged(double v) { if (m_client) m_client->SetVideoAperture(float(v)); }
void tTabAdvanced::MainBangSuppression_clicked(bool checked) { if (m_client) m_client->SetMainBangSuppression(checked); }
void tTabAdvanced::PotsAutoSetup_clicked(bool) { if (m_client) m_client->SetSRTAutoConfiguration(); }

void tTabAdvanced::PotsFactorySetup_clicked(bool)
{
    if (!m_client)
        return;
    // No is the default button, so pressing Enter by habit does not reset the potentiometers. The
    // slot waits here for the answer.
    const auto answer = QMessageBox::question(m_page, QStringLiteral("Reset Digital-Pots"),
                                              QStringLiteral("Reset digital-pots to their factory defaults"),
                                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer == QMessageBox::Yes)
        m_client->SetSRTFactoryConfiguration();
}

void tTabAdvanced::PotsQuery_clicked(bool) { if (m_client) m_client->QuerySRTConfiguration(); }

// Sends a relative step, not a new setting, so the page needs no knowledge of the present value.
// The step must fit in int8_t; the buttons below use 1 and -1. The reading changes on the page
// when UpdateSRTConfiguration next delivers one.
void tTabAdvanced::AdjustPot(eSRTConfigurationType which, int step)
{
    if (m_client)
        m_client->SetSRTConfigurationAdjustments(which, int8_t(step));
}

void tTabAdvanced::PotsPreSTCAmpDown_clicked(bool) { AdjustPot(ESRTPreSTCAmplitude, -1); }
void tTabAdvanced::PotsPreSTCAmpUp_clicked(bool) { AdjustPot(ESRTPreSTCAmplitude, 1); }
void tTabAdvanced::PotsPreSTCSlopeDown_clicked(bool) { AdjustPot(ESRTPreSTCSlope, -1); }
void tTabAdvanced::PotsPreSTCSlopeUp_clicked(bool) { AdjustPot(ESRTPreSTCSlope, 1); }
void tTabAdvanced::PotsTuneIndicatorDown_clicked(bool) { AdjustPot(ESRTTuningIndication, -1); }
void tTabAdvanced::PotsTuneIndicatorUp_clicked(bool) { AdjustPot(ESRTTuningIndication, 1); }
void tTabAdvanced::PotsTuneOffsetDown_clicked(bool) { AdjustPot(ESRTTuneOffset, -1); }
void tTabAdvanced::PotsTuneOffsetUp_clicked(bool) { AdjustPot(ESRTTuneOffset, 1); }
