/*
 * Shows a radar picture at one image pixel per screen pixel, with own ship displaced from the
 * widget centre by an offset. Both polar conversions, the zones, the cross and the plan geometry
 * work from that same offset and scale, so they stay in register. A menu choice goes out as a
 * signal; modes, trails time and palette are also stored here at once, whereas offset and scale
 * change only through their setters. The image is read under the image mutex.
 */
#include "display/tQPPITMFrame.h"

#include "display/tQPPIFrame.h"
#include "display/OverlayGeometry.h"
#include "display/tOperatorLayer.h"
#include "display/tVideoBanner.h"

#include <QImage>
#include <QMenu>
#include <QMutexLocker>
#include <QPainter>

#include <algorithm>
#include <cmath>

tQPPITMFrame::tQPPITMFrame(QWidget* parent, QImage* image, const tZoneOverlayTable* zones)
    : tQCustomFrame(parent, image, zones)
{
    // Qt needs these types registered by name to carry them as arguments through queued signal
    // connections.
    qRegisterMetaType<eOrientationMode>("eOrientationMode");
    qRegisterMetaType<eMotionMode>("eMotionMode");
    qRegisterMetaType<ePaletteTM>("ePaletteTM");
}

void tQPPITMFrame::PolarToPixel(double sample, double degrees, int& x, int& y) const
{
    // Bearings run clockwise from the top of the picture, so x takes the sine and y the cosine,
    // subtracted because pixel rows count downwards. Sample 100 at 10 m per sample and 5 m per
    // pixel gives rho 200; at 90 degrees on the picture that is 200 pixels right of own ship.
    const double theta = (degrees + PictureRotation()) * M_PI / 180.0;
    const double rho = m_metresPerPixel > 0 ? sample * m_metresPerSample / m_metresPerPixel : 0.0;
    x = m_offset.x() + width() / 2 + int(std::sin(theta) * rho);
    y = height() / 2 + m_offset.y() - int(std::cos(theta) * rho);
}

void tQPPITMFrame::PixelToPolar(int x, int y, double& sample, double& degrees) const
{
    const double ex = x - width() / 2 - m_offset.x();
    const double ey = y - height() / 2 - m_offset.y();
    sample = m_metresPerSample > 0 ? std::sqrt(ex * ex + ey * ey) * m_metresPerPixel / m_metresPerSample : 0.0;
    // Swapping the usual atan2 arguments measures clockwise from up: ex = 10, ey = 0 gives 90, and
    // a rotation of 30 leaves a bearing of 60. The loops then bring the result into [0, 360).
    degrees = std::atan2(ex, -ey) * 180.0 / M_PI - PictureRotation();
    while (degrees < 0)
        degrees += 360.0;
    while (degrees >= 360.0)
        degrees -= 360.0;
}

void tQPPITMFrame::DrawZone(QPainter& painter, const tZoneOverlay& zone)
{
    painter.save();
    painter.translate(m_offset);
    // Bounds the outer box when a small scale would make it huge; a zone that begins beyond the
    // limit is not drawn.
    const double limit = 2.0 * std::max(width(), height());
    const double inner = zone.rangeStart / m_metresPerPixel;
    if (m_metresPerPixel > 0 && inner <= limit) {
        const double outer = std::min(limit, zone.rangeEnd / m_metresPerPixel);
        // Qt's angles run against the compass, so the zone's end is where the drawing starts. An
        // end of 120 with no rotation gives -30, and the sweep goes counter-clockwise from there
        // to the zone's start.
        const double a = 90.0 - (zone.endAngle + PictureRotation());
        DrawZoneSector(painter, zone, QRectF(-outer, -outer, 2 * outer, 2 * outer),
                       QRectF(-inner, -inner, 2 * inner, 2 * inner), a);
    }
    painter.restore();
}

void tQPPITMFrame::AddMenuActions(QMenu& menu)
{
    m_orientationMenu = AddOrientationChoices(menu);
    m_motionMenu = AddChoices(menu, QStringLiteral("Motion"),
                              {{QStringLiteral("True"), 1}, {QStringLiteral("Relative"), 0}}, m_motionMode);
    m_setOffsetAction = menu.addAction(QStringLiteral("Set offset"));
    m_resetOffsetAction = menu.addAction(QStringLiteral("Reset offset"));
    m_trailsMotionMenu = AddChoices(menu, QStringLiteral("Trails Motion"),
                                    {{QStringLiteral("True"), 1}, {QStringLiteral("Relative"), 0}},
                                    m_trailsMotionMode);
    m_trailsTimeMenu =
        AddChoices(menu, QStringLiteral("Trails Time"), tQPPIFrame::TrailsTimeChoices(), m_trailsTime_s);
    m_paletteMenu = AddChoices(menu, QStringLiteral("Palettes"), tQPPIFrame::PaletteChoices(), m_palette);
}

void tQPPITMFrame::SetMotionMode(eMotionMode mode)
{
    // An unchanged mode emits nothing, unlike the menu path, which emits on each choice.
    if (mode == m_motionMode)
        return;
    m_motionMode = mode;
    emit ChangeMotionMode(m_motionMode);
}

void tQPPITMFrame::HandleMenuAction(QAction* action, const QPoint& position)
{
    if (!action)
        return;
    // The parent tells which submenu an action came from, so the menu pointers must be those of
    // the latest AddMenuActions. The two offset actions are compared directly.
    QObject* menu = action->parent();
    const int value = action->data().toInt();
    if (menu == m_orientationMenu) {
        m_orientationMode = eOrientationMode(value);
        emit ChangeOrientationMode(m_orientationMode);
    } else if (menu == m_motionMenu) {
        m_motionMode = eMotionMode(value);
        emit ChangeMotionMode(m_motionMode);
    } else if (action == m_setOffsetAction) {
        // Only the request is sent, and m_offset stays until SetOffset. A click at (500, 300) in
        // an 800 by 600 widget asks for (100, 0).
        emit ChangeOffset(position - QPoint(width() / 2, height() / 2));
    } else if (action == m_resetOffsetAction) {
        emit ResetOffset();
    } else if (menu == m_trailsMotionMenu) {
        m_trailsMotionMode = eMotionMode(value);
        emit ChangeTrailsMotionMode(m_trailsMotionMode);
    } else if (menu == m_trailsTimeMenu) {
        m_trailsTime_s = value;
        emit ChangeTrailsTime(value);
    } else if (menu == m_paletteMenu) {
        m_palette = value;
        emit ChangePalette(ePaletteTM(value));
    }
}

void tQPPITMFrame::DrawImage(QPainter& painter)
{
    // Held until the drawing is done, so the image cannot be replaced or written by another holder
    // of the mutex meanwhile.
    QMutexLocker locker(&ImageMutex());
    if (!m_image)
        return;
    const QRect source((m_image->width() - width()) / 2, (m_image->height() - height()) / 2, width(), height());
    painter.drawImage(rect(), *m_image, source);
}

QRect tQPPITMFrame::PictureArea() const
{
    // The middle of the image, one pixel per pixel: all of the widget unless
    // the image is the smaller.
    QMutexLocker locker(&ImageMutex());
    if (!m_image)
        return QRect();
    const QRect source((m_image->width() - width()) / 2, (m_image->height() - height()) / 2, width(), height());
    // For an image 600 wide in a widget 800 wide, the source starts at -100; the overlap 0 to 599
    // moves to widget columns 100 to 699.
    return (source & m_image->rect()).translated(-source.topLeft());
}

uint tQPPITMFrame::OverlayKey() const
{
    // Chains the state this class adds to what the overlay shows, so a change in it gives a
    // different key. A new field that affects DrawOverlay or DrawZone belongs here too.
    uint h = tQCustomFrame::OverlayKey();
    h = qHash(m_offset.x(), h);
    h = qHash(m_offset.y(), h);
    h = qHash(m_metresPerPixel, h);
    h = qHash(m_stillForHeading, h);
    return qHash(m_ownShipStill, h);
}

void tQPPITMFrame::DrawOverlay(QPainter& painter)
{
    int x0 = 0;
    int y0 = 0;
    // At range zero the bearing has no effect, so this yields own ship's own pixel.
    PolarToPixel(0, 0, x0, y0);
    painter.setPen(Qt::gray);
    painter.drawLine(x0 - 5, y0, x0 + 5, y0);
    painter.drawLine(x0, y0 - 5, x0, y0 + 5);
    if (m_ownShipStill)
        tVideoBanner::DrawNotice(painter, rect(), m_stillForHeading ? OwnShipStillNoHeadingText() : OwnShipStillText(),
                                 OperatorLayer()->Colours().banner);
}

QString tQPPITMFrame::OwnShipStillText()
{
    return QStringLiteral("OWN SHIP HELD STILL: NO SPEED OR COURSE");
}

QString tQPPITMFrame::OwnShipStillNoHeadingText()
{
    return QStringLiteral("OWN SHIP HELD STILL: NO HEADING");
}

bool tQPPITMFrame::PlanGeometry(OverlayGeometry::tPlanGeometry& geometry) const
{
    geometry.ownShip = QPointF(width() / 2 + m_offset.x(), height() / 2 + m_offset.y());
    geometry.pixelsPerMetre = m_metresPerPixel > 0 ? 1.0 / m_metresPerPixel : 0.0;
    const PictureOrientation::tOrientation orientation = Orientation();
    geometry.northUp = orientation.shown == EOrientationNorthUp;
    geometry.courseUp = orientation.shown == EOrientationCourseUp;
    geometry.upBearing_deg = orientation.up_deg;
    geometry.heading_deg = m_heading;
    geometry.headingKnown = m_headingKnown;
    geometry.trueMotion = m_motionMode == EMotionTrue;
    // The range reaches from the centre to the nearer edge.
    geometry.range_m = m_metresPerPixel * (std::min(width(), height()) / 2);
    return true;
}

void tQPPITMFrame::resizeEvent(QResizeEvent* event)
{
    // The base class handles the new size before listeners to Resized run.
    tQCustomFrame::resizeEvent(event);
    emit Resized();
}
