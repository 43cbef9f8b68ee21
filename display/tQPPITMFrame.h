// The true-motion PPI picture: own ship anywhere in the picture (its offset
// from the widget centre), heading up, north up or course up, one image pixel
// per screen pixel.
#pragma once

#include "display/tQCustomFrame.h"

#include <QPoint>

enum eMotionMode
{
    EMotionRelative = 0,
    EMotionTrue = 1,
};

enum ePaletteTM
{
    EPaletteTMVesmar = 0,
    EPaletteTMGray = 1,
    EPaletteTMGreen = 2,
};

Q_DECLARE_METATYPE(eMotionMode)
Q_DECLARE_METATYPE(ePaletteTM)

class tQPPITMFrame : public tQCustomFrame
{
    Q_OBJECT
public:
    tQPPITMFrame(QWidget* parent, QImage* image, const tZoneOverlayTable* zones);

    void PixelToPolar(int x, int y, double& sample, double& degrees) const override;
    void PolarToPixel(double sample, double degrees, int& x, int& y) const override;
    void DrawZone(QPainter& painter, const tZoneOverlay& zone) override;
    void AddMenuActions(QMenu& menu) override;
    void HandleMenuAction(QAction* action, const QPoint& position) override;
    void DrawImage(QPainter& painter) override;
    QRect PictureArea() const override;
    uint OverlayKey() const override;
    void DrawOverlay(QPainter& painter) override;
    bool PlanGeometry(OverlayGeometry::tPlanGeometry& geometry) const override;

    eMotionMode MotionMode() const { return m_motionMode; }
    // As the "Motion" menu sets it.
    void SetMotionMode(eMotionMode mode);
    eMotionMode TrailsMotionMode() const { return m_trailsMotionMode; }
    int TrailsTime() const { return m_trailsTime_s; }
    int Palette() const { return m_palette; }
    QPoint Offset() const { return m_offset; }
    void SetOffset(const QPoint& offset) { m_offset = offset; }
    double MetresPerPixel() const { return m_metresPerPixel; }
    void SetMetresPerPixel(double metresPerPixel) { m_metresPerPixel = metresPerPixel; }
    // Own ship is not dead-reckoned (no speed or course known, or in a head-up
    // picture no heading to turn the course by): the picture says so.
    void SetOwnShipStill(bool still, bool noHeading = false)
    {
        m_ownShipStill = still;
        m_stillForHeading = still && noHeading;
    }
    bool OwnShipStill() const { return m_ownShipStill; }
    static QString OwnShipStillText();
    static QString OwnShipStillNoHeadingText();

signals:
    void Resized();
    void ChangeOrientationMode(eOrientationMode orientationMode);
    void ChangeMotionMode(eMotionMode motionMode);
    void ChangeOffset(QPoint newPixelOffsetFromCenter);
    void ResetOffset();
    void ChangeTrailsMotionMode(eMotionMode motionMode);
    void ChangeTrailsTime(int secs);
    void ChangePalette(ePaletteTM palette);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    eMotionMode m_motionMode = EMotionRelative;
    eMotionMode m_trailsMotionMode = EMotionTrue;
    int m_trailsTime_s = 15;
    int m_palette = 1;
    QPoint m_offset;
    double m_metresPerPixel = 1.0;
    bool m_ownShipStill = false;
    bool m_stillForHeading = false;
    QMenu* m_orientationMenu = nullptr;
    QMenu* m_motionMenu = nullptr;
    QMenu* m_trailsMotionMenu = nullptr;
    QMenu* m_trailsTimeMenu = nullptr;
    QMenu* m_paletteMenu = nullptr;
    QAction* m_setOffsetAction = nullptr;
    QAction* m_resetOffsetAction = nullptr;
};
