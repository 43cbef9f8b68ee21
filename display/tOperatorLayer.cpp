#include "display/tOperatorLayer.h"

#include "display/tQCustomFrame.h"

#include <QAction>
#include <QEvent>
#include <QFontMetrics>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSettings>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

using namespace OverlayGeometry;
using Vesmar::RadarSDK::tTarget;

namespace {

QString& SettingsPath()
{
    static QString path;
    return path;
}

const QColor kHalo(0, 0, 0, 200);
// Opaque: one-pixel lines in an opaque colour are written, not blended.
const QColor kEdge(0, 0, 0);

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

// A line with a dark edge each side, so it reads over bright video. Cached
// furniture may afford a wide pen; lines drawn at every repaint use this.
void HaloLine(QPainter& painter, const QPointF& a, const QPointF& b, const QPen& pen)
{
    QPen under(kHalo, pen.widthF() + 2.0);
    painter.setPen(under);
    painter.drawLine(a, b);
    painter.setPen(pen);
    painter.drawLine(a, b);
}

// The same look from one-pixel lines: `width` adjacent ones in the colour,
// one dark one each side (left out with `edged` false). One-pixel aliased
// lines take the rasteriser's fast path; a wide pen goes through the general
// stroker at many times the cost.
void EdgedLine(QPainter& painter, const QPointF& a, const QPointF& b, const QColor& colour, int width,
               bool edged = true)
{
    const bool steep = std::abs(b.y() - a.y()) > std::abs(b.x() - a.x());
    const QPointF step = steep ? QPointF(1, 0) : QPointF(0, 1);
    const int first = -(width - 1) / 2;
    const int last = first + width - 1;
    const QLineF edges[2] = {QLineF(a + step * (first - 1), b + step * (first - 1)),
                             QLineF(a + step * (last + 1), b + step * (last + 1))};
    if (edged) {
        painter.setPen(QPen(kEdge, 1.0));
        painter.drawLines(edges, 2);
    }
    QLineF lines[8];
    int count = 0;
    for (int k = first; k <= last && count < 8; ++k)
        lines[count++] = QLineF(a + step * k, b + step * k);
    painter.setPen(QPen(colour, 1.0));
    painter.drawLines(lines, count);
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
    return tOverlayColours::Day().track;
}

QColor tOperatorLayer::DangerColour()
{
    return tOverlayColours::Day().danger;
}

QColor tOperatorLayer::EblVrmColour(int index)
{
    return tOverlayColours::Day().ebl[index == 0 ? 0 : 1];
}

void tOperatorLayer::SetColours(const tOverlayColours& colours)
{
    if (colours == m_colours)
        return;
    m_colours = colours;
    // Everything kept drawn in the old colours is drawn afresh.
    m_furniture = QImage();
    m_labels.clear();
    m_symbols.clear();
    m_ownShip = QImage();
    ++m_coloursGeneration;
    m_frame->update();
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
    emit EblVrmEdited();
}

void tOperatorLayer::ClearEblVrm()
{
    EnsureLoaded();
    m_ebl.Clear();
    Save();
    UpdateReadouts();
    emit EblVrmEdited();
}

void tOperatorLayer::ShareEblVrm(const tEblVrm& other)
{
    EnsureLoaded();
    m_ebl = other;
    Save();
    UpdateReadouts();
    m_frame->update();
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
    UpdateReadouts();
}

void tOperatorLayer::SetOwnMotion(bool known, double speed_mps, double course_deg)
{
    m_ownMotionKnown = known;
    m_ownSpeed_mps = known ? speed_mps : 0.0;
    m_ownCourse_deg = known ? course_deg : 0.0;
    UpdateReadouts();
}

void tOperatorLayer::SetAisTargets(const QVector<tAisTarget>& targets)
{
    m_ais.SetTargets(targets);
    m_frame->update();
}

void tOperatorLayer::SetVideoDegraded(int percent)
{
    m_videoDegraded = std::max(0, percent);
    UpdateReadouts();
}

double tOperatorLayer::SampleOf(double range_m) const
{
    const double perSample = m_frame->MetresPerSample();
    return perSample > 0 ? range_m / perSample : 0.0;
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
        if (const int32_t id = TargetAt(mouse->pos())) {
            emit TargetClicked(id);
            break;
        }
        tPlanGeometry geometry;
        if (Plan(geometry)) {
            if (const uint32_t mmsi = m_ais.TargetAt(at, geometry)) {
                m_ais.ToggleActivated(mmsi);
                m_frame->update();
                emit AisTargetClicked(mmsi);
            }
        }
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
            emit EblVrmEdited();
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
        m_tracks.insert(target.serverID, {target.state, target.course_ddeg, target.speed_dmps, double(target.range_m),
                                          target.bearing_ddeg / 10.0});
        m_lost.remove(target.serverID);
        return;
    }
    // A track the tracker lost stays a while as a cross where it was last
    // reported, in metres: the range may have changed since; a cancelled
    // one simply goes.
    const bool known = m_tracks.contains(target.serverID);
    const tTrackDetails last = m_tracks.take(target.serverID);
    const bool lost = target.state >= uint32_t(Vesmar::RadarSDK::ETargetLost) &&
                      target.state <= uint32_t(Vesmar::RadarSDK::ETargetLostNotTransmitting);
    if (lost && known) {
        tLostMark mark;
        mark.range_m = last.range_m;
        mark.relative_deg = last.relative_deg;
        mark.since.start();
        m_lost.insert(target.serverID, mark);
    }
}

QPoint tOperatorLayer::SymbolPoint(int32_t id, double sample, double degrees) const
{
    const auto found = m_tracks.constFind(id);
    if (found != m_tracks.cend()) {
        sample = SampleOf(found.value().range_m);
        degrees = found.value().relative_deg;
    }
    int x = 0;
    int y = 0;
    m_frame->PolarToPixel(sample, degrees, x, y);
    return QPoint(x, y);
}

int32_t tOperatorLayer::TargetAt(const QPoint& at) const
{
    const double reach = SymbolRadius() + 3.0;
    int32_t best = 0;
    double bestDistance = reach;
    const auto& marks = m_frame->TrackedTargets();
    for (auto it = marks.cbegin(); it != marks.cend(); ++it) {
        const QPoint p = SymbolPoint(it.key(), it.value().first, it.value().second);
        const double d = std::hypot(double(p.x() - at.x()), double(p.y() - at.y()));
        if (d <= bestDistance) {
            bestDistance = d;
            best = it.key();
        }
    }
    return best;
}

int tOperatorLayer::SymbolRadius() const
{
    // "Medium" (6) gives a 9-pixel circle: a ship's echo fits inside.
    return (m_frame->TargetSize() * 3 + 1) / 2;
}

uint tOperatorLayer::DrawnKey(uint seed) const
{
    uint h = seed;
    h = qHash(m_shown, h);
    h = qHash(m_ringsShown, h);
    h = qHash(m_vectorMinutes, h);
    h = qHash(int(m_vectorMode), h);
    h = qHash(m_ownSpeed_mps, h);
    h = qHash(m_ownCourse_deg, h);
    h = qHash(m_ownMotionKnown, h);
    h = qHash(m_coloursGeneration, h);
    h = qHash(m_frame->MetresPerSample(), h);
    h = qHash(m_dragging, h);
    h = m_ais.Key(h);
    for (int i = 0; i < tEblVrm::kPairs; ++i) {
        const tEblVrm::tMarker& marker = m_ebl.Marker(i);
        h = qHash(marker.visible, h);
        h = qHash(marker.range_m, h);
        h = qHash(marker.true_deg, h);
    }
    // Hashes keep no order: each entry is digested alone and the digests
    // summed.
    uint tracks = 0;
    bool dangerous = false;
    for (auto it = m_tracks.cbegin(); it != m_tracks.cend(); ++it) {
        uint t = qHash(it.key());
        t = qHash(it.value().state, t);
        t = qHash(it.value().course_ddeg, t);
        t = qHash(it.value().speed_dmps, t);
        t = qHash(it.value().range_m, t);
        tracks += t;
        dangerous = dangerous || it.value().state == uint32_t(Vesmar::RadarSDK::ETargetDangerous);
    }
    h = qHash(tracks, h);
    uint lost = 0;
    for (auto it = m_lost.cbegin(); it != m_lost.cend(); ++it) {
        // Until a cross expires and goes at the next repaint.
        if (it.value().since.elapsed() > kLostShown_ms)
            continue;
        uint t = qHash(it.key());
        t = qHash(it.value().range_m, t);
        t = qHash(it.value().relative_deg, t);
        lost += t;
    }
    h = qHash(lost, h);
    // A dangerous track flashes.
    return qHash(dangerous && FlashOn(), h);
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
    const qreal dpr = m_frame->devicePixelRatioF();
    tPlanGeometry geometry;
    const bool plan = Plan(geometry);
    const bool flashOn = FlashOn();

    const auto& marks = m_frame->TrackedTargets();
    // Relative vectors need own ship's motion: without it none is drawn.
    const bool relative = m_vectorMode == EVectorRelative;
    const bool vectors = plan && m_vectorMinutes > 0 && (!relative || m_ownMotionKnown);
    for (auto it = marks.cbegin(); it != marks.cend(); ++it) {
        // A track that is one target with an AIS target is drawn as that.
        if (m_ais.AssociatedTracks().contains(it.key()))
            continue;
        const auto found = m_tracks.constFind(it.key());
        const tTrackDetails details = found != m_tracks.cend() ? found.value() : tTrackDetails();
        // The last report's metres, at the picture's scale of now.
        const double sample = found != m_tracks.cend() ? SampleOf(details.range_m) : it.value().first;
        const double degrees = found != m_tracks.cend() ? details.relative_deg : it.value().second;
        int x = 0;
        int y = 0;
        m_frame->PolarToPixel(sample, degrees, x, y);
        const QPointF at(x, y);
        const bool dangerous = details.state == uint32_t(Vesmar::RadarSDK::ETargetDangerous);
        const bool acquiring = details.state == uint32_t(Vesmar::RadarSDK::ETargetAcquiring);
        const QColor colour = dangerous ? m_colours.danger : m_colours.track;

        // The vector: where the target will be after the chosen time.
        if (vectors && !acquiring && (details.speed_dmps > 0 || relative)) {
            const tPolarReading here = Reading(sample, degrees, m_frame->MetresPerSample(), m_frame->Heading());
            double endRange = 0;
            double endBearing = 0;
            EastNorthToPolar(VectorEnd(here.range_m, here.true_deg, details.course_ddeg / 10.0,
                                       details.speed_dmps / 10.0, m_vectorMinutes,
                                       relative, m_ownCourse_deg, m_ownSpeed_mps),
                             endRange, endBearing);
            const QPointF end = ToScreen(geometry, endRange, endBearing);
            const QPointF d = end - at;
            const double length = std::hypot(d.x(), d.y());
            if (length > radius)
                // Without the dark edges: thirty long vectors would double
                // the layer's cost, and a vector leaves its haloed symbol.
                EdgedLine(painter, at + d * (radius / length), end, colour, int(width), false);
        }

        // The circle and the ID, each drawn once and kept.
        const QImage& symbol = Symbol(radius, width, dangerous, flashOn, acquiring, dpr);
        const int half = int(symbol.width() / symbol.devicePixelRatio()) / 2;
        painter.drawImage(QPointF(x - half, y - half), symbol);
        const tLabel& label = Label(it.key(), dangerous, font, dpr);
        painter.drawImage(at + QPointF(radius + 3, -radius) + label.offset, label.image);
    }

    // Lost tracks: a cross where the track was last, for a while.
    for (auto it = m_lost.begin(); it != m_lost.end();) {
        if (it.value().since.elapsed() > kLostShown_ms) {
            it = m_lost.erase(it);
            continue;
        }
        int x = 0;
        int y = 0;
        m_frame->PolarToPixel(SampleOf(it.value().range_m), it.value().relative_deg, x, y);
        const double r = radius * 0.8;
        EdgedLine(painter, QPointF(x - r, y - r), QPointF(x + r, y + r), m_colours.track, int(width));
        EdgedLine(painter, QPointF(x - r, y + r), QPointF(x + r, y - r), m_colours.track, int(width));
        ++it;
    }
    painter.restore();
}

// --- Picture furniture --------------------------------------------------

void tOperatorLayer::Draw(QPainter& painter, const QRegion& area)
{
    if (!m_shown)
        return;
    EnsureLoaded();
    QFont font = painter.font();
    font.setPixelSize(11);
    // Rings, scale and EBL/VRM under the symbols, own ship over them.
    tPlanGeometry geometry;
    const bool plan = Plan(geometry);
    // Live tracks over a recording's sea would be marks on nothing. The AIS
    // symbols are laid with the furniture in one pass (under the radar's
    // tracks, of which those with an AIS target are drawn as that target);
    // at other pixel ratios on their own.
    const bool live = m_frame->ShowsLiveTargets();
    const bool aisWithFurniture = plan && live && !m_ais.Targets().isEmpty() && m_frame->devicePixelRatioF() == 1.0;
    if (plan || m_frame->RangeMetres() > 0)
        DrawFurniture(painter, font, area, aisWithFurniture ? &geometry : nullptr);
    if (live) {
        DrawTargets(painter);
        if (plan && !aisWithFurniture)
            m_ais.Draw(painter, geometry, m_vectorMinutes, FlashOn(), area);
    }
    if (plan)
        DrawOwnShip(painter, geometry.ownShip);
    // The texts are composed at paints of the whole picture. Whatever they
    // are read from (range, scale, heading, own ship's place, EBL/VRM)
    // brings one within a quarter of a second when it changes, and the
    // cursor and the menus set them straight away; the twenty paints a
    // second of the sweep's wedge alone change none of them.
    if ((QRegion(m_frame->PictureArea()) - area).isEmpty())
        UpdateReadouts();
}

bool tOperatorLayer::tFurnitureKey::operator==(const tFurnitureKey& other) const
{
    if (size != other.size || dpr != other.dpr || !(font == other.font) || plan != other.plan ||
        bscanRange_m != other.bscanRange_m || rings != other.rings)
        return false;
    const tPlanGeometry& a = geometry;
    const tPlanGeometry& b = other.geometry;
    if (a.ownShip != b.ownShip || a.pixelsPerMetre != b.pixelsPerMetre || a.upBearing_deg != b.upBearing_deg ||
        a.heading_deg != b.heading_deg || a.headingKnown != b.headingKnown || a.northUp != b.northUp ||
        a.courseUp != b.courseUp || a.trueMotion != b.trueMotion || a.range_m != b.range_m)
        return false;
    for (int i = 0; i < tEblVrm::kPairs; ++i) {
        if (markers[i].visible != other.markers[i].visible || markers[i].range_m != other.markers[i].range_m ||
            markers[i].true_deg != other.markers[i].true_deg)
            return false;
    }
    return true;
}

void tOperatorLayer::DrawFurniture(QPainter& painter, const QFont& font, const QRegion& area,
                                   const OverlayGeometry::tPlanGeometry* ais)
{
    // What stays put between repaints is drawn once into a transparent
    // picture and laid over the radar picture at every repaint; it is drawn
    // afresh when anything it is drawn from changes.
    tFurnitureKey key;
    key.size = m_frame->size();
    key.dpr = m_frame->devicePixelRatioF();
    key.font = font;
    key.plan = Plan(key.geometry);
    key.bscanRange_m = key.plan ? 0.0 : m_frame->RangeMetres();
    key.rings = m_ringsShown;
    if (key.plan) {
        for (int i = 0; i < tEblVrm::kPairs; ++i)
            key.markers[i] = m_ebl.Marker(i);
    }
    if (m_furniture.isNull() || !(key == m_furnitureKey)) {
        m_furniture = QImage(key.size * key.dpr, QImage::Format_ARGB32_Premultiplied);
        m_furniture.setDevicePixelRatio(key.dpr);
        m_furniture.fill(Qt::transparent);
        if (!m_furniture.isNull()) {
            QPainter cache(&m_furniture);
            cache.setFont(font);
            if (key.plan) {
                DrawPlan(cache, key.geometry);
                DrawEblVrm(cache, key.geometry);
            } else {
                DrawBScan(cache);
            }
        }
        m_furnitureKey = key;
        ++m_furnitureBuilds;
        MarkTiles(m_furniture, m_furnitureTiles);
    }
    if (m_furniture.isNull())
        return;
    const QImage* shown = &m_furniture;
    const std::vector<uint8_t>* shownTiles = &m_furnitureTiles;
    if (ais) {
        // Composed afresh when the furniture or the symbols (drawn afresh
        // once a second, as the table is worked out) change; a change of
        // the flash alone, twice a second, copies back the flashing
        // symbols' squares as they were composed with the flash on or off.
        const bool flash = FlashOn() && m_ais.Flashes();
        const uint aisKey = m_ais.Key(uint(m_vectorMinutes));
        const bool rebuild = m_withAis.size() != m_furniture.size() || m_withAisFurniture != m_furnitureBuilds ||
                             m_withAisKey != aisKey || m_withAisBuilds != m_ais.Builds() ||
                             !(m_withAisFont == painter.font());
        if (!rebuild && m_withAisFlash != flash && !m_flashSquares.isEmpty()) {
            ShowFlashSquares(flash);
        } else if (rebuild || m_withAisFlash != flash) {
            if (m_withAis.size() != m_furniture.size())
                m_withAis = QImage(m_furniture.size(), QImage::Format_ARGB32_Premultiplied);
            m_withAis.setDevicePixelRatio(m_furniture.devicePixelRatio());
            std::memcpy(m_withAis.bits(), m_furniture.constBits(), size_t(m_furniture.sizeInBytes()));
            QPainter compose(&m_withAis);
            compose.setFont(painter.font());
            m_ais.Draw(compose, *ais, m_vectorMinutes, false, QRegion(m_withAis.rect()));
            compose.end();
            KeepFlashSquares(*ais, flash, painter.font());
            // Its tiles when a paint of part of the frame first needs them.
            m_withAisTiles.clear();
            m_withAisFurniture = m_furnitureBuilds;
            m_withAisKey = aisKey;
            m_withAisFont = painter.font();
            m_withAisFlash = flash;
            m_withAisBuilds = m_ais.Builds();
        }
        shown = &m_withAis;
        shownTiles = &m_withAisTiles;
    }
    // A paint of the whole picture lays the furniture over it in one pass:
    // cheaper than splitting it into its non-transparent blocks, and far
    // cheaper than drawing it afresh. A paint of the sweep's wedge crosses a
    // few rings and scale marks: only the tiles that hold something are laid
    // over it. One device pixel per pixel only; other ratios take the one
    // pass.
    const int columns = Tiles(shown->width());
    const int rows = Tiles(shown->height());
    const QRect bounds = shown->rect();
    int covered = 0;
    for (const QRect& paint : area) {
        const QRect rect = paint.intersected(bounds);
        if (!rect.isEmpty())
            covered += (rect.right() / kFurnitureTile - rect.left() / kFurnitureTile + 1) *
                       (rect.bottom() / kFurnitureTile - rect.top() / kFurnitureTile + 1);
    }
    if (key.dpr != 1.0 || columns == 0 || 2 * covered > columns * rows) {
        painter.drawImage(QPointF(0, 0), *shown);
        return;
    }
    if (ais && m_withAisTiles.empty())
        MarkTiles(m_withAis, m_withAisTiles);
    for (const QRect& paint : area) {
        const QRect rect = paint.intersected(bounds);
        if (rect.isEmpty())
            continue;
        for (int ty = rect.top() / kFurnitureTile; ty <= rect.bottom() / kFurnitureTile; ++ty) {
            const uint8_t* marks = shownTiles->data() + size_t(ty) * size_t(columns);
            const int last = rect.right() / kFurnitureTile;
            for (int tx = rect.left() / kFurnitureTile; tx <= last; ++tx) {
                if (!marks[tx])
                    continue;
                const int first = tx;
                while (tx < last && marks[tx + 1])
                    ++tx;
                const QRect run = QRect(first * kFurnitureTile, ty * kFurnitureTile,
                                        (tx - first + 1) * kFurnitureTile, kFurnitureTile)
                                      .intersected(rect);
                painter.drawImage(run.topLeft(), *shown, run);
            }
        }
    }
}

void tOperatorLayer::KeepFlashSquares(const tPlanGeometry& geometry, bool flash, const QFont& font)
{
    m_flashSquares = m_ais.FlashRegion(geometry).intersected(m_withAis.rect());
    if (m_flashSquares.isEmpty())
        return;
    const QRegion& squares = m_flashSquares;
    auto save = [&](std::vector<quint32>& pixels) {
        const uchar* bits = m_withAis.constBits();
        const qsizetype stride = m_withAis.bytesPerLine();
        pixels.clear();
        for (const QRect& r : squares) {
            for (int y = r.top(); y <= r.bottom(); ++y) {
                const quint32* line = reinterpret_cast<const quint32*>(bits + y * stride) + r.left();
                pixels.insert(pixels.end(), line, line + r.width());
            }
        }
    };
    save(m_flashPixels[0]);
    // Drawn from the kept pictures the whole picture was just composed
    // from, with the same font: nothing is drawn afresh in between.
    QPainter compose(&m_withAis);
    compose.setFont(font);
    compose.setClipRegion(squares);
    m_ais.DrawFlash(compose, geometry, m_vectorMinutes, squares);
    compose.end();
    save(m_flashPixels[1]);
    if (!flash)
        ShowFlashSquares(false);
}

void tOperatorLayer::ShowFlashSquares(bool flash)
{
    const std::vector<quint32>& pixels = m_flashPixels[flash ? 1 : 0];
    uchar* bits = m_withAis.bits();
    const qsizetype stride = m_withAis.bytesPerLine();
    const int columns = Tiles(m_withAis.width());
    size_t at = 0;
    for (const QRect& r : m_flashSquares) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            std::memcpy(bits + y * stride + r.left() * 4, pixels.data() + at, size_t(r.width()) * 4);
            at += size_t(r.width());
        }
        // The tiles of a paint of part of the frame: a square the flash
        // draws on may have been empty until now.
        if (!m_withAisTiles.empty()) {
            for (int ty = r.top() / kFurnitureTile; ty <= r.bottom() / kFurnitureTile; ++ty)
                for (int tx = r.left() / kFurnitureTile; tx <= r.right() / kFurnitureTile; ++tx)
                    m_withAisTiles[size_t(ty) * size_t(columns) + size_t(tx)] = 1;
        }
    }
    m_withAisFlash = flash;
}

void tOperatorLayer::MarkTiles(const QImage& image, std::vector<uint8_t>& tiles)
{
    const int width = image.width();
    const int height = image.height();
    const int columns = Tiles(width);
    tiles.assign(size_t(columns) * size_t(Tiles(height)), 0);
    // Premultiplied: a transparent pixel is all zero.
    for (int y = 0; y < height; ++y) {
        const quint32* line = reinterpret_cast<const quint32*>(image.constScanLine(y));
        uint8_t* marks = tiles.data() + size_t(y / kFurnitureTile) * size_t(columns);
        for (int tx = 0; tx < columns; ++tx) {
            if (marks[tx])
                continue;
            const int end = qMin(width, (tx + 1) * kFurnitureTile);
            for (int x = tx * kFurnitureTile; x < end; ++x) {
                if (line[x]) {
                    marks[tx] = 1;
                    break;
                }
            }
        }
    }
}

const tOperatorLayer::tLabel& tOperatorLayer::Label(int32_t id, bool dangerous, const QFont& font, qreal dpr)
{
    if (!(font == m_labelFont) || dpr != m_imagesDpr) {
        m_labels.clear();
        m_symbols.clear();
        m_labelFont = font;
        m_imagesDpr = dpr;
    }
    const qint64 key = (qint64(id) << 1) | (dangerous ? 1 : 0);
    auto it = m_labels.find(key);
    if (it != m_labels.end())
        return it.value();
    if (m_labels.size() > 1000) // IDs come and go: keep the cache bounded
        m_labels.clear();
    const QString text = QString::number(id);
    const QColor colour = dangerous ? m_colours.danger : m_colours.track;
    // The text's box about its baseline origin, with room for the dark edge
    // and the glyphs' soft fringes.
    const QRect box = QFontMetrics(font).boundingRect(text).adjusted(-3, -3, 3, 3);
    tLabel label;
    label.offset = box.topLeft();
    label.image = QImage(box.size() * dpr, QImage::Format_ARGB32_Premultiplied);
    label.image.setDevicePixelRatio(dpr);
    label.image.fill(Qt::transparent);
    if (!label.image.isNull()) {
        QPainter p(&label.image);
        p.setFont(font);
        HaloText(p, QPointF(-box.left(), -box.top()), text, colour);
    }
    return m_labels.insert(key, label).value();
}

const QImage& tOperatorLayer::Symbol(int radius, double width, bool dangerous, bool flashOn, bool acquiring, qreal dpr)
{
    if (dpr != m_imagesDpr) {
        m_labels.clear();
        m_symbols.clear();
        m_imagesDpr = dpr;
    }
    const quint32 key = (quint32(radius) << 12) | (quint32(width * 4) << 4) | (dangerous ? 1u : 0u) |
                        (dangerous && flashOn ? 2u : 0u) | (acquiring ? 4u : 0u);
    auto it = m_symbols.find(key);
    if (it != m_symbols.end())
        return it.value();
    const int half = radius + int(std::ceil(width)) + 4;
    QImage image(QSize(2 * half + 1, 2 * half + 1) * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    if (!image.isNull()) {
        QPainter p(&image);
        const QPointF at(half, half);
        const QColor colour = dangerous ? m_colours.danger : m_colours.track;
        // A dangerous target flashes between a bold and a plain circle: it
        // never disappears, so its place can still be read between flashes.
        QPen pen(colour, dangerous && flashOn ? width + 2.0 : width);
        if (acquiring)
            pen.setDashPattern({3.0, 3.0}); // half drawn: plainly not yet a steady track
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(kHalo, pen.widthF() + 2.0));
        p.drawEllipse(at, radius, radius);
        p.setPen(pen);
        if (dangerous && flashOn)
            p.setBrush(m_colours.dangerFill);
        p.drawEllipse(at, radius, radius);
    }
    return m_symbols.insert(key, image).value();
}

void tOperatorLayer::DrawPlan(QPainter& painter, const tPlanGeometry& geometry)
{
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QPointF own = geometry.ownShip;
    const tDisplayEdge display = DisplayEdge(m_frame->width(), m_frame->height());
    const QPointF centre = display.centre;
    const double edge = display.radius;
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
            painter.setPen(QPen(m_colours.ring, 0));
            painter.drawEllipse(own, r, r);
            const QPointF label = own + QPointF(r * 0.7071 + 2, -r * 0.7071 - 2);
            HaloText(painter, label, RingLabel(k * spacing), m_colours.ring);
        }
    }

    // Bearing scale round the edge: relative in heading up, true in north up
    // and course up (turned with the course). A tick for bearing b sits where
    // the line from own ship at b meets the edge, so it reads true from an
    // off-centred own ship.
    painter.setPen(QPen(m_colours.scale, 0));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, edge, edge);
    const double scaleTurn = geometry.courseUp ? geometry.upBearing_deg : 0.0;
    for (int b = 0; b < 360; b += 5) {
        const QPointF p = RayToCircle(own, b - scaleTurn, centre, edge);
        const QPointF inward = centre - p;
        const double n = std::hypot(inward.x(), inward.y());
        if (n <= 0)
            continue;
        const double length = b % 30 == 0 ? 12.0 : (b % 10 == 0 ? 8.0 : 4.0);
        const QPointF tick = p + inward * (length / n);
        painter.setPen(QPen(m_colours.scale, b % 30 == 0 ? 2 : 0));
        painter.drawLine(p, tick);
        if (b % 30 == 0) {
            const QString text = QStringLiteral("%1").arg(b, 3, 10, QLatin1Char('0'));
            const QPointF at = p + inward * ((length + 9) / n);
            const QRectF box = painter.fontMetrics().boundingRect(text);
            HaloText(painter, at + QPointF(-box.width() / 2, box.height() / 3), text, m_colours.scale);
        }
    }

    // Heading line from own ship to the edge; the north mark unless north
    // is up (and unless no heading says where it is).
    const double headingOnScreen = geometry.heading_deg - geometry.upBearing_deg;
    HaloLine(painter, own, RayToCircle(own, headingOnScreen, centre, edge), QPen(m_colours.heading, 1.0));
    if (!geometry.northUp && geometry.headingKnown) {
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
            painter.setBrush(m_colours.heading);
            painter.drawPath(triangle);
            // Inside the scale's numbers, which it would cover where north
            // falls on one (always in course up, whose scale is true).
            HaloText(painter, p + u * 42 + QPointF(-4, 4), QStringLiteral("N"), m_colours.heading);
        }
    }

}

void tOperatorLayer::DrawEblVrm(QPainter& painter, const tPlanGeometry& geometry)
{
    const tDisplayEdge display = DisplayEdge(m_frame->width(), m_frame->height());
    const QPointF centre = display.centre;
    const double edge = display.radius;
    for (int i = 0; i < tEblVrm::kPairs; ++i) {
        const tEblVrm::tMarker& marker = m_ebl.Marker(i);
        if (!marker.visible)
            continue;
        const QColor colour = m_colours.ebl[i];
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
    // A hull outline in the heading line's colour, bow towards the heading line's side of the
    // picture (up in heading up), on a dark edge: seen over clutter at any
    // range. Drawn once for its angle and kept.
    tPlanGeometry geometry;
    Plan(geometry);
    const double angle = geometry.heading_deg - geometry.upBearing_deg;
    const QPointF whole(std::floor(at.x()), std::floor(at.y()));
    const QPointF fraction = at - whole;
    const qreal dpr = m_frame->devicePixelRatioF();
    constexpr int kHalf = 16;
    if (m_ownShip.isNull() || angle != m_ownShipAngle || fraction != m_ownShipFraction ||
        m_ownShip.devicePixelRatio() != dpr) {
        m_ownShipAngle = angle;
        m_ownShipFraction = fraction;
        m_ownShip = QImage(QSize(2 * kHalf, 2 * kHalf) * dpr, QImage::Format_ARGB32_Premultiplied);
        m_ownShip.setDevicePixelRatio(dpr);
        m_ownShip.fill(Qt::transparent);
        if (!m_ownShip.isNull()) {
            QPainter p(&m_ownShip);
            p.setRenderHint(QPainter::Antialiasing, true); // small and kept: a clean outline
            p.translate(QPointF(kHalf, kHalf) + fraction);
            p.rotate(angle);
            QPainterPath hull;
            hull.moveTo(0, -9);
            hull.cubicTo(4, -5, 4, 3, 3, 7);
            hull.lineTo(-3, 7);
            hull.cubicTo(-4, 3, -4, -5, 0, -9);
            p.setPen(QPen(kHalo, 3.5));
            p.setBrush(Qt::NoBrush);
            p.drawPath(hull);
            p.setPen(QPen(m_colours.heading, 1.5));
            p.drawPath(hull);
        }
    }
    painter.drawImage(whole - QPointF(kHalf, kHalf), m_ownShip);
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
            painter.setPen(QPen(m_colours.ring, 1.0, Qt::DashLine));
            painter.drawLine(QPointF(0, y), QPointF(w, y));
            HaloText(painter, QPointF(3, y - 3), RingLabel(k * spacing), m_colours.ring);
        }
    }
    for (int b = 0; b < 360; b += 10) {
        const double x = w * b / 360.0;
        painter.setPen(QPen(m_colours.scale, 1.0));
        painter.drawLine(QPointF(x, 0), QPointF(x, b % 30 == 0 ? 10 : 5));
        if (b % 30 == 0)
            HaloText(painter, QPointF(x + 2, 21), QStringLiteral("%1").arg(b, 3, 10, QLatin1Char('0')), m_colours.scale);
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
    return QStringLiteral("%1  %2").arg(PictureOrientation::Text(m_frame->Orientation()),
                                        geometry.trueMotion ? QStringLiteral("TM") : QStringLiteral("RM"));
}

QString tOperatorLayer::VectorText() const
{
    if (m_vectorMinutes <= 0)
        return QStringLiteral("VECT OFF");
    if (m_vectorMode == EVectorRelative && !m_ownMotionKnown)
        return QStringLiteral("VECT R: NO OWN SPEED");
    return QStringLiteral("VECT %1 %2 MIN")
        .arg(m_vectorMode == EVectorRelative ? QStringLiteral("R") : QStringLiteral("T"))
        .arg(m_vectorMinutes);
}

QString tOperatorLayer::VideoText() const
{
    return m_videoDegraded > 0 ? QStringLiteral("VIDEO DEGRADED %1 %").arg(m_videoDegraded) : QString();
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
    const QStringList now{RangeText(), ModeText(), CursorText(), EblVrmText(0), EblVrmText(1), VectorText(),
                          VideoText()};
    if (now == m_readouts)
        return;
    m_readouts = now;
    emit ReadoutsChanged();
}
