// The radar's spoke record as it travels on the wire and through every spoke
// observer: a 24-byte header and 512 bytes of packed 4-bit samples, all words
// little-endian. Header-only on purpose: the image libraries read spokes without
// linking the client library.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Vesmar {
namespace RadarSDK {
namespace Spoke {

constexpr unsigned kSpokeMaxSamples = 1024;
constexpr unsigned kSpokeSampleBytes = 512;

#pragma pack(push, 1)
struct t9174Spoke
{
    struct tHeader
    {
        // Offset 0: not interpreted by readers; copied unchanged.
        uint32_t reserved0;
        // Offset 4: bits 0-11 sampleCount, bits 12-15 spare, bits 16-31 rangeFactor.
        uint32_t sampleCount : 12;
        uint32_t spare1 : 4;
        uint32_t rangeFactor : 16;
        // Offset 8: bits 0-12 azimuth, 13-15 spare, 16-29 heading, 30 spare, 31 headingInvalid.
        uint32_t azimuth : 13;
        uint32_t spare2 : 3;
        uint32_t heading : 14;
        uint32_t spare3 : 1;
        uint32_t headingInvalid : 1;
        // Offset 12.
        uint16_t rangeMultiplier;
        uint16_t reserved14;
        // Offset 16.
        uint8_t reserved16[8];
    } header;
    // Offset 24: sample 2k in the low nibble of byte k, sample 2k+1 in the high nibble.
    uint8_t samples[kSpokeSampleBytes];
};
#pragma pack(pop)

static_assert(sizeof(t9174Spoke::tHeader) == 24, "spoke header is 24 bytes");
static_assert(sizeof(t9174Spoke) == 536, "spoke record is 536 bytes");
static_assert(offsetof(t9174Spoke, samples) == 24, "samples start at offset 24");
static_assert(offsetof(t9174Spoke::tHeader, rangeMultiplier) == 12, "rangeMultiplier at offset 12");

// Raw little-endian accessors. The bit-field layout above matches GCC, Clang and
// MSVC on little-endian targets; these helpers read the same bits from the bytes
// and are what code that must not depend on bit-field layout uses.
inline uint32_t SpokeWord(const t9174Spoke& s, std::size_t offset)
{
    const auto* b = reinterpret_cast<const uint8_t*>(&s) + offset;
    return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}

inline void SetSpokeWord(t9174Spoke& s, std::size_t offset, uint32_t value)
{
    auto* b = reinterpret_cast<uint8_t*>(&s) + offset;
    b[0] = uint8_t(value);
    b[1] = uint8_t(value >> 8);
    b[2] = uint8_t(value >> 16);
    b[3] = uint8_t(value >> 24);
}

} // namespace Spoke
} // namespace RadarSDK
} // namespace Vesmar
