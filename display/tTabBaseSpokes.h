// The tab base of the three radar pictures. Spokes arrive on the radar
// library's thread and are drawn under the image mutex; target reports and the
// 50 ms repaint run on the user-interface thread.
#pragma once

#include "pagebase/tReportData.h"

#include <QObject>
#include <QPointer>
#include <QRegion>
#include <QTimer>

#include <atomic>
#include <limits>
#include <cstdint>
#include <optional>

#include "display/tQCustomFrame.h"
namespace Ui { class GUIDemo; }
class tDataStrip;
namespace Vesmar { namespace RadarSDK { namespace Spoke { struct t9174Spoke; } } }

class tTabBaseSpokes : public QObject
{
    Q_OBJECT
public:
    tTabBaseSpokes(Ui::GUIDemo* form, QObject* parent, tQCustomFrame* frame);
    ~tTabBaseSpokes() override;

    // A radar is connected: enable the page and repaint every 50 ms.
    virtual void Activate();
    virtual void Deactivate();
    // Library thread.
    virtual void ProcessSpoke(const Vesmar::RadarSDK::Spoke::t9174Spoke* spoke) = 0;
    virtual void UpdateTarget(tTargetPtr target);
    // Forgets every echo drawn so far: the next radar starts on an empty picture.
    virtual void ClearPicture();

    // Own ship's heading from the ship's sensors while it is fresh (nullopt:
    // none); the pictures take it before the spokes' own.
    void SetSensorHeading(std::optional<double> heading_deg);

    tQCustomFrame* Frame() const { return m_frame; }
    tDataStrip* DataStrip() const;
    bool Repainting() const { return m_repaintTimer.isActive(); }

public slots:
    // Shows the video state on the picture at once.
    void SetVideoState(eVideoState state);
    // "REC" on the data strip while the radar is recorded.
    void SetRecording(bool recording);
    // Any mark of the station's on the data strip ("PLAYBACK" and the time).
    void SetStationMark(const QString& mark);

signals:
    void AcquireTarget(double sample, double degrees);

protected slots:
    virtual void Timer_timeout();

protected:
    // The part of the frame whose picture changed since it was last painted
    // (user-interface thread); the whole frame unless the picture can tell.
    virtual QRegion ChangedArea();

    // The data strip under the picture, made once by each page.
    tDataStrip* MakeDataStrip(QWidget* page);

    // Keeps the frame's range scale in step with the spokes' cell size.
    void ApplySpokeScale(const Vesmar::RadarSDK::Spoke::t9174Spoke* spoke);
    // Gives the frame the heading this spoke is drawn with: the sensors',
    // else the spoke's own, else none.
    void ApplySpokeHeading(const Vesmar::RadarSDK::Spoke::t9174Spoke* spoke);

    // Owned; also a child widget of its page, so it may go with the form first.
    QPointer<tQCustomFrame> m_frame;
    QTimer m_repaintTimer;
    uint32_t m_lastPixelCellSize_mm = 0;
    // Written on the user-interface thread, read on the library thread; NaN: none.
    std::atomic<double> m_sensorHeading{std::numeric_limits<double>::quiet_NaN()};
    int m_idleTicks = 0;
    uint m_paintedOverlay = 0; // the overlay digest of the last whole paint
    Ui::GUIDemo* m_form;
    QPointer<tDataStrip> m_dataStrip;
};
