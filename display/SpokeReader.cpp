/*
 * Decodes the fields packed into a spoke's words by shift and mask, and its samples two to a byte;
 * `turned` alters a copy, and the spoke passed in is left as it was.
 */
#include "display/SpokeReader.h"

namespace SpokeReader {

using Vesmar::RadarSDK::Spoke::kSpokeMaxSamples;
using Vesmar::RadarSDK::Spoke::SpokeWord;

unsigned sampleCount(const t9174Spoke& spoke)
{
    const unsigned count = SpokeWord(spoke, 4) & 0x0FFFu;
    return count > kSpokeMaxSamples ? kSpokeMaxSamples : count;
}

unsigned sample(const t9174Spoke& spoke, unsigned index)
{
    // Index 5 is the high half of byte 2. The modulo wraps an index past the data area to its
    // start instead of reading beyond it.
    const uint8_t byte = spoke.samples[(index / 2) % Vesmar::RadarSDK::Spoke::kSpokeSampleBytes];
    return (index & 1u) ? unsigned(byte >> 4) : unsigned(byte & 0x0Fu);
}

unsigned azimuth(const t9174Spoke& spoke)
{
    return SpokeWord(spoke, 8) & 0x0FFFu;
}

unsigned azimuthStep(const t9174Spoke& spoke)
{
    return (SpokeWord(spoke, 8) >> 1) & 0x07FFu;
}

bool headingValid(const t9174Spoke& spoke)
{
    // The word's top bit set means no heading; read as a signed number, the word is then negative.
    return static_cast<int32_t>(SpokeWord(spoke, 8)) >= 0;
}

t9174Spoke turned(const t9174Spoke& spoke, unsigned steps)
{
    t9174Spoke copy = spoke;
    const uint32_t word = SpokeWord(spoke, 8);
    // The low 13 bits are replaced, while the heading and its flag above them are kept. The sum
    // wraps within a turn: 4000 + 200 gives 104.
    Vesmar::RadarSDK::Spoke::SetSpokeWord(copy, 8, (word & ~0x1FFFu) | ((azimuth(spoke) + steps) & 0x0FFFu));
    return copy;
}

unsigned heading(const t9174Spoke& spoke)
{
    const uint32_t word = SpokeWord(spoke, 8);
    if (static_cast<int32_t>(word) < 0)
        return 0;
    return (word >> 16) & 0x3FFFu;
}

double headingDegrees(const t9174Spoke& spoke)
{
    // An invalid heading also comes out as 0 here, so headingValid is what tells it from north. A
    // heading of 1024 gives 90 degrees.
    return double(float(heading(spoke)) * 360.0f / 4096.0f);
}

uint32_t spokeRange_mm(const t9174Spoke& spoke)
{
    const uint32_t factor = SpokeWord(spoke, 4) >> 16;
    const uint32_t multiplier = SpokeWord(spoke, 12) & 0xFFFFu;
    return 2u * factor * multiplier;
}

uint32_t cellSize_mm(const t9174Spoke& spoke, bool* valid)
{
    const uint32_t factor = SpokeWord(spoke, 4) >> 16;
    const uint32_t multiplier = SpokeWord(spoke, 12) & 0xFFFFu;
    // Half the count the spoke states, without the clamp of sampleCount. Factor 10, multiplier 512
    // and 1024 samples give 5120 / 512 = 10 mm; the division drops any fraction.
    const uint32_t sampleBytes = (SpokeWord(spoke, 4) >> 1) & 0x07FFu;
    if (valid)
        *valid = sampleBytes != 0;
    if (sampleBytes == 0)
        return 0;
    return (multiplier * factor) / sampleBytes;
}

} // namespace SpokeReader
