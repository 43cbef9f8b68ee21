/*
 * Paints a radar picture in layers and turns the operator's menu choices into state or a signal.
 * paintEvent works from the dark surround through the image, the zones and the operator's layer up
 * to the banner, and virtual methods supply what differs between pictures. OverlayKey digests
 * overlay state for the repaint timer, so new state that alters the overlay has to be hashed there
 * as well. BuildContextMenu has to run before ContextMenuChosen, which knows the actions by the
 * pointers stored while building.
 */
#include "display/tQCustomFrame.h"

#include "alarms/AlarmFlash.h"
#include "display/tOperatorLayer.h"
#include "display/tVideoBanner.h"

#include <QContextMenuEvent>
#include <QImage>
#include <QMenu>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>

QMutex& ImageMutex()
{
    static QMutex mutex;
    return mutex;
}

tQCustomFrame::tQCustomFrame(QWidget* parent, QImage* image, const tZoneOverlayTable* zones)
    : QFrame(parent), m_image(image), m_zones(zones), m_layer(new tOperatorLayer(this))
{
    // Every paint covers its whole region itself, so the pages and the tab
    // widget under the picture are not painted first twenty times a second.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

tQCustomFrame::~tQCustomFrame()
{
    // QWidget's destructor still sends a leave event when the mouse is over
    // the picture: the layer must not read a frame that is half gone.
    removeEventFilter(m_layer);
}

void tQCustomFrame::AddMenuActions(QMenu&) {}

PictureOrientation::tOrientation tQCustomFrame::Orientation() const
{
    // The heading is passed on only while known: m_heading is 0 both for due north and after
    // ClearHeading.
    return PictureOrientation::Resolve(m_orientationMode,
                                       m_headingKnown ? std::optional<double>(m_heading) : std::nullopt, m_course);
}

QMenu* tQCustomFrame::AddOrientationChoices(QMenu& menu)
{
    return AddChoices(menu, QStringLiteral("Orientation"),
                      {{QStringLiteral("Heading Up"), EOrientationHeadUp},
                       {QStringLiteral("North Up"), EOrientationNorthUp},
                       {QStringLiteral("Course Up"), EOrientationCourseUp}},
                      m_orientationMode);
}

void tQCustomFrame::HandleMenuAction(QAction*, const QPoint&) {}

void tQCustomFrame::DrawImage(QPainter& painter)
{
    QMutexLocker locker(&ImageMutex());
    painter.drawImage(rect(), *m_image, m_image->rect());
}

void tQCustomFrame::DrawOverlay(QPainter&) {}

bool tQCustomFrame::PlanGeometry(OverlayGeometry::tPlanGeometry&) const
{
    return false;
}

void tQCustomFrame::UpdateTrackedTarget(const tTargetPtr& target)
{
    if (!target || target->serverID <= 0)
        return;
    m_layer->TargetReport(*target);
    // The layer has had the report whether valid or not; the mark stays only for a valid one in
    // state 0 to 3.
    if (target->valid != 0 && target->state <= 3u) {
        // 1500 m at 7.5 m a sample is kept as 200 samples, and a bearing of 905 as 90.5 degrees.
        // Without a scale the range is 0, which avoids a division by zero.
        const double samples = m_metresPerSample > 0 ? double(target->range_m) / m_metresPerSample : 0.0;
        m_trackedTargets.insert(target->serverID, qMakePair(samples, double(target->bearing_ddeg) / 10.0));
    } else {
        m_trackedTargets.remove(target->serverID);
    }
}

void tQCustomFrame::ClearTrackedTargets()
{
    m_trackedTargets.clear();
}

uint tQCustomFrame::OverlayKey() const
{
    // Only the image's address goes in, not its pixels, so new echoes alone leave the digest as it
    // was. Each result seeds the next hash, which makes the order count.
    uint h = qHash(quintptr(m_image));
    h = qHash(size().width(), h);
    h = qHash(size().height(), h);
    h = qHash(m_heading, h);
    h = qHash(m_headingKnown, h);
    // -1 stands for no known course, so that it differs from a course of 0.
    h = qHash(m_course.value_or(-1.0), h);
    h = qHash(int(m_orientationMode), h);
    h = qHash(m_metresPerSample, h);
    h = qHash(m_rangeMetres, h);
    h = qHash(int(m_videoState), h);
    h = qHash(m_targetSize, h);
    for (auto it = m_trackedTargets.cbegin(); it != m_trackedTargets.cend(); ++it) {
        h = qHash(it.key(), h);
        h = qHash(it.value().first, h);
        h = qHash(it.value().second, h);
    }
    if (m_zones) {
        // Read once, so that the zones of one digest share a flash phase. The colours hashed below
        // are those ZoneAsDrawn gives, so a phase that alters them alters the digest.
        const bool flashOn = AlarmFlashOnNow();
        for (const tZoneOverlay& zone : *m_zones) {
            if (!zone.enabled)
                continue;
            const tZoneOverlay drawn = ZoneAsDrawn(zone, flashOn);
            h = qHash(drawn.rangeStart, h);
            h = qHash(drawn.rangeEnd, h);
            h = qHash(drawn.startAngle, h);
            h = qHash(drawn.endAngle, h);
            h = qHash(drawn.outline.rgba(), h);
            h = qHash(drawn.fill.rgba(), h);
        }
    }
    return m_layer->DrawnKey(h);
}

void tQCustomFrame::RepaintLater(const QRegion& area)
{
    // The subtraction comes first: what the present paint covers, or what lies outside the widget,
    // is not kept.
    m_repaintLater += area.intersected(rect()) - m_paintRegion;
}

QRegion tQCustomFrame::TakeRepaintLater()
{
    QRegion area;
    // Swapping with an empty region hands the area over and clears it in one step, so it is not
    // painted twice.
    area.swap(m_repaintLater);
    return area;
}

void tQCustomFrame::paintEvent(QPaintEvent* event)
{
    // Set before any drawing, because DrawImage may call RepaintLater, which subtracts this
    // region.
    m_paintRegion = event->region();
    QPainter painter(this);
    if (!m_image) {
        // No picture yet, but the operator is told why.
        if (m_videoState != eVideoState::Live) {
            painter.fillRect(rect(), Qt::black);
            tVideoBanner::Draw(painter, rect(), m_videoState, m_layer->Colours().banner);
        } else {
            FillBackground(painter, m_paintRegion);
        }
        return;
    }
    // The widget is marked opaque, so Qt clears nothing beforehand: what DrawImage leaves
    // uncovered must be filled here or old pixels would stay.
    FillBackground(painter, m_paintRegion - PictureArea());
    DrawImage(painter);

    painter.save();
    // DrawZone expects the origin at the widget's centre; the restore below puts it back to the
    // top left corner for the layer and the banner.
    painter.translate(width() / 2, height() / 2);
    if (m_zones) {
        for (const tZoneOverlay& zone : *m_zones)
            if (zone.enabled)
                DrawZone(painter, ZoneAsDrawn(zone, AlarmFlashOnNow()));
    }
    painter.restore();
    // Over the shaded zones, so that target symbols read inside them.
    m_layer->Draw(painter, m_paintRegion);
    DrawOverlay(painter);
    // Last, so that nothing else covers the words.
    tVideoBanner::Draw(painter, rect(), m_videoState, m_layer->Colours().banner);
    painter.end();
}

void tQCustomFrame::FillBackground(QPainter& painter, const QRegion& area)
{
    for (const QRect& rect : area)
        painter.fillRect(rect, Qt::black);
}

bool tQCustomFrame::BuildContextMenu(QMenu& menu)
{
    if (!m_image)
        return false;
    // Kept so that ContextMenuChosen can recognise it. The action belongs to the menu, so the
    // pointer is good only while that menu lives.
    m_acquireAction = menu.addAction(QStringLiteral("Acquire Target"));
    AddMenuActions(menu);
    m_layer->AddMenuActions(menu);
    m_targetSizeMenu = AddChoices(
        menu, QStringLiteral("Target Size"),
        {{QStringLiteral("Small"), 3}, {QStringLiteral("Medium"), 6}, {QStringLiteral("Large"), 12}}, m_targetSize);
    return true;
}

QMenu* tQCustomFrame::AddChoices(QMenu& menu, const QString& title, const tChoices& choices, int checked)
{
    QMenu* sub = menu.addMenu(title);
    for (const auto& choice : choices) {
        QAction* action = sub->addAction(choice.first);
        action->setCheckable(true);
        // A choice is known later by its parent submenu and read back from this data, so the title
        // can change freely.
        action->setData(choice.second);
        action->setChecked(choice.second == checked);
    }
    return sub;
}

void tQCustomFrame::ContextMenuChosen(QAction* action, const QPoint& position)
{
    if (!action)
        return;
    // The order decides who handles a choice: the frame first, then the operator's layer, and the
    // picture's own handler only for what the layer declines.
    if (action == m_acquireAction) {
        double sample = 0;
        double degrees = 0;
        PixelToPolar(position.x(), position.y(), sample, degrees);
        emit AcquireTarget(sample, degrees);
    } else if (action->parent() == m_targetSizeMenu) {
        // The size is part of OverlayKey, so the changed digest brings the repaint.
        m_targetSize = action->data().toInt();
    } else if (!m_layer->HandleMenuAction(action, position)) {
        HandleMenuAction(action, position);
    }
}

void tQCustomFrame::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this); // parented: it takes the look of the view it is in (the console's palette)
    if (!BuildContextMenu(menu))
        return;
    // exec waits until the menu closes, and the menu outlives the call below, which still compares
    // its actions. It opens at the screen position, while the choice needs the position within the
    // widget for PixelToPolar.
    QAction* chosen = menu.exec(event->globalPos());
    ContextMenuChosen(chosen, event->pos());
}
