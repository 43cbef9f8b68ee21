// Links the shared library: the exported facade and colour table, used as the
// application uses them.
#include <gtest/gtest.h>

#include <QRVClient/t9174Spoke.h>
#include <QRVPPITM/tPPITMController.h>

#include <cmath>
#include <cstring>
#include <vector>

using Vesmar::RadarSDK::Image::tPPITMController;

namespace {

// Entry 0 is opaque black and each other entry carries its own index in the low byte, so a pixel
// tells which entry painted it: entry 10 gives 0xFF00FF0A.
class tTwoColours : public Vesmar::RadarSDK::tRadarColourLookUpTable
{
public:
    tTwoColours()
    {
        for (int i = 0; i < 256; ++i)
            m_table[i] = i == 0 ? 0xFF000000u : 0xFF00FF00u | uint32_t(i);
        SetLookUpTablePointer(m_table);
    }

private:
    uint32_t m_table[256];
};

TEST(PPITMControllerApi, DefaultsAndSettings)
{
    tPPITMController c;
    unsigned major = 0, minor = 0, revision = 0;
    c.GetVersion(major, minor, revision);
    EXPECT_EQ(major, 4u);
    EXPECT_EQ(minor, 1u);
    EXPECT_EQ(revision, 5u);
    EXPECT_FALSE(c.GetTrailsOn());
    EXPECT_EQ(c.GetTrailsTime(), 0);
    // 0.0005 is below the smallest resolution kept and reads back as 0.001, while 2.5 passes
    // unchanged.
    c.SetRangeResolution(0.0005f);
    EXPECT_FLOAT_EQ(c.GetRangeResolution(), 0.001f);
    c.SetRangeResolution(2.5f);
    EXPECT_FLOAT_EQ(c.GetRangeResolution(), 2.5f);
    // NaN is kept as it is, not raised to the minimum; isnan is needed because NaN does not equal
    // itself.
    c.SetRangeResolution(std::nanf(""));
    EXPECT_TRUE(std::isnan(c.GetRangeResolution()));
    c.SetCentre(17, 42);
    EXPECT_EQ(c.GetCentreX(), 17u);
    EXPECT_EQ(c.GetCentreY(), 42u);
    c.SetTrailsTime(-1);
    EXPECT_TRUE(c.GetTrailsOn());
    EXPECT_EQ(c.GetTrailsTime(), -1);
}

TEST(PPITMControllerApi, DrawsClearsShiftsThroughTheFacade)
{
    tTwoColours colours;
    tPPITMController c;
    std::vector<uint32_t> frame(256 * 256, 0x12345678u);
    c.Process(nullptr);
    c.SetColourLookUpTable(&colours);
    c.SetFrameBuffer(frame.data(), 256, 256, &colours, 128, 128);
    c.ClearImage();
    EXPECT_EQ(frame[0], 0xFF000000u);

    Vesmar::RadarSDK::Spoke::t9174Spoke s;
    std::memset(&s, 0, sizeof s);
    Vesmar::RadarSDK::Spoke::SetSpokeWord(s, 4, 1024u | (500u << 16));
    Vesmar::RadarSDK::Spoke::SetSpokeWord(s, 8, 1024u);
    Vesmar::RadarSDK::Spoke::SetSpokeWord(s, 12, 100u); // 100 m at 1 m per pixel
    // Samples are four bits wide, two to a byte, so 0xAA makes each one 10; with trails off a
    // pixel shows the bare sample, entry 10.
    std::memset(s.samples, 0xAA, sizeof s.samples);
    c.SetRangeResolution(1.0f);
    c.Process(&s);
    // Angle 1024 runs right along the row just below the centre.
    EXPECT_EQ(frame[128 * 256 + 129], 0xFF00FF0Au);
    // Column 129 is cell 1, so column 228 is cell 100, one past the last cell, 99, that holds a
    // sample.
    EXPECT_EQ(frame[128 * 256 + 228], 0xFF000000u); // cell 100: the end of the spoke
    c.ShiftImage(0, 1);
    EXPECT_EQ(frame[129 * 256 + 129], 0xFF00FF0Au);
    EXPECT_EQ(frame[0 * 256 + 129], 0xFF000000u);
}

TEST(PPITMControllerApi, ClearOutsideKeepsOnlyTheDisc)
{
    tTwoColours colours;
    tPPITMController c;
    std::vector<uint32_t> frame(256 * 256, 0xFF00FF0Au);
    c.SetColourLookUpTable(&colours);
    // The centre lies away from the middle of the frame, so a disc laid about (128, 128) would
    // fail the checks below.
    c.SetFrameBuffer(frame.data(), 256, 256, &colours, 100, 120);
    c.SetTrailsTime(-1);
    c.SetRangeResolution(1.0f);
    // Trails everywhere a spoke of 100 m passes, then a frame fully lit.
    Vesmar::RadarSDK::Spoke::t9174Spoke s;
    std::memset(&s, 0, sizeof s);
    Vesmar::RadarSDK::Spoke::SetSpokeWord(s, 4, 1024u | (500u << 16));
    Vesmar::RadarSDK::Spoke::SetSpokeWord(s, 12, 100u);
    std::memset(s.samples, 0xFF, sizeof s.samples);
    // Two angle units make one drawing slot, so these 2048 spokes cover the full turn.
    for (uint32_t a = 0; a < 4096; a += 2) {
        Vesmar::RadarSDK::Spoke::SetSpokeWord(s, 8, a);
        c.Process(&s);
    }
    // Relights each pixel after the spokes have drawn, so a black one can only come from
    // ClearOutside; the stored trails are not touched by this fill.
    std::fill(frame.begin(), frame.end(), 0xFF00FF0Au);
    c.ClearOutside(40.0f);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const double d = std::hypot(x - 100.0, y - 120.0);
            // Distances from 39 to 40 are left unchecked, so the test does not depend on how the
            // rim is rounded.
            if (d > 40.0) {
                ASSERT_EQ(frame[size_t(y) * 256 + size_t(x)], 0xFF000000u) << x << "," << y;
            } else if (d < 39.0) {
                ASSERT_EQ(frame[size_t(y) * 256 + size_t(x)], 0xFF00FF0Au) << x << "," << y;
            }
        }
    // Empty spokes now draw what trails remain: none beyond the disc.
    std::memset(s.samples, 0, sizeof s.samples);
    // Going from 4094 back to 0 starts a new revolution, which would fade timed trails; the -1 set
    // above keeps the decay at 0.
    for (uint32_t a = 0; a < 4096; a += 2) {
        Vesmar::RadarSDK::Spoke::SetSpokeWord(s, 8, a);
        c.Process(&s);
    }
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            if (std::hypot(x - 100.0, y - 120.0) > 40.0) {
                ASSERT_EQ(frame[size_t(y) * 256 + size_t(x)], 0xFF000000u) << x << "," << y;
            }
        }
    EXPECT_NE(frame[120 * 256 + 110], 0xFF000000u); // a trail inside stays
}

} // namespace
