#include "display/tAisSymbols.h"

#include "alarms/tAlarmMonitor.h"
#include "display/tOperatorLayer.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cmath>

using namespace OverlayGeometry;

namespace {


// A screen direction (0 up, clockwise) for a true direction.
QPointF Unit(double true_deg, const tPlanGeometry& geometry)
{
    const double a = (true_deg - geometry.upBearing_deg) * M_PI / 180.0;
    return QPointF(std::sin(a), -std::cos(a));
}

} // namespace

void tAisSymbols::SetTargets(const QVector<tAisTarget>& targets)
{
    m_targets = targets;
    m_associatedTracks.clear();
    QSet<uint32_t> present;
    for (const tAisTarget& t : m_targets) {
        present.insert(t.mmsi);
        if (t.trackId)
            m_associatedTracks.insert(*t.trackId);
    }
    // A target gone from the table is not activated when it comes back.
    m_activated.intersect(present);
    ++m_revision;
}

bool tAisSymbols::ScreenPoint(const tAisTarget& target, const tPlanGeometry& geometry, QPointF& at)
{
    if (!target.range_m || !target.bearing_deg || geometry.pixelsPerMetre <= 0)
        return false;
    at = ToScreen(geometry, *target.range_m, *target.bearing_deg);
    return std::isfinite(at.x()) && std::isfinite(at.y());
}

const QImage& tAisSymbols::Triangle(double pointing_deg, bool activated, bool dangerous, bool lost) const
{
    const int step = int(std::lround(pointing_deg / 5.0)) % 72;
    const int key = step | (activated ? 0x100 : 0) | (dangerous ? 0x200 : 0) | (lost ? 0x400 : 0);
    auto found = m_triangles.constFind(key);
    if (found != m_triangles.cend())
        return found.value();
    const double height = activated ? kActivatedHeight_px : kSleepingHeight_px;
    const int side = int(std::ceil(height * 1.5)) | 1;
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QPointF at(side / 2.0, side / 2.0);
    const double a = step * 5.0 * M_PI / 180.0;
    const QPointF ahead(std::sin(a), -std::cos(a));
    const QPointF across(-ahead.y(), ahead.x());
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
    return m_triangles.insert(key, image).value();
}

void tAisSymbols::Draw(QPainter& painter, const tPlanGeometry& geometry, int vectorMinutes, bool flashOn) const
{
    painter.save();
    // Only what the paint under way covers (the sweep repaints a wedge).
    const QRectF area = (painter.hasClipping() ? painter.clipBoundingRect() : QRectF(painter.viewport()))
                            .adjusted(-kActivatedHeight_px, -kActivatedHeight_px, kActivatedHeight_px,
                                      kActivatedHeight_px);
    for (const tAisTarget& t : m_targets) {
        QPointF at;
        if (!ScreenPoint(t, geometry, at))
            continue;
        const bool activated = m_activated.contains(t.mmsi) || t.dangerous;
        if (!activated && !area.contains(at))
            continue;
        if (t.dangerous && !flashOn)
            continue;
        // Along its heading, or its course when it gives none.
        const double pointing = t.heading_deg ? *t.heading_deg : t.cog_deg.value_or(0);
        const double screen_deg = pointing - geometry.upBearing_deg + 360.0 * 2;
        const QImage& triangle = Triangle(std::fmod(screen_deg, 360.0), activated, t.dangerous, t.lost);
        painter.drawImage(at - QPointF(triangle.width() / 2.0, triangle.height() / 2.0), triangle);
        if (t.lost || !activated)
            continue;
        const QColor colour = t.dangerous ? tOperatorLayer::DangerColour() : tOperatorLayer::TrackColour();
        QPen pen(colour, t.dangerous ? 2.5 : 1.5);
        painter.setPen(pen);
        const double height = kActivatedHeight_px;
        // Heading line from the apex, twice the symbol's length.
        if (t.heading_deg) {
            const QPointF ahead = Unit(*t.heading_deg, geometry);
            const QPointF apex = at + ahead * (height * 2.0 / 3.0);
            painter.drawLine(apex, apex + ahead * (height * 2.0));
        }
        // Course and speed vector, dashed, to where it will be.
        if (vectorMinutes > 0 && t.cog_deg && t.sog_kn && *t.sog_kn > 0) {
            const double length_px = *t.sog_kn * 1852.0 / 60.0 * vectorMinutes * geometry.pixelsPerMetre;
            QPen dashed = pen;
            dashed.setStyle(Qt::DashLine);
            painter.setPen(dashed);
            painter.drawLine(at, at + Unit(*t.cog_deg, geometry) * length_px);
            painter.setPen(pen);
        }
        QString text = t.Label();
        if (t.cpa_m && t.tcpa_s)
            text += QStringLiteral("  CPA %1 m  TCPA %2")
                        .arg(std::lround(*t.cpa_m))
                        .arg(tAlarmMonitor::TcpaText(int32_t(std::lround(*t.tcpa_s))));
        painter.drawText(at + QPointF(height, -height / 2), text);
    }
    painter.restore();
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
        if (d <= bestDistance) {
            bestDistance = d;
            best = t.mmsi;
        }
    }
    return best;
}

void tAisSymbols::ToggleActivated(uint32_t mmsi)
{
    if (!m_activated.remove(mmsi))
        m_activated.insert(mmsi);
    ++m_revision;
}

uint tAisSymbols::Key(uint seed) const
{
    return qHash(m_revision, seed);
}
