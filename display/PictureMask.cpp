/*
 * Blacks out a picture in place, row by row, on either side of the span of columns the circle
 * covers.
 */
#include "display/PictureMask.h"

#include <QImage>

#include <algorithm>
#include <cmath>

void ClearOutsideCircle(QImage& image, const QPointF& centre, double radius)
{
    const int width = image.width();
    for (int y = 0; y < image.height(); ++y) {
        // Pixels are written as QRgb, so the image must hold 32 bits a pixel.
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        const double dy = y - centre.y();
        if (radius <= 0 || std::fabs(dy) > radius) {
            std::fill(row, row + width, qRgb(0, 0, 0));
            continue;
        }
        const double half = std::sqrt(radius * radius - dy * dy);
        const int left = int(std::clamp<double>(std::ceil(centre.x() - half), 0, width));
        // `right` is one past the last column kept: centre 10 and half 3 give left 7 and right 14,
        // so columns 7 to 13 stay.
        const int right = int(std::clamp<double>(std::floor(centre.x() + half) + 1, 0, width));
        std::fill(row, row + left, qRgb(0, 0, 0));
        std::fill(row + std::max(left, right), row + width, qRgb(0, 0, 0));
    }
}
