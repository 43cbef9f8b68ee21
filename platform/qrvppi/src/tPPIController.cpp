#include <QRVPPI/tPPIController.h>

#include <QRVClient/t9174Spoke.h>
#include <QRVPPITM/tPPITMController.h>

#include <cmath>

namespace Vesmar {
namespace RadarSDK {
namespace Image {

tPPIController::tPPIController()
    : m_pController(new tPPITMController())
    , m_coloursChosen(false)
    , m_drawnRange_mm(0)
    , m_drawnSamples(0)
{
}

tPPIController::~tPPIController()
{
    delete m_pController;
}

void tPPIController::SetFrameBuffer(int64_t frameBuffer, uint32_t width, uint32_t height,
                                    const tRadarColourLookUpTable* colourTable, uint32_t centreX, uint32_t centreY)
{
    if (!m_coloursChosen)
        m_pController->SetColourLookUpTable(colourTable);
    m_pController->SetFrameBuffer(reinterpret_cast<uint32_t*>(static_cast<intptr_t>(frameBuffer)), width, height,
                                  colourTable, centreX, centreY);
}

void tPPIController::SetColourLookUpTable(const tRadarColourLookUpTable* colourTable)
{
    if (colourTable && colourTable->GetLookUpTablePointer())
        m_coloursChosen = true;
    m_pController->SetColourLookUpTable(colourTable);
}

void tPPIController::SetTrailsTime(int32_t seconds)
{
    m_pController->SetTrailsTime(seconds);
}

void tPPIController::Process(const Spoke::t9174Spoke* spoke)
{
    if (!spoke)
        return;
    // One sample per pixel of radius: the resolution is chosen so that the
    // true-motion drawing's cell count, range / resolution truncated, equals
    // the sample count. Recomputed only when range or sample count change.
    const uint32_t word4 = Spoke::SpokeWord(*spoke, 4);
    uint32_t samples = word4 & 0xFFF;
    if (samples > Spoke::kSpokeMaxSamples)
        samples = Spoke::kSpokeMaxSamples;
    const uint32_t range_mm = 2u * (word4 >> 16) * (Spoke::SpokeWord(*spoke, 12) & 0xFFFF);
    if (samples > 0 && range_mm > 0 && (range_mm != m_drawnRange_mm || samples != m_drawnSamples)) {
        const float range_m = float(range_mm) / 1000.0f;
        const float n = float(samples);
        float r = range_m / n;
        // Rounding may leave the quotient a hair off: nudge to the exact count.
        for (int i = 0; i < 8 && std::trunc(range_m / r) < n; ++i)
            r = std::nextafter(r, 0.0f);
        for (int i = 0; i < 8 && std::trunc(range_m / r) > n; ++i)
            r = std::nextafter(r, 2.0f * r);
        m_pController->SetRangeResolution(r);
        m_drawnRange_mm = range_mm;
        m_drawnSamples = samples;
    }
    m_pController->Process(spoke);
}

} // namespace Image
} // namespace RadarSDK
} // namespace Vesmar
