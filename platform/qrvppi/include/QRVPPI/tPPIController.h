// The plain PPI controller: draws each spoke along its bearing about a fixed
// centre, one sample per pixel of radius, angle 0 up and clockwise, with the
// colour look-up and echo trails of the true-motion library that it is built on.
// Frames larger than 2048 x 2048 are drawn only in their top-left 2048 x 2048
// pixels (see QRVPPITM/tPPITMControllerImpl.h).
#pragma once

#include <cstdint>

#include <QRVPPI/QRVPPIExport.h>
#include <QRVPPITM/tRadarColourLookUpTable.h>

namespace Vesmar {
namespace RadarSDK {
namespace Spoke {
struct t9174Spoke;
}

namespace Image {

class tPPITMController;

class QRVPPI_EXPORT tPPIController
{
public:
    // Draws nothing until it has a frame buffer.
    tPPIController();
    ~tPPIController();

    tPPIController(const tPPIController&) = delete;
    tPPIController& operator=(const tPPIController&) = delete;

    // frameBuffer: address of the picture's first scan line (32-bit pixels,
    // rows of `width` pixels without gaps). The colour table (256 entries,
    // copied) colours the drawing only until SetColourLookUpTable has chosen
    // one. The picture is not cleared.
    void SetFrameBuffer(int64_t frameBuffer, uint32_t width, uint32_t height,
                        const tRadarColourLookUpTable* colourTable, uint32_t centreX, uint32_t centreY);
    // Later drawing takes its colours from this table (entries copied now).
    void SetColourLookUpTable(const tRadarColourLookUpTable* colourTable);
    // 0 = no trails, positive = fade time in seconds, -1 (any negative) = infinite.
    void SetTrailsTime(int32_t seconds);
    // Draws the spoke before returning; the spoke is not kept.
    void Process(const Spoke::t9174Spoke* spoke);

private:
    tPPITMController* m_pController;
    bool m_coloursChosen;
    uint32_t m_drawnRange_mm;
    uint32_t m_drawnSamples;
};

} // namespace Image
} // namespace RadarSDK
} // namespace Vesmar
