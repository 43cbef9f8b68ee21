#include "display/tOperatorLayer.h"

#include "display/tQCustomFrame.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSettings>

#include <cmath>
#include <memory>

using namespace OverlayGeometry;
using Vesmar::RadarSDK::tTarget;

namespace {

QString& SettingsPath()
{
    static QString path;
    return path;
}

// The mariners' two EBL/VRM colours: orange and cyan.
const QColor kEblColours[tEblVrm::kPairs] = {QColor(255, 150, 0), QColor(0, 230, 255)};
const QColor kRingColour(190, 190, 150);
const QColor kScaleColour(220, 220, 220);
const QColor kTrackColour(80, 255, 80);
const QColor kDangerColour(255, 40, 40);
const QColor kHalo(0, 0, 0, 200);

// Text readable over any video, a shaded zone included: a dark edge round
// it. Drawn from the glyph cache (four dark copies, then the text), which
// costs a fraction of stroking the glyphs' outlines.
void HaloText(QPainter& painter, const QPointF& at, const QString& text, const QColor& colour)
{
    painter.setPen(kHalo);
    painter.drawText(at + QPointF(-1, 0), text);
    painter.drawText(at + QPointF(1, 0), text);
    painter.drawText(at + QPointF(0, -1), text);
    painter.drawText(at + QPointF(0, 1), text);
    painter.setPen(colour);
    painter.drawText(at, text);
}

// A line with a dark edge each side, so it reads over bright video.
void HaloLine(QPainter& painter, const QPointF& a, const QPointF& b, const QPen& pen)
{
    QPen under(kHalo, pen.widthF() + 2.0);
    painter.setPen(under);
    painter.drawLine(a, b);
    painter.setPen(pen);
    painter.drawLine(a, b);
}

// Where a ray from `from` at screen angle `screen_deg` (0 up, clockwise)
// leaves the circle of `radius` about `centre`; `from` lies inside it.
QPointF RayToCircle(const QPointF& from, double screen_deg, const QPointF& centre, double radius)
{
    const double a = screen_deg * M_PI / 180.0;
    const QPointF d(std::sin(a), -std::cos(a));
    const QPointF o = from - centre;
    const double b = o.x() * d.x() + o.y() * d.y();
    const double c = o.x() * o.x() + o.y() * o.y() - radius * radius;
    const double disc = b * b - c;
    const double t = disc > 0 ? -b + std::sqrt(disc) : 0.0;
    return from + d * t;
}

} // namespace

tOperatorLayer::tOperatorLayer(tQCustomFrame* frame) : QObject(frame), m_frame(frame)
{
    m_clock.start();
    frame->setMouseTracking(true);
    frame->installEventFilter(this);
}

QColor tOperatorLayer::TrackColour()
{
    return kTrackColour;
}

QColor tOperatorLayer::DangerColour()
{
    return kDangerColour;
}

QColor tOperatorLayer::EblVrmColour(int index)
{
    return kEblColours[index == 0 ? 0 : 1];
}

void tOperatorLayer::SetSettingsFile(const QString& path)
{
    SettingsPath() = path;
}

QString tOperatorLayer::SettingsFile()
{
    return SettingsPath();
}

QString tOperatorLayer::Group() const
{
    // One group a picture kind, named after its frame class.
    return QString::fromLatin1(m_frame->metaObject()->className());
}

void tOperatorLayer::EnsureLoaded()
{
    if (m_loaded)
        return;
    m_loaded = true;
    if (SettingsFile().isEmpty())
        return;
    QSettings settings(SettingsFile(), QSettings::IniFormat);
    m_ebl.Load(settings, Group());
    settings.beginGroup(Group());
    m_ringsShown = settings.value(QStringLiteral("rings"), m_ringsShown).toBool();
    const int minutes = settings.value(QStringLiteral("vectorMinutes"), m_vectorMinutes).toInt();
    if (minutes == 0 || minutes == 3 || minutes == 6 || minutes == 12)
        m_vectorMinutes = minutes;
    m_vectorMode = settings.value(QStringLiteral("vectorRelative"), false).toBool() ? EVectorRelative : EVectorTrue;
    settings.endGroup();
}

void tOperatorLayer::Save() const
{
    if (SettingsFile().isEmpty())
        return;
    QSettings settings(SettingsFile(), QSettings::IniFormat);
    m_ebl.Save(settings, Group());
    settings.beginGroup(Group());
    settings.setValue(QStringLiteral("rings"), m_ringsShown);
    settings.setValue(QStringLiteral("vectorMinutes"), m_vectorMinutes);
    settings.setValue(QStringLiteral("vectorRelative"), m_vectorMode == EVectorRelative);
    settings.endGroup();
}

bool tOperatorLayer::Plan(tPlanGeometry& geometry) const
{
    return m_frame->PlanGeometry(geometry) && geometry.pixelsPerMetre > 0;
}

double tOperatorLayer::PictureRange_m() const
{
    tPlanGeometry geometry;
    if (Plan(geometry))
        return geometry.range_m;
    return m_frame->RangeMetres();
}

double tOperatorLayer::RingSpacing_NM() const
{
    return OverlayGeometry::RingSpacing_NM(PictureRange_m() / kMetresPerNM);
}

// --- Menu ---------------------------------------------------------------

void tOperatorLayer::AddMenuActions(QMenu& menu)
{
    EnsureLoaded();
    tPlanGeometry geometry;
    const bool plan = m_frame->PlanGeometry(geometry);
    menu.addSeparator();
    if (plan) {
        for (int i = 0; i < tEblVrm::kPairs; ++i)
            m_eblActions[i] = menu.addAction(QStringLiteral("EBL/VRM %1 here").arg(i + 1));
        m_clearEblAction = menu.addAction(QStringLiteral("Clear EBL/VRM"));
    } else {
        m_eblActions[0] = m_eblActions[1] = m_clearEblAction = nullptr;
    }
    m_ringsAction = menu.addAction(QStringLiteral("Range Rings"));
    m_ringsAction->setCheckable(true);
    m_ringsAction->setChecked(m_ringsShown);
    m_vectorsMenu = nullptr;
    if (plan) {
        m_vectorsMenu = menu.addMenu(QStringLiteral("Vectors"));
        const QPair<QString, int> times[] = {{QStringLiteral("Off"), 0},
                                             {QStringLiteral("3 minutes"), 3},
                                             {QStringLiteral("6 minutes"), 6},
                                             {QStringLiteral("12 minutes"), 12}};
        for (const auto& time : times) {
            QAction* action = m_vectorsMenu->addAction(time.first);
            action->setCheckable(true);
            action->setData(time.second);
            action->setChecked(time.second == m_vectorMinutes);
        }
        m_vectorsMenu->addSeparator();
        QAction* trueAction = m_vectorsMenu->addAction(QStringLiteral("True"));
        trueAction->setCheckable(true);
        trueAction->setData(QStringLiteral("true"));
        trueAction->setChecked(m_vectorMode == EVectorTrue);
        QAction* relativeAction = m_vectorsMenu->addAction(QStringLiteral("Relative"));
        relativeAction->setCheckable(true);
        relativeAction->setData(QStringLiteral("relative"));
        relativeAction->setChecked(m_vectorMode == EVectorRelative);
    }
}

bool tOperatorLayer::HandleMenuAction(QAction* action, const QPoint& position)
{
    if (!action)
        return false;
    for (int i = 0; i < tEblVrm::kPairs; ++i) {
        if (m_eblActions[i] && action == m_eblActions[i]) {
            PlaceEblVrm(i, position);
            return true;
        }
    }
    if (m_clearEblAction && action == m_clearEblAction) {
        ClearEblVrm();
        return true;
    }
    if (m_ringsAction && action == m_ringsAction) {
        SetRingsShown(!m_ringsShown);
        return true;
    }
    if (m_vectorsMenu && action->parent() == m_vectorsMenu) {
        const QVariant data = action->data();
        if (data.type() == QVariant::String)
            SetVectors(m_vectorMinutes, data.toString() == QLatin1String("relative") ? EVectorRelative : EVectorTrue);
        else
            SetVectors(data.toInt(), m_vectorMode);
        return true;
    }
    return false;
}

void tOperatorLayer::PlaceEblVrm(int index, const QPoint& at)
{
    EnsureLoaded();
    double sample = 0;
    double degrees = 0;
    m_frame->PixelToPolar(at.x(), at.y(), sample, degrees);
    const tPolarReading reading = Reading(sample, degrees, m_frame->MetresPerSample(), m_frame->Heading());
    m_ebl.Place(index, reading.range_m, reading.true_deg);
    Save();
    UpdateReadouts();
}

void tOperatorLayer::ClearEblVrm()
{
    EnsureLoaded();
    m_ebl.Clear();
    Save();
    UpdateReadouts();
}

void tOperatorLayer::SetRingsShown(bool shown)
{
    EnsureLoaded();
    m_ringsShown = shown;
    Save();
    UpdateReadouts();
}

void tOperatorLayer::SetVectors(int minutes, eVectorMode mode)
{
    EnsureLoaded();
    m_vectorMinutes = minutes;
    m_vectorMode = mode;
    Save();
}

void tOperatorLayer::SetCursor(const QPoint& at, bool inside)
{
    m_cursor = at;
    m_cursorInside = inside;
    UpdateReadouts();
}

// --- Mouse --------------------------------------------------------------

bool tOperatorLayer::EblVrmPoint(int index, QPointF& point) const
{
    tPlanGeometry geometry;
    if (!Plan(geometry) || !m_ebl.Marker(index).visible)
        return false;
    point = ToScreen(geometry, m_ebl.Marker(index).range_m, m_ebl.Marker(index).true_deg);
    return true;
}

bool tOperatorLayer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_frame)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        EnsureLoaded();
        const QPointF at = mouse->localPos();
        m_dragging = m_ebl.Nearest(
            [this, at](const tEblVrm::tMarker& marker) {
                for (int i = 0; i < tEblVrm::kPairs; ++i) {
                    QPointF p;
                    if (&m_ebl.Marker(i) == &marker && EblVrmPoint(i, p))
                        return std::hypot(p.x() - at.x(), p.y() - at.y());
                }
                return 1e9;
            },
            kGrabTolerance_px);
        if (m_dragging >= 0)
            return true;
        break;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (m_dragging >= 0) {
            double sample = 0;
            double degrees = 0;
            m_frame->PixelToPolar(mouse->pos().x(), mouse->pos().y(), sample, degrees);
            const tPolarReading r = Reading(sample, degrees, m_frame->MetresPerSample(), m_frame->Heading());
            m_ebl.Place(m_dragging, r.range_m, r.true_deg);
        }
        SetCursor(mouse->pos(), true);
        if (m_dragging >= 0) {
            m_frame->update();
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        if (m_dragging >= 0 && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            m_dragging = -1;
            Save();
            return true;
        }
        break;
    case QEvent::Leave:
        SetCursor(m_cursor, false);
        break;
    default:
        break;
    }
    return false;
}

// --- Targets ------------------------------------------------------------

void tOperatorLayer::TargetReport(const tTarget& target)
{
    if (target.serverID <= 0)
        return;
    if (target.valid != 0 && target.state <= 3u) {
        m_tracks.insert(target.serverID, {target.state, target.course_ddeg, target.speed_dmps});
        m_lost.remove(target.serverID);
        return;
    }
    m_tracks.remove(target.serverID);
    // A track the tracker lost stays a while as a cross where it was last;
    // a cancelled one simply goes.
    const auto& marks = m_frame->TrackedTargets();
    const bool lost = target.state >= uint32_t(Vesmar::RadarSDK::ETargetLost) &&
                      target.state <= uint32_t(Vesmar::RadarSDK::ETargetLostNotTransmitting);
    if (lost && marks.contains(target.serverID)) {
        tLostMark mark;
        mark.sample = marks.value(target.serverID).first;
        mark.degrees = marks.value(target.serverID).second;
        mark.since.start();
        m_lost.insert(target.serverID, mark);
    }
}

int tOperatorLayer::SymbolRadius() const
{
    // "Medium" (6) gives a 9-pixel circle: a ship's echo fits inside.
    return (m_frame->TargetSize() * 3 + 1) / 2;
}

bool tOperatorLayer::FlashOn() const
{
    return (m_clock.elapsed() / 500) % 2 == 0;
}

void tOperatorLayer::DrawTargets(QPainter& painter)
{
    if (!m_shown)
        return;
    EnsureLoaded();
    painter.save();
    // Aliased, whole-pixel pens: the layer is drawn twenty times a second.
    painter.setRenderHint(QPainter::Antialiasing, false);
    const int radius = SymbolRadius();
    const double width = m_frame->TargetSize() >= 12 ? 3.0 : 2.0;
    QFont font = painter.font();
    font.setPixelSize(qMax(9, radius + 3));
    font.setBold(true);
    painter.setFont(font);
    tPlanGeometry geometry;
    const bool plan = Plan(geometry);
    const bool flashOn = FlashOn();

    const auto& marks = m_frame->TrackedTargets();
    for (auto it = marks.cbegin(); it != marks.cend(); ++it) {
        int x = 0;
        int y = 0;
        m_frame->PolarToPixel(it.value().first, it.value().second, x, y);
        const QPointF at(x, y);
        const tTrackDetails details = m_tracks.value(it.key());
        const bool dangerous = details.state == uint32_t(Vesmar::RadarSDK::ETargetDangerous);
        const bool acquiring = details.state == uint32_t(Vesmar::RadarSDK::ETargetAcquiring);
        const QColor colour = dangerous ? kDangerColour : kTrackColour;

        // The vector: where the target will be after the chosen time.
        if (plan && m_vectorMinutes > 0 && !acquiring && details.speed_dmps > 0) {
            const tPolarReading here =
                Reading(it.value().first, it.value().second, m_frame->MetresPerSample(), m_frame->Heading());
            double endRange = 0;
            double endBearing = 0;
            EastNorthToPolar(VectorEnd(here.range_m, here.true_deg, details.course_ddeg / 10.0,
                                       details.speed_dmps / 10.0, m_vectorMinutes,
                                       m_vectorMode == EVectorRelative, m_frame->Heading(), m_ownSpeed_mps),
                             endRange, endBearing);
            const QPointF end = ToScreen(geometry, endRange, endBearing);
            const QPointF d = end - at;
            const double length = std::hypot(d.x(), d.y());
            if (length > radius)
                HaloLine(painter, at + d * (radius / length), end, QPen(colour, width));
        }

        // A dangerous target flashes between a bold and a plain circle: it
        // never disappears, so its place can still be read between flashes.
        QPen pen(colour, dangerous && flashOn ? width + 2.0 : width);
        if (acquiring)
            pen.setDashPattern({3.0, 3.0}); // half drawn: plainly not yet a steady track
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(kHalo, pen.widthF() + 2.0));
        painter.drawEllipse(at, radius, radius);
        painter.setPen(pen);
        if (dangerous && flashOn)
            painter.setBrush(QColor(255, 40, 40, 90));
        painter.drawEllipse(at, radius, radius);
        HaloText(painter, at + QPointF(radius + 3, -radius), QString::number(it.key()), colour);
    }

    // Lost tracks: a cross where the track was last, for a while.
    for (auto it = m_lost.begin(); it != m_lost.end();) {
        if (it.value().since.elapsed() > kLostShown_ms) {
            it = m_lost.erase(it);
            continue;
        }
        int x = 0;
        int y = 0;
        m_frame->PolarToPixel(it.value().sample, it.value().degrees, x, y);
        const double r = radius * 0.8;
        const QPen pen(kTrackColour, width);
        HaloLine(painter, QPointF(x - r, y - r), QPointF(x + r, y + r), pen);
        HaloLine(painter, QPointF(x - r, y + r), QPointF(x + r, y - r), pen);
        ++it;
    }
    painter.restore();
}

// --- Picture furniture --------------------------------------------------

void tOperatorLayer::Draw(QPainter& painter)
{
    if (!m_shown)
        return;
    EnsureLoaded();
    painter.save();
    QFont font = painter.font();
    font.setPixelSize(11);
    painter.setFont(font);
    // Rings and scale under the symbols, the markers and own ship over them.
    tPlanGeometry geometry;
    const bool plan = Plan(geometry);
    if (plan)
        DrawPlan(painter, geometry);
    else if (m_frame->RangeMetres() > 0)
        DrawBScan(painter);
    painter.restore();
    // Live tracks over a recording's sea would be marks on nothing.
    if (m_frame->ShowsLiveTargets())
        DrawTargets(painter);
    if (plan) {
        painter.save();
        painter.setFont(font);
        DrawEblVrm(painter, geometry);
        DrawOwnShip(painter, geometry.ownShip);
        painter.restore();
    }
    UpdateReadouts();
}

void tOperatorLayer::DrawPlan(QPainter& painter, const tPlanGeometry& geometry)
{
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QPointF own = geometry.ownShip;
    const QPointF centre(m_frame->width() / 2, m_frame->height() / 2);
    const double edge = qMin(m_frame->width(), m_frame->height()) / 2 - 2;
    if (edge < 20)
        return;

    // Range rings about own ship, each labelled on its upper right.
    if (m_ringsShown) {
        const double spacing = RingSpacing_NM();
        const int count = RingCount(geometry.range_m / kMetresPerNM, spacing);
        const double limit = 2.0 * std::hypot(m_frame->width(), m_frame->height());
        painter.setBrush(Qt::NoBrush);
        for (int k = 1; k <= count; ++k) {
            const double r = k * spacing * kMetresPerNM * geometry.pixelsPerMetre;
            if (r > limit)
                break;
            painter.setPen(QPen(kRingColour, 0));
            painter.drawEllipse(own, r, r);
            const QPointF label = own + QPointF(r * 0.7071 + 2, -r * 0.7071 - 2);
            HaloText(painter, label, RingLabel(k * spacing), kRingColour);
        }
    }

    // Bearing scale round the edge, fixed to the screen: relative in heading
    // up, true in north up. A tick for bearing b sits where the line from own
    // ship at b meets the edge, so it reads true from an off-centred own ship.
    painter.setPen(QPen(kScaleColour, 0));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, edge, edge);
    for (int b = 0; b < 360; b += 5) {
        const QPointF p = RayToCircle(own, b, centre, edge);
        const QPointF inward = centre - p;
        const double n = std::hypot(inward.x(), inward.y());
        if (n <= 0)
            continue;
        const double length = b % 30 == 0 ? 12.0 : (b % 10 == 0 ? 8.0 : 4.0);
        const QPointF tick = p + inward * (length / n);
        painter.setPen(QPen(kScaleColour, b % 30 == 0 ? 2 : 0));
        painter.drawLine(p, tick);
        if (b % 30 == 0) {
            const QString text = QStringLiteral("%1").arg(b, 3, 10, QLatin1Char('0'));
            const QPointF at = p + inward * ((length + 9) / n);
            const QRectF box = painter.fontMetrics().boundingRect(text);
            HaloText(painter, at + QPointF(-box.width() / 2, box.height() / 3), text, kScaleColour);
        }
    }

    // Heading line from own ship to the edge; the north mark in heading up.
    const double headingOnScreen = geometry.heading_deg - geometry.upBearing_deg;
    HaloLine(painter, own, RayToCircle(own, headingOnScreen, centre, edge), QPen(Qt::white, 1.0));
    if (!geometry.northUp) {
        const double northOnScreen = -geometry.upBearing_deg;
        const QPointF p = RayToCircle(own, northOnScreen, centre, edge);
        const QPointF inward = centre - p;
        const double n = std::hypot(inward.x(), inward.y());
        if (n > 0) {
            const QPointF u = inward / n;
            const QPointF side(-u.y(), u.x());
            QPainterPath triangle;
            triangle.moveTo(p);
            triangle.lineTo(p + u * 14 + side * 6);
            triangle.lineTo(p + u * 14 - side * 6);
            triangle.closeSubpath();
            painter.setPen(QPen(kHalo, 1.5));
            painter.setBrush(Qt::white);
            painter.drawPath(triangle);
            HaloText(painter, p + u * 28 + QPointF(-4, 4), QStringLiteral("N"), Qt::white);
        }
    }

}

void tOperatorLayer::DrawEblVrm(QPainter& painter, const tPlanGeometry& geometry)
{
    const QPointF centre(m_frame->width() / 2, m_frame->height() / 2);
    const double edge = qMin(m_frame->width(), m_frame->height()) / 2 - 2;
    for (int i = 0; i < tEblVrm::kPairs; ++i) {
        const tEblVrm::tMarker& marker = m_ebl.Marker(i);
        if (!marker.visible)
            continue;
        const QColor colour = kEblColours[i];
        // EBL 1 dashed, EBL 2 dotted: told apart also without colour.
        QPen pen(colour, 2.0, i == 0 ? Qt::DashLine : Qt::DashDotLine);
        const QPointF end = RayToCircle(geometry.ownShip, marker.true_deg - geometry.upBearing_deg, centre, edge);
        HaloLine(painter, geometry.ownShip, end, pen);
        const double r = marker.range_m * geometry.pixelsPerMetre;
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(kHalo, 3.5));
        painter.drawEllipse(geometry.ownShip, r, r);
        painter.setPen(pen);
        painter.drawEllipse(geometry.ownShip, r, r);
        // The handle at the crossing point, with the pair's number.
        const QPointF handle = ToScreen(geometry, marker.range_m, marker.true_deg);
        painter.setPen(QPen(kHalo, 1.0));
        painter.setBrush(colour);
        painter.drawRect(QRectF(handle - QPointF(4, 4), QSizeF(8, 8)));
        HaloText(painter, handle + QPointF(7, 14), QString::number(i + 1), colour);
    }
}

void tOperatorLayer::DrawOwnShip(QPainter& painter, const QPointF& at)
{
    // A white hull outline, bow towards the heading line's side of the
    // picture (up in heading up), on a dark edge: seen over clutter at any range.
    tPlanGeometry geometry;
    Plan(geometry);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true); // small: cheap, and a clean outline
    painter.translate(at);
    painter.rotate(geometry.heading_deg - geometry.upBearing_deg);
    QPainterPath hull;
    hull.moveTo(0, -9);
    hull.cubicTo(4, -5, 4, 3, 3, 7);
    hull.lineTo(-3, 7);
    hull.cubicTo(-4, 3, -4, -5, 0, -9);
    painter.setPen(QPen(kHalo, 3.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(hull);
    painter.setPen(QPen(Qt::white, 1.5));
    painter.drawPath(hull);
    painter.restore();
}

void tOperatorLayer::DrawBScan(QPainter& painter)
{
    // Range lines at the ring spacing, labelled at the left; bearing ticks
    // along the top every 10 degrees, labelled every 30 (relative: the bow
    // is the left edge).
    const double range = m_frame->RangeMetres();
    const int w = m_frame->width();
    const int h = m_frame->height();
    if (m_ringsShown) {
        const double spacing = RingSpacing_NM();
        const int count = RingCount(range / kMetresPerNM, spacing);
        for (int k = 1; k <= count; ++k) {
            const double y = h * (k * spacing * kMetresPerNM) / range;
            painter.setPen(QPen(kRingColour, 1.0, Qt::DashLine));
            painter.drawLine(QPointF(0, y), QPointF(w, y));
            HaloText(painter, QPointF(3, y - 3), RingLabel(k * spacing), kRingColour);
        }
    }
    for (int b = 0; b < 360; b += 10) {
        const double x = w * b / 360.0;
        painter.setPen(QPen(kScaleColour, 1.0));
        painter.drawLine(QPointF(x, 0), QPointF(x, b % 30 == 0 ? 10 : 5));
        if (b % 30 == 0)
            HaloText(painter, QPointF(x + 2, 21), QStringLiteral("%1").arg(b, 3, 10, QLatin1Char('0')), kScaleColour);
    }
}

// --- Readouts -----------------------------------------------------------

QString tOperatorLayer::RangeText() const
{
    const double range = PictureRange_m();
    if (!(range > 0))
        return QStringLiteral("RANGE ---");
    QString text = RangeLabel(range / kMetresPerNM);
    if (!m_ringsShown)
        return text + QStringLiteral("  RINGS OFF");
    const double spacing = RingSpacing_NM();
    const QString ring = RingLabel(spacing);
    return text + QStringLiteral("  RINGS ") + (ring.endsWith(QLatin1String(" m")) ? ring : ring + QStringLiteral(" NM"));
}

QString tOperatorLayer::ModeText() const
{
    tPlanGeometry geometry;
    if (!m_frame->PlanGeometry(geometry))
        return QStringLiteral("B-SCAN  REL BRG");
    return QStringLiteral("%1  %2").arg(geometry.northUp ? QStringLiteral("N UP") : QStringLiteral("H UP"),
                                        geometry.trueMotion ? QStringLiteral("TM") : QStringLiteral("RM"));
}

bool tOperatorLayer::CursorReading(tPolarReading& reading) const
{
    if (!m_cursorInside || !m_frame->Image() || !(m_frame->MetresPerSample() > 0))
        return false;
    double sample = 0;
    double degrees = 0;
    m_frame->PixelToPolar(m_cursor.x(), m_cursor.y(), sample, degrees);
    reading = Reading(sample, degrees, m_frame->MetresPerSample(), m_frame->Heading());
    return true;
}

QString tOperatorLayer::CursorText() const
{
    tPolarReading reading;
    if (!CursorReading(reading))
        return QStringLiteral("CURSOR ---");
    return QStringLiteral("CURSOR ") + ReadoutText(reading);
}

QString tOperatorLayer::EblVrmText(int index) const
{
    const tEblVrm::tMarker& marker = m_ebl.Marker(index);
    if (!marker.visible)
        return QStringLiteral("EBL/VRM %1 OFF").arg(index + 1);
    tPolarReading reading;
    reading.range_m = marker.range_m;
    reading.true_deg = marker.true_deg;
    reading.relative_deg = Normalised(marker.true_deg - m_frame->Heading());
    return QStringLiteral("EBL/VRM %1  ").arg(index + 1) + ReadoutText(reading);
}

void tOperatorLayer::UpdateReadouts()
{
    const QStringList now{RangeText(), ModeText(), CursorText(), EblVrmText(0), EblVrmText(1)};
    if (now == m_readouts)
        return;
    m_readouts = now;
    emit ReadoutsChanged();
}
