/*
 * Checks that shifting and scaling move the picture and the trail raster to the right places.
 * Rasters are filled with values that depend on position, moved by the controller, and compared
 * with the value expected from the source position. The frame belongs to the test and is changed
 * in place through the pointer given to SetFrameBuffer, while trails and peaks live in the
 * controller and are reached through Access. Vacated pixels take colour entry 0 and vacated trails
 * become 0, so tests that compare pixels set the colour table and frame first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "PPITMTestSupport.h"

using namespace PPITMTest;
using Vesmar::RadarSDK::Image::tPPITMControllerImpl;

namespace {

// Pixel (x, y) of a pattern that tells every position apart.
uint32_t Pattern(int64_t x, int64_t y)
{
    // The two factors are distinct primes larger than any coordinate used, so no two positions
    // share a value; the largest, at (2047, 2047), is 230590457 and fits 32 bits.
    return uint32_t(x * 7919 + y * 104729 + 1);
}

// A straightforward reference: each destination pixel looks up its source.
std::vector<uint32_t> ReferenceShift(const std::vector<uint32_t>& src, int64_t w, int64_t h, int64_t dx, int64_t dy,
                                     uint32_t fill)
{
    std::vector<uint32_t> out(src.size(), fill);
    for (int64_t y = 0; y < h; ++y)
        for (int64_t x = 0; x < w; ++x) {
            // With dx = 5, column 7 reads column 2, while column 2 would read -3 and keeps the
            // fill. The 64-bit type lets x minus the smallest int be formed without overflow.
            const int64_t sx = x - dx, sy = y - dy;
            if (sx >= 0 && sx < w && sy >= 0 && sy < h)
                out[size_t(y * w + x)] = src[size_t(sy * w + sx)];
        }
    return out;
}

struct tShiftCase
{
    unsigned w, h;
    int dx, dy;
};

TEST(ShiftImage, MatchesReferenceIncludingWholeFrameAndNoCarryOver)
{
    // A shift of (-36, 22) on 37 x 23 leaves one pixel, (36, 0) moved to (0, 22); 37 or -23 leaves
    // none. The int limits catch arithmetic that overflows when a shift is negated or added to a
    // coordinate.
    const tShiftCase cases[] = {
        {37, 23, 0, 0},   {37, 23, 5, 0},   {37, 23, -5, 0},      {37, 23, 0, 4},          {37, 23, 0, -4},
        {37, 23, 3, -2},  {37, 23, -36, 22}, {37, 23, 37, 0},     {37, 23, 0, -23},        {37, 23, -1000, 3},
        {1, 1, 0, 1},     {5, 1, 2, 0},     {1, 9, 0, -8},        {37, 23, std::numeric_limits<int>::min(), 0},
        {37, 23, 1, std::numeric_limits<int>::max()},
    };
    tIndexColours colours;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " by " << c.dx << "," << c.dy);
        std::vector<uint32_t> frame(size_t(c.w) * c.h);
        for (unsigned y = 0; y < c.h; ++y)
            for (unsigned x = 0; x < c.w; ++x)
                frame[size_t(y) * c.w + x] = Pattern(x, y);
        // Worked out before the shift, because ShiftImage overwrites the frame it reads from.
        const auto expected = ReferenceShift(frame, c.w, c.h, c.dx, c.dy, tIndexColours::Colour(0));
        tPPITMControllerImpl controller;
        controller.SetColourLookUpTable(&colours);
        controller.SetFrameBuffer(frame.data(), c.w, c.h, nullptr, c.w / 2, c.h / 2);
        controller.ShiftImage(c.dx, c.dy);
        EXPECT_EQ(frame, expected);
    }
}

TEST(ShiftTrails, MovesTheTrailRaster)
{
    tPPITMControllerImpl controller;
    auto trail = [&](int x, int y) -> uint8_t& { return Access::Trail(controller, x, y); };
    // The values run from 1 to 251, so a zero found later can only mark a vacated place.
    for (int y = 0; y < 2048; ++y)
        for (int x = 0; x < 2048; ++x)
            trail(x, y) = uint8_t((x + 7 * y) % 251 + 1);
    const uint8_t moved = trail(10, 10);
    controller.ShiftTrails(3, -2);
    EXPECT_EQ(trail(13, 8), moved);
    // The last column of row 0 comes from (2047 - 3, 0 + 2) = (2044, 2).
    EXPECT_EQ(trail(2047, 0), uint8_t((2044 + 7 * 2) % 251 + 1));
    for (int x = 0; x < 2048; ++x) {
        ASSERT_EQ(trail(x, 2046), 0);
        ASSERT_EQ(trail(x, 2047), 0);
    }
    for (int y = 0; y < 2048; ++y)
        for (int x = 0; x < 3; ++x)
            ASSERT_EQ(trail(x, y), 0);
    EXPECT_NE(trail(3, 0), 0);
    controller.ShiftTrails(-2048, 0);
    for (int y = 0; y < 2048; y += 11)
        for (int x = 0; x < 2048; x += 7)
            ASSERT_EQ(trail(x, y), 0);
    // Without a frame buffer the image operations leave pixels alone.
    controller.ShiftImage(1, 1);
}

class ScaleImage : public ::testing::Test
{
protected:
    ScaleImage()
        : frame(2048u * 2048u)
    {
        for (int64_t y = 0; y < 2048; ++y)
            for (int64_t x = 0; x < 2048; ++x)
                frame[size_t(y * 2048 + x)] = Pattern(x, y);
        controller.SetColourLookUpTable(&colours);
        // The controller works on this storage directly, so the vector must not be resized while a
        // test runs.
        controller.SetFrameBuffer(frame.data(), 2048, 2048, nullptr, 1024, 1024);
    }
    uint32_t At(int64_t x, int64_t y) const { return frame[size_t(y * 2048 + x)]; }
    tIndexColours colours;
    tPPITMControllerImpl controller;
    std::vector<uint32_t> frame;
};

TEST_F(ScaleImage, EnlargesAboutTheCentre)
{
    // A target x reads 1024 + (x - 1024) / 2: 1030 reads 1027, 0 reads 512, and 2047 gives 1535.5,
    // cut to 1535.
    controller.ScaleImage(2.0f);
    EXPECT_EQ(At(1024, 1024), Pattern(1024, 1024));
    EXPECT_EQ(At(1030, 1024), Pattern(1027, 1024));
    EXPECT_EQ(At(0, 0), Pattern(512, 512));
    EXPECT_EQ(At(2047, 2047), Pattern(1535, 1535));
}

TEST_F(ScaleImage, FactorOneKeepsEveryPixelAndStillEmptiesThePeaks)
{
    const std::vector<uint32_t> before = frame;
    Access::Peak(controller)[7] = 9;
    controller.ScaleImage(1.0f);
    EXPECT_EQ(frame, before);
    EXPECT_EQ(Access::Peak(controller)[7], 0);
}

TEST_F(ScaleImage, ShrinksAndFillsTheBorder)
{
    // Sources now lie two apart: row 512 reads row 0 and row 1535 reads 2046, but rows 511 and
    // 1536 would read -2 and 2048, outside the frame.
    controller.ScaleImage(0.5f);
    const uint32_t fill = tIndexColours::Colour(0);
    for (int64_t x = 0; x < 2048; x += 97) {
        EXPECT_EQ(At(x, 511), fill);
        EXPECT_EQ(At(x, 1536), fill);
    }
    EXPECT_EQ(At(1024, 512), Pattern(1024, 0));
    EXPECT_EQ(At(1024, 1535), Pattern(1024, 2046));
    EXPECT_EQ(At(511, 1024), fill);
    EXPECT_EQ(At(512, 1024), Pattern(0, 1024));
}

TEST_F(ScaleImage, OutOfRangeOrNaNFactorsClearAndEmptyThePeaks)
{
    // NaN compares false with both limits, so a plain test for too small or too large would let it
    // through.
    const float factors[] = {0.005f, 150.0f, std::nanf(""), std::numeric_limits<float>::infinity()};
    for (float f : factors) {
        SCOPED_TRACE(f);
        // Repainted for each factor, so the clearing done for the one before cannot satisfy the
        // count.
        std::fill(frame.begin(), frame.end(), kSentinel);
        Access::Peak(controller)[7] = 9;
        controller.ScaleImage(f);
        EXPECT_EQ(std::count(frame.begin(), frame.end(), tIndexColours::Colour(0)), 2048 * 2048);
        EXPECT_EQ(Access::Peak(controller)[7], 0);
    }
    // Scaling without a frame still empties the peaks.
    tPPITMControllerImpl bare;
    Access::Peak(bare)[3] = 5;
    bare.ScaleImage(1.0f);
    EXPECT_EQ(Access::Peak(bare)[3], 0);
}

TEST(ScaleTrails, ScalesAboutTheCentreAndClearsOutOfRange)
{
    tPPITMControllerImpl controller;
    // No frame buffer is given here, so the centre that scaling works about is set on its own.
    controller.SetCentre(1024, 1024);
    auto trail = [&](int x, int y) -> uint8_t& { return Access::Trail(controller, x, y); };
    for (int y = 0; y < 2048; ++y)
        for (int x = 0; x < 2048; ++x)
            trail(x, y) = uint8_t((x + 3 * y) % 255 + 1);
    Access::Peak(controller)[5] = 4;
    controller.ScaleTrails(2.0f);
    EXPECT_EQ(trail(1030, 1024), uint8_t((1027 + 3 * 1024) % 255 + 1));
    EXPECT_EQ(trail(0, 2047), uint8_t((512 + 3 * 1535) % 255 + 1));
    EXPECT_EQ(Access::Peak(controller)[5], 4); // trails leave the peaks alone
    controller.ScaleTrails(0.5f);
    // At half size row 511 would read row 1024 - 2 * 513 = -2, so it is emptied.
    EXPECT_EQ(trail(1024, 511), 0);
    controller.ScaleTrails(150.0f);
    for (int y = 0; y < 2048; y += 13)
        for (int x = 0; x < 2048; x += 5)
            ASSERT_EQ(trail(x, y), 0);
}

} // namespace
