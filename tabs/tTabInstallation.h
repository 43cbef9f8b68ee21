// The "Installation" page: park position, antenna height and offsets, zero
// range and bearing, antenna type, high-speed-craft mode and rpm limit, and
// the reset to factory defaults.
#pragma once

#include "pagebase/tTabBase.h"

#include <QRVClient/QRVClient.h>

// The owner passes in the client and each report; the page itself requests no reports. The Update
// methods other than UpdateFeature work without a client.
class tTabInstallation : public tTabBase
{
    Q_OBJECT
public:
    tTabInstallation(Ui::GUIDemo* form, QObject* parent, QWidget* page);
    ~tTabInstallation() override;

    // Call it for each new connection, before the first reports are passed on, or they will not
    // move the controls.
    void OnConnected(Vesmar::RadarSDK::tImageClient* client);

    void UpdateAntennaConfiguration(const Vesmar::RadarSDK::tAntennaConfiguration& configuration);
    void UpdatePositionConfiguration(const Vesmar::RadarSDK::tPositionConfiguration& configuration);
    void UpdatePulseConfiguration(const Vesmar::RadarSDK::tPulseConfiguration& configuration);
    void UpdateHSCraftConfiguration(const Vesmar::RadarSDK::tHSCraftConfiguration& configuration);
    void UpdateFeature(Vesmar::RadarSDK::eFeature feature);

private slots:
    void ParkPosition_valueChanged(int value);
    void AntennaHeight_valueChanged(double value);
    void AntennaXOffset_valueChanged(double value);
    void AntennaYOffset_valueChanged(double value);
    void ZeroRange_valueChanged(int value);
    void ZeroBearing_valueChanged(double value);
    void FactoryDefaults_clicked(bool);
    // Bound to the index change, unlike the craft mode below, so selections made by code also
    // reach the radar.
    void AntennaType_currentIndexChanged(int index);
    void HSCraftMode_activated(int index);
    void HSCraftRPM_valueChanged(double value);

private:
    void SendOffsets(double x_m, double y_m);

    // True from OnConnected until the first report of that kind has been taken over.
    bool m_AntennaRefresh = false;
    bool m_PositionRefresh = false;
    bool m_PulseRefresh = false;
    bool m_HSCraftRefresh = false;
    // Last reported antenna type, as a list index; 0 until a report arrives.
    uint8_t m_AntennaType = 0;
};
