#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "PPITMTestSupport.h"

using namespace PPITMTest;
using Vesmar::RadarSDK::Image::tPPITMControllerImpl;

namespace {

// A 2048 x 2048 frame about (1024, 1024) painted with a sentinel, colours that
// reveal their index, trails untimed, 1 m per pixel.
class SpokeDrawing : public ::testing::Test
{
protected:
    static constexpr int kSize = 2048;
    SpokeDrawing()
        : frame(size_t(kSize) * kSize, kSentinel)
    {
        controller.SetColourLookUpTable(&colours);
        controller.SetFrameBuffer(frame.data(), kSize, kSize, nullptr, 1024, 1024);
        controller.SetRangeResolution(1.0f);
    }
    uint32_t& At(int64_t x, int64_t y) { return frame[size_t(y * kSize + x)]; }
    uint8_t Trail(int64_t x, int64_t y) { return Access::Trail(controller, x, y); }
    void Process(const t9174Spoke& s) { controller.Process(&s); }
    // Pixels of the frame that no longer hold the sentinel.
    std::set<std::pair<int64_t, int64_t>> Painted()
    {
        std::set<std::pair<int64_t, int64_t>> out;
        for (int64_t y = 0; y < kSize; ++y)
            for (int64_t x = 0; x < kSize; ++x)
                if (At(x, y) != kSentinel)
                    out.insert({x, y});
        return out;
    }
    // Values found on the ray of `angle` for cells 0..maxCell (-1: sentinel).
    std::map<int, std::set<int>> ValuesOnRay(uint32_t angle)
    {
        std::map<int, std::set<int>> out;
        for (const auto& p : RayPixels(angle, 1024, 1024)) {
            const uint32_t c = At(p.x, p.y);
            out[p.cell].insert(c == kSentinel ? -1 : int((c >> 8) & 0xFF));
        }
        return out;
    }
    bool RayUniformly(uint32_t angle, int value, int minCell = 0)
    {
        for (const auto& p : RayPixels(angle, 1024, 1024))
            if (p.cell >= minCell && p.cell <= 1000 && At(p.x, p.y) != tIndexColours::Colour(uint32_t(value)))
                return false;
        return true;
    }
    bool RayUntouched(uint32_t angle)
    {
        for (const auto& p : RayPixels(angle, 1024, 1024))
            if (At(p.x, p.y) != kSentinel)
                return false;
        return true;
    }

    tIndexColours colours;
    tPPITMControllerImpl controller;
    std::vector<uint32_t> frame;
};

TEST_F(SpokeDrawing, FirstRayAtAngleZero)
{
    Process(SpokeOfRange(0, 2048, 15));
    std::set<std::pair<int64_t, int64_t>> expected;
    for (int64_t y = 0; y <= 1023; ++y)
        expected.insert({1024, y});
    for (int64_t y = 0; y <= 534; ++y)
        expected.insert({1025, y});
    for (int64_t y = 0; y <= 208; ++y)
        expected.insert({1026, y});
    EXPECT_EQ(Painted(), expected);
    EXPECT_EQ(At(1024, 0), tIndexColours::Colour(15));
    EXPECT_EQ(Access::LastAngle(controller), 0);
}

struct tPlacement
{
    uint32_t angle;
    int64_t x, y; // first pixel
    int64_t dx, dy; // direction along the ray's straight run
};

TEST_F(SpokeDrawing, QuadrantPlacement)
{
    const tPlacement cases[] = {
        {1024, 1025, 1024, 1, 0},  // just below the centre line, to the right
        {1022, 1025, 1023, 1, 0},  // just above it
        {2046, 1024, 1024, 0, 1},  // the slot before 2048 paints (1024, 1024) downwards
        {2048, 1023, 1024, 0, 1},
        {3072, 1022, 1023, -1, 0},
        {4094, 1023, 1023, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        std::fill(frame.begin(), frame.end(), kSentinel);
        tPPITMControllerImpl fresh;
        fresh.SetColourLookUpTable(&colours);
        fresh.SetFrameBuffer(frame.data(), kSize, kSize, nullptr, 1024, 1024);
        fresh.SetRangeResolution(1.0f);
        const t9174Spoke s = SpokeOfRange(c.angle, 2048, 9);
        fresh.Process(&s);
        // Rays 0 and 511 run straight along the centre lines for their first
        // 489 pixels; further out they interleave with the neighbouring line.
        for (int64_t k = 0; k < 480; ++k)
            ASSERT_EQ(At(c.x + k * c.dx, c.y + k * c.dy), tIndexColours::Colour(9)) << k;
        const auto painted = Painted();
        EXPECT_EQ(painted.size(), RayPixels(c.angle, 1024, 1024).size());
    }
}

TEST_F(SpokeDrawing, FullRevolutionPaintsTheWholeSquare)
{
    for (uint32_t a = 0; a < 4096; a += 2)
        Process(SpokeOfRange(a, 2048, 4));
    EXPECT_EQ(std::count(frame.begin(), frame.end(), tIndexColours::Colour(4)), int64_t(kSize) * kSize);
}

TEST_F(SpokeDrawing, GapUpToSixtyFourSlotsIsFilledWithTheNewSpoke)
{
    Process(SpokeOfRange(0, 2048, 3));
    Process(SpokeOfRange(10, 2048, 9));
    EXPECT_TRUE(RayUniformly(0, 3));
    for (uint32_t a = 2; a <= 10; a += 2)
        EXPECT_TRUE(RayUniformly(a, 9)) << a;
    EXPECT_TRUE(RayUntouched(12));
    EXPECT_EQ(Access::LastAngle(controller), 10);

    // 128 units (64 slots) is still filled... (checked beyond cell 500: nearer
    // in, cells that earlier rays skipped still hold their peaks)
    Process(SpokeOfRange(138, 2048, 5));
    EXPECT_TRUE(RayUniformly(12, 5, 500));
    EXPECT_TRUE(RayUniformly(138, 5, 500));
    // ...but 65 slots draws the spoke in its own slot only.
    Process(SpokeOfRange(268, 2048, 6));
    EXPECT_TRUE(RayUntouched(140));
    EXPECT_TRUE(RayUntouched(266));
    EXPECT_TRUE(RayUniformly(268, 6, 500));
    EXPECT_EQ(Access::LastAngle(controller), 268);
}

TEST_F(SpokeDrawing, LargeGapDrawsOnlyTheOwnSlot)
{
    Process(SpokeOfRange(0, 2048, 3));
    Process(SpokeOfRange(200, 2048, 7));
    EXPECT_TRUE(RayUntouched(198));
    EXPECT_TRUE(RayUntouched(2));
    EXPECT_TRUE(RayUniformly(200, 7));
}

TEST_F(SpokeDrawing, SameSlotMergesIntoTheNextDrawnRay)
{
    Process(SpokeOfRange(10, 2048, 5));
    Process(SpokeOfRange(10, 2048, 12)); // merged, not drawn
    EXPECT_TRUE(RayUniformly(10, 5));
    Process(SpokeOfRange(11, 2048, 15)); // one unit ahead: neither drawn nor merged
    EXPECT_TRUE(RayUntouched(12));
    Process(SpokeOfRange(12, 2048, 2));
    EXPECT_TRUE(RayUniformly(12, 12));
    // The merge was consumed where the walk passed (near the centre the next
    // ray also meets cells this one skipped, which still hold the merge).
    Process(SpokeOfRange(14, 2048, 2));
    EXPECT_TRUE(RayUniformly(14, 2, 500));
}

// Both columns beside the vertical axis belong to ray 0 (mirrored for the
// upper left quadrant), drawn in consecutive slots 4094 and 0, and each holds
// one pixel of every cell near the centre, where few rays reach: those cells
// hold the peaks of many spokes. The first of the two walks leaves them to the
// second, so both columns show them and no axis is drawn darker than the
// picture beside it; the second walk then empties them as usual.
TEST_F(SpokeDrawing, HeldPeaksReachBothAxisRays)
{
    Process(SpokeOfRange(4090, 2048, 12)); // ray 2: its first cell lies beyond 150
    Process(SpokeOfRange(4092, 2048, 12)); // ray 1: first cell 244
    Process(SpokeOfRange(4094, 2048, 3)); // ray 0, column 1023
    Process(SpokeOfRange(0, 2048, 3)); // ray 0, column 1024
    for (int64_t v = 0; v <= 150; ++v) {
        SCOPED_TRACE(v);
        EXPECT_EQ(At(1023, 1023 - v), tIndexColours::Colour(12));
        EXPECT_EQ(At(1024, 1023 - v), tIndexColours::Colour(12));
    }
    // Further out the two rays before took their own peaks: both columns show
    // only their own spoke.
    EXPECT_EQ(At(1023, 1023 - 600), tIndexColours::Colour(3));
    EXPECT_EQ(At(1024, 1023 - 600), tIndexColours::Colour(3));
    // The second walk emptied the held peaks: the next ray that reaches those
    // cells (the diagonal) shows only its own spoke.
    Process(SpokeOfRange(2, 2048, 5));
    for (int slot = 4; slot <= 510; slot += 2)
        Process(SpokeOfRange(uint32_t(slot), 2048, 5));
    EXPECT_EQ(At(1025, 1022), tIndexColours::Colour(5));
}

// The same holds on the horizontal axis: slots 1022 and 1024 both walk ray 511.
TEST_F(SpokeDrawing, HeldPeaksReachBothHorizontalAxisRays)
{
    Process(SpokeOfRange(1018, 2048, 12));
    Process(SpokeOfRange(1020, 2048, 12));
    Process(SpokeOfRange(1022, 2048, 3)); // ray 511, row 1023
    Process(SpokeOfRange(1024, 2048, 3)); // ray 511, row 1024
    for (int64_t u = 1; u <= 150; ++u) {
        SCOPED_TRACE(u);
        EXPECT_EQ(At(1024 + u, 1023), tIndexColours::Colour(12));
        EXPECT_EQ(At(1024 + u, 1024), tIndexColours::Colour(12));
    }
}

TEST_F(SpokeDrawing, SpokeBehindIsMergedNotDrawn)
{
    Process(SpokeOfRange(100, 2048, 3));
    Process(SpokeOfRange(90, 2048, 11));
    EXPECT_TRUE(RayUntouched(90));
    EXPECT_EQ(Access::LastAngle(controller), 100);
    Process(SpokeOfRange(102, 2048, 1));
    EXPECT_TRUE(RayUniformly(102, 11));
}

// The error accumulator of the resampling, written out as a reference.
std::vector<int> ReferenceCells(const std::vector<int>& samples, int cells)
{
    const long long n = static_cast<long long>(samples.size());
    std::vector<int> out;
    long long s = 0;
    size_t k = 0;
    for (int i = 0; i < cells; ++i) {
        int m = 0;
        if (s < n) {
            while (s < n) {
                m = std::max(m, samples[k]);
                ++k;
                s += cells;
            }
        } else {
            m = k > 0 ? samples[k - 1] : 0;
        }
        out.push_back(m);
        s -= n;
    }
    return out;
}

struct tResampleCase
{
    uint32_t rangeMetres; // multiplier with factor 500
    float resolution;
    uint32_t samples;
    int cells, valid, bound;
};

class Resampling : public SpokeDrawing, public ::testing::WithParamInterface<tResampleCase>
{
};

// Cells up to `valid` show the resampled spoke; the margin up to `bound` is
// erased (colour 0, trail 0); cells from `bound` on are untouched.
TEST_P(Resampling, CellsMarginAndUntouchedBeyond)
{
    const tResampleCase c = GetParam();
    controller.SetRangeResolution(c.resolution);
    controller.SetTrailsTime(-1); // trails shown at once, no decay
    // Old trails of 0x99 everywhere on the ray tell erased from drawn-as-0.
    // Ray 511 runs along the centre line and meets every cell from 1 on.
    const uint32_t angle = 1024;
    for (const auto& p : RayPixels(angle, 1024, 1024))
        Access::Trail(controller, p.x, p.y) = 0x99;
    t9174Spoke s = MakeSpoke(angle, c.samples, 500, c.rangeMetres);
    std::vector<int> samples;
    for (uint32_t i = 0; i < c.samples; ++i) {
        const int v = int((i * 7 + i / 13) % 16);
        SetSample(s, i, unsigned(v));
        samples.push_back(v);
    }
    Process(s);
    const std::vector<int> expected = ReferenceCells(samples, c.cells);
    ASSERT_GE(c.valid, 0);
    for (const auto& p : RayPixels(angle, 1024, 1024)) {
        SCOPED_TRACE(p.cell);
        const uint8_t trail = Trail(p.x, p.y);
        if (p.cell >= c.bound) {
            ASSERT_EQ(At(p.x, p.y), kSentinel);
            ASSERT_EQ(trail, 0x99);
        } else if (p.cell > c.valid) {
            ASSERT_EQ(At(p.x, p.y), tIndexColours::Colour(0));
            ASSERT_EQ(trail, 0);
        } else {
            const int v = p.cell < c.valid ? expected[size_t(p.cell)] : 0;
            const int level = v >= 7 ? std::max(9, v) : 9;
            ASSERT_EQ(trail, level * 16 + v);
            ASSERT_EQ(At(p.x, p.y), tIndexColours::Colour(uint32_t(level * 16 + v)));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Resampling,
                         ::testing::Values(tResampleCase{100, 1.0f, 1024, 100, 100, 150},
                                           tResampleCase{2000, 1.0f, 1024, 2000, 1998, 2048},
                                           tResampleCase{1448, 1.0f, 1024, 1448, 1448, 1498},
                                           tResampleCase{1500, 2.0f, 701, 750, 750, 800},
                                           tResampleCase{333, 0.25f, 1024, 1332, 1332, 1382},
                                           tResampleCase{0, 1.0f, 1024, 0, 0, 50},
                                           tResampleCase{700, 1.0f, 0, 700, 700, 750}));

// Pixels at cells from the end of the margin on are never touched, the first
// pixel of a ray included: ray 256 starts at cell 230, beyond a 100 m spoke's
// margin (cells 101-149), and keeps its old colour.
TEST_F(SpokeDrawing, RayStartingBeyondTheMarginIsLeftAlone)
{
    Process(SpokeOfRange(512, 100, 9));
    const auto ray = RayPixels(512, 1024, 1024);
    ASSERT_EQ(ray.front().cell, 230);
    EXPECT_EQ(ray.front().x, 1024 + 163);
    EXPECT_EQ(ray.front().y, 1023 - 162);
    EXPECT_TRUE(RayUntouched(512));
}

struct tOrientationCase
{
    bool headUp;
    uint32_t offset, heading, azimuth;
    bool headingInvalid;
    uint32_t drawnAt;
};

TEST_F(SpokeDrawing, HeadingAndOrientationOffset)
{
    const tOrientationCase cases[] = {
        {false, 0, 1024, 0, false, 1024},
        {true, 0, 1024, 0, false, 0},
        {false, 0, 1024, 0, true, 0},       // invalid heading reads as 0
        {true, 100, 0, 50, false, 4046},    // offset subtracted modulo 4096
        {true, 0, 0, 4096 + 100, false, 100}, // bit 12 of the azimuth ignored
        {false, 0, 4000, 200, false, 104},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.drawnAt);
        std::fill(frame.begin(), frame.end(), kSentinel);
        tPPITMControllerImpl fresh;
        fresh.SetColourLookUpTable(&colours);
        fresh.SetFrameBuffer(frame.data(), kSize, kSize, nullptr, 1024, 1024);
        fresh.SetOrientation(c.headUp, c.offset);
        t9174Spoke s = MakeSpoke(c.azimuth, 1024, 500, 2048, c.heading, c.headingInvalid);
        FillSamples(s, 8);
        fresh.Process(&s);
        EXPECT_EQ(Access::LastAngle(fresh), int(c.drawnAt));
        EXPECT_TRUE(RayUniformly(c.drawnAt, 8));
    }
}

TEST_F(SpokeDrawing, ColourTableIsCopiedAndFrameTableIgnored)
{
    tIndexColours other;
    controller.SetFrameBuffer(frame.data(), kSize, kSize, &other, 1024, 1024);
    controller.ClearImage();
    EXPECT_EQ(frame[12345], tIndexColours::Colour(0));
    class tBlack : public Vesmar::RadarSDK::tRadarColourLookUpTable
    {
    public:
        explicit tBlack(uint32_t* t) { SetLookUpTablePointer(t); }
    };
    std::vector<uint32_t> table(256, 0xFF000000u);
    tBlack black(table.data());
    controller.SetColourLookUpTable(&black);
    table[0] = 0x12345678u; // later changes of the caller's table do not count
    controller.ClearImage();
    EXPECT_EQ(std::count(frame.begin(), frame.end(), 0xFF000000u), int64_t(kSize) * kSize);
    // Tables without entries are ignored.
    controller.SetColourLookUpTable(nullptr);
    controller.SetColourLookUpTable(&colours);
    Vesmar::RadarSDK::tRadarColourLookUpTable empty;
    controller.SetColourLookUpTable(&empty);
    controller.ClearImage();
    EXPECT_EQ(frame[0], tIndexColours::Colour(0));
}

} // namespace
