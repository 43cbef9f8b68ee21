// The plain PPI picture: own ship at the centre, head up, north up or course
// up.
#pragma once

#include "display/tQCustomFrame.h"
#include "display/tScaledPicture.h"

enum ePalette
{
    EPaletteVesmar = 0,
    EPaletteGray = 1,
    EPaletteGreen = 2,
};

Q_DECLARE_METATYPE(ePalette)

class tQPPIFrame : public tQCustomFrame
{
    Q_OBJECT
public:
    tQPPIFrame(QWidget* parent, QImage* image, const tZoneOverlayTable* zones);

    void PixelToPolar(int x, int y, double& sample, double& degrees) const override;
    void PolarToPixel(double sample, double degrees, int& x, int& y) const override;
    void DrawZone(QPainter& painter, const tZoneOverlay& zone) override;
    void AddMenuActions(QMenu& menu) override;
    void HandleMenuAction(QAction* action, const QPoint& position) override;
    void DrawImage(QPainter& painter) override;
    QRect PictureArea() const override;
    bool PlanGeometry(OverlayGeometry::tPlanGeometry& geometry) const override;

    bool PictureChanged() const override { return m_scaledPicture.Changed(); }
    // The picture as painted; the tab marks in it what each spoke drew.
    tScaledPicture& ScaledPicture() { return m_scaledPicture; }
    // The part of the frame the next paint's picture will change.
    QRegion PendingArea() const;

    int TrailsTime() const { return m_trailsTime_s; }
    int Palette() const { return m_palette; }

    // The trails times offered, in menu order, and their menu texts.
    static const QVector<int>& TrailsTimes();
    static QString TrailsTimeText(int seconds);
    // The choices of the "Palettes" and trails-time submenus, shared with the
    // true-motion picture.
    static tChoices PaletteChoices();
    static tChoices TrailsTimeChoices();

signals:
    void ChangeOrientationMode(eOrientationMode orientationMode);
    void ChangeTrailsTime(int secs);
    void ChangePalette(ePalette palette);

private:
    // Side of the square the picture is drawn in.
    int Side() const;

    tScaledPicture m_scaledPicture;
    int m_trailsTime_s = 15;
    int m_palette = 1;
    QMenu* m_orientationMenu = nullptr;
    QMenu* m_trailsMenu = nullptr;
    QMenu* m_paletteMenu = nullptr;
};

// Draws the zone in its colours about the origin (own ship), from startAngle
// (Qt's degrees, counter-clockwise from three o'clock) over the zone's sweep:
// an annulus sector between the two boxes, or a pie for a zone that starts at
// own ship.
void DrawZoneSector(QPainter& painter, const tZoneOverlay& zone, const QRectF& outer, const QRectF& inner,
                    double startAngle);
