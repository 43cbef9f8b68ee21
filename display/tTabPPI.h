// The "PPI" page: the plain PPI library draws every spoke about own ship.
#pragma once

#include "display/tPaletteTable.h"
#include "display/tQPPIFrame.h"
#include "display/tTabBaseSpokes.h"

#include <QRVPPI/tPPIController.h>

class QImage;

class tOwnShipMotion;

class tTabPPI : public tTabBaseSpokes
{
    Q_OBJECT
public:
    // The picture's colours: 0-2 as the picture's own menu offers them, or
    // tPaletteTable::kNight (the console's night palette).
    void SetPalette(int palette);
    int PaletteIndex() const { return m_palette; }
    tTabPPI(Ui::GUIDemo* form, QWidget* parent, const tZoneOverlayTable* zones);
    ~tTabPPI() override;

    void ProcessSpoke(const Vesmar::RadarSDK::Spoke::t9174Spoke* spoke) override;
    void ClearPicture() override;
    // Doppler mode of an extended setup report (level 2 or more).
    void SetDoppler(unsigned flag);
    // Own ship's motion as the tracker was told it: relative vectors take it
    // off each target's (still while unknown).
    void SetOwnShip(const tOwnShipMotion& ownShip);

    QImage* Picture() const { return m_image; }
    tQPPIFrame* PPIFrame() const { return m_ppiFrame; }
    // The colour table last handed to the controller.
    const Vesmar::RadarSDK::tRadarColourLookUpTable* CurrentTable() const { return m_currentTable; }
    int CurrentTrailsTime() const { return m_currentTrailsTime; }

public slots:
    void Frame_ChangeTrailsTime(int secs);
    void Frame_ChangePalette(ePalette palette);

protected:
    QRegion ChangedArea() override;

private:
    void ApplyPalette();
    // Tells the frame what the controller drew for `spoke`; image mutex held.
    void MarkDrawn(const Vesmar::RadarSDK::Spoke::t9174Spoke* spoke);
    // Empties the picture and its trails; image mutex held.
    void ResetPicture();

    QImage* m_image = nullptr;
    tQPPIFrame* m_ppiFrame;
    Vesmar::RadarSDK::Image::tPPIController* m_controller;
    int m_palette = 1;
    bool m_doppler = false;
    tPaletteTable m_palettes;
    const Vesmar::RadarSDK::tRadarColourLookUpTable* m_currentTable = nullptr;
    int m_currentTrailsTime = 0;
    // Samples of the spokes drawn last: the radius in pixels that they paint.
    int m_paintedSamples = 0;
    // Bearing of the last spoke drawn, in 1/4096 of a turn; -1 before one.
    int m_lastAngle = -1;
    // The orientation the picture is drawn in (eOrientationMode); -1 before a spoke.
    int m_drawnOrientation = -1;
};
