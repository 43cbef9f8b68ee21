#include <gtest/gtest.h>

#include <limits>

#include "PPITMTestSupport.h"

using namespace PPITMTest;
using Vesmar::RadarSDK::Image::tPPITMControllerImpl;

namespace {

constexpr uint32_t kGuard = 0x5A5A5A5Au;
constexpr size_t kGuardPixels = 4096;

// A frame with guard pixels on both sides: the library must write neither
// (the sanitizer build also catches any stray access directly).
struct tGuardedFrame
{
    tGuardedFrame(unsigned w, unsigned h)
        : width(w)
        , height(h)
        , storage(size_t(w) * h + 2 * kGuardPixels, kGuard)
    {
        std::fill(Pixels(), Pixels() + size_t(w) * h, kSentinel);
    }
    uint32_t* Pixels() { return storage.data() + kGuardPixels; }
    bool GuardsIntact() const
    {
        for (size_t i = 0; i < kGuardPixels; ++i)
            if (storage[i] != kGuard || storage[storage.size() - 1 - i] != kGuard)
                return false;
        return true;
    }
    unsigned width, height;
    std::vector<uint32_t> storage;
};

struct tBoundsCase
{
    unsigned w, h, cx, cy;
};

// Full revolutions with gap filling, trails, shifting and scaling for odd
// frame sizes and centres on and far beyond the edges.
TEST(FrameBounds, NothingOutsideTheBuffers)
{
    const unsigned huge = std::numeric_limits<unsigned>::max();
    const tBoundsCase cases[] = {
        {1, 1, 0, 0},        {1, 1, 1, 1},       {3, 1000, 1, 500},    {2047, 5, 1023, 2},
        {333, 211, 0, 211},  {333, 211, 333, 0}, {64, 64, huge, huge}, {64, 64, huge, 10},
        {100, 100, 2000, 50}, {2048, 2048, 0, 2048}, {2049, 2049, 1024, 1024}, {4000, 300, 3000, 150},
        {300, 4000, 150, 2100}, {0, 0, 0, 0},   {5, 0, 2, 0},
    };
    tIndexColours colours;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " about " << c.cx << "," << c.cy);
        tGuardedFrame frame(c.w, c.h);
        tFakeClock clock;
        tPPITMControllerImpl controller(&tFakeClock::Read, &clock);
        controller.SetColourLookUpTable(&colours);
        controller.SetTrailsTime(20);
        controller.SetFrameBuffer(frame.Pixels(), c.w, c.h, nullptr, c.cx, c.cy);
        controller.SetRangeResolution(0.5f);
        for (uint32_t a = 0; a < 4096 + 600; a += 37) {
            clock.now_ms += 50;
            t9174Spoke s = SpokeOfRange(a & 4095, 2000, 0);
            for (unsigned i = 0; i < 1024; ++i)
                SetSample(s, i, (i * 5 + a) % 16);
            controller.Process(&s);
        }
        controller.ShiftImage(3, -7);
        controller.ShiftTrails(-2000, 5);
        controller.ScaleImage(1.7f);
        controller.ScaleTrails(0.3f);
        controller.SetCentre(c.cx / 2, huge - c.cy);
        const t9174Spoke s = SpokeOfRange(100, 2000, 15);
        controller.Process(&s);
        controller.ClearImage();
        EXPECT_TRUE(frame.GuardsIntact());
    }
}

// Frames beyond 2048 pixels: drawing keeps to the top-left 2048 x 2048 part,
// while clearing covers the whole frame.
TEST(FrameBounds, LargeFrameDrawsOnlyIntoTheTrailCoveredPart)
{
    const unsigned w = 3000, h = 2100;
    std::vector<uint32_t> frame(size_t(w) * h, kSentinel);
    tIndexColours colours;
    tPPITMControllerImpl controller;
    controller.SetColourLookUpTable(&colours);
    controller.SetFrameBuffer(frame.data(), w, h, nullptr, 2000, 1500);
    for (uint32_t a = 0; a < 4096; a += 2) {
        const t9174Spoke s = SpokeOfRange(a, 2048, 6);
        controller.Process(&s);
    }
    auto at = [&](size_t x, size_t y) { return frame[y * w + x]; };
    EXPECT_EQ(at(2047, 1500), tIndexColours::Colour(6));
    EXPECT_EQ(at(2040, 1600), tIndexColours::Colour(6));
    EXPECT_EQ(at(976, 476), tIndexColours::Colour(6));
    for (size_t y = 0; y < h; ++y)
        for (size_t x = 2048; x < w; ++x)
            ASSERT_EQ(at(x, y), kSentinel);
    for (size_t x = 0; x < w; ++x)
        ASSERT_EQ(at(x, 2048), kSentinel);
    controller.ClearImage();
    EXPECT_EQ(std::count(frame.begin(), frame.end(), tIndexColours::Colour(0)), int64_t(w) * h);
}

// Frames narrower than 2048 keep each pixel's trail at the same (x, y) of the
// trail raster, so shifting the trails moves them with the picture.
TEST(FrameBounds, NarrowFrameTrailsFollowShiftTrails)
{
    const unsigned w = 600, h = 600;
    std::vector<uint32_t> frame(size_t(w) * h, kSentinel);
    tIndexColours colours;
    tPPITMControllerImpl controller;
    controller.SetColourLookUpTable(&colours);
    controller.SetTrailsTime(-1);
    controller.SetFrameBuffer(frame.data(), w, h, nullptr, 300, 300);
    // A strong echo along the first ray leaves a trail of level 12.
    t9174Spoke s = SpokeOfRange(1024, 200, 12);
    controller.Process(&s);
    const auto ray = RayPixels(1024, 300, 300);
    ASSERT_EQ(Access::Trail(controller, ray[5].x, ray[5].y), 0xCC);
    controller.ShiftTrails(0, 10);
    // Redraw the same ray ten rows lower with no echo: the moved trail shows.
    // (A spoke half a turn away resets the gap logic without drawing, the
    // next one lands a slot short and the third draws angle 1024 again.)
    controller.SetCentre(300, 310);
    for (uint32_t a : {3072u, 1024u, 1024u}) {
        s = SpokeOfRange(a, 200, 0);
        controller.Process(&s);
    }
    const auto lower = RayPixels(1024, 300, 310);
    EXPECT_EQ(frame[size_t(lower[5].y * w + lower[5].x)], tIndexColours::Colour(0xC0));
}

} // namespace
