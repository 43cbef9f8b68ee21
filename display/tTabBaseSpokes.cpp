#include "display/tTabBaseSpokes.h"

#include "display/SpokeReader.h"
#include "display/tDataStrip.h"
#include "display/tQCustomFrame.h"

#include <cmath>

tTabBaseSpokes::tTabBaseSpokes(Ui::GUIDemo* form, QObject* parent, tQCustomFrame* frame)
    : QObject(parent), m_frame(frame), m_form(form)
{
    connect(&m_repaintTimer, &QTimer::timeout, this, &tTabBaseSpokes::Timer_timeout);
    connect(m_frame, &tQCustomFrame::AcquireTarget, this, &tTabBaseSpokes::AcquireTarget);
}

tTabBaseSpokes::~tTabBaseSpokes()
{
    delete m_frame;
}

void tTabBaseSpokes::Activate()
{
    if (QWidget* page = m_frame->parentWidget())
        page->setEnabled(true);
    m_repaintTimer.start(50);
}

void tTabBaseSpokes::Deactivate()
{
    m_repaintTimer.stop();
    if (QWidget* page = m_frame->parentWidget())
        page->setEnabled(false);
}

void tTabBaseSpokes::UpdateTarget(tTargetPtr target)
{
    if (m_frame)
        m_frame->UpdateTrackedTarget(target);
}

void tTabBaseSpokes::ClearPicture() {}

tDataStrip* tTabBaseSpokes::DataStrip() const
{
    return m_dataStrip.data();
}

tDataStrip* tTabBaseSpokes::MakeDataStrip(QWidget* page)
{
    m_dataStrip = new tDataStrip(m_frame->OperatorLayer(), page);
    return m_dataStrip;
}

void tTabBaseSpokes::SetRecording(bool recording)
{
    SetStationMark(recording ? QStringLiteral("REC") : QString());
}

void tTabBaseSpokes::SetStationMark(const QString& mark)
{
    if (m_dataStrip)
        m_dataStrip->SetStationMark(mark);
}

void tTabBaseSpokes::SetVideoState(eVideoState state)
{
    if (!m_frame)
        return;
    m_frame->SetVideoState(state);
    m_frame->update();
}

QRegion tTabBaseSpokes::ChangedArea()
{
    return m_frame->rect();
}

void tTabBaseSpokes::Timer_timeout()
{
    // A page not shown has nothing to paint; when it is shown again it is
    // painted whole.
    if (!m_frame->isVisible())
        return;
    // Only the part of the picture the sweep went over is painted: the rest
    // of the screen is what it was, and both the paint and the window's way
    // to the screen cost by the area. The whole picture is painted when
    // what is drawn over it changed (target symbols move with the tracker's
    // reports, the alarm flashes change every half second), looked at four
    // times a second; the margins beside it only change with events that
    // repaint the whole frame themselves.
    QRegion area = m_frame->TakeRepaintLater();
    if (++m_idleTicks >= 5) {
        m_idleTicks = 0;
        const uint overlay = m_frame->OverlayKey();
        if (overlay != m_paintedOverlay) {
            m_paintedOverlay = overlay;
            m_frame->update(area + m_frame->PictureArea());
            return;
        }
    }
    if (m_frame->PictureChanged())
        area += ChangedArea();
    if (!area.isEmpty())
        m_frame->update(area);
}

void tTabBaseSpokes::ApplySpokeScale(const Vesmar::RadarSDK::Spoke::t9174Spoke* spoke)
{
    bool valid = false;
    const uint32_t size = SpokeReader::cellSize_mm(*spoke, &valid);
    if (!valid || size == m_lastPixelCellSize_mm)
        return;
    const double metresPerSample = size * 0.001;
    m_frame->SetScale(metresPerSample, SpokeReader::sampleCount(*spoke) * metresPerSample);
    m_lastPixelCellSize_mm = size;
}

void tTabBaseSpokes::SetSensorHeading(std::optional<double> heading_deg)
{
    m_sensorHeading = heading_deg ? *heading_deg : std::numeric_limits<double>::quiet_NaN();
}

void tTabBaseSpokes::ApplySpokeHeading(const Vesmar::RadarSDK::Spoke::t9174Spoke* spoke)
{
    const double sensor = m_sensorHeading;
    const std::optional<double> radar =
        SpokeReader::headingValid(*spoke) ? std::optional<double>(SpokeReader::headingDegrees(*spoke)) : std::nullopt;
    m_frame->SetRadarHeading(radar);
    const PictureOrientation::tHeading heading =
        PictureOrientation::PickHeading(std::isnan(sensor) ? std::nullopt : std::optional<double>(sensor), radar);
    if (heading.degrees)
        m_frame->SetHeading(*heading.degrees);
    else
        m_frame->ClearHeading();
}
