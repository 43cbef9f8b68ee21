// Tracking zones against the simulated tracker: a ship steaming straight at
// own ship enters and leaves two zones at known radar times, so automatic
// acquisition and the entry / exit alarms can be checked against the clock.
// Radar time runs thirty times faster than real time.
#include "TrackingTestSupport.h"

using namespace TTTest;

namespace {

const char* const kScenario = R"(# tracking zone tests
timescale factor=30
radar serial=TZ-1 model=V4 mode=transmit warmup=0 rpm=60 range=6000
radar serial=TZ-2 model=V4 mode=transmit warmup=0 rpm=60 range=6000 acquire=zones
ownship heading=0 speed=0
target x=0 y=2500 course=180 speed=20 size=60 name=Inbound
target x=1500 y=-3000 size=40 name=Anchored
)";

} // namespace

TEST(TrackingZones, AShipEnteringAZoneIsAcquiredAndTheZonesRaiseEntryAndExitAlarms)
{
    tTTRecorder rec;
    tTracking c(rec, "TZ-1");
    ASSERT_EQ(c.result, EOK);
    // Zone 0: ahead, 500 to 1500 m, acquires and alarms on entry and exit.
    // Zone 1: ahead, 1000 to 2000 m, alarms on exit only.
    const tTTrackingZone zone0{1, 1, EGZAlarmBoth, EBearingVessel, 500, 1500, 0, 900};
    const tTTrackingZone zone1{0, 1, EGZAlarmExit, EBearingNorth, 1000, 2000, 0, 900};
    ASSERT_TRUE(c.client.SetTrackingZone(0, zone0));
    ASSERT_TRUE(c.client.SetTrackingZone(1, zone1));
    EXPECT_FALSE(c.client.SetTrackingZone(2, zone1)) << "two zones";
    tTTrackingZone bad = zone0;
    bad.alarmTypes = 3;
    EXPECT_FALSE(c.client.SetTrackingZone(0, bad));
    ASSERT_TRUE(c.client.SetTrackingZonesEnabled(true));
    ASSERT_TRUE(rec.WaitFor([&] { return !rec.zonesEnabled.empty() && rec.zonesEnabled.back(); }));
    rec.Locked([&] {
        const std::vector<tTTrackingZone>& z = rec.zones.back();
        ASSERT_EQ(z.size(), 2u);
        EXPECT_TRUE(RecordEquals(z[0], zone0));
        EXPECT_TRUE(RecordEquals(z[1], zone1));
        EXPECT_TRUE(rec.targets.empty()) << "the ship starts outside every zone";
    });

    // The ship closes at 20 knots from 2500 m: it enters zone 0 at 1500 m and
    // is acquired there, by the zone, for no client.
    ASSERT_TRUE(rec.WaitFor([&] { return !rec.targets.empty(); }, 20.0));
    const tTarget first = rec.Locked([&] { return rec.targets.front(); });
    EXPECT_EQ(first.state, ETargetAcquiring);
    EXPECT_EQ(first.sources, ETTSourceAutoZone0);
    EXPECT_EQ(first.clientID, 0u);
    EXPECT_LE(first.range_m, 1500u);
    EXPECT_GE(first.range_m, 1480u) << "acquired at the revolution it entered";

    // Alarms: zone 1's entry raises nothing, zone 1's exit at 1000 m and zone 0's
    // entry at 1500 m and exit at 500 m do, in that order of range.
    ASSERT_TRUE(rec.WaitFor(
        [&] {
            for (const tTTAlarmState& a : rec.alarmStates)
                if (a.zoneAlarm[0] == ETTZoneAlarmExit)
                    return true;
            return false;
        },
        20.0));
    std::vector<std::pair<int, uint8_t>> raised; // zone, alarm
    rec.Locked([&] {
        for (const tTTAlarmState& a : rec.alarmStates)
            for (int z = 0; z < 2; ++z)
                if (a.zoneAlarm[z] != ETTZoneAlarmNone) {
                    raised.emplace_back(z, a.zoneAlarm[z]);
                    EXPECT_EQ(a.serverID, first.serverID) << "the alarm names the ship";
                }
    });
    const std::vector<std::pair<int, uint8_t>> expected{
        {0, ETTZoneAlarmEntry}, {1, ETTZoneAlarmExit}, {0, ETTZoneAlarmExit}};
    EXPECT_EQ(raised, expected);

    // The track outlives the zone, and the anchored ship astern never entered one.
    const std::vector<tTarget> reports = rec.Of(first.serverID);
    EXPECT_LE(reports.back().range_m, 500u) << "followed out of the zone";
    EXPECT_NE(reports.back().valid, 0);
    rec.Locked([&] {
        for (const tTarget& t : rec.targets)
            EXPECT_EQ(t.serverID, first.serverID);
    });
}

// A radar left with its zones acquiring tracks what is in them from the first
// revolution, with nothing asked of it.
TEST(TrackingZones, ARadarKeptAcquiringTracksWhatIsInItsZonesByItself)
{
    tTTRecorder rec;
    tTracking c(rec, "TZ-2");
    ASSERT_EQ(c.result, EOK);
    ASSERT_TRUE(rec.WaitFor([&] { return !rec.zonesEnabled.empty() && !rec.zones.empty(); }));
    rec.Locked([&] {
        EXPECT_TRUE(rec.zonesEnabled.back());
        for (const tTTrackingZone& z : rec.zones.back())
            EXPECT_EQ(z.autoAcquire, 1);
    });
    // The inbound ship starts 2500 m ahead, inside zone 1 (1500 to 3000 m all
    // round); the anchored one, 3354 m off, is in neither.
    ASSERT_TRUE(rec.WaitFor([&] { return !rec.targets.empty(); }, 20.0));
    const tTarget first = rec.Locked([&] { return rec.targets.front(); });
    EXPECT_EQ(first.sources, ETTSourceAutoZone1);
    EXPECT_EQ(first.clientID, 0u);
    EXPECT_GE(first.range_m, 1500u);
    EXPECT_LE(first.range_m, 2500u);
    rec.Locked([&] {
        for (const tTarget& t : rec.targets)
            EXPECT_EQ(t.serverID, first.serverID) << "the anchored ship stays untracked";
    });
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    UseScenario("zones", kScenario);
    return RUN_ALL_TESTS();
}
