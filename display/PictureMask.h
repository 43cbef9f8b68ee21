// Blanking what lies outside the part of a picture that the spokes paint.
#pragma once

#include <QPointF>

class QImage;

// Sets every pixel of `image` whose centre lies farther than `radius` pixels
// from `centre` to black.
void ClearOutsideCircle(QImage& image, const QPointF& centre, double radius);
