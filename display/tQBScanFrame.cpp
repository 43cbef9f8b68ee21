#include "display/tQBScanFrame.h"

#include <QImage>
#include <QMutexLocker>
#include <QPainter>

#include <algorithm>

void tQBScanFrame::DrawImage(QPainter& painter)
{
    QMutexLocker locker(&ImageMutex());
    if (m_shown) {
        if (const QImage* shown = m_shown(size()))
            painter.drawImage(QPoint(0, 0), *shown);
        return;
    }
    painter.drawImage(rect(), *m_image, m_image->rect());
}

void tQBScanFrame::PixelToPolar(int x, int y, double& sample, double& degrees) const
{
    const int rows = m_image ? m_image->height() : 0;
    sample = height() > 0 ? double((rows * y) / height()) : 0.0;
    degrees = width() > 0 ? x * 360.0 / width() : 0.0;
}

void tQBScanFrame::PolarToPixel(double sample, double degrees, int& x, int& y) const
{
    const int rows = m_image ? m_image->height() : 0;
    y = rows > 0 ? int(height() * sample / rows + 0.5) : 0;
    x = int(width() * degrees / 360 + 0.5);
}

void tQBScanFrame::DrawZone(QPainter& painter, const tZoneOverlay& zone)
{
    if (m_rangeMetres <= 0)
        return;
    painter.setPen(zone.outline);
    painter.setBrush(QBrush(zone.fill, Qt::SolidPattern));
    const double w = width();
    const double h = height();
    const double s = zone.startAngle / 360.0 - 0.5;
    const double e = zone.endAngle / 360.0 - 0.5;
    const double top = zone.rangeStart / m_rangeMetres - 0.5;
    // A zone reaching beyond the picture ends just below it: the painter's
    // fixed-point arithmetic must not overflow on a whole-picture sector.
    const double bottom = std::min(zone.rangeEnd / m_rangeMetres, 2.0);
    const int rectHeight = int((bottom - 0.5 - top) * h);
    const int y = int(h * top);
    if (e >= s) {
        painter.drawRect(int(w * s), y, int((e - s) * w), rectHeight);
    } else {
        // Across the bow: the part up to the end angle at the left edge, and
        // the part from the start angle to the right edge.
        painter.drawRect(int(-0.5 * w), y, int((e + 0.5) * w), rectHeight);
        painter.drawRect(int(w * s), y, int((0.5 - s) * w), rectHeight);
    }
}
