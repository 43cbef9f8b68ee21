// Spokes for the capture tests and benchmarks: single hand-made spokes and a
// revolution that looks like a harbour approach (coast, ships, sea clutter and
// receiver noise), generated deterministically.
#pragma once

#include "capture/Spoke_m.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>

namespace SyntheticRevolution {

using Vesmar::RadarSDK::Spoke::SetSpokeWord;
using Vesmar::RadarSDK::Spoke::t9174Spoke;

inline void setSample(t9174Spoke& spoke, unsigned index, unsigned value)
{
    uint8_t& byte = spoke.samples[index / 2];
    if (index & 1u)
        byte = uint8_t((byte & 0x0Fu) | ((value & 0x0Fu) << 4));
    else
        byte = uint8_t((byte & 0xF0u) | (value & 0x0Fu));
}

// A spoke at `azimuth` (written into the 13-bit field as given) whose sample r
// is sample(r); 1024 samples over 200 m.
inline Spoke_m makeSpoke(unsigned azimuth, const std::function<unsigned(unsigned)>& sample)
{
    Spoke_m s;
    std::memset(&s.spoke, 0, sizeof s.spoke);
    SetSpokeWord(s.spoke, 4, 1024u | (100u << 16));
    SetSpokeWord(s.spoke, 8, azimuth & 0x1FFFu);
    SetSpokeWord(s.spoke, 12, 1000u);
    for (unsigned r = 0; r < 1024; ++r)
        setSample(s.spoke, r, sample(r));
    s.m_PixelCellSize_mm = 195;
    return s;
}

inline Spoke_m uniformSpoke(unsigned azimuth, unsigned value)
{
    return makeSpoke(azimuth, [value](unsigned) { return value; });
}

// `count` spokes evenly over one turn, starting at `azimuthBase` (4096 sets the
// thirteenth azimuth bit on every spoke).
inline SpokeGroup harbourRevolution(int count = 2048, unsigned azimuthBase = 0, uint32_t seed = 17)
{
    std::mt19937 random(seed);
    auto uniform = [&random](unsigned n) { return unsigned(random() % n); };
    struct Ship { unsigned az; unsigned r; unsigned halfWidth; unsigned length; };
    const Ship ships[] = {{300, 420, 6, 9}, {700, 880, 4, 6}, {1500, 250, 10, 14}, {2600, 960, 3, 5},
                          {3300, 610, 5, 8}, {3900, 150, 12, 16}};
    SpokeGroup group;
    group.reserve(count);
    for (int i = 0; i < count; ++i) {
        const unsigned az = unsigned(i) * 4096u / unsigned(count);
        const double bearing = az * 2.0 * 3.14159265358979 / 4096.0;
        // Land from the north-east round to the south: a ragged coastline.
        const bool land = az > 700 && az < 2300;
        const unsigned coast = unsigned(520 + 160 * std::sin(bearing * 3.0) + 40 * std::sin(bearing * 17.0));
        group.append(makeSpoke(azimuthBase + az, [&](unsigned r) -> unsigned {
            unsigned v = uniform(100) < 6 ? 5 + uniform(3) : uniform(5); // receiver noise
            if (r < 90 && uniform(100) < 60)
                v = 5 + uniform(6) * (90 - r) / 90;                     // sea clutter
            if (land && r >= coast)
                v = uniform(100) < 85 ? 8 + uniform(8) : uniform(5);     // coast and hinterland
            for (const Ship& ship : ships) {
                const unsigned d = az > ship.az ? az - ship.az : ship.az - az;
                if (d <= ship.halfWidth && r >= ship.r && r < ship.r + ship.length)
                    v = 12 + uniform(4);
            }
            return v;
        }));
    }
    return group;
}

} // namespace SyntheticRevolution
