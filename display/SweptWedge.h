// Where a sweep drew, as boxes: a picture that draws spokes about a centre
// asks to be painted (or marks as changed) only the wedge the spokes went
// over, not the box round it, which on a diagonal takes in a quarter of the
// picture.
#pragma once

#include <QPointF>
#include <QRect>
#include <QVector>

namespace SweptWedge {

// Boxes covering the wedge about `centre` from bearing `from_deg` clockwise
// over `span_deg` (screen degrees clockwise from up, span below 180), out to
// `radius` pixels: one box for each slice of `slice` pixels of its radius,
// the box of the slice's four corners widened by the bulge of the arc
// between them and by `margin`.
QVector<QRect> Boxes(const QPointF& centre, double from_deg, double span_deg, double radius, int slice,
                     double margin);

} // namespace SweptWedge
