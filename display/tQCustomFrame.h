// The widget base of the three radar pictures. It paints the picture image its
// tab fills from spokes, marks the tracked targets, shades the guard zones and
// blanking sectors, and offers the context menu from which the operator
// acquires a target. How a range and bearing map to a pixel is each picture's
// own business.
#pragma once

#include "display/PictureOrientation.h"
#include "display/tVideoState.h"
#include "pagebase/tReportData.h"
#include "pagebase/tZoneOverlay.h"

#include <QFrame>
#include <QMap>
#include <QPair>
#include <QRegion>
#include <QVector>

#include <cmath>
#include <limits>
#include <optional>

class QAction;
class QImage;
class QMenu;
class QMutex;
class QPainter;
class tOperatorLayer;
namespace OverlayGeometry { struct tPlanGeometry; }

// Guards every picture image and every call into an image controller: spokes
// are drawn on the radar library's thread, pictures painted on the
// user-interface thread. Not recursive.
QMutex& ImageMutex();

class tQCustomFrame : public QFrame
{
    Q_OBJECT
public:
    // Range in samples and bearing in degrees, by server ID.
    using tTrackedTargets = QMap<int32_t, QPair<double, double>>;

    tQCustomFrame(QWidget* parent, QImage* image, const tZoneOverlayTable* zones);
    ~tQCustomFrame() override;

    virtual void PixelToPolar(int x, int y, double& sample, double& degrees) const = 0;
    virtual void PolarToPixel(double sample, double degrees, int& x, int& y) const = 0;
    virtual void DrawZone(QPainter& painter, const tZoneOverlay& zone) = 0;
    virtual void AddMenuActions(QMenu& menu);
    virtual void HandleMenuAction(QAction* action, const QPoint& position);
    virtual void DrawImage(QPainter& painter);
    // The part of the widget DrawImage covers; the rest is dark, as the
    // sea round a picture.
    virtual QRect PictureArea() const { return rect(); }
    virtual void DrawOverlay(QPainter& painter);
    // How a plan picture lies on the screen, for the operator's layer; false
    // for a picture that is not a plan (the B-scan).
    virtual bool PlanGeometry(OverlayGeometry::tPlanGeometry& geometry) const;

    // Rings, EBL/VRM, target symbols and readouts over the picture.
    tOperatorLayer* OperatorLayer() const { return m_layer; }
    // Whether the picture changed since it was last painted; the repaint
    // timer skips a paint when it did not.
    virtual bool PictureChanged() const { return true; }
    // A digest of everything drawn over the picture and of where the picture
    // lies: equal digests, the same overlay. The repaint timer paints the
    // whole picture only when it changes.
    virtual uint OverlayKey() const;
    // During a paint: a picture brought up to date beyond the part being
    // painted (echoes arrived after the repaint was asked for) keeps the
    // rest here for the repaint timer's next tick, which takes it: painted
    // a tick later, as any later echo would be, with no paint of its own.
    void RepaintLater(const QRegion& area);
    QRegion TakeRepaintLater();

    // Keeps, moves or forgets the mark of one tracked target.
    void UpdateTrackedTarget(const tTargetPtr& target);

    // The picture shown; set by the tab with the image mutex held.
    void SetImage(QImage* image) { m_image = image; }
    QImage* Image() const { return m_image; }

    // Written by the tab on the library thread (single doubles).
    void SetScale(double metresPerSample, double rangeMetres)
    {
        m_metresPerSample = metresPerSample;
        m_rangeMetres = rangeMetres;
    }
    double MetresPerSample() const { return m_metresPerSample; }
    double RangeMetres() const { return m_rangeMetres; }
    // Own ship's heading, true (sensors or the radar's spokes); cleared:
    // none known, and bearings are read from the bow alone.
    void SetHeading(double degrees)
    {
        m_heading = degrees;
        m_headingKnown = true;
    }
    void ClearHeading()
    {
        m_heading = 0;
        m_headingKnown = false;
    }
    double Heading() const { return m_heading; }
    // The heading the radar's last spoke carried, whichever the picture is
    // turned by (written on the library thread, a single double; NaN: none).
    void SetRadarHeading(std::optional<double> degrees)
    {
        m_radarHeading = degrees ? *degrees : std::numeric_limits<double>::quiet_NaN();
    }
    std::optional<double> RadarHeading() const
    {
        const double degrees = m_radarHeading;
        return std::isnan(degrees) ? std::nullopt : std::optional<double>(degrees);
    }
    bool HeadingKnown() const { return m_headingKnown; }
    // Own ship's course over ground (course up); nullopt: none known.
    void SetCourse(std::optional<double> course_deg) { m_course = course_deg; }

    // Which way up the operator asked for, and which way up the picture is
    // drawn with the heading and course it has (plan pictures).
    eOrientationMode OrientationMode() const { return m_orientationMode; }
    PictureOrientation::tOrientation Orientation() const;
    // What turns a bearing from the bow on the screen, clockwise.
    double PictureRotation() const { return Orientation().rotation_deg; }
    const tTrackedTargets& TrackedTargets() const { return m_trackedTargets; }
    int TargetSize() const { return m_targetSize; }

    // What the picture shows; anything but live video dims it and says why.
    void SetVideoState(eVideoState state) { m_videoState = state; }
    eVideoState VideoState() const { return m_videoState; }
    // Tracked targets are the live radar's: over replayed sea they would lie.
    bool ShowsLiveTargets() const { return m_videoState != eVideoState::Replay; }

    // The context menu without showing it: what contextMenuEvent builds, and
    // what it does with the chosen action (null: nothing was chosen).
    // BuildContextMenu returns false while there is no picture.
    bool BuildContextMenu(QMenu& menu);
    void ContextMenuChosen(QAction* action, const QPoint& position);

signals:
    void AcquireTarget(double sample, double degrees);

public slots:
    void ClearTrackedTargets();

protected:
    // A submenu of checkable choices, each carrying its value as data; the
    // one equal to `checked` is checked.
    using tChoices = QVector<QPair<QString, int>>;
    static QMenu* AddChoices(QMenu& menu, const QString& title, const tChoices& choices, int checked);

    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

    double m_metresPerSample = 0;
    double m_rangeMetres = 0;
    double m_heading = 0;
    bool m_headingKnown = false;
    double m_radarHeading = std::numeric_limits<double>::quiet_NaN();
    std::optional<double> m_course;
    eOrientationMode m_orientationMode = EOrientationHeadUp;
    // The "Orientation" submenu of the plan pictures: head up, north up, course up.
    QMenu* AddOrientationChoices(QMenu& menu);
    QImage* m_image = nullptr;
    tTrackedTargets m_trackedTargets;
    int m_targetSize = 6;
    const tZoneOverlayTable* m_zones = nullptr;
    // Live until told otherwise: the frame alone knows nothing of the radar.
    eVideoState m_videoState = eVideoState::Live;

private:
    void FillBackground(QPainter& painter, const QRegion& area);

    tOperatorLayer* m_layer = nullptr;
    QRegion m_paintRegion; // what the paint under way covers
    QRegion m_repaintLater;
    QAction* m_acquireAction = nullptr;
    QMenu* m_targetSizeMenu = nullptr;
};
