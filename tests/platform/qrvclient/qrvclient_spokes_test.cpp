// Spokes of a transmitting simulated radar in real time: pacing, geometry of
// the header, ships at known places, gain, guard zones and replay. The scene
// is an empty sea with two ships, written by the test.
#include "QRVTestSupport.h"

#include <algorithm>
#include <cmath>

using namespace QRVTest;

namespace {

// x points east and y north. Own ship lies still heading north, so North and East keep their range
// and bearing for the whole run, and a relative bearing equals the true one. Closer starts 1414 m
// away on bearing 225 and steers straight for own ship.
const char* const kScenario = R"(# spoke tests
radar serial=GEO-1 model=V4 mode=transmit warmup=0 range=1852 rpm=48
radar serial=GEO-2 model=V6D streams=1 mode=transmit warmup=0 range=1852 rpm=48
scene base=empty
seed 42
ownship heading=0 speed=0
target x=0 y=1000 size=60 name=North      # 1000 m dead ahead
target x=1400 y=0 size=80 name=East       # 1400 m abeam to starboard
target x=-1000 y=-1000 course=45 speed=20 size=60 name=Closer   # closing from the south-west
replay name=turned.rec duration=600 seed=42 heading=90
)";

// A turn has 4096 azimuth units and spokes come two units apart, hence 2048 spokes.
constexpr int kRevolution = 2048;

// Collects one whole revolution (azimuth 0 to 4094) of spokes.
std::vector<Spoke::t9174Spoke> OneRevolution(tRecorder& rec)
{
    // Clearing the old spokes and switching on sample keeping happen in one locked step, so the
    // revolution holds only spokes that arrive after this call. Settings changed before it can
    // therefore be judged from the result.
    rec.Locked([&] {
        rec.lastSpokes.clear();
        rec.keepSamples = true;
        return 0;
    });
    std::vector<Spoke::t9174Spoke> rev;
    // Collection can start anywhere in the turn, so the wait may take almost two turns, about 2.5
    // s at 48 rpm. On a timeout the result stays empty, which is why callers check its size.
    rec.WaitFor([&] {
        auto& s = rec.lastSpokes;
        std::size_t start = 0;
        while (start < s.size() && s[start].header.azimuth != 0)
            ++start;
        if (s.size() < start + kRevolution)
            return false;
        rev.assign(s.begin() + static_cast<long>(start), s.begin() + static_cast<long>(start) + kRevolution);
        rec.keepSamples = false;
        return true;
    }, 15.0);
    return rev;
}

// The place of the strongest echo summed over a small window around
// (azimuth, sample) pairs within the search box.
struct tPeak { int azimuth; int sample; int strength; };
// Among equal strengths the first one found wins, so a saturated echo yields its first spoke and
// not its middle. If no spoke lies in the azimuth window, all three fields stay -1, which differs
// from a strength of 0 for spokes that show nothing.
tPeak Strongest(const std::vector<Spoke::t9174Spoke>& rev, int az0, int azHalfWidth, int s0, int s1)
{
    tPeak best{-1, -1, -1};
    for (const auto& spoke : rev) {
        // The difference is taken the short way round north: with az0 = 0, a spoke at 4090 gives
        // 4090, which is above 2048 and becomes -6.
        int d = (static_cast<int>(spoke.header.azimuth) - az0 + 4096) % 4096;
        if (d > 2048)
            d -= 4096;
        if (std::abs(d) > azHalfWidth)
            continue;
        for (int i = s0; i <= s1; ++i)
            if (Sample(spoke, i) > best.strength)
                best = {static_cast<int>(spoke.header.azimuth), i, Sample(spoke, i)};
    }
    return best;
}

int CountEchoSamples(const std::vector<Spoke::t9174Spoke>& rev)
{
    int n = 0;
    for (const auto& spoke : rev)
        for (int i = 0; i < 1024; ++i)
            n += Sample(spoke, i) != 0;
    return n;
}

class Spokes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(c.result, EOK);
        c.client.SetPower(true);
        c.client.SetTransmit(true);
        ASSERT_TRUE(rec.WaitFor([&] { return rec.spokes.size() > 100; })) << "a transmitting radar sends spokes";
    }
    // The recorder comes before the connection that uses it, so it is built first and destroyed
    // last.
    tRecorder rec;
    tConnected c{rec, "GEO-1"};
};

} // namespace

TEST_F(Spokes, ArePacedByTheRotationSpeedInStepsOfTwo)
{
    // 24 rpm makes 819.2 spokes a second and 48 rpm makes 1638.4.
    struct Case { uint16_t rpm; double perSecond; };
    for (const Case& k : {Case{24, 24 / 60.0 * kRevolution}, Case{48, 48 / 60.0 * kRevolution}}) {
        SCOPED_TRACE(k.rpm);
        ASSERT_TRUE(c.client.SetScannerRPM(k.rpm));
        // Gives the new speed time to take effect before counting starts.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        rec.Clear();
        const auto t0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        // The elapsed time is measured because a sleep may last longer than asked, which would
        // falsify the rate.
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const std::vector<tRecorder::tSpokeInfo> spokes = rec.Locked([&] { return rec.spokes; });
        const double rate = static_cast<double>(spokes.size()) / seconds;
        EXPECT_NEAR(rate, k.perSecond, k.perSecond * 0.1);
        int wrongStep = 0;
        // Adding 4096 keeps the step right across north: from 4094 to 0 it is (0 - 4094 + 4096) %
        // 4096 = 2.
        for (std::size_t i = 1; i < spokes.size(); ++i)
            wrongStep += ((spokes[i].azimuth - spokes[i - 1].azimuth + 4096) % 4096) != 2;
        EXPECT_EQ(wrongStep, 0);
    }
    // Other tests use the same radar, so it goes back to the scenario's speed.
    ASSERT_TRUE(c.client.SetScannerRPM(48));
}

TEST_F(Spokes, HeaderCarriesTheSetRangeAndAValidHeading)
{
    for (uint32_t range : {1852u, 5556u, 88896u, 29u}) {
        SCOPED_TRACE(range);
        ASSERT_TRUE(c.client.SetRange(range));
        rec.Clear();
        // Twice the product of factor and multiplier is the range in millimetres: for 1852 m the
        // product must be 926000. The test waits for a matching spoke because spokes with the old
        // range may still arrive after SetRange.
        ASSERT_TRUE(rec.WaitFor([&] {
            return !rec.spokes.empty() &&
                   2ull * rec.spokes.back().rangeFactor * rec.spokes.back().rangeMultiplier == range * 1000ull;
        }));
    }
    ASSERT_TRUE(c.client.SetRange(1852));
    const std::vector<Spoke::t9174Spoke> rev = OneRevolution(rec);
    ASSERT_EQ(rev.size(), static_cast<std::size_t>(kRevolution));
    EXPECT_EQ(rev[0].header.sampleCount, 1024u);
    EXPECT_EQ(rev[0].header.headingInvalid, 0u);
    EXPECT_EQ(rev[0].header.heading, 0u) << "own ship heads north";
}

TEST_F(Spokes, ShipsShowAtTheirRangeAndBearing)
{
    ASSERT_TRUE(c.client.SetRange(1852));
    ASSERT_TRUE(c.client.SetGain(EGainManual, 128));
    // The setup reports the range in decimetres. The pause that follows lets spokes made with the
    // old settings pass.
    ASSERT_TRUE(rec.WaitFor([&] { return !rec.setups.empty() && rec.setups.back().range_dm == 18520; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::vector<Spoke::t9174Spoke> rev = OneRevolution(rec);
    ASSERT_EQ(rev.size(), static_cast<std::size_t>(kRevolution));

    struct Case { const char* name; double range_m; double bearing_deg; };
    for (const Case& k : {Case{"North", 1000, 0}, Case{"East", 1400, 90}}) {
        SCOPED_TRACE(k.name);
        // North falls on sample 552 and azimuth 0, East on sample 773 and azimuth 1024.
        const int sample = static_cast<int>(std::lround(k.range_m / 1852.0 * 1023.0));
        const int azimuth = static_cast<int>(std::lround(k.bearing_deg / 360.0 * 4096.0));
        const tPeak p = Strongest(rev, azimuth, 60, sample - 40, sample + 40);
        EXPECT_GE(p.strength, 8) << "a ship is a strong echo";
        // The echo's middle (its extent follows the ship's size) is at the ship's range.
        const Spoke::t9174Spoke& at = *std::find_if(rev.begin(), rev.end(), [&](const Spoke::t9174Spoke& x) {
            // p.azimuth was taken from a spoke in rev, so the search finds it and the result can
            // be dereferenced.
            return static_cast<int>(x.header.azimuth) == p.azimuth;
        });
        // If no sample reaches 8, both stay -1 and the middle comes out as -1, which fails the
        // range check.
        int first = -1, last = -1;
        for (int i = sample - 40; i <= sample + 40; ++i)
            if (Sample(at, i) >= 8) {
                first = first < 0 ? i : first;
                last = i;
            }
        EXPECT_NEAR((first + last) / 2.0, sample, 12);
        // A strong echo is at full strength across the whole beam (5.2 degrees,
        // 59 azimuth units) and the hull (up to 19 units each side at 1400 m
        // for the ship abeam): its first strongest spoke lies within half of
        // both of the ship's bearing.
        int d = (p.azimuth - azimuth + 4096) % 4096;
        EXPECT_LE(std::min(d, 4096 - d), 50);
    }
    // The window spans azimuths 1848 to 2248. Closer, on bearing 225 or azimuth 2560, stays
    // outside it.
    const tPeak empty = Strongest(rev, 2048, 200, 500, 800);
    EXPECT_LT(empty.strength, 8) << "nothing astern";
}

TEST_F(Spokes, MoreGainShowsMoreNoise)
{
    // Waits until the radar reports the new gain, then counts a fresh revolution. The ships are in
    // both counts, so the difference comes mainly from noise.
    auto echoesAt = [&](uint8_t gain) {
        EXPECT_TRUE(c.client.SetGain(EGainManual, gain));
        EXPECT_TRUE(rec.WaitFor([&] { return !rec.setups.empty() && rec.setups.back().gainLevel == gain; }));
        return CountEchoSamples(OneRevolution(rec));
    };
    const int low = echoesAt(40);
    const int high = echoesAt(240);
    EXPECT_GT(high, low + 1000);
    c.client.SetGain(EGainManual, 128);
}

TEST_F(Spokes, AShipEnteringAnEnabledGuardZoneRaisesAnAlarmThatCanBeCancelled)
{
    // The zone reaches from 900 to 1100 m around the bow, so North at 1000 m lies inside it.
    ASSERT_TRUE(c.client.SetGuardZoneSetup(0, 900, 1100, 0, 20));
    ASSERT_TRUE(c.client.SetGuardZoneAlarmSetup(0, EGZAlarmEntry));
    ASSERT_TRUE(c.client.SetGuardZoneEnable(0, true));
    ASSERT_TRUE(rec.WaitFor([&] {
        return !rec.alarms.empty() && rec.alarms.back().zone == 0 && rec.alarms.back().alarmState == EGZAlarmActive;
    }));
    ASSERT_TRUE(c.client.SetGuardZoneAlarmCancel(0, EGZAlarmEntry));
    // No check for an empty list is needed: the wait above saw an alarm and nothing has cleared
    // the list since.
    ASSERT_TRUE(rec.WaitFor([&] { return rec.alarms.back().alarmState == EGZAlarmCancelled; }));
    ASSERT_TRUE(c.client.SetGuardZoneEnable(0, false));

    // Removes the alarms of zone 0, so that any alarm found below belongs to the second zone.
    rec.Clear();
    ASSERT_TRUE(c.client.SetGuardZoneSetup(1, 900, 1100, 180, 20)); // astern: nobody there
    ASSERT_TRUE(c.client.SetGuardZoneEnable(1, true));
    // Longer than one turn at 48 rpm (1.25 s), so the beam has swept the zone at least once.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_TRUE(rec.Locked([&] { return rec.alarms.empty(); }));
    c.client.SetGuardZoneEnable(1, false);
}

TEST_F(Spokes, InstallationAndBlankingMoveOrHideThePicture)
{
    ASSERT_TRUE(c.client.SetRange(1852));
    ASSERT_TRUE(c.client.SetGain(EGainManual, 128));
    const int north = static_cast<int>(std::lround(1000 / 1852.0 * 1023.0));
    // Waits for the radar to report the new setting, lets older spokes pass, and only then
    // collects a revolution. The parameter is auto because each lambda has its own type.
    auto settled = [&](auto done) {
        EXPECT_TRUE(rec.WaitFor(done));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return OneRevolution(rec);
    };

    // Zero bearing offset 90 degrees: the ship ahead is drawn on the starboard beam.
    ASSERT_TRUE(c.client.SetZeroBearingOffset(900));
    std::vector<Spoke::t9174Spoke> rev =
        settled([&] { return !rec.position.empty() && rec.position.back().zeroBearingOffset_ddeg == 900; });
    // 90 degrees are 1024 azimuth units. The range stays the same, so the same samples are
    // searched at the new bearing and at the old one.
    EXPECT_GE(Strongest(rev, 1024, 40, north - 20, north + 20).strength, 8);
    EXPECT_LT(Strongest(rev, 0, 30, north - 20, north + 20).strength, 8);
    ASSERT_TRUE(c.client.SetZeroBearingOffset(0));

    // Zero range offset 150000 mm: the ship is drawn 150 m nearer.
    ASSERT_TRUE(c.client.SetZeroRangeOffset(150000));
    rev = settled([&] { return !rec.pulse.empty() && rec.pulse.back().zeroRangeOffset == 150000; });
    // 850 m is sample 470, against 552 for the unshifted 1000 m, so the two search windows do not
    // overlap.
    const int nearer = static_cast<int>(std::lround(850 / 1852.0 * 1023.0));
    EXPECT_GE(Strongest(rev, 0, 40, nearer - 8, nearer + 8).strength, 8);
    EXPECT_LT(Strongest(rev, 0, 40, north - 4, north + 20).strength, 8);
    ASSERT_TRUE(c.client.SetZeroRangeOffset(0));

    // A blanked sector across the bow shows nothing at all.
    ASSERT_TRUE(c.client.SetSectorBlankingSetup(0, true, 3500, 100));
    // Both the list of reports and the newest report must be non-empty before its first sector is
    // read.
    rev = settled([&] { return !rec.blanking.empty() && !rec.blanking.back().empty() && rec.blanking.back()[0].enabled; });
    // The sector runs from 350 to 10 degrees, about 114 units each side of the bow, so 50 units
    // stay well inside. Exactly 0 means that spokes still arrive but carry no echo or noise;
    // missing spokes would give -1.
    EXPECT_EQ(Strongest(rev, 0, 50, 8, 1000).strength, 0);
    EXPECT_GE(Strongest(rev, 1024, 40, 700, 850).strength, 8) << "the ship abeam still shows";
    ASSERT_TRUE(c.client.SetSectorBlankingSetup(0, false, 3500, 100));
}

TEST_F(Spokes, DuringReplayTheSpokesComeFromTheRecording)
{
    ASSERT_TRUE(c.client.SetRange(1852));
    ASSERT_TRUE(c.client.ReplayStart("turned.rec"));
    ASSERT_TRUE(rec.WaitFor([&] { return !rec.replayStatus.empty() && rec.replayStatus.back().state == ESimulatorPlaying; }));
    std::vector<Spoke::t9174Spoke> rev = OneRevolution(rec);
    ASSERT_EQ(rev.size(), static_cast<std::size_t>(kRevolution));
    // The recording's ship heads east: the ship north of it is on the port beam.
    EXPECT_GE(Strongest(rev, 3072, 60, 512, 592).strength, 8);
    // Samples 512 to 592 are North's sample 552 with 40 on each side. Live spokes would show the
    // ship here, so its absence proves that the picture is not the live one.
    EXPECT_LT(Strongest(rev, 0, 30, 512, 592).strength, 8);
    EXPECT_EQ(rev[0].header.heading, 1024u);

    ASSERT_TRUE(c.client.ReplayStop());
    ASSERT_TRUE(rec.WaitFor([&] { return rec.replayStatus.back().state == ESimulatorStopped; }));
    // Lets the last spokes of the recording pass before the live picture is collected.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    rev = OneRevolution(rec);
    EXPECT_GE(Strongest(rev, 0, 60, 512, 592).strength, 8) << "live again";
}

TEST(DopplerSpokes, AClosingShipIsMarkedApproachingOnlyWithDopplerOn)
{
    tRecorder rec;
    tConnected c(rec, "GEO-2");
    ASSERT_EQ(c.result, EOK);
    ASSERT_TRUE(c.client.QuerySetupExtended());
    ASSERT_TRUE(rec.WaitFor([&] { return !rec.exts.empty(); }));
    EXPECT_EQ(rec.Locked([&] { return rec.extLevel; }), 2) << "a Doppler model reports level 2";

    auto codesNearCloser = [&](uint8_t mode) {
        EXPECT_TRUE(c.client.SetDopplerMode(mode));
        EXPECT_TRUE(rec.WaitFor([&] { return !rec.exts.empty() && rec.exts.back().dopplerMode == mode; }));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // One counter for each sample code from 0 to 15.
        std::vector<int> counts(16, 0);
        for (const auto& spoke : OneRevolution(rec)) {
            // Azimuth 2560 is bearing 225. The window of 80 units does not reach north, so no wrap
            // is needed here.
            const int d = std::abs(static_cast<int>(spoke.header.azimuth) - 2560);
            // Samples 250 to 899 cover about 450 to 1630 m. Closer starts near sample 781, which
            // leaves room for its approach while the test runs.
            if (d <= 80)
                for (int i = 250; i < 900; ++i) // the ship closes about 10 m a second
                    ++counts[static_cast<std::size_t>(Sample(spoke, i))];
        }
        return counts;
    };
    const std::vector<int> on = codesNearCloser(1);
    // With Doppler on, 14 and 15 mark approaching and receding echoes, so plain strong echoes are
    // counted from 8 to 13 only.
    int strongOn = 0;
    for (int v = 8; v < 14; ++v)
        strongOn += on[static_cast<std::size_t>(v)];
    EXPECT_GT(on[14], strongOn) << "the ship's echo is marked approaching";
    EXPECT_EQ(on[15], 0) << "nothing there is receding";
    const std::vector<int> off = codesNearCloser(0);
    int strong = 0;
    // With Doppler off, 14 and 15 are ordinary strengths and count as strong echoes too.
    for (int v = 8; v < 16; ++v)
        strong += off[static_cast<std::size_t>(v)];
    EXPECT_GT(strong, 0) << "without Doppler the ship is still a strong echo";
}

int main(int argc, char** argv)
{
    UseScenario("spokes", kScenario);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
