#include "display/tTabPPITM.h"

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
using Image::tPPITMController;

tTabPPITM::tTabPPITM(Ui::GUIDemo* form, QWidget* parent, const tZoneOverlayTable* zones)
    : tTabBaseSpokes(form, parent, new tQPPITMFrame(form->tabPPITM, nullptr, zones))
    , m_tmFrame(static_cast<tQPPITMFrame*>(Frame()))
{
    form->verticalLayout_tabPPITM->addWidget(m_frame);
    form->verticalLayout_tabPPITM->addWidget(MakeDataStrip(form->tabPPITM));
    Frame_ChangeOrientationMode(m_tmFrame->OrientationMode());
    Frame_ChangeTrailsMotionMode(m_tmFrame->TrailsMotionMode());
    Frame_ChangeTrailsTime(m_tmFrame->TrailsTime());
    if (m_tmFrame->Palette() >= 0 && m_tmFrame->Palette() <= 2) {
        m_palette = m_tmFrame->Palette();
        ApplyPalette();
    }
    connect(m_tmFrame, &tQPPITMFrame::Resized, this, &tTabPPITM::Frame_Resized);
    connect(m_tmFrame, &tQPPITMFrame::ChangeOrientationMode, this, &tTabPPITM::Frame_ChangeOrientationMode);
    connect(m_tmFrame, &tQPPITMFrame::ChangeMotionMode, this, &tTabPPITM::Frame_ChangeMotionMode);
    connect(m_tmFrame, &tQPPITMFrame::ChangeOffset, this, &tTabPPITM::Frame_ChangeOffset);
    connect(m_tmFrame, &tQPPITMFrame::ResetOffset, this, &tTabPPITM::Frame_ResetOffset);
    connect(m_tmFrame, &tQPPITMFrame::ChangeTrailsMotionMode, this, &tTabPPITM::Frame_ChangeTrailsMotionMode);
    connect(m_tmFrame, &tQPPITMFrame::ChangeTrailsTime, this, &tTabPPITM::Frame_ChangeTrailsTime);
    connect(m_tmFrame, &tQPPITMFrame::ChangePalette, this, &tTabPPITM::Frame_ChangePalette);
    connect(&m_motionTimer, &QTimer::timeout, this, &tTabPPITM::MotionTick);
    m_motionTimer.start(100);
    m_motionClock.start();
    m_tmFrame->SetOwnShipStill(!m_ownShip.Known());
}

tTabPPITM::~tTabPPITM()
{
    m_motionTimer.stop();
    delete m_frame;
    m_frame = nullptr;
    delete m_relativeImage;
    delete m_trueImage;
}

int tTabPPITM::ShorterHalfSide() const
{
    return std::min(m_tmFrame->height(), m_tmFrame->width()) / 2;
}

void tTabPPITM::ApplyPalette()
{
    QMutexLocker locker(&ImageMutex());
    const tRadarColourLookUpTable* table = m_palettes.Table(m_palette, m_doppler);
    ForBoth([table](tPPITMController& c) { c.SetColourLookUpTable(table); });
}

void tTabPPITM::SetDoppler(unsigned flag)
{
    m_doppler = flag != 0;
    ApplyPalette();
}

void tTabPPITM::Frame_Resized()
{
    if (m_firstResize) {
        m_firstResize = false;
        QMutexLocker locker(&ImageMutex());
        if (m_relativeImage) {
            ForBoth([](tPPITMController& c) {
                c.ClearImage();
                c.ClearTrails();
            });
        }
    }
    SetRange(m_range_dm);
}

void tTabPPITM::Frame_ChangeOrientationMode(eOrientationMode)
{
    QMutexLocker locker(&ImageMutex());
    ForBoth([](tPPITMController& c) {
        c.ClearImage();
        c.ClearTrails();
    });
    ApplyOrientation();
}

void tTabPPITM::ApplyOrientation()
{
    // The controllers draw each spoke at its bearing from the bow less their
    // offset: turned by the heading of its time (north up, course up) the
    // picture stays put while the ship turns. Drawn another way up (another
    // orientation, or the heading lost), what is there would mix two: it goes.
    const PictureOrientation::tOrientation orientation = m_tmFrame->Orientation();
    if (int(orientation.shown) != m_drawnOrientation) {
        if (m_drawnOrientation >= 0)
            ForBoth([](tPPITMController& c) {
                c.ClearImage();
                c.ClearTrails();
            });
        m_drawnOrientation = int(orientation.shown);
    }
    const unsigned offset = (4096u - PictureOrientation::RotationSteps(orientation.rotation_deg)) & 4095u;
    // Not through ForBoth: a new offset changes only what is drawn next.
    m_relativeController.SetOrientation(true, offset);
    m_trueController.SetOrientation(true, offset);
}

void tTabPPITM::Frame_ChangeMotionMode(eMotionMode)
{
    // The motion step reads the frame's mode itself.
}

void tTabPPITM::Frame_ChangeOffset(QPoint offset)
{
    QMutexLocker locker(&ImageMutex());
    MoveOwnShip(offset);
}

void tTabPPITM::Frame_ResetOffset()
{
    QPoint offset;
    switch (m_tmFrame->MotionMode()) {
    case EMotionRelative:
        break;
    case EMotionTrue: {
        // 70 % of the way from the centre to the edge, behind the heading.
        const double theta = m_tmFrame->Heading() * M_PI / 180.0;
        const double c = ShorterHalfSide() * 0.7;
        offset = QPoint(int(std::lround(-std::sin(theta) * c)), int(std::lround(std::cos(theta) * c)));
        break;
    }
    default:
        return;
    }
    QMutexLocker locker(&ImageMutex());
    MoveOwnShip(offset);
}

void tTabPPITM::Frame_ChangeTrailsMotionMode(eMotionMode mode)
{
    QMutexLocker locker(&ImageMutex());
    m_changedWhole = true;
    if (mode == EMotionRelative)
        m_frame->SetImage(m_relativeImage);
    else if (mode == EMotionTrue)
        m_frame->SetImage(m_trueImage);
}

void tTabPPITM::Frame_ChangeTrailsTime(int secs)
{
    QMutexLocker locker(&ImageMutex());
    ForBoth([secs](tPPITMController& c) {
        c.SetTrailsTime(secs);
        c.ClearTrails();
    });
}

void tTabPPITM::Frame_ChangePalette(ePaletteTM palette)
{
    if (int(palette) < 0 || int(palette) > 2)
        return;
    m_palette = int(palette);
    ApplyPalette();
}

void tTabPPITM::SetRange(uint32_t range_dm)
{
    m_range_dm = range_dm;
    const int side = std::min(m_tmFrame->height(), m_tmFrame->width());
    QMutexLocker locker(&ImageMutex());
    if (!m_relativeImage || side <= 0)
        return;
    // Metres per pixel that bring the range from own ship to the nearer edge.
    const float r = float(range_dm / 10) / (float(side) * 0.5f);
    const float factor = m_relativeController.GetRangeResolution() / r;
    // What the new range paints: a disc about own ship reaching the nearer
    // edge. The old picture, scaled, may reach beyond it; that part would be
    // the old range's echoes, blown up, where no spoke now comes.
    const float painted = float(side) * 0.5f;
    m_paintedRadius = painted;
    // A new range: the echoes and trails of the old scale go at the change
    // (scaled, they were a blur of four times or a quarter of their size
    // that stood for up to the trails' time). A new size of the frame keeps
    // them, scaled.
    const bool newRange = m_drawnRange_dm != 0 && range_dm != m_drawnRange_dm;
    m_drawnRange_dm = range_dm;
    ForBoth([r, factor, painted, newRange](tPPITMController& c) {
        if (newRange) {
            c.ClearImage();
            c.ClearTrails();
        } else {
            c.ScaleImage(factor);
            c.ScaleTrails(factor);
        }
        c.SetRangeResolution(r);
        if (factor != 1.0f && !newRange)
            c.ClearOutside(painted);
    });
    m_tmFrame->SetMetresPerPixel(r);
}

void tTabPPITM::MoveOwnShip(const QPoint& offset)
{
    const QPoint delta = offset - m_offset;
    ForBoth([delta](tPPITMController& c) {
        c.ShiftImage(delta.x(), delta.y());
        c.ShiftTrails(delta.x(), delta.y());
    });
    m_offset = offset;
    PlaceCentre();
}

void tTabPPITM::PlaceCentre()
{
    m_tmFrame->SetOffset(m_offset);
    if (m_relativeImage) {
        const unsigned x = unsigned(m_relativeImage->width() / 2 + m_offset.x());
        const unsigned y = unsigned(m_relativeImage->height() / 2 + m_offset.y());
        ForBoth([x, y](tPPITMController& c) { c.SetCentre(x, y); });
    }
}

void tTabPPITM::MotionTick()
{
    // The timer is late on a busy machine: the time that really passed counts.
    const double seconds = m_motionClock.restart() / 1000.0;
    MotionStep(seconds);
}

void tTabPPITM::MotionStep(double seconds)
{
    const bool known = m_ownShip.Known();
    // Relative vectors take own ship's motion off each target's; unknown is still.
    m_frame->OperatorLayer()->SetOwnMotion(known, m_ownShip.Speed_mps(), m_ownShip.Course_deg());
    m_frame->SetCourse(m_ownShip.CourseKnown() ? std::optional<double>(m_ownShip.Course_deg()) : std::nullopt);
    // A head-up picture without a heading has no way to turn the course onto
    // the screen: own ship sailing a guessed way would drag the picture off
    // the ground. (Lying still, it goes nowhere either way.)
    const PictureOrientation::tOrientation orientation = m_tmFrame->Orientation();
    const bool noHeading = !m_tmFrame->HeadingKnown() && orientation.shown == EOrientationHeadUp &&
                           known && m_ownShip.Speed_mps() > 0;
    m_tmFrame->SetOwnShipStill(!known || noHeading, noHeading);
    if (!known || noHeading)
        return;
    const double r = m_relativeController.GetRangeResolution();
    if (r < 0.0001)
        return;
    // The picture's up: north, the bow or the course.
    const double up = orientation.up_deg;
    const double theta = (m_ownShip.Course_deg() - up) * M_PI / 180.0;
    const double step_m = m_ownShip.Speed_mps() * seconds;
    m_north_m += std::cos(theta) * step_m;
    m_east_m += std::sin(theta) * step_m;
    const long c = std::lround(m_east_m / r);
    const long d = std::lround(m_north_m / r);
    if (c == 0 && d == 0)
        return;
    m_north_m -= double(d) * r;
    m_east_m -= double(c) * r;

    bool reset = false;
    {
        QMutexLocker locker(&ImageMutex());
        switch (m_tmFrame->MotionMode()) {
        case EMotionRelative:
            // Own ship stays put: the true trails keep their place on the ground.
            m_trueController.ShiftTrails(int(-c), int(d));
            m_changedWhole = true;
            break;
        case EMotionTrue: {
            m_offset += QPoint(int(c), int(-d));
            PlaceCentre();
            m_relativeController.ShiftTrails(int(c), int(-d));
            const int limit = (ShorterHalfSide() * 3) / 4;
            reset = m_offset.x() * m_offset.x() + m_offset.y() * m_offset.y() >= limit * limit;
            break;
        }
        default:
            break;
        }
    }
    if (reset)
        Frame_ResetOffset();
}

void tTabPPITM::ClearPicture()
{
    QMutexLocker locker(&ImageMutex());
    if (!m_relativeImage)
        return;
    ForBoth([](tPPITMController& c) {
        c.ClearImage();
        c.ClearTrails();
    });
}

void tTabPPITM::ProcessSpoke(const Spoke::t9174Spoke* spoke)
{
    bool created = false;
    {
        QMutexLocker locker(&ImageMutex());
        if (!m_relativeImage) {
            const int n = int(SpokeReader::sampleCount(*spoke));
            if (n == 0)
                return;
            const tRadarColourLookUpTable* table = m_palettes.Table(m_palette, m_doppler);
            auto create = [&](QImage*& image, tPPITMController& controller) {
                image = new QImage(2 * n, 2 * n, QImage::Format_RGB32);
                image->fill(Qt::black);
                controller.SetFrameBuffer(reinterpret_cast<uint32_t*>(image->bits()), unsigned(2 * n),
                                          unsigned(2 * n), table, unsigned(n + m_offset.x()),
                                          unsigned(n + m_offset.y()));
            };
            create(m_relativeImage, m_relativeController);
            create(m_trueImage, m_trueController);
            m_changedWhole = true;
            m_frame->SetImage(m_tmFrame->TrailsMotionMode() == EMotionRelative ? m_relativeImage : m_trueImage);
            created = true;
        }
    }
    if (created) {
        Frame_ChangeOrientationMode(m_tmFrame->OrientationMode());
        SetRange(m_range_dm);
    }
    ApplySpokeScale(spoke);
    ApplySpokeHeading(spoke);
    QMutexLocker locker(&ImageMutex());
    ApplyOrientation();
    // Spokes of the old range may still come after the new range's report,
    // and reach beyond the new range's disc: when the first spoke of the new
    // range comes, what they painted there goes.
    const uint32_t range_mm = SpokeReader::spokeRange_mm(*spoke);
    if (range_mm != m_spokeRange_mm) {
        if (m_spokeRange_mm != 0 && m_paintedRadius > 0)
            ForBoth([this](tPPITMController& c) { c.ClearOutside(m_paintedRadius); });
        m_spokeRange_mm = range_mm;
    }
    m_relativeController.Process(spoke);
    m_trueController.Process(spoke);
    m_drawnAzimuth = int(SpokeReader::azimuth(*spoke) & 4095u);
    m_swept = true;
}

QRegion tTabPPITM::ChangedArea()
{
    int from = -1;
    int to = -1;
    {
        QMutexLocker locker(&ImageMutex());
        const bool whole = m_changedWhole;
        const bool swept = m_swept;
        m_changedWhole = false;
        m_swept = false;
        from = m_takenAzimuth < 0 ? m_drawnAzimuth : m_takenAzimuth;
        to = m_drawnAzimuth;
        m_takenAzimuth = m_drawnAzimuth;
        if (whole)
            return m_frame->rect();
        if (!swept || to < 0)
            return QRegion();
    }
    // The wedge the sweep went over since, from the spoke before the first
    // (the controllers fill the gap from it) to the last, about own ship on
    // the screen.
    int x0 = 0;
    int y0 = 0;
    m_frame->PolarToPixel(0, 0, x0, y0);
    const QPointF centre(x0, y0);
    // Out to the farthest corner: spokes may reach beyond the range's disc.
    const QRect frame = m_frame->rect();
    double radius = 0;
    for (const QPoint& corner : {frame.topLeft(), frame.topRight(), frame.bottomLeft(), frame.bottomRight()})
        radius = std::max(radius, std::hypot(corner.x() - centre.x(), corner.y() - centre.y()));
    // North up turns the picture by the heading: the first spokes were drawn
    // at the turn of the last look, the last ones at today's.
    const double rotation = m_tmFrame->PictureRotation();
    const double before = m_takenRotation_deg < 0 ? rotation : m_takenRotation_deg;
    m_takenRotation_deg = rotation;
    const double start_deg = from * 360.0 / 4096.0 + before;
    const double span_deg = std::fmod(to * 360.0 / 4096.0 + rotation - start_deg + 720.0, 360.0);
    if (span_deg > 90.0)
        return m_frame->rect();
    QRegion area;
    for (const QRect& box : SweptWedge::Boxes(centre, start_deg, span_deg, radius, 64, 2.0))
        area += box;
    return area & m_frame->rect();
}

void tTabPPITM::SetPalette(int palette)
{
    if ((palette < 0 || palette > 2) && palette != tPaletteTable::kNight)
        return;
    m_palette = palette;
    ApplyPalette();
}
