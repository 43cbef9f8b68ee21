/*
 * Builds the quadrant's walk table once and shares it through Get. Build sorts each pixel into a
 * ray by RayOfPixel, orders every ray by exact distance, then stores the rays one after another as
 * small moves with their range cells.
 */
#include "tWalkTable.h"

#include <algorithm>
#include <cmath>

namespace Vesmar {
namespace RadarSDK {
namespace Image {
namespace WalkTable {

int RayOfPixel(int u, int v)
{
    // The tests on the axes come before the formula, which would scatter pixels near the centre:
    // (0, 1) has an angle of 18.4 degrees, slot 104, but belongs to ray 0. Pixel (0, 0) goes to
    // ray 0 too.
    if (u == 0)
        return 0;
    if (v == 0)
        return 511;
    // The diagonal would round either way; it is given to the lower ray.
    if (u == v)
        return 255;
    const double pi = 3.14159265358979323846;
    return int(std::floor(std::atan2(u + 0.5, v + 0.5) * 1024.0 / pi));
}

int CellOfPixel(int u, int v)
{
    // Measured from the pixel's centre: (3, 4) gives sqrt(12.25 + 20.25) = 5.7, so cell 5, and the
    // far corner (1023, 1023) gives 1447, which is kMaxCell.
    const double du = u + 0.5;
    const double dv = v + 0.5;
    return int(std::floor(std::sqrt(du * du + dv * dv)));
}

namespace {

struct tPixel
{
    uint32_t distance4; // (2u + 1)^2 + (2v + 1)^2: four times the squared distance, exact
    int16_t u;
    int16_t v;
};

tTable* Build()
{
    auto* table = new tTable();
    std::vector<std::vector<tPixel>> rays(kRays);
    for (auto& r : rays)
        r.reserve(2 * kQuadrantSize + 512);
    for (int u = 0; u < kQuadrantSize; ++u) {
        for (int v = 0; v < kQuadrantSize; ++v) {
            const uint32_t d4 = uint32_t((2 * u + 1) * (2 * u + 1) + (2 * v + 1) * (2 * v + 1));
            rays[RayOfPixel(u, v)].push_back(tPixel{d4, int16_t(u), int16_t(v)});
        }
    }
    table->entries.reserve(size_t(kQuadrantSize) * kQuadrantSize);
    for (int i = 0; i < kRays; ++i) {
        auto& pixels = rays[i];
        std::sort(pixels.begin(), pixels.end(),
                  [](const tPixel& a, const tPixel& b) { return a.distance4 < b.distance4; });
        tRay& ray = table->rays[i];
        ray.firstU = pixels.front().u;
        ray.firstV = pixels.front().v;
        ray.firstCell = int16_t(CellOfPixel(ray.firstU, ray.firstV));
        ray.stepCount = int16_t(pixels.size() - 1);
        ray.firstEntry = uint32_t(table->entries.size());
        ray.minU = ray.maxU = ray.firstU;
        ray.minV = ray.maxV = ray.firstV;
        // Starting from the first pixel itself makes the first entry's move 0, 0.
        int lastU = ray.firstU;
        int lastV = ray.firstV;
        for (const tPixel& p : pixels) {
            const int du = p.u - lastU;
            const int dv = p.v - lastV;
            const uint32_t cell = uint32_t(CellOfPixel(p.u, p.v));
            table->entries.push_back(tEntry{int8_t(du), int8_t(dv), uint16_t(cell)});
            lastU = p.u;
            lastV = p.v;
            ray.minU = std::min(ray.minU, p.u);
            ray.maxU = std::max(ray.maxU, p.u);
            ray.minV = std::min(ray.minV, p.v);
            ray.maxV = std::max(ray.maxV, p.v);
        }
        const tEntry* e = table->entries.data() + ray.firstEntry;
        // Searches back from the far end. Cells 5, 8, 9, 9, 10 stop at index 1, because 8 - 5
        // exceeds one.
        int dense = ray.stepCount;
        while (dense > 0 && EntryCell(e[dense]) - EntryCell(e[dense - 1]) <= 1)
            --dense;
        ray.denseFrom = uint16_t(dense);
    }
    return table;
}

} // namespace

const tTable& Get()
{
    // Never freed: controllers may be destroyed during static destruction.
    static const tTable* table = Build();
    return *table;
}

} // namespace WalkTable
} // namespace Image
} // namespace RadarSDK
} // namespace Vesmar
