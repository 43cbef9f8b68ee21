// The AIS targets on a plan picture, drawn with the symbols of IEC 62288: a
// sleeping target is a small isosceles triangle pointing along its heading
// (its course when it gives no heading); an activated one is larger, with
// its heading line and its course and speed vector (dashed); a dangerous
// one is red and flashes; a lost one is crossed where it was last heard of.
// A click on a symbol activates it (and again puts it to sleep); an
// activated target shows its name or MMSI, CPA and TCPA beside it.
//
// The symbols are drawn into a kept picture of the whole frame, afresh only
// when the targets, the activations, the vector time or the picture's
// scale or orientation change (about once a second, as the table is worked
// out), and laid over the radar picture at every repaint; own ship moving
// across a true-motion picture only shifts it. A dangerous target flashes
// by laying a second kept picture, of the dangerous targets alone, over
// the first while the flash is on.
#pragma once

#include "display/OverlayGeometry.h"
#include "ownship/tAisTargets.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QPointF>
#include <QSet>
#include <QVector>

#include <vector>

class QPainter;
class QRegion;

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
    // only while `flashOn`. `area` is the part of the painter's device the
    // paint under way covers.
    void Draw(QPainter& painter, const OverlayGeometry::tPlanGeometry& geometry, int vectorMinutes, bool flashOn,
              const QRegion& area);
    // The dangerous targets alone, as Draw lays them over the rest while
    // the flash is on.
    void DrawFlash(QPainter& painter, const OverlayGeometry::tPlanGeometry& geometry, int vectorMinutes,
                   const QRegion& area);
    // The part of the picture the dangerous targets' kept picture covers
    // where Draw lays it for `geometry` (empty when none flashes): a change
    // of the flash alone changes nothing outside it.
    QRegion FlashRegion(const OverlayGeometry::tPlanGeometry& geometry) const;
    // How many times the symbols were drawn afresh into the kept pictures.
    int Builds() const { return m_builds; }
    // Where a target is drawn; false when it has no place on the picture.
    static bool ScreenPoint(const tAisTarget& target, const OverlayGeometry::tPlanGeometry& geometry, QPointF& at);

    // The target whose symbol covers `at`, nearest first; 0 when none.
    uint32_t TargetAt(const QPointF& at, const OverlayGeometry::tPlanGeometry& geometry) const;
    void ToggleActivated(uint32_t mmsi);
    void SetActivated(uint32_t mmsi, bool activated);
    bool Activated(uint32_t mmsi) const { return m_activated.contains(mmsi); }
    // A digest of what is drawn from (the frame's geometry aside).
    uint Key(uint seed) const;
    // Whether any target is dangerous (and so flashes).
    bool Flashes() const;

private:
    // The triangle (crossed when lost) drawn once for each 5-degree step of
    // its direction, size and colour, and kept: a thousand targets are a
    // thousand copies of small pictures, not a thousand paths.
    const QImage& Triangle(double pointing_deg, bool activated, bool dangerous, bool lost) const;

    // What the kept pictures were drawn from, own ship's place aside.
    struct tLayerKey
    {
        uint revision = 0;
        QSize size;
        qreal dpr = 0;
        QFont font;
        double pixelsPerMetre = 0;
        double upBearing_deg = 0;
        int vectorMinutes = 0;
        bool operator==(const tLayerKey& other) const;
    };
    void Build(const tLayerKey& key, const OverlayGeometry::tPlanGeometry& geometry);
    // Lays the kept pictures `first` to `last` (0 the steady targets, 1 the
    // dangerous ones), drawn afresh first when what they show has changed.
    void Lay(QPainter& painter, const OverlayGeometry::tPlanGeometry& geometry, int vectorMinutes, int first,
             int last, const QRegion& area);
    // Every target of the table that `dangerous` says, drawn on `painter`
    // (the kept picture `layer`).
    void DrawSymbols(QPainter& painter, const OverlayGeometry::tPlanGeometry& geometry, int vectorMinutes,
                     bool dangerous, int layer);
    void MarkTiles(int layer, const QRectF& rect);
    // How far own ship has carried the kept pictures since they were drawn.
    QPoint Shift(const OverlayGeometry::tPlanGeometry& geometry) const;
    // Calls `run(row, first, last)` for each run of squares of `layer`
    // drawn on.
    template <typename F>
    void ForEachRun(int layer, F run) const;
    // Clears the squares drawn on: nothing is drawn outside them.
    void ClearTiles(int layer);

    QVector<tAisTarget> m_targets;
    tLayerKey m_layerKey;
    QPointF m_layerOwnShip;
    // The targets that are not dangerous, and the dangerous ones (laid over
    // the first while the flash is on). Drawn again into the same memory.
    QImage m_layer[2];
    bool m_flashes = false;
    int m_builds = 0;
    // Which kTile-pixel squares of the kept picture hold anything, row by
    // row: the rest is transparent and is not laid over the picture. Runs
    // of squares kGap or fewer apart are laid as one.
    static constexpr int kTile = 16;
    static constexpr int kGap = 2;
    std::vector<uint8_t> m_tiles[2];
    int m_tileColumns = 0;
    int m_tileRowCount = 0;
    mutable QHash<int, QImage> m_triangles;
    QSet<uint32_t> m_activated;
    QSet<int> m_associatedTracks;
    uint m_revision = 0;
};
