#include <gtest/gtest.h>

#include "PPITMTestSupport.h"
#include "tTrailRule.h"

using namespace PPITMTest;
using Vesmar::RadarSDK::Image::tPPITMControllerImpl;
namespace TR = Vesmar::RadarSDK::Image::TrailRule;

namespace {

struct tRuleCase
{
    uint32_t old, sample;
    bool on;
    uint32_t decay, expected;
};

TEST(TrailRule, Cases)
{
    const tRuleCase cases[] = {
        {0x00, 9, true, 0, 0x99},  // a strong sample starts a trail at its strength
        {0x99, 0, true, 1, 0x80},  // no echo: the trail fades by the decay level
        {0xF5, 3, true, 0, 0xE3},  // level 15 counts as 14 after its revolution
        {0x80, 6, true, 0, 0x86},  // weak samples show but do not refresh
        {0x50, 7, true, 2, 0x77},  // 7 is the weakest refreshing sample
        {0x3F, 15, true, 3, 0xFF}, // 15 sets level 15 for this revolution
        {0xAB, 12, false, 0, 0x0C}, // trails off: the bare sample
        {0x20, 0, true, 3, 0x00},  // decay never goes below level 0
        {0xE0, 8, true, 3, 0xB8},  // faded trail stronger than the sample wins
        {0xAB, 12, false, 3, 0x0C}, // decay is ignored when trails are off
    };
    for (const auto& c : cases) {
        const uint32_t index = c.old | c.sample << 8 | (c.on ? TR::kTrailsOnBit : 0) | c.decay << TR::kDecayShift;
        EXPECT_EQ(TR::Apply(index), c.expected) << std::hex << "old " << c.old << " s " << c.sample;
    }
}

// A controller with a driven clock, a frame and spokes that walk the quadrants.
class RevolutionClock : public ::testing::Test
{
protected:
    RevolutionClock()
        : controller(&tFakeClock::Read, &clock)
        , frame(64 * 64, kSentinel)
    {
        controller.SetFrameBuffer(frame.data(), 64, 64, nullptr, 32, 32);
    }
    void Spoke(uint32_t azimuth)
    {
        const t9174Spoke s = SpokeOfRange(azimuth, 10, 0);
        controller.Process(&s);
    }
    // One revolution's quadrants, ending as the next revolution starts.
    void Revolution(uint32_t ms)
    {
        Spoke(1024);
        Spoke(2048);
        Spoke(3072);
        clock.now_ms += ms;
        Spoke(0);
    }
    uint32_t Decay() const { return (Access::TrailState(controller) & TR::kDecayMask) >> TR::kDecayShift; }

    tFakeClock clock;
    tPPITMControllerImpl controller;
    std::vector<uint32_t> frame;
};

TEST_F(RevolutionClock, ThirtySecondsRemovesOneLevelPerRevolutionWithCarry)
{
    controller.SetTrailsTime(30);
    EXPECT_FLOAT_EQ(Access::DecayRate(controller), 0.00045f);
    // The first boundary measures from the clock's origin and drops the trails.
    Spoke(0);
    EXPECT_FALSE(controller.GetTrailsOn());
    for (int rev = 1; rev <= 7; ++rev) {
        Revolution(2500);
        SCOPED_TRACE(rev);
        EXPECT_TRUE(controller.GetTrailsOn());
        EXPECT_EQ(Decay(), 1u);
        EXPECT_NEAR(Access::DecayCarry(controller), 0.125f * rev, 1e-4);
    }
    Revolution(2500);
    EXPECT_EQ(Decay(), 2u);
    EXPECT_NEAR(Access::DecayCarry(controller), 0.0f, 1e-4);
}

TEST_F(RevolutionClock, LongPauseDropsTrailsForOneRevolution)
{
    controller.SetTrailsTime(15);
    Spoke(0);
    Revolution(1000);
    ASSERT_TRUE(controller.GetTrailsOn());
    Revolution(20000); // 18 levels fell due
    EXPECT_FALSE(controller.GetTrailsOn());
    EXPECT_EQ(Decay(), 0u);
    EXPECT_EQ(Access::DecayCarry(controller), 0.0f);
    Spoke(1024);
    EXPECT_FALSE(controller.GetTrailsOn());
    Revolution(1000);
    EXPECT_TRUE(controller.GetTrailsOn());
}

TEST_F(RevolutionClock, InfiniteTrailsNeverDecay)
{
    controller.SetTrailsTime(-1);
    EXPECT_TRUE(controller.GetTrailsOn());
    EXPECT_EQ(controller.GetTrailsTime(), -1);
    for (int rev = 0; rev < 3; ++rev)
        Revolution(1000000);
    EXPECT_TRUE(controller.GetTrailsOn());
    EXPECT_EQ(Decay(), 0u);
}

TEST_F(RevolutionClock, OffComesBackOnAtNextBoundaryButShowsSamples)
{
    tIndexColours colours;
    controller.SetColourLookUpTable(&colours);
    controller.SetTrailsTime(0);
    EXPECT_FALSE(controller.GetTrailsOn());
    Spoke(1024);
    EXPECT_FALSE(controller.GetTrailsOn());
    Spoke(0);
    EXPECT_TRUE(controller.GetTrailsOn());
    EXPECT_EQ(Decay(), 0u);
    // A sample of 9 keeps a trail byte of 0x99, but the frame shows entry 9.
    t9174Spoke s = SpokeOfRange(1024, 10, 9);
    controller.Process(&s);
    const auto ray = RayPixels(1024, 32, 32);
    EXPECT_EQ(frame[size_t(ray[0].y * 64 + ray[0].x)], tIndexColours::Colour(9));
    EXPECT_EQ(Access::Trail(controller, ray[0].x, ray[0].y), 0x99);
}

TEST_F(RevolutionClock, OnlyAReturnToQuadrantZeroIsABoundary)
{
    controller.SetTrailsTime(15);
    Spoke(0);
    const float carry = Access::DecayCarry(controller);
    clock.now_ms += 1000;
    // Within quadrant 0, and 4096 + 3500 (bit 12 set) counts as quadrant 3.
    Spoke(10);
    Spoke(1000);
    EXPECT_EQ(Access::DecayCarry(controller), carry);
    Spoke(4096 + 3500);
    EXPECT_EQ(Access::LastQuadrant(controller), 3);
    Spoke(5);
    EXPECT_NEAR(Access::DecayCarry(controller), 0.9f, 1e-4);
}

TEST(RevolutionClockUntimed, NotRunBeforeTrailsTimeOrWithoutFrame)
{
    tFakeClock clock;
    tPPITMControllerImpl c(&tFakeClock::Read, &clock);
    EXPECT_FALSE(c.GetTrailsOn());
    EXPECT_EQ(c.GetTrailsTime(), 0);
    c.SetTrailsTime(0);
    t9174Spoke s = SpokeOfRange(1024, 10, 5);
    c.Process(&s); // no frame buffer: no clock step
    s = SpokeOfRange(0, 10, 5);
    c.Process(&s);
    EXPECT_FALSE(c.GetTrailsOn());
    EXPECT_EQ(Access::LastQuadrant(c), -1);
    EXPECT_EQ(Access::LastAngle(c), -1);
}

} // namespace
