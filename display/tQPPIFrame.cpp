/*
 * Draws the radar picture as a centred square and converts between range and bearing and widget
 * pixels. Drawing, conversions, PlanGeometry and zones share the same side and centre, so a change
 * in how one of them places things has to be made in the others too. Bearings are from the bow and
 * are turned by PictureRotation on the way to the screen. A menu choice is stored and then sent on
 * as a signal.
 */
#include "display/tQPPIFrame.h"

#include "display/OverlayGeometry.h"

#include <QImage>
#include <QMenu>
#include <QMutexLocker>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

tQPPIFrame::tQPPIFrame(QWidget* parent, QImage* image, const tZoneOverlayTable* zones)
    : tQCustomFrame(parent, image, zones)
{
    // Queued connections, as between threads, can carry these types only once they are registered
    // by name.
    qRegisterMetaType<ePalette>("ePalette");
    qRegisterMetaType<eOrientationMode>("eOrientationMode");
}

const QVector<int>& tQPPIFrame::TrailsTimes()
{
    static const QVector<int> times{0, 15, 30, 60, 120, 300, -1};
    return times;
}

QString tQPPIFrame::TrailsTimeText(int seconds)
{
    // Tested first, since -1 is also below 60 and would read as seconds.
    if (seconds == -1)
        return QStringLiteral("Infinite");
    if (seconds < 60)
        return QStringLiteral("%0 seconds").arg(seconds);
    if (seconds == 60)
        return QStringLiteral("1 minute");
    // Whole minutes, as 300 gives 5, so a longer time added to TrailsTimes should be a multiple of
    // 60.
    return QStringLiteral("%0 minutes").arg(seconds / 60);
}

tQCustomFrame::tChoices tQPPIFrame::TrailsTimeChoices()
{
    tChoices choices;
    for (int seconds : TrailsTimes())
        choices.append({TrailsTimeText(seconds), seconds});
    return choices;
}

tQCustomFrame::tChoices tQPPIFrame::PaletteChoices()
{
    return {{QStringLiteral("Vesmar"), 0}, {QStringLiteral("Gray"), 1}, {QStringLiteral("Green"), 2}};
}

void tQPPIFrame::AddMenuActions(QMenu& menu)
{
    m_orientationMenu = AddOrientationChoices(menu);
    m_trailsMenu = AddChoices(menu, QStringLiteral("PPI Trails Time"), TrailsTimeChoices(), m_trailsTime_s);
    m_paletteMenu = AddChoices(menu, QStringLiteral("Palettes"), PaletteChoices(), m_palette);
}

void tQPPIFrame::HandleMenuAction(QAction* action, const QPoint&)
{
    if (!action)
        return;
    if (m_orientationMenu && action->parent() == m_orientationMenu) {
        // Stored before the signal, so that a slot asking the frame for its orientation gets the
        // new one.
        m_orientationMode = eOrientationMode(action->data().toInt());
        emit ChangeOrientationMode(m_orientationMode);
    } else if (m_trailsMenu && action->parent() == m_trailsMenu) {
        m_trailsTime_s = action->data().toInt();
        emit ChangeTrailsTime(m_trailsTime_s);
    } else if (m_paletteMenu && action->parent() == m_paletteMenu) {
        m_palette = action->data().toInt();
        emit ChangePalette(ePalette(m_palette));
    }
}

int tQPPIFrame::Side() const
{
    return std::min(width(), height());
}

void tQPPIFrame::DrawImage(QPainter& painter)
{
    // The picture keeps its shape: a square centred in the widget, so that a
    // range measures the same in every direction.
    // Only the new parts of the picture are scaled into the kept image.
    const int side = Side();
    QRegion refreshed;
    const QImage& shown = m_scaledPicture.Refresh(m_image, QSize(side, side), &refreshed);
    // A widget of 800 by 600 has a side of 600 and its corner at (100, 0).
    const QPoint corner((width() - side) / 2, (height() - side) / 2);
    if (!shown.isNull())
        painter.drawImage(corner, shown);
    // Moved from the square's coordinates to the widget's, which RepaintLater compares with the
    // region being painted.
    RepaintLater(refreshed.translated(corner));
}

QRect tQPPIFrame::PictureArea() const
{
    const int side = Side();
    // Must be the square DrawImage paints: the base blackens only what lies outside it, so a
    // mismatch would leave a strip unpainted.
    return QRect((width() - side) / 2, (height() - side) / 2, side, side);
}

QRegion tQPPIFrame::PendingArea() const
{
    const int side = Side();
    return m_scaledPicture.PendingDestination(QSize(side, side))
        .translated((width() - side) / 2, (height() - side) / 2);
}

void tQPPIFrame::PolarToPixel(double sample, double degrees, int& x, int& y) const
{
    // Without an image, 1 merely keeps the divisions below from dividing by zero.
    const int w = m_image ? m_image->width() : 1;
    const int h = m_image ? m_image->height() : 1;
    // The angle runs clockwise from straight up, hence sine for x and a subtracted cosine for y,
    // as pixels count downwards. With a side of 600, an image 1000 wide and no rotation, sample
    // 250 at 90 degrees lies 150 pixels right of the centre.
    const double theta = (degrees + PictureRotation()) * M_PI / 180.0;
    x = int(width() / 2 + Side() * sample * std::sin(theta) / w + 0.5);
    y = int(height() / 2 - Side() * sample * std::cos(theta) / h + 0.5);
}

void tQPPIFrame::PixelToPolar(int x, int y, double& sample, double& degrees) const
{
    const int w = m_image ? m_image->width() : 0;
    const int h = m_image ? m_image->height() : 0;
    const int side = Side();
    // The way back, in whole image pixels: 150 right of the centre with the same sizes gives 250.
    // Multiplying before the integer division keeps the precision.
    const int ex = side > 0 ? ((x - width() / 2) * w) / side : 0;
    const int ey = side > 0 ? (h * (height() / 2 - y)) / side : 0;
    sample = std::sqrt(double(ex) * ex + double(ey) * ey);
    // Passing x first makes atan2 count clockwise from straight up, so ex 250 and ey 0 give 90.
    // Taking off the rotation turns that into a bearing from the bow.
    degrees = OverlayGeometry::Normalised(std::atan2(double(ex), double(ey)) * 180.0 / M_PI - PictureRotation());
}

bool tQPPIFrame::PlanGeometry(OverlayGeometry::tPlanGeometry& geometry) const
{
    // About the widget centre; the picture's radius is its range.
    geometry.ownShip = QPointF(width() / 2, height() / 2);
    const int w = m_image ? m_image->width() : 0;
    // A side of 600 pixels across 1000 samples of 5 m gives 0.12 pixels a metre; 0 means no scale
    // is known.
    geometry.pixelsPerMetre = w > 0 && m_metresPerSample > 0 ? Side() / (w * m_metresPerSample) : 0.0;
    const PictureOrientation::tOrientation orientation = Orientation();
    geometry.upBearing_deg = orientation.up_deg;
    geometry.heading_deg = m_heading;
    geometry.headingKnown = m_headingKnown;
    // Taken from the orientation drawn, not the mode asked for, as the two can differ.
    geometry.northUp = orientation.shown == EOrientationNorthUp;
    geometry.courseUp = orientation.shown == EOrientationCourseUp;
    geometry.trueMotion = false;
    geometry.range_m = m_rangeMetres;
    return true;
}

// Needs the painter's origin at own ship. startAngle is in Qt's sense, counter-clockwise from
// three o'clock, and belongs to the zone's end angle.
void DrawZoneSector(QPainter& painter, const tZoneOverlay& zone, const QRectF& outer, const QRectF& inner,
                    double startAngle)
{
    // A sector across the bow comes out negative: 350 to 20 gives -330, then 30. Equal angles give
    // 0, so a whole circle has to come by its own flag.
    int sweep = int(zone.endAngle) - int(zone.startAngle);
    if (sweep < 0)
        sweep += 360;
    QPainterPath path;
    if (zone.fullCircle) {
        // All round: a ring (a disc from own ship), with no seam to draw.
        path.setFillRule(Qt::OddEvenFill);
        path.addEllipse(outer);
        if (zone.rangeStart != 0)
            path.addEllipse(inner);
    } else if (zone.rangeStart != 0) {
        path.arcMoveTo(outer, startAngle);
        path.arcTo(outer, startAngle, sweep);
        // Back along the inner arc with the sweep reversed. arcTo draws the straight edge between
        // the arcs, and closing the path draws the other.
        path.arcTo(inner, startAngle + sweep, -sweep);
    } else {
        // With no inner range the shape is a wedge from own ship, whose first edge arcTo adds.
        path.moveTo(0, 0);
        path.arcTo(outer, startAngle, sweep);
    }
    if (!zone.fullCircle)
        path.closeSubpath();
    painter.setPen(zone.outline);
    painter.setBrush(QBrush(zone.fill, Qt::SolidPattern));
    painter.drawPath(path);
}

void tQPPIFrame::DrawZone(QPainter& painter, const tZoneOverlay& zone)
{
    if (m_rangeMetres <= 0)
        return;
    // Beyond four times the picture's range a zone covers the whole widget;
    // bounded so that the painter's fixed-point arithmetic never overflows.
    const double innerScale = zone.rangeStart / m_rangeMetres;
    // Such a zone lies wholly outside the clipped square, whose corners are only about 1.41 ranges
    // away.
    if (innerScale > 4.0)
        return;
    const double outerScale = std::min(4.0, zone.rangeEnd / m_rangeMetres);
    const double side = Side();
    // A zone ending at half the range with a side of 600 gets a box 300 wide, so a radius of 150
    // pixels.
    const QRectF outer(-side * outerScale / 2, -side * outerScale / 2, side * outerScale, side * outerScale);
    const QRectF inner(-side * innerScale / 2, -side * innerScale / 2, side * innerScale, side * innerScale);
    // Zones are bearings from the bow: they turn with the picture.
    float a = 450.0f - float(zone.endAngle + PictureRotation());
    // Subtracting from 450 turns clockwise from the top into Qt's angles. A zone from 30 to 60
    // degrees, unrotated, gives 390, then 30, and its sweep of 30 runs on to 60, which is 30 from
    // the top.
    while (a >= 360.0f)
        a -= 360.0f;
    while (a < 0.0f)
        a += 360.0f;
    painter.save();
    // Keeps the zone off the dark surround; the restore stops the clip from reaching what is drawn
    // next.
    painter.setClipRect(QRectF(-side / 2, -side / 2, side, side), Qt::IntersectClip);
    DrawZoneSector(painter, zone, outer, inner, a);
    painter.restore();
}
