/*
 * Draws the target table into two transparent images, steady and dangerous, and copies the used
 * parts of them onto the picture. Draw and DrawFlash both go through Lay, which compares a key of
 * everything the images depend on with the key of the last Build and builds again only on a
 * difference. While drawing, DrawSymbols marks the squares it touches; Lay, FlashRegion and
 * ClearTiles then visit those squares alone, through ForEachRun. A change to the targets or
 * activations must therefore raise the revision, and anything drawn must be marked.
 */
#include "display/tAisSymbols.h"

#include "alarms/tAlarmMonitor.h"
#include "display/tOperatorLayer.h"

#include <QPainter>
#include <QRegion>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace OverlayGeometry;

namespace {


// A screen direction (0 up, clockwise) for a true direction.
QPointF Unit(double true_deg, const tPlanGeometry& geometry)
{
    // Taking off the up bearing turns a true direction into a screen one: true 90 with 90 up gives
    // (0, -1), which is straight up because y grows downwards.
    const double a = (true_deg - geometry.upBearing_deg) * M_PI / 180.0;
    return QPointF(std::sin(a), -std::cos(a));
}

} // namespace

void tAisSymbols::SetTargets(const QVector<tAisTarget>& targets)
{
    m_targets = targets;
    // Filled afresh from the new table, so a track whose target has gone or is no longer
    // associated drops out.
    m_associatedTracks.clear();
    QSet<uint32_t> present;
    for (const tAisTarget& t : m_targets) {
        present.insert(t.mmsi);
        if (t.trackId)
            m_associatedTracks.insert(*t.trackId);
    }
    // A target gone from the table is not activated when it comes back.
    m_activated.intersect(present);
    // The revision is part of the layer key, so the next Lay draws the images again; without this
    // the old targets would stay on the picture.
    ++m_revision;
}

bool tAisSymbols::ScreenPoint(const tAisTarget& target, const tPlanGeometry& geometry, QPointF& at)
{
    // On this return `at` is left untouched, so callers must not use it after a false result.
    if (!target.range_m || !target.bearing_deg || geometry.pixelsPerMetre <= 0)
        return false;
    at = ToScreen(geometry, *target.range_m, *target.bearing_deg);
    return std::isfinite(at.x()) && std::isfinite(at.y());
}

const QImage& tAisSymbols::Triangle(double pointing_deg, bool activated, bool dangerous, bool lost) const
{
    // The remainder folds the top of the circle back to north: 358 / 5 rounds to 72, which becomes
    // step 0.
    const int step = int(std::lround(pointing_deg / 5.0)) % 72;
    // Steps end at 71 and so stay clear of the flag bits, which start at 0x100. An activated
    // triangle pointing at 90 degrees is step 18, key 0x112.
    const int key = step | (activated ? 0x100 : 0) | (dangerous ? 0x200 : 0) | (lost ? 0x400 : 0);
    auto found = m_triangles.constFind(key);
    if (found != m_triangles.cend())
        return found.value();
    const double height = activated ? kActivatedHeight_px : kSleepingHeight_px;
    // Half as large again as the triangle, to leave room for the apex, the cross and the pen
    // whichever way it points: 33 pixels for a height of 22, 21 for 14.
    const int side = int(std::ceil(height * 1.5)) | 1;
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QPointF at(side / 2.0, side / 2.0);
    const double a = step * 5.0 * M_PI / 180.0;
    const QPointF ahead(std::sin(a), -std::cos(a));
    const QPointF across(-ahead.y(), ahead.x());
    // The target's position lies on the axis a third of the height from the base, the triangle's
    // centroid, so the symbol turns about that point.
    const QPointF apex = at + ahead * (height * 2.0 / 3.0);
    const QPointF baseMid = at - ahead * (height / 3.0);
    QPolygonF triangle;
    triangle << apex << baseMid + across * (height * 0.3) << baseMid - across * (height * 0.3) << apex;
    p.setPen(QPen(dangerous ? tOperatorLayer::DangerColour() : tOperatorLayer::TrackColour(), dangerous ? 2.5 : 1.5));
    p.drawPolyline(triangle);
    if (lost) {
        const double r = height * 0.6;
        p.drawLine(at + QPointF(-r, -r), at + QPointF(r, r));
        p.drawLine(at + QPointF(-r, r), at + QPointF(r, -r));
    }
    p.end();
    // The reference is into the cache, and a later call may insert there, so use it before asking
    // for another triangle.
    return m_triangles.insert(key, image).value();
}

bool tAisSymbols::tLayerKey::operator==(const tLayerKey& other) const
{
    // The numbers are compared exactly, so even a slight change of scale or up bearing has the
    // images drawn again. Own ship's place is left out because Shift makes up for it.
    return revision == other.revision && size == other.size && dpr == other.dpr && font == other.font &&
           pixelsPerMetre == other.pixelsPerMetre && upBearing_deg == other.upBearing_deg &&
           vectorMinutes == other.vectorMinutes;
}

void tAisSymbols::Draw(QPainter& painter, const tPlanGeometry& geometry, int vectorMinutes, bool flashOn,
                       const QRegion& area)
{
    Lay(painter, geometry, vectorMinutes, 0, flashOn ? 1 : 0, area);
}

void tAisSymbols::DrawFlash(QPainter& painter, const tPlanGeometry& geometry, int vectorMinutes,
                            const QRegion& area)
{
    // Layer 1 alone. When no target is dangerous, Lay lowers the upper limit to 0 and the loop
    // does not run.
    Lay(painter, geometry, vectorMinutes, 1, 1, area);
}

void tAisSymbols::Lay(QPainter& painter, const tPlanGeometry& geometry, int vectorMinutes, int first, int last,
                      const QRegion& area)
{
    if (m_targets.isEmpty() || !painter.device())
        return;
    tLayerKey key;
    key.revision = m_revision;
    key.size = QSize(painter.device()->width(), painter.device()->height());
    key.dpr = painter.device()->devicePixelRatioF();
    key.font = painter.font();
    key.pixelsPerMetre = geometry.pixelsPerMetre;
    key.upBearing_deg = geometry.upBearing_deg;
    key.vectorMinutes = vectorMinutes;
    // The first image is null until the first Build, which makes that one happen whatever the key
    // says.
    if (m_layer[0].isNull() || !(key == m_layerKey))
        Build(key, geometry);
    const QPoint shift = Shift(geometry);
    const QRect bounds(QPoint(0, 0), m_layerKey.size);
    // Without dangerous targets the second image may be null or blank, so the loop stops at layer
    // 0 even when the flash is on.
    for (int kind = first; kind <= (m_flashes ? last : std::min(last, 0)); ++kind) {
        const QImage& layer = m_layer[kind];
        const qreal dpr = layer.devicePixelRatio();
        // Row by row, the runs of squares drawn on: the empty ones cost
        // nothing. A region's rectangles lie in bands from the top down, as
        // the runs come: those above the run's row are passed for good, so
        // an area of many (the flashing symbols' squares) costs no more
        // than one.
        const QRect* band = area.begin();
        ForEachRun(kind, [&](int row, int first, int last) {
            // The last column and row of squares may reach past the frame: a width of 100 takes 7
            // squares, 112 pixels, and is cut back to 100 here.
            const QRect source =
                QRect(first * kTile, row * kTile, (last - first + 1) * kTile, kTile).intersected(bounds);
            const QRect target = source.translated(shift);
            while (band != area.end() && band->bottom() < target.top())
                ++band;
            bool inside = false;
            // The search starts at `band` but works on a copy, because the next run in the same
            // row may need the same rectangles again.
            for (const QRect* r = band; r != area.end() && r->top() <= target.bottom() && !inside; ++r)
                inside = r->intersects(target);
            if (!inside)
                return;
            // The source rectangle counts the image's own pixels and the target the painter's
            // units, hence the factor: at a ratio of 2, units 16 to 31 are read from pixels 32 to
            // 63.
            painter.drawImage(QRectF(target), layer,
                              QRectF(source.x() * dpr, source.y() * dpr, source.width() * dpr, source.height() * dpr));
        });
    }
}

QPoint tAisSymbols::Shift(const tPlanGeometry& geometry) const
{
    // Own ship sailing across the picture carries its targets with it.
    const QPointF moved = geometry.ownShip - m_layerOwnShip;
    // Rounded to whole units: own ship moving from (400, 300) to (403.6, 299.2) shifts the layer
    // by (4, -1).
    return QPoint(int(std::lround(moved.x())), int(std::lround(moved.y())));
}

QRegion tAisSymbols::FlashRegion(const tPlanGeometry& geometry) const
{
    // Answers from the last Build and starts none itself, so after SetTargets it still describes
    // the earlier image until the next Lay.
    if (m_targets.isEmpty() || !m_flashes || m_layer[1].isNull())
        return QRegion();
    // Row by row, left to right, one height a row: the bands a region is
    // made of, handed over whole rather than united a run at a time.
    const QRect bounds(QPoint(0, 0), m_layerKey.size);
    std::vector<QRect> runs;
    ForEachRun(1, [&](int row, int first, int last) {
        const QRect source = QRect(first * kTile, row * kTile, (last - first + 1) * kTile, kTile).intersected(bounds);
        if (!source.isEmpty())
            runs.push_back(source);
    });
    QRegion region;
    // setRects takes the rectangles as they are and needs them sorted and not overlapping, which
    // the row by row, left to right order of ForEachRun provides.
    region.setRects(runs.data(), int(runs.size()));
    return region.translated(Shift(geometry));
}

template <typename F>
void tAisSymbols::ForEachRun(int layer, F run) const
{
    // Build empties the marks of a layer it has no image for; the sizes then differ and no run is
    // reported.
    if (m_tiles[layer].size() != size_t(m_tileColumns * m_tileRowCount))
        return;
    for (int row = 0; row < m_tileRowCount; ++row) {
        const uint8_t* tiles = m_tiles[layer].data() + row * m_tileColumns;
        int first = -1;
        int last = -1;
        for (int column = 0; column < m_tileColumns; ++column) {
            if (!tiles[column])
                continue;
            // Squares 3 and 5 differ by 2 and join into one run with the blank square 4 inside it;
            // 3 and 6 differ by 3 and make two runs.
            if (first >= 0 && column - last > kGap) {
                run(row, first, last);
                first = -1;
            }
            if (first < 0)
                first = column;
            last = column;
        }
        if (first >= 0)
            run(row, first, last);
    }
}

void tAisSymbols::MarkTiles(int layer, const QRectF& rect)
{
    const QRect r = rect.toAlignedRect();
    // Needed because division rounds towards zero: a rectangle ending at -5 gives -5 / 16 = 0 and
    // would mark the first row or column though it lies outside the frame.
    if (r.right() < 0 || r.bottom() < 0)
        return;
    const int firstRow = std::max(0, r.top() / kTile);
    // A rectangle wholly below or to the right of the frame ends up with its first index above its
    // last, so the loops mark nothing.
    const int lastRow = std::min(m_tileRowCount - 1, r.bottom() / kTile);
    const int firstColumn = std::max(0, r.left() / kTile);
    const int lastColumn = std::min(m_tileColumns - 1, r.right() / kTile);
    for (int row = firstRow; row <= lastRow; ++row)
        for (int column = firstColumn; column <= lastColumn; ++column)
            m_tiles[layer][size_t(row * m_tileColumns + column)] = 1;
}

void tAisSymbols::ClearTiles(int layer)
{
    QImage& image = m_layer[layer];
    const qreal dpr = image.devicePixelRatio();
    const QRect pixels = image.rect();
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    ForEachRun(layer, [&](int row, int first, int last) {
        // Rounded outwards, since squares need not start on whole pixels: at a ratio of 1.1,
        // square 1 runs from 17.6 to 35.2 and pixels 17 to 35 are cleared.
        const QRect r = QRect(QPoint(int(std::floor(first * kTile * dpr)), int(std::floor(row * kTile * dpr))),
                              QPoint(int(std::ceil((last + 1) * kTile * dpr)) - 1,
                                     int(std::ceil((row + 1) * kTile * dpr)) - 1))
                            .intersected(pixels);
        for (int y = r.top(); y <= r.bottom(); ++y)
            std::memset(bits + y * stride + r.left() * 4, 0, size_t(r.width()) * 4);
    });
    // Must follow the walk above, which finds what to clear from these marks.
    std::fill(m_tiles[layer].begin(), m_tiles[layer].end(), uint8_t(0));
}

void tAisSymbols::Build(const tLayerKey& key, const tPlanGeometry& geometry)
{
    ++m_builds;
    const QSize pixels = key.size * key.dpr;
    // Compared before m_layerKey is overwritten below; afterwards the two would always match and a
    // resized frame would keep its old grid.
    const bool sameGrid = key.size == m_layerKey.size && key.dpr == m_layerKey.dpr;
    m_layerKey = key;
    m_layerOwnShip = geometry.ownShip;
    m_flashes = false;
    for (const tAisTarget& t : m_targets)
        m_flashes = m_flashes || t.dangerous;
    if (!sameGrid) {
        m_tileColumns = (key.size.width() + kTile - 1) / kTile;
        m_tileRowCount = (key.size.height() + kTile - 1) / kTile;
    }
    for (int kind = 0; kind < 2; ++kind) {
        QImage& layer = m_layer[kind];
        // The image size alone is not enough: 100 units at a ratio of 2 and 200 units at a ratio
        // of 1 are both 200 pixels wide, but need different grids of squares.
        if (layer.size() != pixels || !sameGrid) {
            // The dangerous targets' picture only once there is one.
            if (kind == 1 && !m_flashes) {
                layer = QImage();
                m_tiles[kind].clear();
                continue;
            }
            layer = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
            layer.fill(Qt::transparent);
            m_tiles[kind].assign(size_t(m_tileColumns * m_tileRowCount), 0);
        } else {
            // Only the squares drawn on last time are cleared.
            ClearTiles(kind);
        }
        // Set before the painter is opened, so that DrawSymbols works in the same units as the
        // geometry and the squares.
        layer.setDevicePixelRatio(key.dpr);
        // An image left over from earlier dangerous targets has been cleared by now and is kept,
        // blank, for the next one.
        if (kind == 1 && !m_flashes)
            continue;
        QPainter p(&layer);
        p.setFont(key.font);
        DrawSymbols(p, geometry, key.vectorMinutes, kind == 1, kind);
    }
}

void tAisSymbols::DrawSymbols(QPainter& painter, const tPlanGeometry& geometry, int vectorMinutes,
                              bool dangerous, int layer)
{
    const QFontMetrics fontMetrics(painter.font());
    const QRectF frame(QPointF(0, 0), QSizeF(m_layerKey.size));
    // Only what lies within the bearing scale, where the radar shows: a
    // ship beyond it is out of the picture's range, as its echo is.
    const tDisplayEdge edge = DisplayEdge(m_layerKey.size.width(), m_layerKey.size.height());
    for (const tAisTarget& t : m_targets) {
        QPointF at;
        // Each target goes into exactly one of the two layers. ScreenPoint comes before the edge
        // test because it fills in `at`.
        if (t.dangerous != dangerous || !ScreenPoint(t, geometry, at) || !edge.Contains(at))
            continue;
        const bool activated = m_activated.contains(t.mmsi) || t.dangerous;
        // An activated target's vector and label reach into the picture
        // from further out.
        const double reach = activated ? 2000.0 : kActivatedHeight_px;
        if (!frame.adjusted(-reach, -reach, reach, reach).contains(at))
            continue;
        // Along its heading, or its course when it gives none.
        const double pointing = t.heading_deg ? *t.heading_deg : t.cog_deg.value_or(0);
        // Two turns are added so that fmod gets a positive number: pointing 10 with 350 up gives
        // 380, then 20.
        const double screen_deg = pointing - geometry.upBearing_deg + 360.0 * 2;
        const QImage& triangle = Triangle(std::fmod(screen_deg, 360.0), activated, t.dangerous, t.lost);
        const QRectF symbol(at - QPointF(triangle.width() / 2.0, triangle.height() / 2.0), QSizeF(triangle.size()));
        painter.drawImage(symbol.topLeft(), triangle);
        MarkTiles(layer, symbol);
        // A lost or sleeping target ends with its triangle; even a lost dangerous one gets no
        // heading line, vector or label.
        if (t.lost || !activated)
            continue;
        const QColor colour = t.dangerous ? tOperatorLayer::DangerColour() : tOperatorLayer::TrackColour();
        // One pixel wide, the lines of a thousand targets are cheap to draw;
        // a dangerous target's stand out the wider.
        QPen pen(colour, t.dangerous ? 2.5 : 1.0);
        painter.setPen(pen);
        const double height = kActivatedHeight_px;
        const double margin = 3;
        // Heading line from the apex, twice the symbol's length.
        if (t.heading_deg) {
            const QPointF ahead = Unit(*t.heading_deg, geometry);
            // The same two thirds of the height as in Triangle, so the line starts at the apex. It
            // follows the exact heading, while the triangle is turned to the nearest 5 degrees.
            const QPointF apex = at + ahead * (height * 2.0 / 3.0);
            const QPointF end = apex + ahead * (height * 2.0);
            painter.drawLine(apex, end);
            // The corners are put in order first, as the line may run up or left. The margin takes
            // in the pen's width, which would otherwise be cut off at a square's edge.
            MarkTiles(layer, QRectF(apex, end).normalized().adjusted(-margin, -margin, margin, margin));
        }
        // Course and speed vector, dashed, to where it will be.
        if (vectorMinutes > 0 && t.cog_deg && t.sog_kn && *t.sog_kn > 0) {
            // Knots to metres a minute, then to pixels: 10 knots for 6 minutes is 1852 m, or 92.6
            // pixels at 0.05 pixels a metre.
            const double length_px = *t.sog_kn * 1852.0 / 60.0 * vectorMinutes * geometry.pixelsPerMetre;
            QPen dashed = pen;
            dashed.setStyle(Qt::DashLine);
            painter.setPen(dashed);
            const QPointF end = at + Unit(*t.cog_deg, geometry) * length_px;
            painter.drawLine(at, end);
            MarkTiles(layer, QRectF(at, end).normalized().adjusted(-margin, -margin, margin, margin));
            painter.setPen(pen);
        }
        QString text = t.Label();
        // CPA and TCPA are shown together or not at all.
        if (t.cpa_m && t.tcpa_s)
            text += QStringLiteral("  CPA %1 m  TCPA %2")
                        .arg(std::lround(*t.cpa_m))
                        .arg(tAlarmMonitor::TcpaText(int32_t(std::lround(*t.tcpa_s))));
        // The left end of the text's baseline, 22 pixels right of the target and 11 above it; the
        // rectangle marked below therefore starts one ascent higher.
        const QPointF origin = at + QPointF(height, -height / 2);
        painter.drawText(origin, text);
        // Measured by its length in the font's widest character: measuring
        // the text itself would lay it out a second time, the larger part
        // of drawing it; the squares marked need only take it all in.
        MarkTiles(layer, QRectF(origin.x() - 2, origin.y() - fontMetrics.ascent() - 2,
                                text.size() * fontMetrics.maxWidth() + 4, fontMetrics.height() + 4));
    }
}

uint32_t tAisSymbols::TargetAt(const QPointF& at, const tPlanGeometry& geometry) const
{
    uint32_t best = 0;
    double bestDistance = kActivatedHeight_px;
    for (const tAisTarget& t : m_targets) {
        QPointF p;
        if (!ScreenPoint(t, geometry, p))
            continue;
        const double d = std::hypot(p.x() - at.x(), p.y() - at.y());
        // The search starts with a reach of 22 pixels, for sleeping targets as well. Of two
        // targets equally near, the later in the table wins.
        if (d <= bestDistance) {
            bestDistance = d;
            best = t.mmsi;
        }
    }
    return best;
}

void tAisSymbols::ToggleActivated(uint32_t mmsi)
{
    // `remove` tells whether the target was in the set, so a single lookup decides which way to
    // switch.
    if (!m_activated.remove(mmsi))
        m_activated.insert(mmsi);
    ++m_revision;
}

void tAisSymbols::SetActivated(uint32_t mmsi, bool activated)
{
    // Leaving before the revision is raised spares a redraw when nothing changes.
    if (activated == m_activated.contains(mmsi))
        return;
    if (activated)
        m_activated.insert(mmsi);
    else
        m_activated.remove(mmsi);
    ++m_revision;
}

bool tAisSymbols::Flashes() const
{
    // Reads the table itself, so it is right straight after SetTargets, whereas m_flashes waits
    // for the next Build.
    return std::any_of(m_targets.cbegin(), m_targets.cend(), [](const tAisTarget& t) { return t.dangerous; });
}

uint tAisSymbols::Key(uint seed) const
{
    // The revision can stand for the whole table and the activations because each method that
    // changes them raises it.
    return qHash(m_revision, seed);
}
