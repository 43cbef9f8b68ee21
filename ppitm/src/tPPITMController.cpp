/*
 * Owns the drawing engine through one pointer and passes each call on to it, keeping no drawing
 * state here. Nothing locks, so the caller must keep calls from different threads apart.
 */
#include <QRVPPITM/tPPITMController.h>

namespace Vesmar {
namespace RadarSDK {
namespace Image {

tPPITMController::tPPITMController()
    : m_pImpl(new tPPITMControllerImpl())
{
}

tPPITMController::~tPPITMController()
{
    delete m_pImpl;
}

void tPPITMController::GetVersion(unsigned& major, unsigned& minor, unsigned& revision) const
{
    m_pImpl->GetVersion(major, minor, revision);
}

void tPPITMController::SetFrameBuffer(uint32_t* frameBuffer, unsigned width, unsigned height,
                                      const tRadarColourLookUpTable* colourTable, unsigned centreX,
                                      unsigned centreY)
{
    // The buffer stays the caller's and must outlive its use here; with a null one, Process draws
    // nothing.
    m_pImpl->SetFrameBuffer(frameBuffer, width, height, colourTable, centreX, centreY);
}

void tPPITMController::SetColourLookUpTable(const tRadarColourLookUpTable* colourTable)
{
    m_pImpl->SetColourLookUpTable(colourTable);
}

void tPPITMController::SetCentre(unsigned x, unsigned y)
{
    m_pImpl->SetCentre(x, y);
}

unsigned tPPITMController::GetCentreX() const
{
    return m_pImpl->GetCentreX();
}

unsigned tPPITMController::GetCentreY() const
{
    return m_pImpl->GetCentreY();
}

void tPPITMController::SetOrientation(bool headUp, unsigned offset)
{
    m_pImpl->SetOrientation(headUp, offset);
}

void tPPITMController::SetRangeResolution(float metresPerPixel)
{
    // A NaN fails the comparison and passes through; the engine then draws spokes with 0 cells.
    m_pImpl->SetRangeResolution(metresPerPixel < 0.001f ? 0.001f : metresPerPixel);
}

float tPPITMController::GetRangeResolution() const
{
    return m_pImpl->GetRangeResolution();
}

void tPPITMController::Process(const Spoke::t9174Spoke* spoke)
{
    m_pImpl->Process(spoke);
}

void tPPITMController::SetTrailsTime(int seconds)
{
    // With 10 s the decay is 13.5 / 10000 levels per ms, so a 2.5 s revolution gives 3.375: 3
    // levels now, 0.375 carried over.
    m_pImpl->SetTrailsTime(seconds);
}

int tPPITMController::GetTrailsTime() const
{
    return m_pImpl->GetTrailsTime();
}

bool tPPITMController::GetTrailsOn() const
{
    return m_pImpl->GetTrailsOn();
}

void tPPITMController::ClearImage()
{
    m_pImpl->ClearImage();
}

void tPPITMController::ClearTrails()
{
    m_pImpl->ClearTrails();
}

void tPPITMController::ShiftImage(int dx, int dy)
{
    // Moves pixels only; the centre stays until SetCentre.
    m_pImpl->ShiftImage(dx, dy);
}

void tPPITMController::ShiftTrails(int dx, int dy)
{
    m_pImpl->ShiftTrails(dx, dy);
}

void tPPITMController::ScaleImage(float factor)
{
    // Scales about the current centre, so set that first. Factors below 0.01 or above 100 clear
    // the image.
    m_pImpl->ScaleImage(factor);
}

void tPPITMController::ScaleTrails(float factor)
{
    m_pImpl->ScaleTrails(factor);
}

void tPPITMController::ClearOutside(float radius)
{
    // A radius of 0 or less blanks everything.
    m_pImpl->ClearOutside(radius);
}

} // namespace Image
} // namespace RadarSDK
} // namespace Vesmar
