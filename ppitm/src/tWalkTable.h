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
    // From this pixel on, consecutive pixels differ by at most one cell: the
    // cells they cover form one unbroken run.
    uint16_t denseFrom;
};

// Four bytes per pixel of a ray, the first pixel included: the move from the
// pixel before (0, 0 for the first pixel) and the pixel's range cell. Cells
// never decrease along a ray, so the pixels up to a given cell are found by a
// binary search and the walk needs no range test per pixel. The fields are
// read one by one, which costs the walk fewer instructions than unpacking a
// word.
struct tEntry
{
    int8_t du;
    int8_t dv;
    uint16_t cell;
};
static_assert(sizeof(tEntry) == 4, "walk entries are 4 bytes");

struct tTable
{
    tRay rays[kRays];
    std::vector<tEntry> entries;
};

inline int EntryDu(const tEntry& e) { return e.du; }
inline int EntryDv(const tEntry& e) { return e.dv; }
inline int EntryCell(const tEntry& e) { return e.cell; }

// Built on first use, thread-safe; shared by all controllers.
const tTable& Get();

// The rule the table follows, for one quadrant pixel.
int RayOfPixel(int u, int v);
int CellOfPixel(int u, int v);

} // namespace WalkTable
} // namespace Image
} // namespace RadarSDK
} // namespace Vesmar
