// How a new sample combines with a pixel's old trail byte.
#pragma once

#include <cstdint>

namespace Vesmar {
namespace RadarSDK {
namespace Image {
namespace TrailRule {

// Trail combination word: bits 0-7 old trail byte, 8-11 new sample, 12 trails
// on, 13-14 decay level of the current revolution.
constexpr uint32_t kTrailsOnBit = 1u << 12;
constexpr uint32_t kDecayShift = 13;
constexpr uint32_t kDecayMask = 3u << kDecayShift;
constexpr uint32_t kRuleStateMask = kTrailsOnBit | kDecayMask;

// New trail byte (level in the high nibble, sample in the low nibble).
uint8_t Apply(uint32_t index);

} // namespace TrailRule
} // namespace Image
} // namespace RadarSDK
} // namespace Vesmar
