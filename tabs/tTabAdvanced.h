// The "Advanced" page: STC curves, minimum SNR, video aperture, main-bang
// suppression and the scanner's digital potentiometers.
#pragma once

#include "pagebase/tReportData.h"
#include "pagebase/tTabBase.h"

#include <QRVClient/QRVClient.h>

// Pairs read-only fields, which follow the radar's reports, with controls that send requests. The
// update methods are the path from radar to page and the private slots the path back; the slots do
// not touch the read-only fields themselves.
class tTabAdvanced : public tTabBase
{
    Q_OBJECT
public:
    tTabAdvanced(Ui::GUIDemo* form, QObject* parent, QWidget* page);
    ~tTabAdvanced() override;

    void OnConnected(Vesmar::RadarSDK::tImageClient* client);

    void UpdateAdvancedState(const Vesmar::RadarSDK::tAdvancedState& state);
    void UpdateSetupExtended(const Vesmar::RadarSDK::tSetupExtended& setup, int32_t level);
    // Null is accepted and changes nothing.
    void UpdateSRTConfiguration(tSRTData::tPtr srt);
    void UpdateFeature(Vesmar::RadarSDK::eFeature feature);

private slots:
    // The rates arrive as int and the other numeric settings as double, matching the way
    // UpdateAdvancedState fills their spin boxes.
    void RangeTrim_valueChanged(double value);
    void RangeRate_valueChanged(int value);
    void SeaTrim_valueChanged(double value);
    void SeaRate1_valueChanged(int value);
    void SeaRate2_valueChanged(int value);
    void RainTrim_valueChanged(double value);
    void RainRate_valueChanged(int value);
    void UserMinSNR_valueChanged(double value);
    void VideoAperture_valueChanged(double value);
    void MainBangSuppression_clicked(bool checked);
    void PotsAutoSetup_clicked(bool);
    void PotsFactorySetup_clicked(bool);
    void PotsQuery_clicked(bool);
    void PotsPreSTCAmpDown_clicked(bool);
    void PotsPreSTCAmpUp_clicked(bool);
    void PotsPreSTCSlopeDown_clicked(bool);
    void PotsPreSTCSlopeUp_clicked(bool);
    void PotsTuneIndicatorDown_clicked(bool);
    void PotsTuneIndicatorUp_clicked(bool);
    void PotsTuneOffsetDown_clicked(bool);
    void PotsTuneOffsetUp_clicked(bool);

private:
    void EnablePots();
    // step is added to the present setting, so repeated calls accumulate.
    void AdjustPot(Vesmar::RadarSDK::eSRTConfigurationType which, int step);

    // True from a connect until the first advanced state after it has been copied into the spin
    // boxes.
    bool m_AdvancedRefresh = false;
};
