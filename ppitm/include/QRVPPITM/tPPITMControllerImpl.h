// The true-motion PPI drawing engine behind tPPITMController.
//
// Draws radar spokes into a caller-owned 32-bit frame buffer about a movable
// centre, keeps a private 2048 x 2048 trail buffer of fading echo trails, and
// shifts and scales both rasters on request. One controller must not be used by
// two threads at once; different controllers share nothing but the read-only
// walk table and may run concurrently.
//
// Frames larger than 2048 x 2048: accepted, and ClearImage, ShiftImage and
// ScaleImage work on the whole frame, but spokes are drawn only into its
// top-left 2048 x 2048 pixels (the part the trail buffer covers); a ray stops at
// the first pixel outside that part, exactly as it stops at the frame's edge.
//
// The trail buffer is addressed with its own row length of 2048 bytes, so that
// frame pixel (x, y) always keeps its trail in trail byte (x, y). This keeps
// ShiftTrails and ScaleTrails, which work on the 2048 x 2048 trail raster, in
// step with the picture for frames narrower than 2048 pixels as well.
#pragma once

#include <cstdint>

#include <QRVPPITM/QRVPPITMExport.h>
#include <QRVPPITM/tRadarColourLookUpTable.h>

namespace Vesmar {
namespace RadarSDK {
namespace Spoke {
struct t9174Spoke;
}

namespace Image {

struct tPPITMDrawCache;
struct tPPITMControllerTestAccess;

// Source of the revolution clock: a steady clock in whole milliseconds,
// wrapping at 32 bits. The context is handed back unchanged on every call.
typedef uint32_t (*tMillisecondClock)(void* context);

class QRVPPITM_EXPORT tPPITMControllerImpl
{
public:
    // The revolution clock reads std::chrono::steady_clock.
    tPPITMControllerImpl();
    // The revolution clock reads `clock` (with `context`) instead; a null clock
    // means the steady clock. Everything else behaves as with the default
    // constructor; tests use this to drive the trail decay.
    tPPITMControllerImpl(tMillisecondClock clock, void* context);
    ~tPPITMControllerImpl();

    tPPITMControllerImpl(const tPPITMControllerImpl&) = delete;
    tPPITMControllerImpl& operator=(const tPPITMControllerImpl&) = delete;

    void GetVersion(unsigned& major, unsigned& minor, unsigned& revision) const;

    void SetFrameBuffer(uint32_t* frameBuffer, unsigned width, unsigned height,
                        const tRadarColourLookUpTable* colourTable, unsigned centreX, unsigned centreY);
    void SetColourLookUpTable(const tRadarColourLookUpTable* colourTable);
    void SetCentre(unsigned x, unsigned y);
    unsigned GetCentreX() const;
    unsigned GetCentreY() const;
    void SetOrientation(bool headUp, unsigned offset);
    void SetRangeResolution(float metresPerPixel);
    float GetRangeResolution() const;

    void Process(const Spoke::t9174Spoke* spoke);

    void SetTrailsTime(int seconds);
    int GetTrailsTime() const;
    bool GetTrailsOn() const;

    void ClearImage();
    void ClearTrails();
    void ShiftImage(int dx, int dy);
    void ShiftTrails(int dx, int dy);
    void ScaleImage(float factor);
    void ScaleTrails(float factor);
    // Blanks picture and trails farther than `radius` pixels from the centre:
    // after a change of range or size nothing beyond the new range may stay.
    void ClearOutside(float radius);

private:
    // Lets the library's own tests read the private buffers and state.
    friend struct tPPITMControllerTestAccess;

    void ClearPeakDetectBuffer();
    void RunRevolutionClock(uint32_t azimuth);
    void PeakDetect();
    void DrawRay(uint32_t angle);
    void RefreshPixelTable();

    int32_t m_trailsTime;
    uint8_t m_peakDetectBuffer[2048];
    uint32_t* m_frameBuffer;
    uint32_t m_frameWidth;
    uint32_t m_frameHeight;
    uint32_t m_frameBitsPerPixel;
    uint8_t* m_trailBuffer;
    uint32_t m_trailWidth;
    uint32_t m_trailHeight;
    uint32_t m_trailBitsPerPixel;
    bool m_trailClockDefault;
    int32_t m_eraseMargin;
    uint32_t m_colours[256];
    uint32_t m_orientationOffset;
    bool m_headUp;
    bool m_trailClockActive;
    bool m_showTrails;
    bool m_infiniteTrails;
    uint32_t m_lastRevolution_ms;
    float m_decayRate;
    float m_decayCarry;
    int32_t m_lastQuadrant;
    uint32_t m_trailState;
    int32_t m_lastAngle;
    uint32_t m_centreX;
    uint32_t m_centreY;
    float m_rangeResolution;
    bool m_drawToFrame;
    int32_t m_maxGapSteps;

    // Not part of the drawing state proper: where the clock comes from, and
    // per-spoke working storage (resampled spoke, per-pixel colour table).
    tMillisecondClock m_clock;
    void* m_clockContext;
    tPPITMDrawCache* m_drawCache;
};

} // namespace Image
} // namespace RadarSDK
} // namespace Vesmar
