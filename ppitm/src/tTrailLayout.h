// Layout of a controller's trail buffer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Vesmar {
namespace RadarSDK {
namespace Image {

// The trail raster is 2048 x 2048 bytes. Its rows are stored 2112 bytes apart:
// with a power-of-two row length every byte of a picture column falls into the
// same few cache sets, and a walk along a near-vertical ray would evict its own
// trail lines before the next spoke's ray, one slot over, could reuse them.
constexpr uint32_t kTrailSize = 2048;
constexpr size_t kTrailStride = 2048 + 64;
constexpr size_t kTrailBytes = kTrailStride * kTrailSize;

} // namespace Image
} // namespace RadarSDK
} // namespace Vesmar
