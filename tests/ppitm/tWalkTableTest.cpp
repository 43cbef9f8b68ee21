/*
 * Checks the table that cuts a 1024 by 1024 pixel quadrant into rays running outward from its
 * corner. The table stores moves, not positions, so a test starts at a ray's first pixel and adds
 * up the moves entry by entry. Known rows and the two rule functions, RayOfPixel and CellOfPixel,
 * supply the expected values, and the full walk shows that table and rules agree on each pixel.
 * The last test has two threads ask for the table at once and compares what they got.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include <QRVPPITM/tPPITMControllerImpl.h>

#include "tWalkTable.h"

namespace W = Vesmar::RadarSDK::Image::WalkTable;

namespace {

// Expected start and length of one ray. The step count leaves out the first pixel, so 1767 steps
// take 1768 entries.
struct tTellingRow
{
    int ray, firstU, firstV, firstCell, steps;
};

TEST(WalkTable, TellingRows)
{
    const W::tTable& t = W::Get();
    const tTellingRow rows[] = {
        {0, 0, 0, 0, 1767},
        {1, 1, 244, 244, 1525},
        {255, 1, 1, 2, 3734},
        {256, 163, 162, 230, 2711},
        {511, 1, 0, 1, 1766},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.ray);
        const W::tRay& ray = t.rays[r.ray];
        EXPECT_EQ(ray.firstU, r.firstU);
        EXPECT_EQ(ray.firstV, r.firstV);
        EXPECT_EQ(ray.firstCell, r.firstCell);
        EXPECT_EQ(ray.stepCount, r.steps);
    }
    // Ray 255 ends in the far corner.
    const W::tRay& diagonal = t.rays[255];
    int u = diagonal.firstU, v = diagonal.firstV;
    // Entry 0 holds a zero move for the first pixel, so the sum starts at entry 1.
    for (int k = 1; k <= diagonal.stepCount; ++k) {
        u += W::EntryDu(t.entries[diagonal.firstEntry + k]);
        v += W::EntryDv(t.entries[diagonal.firstEntry + k]);
    }
    EXPECT_EQ(u, 1023);
    EXPECT_EQ(v, 1023);
    EXPECT_EQ(W::EntryCell(t.entries[diagonal.firstEntry + diagonal.stepCount]), 1447);
}

// Walks every ray and checks it against the rule pixel by pixel: each quadrant
// pixel lies on exactly one ray, the ray the rule names, with the rule's cell,
// in strictly increasing distance; steps stay within a signed byte (at most 42).
TEST(WalkTable, EveryPixelOnceOnItsRayInRangeOrder)
{
    const W::tTable& t = W::Get();
    std::vector<int> seen(1024 * 1024, 0);
    size_t steps = 0;
    int maxMove = 0, maxCellStep = 0;
    for (int i = 0; i < W::kRays; ++i) {
        const W::tRay& ray = t.rays[i];
        int u = ray.firstU, v = ray.firstV, cell = ray.firstCell;
        long long lastDistance = -1;
        ASSERT_EQ(W::EntryDu(t.entries[ray.firstEntry]), 0);
        ASSERT_EQ(W::EntryDv(t.entries[ray.firstEntry]), 0);
        for (int k = 0; k <= ray.stepCount; ++k) {
            const W::tEntry& e = t.entries[ray.firstEntry + k];
            if (k > 0) {
                u += W::EntryDu(e);
                v += W::EntryDv(e);
                const int dcell = W::EntryCell(e) - cell;
                ASSERT_GE(dcell, 0) << "ray " << i << " step " << k;
                cell = W::EntryCell(e);
                maxMove = std::max({maxMove, std::abs(W::EntryDu(e)), std::abs(W::EntryDv(e))});
                maxCellStep = std::max(maxCellStep, dcell);
                ++steps;
            }
            // Has to come before seen is indexed, since a position outside the quadrant could
            // write past the vector.
            ASSERT_TRUE(u >= 0 && u < 1024 && v >= 0 && v < 1024) << "ray " << i;
            ASSERT_EQ(W::RayOfPixel(u, v), i) << u << "," << v;
            ASSERT_EQ(cell, W::CellOfPixel(u, v)) << u << "," << v;
            // Four times the squared distance of the pixel's centre, which keeps the comparison in
            // whole numbers; pixel (0, 0) gives 2.
            const long long d = (2LL * u + 1) * (2LL * u + 1) + (2LL * v + 1) * (2LL * v + 1);
            ASSERT_GT(d, lastDistance) << "ray " << i << " not in strictly increasing range";
            lastDistance = d;
            ++seen[size_t(u) * 1024 + size_t(v)];
        }
    }
    for (size_t p = 0; p < seen.size(); ++p)
        ASSERT_EQ(seen[p], 1) << "pixel u=" << p / 1024 << " v=" << p % 1024;
    // The 1024 * 1024 pixels less the 512 first pixels, which are reached without a step.
    EXPECT_EQ(steps, 1048064u);
    EXPECT_LE(maxMove, 42);
    EXPECT_LE(maxCellStep, 42);
}

TEST(WalkTable, RuleAtTheSpecialLines)
{
    EXPECT_EQ(W::RayOfPixel(0, 700), 0);
    EXPECT_EQ(W::RayOfPixel(5, 0), 511);
    EXPECT_EQ(W::RayOfPixel(300, 300), 255);
    // One pixel off the diagonal, with u the larger, already belongs to the next ray.
    EXPECT_EQ(W::RayOfPixel(163, 162), 256);
    EXPECT_EQ(W::CellOfPixel(0, 0), 0);
    EXPECT_EQ(W::CellOfPixel(1023, 1023), 1447);
}

// Controllers created on two threads at once share one table, built once.
TEST(WalkTable, ConcurrentFirstUseGivesOneTable)
{
    const W::tTable* seen[2] = {nullptr, nullptr};
    std::thread a([&] {
        Vesmar::RadarSDK::Image::tPPITMControllerImpl c;
        seen[0] = &W::Get();
    });
    std::thread b([&] {
        Vesmar::RadarSDK::Image::tPPITMControllerImpl c;
        seen[1] = &W::Get();
    });
    a.join();
    b.join();
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(seen[0]->entries.size(), 1024u * 1024u);
}

} // namespace
