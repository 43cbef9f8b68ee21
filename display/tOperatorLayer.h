// The operator's layer over a radar picture: range rings, heading line, north
// mark, bearing scale, own ship, the two EBL/VRM pairs, the tracked-target
// symbols with their vectors, and the readouts the data strip shows. It is
// drawn over the cached picture at every repaint and reads the picture's
// geometry through the frame, so a reading here is what PixelToPolar says.
#pragma once

#include "display/OverlayGeometry.h"
#include "display/tAisSymbols.h"
#include "display/tEblVrm.h"
#include "display/tOverlayColours.h"
#include "pagebase/tReportData.h"

#include <QColor>
#include <QElapsedTimer>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPoint>
#include <QStringList>

#include <vector>

class QAction;
class QMenu;
class QPainter;
class tQCustomFrame;

class tOperatorLayer : public QObject
{
    Q_OBJECT
public:
    enum eVectorMode
    {
        EVectorTrue = 0,
        EVectorRelative = 1,
    };

    // How long a lost track stays on the picture as a cross.
    static constexpr int kLostShown_ms = 10000;
    // A press this close to an EBL/VRM crossing point picks it up.
    static constexpr double kGrabTolerance_px = 10.0;

    explicit tOperatorLayer(tQCustomFrame* frame);

    // Colours of the symbols by day: a track, a dangerous track, EBL/VRM 1
    // and 2.
    static QColor TrackColour();
    static QColor DangerColour();
    static QColor EblVrmColour(int index);
    // The colours everything is drawn in (day's until told otherwise).
    void SetColours(const tOverlayColours& colours);
    const tOverlayColours& Colours() const { return m_colours; }

    // The file every picture keeps its layer settings in (rings, vectors,
    // EBL/VRM); empty: nothing is kept. Set once by the main window.
    static void SetSettingsFile(const QString& path);
    static QString SettingsFile();

    // Context menu: entries after the picture's own; true when the chosen
    // action was one of them.
    void AddMenuActions(QMenu& menu);
    bool HandleMenuAction(QAction* action, const QPoint& position);

    // Every target report, before the frame keeps or forgets its mark.
    void TargetReport(const Vesmar::RadarSDK::tTarget& target);
    // Own ship's motion over ground for relative vectors, from whatever
    // source the station has. Unknown: relative vectors are not drawn (a
    // true vector drawn as relative would lie) and the data strip says so.
    void SetOwnMotion(bool known, double speed_mps, double course_deg);
    bool OwnMotionKnown() const { return m_ownMotionKnown; }
    double OwnSpeed() const { return m_ownMotionKnown ? m_ownSpeed_mps : 0.0; }
    // The AIS targets as they stand now (plan pictures draw them).
    void SetAisTargets(const QVector<tAisTarget>& targets);
    const tAisSymbols& Ais() const { return m_ais; }
    tAisSymbols& Ais() { return m_ais; }
    // The share of the spokes missing from the last revolution when above
    // the limit (the data strip says "VIDEO DEGRADED n %"), 0 when whole.
    void SetVideoDegraded(int percent);

    // The whole layer off (the bare picture) or on; on by default.
    void SetShown(bool shown) { m_shown = shown; }
    bool Shown() const { return m_shown; }

    // Everything, over the picture and its shaded zones: rings and scale,
    // then the target symbols, then the EBL/VRM pairs and own ship. `area`
    // is the part of the frame the paint under way covers.
    void Draw(QPainter& painter, const QRegion& area);

    // Operations of the menu and the mouse, also for tests and scripts.
    void PlaceEblVrm(int index, const QPoint& at);
    void ClearEblVrm();
    // Takes another picture's EBL/VRM pair as its own (one set for the PPI
    // and the PPI TM, as on a console); says nothing back.
    void ShareEblVrm(const tEblVrm& other);
    void SetRingsShown(bool shown);
    void SetVectors(int minutes, eVectorMode mode);
    void SetCursor(const QPoint& at, bool inside);

    bool RingsShown() const { return m_ringsShown; }
    int VectorMinutes() const { return m_vectorMinutes; }
    eVectorMode VectorMode() const { return m_vectorMode; }
    const tEblVrm& EblVrm() const { return m_ebl; }
    // Where the crossing point of pair `index` is drawn (plan pictures).
    bool EblVrmPoint(int index, QPointF& point) const;
    // Symbol radius in pixels at the frame's "Target Size".
    int SymbolRadius() const;
    bool FlashOn() const;

    // A digest of everything the layer draws from besides the frame's
    // geometry: equal digests draw the same layer.
    uint DrawnKey(uint seed) const;
    // How many times the picture's fixed furniture (rings, scale, heading
    // line, north mark, EBL/VRM) has been drawn afresh: it is kept between
    // repaints and redrawn only when what it depends on changes.
    int FurnitureBuilds() const { return m_furnitureBuilds; }

    // What the data strip shows.
    QString RangeText() const;
    QString ModeText() const;
    QString CursorText() const;
    QString EblVrmText(int index) const;
    // "VECT T 6 MIN", "VECT R 6 MIN", "VECT OFF"; relative without own
    // ship's motion: "VECT R: NO OWN SPEED".
    QString VectorText() const;
    // "VIDEO DEGRADED n %", or empty while the video is whole.
    QString VideoText() const;
    // The cursor's reading (false when the cursor is off the picture).
    bool CursorReading(OverlayGeometry::tPolarReading& reading) const;

    // The tracked target whose symbol covers `at` (within its radius and
    // three pixels), the nearest of several; 0 when none.
    int32_t TargetAt(const QPoint& at) const;

signals:
    // A readout text changed.
    void ReadoutsChanged();
    // A left click on a target's symbol (not on an EBL/VRM point).
    void TargetClicked(int32_t serverId);
    // A left click on an AIS target's symbol: it was activated or put to sleep.
    void AisTargetClicked(uint32_t mmsi);
    // The operator placed, dragged or cleared an EBL/VRM here.
    void EblVrmEdited();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct tTrackDetails
    {
        uint32_t state = 0;
        uint32_t course_ddeg = 0;
        uint32_t speed_dmps = 0;
        // Where the last report put it: a sample of the picture is worth
        // other metres after a range change.
        double range_m = 0;
        double relative_deg = 0;
    };
    struct tLostMark
    {
        double range_m = 0;
        double relative_deg = 0;
        QElapsedTimer since;
    };
    // The target's place on the frame in the frame's samples now.
    double SampleOf(double range_m) const;
    // Where the symbol of a tracked target is drawn.
    QPoint SymbolPoint(int32_t id, double sample, double degrees) const;

    bool Plan(OverlayGeometry::tPlanGeometry& geometry) const;
    double PictureRange_m() const;
    double RingSpacing_NM() const;
    void DrawTargets(QPainter& painter);
    void DrawPlan(QPainter& painter, const OverlayGeometry::tPlanGeometry& geometry);
    void DrawBScan(QPainter& painter);
    void DrawEblVrm(QPainter& painter, const OverlayGeometry::tPlanGeometry& geometry);
    void DrawOwnShip(QPainter& painter, const QPointF& at);
    // `ais`: the AIS symbols' geometry when they are laid in the same pass
    // (null: they are not); one device pixel per pixel only, so that the
    // flashing symbols' squares fall on whole pixels.
    void DrawFurniture(QPainter& painter, const QFont& font, const QRegion& area,
                       const OverlayGeometry::tPlanGeometry* ais);
    // Keeps the squares of the picture with the AIS symbols that the
    // flashing symbols occupy, as composed with the flash off and with it
    // on, and leaves them as `flash` says. Composed with the flash off.
    void KeepFlashSquares(const OverlayGeometry::tPlanGeometry& geometry, bool flash, const QFont& font);
    // Copies the kept squares of the flash on or off back into the picture.
    void ShowFlashSquares(bool flash);
    // Marks which tiles of `image` hold anything, row by row.
    static void MarkTiles(const QImage& image, std::vector<uint8_t>& tiles);
    // A text with its dark edge, drawn once and kept: where its top left
    // goes relative to the text's baseline origin, and the picture.
    struct tLabel
    {
        QPoint offset;
        QImage image;
    };
    const tLabel& Label(int32_t id, bool dangerous, const QFont& font, qreal dpr);
    const QImage& Symbol(int radius, double width, bool dangerous, bool flashOn, bool acquiring, qreal dpr);
    void UpdateReadouts();
    void EnsureLoaded();
    void Save() const;
    QString Group() const;

    tQCustomFrame* m_frame;
    tEblVrm m_ebl;
    bool m_shown = true;
    bool m_ringsShown = true;
    int m_vectorMinutes = 6;
    eVectorMode m_vectorMode = EVectorTrue;
    double m_ownSpeed_mps = 0;
    double m_ownCourse_deg = 0;
    bool m_ownMotionKnown = false;
    int m_videoDegraded = 0;
    tOverlayColours m_colours = tOverlayColours::Day();
    uint m_coloursGeneration = 0;
    QHash<int32_t, tTrackDetails> m_tracks;
    QHash<int32_t, tLostMark> m_lost;
    tAisSymbols m_ais;
    QPoint m_cursor;
    bool m_cursorInside = false;
    int m_dragging = -1;
    bool m_loaded = false;
    QElapsedTimer m_clock;
    QStringList m_readouts;

    // The fixed furniture of the last repaint and everything it was drawn
    // from: geometry, size, pixel ratio, font, rings, EBL/VRM.
    struct tFurnitureKey
    {
        QSize size;
        qreal dpr = 0;
        QFont font;
        bool plan = false;
        OverlayGeometry::tPlanGeometry geometry;
        double bscanRange_m = 0;
        bool rings = false;
        tEblVrm::tMarker markers[tEblVrm::kPairs];
        bool operator==(const tFurnitureKey& other) const;
    };
    tFurnitureKey m_furnitureKey;
    QImage m_furniture;
    int m_furnitureBuilds = 0;
    // Which square tiles of the furniture picture (kFurnitureTile device
    // pixels a side, row by row) hold anything: the rest is transparent and
    // a paint of part of the frame leaves it out.
    static constexpr int kFurnitureTile = 32;
    // How many tiles take in `pixels`.
    static constexpr int Tiles(int pixels) { return (pixels + kFurnitureTile - 1) / kFurnitureTile; }
    std::vector<uint8_t> m_furnitureTiles;
    // The furniture with the AIS symbols laid on it, kept as long as both
    // and the flash stay as they were: a thousand targets spread over the
    // picture cover most of it, and laying one mostly transparent picture
    // of the whole frame over it costs half of laying two. What it was
    // composed from, and its tiles (marked when a paint of part of the frame
    // first needs them).
    QImage m_withAis;
    std::vector<uint8_t> m_withAisTiles;
    int m_withAisFurniture = -1;
    int m_withAisBuilds = -1;
    uint m_withAisKey = 0;
    QFont m_withAisFont;
    bool m_withAisFlash = false;
    // The squares the flashing symbols occupy, and their pixels with the
    // flash off and on (dpr 1 only): a change of the flash alone, twice a
    // second, copies one of them back instead of drawing anything.
    QRegion m_flashSquares;
    std::vector<quint32> m_flashPixels[2];
    // Target IDs and symbols drawn once, for the font and pixel ratio of
    // the last repaint.
    QHash<qint64, tLabel> m_labels;
    QHash<quint32, QImage> m_symbols;
    QFont m_labelFont;
    qreal m_imagesDpr = 0;
    QImage m_ownShip;
    double m_ownShipAngle = 0;
    QPointF m_ownShipFraction;

    QAction* m_eblActions[tEblVrm::kPairs] = {nullptr, nullptr};
    QAction* m_clearEblAction = nullptr;
    QAction* m_ringsAction = nullptr;
    QMenu* m_vectorsMenu = nullptr;
};
