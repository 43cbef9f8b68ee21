/*
 * Cuts a wedge into slices along its radius and returns an upright box round each, so that a
 * slanting wedge is covered by a chain of small boxes.
 */
#include "display/SweptWedge.h"

#include <QRectF>

#include <algorithm>
#include <cmath>

namespace SweptWedge {

QVector<QRect> Boxes(const QPointF& centre, double from_deg, double span_deg, double radius, int slice,
                     double margin)
{
    auto direction = [](double degrees) {
        const double theta = degrees * M_PI / 180.0;
        return QPointF(std::sin(theta), -std::cos(theta));
    };
    const QPointF first = direction(from_deg);
    const QPointF last = direction(from_deg + span_deg);
    // How far the arc stands out from its chord, as a share of the radius: a span of 60 degrees
    // gives 1 - cos 30 = 0.134, or 13.4 pixels at radius 100.
    const double bulge = 1.0 - std::cos(span_deg * M_PI / 360.0);
    QVector<QRect> boxes;
    // `slice` must be above zero, or the loop never ends. The last slice is cut at `radius`: 250
    // in slices of 100 ends with 200 to 250. A radius of zero gives no boxes.
    for (double inner = 0; inner < radius; inner += slice) {
        const double outer = std::min(inner + slice, radius);
        const QPointF corners[4] = {centre + first * inner, centre + first * outer, centre + last * inner,
                                    centre + last * outer};
        double left = corners[0].x(), right = left, top = corners[0].y(), bottom = top;
        for (const QPointF& c : corners) {
            left = std::min(left, c.x());
            right = std::max(right, c.x());
            top = std::min(top, c.y());
            bottom = std::max(bottom, c.y());
        }
        const double widen = outer * bulge + margin;
        boxes.append(QRectF(QPointF(left - widen, top - widen), QPointF(right + widen, bottom + widen)).toAlignedRect());
    }
    return boxes;
}

} // namespace SweptWedge
