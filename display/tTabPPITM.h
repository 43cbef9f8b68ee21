// The "PPI TM" page. Two true-motion controllers draw every spoke, one keeping
// relative trails (they follow own ship), one true trails (fixed to the
// ground); the trails motion only picks which picture is shown. Own ship is
// dead-reckoned from its speed and course over ground (the sensors', else
// what the navigation page sends), and stands still while either is unknown.
#pragma once

#include "display/tOwnShipMotion.h"
#include "display/tPaletteTable.h"
#include "display/tQPPITMFrame.h"
#include "display/tTabBaseSpokes.h"

#include <QElapsedTimer>
#include <QPoint>
#include <QRVPPITM/tPPITMController.h>

class QImage;

class tTabPPITM : public tTabBaseSpokes
{
    Q_OBJECT
public:
    // The picture's colours: 0-2 as the picture's own menu offers them, or
    // tPaletteTable::kNight (the console's night palette).
    void SetPalette(int palette);
    int PaletteIndex() const { return m_palette; }
    tTabPPITM(Ui::GUIDemo* form, QWidget* parent, const tZoneOverlayTable* zones);
    ~tTabPPITM() override;

    void ProcessSpoke(const Vesmar::RadarSDK::Spoke::t9174Spoke* spoke) override;
    void ClearPicture() override;
    QRegion ChangedArea() override;
    // Range of a setup report, in decimetres.
    void SetRange(uint32_t range_dm);
    // Doppler mode of an extended setup report (level 2 or more).
    void SetDoppler(unsigned flag);
    void ApplyPalette();

    tQPPITMFrame* TMFrame() const { return m_tmFrame; }
    QImage* RelativeImage() const { return m_relativeImage; }
    QImage* TrueImage() const { return m_trueImage; }
    Vesmar::RadarSDK::Image::tPPITMController& RelativeController() { return m_relativeController; }
    Vesmar::RadarSDK::Image::tPPITMController& TrueController() { return m_trueController; }
    QPoint Offset() const { return m_offset; }
    double EastCarry_m() const { return m_east_m; }
    double NorthCarry_m() const { return m_north_m; }
    QTimer& MotionTimer() { return m_motionTimer; }
    // Own ship's speed and course, as the navigation updates give them.
    tOwnShipMotion& OwnShip() { return m_ownShip; }
    // Moves own ship by what it sailed in `seconds` at its known speed and course.
    void MotionStep(double seconds);

public slots:
    void Frame_Resized();
    void Frame_ChangeOrientationMode(eOrientationMode mode);
    void Frame_ChangeMotionMode(eMotionMode mode);
    void Frame_ChangeOffset(QPoint offset);
    void Frame_ResetOffset();
    void Frame_ChangeTrailsMotionMode(eMotionMode mode);
    void Frame_ChangeTrailsTime(int secs);
    void Frame_ChangePalette(ePaletteTM palette);
    // One step of own ship's dead reckoning, over the time since the last.
    void MotionTick();

private:
    // Moves own ship to `offset` pixels from the centre; the caller holds the image mutex.
    void MoveOwnShip(const QPoint& offset);
    // Puts own ship at m_offset on the frame and in both pictures; the caller
    // holds the image mutex.
    void PlaceCentre();
    // Whatever both controllers are asked to do besides drawing a spoke
    // changes the pictures beyond the sweep.
    template <typename F> void ForBoth(F f)
    {
        m_changedWhole = true;
        f(m_relativeController);
        f(m_trueController);
    }
    int ShorterHalfSide() const;
    // Turns the controllers' drawing to the frame's orientation and heading
    // of now; the caller holds the image mutex.
    void ApplyOrientation();

    uint32_t m_range_dm = 1;
    QImage* m_relativeImage = nullptr;
    Vesmar::RadarSDK::Image::tPPITMController m_relativeController;
    QImage* m_trueImage = nullptr;
    Vesmar::RadarSDK::Image::tPPITMController m_trueController;
    tQPPITMFrame* m_tmFrame;
    bool m_firstResize = true;
    int m_palette = 1;
    bool m_doppler = false;
    QTimer m_motionTimer;
    QPoint m_offset;
    // Radius in pixels of the disc that the range paints about own ship, and
    // the range of the spokes drawn last; both under the image mutex.
    float m_paintedRadius = 0;
    uint32_t m_spokeRange_mm = 0;
    QElapsedTimer m_motionClock;
    tOwnShipMotion m_ownShip;
    // The range the pictures were last drawn for (0: none yet).
    uint32_t m_drawnRange_dm = 0;
    double m_east_m = 0;
    double m_north_m = 0;
    tPaletteTable m_palettes;
    // Under the image mutex: the azimuth of the last spoke drawn and of the
    // last one the changed area took in (-1: none yet), whether spokes were
    // drawn since, and whether the pictures changed beyond the sweep.
    int m_drawnAzimuth = -1;
    int m_takenAzimuth = -1;
    bool m_swept = false;
    bool m_changedWhole = true;
    // The picture's turn when the changed area last looked (-1: never).
    double m_takenRotation_deg = -1;
    // The orientation the pictures are drawn in (eOrientationMode); -1 before
    // any; under the image mutex.
    int m_drawnOrientation = -1;
};
