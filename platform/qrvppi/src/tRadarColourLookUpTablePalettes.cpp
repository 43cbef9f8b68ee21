/*
 * Builds five 256-entry pixel tables from a few anchor colours and hands each to the base class.
 * One ramp is interpolated into the sample colours, a second gives the trail colours, and Compose
 * merges both into packed pixels. Each table is a function-local static, filled on the first call
 * of its function and reused afterwards, so a palette constructor only passes on a pointer.
 */
#include <QRVPPI/tRadarColourLookUpTablePalettes.h>

#include <algorithm>
#include <array>
#include <cstdint>

namespace Vesmar {
namespace RadarSDK {

namespace {

struct tRgb
{
    int r, g, b;
};

using tTable = std::array<uint32_t, 256>;

// Channels must already lie in 0-255: nothing is clamped, and a larger value would spill into the
// neighbouring channel.
uint32_t Pixel(tRgb c)
{
    return 0xFF000000u | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b);
}

// Brightness scaled by 1000 so that integers suffice; white gives 255000.
int Luma(tRgb c)
{
    return 299 * c.r + 587 * c.g + 114 * c.b;
}

// Multiplies before dividing, since num / den alone would truncate to 0 between the end points.
// den must not be 0.
tRgb Mix(tRgb a, tRgb b, int num, int den)
{
    return tRgb{a.r + (b.r - a.r) * num / den, a.g + (b.g - a.g) * num / den, a.b + (b.b - a.b) * num / den};
}

// A ramp through anchor colours at the given sample values.
struct tAnchor
{
    int at;
    tRgb colour;
};

// Anchors must ascend in at, because the first one not below s ends the segment. Sample 2 of
// kVesmarRamp lies a third of the way from anchor 1 to anchor 4: green 40 + 95 * 1 / 3 = 71, blue
// 25 * 1 / 3 = 8.
template <size_t N>
tRgb Ramp(const tAnchor (&anchors)[N], int s)
{
    if (s <= anchors[0].at)
        return anchors[0].colour;
    for (size_t i = 1; i < N; ++i)
        if (s <= anchors[i].at)
            return Mix(anchors[i - 1].colour, anchors[i].colour, s - anchors[i - 1].at,
                       anchors[i].at - anchors[i - 1].at);
    return anchors[N - 1].colour;
}

// Fills the 256 entries from the sample colours (index 0-15) and the trail
// colours (index 1-15), by the rule described in the header.
tTable Compose(const std::array<tRgb, 16>& sample, const std::array<tRgb, 16>& trail)
{
    tTable t{};
    for (int level = 0; level < 16; ++level) {
        for (int s = 0; s < 16; ++s) {
            tRgb c;
            // Example with the Vesmar colours: sample 2 is (0, 71, 8), luma 42589. Trail level 3
            // is (10, 28, 75), luma 27976, so entry 50 keeps the sample colour; level 15 reaches
            // 132180, so entry 242 takes the trail colour.
            if (level == 0 || s >= 7)
                c = sample[size_t(s)];
            else if (s == 0)
                c = trail[size_t(level)];
            else
                c = Luma(sample[size_t(s)]) >= Luma(trail[size_t(level)]) ? sample[size_t(s)] : trail[size_t(level)];
            t[size_t(level * 16 + s)] = Pixel(c);
        }
    }
    return t;
}

// Level 1 gets faint and level 15 exactly strong, hence the 14 steps. Index 0 stays black and is
// not read by Compose.
std::array<tRgb, 16> TrailRamp(tRgb faint, tRgb strong)
{
    std::array<tRgb, 16> t{};
    for (int level = 1; level < 16; ++level)
        t[size_t(level)] = Mix(faint, strong, level - 1, 14);
    return t;
}

const tAnchor kVesmarRamp[] = {
    {1, {0, 40, 0}}, {4, {0, 135, 25}}, {7, {120, 210, 0}}, {10, {255, 230, 0}}, {13, {255, 120, 0}}, {15, {255, 20, 0}},
};
const tAnchor kVesmarDopplerRamp[] = {
    {1, {0, 40, 0}}, {4, {0, 135, 25}}, {7, {120, 210, 0}}, {10, {255, 230, 0}}, {13, {255, 50, 0}},
};
const tAnchor kGrayRamp[] = {{1, {40, 40, 40}}, {15, {255, 255, 255}}};
const tAnchor kGrayDopplerRamp[] = {{1, {40, 40, 40}}, {13, {255, 255, 255}}};
const tAnchor kGreenRamp[] = {{1, {0, 40, 4}}, {12, {20, 230, 40}}, {15, {190, 255, 190}}};

// Entry 0 and the entries above last stay black, so a caller passing 13 has to set 14 and 15
// before Compose.
template <size_t N>
std::array<tRgb, 16> Samples(const tAnchor (&ramp)[N], int last)
{
    std::array<tRgb, 16> s{};
    for (int i = 1; i <= last; ++i)
        s[size_t(i)] = Ramp(ramp, i);
    return s;
}

const uint32_t* VesmarTable()
{
    static const tTable t = Compose(Samples(kVesmarRamp, 15), TrailRamp({0, 10, 45}, {70, 140, 255}));
    return t.data();
}

const uint32_t* VesmarDopplerTable()
{
    static const tTable t = [] {
        auto s = Samples(kVesmarDopplerRamp, 13);
        s[14] = {255, 0, 255}; // approaching
        s[15] = {0, 170, 255}; // receding
        return Compose(s, TrailRamp({0, 10, 45}, {70, 140, 255}));
    }();
    return t.data();
}

const uint32_t* GrayTable()
{
    static const tTable t = Compose(Samples(kGrayRamp, 15), TrailRamp({12, 12, 20}, {80, 86, 110}));
    return t.data();
}

const uint32_t* GrayDopplerTable()
{
    static const tTable t = [] {
        auto s = Samples(kGrayDopplerRamp, 13);
        s[14] = {255, 60, 60};  // approaching
        s[15] = {60, 140, 255}; // receding
        return Compose(s, TrailRamp({12, 12, 20}, {80, 86, 110}));
    }();
    return t.data();
}

const uint32_t* GreenTable()
{
    static const tTable t = Compose(Samples(kGreenRamp, 15), TrailRamp({0, 14, 2}, {0, 95, 25}));
    return t.data();
}

} // namespace

tRadarColourLookUpTableVesmar::tRadarColourLookUpTableVesmar()
{
    SetLookUpTablePointer(VesmarTable());
}

tRadarColourLookUpTableVesmarDoppler::tRadarColourLookUpTableVesmarDoppler()
{
    SetLookUpTablePointer(VesmarDopplerTable());
}

tRadarColourLookUpTableGray::tRadarColourLookUpTableGray()
{
    SetLookUpTablePointer(GrayTable());
}

tRadarColourLookUpTableGrayDoppler::tRadarColourLookUpTableGrayDoppler()
{
    SetLookUpTablePointer(GrayDopplerTable());
}

tRadarColourLookUpTableGreen::tRadarColourLookUpTableGreen()
{
    SetLookUpTablePointer(GreenTable());
}

} // namespace RadarSDK
} // namespace Vesmar
