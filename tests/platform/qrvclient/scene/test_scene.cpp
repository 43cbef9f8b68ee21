#include "SimScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using QRVSim::SimScene;
using QRVSim::SpokeSettings;
using QRVSim::Echo;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Gain low enough that receiver noise never reaches the display threshold,
// while a ship of a few tens of metres still shows clearly.
SpokeSettings Quiet(uint32_t range_m)
{
    SpokeSettings s;
    s.range_m = range_m;
    s.gain = 60;
    return s;
}

SimScene Scene(const std::vector<std::string>& lines)
{
    SimScene sc;
    for (const std::string& l : lines) {
        std::string err;
        EXPECT_TRUE(sc.ParseLine(l, err)) << l << ": " << err;
    }
    return sc;
}

struct Spoke {
    uint8_t v[1024];
    int Sum(int from, int to) const
    {
        int sum = 0;
        for (int i = std::max(0, from); i < std::min(1024, to); ++i) sum += v[i];
        return sum;
    }
    int NonZero(int from = 0, int to = 1024) const
    {
        int n = 0;
        for (int i = from; i < to; ++i) n += v[i] != 0;
        return n;
    }
};

Spoke Render(const SimScene& sc, double rel_deg, const SpokeSettings& s, uint32_t rev = 0)
{
    Spoke sp;
    sc.RenderSpoke(uint16_t(std::lround(rel_deg * 4096.0 / 360.0) & 4095), rev, s, sp.v);
    return sp;
}

// Sum of all codes between two ranges over a whole turn.
long TurnSum(const SimScene& sc, const SpokeSettings& s, double from_m, double to_m, uint32_t rev = 0)
{
    const double cell = s.range_m / 1024.0;
    long sum = 0;
    for (int a = 0; a < 4096; a += 4) {
        Spoke sp;
        sc.RenderSpoke(uint16_t(a), rev, s, sp.v);
        sum += sp.Sum(int(from_m / cell), int(to_m / cell));
    }
    return sum;
}

std::string At(double range_m, double bearing_deg)
{
    return "x=" + std::to_string(range_m * std::sin(bearing_deg * kPi / 180)) +
           " y=" + std::to_string(range_m * std::cos(bearing_deg * kPi / 180));
}

} // namespace

TEST(SimScene, ShipShowsAtItsSampleAndAzimuthOnEveryRange)
{
    // Own ship heads 030; the ship lies 1860 m away on true bearing 075,
    // so 45 degrees to starboard of the bow.
    const SimScene sc = Scene({ "ownship heading=30", "target " + At(1860, 75) + " size=40" });
    const auto echoes = sc.Targets();
    ASSERT_EQ(echoes.size(), 1u);
    EXPECT_NEAR(echoes[0].range_m, 1860, 0.01);
    EXPECT_NEAR(echoes[0].bearingRel_deg, 45, 1e-6);

    for (uint32_t range : { 2778u, 3704u, 5556u, 11112u }) {
        SCOPED_TRACE(range);
        const SpokeSettings s = Quiet(range);
        const int expected = int(1860.0 * 1024 / range);
        const Spoke on = Render(sc, 45, s);
        EXPECT_GT(on.v[expected], 0);
        // The hull and the pulse cover a few samples around it, nothing else shows.
        const int span = int(std::ceil(60.0 / (range / 1024.0))) + 2;
        EXPECT_EQ(on.NonZero(expected - span, expected + span + 1), on.NonZero());
        EXPECT_GE(on.NonZero(), 1);
        EXPECT_LE(on.NonZero(), 2 * span + 1);
        // A point target spreads over about one beam width in azimuth.
        EXPECT_GT(Render(sc, 45 - 0.5, s).v[expected], 0);
        EXPECT_GT(Render(sc, 45 + 0.5, s).v[expected], 0);
        EXPECT_EQ(Render(sc, 45 - 4, s).NonZero(), 0);
        EXPECT_EQ(Render(sc, 45 + 4, s).NonZero(), 0);
        EXPECT_EQ(Render(sc, 225, s).NonZero(), 0);
    }
    // The same ship is on the 2 nm range at sample 1860 / 3.617 = 514.
    EXPECT_GT(Render(sc, 45, Quiet(3704)).v[514], 0);
    // Beyond the displayed range it is not drawn at all.
    EXPECT_EQ(Render(sc, 45, Quiet(1500)).NonZero(), 0);
}

TEST(SimScene, SampleCoversItsOwnRangeCell)
{
    // Sample i covers [i, i+1) * range/1024: a coast whose face lies 1850 m
    // north starts in the sample that holds 1850 m, and not one before.
    const SimScene sc = Scene({ "land points=-3000,1850;3000,1850;3000,5000;-3000,5000" });
    for (uint32_t range : { 1852u, 3704u, 2000u }) {
        const Spoke sp = Render(sc, 0, Quiet(range));
        const int face = int(1850.0 * 1024 / range);
        EXPECT_EQ(sp.NonZero(0, face), 0) << range;
        EXPECT_GT(sp.v[face], 0) << range;
    }
}

TEST(SimScene, GainRaisesNoiseAndEchoStrength)
{
    const SimScene sc = Scene({ "target " + At(1000, 90) + " size=30" });
    SpokeSettings s = Quiet(1852);
    int last = -1;
    for (int gain : { 0, 128, 200, 255 }) {
        s.gain = uint8_t(gain);
        int noise = 0;
        for (double a = 180; a < 200; a += 0.5) noise += Render(sc, a, s).NonZero();
        EXPECT_GT(noise, last) << "gain " << gain;
        if (gain == 0) {
            EXPECT_EQ(noise, 0);
        }
        if (gain == 255) {
            EXPECT_GT(noise, 40 * 1024 / 2);   // most samples speckled
        }
        last = noise;
    }
    const int i = int(1000 * 1024 / 1852.0);
    s.gain = 30;
    const int weak = Render(sc, 90, s).v[i];
    s.gain = 128;
    const int strong = Render(sc, 90, s).v[i];
    EXPECT_GT(weak, 0);
    EXPECT_GE(strong, weak + 3);
}

TEST(SimScene, SeaClutterNearOwnShipLoweredBySeaSetting)
{
    const SimScene sc = Scene({ "clutter sea=4" });
    SpokeSettings s;
    s.range_m = 3704;
    const long near0 = TurnSum(sc, s, 50, 700);
    const long far0 = TurnSum(sc, s, 3000, 3650);
    EXPECT_GT(near0, 8 * far0) << "clutter must fall off with range";
    s.sea = 128;
    const long nearMid = TurnSum(sc, s, 50, 700);
    s.sea = 255;
    const long nearMax = TurnSum(sc, s, 50, 700);
    EXPECT_LT(nearMid, near0 / 2);
    EXPECT_LT(nearMax, near0 / 100);
    s.sea = 0;
    s.seaAuto = true;
    EXPECT_LT(TurnSum(sc, s, 50, 700), near0 / 10);
    // A calm sea has no clutter to begin with.
    s.seaAuto = false;
    EXPECT_LT(TurnSum(Scene({}), s, 50, 700), near0 / 100);
}

TEST(SimScene, RainReducedByRainAndFtc)
{
    const SimScene sc = Scene({ "rain " + At(3000, 0) + " radius=800 intensity=0.8" });
    SpokeSettings s;
    s.range_m = 5556;
    auto rainSum = [&](const SpokeSettings& st) {
        long sum = 0;
        for (double a = -10; a <= 10; a += 0.5) sum += Render(sc, a, st).Sum(int(2300 / 5.43), int(3700 / 5.43));
        return sum;
    };
    const long plain = rainSum(s);
    EXPECT_GT(plain, 2000);
    s.rain = 128;
    const long mid = rainSum(s);
    s.rain = 255;
    const long max = rainSum(s);
    EXPECT_LT(mid, plain / 2);
    EXPECT_LT(max, plain / 20);
    s.rain = 0;
    s.ftc = 255;
    EXPECT_LT(rainSum(s), plain / 2);
}

TEST(SimScene, FtcKeepsTheLeadingEdgeOfLand)
{
    // A wide strip of land 1500 m to the north.
    const SimScene sc = Scene({ "land points=-3000,1500;3000,1500;3000,4000;-3000,4000" });
    SpokeSettings s = Quiet(3704);
    const int edge = int(1500 * 1024 / 3704.0);
    const Spoke plain = Render(sc, 0, s);
    s.ftc = 255;
    const Spoke ftc = Render(sc, 0, s);
    EXPECT_GT(plain.v[edge], 5);
    EXPECT_GE(ftc.v[edge], plain.v[edge] - 1);
    EXPECT_LT(ftc.Sum(edge + 10, edge + 200), plain.Sum(edge + 10, edge + 200) / 2);
}

TEST(SimScene, InterferenceRejectionRemovesAnotherRadarsDots)
{
    // An empty quiet sea: whatever shows is interference.
    const SimScene sc;
    SpokeSettings s = Quiet(11112);
    auto dots = [&](uint8_t level) {
        s.interferenceRejection = level;
        int n = 0;
        for (uint32_t rev = 0; rev < 8; ++rev)
            for (int a = 0; a < 4096; a += 2) {
                Spoke sp;
                sc.RenderSpoke(uint16_t(a), rev, s, sp.v);
                n += sp.NonZero();
            }
        return n;
    };
    const int off = dots(0), low = dots(1), high = dots(3);
    EXPECT_GT(off, 200);
    EXPECT_LT(low, off / 2);
    EXPECT_EQ(high, 0);
}

TEST(SimScene, BlankedSectorsShowNothing)
{
    const SimScene sc = SimScene::DefaultHarbour();
    struct Case { double start, end; std::vector<double> inside, outside; };
    const Case cases[] = {
        { 90, 120, { 90, 100, 119.5 }, { 85, 121, 300 } },
        { 350, 10, { 350.5, 355, 0, 9.5 }, { 345, 11, 180 } },   // across the bow
    };
    for (const Case& c : cases) {
        SpokeSettings s;
        s.range_m = 11112;
        s.gain = 255;       // noise everywhere outside the sector
        s.blanking.push_back({ false, 0, 359 });   // disabled: no effect
        s.blanking.push_back({ true, c.start, c.end });
        for (double a : c.inside) EXPECT_EQ(Render(sc, a, s).NonZero(), 0) << c.start << ".." << c.end << " at " << a;
        for (double a : c.outside) EXPECT_GT(Render(sc, a, s).NonZero(), 100) << c.start << ".." << c.end << " at " << a;
    }
}

TEST(SimScene, NothingBehindLand)
{
    // An island 2 km north; one ship hides behind it, another is in the open.
    const SimScene sc = Scene({ "island x=0 y=2000 radius=300 sides=8", "target x=0 y=4000 size=80 name=Hidden",
                                "target " + At(4000, 40) + " size=80 name=Open" });
    const auto echoes = sc.Targets();
    ASSERT_EQ(echoes.size(), 2u);
    EXPECT_TRUE(echoes[0].shadowed);
    EXPECT_FALSE(echoes[1].shadowed);
    EXPECT_TRUE(sc.IsShadowed(0, 3000));
    EXPECT_FALSE(sc.IsShadowed(0, 1000));
    EXPECT_FALSE(sc.IsShadowed(1000, 0));
    EXPECT_TRUE(sc.IsLand(0, 2000));
    EXPECT_FALSE(sc.IsLand(0, 1000));

    const SpokeSettings s = Quiet(5556);
    const double cell = 5556 / 1024.0;
    const Spoke behind = Render(sc, 0, s);
    EXPECT_GT(behind.NonZero(int(1500 / cell), int(2400 / cell)), 0) << "the island's face echoes";
    EXPECT_EQ(behind.NonZero(int(2700 / cell), 1024), 0) << "nothing shows behind the island";
    EXPECT_EQ(behind.NonZero(0, int(1500 / cell)), 0);
    EXPECT_GT(Render(sc, 40, s).v[int(4000 / cell)], 0);
}

TEST(SimScene, HigherLandBehindAnIslandShowsButShipsBetweenDoNot)
{
    const SimScene sc = Scene({ "island x=0 y=2000 radius=300 sides=8", "land points=-3000,3500;3000,3500;3000,9000;-3000,9000",
                                "target x=0 y=3000 size=80" });
    const SpokeSettings s = Quiet(5556);
    const double cell = 5556 / 1024.0;
    const Spoke sp = Render(sc, 0, s);
    EXPECT_EQ(sp.NonZero(int(2800 / cell), int(3450 / cell)), 0) << "the ship between is hidden";
    EXPECT_GT(sp.v[int(3500 / cell)], 0) << "the coast's face shows";
    EXPECT_TRUE(sc.Targets()[0].shadowed);

    // A ray that only grazes a corner of land passes on: the ship behind
    // the corner shows, and the corner casts no shadow.
    const SimScene corner = Scene({ "land points=0,2000;300,1700;600,2000;300,2300", "target x=0 y=3000 size=80" });
    EXPECT_GT(Render(corner, 0, s).v[int(3000 / cell)], 0);
    EXPECT_FALSE(corner.IsShadowed(0, 3000));
}

TEST(SimScene, SameSeedSameSpokes)
{
    SimScene a = SimScene::DefaultHarbour();
    SimScene b = SimScene::DefaultHarbour();
    a.Advance(120);
    b.Advance(60);
    b.Advance(60);
    SpokeSettings s;
    s.range_m = 5556;
    s.gain = 200;
    s.ftc = 40;
    const SimScene c = a;
    SimScene other = a;
    other.SetSeed(a.Seed() + 1);
    int noiseDiffers = 0, seedDiffers = 0;
    for (int az = 0; az < 4096; az += 97) {
        uint8_t x[1024], y[1024], z[1024], n[1024], o[1024];
        a.RenderSpoke(uint16_t(az), 5, s, x);
        b.RenderSpoke(uint16_t(az), 5, s, y);
        c.RenderSpoke(uint16_t(az), 5, s, z);
        a.RenderSpoke(uint16_t(az), 6, s, n);
        other.RenderSpoke(uint16_t(az), 5, s, o);
        ASSERT_TRUE(std::equal(x, x + 1024, y)) << az;
        ASSERT_TRUE(std::equal(x, x + 1024, z)) << az;
        noiseDiffers += !std::equal(x, x + 1024, n);
        seedDiffers += !std::equal(x, x + 1024, o);
        // Azimuth bit 12 is ignored.
        a.RenderSpoke(uint16_t(az + 4096), 5, s, n);
        ASSERT_TRUE(std::equal(x, x + 1024, n)) << az;
    }
    EXPECT_GT(noiseDiffers, 35);
    EXPECT_GT(seedDiffers, 35);
}

TEST(SimScene, DopplerColoursByRadialSpeedRelativeToOwnShip)
{
    struct Case { const char* own; double course, speed; int code; };
    const Case cases[] = {
        { "ownship heading=0 speed=0", 180, 10, 14 },     // coming straight at us
        { "ownship heading=0 speed=0", 0, 10, 15 },       // running away
        { "ownship heading=0 speed=0", 90, 10, 0 },       // crossing: no radial speed
        { "ownship heading=0 speed=0", 180, 0.5, 0 },     // below the threshold
        { "ownship heading=0 speed=12", 0, 0, 14 },       // anchored, and we close on it
        { "ownship heading=0 speed=12", 0, 12, 0 },       // keeping station
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.own) + " target course " + std::to_string(c.course) + " speed " + std::to_string(c.speed));
        const SimScene sc = Scene({ c.own, "land points=-2000,3000;2000,3000;2000,3500;-2000,3500",
                                    "target x=0 y=1500 size=60 course=" + std::to_string(c.course) +
                                        " speed=" + std::to_string(c.speed) });
        SpokeSettings s = Quiet(3704);
        s.gain = 255;          // noise everywhere: none of it may be coloured
        s.doppler = true;
        const Spoke sp = Render(sc, 0, s);
        const int i = int(1500 * 1024 / 3704.0);
        if (c.code) {
            EXPECT_EQ(sp.v[i], c.code);
        } else {
            EXPECT_GE(sp.v[i], 1);
            EXPECT_LE(sp.v[i], 13);
        }
        // Land and noise do not move: strong as the land is, it stays below 14.
        for (int k = 0; k < 1024; ++k) {
            if (std::abs(k - i) > 20) {
                ASSERT_LE(sp.v[k], 13) << k;
            }
        }
        s.doppler = false;
        const Spoke plain = Render(sc, 0, s);
        EXPECT_EQ(plain.v[i], 15) << "a big ship near by saturates without Doppler";
        EXPECT_GT(*std::max_element(plain.v + 800, plain.v + 1000), 13) << "so does the land";
    }
}

TEST(SimScene, AdvanceMovesShipsAndStartsOverAfterTheLoop)
{
    SimScene sc = Scene({ "ownship heading=90 speed=10 loop=600", "target x=0 y=1000 course=0 speed=20" });
    sc.Advance(300);
    EXPECT_DOUBLE_EQ(sc.Time(), 300);
    auto e = sc.Targets();
    const double run = 300 * 1852.0 / 3600.0;   // one knot for 300 s
    EXPECT_NEAR(e[0].x_m, -10 * run, 1e-6);
    EXPECT_NEAR(e[0].y_m, 1000 + 20 * run, 1e-6);
    EXPECT_NEAR(e[0].vy_mps, 20 * 1852.0 / 3600.0, 1e-9);
    sc.Advance(400);   // past the loop: starts again and runs 100 s
    EXPECT_NEAR(sc.Time(), 100, 1e-9);
    e = sc.Targets();
    EXPECT_NEAR(e[0].y_m, 1000 + 20 * run / 3, 1e-6);
    SimScene longRun = sc;
    longRun.Advance(600.0 * 1000000);   // a million loops later: the same place
    EXPECT_NEAR(longRun.Time(), 100, 1e-6);
    EXPECT_NEAR(longRun.Targets()[0].y_m, 1000 + 20 * run / 3, 1e-3);

    sc.SetOwnShipMotion(45, 50, 3);
    EXPECT_DOUBLE_EQ(sc.OwnHeading_deg(), 45);
    EXPECT_DOUBLE_EQ(sc.OwnCourse_deg(), 50);
    EXPECT_DOUBLE_EQ(sc.OwnSpeed_kn(), 3);
    // The ship bears a little west of north, the bow now points north-east.
    const double trueBearing = 360 + std::atan2(-10 * run / 3, 1000 + 20 * run / 3) * 180 / kPi;
    EXPECT_NEAR(sc.Targets()[0].bearingRel_deg, trueBearing - 45, 1e-6);
}

TEST(SimScene, ParseLine)
{
    struct Case { const char* line; bool ok; bool owned; };
    const Case cases[] = {
        { "seed 42", true, true },
        { "seed value=7", true, true },
        { "ownship heading=20 course=25 speed=6 lat=57.5 lon=11.8", true, true },
        { "target x=1.5nm y=-2km course=90 speed=12 size=80 name=Bulk  # a comment", true, true },
        { "buoy x=100 y=200", true, true },
        { "island x=0 y=3000 radius=400", true, true },
        { "land points=0,5000;1000,5000;1000,6000", true, true },
        { "clutter sea=3 wind=200", true, true },
        { "rain x=0 y=5000 rx=2000 ry=1000 intensity=0.5", true, true },
        { "radar serial=1", false, false },            // the library's
        { "# only a comment", false, false },
        { "", false, false },
        { "seed -1", false, true },
        { "seed 1.5", false, true },
        { "ownship speed=fast", false, true },
        { "ownship lat=57", false, true },
        { "target x=1 y=2 speed=-3", false, true },
        { "target x=1", false, true },
        { "target x=1 y=2 colour=red", false, true },
        { "target x=1 y=2 x=3", false, true },
        { "target x=1 y=2 loose", false, true },
        { "target x=1furlong y=2", false, true },
        { "buoy x=1 y=2 speed=4", false, true },        // buoys do not move
        { "land points=0,0;1,1", false, true },
        { "land points=0,0;1;2,2", false, true },
        { "island x=0 y=0", false, true },
        { "clutter sea=12", false, true },
        { "rain x=0 y=0", false, true },
        { "rain x=0 y=0 radius=100 intensity=2", false, true },
    };
    for (const Case& c : cases) {
        SimScene sc;
        std::string err = "stale";
        EXPECT_EQ(sc.ParseLine(c.line, err), c.ok) << c.line;
        EXPECT_EQ(err.empty(), c.ok || !c.owned) << c.line << " -> " << err;
    }
    // What the lines set really arrives.
    const SimScene sc = Scene({ "seed 42", "ownship heading=20 course=25 speed=6 lat=57.5 lon=11.8",
                                "target x=1.5nm y=-2km size=80 name=Bulk" });
    EXPECT_EQ(sc.Seed(), 42u);
    EXPECT_DOUBLE_EQ(sc.OwnHeading_deg(), 20);
    EXPECT_DOUBLE_EQ(sc.OwnCourse_deg(), 25);
    EXPECT_DOUBLE_EQ(sc.OwnSpeed_kn(), 6);
    double lat = 0, lon = 0;
    EXPECT_TRUE(sc.OwnPosition(lat, lon));
    EXPECT_DOUBLE_EQ(lat, 57.5);
    const auto e = sc.Targets();
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].name, "Bulk");
    EXPECT_DOUBLE_EQ(e[0].x_m, 2778);
    EXPECT_DOUBLE_EQ(e[0].y_m, -2000);
    EXPECT_DOUBLE_EQ(e[0].length_m, 80);
}

TEST(SimScene, DefaultHarbourHasItsParts)
{
    const SimScene sc = SimScene::DefaultHarbour();
    const auto e = sc.Targets();
    int ships = 0, buoys = 0, anchored = 0;
    for (const auto& t : e) {
        if (t.isBuoy) {
            ++buoys;
        } else {
            ++ships;
        }
        if (!t.isBuoy) {
            EXPECT_GE(t.range_m, 0.5 * 1852) << t.name;
            EXPECT_LE(t.range_m, 10 * 1852) << t.name;
            anchored += t.speed_kn == 0;
        }
        EXPECT_FALSE(sc.IsLand(t.x_m, t.y_m)) << t.name;
    }
    EXPECT_GE(ships, 5);
    EXPECT_LE(ships, 8);
    EXPECT_GE(buoys, 3);
    EXPECT_EQ(anchored, 1);
    EXPECT_GT(sc.OwnSpeed_kn(), 0);
    EXPECT_FALSE(sc.IsLand(0, 0));
    // Coast ahead, open sea astern.
    EXPECT_TRUE(sc.IsLand(0, 12000));
    EXPECT_FALSE(sc.IsLand(0, -12000));
}

namespace {

// The azimuth span in degrees over which an echo at `range_m` paints at
// least code 2 (above any noise at default gain), one turn of 4096 spokes.
double PaintedWidth_deg(const SimScene& sc, const SpokeSettings& s, double range_m)
{
    const int i = int(range_m * 1024 / s.range_m);
    int spokes = 0;
    for (int a = 0; a < 4096; ++a) {
        Spoke sp;
        sc.RenderSpoke(uint16_t(a), 0, s, sp.v);
        bool on = false;
        for (int k = i - 3; k <= i + 3; ++k) on |= sp.v[k] >= 2;
        spokes += on;
    }
    return spokes * 360.0 / 4096.0;
}

// The samples of one spoke that show an echo of at least code 2.
int Painted(const Spoke& sp, int from = 0, int to = 1024)
{
    int n = 0;
    for (int i = from; i < to; ++i) n += sp.v[i] >= 2;
    return n;
}

} // namespace

TEST(SimScene, EchoIsAboutOneBeamWide)
{
    // A ship of 90 m at 2.5 nm, seen end on (its own width is a fraction of
    // a degree), at the default gain.
    const SimScene sc = Scene({ "target " + At(4630, 60) + " course=60 size=90" });
    struct Case { const char* radar; double beam; };
    const Case cases[] = {
        { "radome", 5.2 },
        { "radome, sharpened", 5.2 / 1.9 },
        { "open array", 1.4 },
    };
    for (const Case& c : cases) {
        SpokeSettings s;
        s.range_m = 5556;
        s.beamWidth_deg = c.beam;
        const double width = PaintedWidth_deg(sc, s, 4630);
        EXPECT_GE(width, 0.8 * c.beam) << c.radar;
        EXPECT_LE(width, 1.35 * c.beam + 0.3) << c.radar;
    }
}

TEST(SimScene, EchoIsAsLongAsTheHullAndThePulse)
{
    struct Case { int size; double pulse_m; int stretch; double length_m; };
    const Case cases[] = {
        { 100, 12, 0, 112 },
        { 100, 60, 0, 160 },
        { 20, 12, 0, 32 },
        { 20, 12, 2, 62 },   // target stretch: 15 m a level on the far side
    };
    for (const Case& c : cases) {
        // Dead ahead, steaming away: the whole hull lies along the line of sight.
        const SimScene sc = Scene({ "target x=0 y=1000 course=0 size=" + std::to_string(c.size) });
        SpokeSettings s = Quiet(1852);
        s.pulseLength_m = c.pulse_m;
        s.targetStretch = uint8_t(c.stretch);
        const double cell = 1852 / 1024.0;
        const int painted = Render(sc, 0, s).NonZero();
        EXPECT_NEAR(painted * cell, c.length_m + cell, 2.5 * cell) << c.size << " m, pulse " << c.pulse_m;
    }
}

TEST(SimScene, LandShowsItsFacingSlopesAndHidesWhatLiesInRadarShadow)
{
    // A wide coast 1500 m north: hills behind the shore.
    const SimScene sc = Scene({ "land points=-6000,1500;6000,1500;6000,9000;-6000,9000" });
    SpokeSettings s = Quiet(5556);
    const double cell = 5556 / 1024.0;
    long low = 0, high = 0, waterline = 0, body = 0, samples = 0;
    const long spokes = 161;
    for (double a = -40; a <= 40; a += 0.5) {
        // The shore along this ray, and the three kilometres behind it.
        const double slant = 1.0 / std::cos(a * kPi / 180);
        const int shore = int(1500 * slant / cell), inland = std::min(1023, int(4500 * slant / cell));
        samples += inland - shore - 3;
        s.antennaHeight_m = 15;
        const Spoke sp = Render(sc, a, s);
        low += Painted(sp, shore, inland);
        waterline += sp.Sum(shore, shore + 3);
        body += sp.Sum(shore + 3, inland);
        s.antennaHeight_m = 400;   // from high above, nothing hides behind a ridge
        high += Painted(Render(sc, a, s), shore, inland);
    }
    // The shore facing the radar is the brightest part of the coast.
    EXPECT_GT(waterline / (3.0 * spokes), 1.5 * body / double(samples));
    // Behind the ridges a low antenna sees nothing, a high one a good deal.
    EXPECT_LT(low, samples * 3 / 4);
    EXPECT_GT(high, low + low / 5);
}

TEST(SimScene, SideLobesShowUnlessSuppressed)
{
    // A large ship close by: the strongest echo there is at sea.
    const SimScene sc = Scene({ "target x=0 y=400 course=0 size=200" });
    SpokeSettings s;
    s.range_m = 1852;
    s.beamWidth_deg = 2.0;
    auto offAxis = [&](uint8_t suppression) {
        s.sideLobe = suppression;
        int n = 0;
        for (double a = 8; a <= 14; a += 0.25) n += Painted(Render(sc, a, s)) + Painted(Render(sc, -a, s));
        return n;
    };
    EXPECT_GT(offAxis(0), 10);
    EXPECT_EQ(offAxis(255), 0);
    s.sideLobeAuto = true;
    EXPECT_EQ(offAxis(0), 0);
}

TEST(SimScene, ReceiverControlsChangeWhatShows)
{
    // A weak ship in the open, and receiver noise at high gain.
    const SimScene sc = Scene({ "target x=0 y=1200 size=15" });
    const int at = int(1200 * 1024 / 1852.0);
    SpokeSettings base;
    base.range_m = 1852;
    base.gain = 200;
    auto noise = [&](const SpokeSettings& s) {
        int n = 0;
        for (double a = 100; a < 260; a += 2) n += Render(sc, a, s).NonZero();
        return n;
    };
    auto echo = [&](const SpokeSettings& s) { return int(Render(sc, 0, s).v[at]); };
    const int noise0 = noise(base), echo0 = echo(base);
    struct Case { const char* what; SpokeSettings s; bool lessNoise; int echoChange; };
    std::vector<Case> cases;
    { SpokeSettings s = base; s.noiseRejection = 3; cases.push_back({ "noise rejection", s, true, -2 }); }
    { SpokeSettings s = base; s.minSNR_dB = 9; cases.push_back({ "minimum SNR", s, true, -2 }); }
    { SpokeSettings s = base; s.rangeTrim_dB = 9; cases.push_back({ "range STC trim", s, true, -3 }); }
    { SpokeSettings s = base; s.targetBoost = 2; cases.push_back({ "target boost", s, false, 3 }); }
    { SpokeSettings s = base; s.tuneLoss_dB = 9; cases.push_back({ "mistuned", s, false, -3 }); }
    for (const Case& c : cases) {
        const int n = noise(c.s), e = echo(c.s);
        if (c.lessNoise) EXPECT_LT(n, noise0 / 2) << c.what;
        else EXPECT_NEAR(n, noise0, noise0 / 5 + 5) << c.what;
        if (c.echoChange > 0) EXPECT_GE(e, std::min(15, echo0 + c.echoChange)) << c.what;
        else EXPECT_LE(e, echo0 + c.echoChange + 1) << c.what;
    }
}

TEST(SimScene, SeaCurveFollowsItsTrimRateAndCurveType)
{
    const SimScene sc = Scene({ "clutter sea=4" });
    SpokeSettings s;
    s.range_m = 3704;
    s.sea = 100;
    const long plain = TurnSum(sc, s, 50, 900);
    SpokeSettings t = s;
    t.seaTrim_dB = 10;
    EXPECT_LT(TurnSum(sc, t, 50, 900), plain / 2) << "more sea curve";
    t = s;
    t.stcCurve = 2;
    EXPECT_LT(TurnSum(sc, t, 300, 900), TurnSum(sc, s, 300, 900)) << "a rough-sea curve reaches further";
    t = s;
    t.antiClutter = true;
    EXPECT_LT(TurnSum(sc, t, 50, 900), plain) << "anti-clutter";
    // A steeper near-range STC takes clutter next to own ship and leaves 1 nm alone.
    const SimScene ship = Scene({ "target x=0 y=1852 size=40" });
    SpokeSettings q = Quiet(3704);
    const Spoke before = Render(ship, 0, q);
    q.rangeRate_dBpd = 60;
    const Spoke after = Render(ship, 0, q);
    EXPECT_EQ(after.Sum(500, 530), before.Sum(500, 530));
}

TEST(SimScene, ZeroRangeOffsetDrawsEchoesNearer)
{
    const SimScene sc = Scene({ "target x=0 y=1000 size=40" });
    SpokeSettings s = Quiet(1852);
    const Spoke plain = Render(sc, 0, s);
    s.zeroRange_m = 150;
    const Spoke shifted = Render(sc, 0, s);
    const int cells = int(std::lround(150 / (1852 / 1024.0)));
    for (int i = 0; i + cells < 1024; ++i)
        ASSERT_EQ(shifted.v[i], plain.v[i + cells]) << i;
}

TEST(SimScene, RainIsSmearedInRange)
{
    const SimScene sc = Scene({ "rain " + At(3000, 0) + " radius=1000 intensity=0.8" });
    SpokeSettings s;
    s.range_m = 5556;
    const double cell = 5556 / 1024.0;
    long steps = 0, painted = 0;
    for (double a = -5; a <= 5; a += 1) {
        const Spoke sp = Render(sc, a, s);
        for (int i = int(2500 / cell); i < int(3500 / cell); ++i) {
            steps += std::abs(int(sp.v[i + 1]) - int(sp.v[i]));
            painted += sp.v[i] != 0;
        }
    }
    EXPECT_GT(painted, 1500);
    // Neighbouring samples differ by well under a code step on average:
    // a soft echo, not independent speckle.
    EXPECT_LT(double(steps) / painted, 0.6);
}

TEST(SimScene, OwnShipTurnsBetweenItsTimes)
{
    // 4 degrees a second to starboard from 10 s to 20 s, at 10 knots.
    SimScene sc = Scene({ "ownship heading=0 speed=10 lat=57.62 lon=11.70 turn=4 turnfrom=10 turnuntil=20 loop=100" });
    sc.Advance(10);
    EXPECT_NEAR(sc.OwnHeading_deg(), 0, 1e-9);
    sc.Advance(5);
    EXPECT_NEAR(sc.OwnHeading_deg(), 20, 1e-6);
    EXPECT_NEAR(sc.OwnCourse_deg(), 20, 1e-6);
    sc.Advance(10);
    EXPECT_NEAR(sc.OwnHeading_deg(), 40, 1e-6); // the turn ended at 20 s
    double lat = 0, lon = 0;
    ASSERT_TRUE(sc.OwnPosition(lat, lon));
    // 25 s at 10 knots along an arc: further north than east, short of the straight run.
    const double north = (lat - 57.62) * 111120.0;
    const double east = (lon - 11.70) * 111120.0 * std::cos(57.62 * 3.14159265358979323846 / 180.0);
    EXPECT_GT(east, 10);
    EXPECT_GT(north, east);
    EXPECT_LT(std::hypot(east, north), 25 * 10 * 1852.0 / 3600.0);

    // Steps of any size sail the same track, and the loop starts it over.
    SimScene once = Scene({ "ownship heading=0 speed=10 lat=57.62 lon=11.70 turn=4 turnfrom=10 turnuntil=20 loop=100" });
    once.Advance(25);
    double lat1 = 0, lon1 = 0;
    once.OwnPosition(lat1, lon1);
    EXPECT_NEAR((lat1 - lat) * 111120.0, 0, 0.01);
    EXPECT_NEAR((lon1 - lon) * 111120.0, 0, 0.01);
    once.Advance(100); // 125 s: 25 s into the second run
    EXPECT_NEAR(once.OwnHeading_deg(), 40, 1e-6);
}

TEST(SimScene, ShipsCarryTheirAis)
{
    const SimScene sc = Scene({ "ownship lat=57.62 lon=11.70", "target x=0 y=1000 name=A",
                                "target x=0 y=2000 ais=none", "target x=0 y=3000 ais=B mmsi=338123456 aisdx=150 aisdy=-20 shiptype=37",
                                "buoy x=100 y=100" });
    const std::vector<Echo> echoes = sc.Targets();
    ASSERT_EQ(echoes.size(), 4u);
    EXPECT_EQ(echoes[0].aisClass, 'A');
    EXPECT_EQ(echoes[0].mmsi, 257000101u);
    EXPECT_EQ(echoes[0].shipType, 70); // cargo unless the scenario says
    EXPECT_EQ(echoes[1].aisClass, 0);
    EXPECT_EQ(echoes[2].aisClass, 'B');
    EXPECT_EQ(echoes[2].mmsi, 338123456u);
    EXPECT_DOUBLE_EQ(echoes[2].aisDx_m, 150);
    EXPECT_DOUBLE_EQ(echoes[2].aisDy_m, -20);
    EXPECT_EQ(echoes[2].shipType, 37);
    EXPECT_EQ(echoes[3].aisClass, 0); // buoys send no AIS
    double lat = 0, lon = 0;
    ASSERT_TRUE(sc.ToGeo(0, 1000, lat, lon));
    EXPECT_NEAR((lat - 57.62) * 111120.0, 1000, 1e-6);

    SimScene bad;
    std::string error;
    EXPECT_FALSE(bad.ParseLine("target x=0 y=1 ais=C", error));
    EXPECT_NE(error.find("ais="), std::string::npos) << error;
    EXPECT_FALSE(bad.ParseLine("target x=0 y=1 mmsi=12", error));
    // AIS ship types run 0..99.
    EXPECT_TRUE(bad.ParseLine("target x=0 y=1 shiptype=0", error)) << error;
    EXPECT_TRUE(bad.ParseLine("target x=0 y=1 shiptype=99", error)) << error;
    EXPECT_FALSE(bad.ParseLine("target x=0 y=1 shiptype=100", error));
    EXPECT_FALSE(bad.ParseLine("target x=0 y=1 shiptype=-1", error));
    EXPECT_FALSE(bad.ParseLine("target x=0 y=1 shiptype=36.5", error));
    EXPECT_FALSE(bad.ParseLine("ownship turn=31", error));
}
