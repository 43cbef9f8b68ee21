// The "Image" page: the radar's picture controls. Each user change sends one
// request; reports refresh the read-only fields every time and move the
// controls themselves only once after each connection.
#pragma once

#include "pagebase/tTabBase.h"

#include <QRVClient/QRVClient.h>

#include <QString>

class tTabImage : public tTabBase
{
    Q_OBJECT
public:
    tTabImage(Ui::GUIDemo* form, QObject* parent, QWidget* page);
    ~tTabImage() override;

    void OnConnected(Vesmar::RadarSDK::tImageClient* client);

    void UpdateSetup(const Vesmar::RadarSDK::tSetup& setup);
    void UpdateSetupExtended(const Vesmar::RadarSDK::tSetupExtended& setup, int32_t level);
    void UpdateProperties(const Vesmar::RadarSDK::tProperties& properties);
    void UpdateLedConfiguration(uint8_t level);
    void UpdateFeature(Vesmar::RadarSDK::eFeature feature);

    // Whether the tuning controls apply to a scanner of this type.
    static bool PulseControlsFor(uint32_t scannerType);

private slots:
    void QueryAll_clicked(bool);
    void QueryMode_clicked(bool);
    void QuerySetup_clicked(bool);
    void QueryProperties_clicked(bool);
    void QueryConfiguration_clicked(bool);
    void QueryAdvanced_clicked(bool);
    void QueryFeatures_clicked(bool);
    void UseMode_currentIndexChanged(int index);
    void FastScan_valueChanged(int value);
    void RPM_valueChanged(int value);
    void DopplerMode_currentIndexChanged(int index);
    void DopplerThreshold_valueChanged(double value);
    void LEDs_valueChanged(int value);
    void IRLevel_valueChanged(int value);
    void LocalIR_valueChanged(int value);
    void BeamSharpening_valueChanged(int value);
    void TargetBoost_valueChanged(int value);
    void TargetStretch_valueChanged(int value);
    void TargetStretch_clicked(bool checked);
    void STCCurveType_currentIndexChanged(int index);
    void Gain_valueChanged(int level);
    void Gain_currentIndexChanged(int mode);
    void AntiClutter_clicked(bool checked);
    void Rain_valueChanged(int value);
    void FTC_valueChanged(int value);
    void SeaClutter_valueChanged(int level);
    void SeaClutter_currentIndexChanged(int mode);
    void SeaFlags_clicked(bool);
    void SeaAuto_valueChanged(int offset);
    void Sea_valueChanged(int level);
    void Sea_currentIndexChanged(int mode);
    void SideLobe_valueChanged(int level);
    void SideLobe_currentIndexChanged(int mode);
    void NoiseReject_valueChanged(int value);
    void AutoTune_clicked(bool checked);
    void CoarseTune_valueChanged(int value);
    void FineTune_valueChanged(int value);

private:
    void FillUseModes();
    void ApplyPulseControls(bool enabled);
    void SendSea(uint32_t mode, int level, int offset, uint8_t changed);

    // The levels behind the mode-and-level pairs as the radar has them: its
    // last report, or what was sent since. A mode change or a partner value
    // of the four-argument sea request sends these, never a control that
    // reports have not moved since the connection.
    struct tKnownLevels
    {
        int gain = 0;
        int seaClutter = 0;
        int sea = 0;
        int seaAutoOffset = 0;
        int sideLobe = 0;
    };
    tKnownLevels m_Known;

    bool m_PulseControls = false;
    bool m_SetupRefresh = false;
    bool m_ExtendedRefresh = false;
    bool m_LedRefresh = false;
};
