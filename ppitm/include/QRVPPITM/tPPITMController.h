// Exported facade of the true-motion PPI library. Every operation forwards to
// tPPITMControllerImpl (see tPPITMControllerImpl.h for the frame size rules).
//
// Expected calling order: construct; SetColourLookUpTable; SetTrailsTime;
// SetFrameBuffer; SetOrientation; SetRangeResolution; then Process for every
// spoke, with SetCentre, Shift*, Scale* and Clear* between spokes as the
// picture moves. Any order works; each call uses the state present when it runs.
#pragma once

#include <QRVPPITM/tPPITMControllerImpl.h>

namespace Vesmar {
namespace RadarSDK {
namespace Image {

class QRVPPITM_EXPORT tPPITMController
{
public:
    tPPITMController();
    ~tPPITMController();

    tPPITMController(const tPPITMController&) = delete;
    tPPITMController& operator=(const tPPITMController&) = delete;

    // Sets 4, 1, 5.
    void GetVersion(unsigned& major, unsigned& minor, unsigned& revision) const;

    // The colour table argument is not used: colours come only from
    // SetColourLookUpTable. Neither buffer is cleared.
    void SetFrameBuffer(uint32_t* frameBuffer, unsigned width, unsigned height,
                        const tRadarColourLookUpTable* colourTable, unsigned centreX, unsigned centreY);
    // Copies entries 0-255; a null table (or one without entries) is ignored.
    void SetColourLookUpTable(const tRadarColourLookUpTable* colourTable);
    void SetCentre(unsigned x, unsigned y);
    unsigned GetCentreX() const;
    unsigned GetCentreY() const;
    void SetOrientation(bool headUp, unsigned offset);
    // Values below 0.001 are raised to 0.001.
    void SetRangeResolution(float metresPerPixel);
    float GetRangeResolution() const;

    void Process(const Spoke::t9174Spoke* spoke);

    // 0 = off, positive = fade time in seconds, negative = infinite.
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
    tPPITMControllerImpl* m_pImpl;
};

} // namespace Image
} // namespace RadarSDK
} // namespace Vesmar
