// The AIS targets on a plan picture, drawn with the symbols of IEC 62288: a
// sleeping target is a small isosceles triangle pointing along its heading
// (its course when it gives no heading); an activated one is larger, with
// its heading line and its course and speed vector (dashed); a dangerous
// one is red and flashes; a lost one is crossed where it was last heard of.
// A click on a symbol activates it (and again puts it to sleep); an
// activated target shows its name or MMSI, CPA and TCPA beside it.
#pragma once

#include "display/OverlayGeometry.h"
#include "ownship/tAisTargets.h"

#include <QHash>
#include <QImage>
#include <QPointF>
#include <QSet>
#include <QVector>

class QPainter;

class tAisSymbols
{
public:
    // Triangle heights in pixels, sleeping and activated.
    static constexpr double kSleepingHeight_px = 14;
    static constexpr double kActivatedHeight_px = 22;

    void SetTargets(const QVector<tAisTarget>& targets);
    const QVector<tAisTarget>& Targets() const { return m_targets; }
    // Radar tracks drawn as their AIS target instead.
    const QSet<int>& AssociatedTracks() const { return m_associatedTracks; }

    // Vectors `vectorMinutes` long (0: none); a dangerous target is drawn
    // only while `flashOn`.
    void Draw(QPainter& painter, const OverlayGeometry::tPlanGeometry& geometry, int vectorMinutes,
              bool flashOn) const;
    // Where a target is drawn; false when it has no place on the picture.
    static bool ScreenPoint(const tAisTarget& target, const OverlayGeometry::tPlanGeometry& geometry, QPointF& at);

    // The target whose symbol covers `at`, nearest first; 0 when none.
    uint32_t TargetAt(const QPointF& at, const OverlayGeometry::tPlanGeometry& geometry) const;
    void ToggleActivated(uint32_t mmsi);
    bool Activated(uint32_t mmsi) const { return m_activated.contains(mmsi); }
    // A digest of what is drawn from (the frame's geometry aside).
    uint Key(uint seed) const;

private:
    // The triangle (crossed when lost) drawn once for each 5-degree step of
    // its direction, size and colour, and kept: a thousand targets are a
    // thousand copies of small pictures, not a thousand paths.
    const QImage& Triangle(double pointing_deg, bool activated, bool dangerous, bool lost) const;

    QVector<tAisTarget> m_targets;
    mutable QHash<int, QImage> m_triangles;
    QSet<uint32_t> m_activated;
    QSet<int> m_associatedTracks;
    uint m_revision = 0;
};
