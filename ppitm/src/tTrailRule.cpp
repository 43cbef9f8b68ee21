#include "tTrailRule.h"

#include <algorithm>

namespace Vesmar {
namespace RadarSDK {
namespace Image {
namespace TrailRule {

uint8_t Apply(uint32_t index)
{
    const int old = int(index & 0xFF);
    const int sample = int((index >> 8) & 0x0F);
    if ((index & kTrailsOnBit) == 0)
        return uint8_t(sample);
    const int decay = int((index & kDecayMask) >> kDecayShift);
    // A level of 15 lives only for the revolution that drew a 15.
    const int faded = std::max(0, std::min(old / 16, 14) - decay);
    // Samples of 7 and above set or refresh the trail; weaker ones only show.
    const int level = sample >= 7 ? std::max(faded, sample) : faded;
    return uint8_t(level * 16 + sample);
}

} // namespace TrailRule
} // namespace Image
} // namespace RadarSDK
} // namespace Vesmar
