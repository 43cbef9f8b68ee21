// The plain PPI picture: own ship at the centre, the bow up.
#pragma once

#include "display/tQCustomFrame.h"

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

    int TrailsTime() const { return m_trailsTime_s; }
    int Palette() const { return m_palette; }

    // The trails times offered, in menu order, and their menu texts.
    static const QVector<int>& TrailsTimes();
    static QString TrailsTimeText(int seconds);
    // Adds the checkable "Vesmar", "Gray", "Green" entries to a submenu.
    static void AddPaletteActions(QMenu* menu, int checked);
    static void AddTrailsTimeActions(QMenu* menu, int checked);

signals:
    void ChangeTrailsTime(int secs);
    void ChangePalette(ePalette palette);

private:
    // Side of the square the picture is drawn in.
    int Side() const;

    int m_trailsTime_s = 15;
    int m_palette = 1;
    QMenu* m_trailsMenu = nullptr;
    QMenu* m_paletteMenu = nullptr;
};

// The zone's sector as a path about the origin (own ship): an annulus sector
// between the two boxes, or a pie when the inner box is empty.
QPainterPath ZoneSectorPath(const QRectF& outer, const QRectF& inner, bool fromCentre, double startAngle,
                            double sweep);
