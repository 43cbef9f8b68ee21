#include <gtest/gtest.h>

#include <QRVClient/t9174Spoke.h>
#include <QRVPPI/QRVPPI.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

using namespace Vesmar::RadarSDK;
using Image::tPPIController;
using Spoke::t9174Spoke;

namespace {

t9174Spoke MakeSpoke(uint32_t azimuth, uint32_t samples, uint32_t rangeFactor, uint32_t rangeMultiplier)
{
    t9174Spoke s;
    std::memset(&s, 0, sizeof s);
    Spoke::SetSpokeWord(s, 4, samples | rangeFactor << 16);
    Spoke::SetSpokeWord(s, 8, azimuth);
    Spoke::SetSpokeWord(s, 12, rangeMultiplier);
    // Sample i is i mod 16.
    for (unsigned k = 0; k < 512; ++k)
        s.samples[k] = uint8_t(((2 * k) % 16) | ((2 * k + 1) % 16) << 4);
    return s;
}

int Value(uint32_t c)
{
    return int(std::max({(c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF}));
}

int Luma(uint32_t c)
{
    return 299 * int((c >> 16) & 0xFF) + 587 * int((c >> 8) & 0xFF) + 114 * int(c & 0xFF);
}

// A picture 2n x 2n about (n, n), as the PPI tab makes it: a spoke at
// azimuth 1024 runs right along the row just below the centre line, sample k
// in column n + k (k >= 1; sample 0 lies on the centre pixel of ray 0).
TEST(PPIController, DrawsOneSamplePerPixelAlongTheBearing)
{
    const unsigned n = 512;
    // 512 samples over 2 * 100 * 3000 mm = 600 m: 1.171875 m per sample.
    const uint32_t rangeFactors[][2] = {{100, 3000}, {77, 1013}, {1, 999}};
    for (const auto& rf : rangeFactors) {
        SCOPED_TRACE(rf[1]);
        std::vector<uint32_t> frame(4 * n * n, 0x01020304u);
        tRadarColourLookUpTableGray gray;
        tRadarColourLookUpTableVesmar vesmar;
        tPPIController c;
        c.SetColourLookUpTable(&gray);
        c.SetTrailsTime(0);
        c.SetFrameBuffer(int64_t(reinterpret_cast<intptr_t>(frame.data())), 2 * n, 2 * n, &vesmar, n, n);
        const t9174Spoke right = MakeSpoke(1024, n, rf[0], rf[1]);
        c.Process(&right);
        for (unsigned k = 1; k < n; ++k)
            ASSERT_EQ(frame[n * 2 * n + n + k], gray.GetColour(k % 16)) << k;
        // Row above the centre line untouched by this spoke.
        EXPECT_EQ(frame[(n - 1) * 2 * n + n + 5], 0x01020304u);
    }
}

TEST(PPIController, FrameTableColoursUntilAPaletteIsChosen)
{
    const unsigned n = 64;
    std::vector<uint32_t> frame(4 * n * n, 0);
    tRadarColourLookUpTableVesmar vesmar;
    tRadarColourLookUpTableGreen green;
    tPPIController c;
    c.SetFrameBuffer(int64_t(reinterpret_cast<intptr_t>(frame.data())), 2 * n, 2 * n, &vesmar, n, n);
    const t9174Spoke up = MakeSpoke(0, n, 100, 640);
    c.Process(&up);
    // Azimuth 0 runs up column n from row n - 1: sample k at row n - 1 - k.
    EXPECT_EQ(frame[size_t(n - 1 - 9) * 2 * n + n], vesmar.GetColour(9));
    c.SetColourLookUpTable(&green);
    const t9174Spoke next = MakeSpoke(2, n, 100, 640);
    c.Process(&next);
    c.SetFrameBuffer(int64_t(reinterpret_cast<intptr_t>(frame.data())), 2 * n, 2 * n, &vesmar, n, n);
    const t9174Spoke right = MakeSpoke(1024, n, 100, 640);
    c.Process(&right);
    EXPECT_EQ(frame[size_t(n) * 2 * n + n + 9], green.GetColour(9));
}

// Receiver noise over full revolutions: near the centre, where few bearings
// reach a pixel, each shows the strongest echo of many spokes. The lines
// beside both axes must look like their neighbours, not like a thin dark
// cross of single-spoke noise.
TEST(PPIController, NoDarkCrossThroughTheCentre)
{
    const unsigned n = 512;
    std::vector<uint32_t> frame(4 * n * n, 0);
    tRadarColourLookUpTableGray gray;
    tPPIController c;
    c.SetColourLookUpTable(&gray);
    c.SetTrailsTime(0);
    c.SetFrameBuffer(int64_t(reinterpret_cast<intptr_t>(frame.data())), 2 * n, 2 * n, &gray, n, n);
    std::mt19937 random(5);
    for (unsigned i = 0; i < 3 * 2048; ++i) {
        t9174Spoke s = MakeSpoke((2 * i) & 4095, n, 100, 3000);
        for (unsigned k = 0; k < 256; ++k)
            s.samples[k] = uint8_t(random() % 8 | (random() % 8) << 4);
        c.Process(&s);
    }
    // Mean brightness, 10 to 100 pixels from the centre, of the columns and
    // rows on either side of each axis and of those two further out.
    auto column = [&](unsigned x, int sign) {
        double sum = 0;
        for (unsigned d = 10; d < 100; ++d)
            sum += Value(frame[(sign < 0 ? n - 1 - d : n + d) * 2 * n + x]);
        return sum / 90;
    };
    auto row = [&](unsigned y, int sign) {
        double sum = 0;
        for (unsigned d = 10; d < 100; ++d)
            sum += Value(frame[y * 2 * n + (sign < 0 ? n - 1 - d : n + d)]);
        return sum / 90;
    };
    for (int sign : {-1, 1}) {
        SCOPED_TRACE(sign);
        for (unsigned axis : {n - 1, n}) {
            SCOPED_TRACE(axis);
            const double columnBeside = (column(axis - 2, sign) + column(axis + 2, sign)) / 2;
            const double rowBeside = (row(axis - 2, sign) + row(axis + 2, sign)) / 2;
            EXPECT_GT(column(axis, sign), 0.85 * columnBeside);
            EXPECT_GT(row(axis, sign), 0.85 * rowBeside);
        }
    }
}

TEST(Palettes, BlackBackgroundRampsAndDopplerColours)
{
    std::vector<std::unique_ptr<tRadarColourLookUpTable>> tables;
    tables.emplace_back(new tRadarColourLookUpTableVesmar);
    tables.emplace_back(new tRadarColourLookUpTableVesmarDoppler);
    tables.emplace_back(new tRadarColourLookUpTableGray);
    tables.emplace_back(new tRadarColourLookUpTableGrayDoppler);
    tables.emplace_back(new tRadarColourLookUpTableGreen);
    const bool doppler[] = {false, true, false, true, false};
    for (size_t p = 0; p < tables.size(); ++p) {
        SCOPED_TRACE(p);
        const tRadarColourLookUpTable& t = *tables[p];
        EXPECT_EQ(t.GetColour(0), 0xFF000000u);
        for (unsigned i = 0; i < 256; ++i)
            ASSERT_EQ(t.GetColour(i) >> 24, 0xFFu) << i;
        // Echo ramp: never darker with strength (the warm end of a ramp may
        // trade lightness for hue at full intensity), and weak far darker
        // than strong.
        const unsigned last = doppler[p] ? 13 : 15;
        for (unsigned s = 2; s <= last; ++s)
            EXPECT_GE(Value(t.GetColour(s)), Value(t.GetColour(s - 1))) << s;
        EXPECT_LT(3 * Luma(t.GetColour(1)), Luma(t.GetColour(last)));
        EXPECT_LT(Value(t.GetColour(1)), 64);
        // Trails without echo: level * 16, fading towards black as the level falls.
        for (unsigned level = 2; level < 16; ++level)
            EXPECT_GT(Luma(t.GetColour(level * 16)), Luma(t.GetColour((level - 1) * 16))) << level;
        EXPECT_NE(t.GetColour(16), 0xFF000000u);
        // A refreshing echo over a trail shows the echo's own colour.
        EXPECT_EQ(t.GetColour(5 * 16 + 9), t.GetColour(9));
        if (doppler[p]) {
            const uint32_t approaching = t.GetColour(14), receding = t.GetColour(15);
            EXPECT_NE(approaching, receding);
            for (unsigned s = 1; s <= 13; ++s) {
                EXPECT_NE(t.GetColour(s), approaching);
                EXPECT_NE(t.GetColour(s), receding);
            }
        }
    }
    // Copies share the table.
    tRadarColourLookUpTableGray a;
    tRadarColourLookUpTable b;
    b = a;
    EXPECT_EQ(b.GetLookUpTablePointer(), a.GetLookUpTablePointer());
}

} // namespace
