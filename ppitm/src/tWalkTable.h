// The polar-to-raster walk table: for each of the 512 angle slots of the upper
// right quadrant, the list of quadrant pixels that belong to the slot, in order
// of increasing range. The other quadrants are its mirror images.
#pragma once

#include <cstdint>
#include <vector>

namespace Vesmar {
namespace RadarSDK {
namespace Image {
namespace WalkTable {

constexpr int kRays = 512;
constexpr int kQuadrantSize = 1024;
constexpr int kMaxCell = 1447;

struct tRay
{
    int16_t firstU;
    int16_t firstV;
    int16_t firstCell;
    int16_t stepCount; // pixels of the ray minus 1
    uint32_t firstEntry; // index of the ray's first pixel in tTable::entries
    // Bounding box of the ray's pixels, to skip edge tests for rays that stay
    // inside the frame.
    int16_t minU;
    int16_t maxU;
    int16_t minV;
    int16_t maxV;
};

// One word per pixel of a ray, the first pixel included: byte 0 = du, byte 1 =
// dv (signed, the move from the pixel before; 0 for the first pixel), bytes
// 2-3 = the pixel's range cell. Cells never decrease along a ray, so the pixels
// up to a given cell are found by a binary search, and the walk needs no range
// test per pixel.
struct tTable
{
    tRay rays[kRays];
    std::vector<uint32_t> entries;
};

inline int EntryDu(uint32_t e) { return int8_t(e & 0xFF); }
inline int EntryDv(uint32_t e) { return int8_t((e >> 8) & 0xFF); }
inline int EntryCell(uint32_t e) { return int(e >> 16); }

// Built on first use, thread-safe; shared by all controllers.
const tTable& Get();

// The rule the table follows, for one quadrant pixel.
int RayOfPixel(int u, int v);
int CellOfPixel(int u, int v);

} // namespace WalkTable
} // namespace Image
} // namespace RadarSDK
} // namespace Vesmar
