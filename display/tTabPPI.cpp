#include "display/tTabPPI.h"

#include "display/tOwnShipMotion.h"

#include "display/PictureMask.h"
#include "display/SpokeReader.h"
#include "display/SweptWedge.h"
#include "display/tDataStrip.h"
#include "display/tOperatorLayer.h"
#include "ui_GUIDemo.h"

#include <QImage>
#include <QMutexLocker>

#include <algorithm>
#include <cmath>

using namespace Vesmar::RadarSDK;

tTabPPI::tTabPPI(Ui::GUIDemo* form, QWidget* parent, const tZoneOverlayTable* zones)
    : tTabBaseSpokes(form, parent, new tQPPIFrame(form->tabPPI, nullptr, zones))
    , m_ppiFrame(static_cast<tQPPIFrame*>(Frame()))
    , m_controller(new Image::tPPIController())
{
    form->verticalLayout_tabPPI->addWidget(m_frame);
    form->verticalLayout_tabPPI->addWidget(MakeDataStrip(form->tabPPI));
    Frame_ChangeTrailsTime(m_ppiFrame->TrailsTime());
    if (m_ppiFrame->Palette() >= 0 && m_ppiFrame->Palette() <= 2) {
        m_palette = m_ppiFrame->Palette();
        ApplyPalette();
    }
    connect(m_ppiFrame, &tQPPIFrame::ChangeTrailsTime, this, &tTabPPI::Frame_ChangeTrailsTime);
    connect(m_ppiFrame, &tQPPIFrame::ChangePalette, this, &tTabPPI::Frame_ChangePalette);
}

tTabPPI::~tTabPPI()
{
    delete m_frame;
    m_frame = nullptr;
    delete m_controller;
    delete m_image;
}

void tTabPPI::ApplyPalette()
{
    QMutexLocker locker(&ImageMutex());
    m_currentTable = m_palettes.Table(m_palette, m_doppler);
    m_controller->SetColourLookUpTable(m_currentTable);
}

void tTabPPI::Frame_ChangeTrailsTime(int secs)
{
    QMutexLocker locker(&ImageMutex());
    m_currentTrailsTime = secs;
    m_controller->SetTrailsTime(secs);
}

void tTabPPI::Frame_ChangePalette(ePalette palette)
{
    if (int(palette) < 0 || int(palette) > 2)
        return;
    m_palette = int(palette);
    ApplyPalette();
}

void tTabPPI::SetDoppler(unsigned flag)
{
    m_doppler = flag != 0;
    ApplyPalette();
}

void tTabPPI::ProcessSpoke(const Spoke::t9174Spoke* spoke)
{
    QMutexLocker locker(&ImageMutex());
    if (!m_image) {
        const int n = int(SpokeReader::sampleCount(*spoke));
        if (n == 0)
            return;
        m_image = new QImage(2 * n, 2 * n, QImage::Format_RGB32);
        m_image->fill(0);
        m_frame->SetImage(m_image);
        m_controller->SetFrameBuffer(int64_t(reinterpret_cast<intptr_t>(m_image->bits())), uint32_t(2 * n),
                                     uint32_t(2 * n), &tPaletteTable::Vesmar(), uint32_t(n), uint32_t(n));
        m_ppiFrame->ScaledPicture().MarkAllChanged(m_image->size());
        m_lastAngle = -1;
    }
    // Spokes of another length paint a disc of another size: what lies
    // beyond the new one is of a range no longer shown.
    const int samples = int(SpokeReader::sampleCount(*spoke));
    if (samples != m_paintedSamples && samples > 0) {
        ClearOutsideCircle(*m_image, QPointF(m_image->width() / 2, m_image->height() / 2), samples);
        m_ppiFrame->ScaledPicture().MarkAllChanged(m_image->size());
        m_paintedSamples = samples;
    }
    // A new range makes every sample of the picture and of its trails worth
    // other metres: what was drawn would stand at false ranges until swept
    // over (its trails for their whole time). Start afresh at the change.
    bool cellValid = false;
    const uint32_t cell = SpokeReader::cellSize_mm(*spoke, &cellValid);
    if (cellValid && m_lastPixelCellSize_mm != 0 && cell != m_lastPixelCellSize_mm)
        ResetPicture();
    ApplySpokeScale(spoke);
    ApplySpokeHeading(spoke);
    // North up and course up: each spoke is drawn at its bearing turned by
    // the heading of its time, so the picture stays put while the ship
    // turns. A picture drawn the other way up (another orientation, or the
    // heading lost) would mix two: it starts afresh.
    const PictureOrientation::tOrientation orientation = m_frame->Orientation();
    if (int(orientation.shown) != m_drawnOrientation) {
        if (m_drawnOrientation >= 0)
            ResetPicture();
        m_drawnOrientation = int(orientation.shown);
    }
    const Spoke::t9174Spoke drawn =
        SpokeReader::turned(*spoke, PictureOrientation::RotationSteps(orientation.rotation_deg));
    m_controller->Process(&drawn);
    MarkDrawn(&drawn);
}

void tTabPPI::MarkDrawn(const Spoke::t9174Spoke* spoke)
{
    // The controller draws head up about the centre, one pixel per sample,
    // filling the gap from the previous spoke's bearing: the wedge between
    // the two is marked, slice by slice, so that the marked tiles follow it.
    const int angle = int(SpokeReader::azimuth(*spoke) & 4095u);
    const int radius = m_image->width() / 2;
    const int previous = m_lastAngle < 0 ? angle : m_lastAngle;
    m_lastAngle = angle;
    int gap = (angle - previous) & 4095;
    gap = std::min(gap, 4096 - gap);
    tScaledPicture& picture = m_ppiFrame->ScaledPicture();
    if (gap > 512) {
        picture.MarkAllChanged(m_image->size());
        return;
    }
    // Clockwise from whichever comes first; one pixel per sample about the
    // centre, a pixel's rounding either way.
    const int start = ((angle - previous) & 4095) <= 2048 ? previous : angle;
    const double centre = radius;
    for (const QRect& box : SweptWedge::Boxes(QPointF(centre, centre), start * 360.0 / 4096.0,
                                              gap * 360.0 / 4096.0, radius, tScaledPicture::kTile, 1.0))
        picture.MarkChanged(box);
}

void tTabPPI::ClearPicture()
{
    QMutexLocker locker(&ImageMutex());
    ResetPicture();
}

void tTabPPI::ResetPicture()
{
    if (!m_image)
        return;
    m_image->fill(0);
    m_ppiFrame->ScaledPicture().MarkAllChanged(m_image->size());
    // The controller's trails would bring the old echoes back: start afresh.
    delete m_controller;
    m_controller = new Image::tPPIController();
    m_controller->SetFrameBuffer(int64_t(reinterpret_cast<intptr_t>(m_image->bits())), uint32_t(m_image->width()),
                                 uint32_t(m_image->height()), m_currentTable ? m_currentTable : &tPaletteTable::Vesmar(),
                                 uint32_t(m_image->width() / 2), uint32_t(m_image->height() / 2));
    if (m_currentTable)
        m_controller->SetColourLookUpTable(m_currentTable);
    m_controller->SetTrailsTime(m_currentTrailsTime);
}

QRegion tTabPPI::ChangedArea()
{
    return m_ppiFrame->PendingArea();
}

void tTabPPI::SetOwnShip(const tOwnShipMotion& ownShip)
{
    m_ppiFrame->OperatorLayer()->SetOwnMotion(ownShip.Known(), ownShip.Speed_mps(), ownShip.Course_deg());
    m_ppiFrame->SetCourse(ownShip.CourseKnown() ? std::optional<double>(ownShip.Course_deg()) : std::nullopt);
}

void tTabPPI::SetPalette(int palette)
{
    if ((palette < 0 || palette > 2) && palette != tPaletteTable::kNight)
        return;
    m_palette = palette;
    ApplyPalette();
}
