// Shared helpers of the true-motion library's tests: spoke building, a colour
// table whose entries reveal their index, access to the controller's private
// state, and the pixels of a picture angle taken from the walk table.
#pragma once

#include <QRVClient/t9174Spoke.h>
#include <QRVPPITM/tPPITMControllerImpl.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "tTrailLayout.h"
#include "tWalkTable.h"

namespace Vesmar {
namespace RadarSDK {
namespace Image {

struct tPPITMControllerTestAccess
{
    // Trail byte of picture pixel (x, y).
    static uint8_t& Trail(tPPITMControllerImpl& c, int64_t x, int64_t y)
    {
        return c.m_trailBuffer[size_t(y) * kTrailStride + size_t(x)];
    }
    static uint8_t* Peak(tPPITMControllerImpl& c) { return c.m_peakDetectBuffer; }
    static int32_t LastAngle(const tPPITMControllerImpl& c) { return c.m_lastAngle; }
    static uint32_t TrailState(const tPPITMControllerImpl& c) { return c.m_trailState; }
    static float DecayCarry(const tPPITMControllerImpl& c) { return c.m_decayCarry; }
    static float DecayRate(const tPPITMControllerImpl& c) { return c.m_decayRate; }
    static int32_t LastQuadrant(const tPPITMControllerImpl& c) { return c.m_lastQuadrant; }
};

} // namespace Image
} // namespace RadarSDK
} // namespace Vesmar

namespace PPITMTest {

using Vesmar::RadarSDK::Spoke::t9174Spoke;
using Access = Vesmar::RadarSDK::Image::tPPITMControllerTestAccess;

// A spoke with the header words set through the raw little-endian accessors.
inline t9174Spoke MakeSpoke(uint32_t azimuth, uint32_t sampleCount, uint32_t rangeFactor, uint32_t rangeMultiplier,
                            uint32_t heading = 0, bool headingInvalid = false)
{
    t9174Spoke s;
    std::memset(&s, 0, sizeof s);
    using Vesmar::RadarSDK::Spoke::SetSpokeWord;
    SetSpokeWord(s, 4, (sampleCount & 0xFFF) | (rangeFactor << 16));
    SetSpokeWord(s, 8, (azimuth & 0x1FFF) | ((heading & 0x3FFF) << 16) | (headingInvalid ? 0x80000000u : 0u));
    SetSpokeWord(s, 12, rangeMultiplier & 0xFFFF);
    return s;
}

inline void SetSample(t9174Spoke& s, unsigned i, unsigned value)
{
    uint8_t& b = s.samples[i / 2];
    b = (i & 1) ? uint8_t((b & 0x0F) | (value << 4)) : uint8_t((b & 0xF0) | (value & 0x0F));
}

inline void FillSamples(t9174Spoke& s, unsigned value)
{
    for (unsigned i = 0; i < 1024; ++i)
        SetSample(s, i, value);
}

// Range in metres is 2 * factor * multiplier / 1000: factor 1000 and
// multiplier m give 2 m metres.
inline t9174Spoke SpokeOfRange(uint32_t azimuth, uint32_t rangeMetres, unsigned value, uint32_t samples = 1024)
{
    t9174Spoke s = MakeSpoke(azimuth, samples, 500, rangeMetres);
    FillSamples(s, value);
    return s;
}

// Colour entry i is 0xFF000000 | (i << 8) | 0x11: every entry distinct, and
// none equal to the 0xDEADBEEF sentinel tests paint frames with.
class tIndexColours : public Vesmar::RadarSDK::tRadarColourLookUpTable
{
public:
    tIndexColours()
    {
        for (uint32_t i = 0; i < 256; ++i)
            m_table[i] = Colour(i);
        SetLookUpTablePointer(m_table);
    }
    static uint32_t Colour(uint32_t i) { return 0xFF000000u | (i << 8) | 0x11u; }

private:
    uint32_t m_table[256];
};

constexpr uint32_t kSentinel = 0xDEADBEEFu;

struct tPixel
{
    int64_t x;
    int64_t y;
    int cell;
};

// Every pixel of the ray drawn for picture angle `angle` about (cx, cy), in
// walk order, straight from the table and the quadrant placement rule.
inline std::vector<tPixel> RayPixels(uint32_t angle, int64_t cx, int64_t cy)
{
    namespace W = Vesmar::RadarSDK::Image::WalkTable;
    const W::tTable& t = W::Get();
    const uint32_t q = angle / 1024;
    const uint32_t h = (angle / 2) & 511;
    const W::tRay& ray = t.rays[(q == 1 || q == 3) ? 511 - h : h];
    const int64_t cs = q < 2 ? 1 : -1;
    const int64_t rs = (q == 1 || q == 2) ? 1 : -1;
    int64_t x = q < 2 ? cx + ray.firstU : cx - 1 - ray.firstU;
    int64_t y = (q == 1 || q == 2) ? cy + ray.firstV : cy - 1 - ray.firstV;
    std::vector<tPixel> out;
    for (int k = 0; k <= ray.stepCount; ++k) {
        const W::tEntry& e = t.entries[ray.firstEntry + k];
        x += W::EntryDu(e) * cs;
        y += W::EntryDv(e) * rs;
        out.push_back(tPixel{x, y, W::EntryCell(e)});
    }
    return out;
}

// A driven millisecond clock.
struct tFakeClock
{
    uint32_t now_ms = 100000;
    static uint32_t Read(void* context) { return static_cast<tFakeClock*>(context)->now_ms; }
};

} // namespace PPITMTest
