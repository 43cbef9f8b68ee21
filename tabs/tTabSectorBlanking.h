// The "Sector blanking" page: up to six bearing sectors in which the radar
// does not transmit. The tab keeps the sectors' entries of the zone overlay
// table, so the pictures shade the blanked sectors.
#pragma once

#include "pagebase/tTabBase.h"
#include "pagebase/tZoneOverlay.h"

#include <QRVClient/QRVClient.h>

#include <QVector>

#include <array>

class QCheckBox;
class QDoubleSpinBox;
class QGroupBox;
class QLineEdit;

class tTabSectorBlanking : public tTabBase
{
    Q_OBJECT
public:
    static constexpr int kSectorCount = 6;

    tTabSectorBlanking(Ui::GUIDemo* form, QObject* parent, QWidget* page, tZoneOverlayTable* overlays);
    ~tTabSectorBlanking() override;

    void OnConnected(Vesmar::RadarSDK::tImageClient* client);
    void OnDisconnected();

    void UpdateBlankingConfiguration(const QVector<Vesmar::RadarSDK::tBlankingSector>& sectors);
    void UpdateFeature(Vesmar::RadarSDK::eFeature feature);

    // An angle in degrees as tenths 0..3599, truncated toward zero first.
    static uint16_t AngleTenths(double degrees);
    // An angle in degrees as whole degrees 0..359, truncated toward zero first.
    static uint16_t AngleDegrees(double degrees);

private slots:
    void Sector0Start_valueChanged(double value);
    void Sector0End_valueChanged(double value);
    void Sector1Start_valueChanged(double value);
    void Sector1End_valueChanged(double value);
    void Sector2Start_valueChanged(double value);
    void Sector2End_valueChanged(double value);
    void Sector3Start_valueChanged(double value);
    void Sector3End_valueChanged(double value);
    void Sector4Start_valueChanged(double value);
    void Sector4End_valueChanged(double value);
    void Sector5Start_valueChanged(double value);
    void Sector5End_valueChanged(double value);
    void Sector0Enabled_clicked(bool checked);
    void Sector1Enabled_clicked(bool checked);
    void Sector2Enabled_clicked(bool checked);
    void Sector3Enabled_clicked(bool checked);
    void Sector4Enabled_clicked(bool checked);
    void Sector5Enabled_clicked(bool checked);

private:
    struct tSectorControls
    {
        QGroupBox* group;
        QCheckBox* enabled;
        QDoubleSpinBox* start;
        QDoubleSpinBox* end;
        QLineEdit* editStart;
        QLineEdit* editEnd;
    };
    void SendSector(int k, bool enabled, double start, double end);
    void StartChanged(int k, double start);
    void EndChanged(int k, double end);
    void EnabledClicked(int k, bool enabled);
    void ApplySectorFeature();

    std::array<tSectorControls, kSectorCount> m_Sectors;
    // Each sector's angles as the radar has them (its last report, or what
    // was sent since), in degrees: an edit of one angle sends the other as
    // the radar has it, not as a spin box was left after the connection.
    struct tKnownAngles
    {
        double start = 0.0;
        double end = 0.0;
    };
    std::array<tKnownAngles, kSectorCount> m_Known{};
    bool m_BlankingRefresh = false;
    tZoneOverlayTable* m_Overlays;
};
