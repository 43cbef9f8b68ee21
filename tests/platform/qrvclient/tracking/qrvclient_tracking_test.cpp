// The tracking client through its public headers against the simulated
// tracker: acquisition, tracks that follow the scene, failed acquisitions,
// CPA/TCPA, danger alarms, filtered snapshots, own-vessel navigation, input
// limits, cancel, and thread safety. Radar time runs twenty times faster than
// real time and the antennas turn once a radar second, so a revolution is
// 50 ms. Each test uses a radar of its own so their trackers do not meet.
#include "TrackingTestSupport.h"

#include <cstring>
#include <set>

using namespace TTTest;

namespace {

// Radar seconds per real second. At 60 rpm one revolution takes one radar second, so 50 ms of real
// time; the sleeps below are sized from that, for example 300 ms for six revolutions.
constexpr double kTimeScale = 20.0;

// One world shared by the radars: the target, buoy and island lines place the same objects for
// each of them. Positions are metres east (x) and north (y), and speeds are in knots. The two ship
// constants below repeat the Eastbound and Crosser lines and must change with them, or the
// expected positions drift away from the simulated ones. TT-NAV turns at 6 rpm, so its revolution
// lasts ten radar seconds, half a second of real time.
const char* const kScenario = R"(# tracking tests
timescale factor=20
radar serial=TT-FOLLOW model=V4 mode=transmit warmup=0 rpm=60 range=6000
radar serial=TT-FAIL model=V4 mode=transmit warmup=0 rpm=60 range=6000
radar serial=TT-STANDBY model=V4 mode=standby warmup=0 rpm=60 range=6000
radar serial=TT-CPA model=V4 mode=transmit warmup=0 rpm=60 range=6000
radar serial=TT-FILTER model=V4 mode=transmit warmup=0 rpm=60 range=6000
radar serial=TT-LIMITS model=V4 mode=transmit warmup=0 rpm=60 range=6000
radar serial=TT-CANCEL model=V4 mode=transmit warmup=0 rpm=60 range=6000
radar serial=TT-BUSY model=V4 mode=transmit warmup=0 rpm=60 range=6000
radar serial=TT-NOFILTER model=V4 mode=transmit warmup=0 rpm=60 range=6000 feature=45:2
radar serial=TT-NAV model=V4 mode=transmit warmup=0 rpm=6 range=6000
radar serial=TT-STOP model=V4 mode=transmit warmup=0 rpm=60 range=6000
ownship heading=0 speed=0
target x=-1500 y=2000 course=90 speed=10 size=60 name=Eastbound
target x=3000 y=1000 course=270 speed=10 size=80 name=Crosser
buoy x=-1000 y=-1500 size=3 name=Buoy
island x=-2500 y=-2500 radius=400 name=Rock
)";

// Real time at which the simulated world (and its clock) started.
std::chrono::steady_clock::time_point g_WorldStart;

// Converts a real time stamp to radar seconds since the world started.
double SceneTime(std::chrono::steady_clock::time_point at)
{
    // For example, a stamp 0.5 s after the start gives 10 radar seconds, in which a 10 knot ship
    // covers about 51 m.
    return std::chrono::duration<double>(at - g_WorldStart).count() * kTimeScale;
}

// Where a scene ship is, east and north of own ship (which stays at the
// origin unless a test moves it).
struct tShip
{
    // Position in metres at scene time zero, course in degrees clockwise from north, speed in
    // knots.
    double x0, y0, course_deg, speed_kn;
    // Straight-line motion from the start position; t is in radar seconds, as SceneTime returns
    // it.
    void At(double t, double& x, double& y) const
    {
        // 10 knots is 5.144 m/s, so after 100 radar seconds d is about 514 m.
        const double d = speed_kn * kKnot * t;
        // A course is measured from north, so the sine gives the east part and the cosine the
        // north part, the reverse of the usual mathematical angle. Eastbound at 90 degrees
        // therefore changes only x.
        x = x0 + d * std::sin(course_deg * kPi / 180.0);
        y = y0 + d * std::cos(course_deg * kPi / 180.0);
    }
    // Velocity components in m/s, east and north. Crosser, on course 270, has Vx of about -5.14
    // and Vy of practically zero.
    double Vx() const { return speed_kn * kKnot * std::sin(course_deg * kPi / 180.0); }
    double Vy() const { return speed_kn * kKnot * std::cos(course_deg * kPi / 180.0); }
};
const tShip kEastbound{-1500, 2000, 90, 10};
const tShip kCrosser{3000, 1000, 270, 10};

// Acquires a ship at the point where it is now; returns the new server ID.
int32_t AcquireShip(tTracking& c, const tShip& ship, uint32_t clientID)
{
    double x, y;
    ship.At(SceneTime(std::chrono::steady_clock::now()), x, y);
    // Counted before the request, so that a report arriving before the wait begins is still found,
    // while older reports that carry the same client ID are skipped.
    const std::size_t before = c.rec.Locked([&] { return c.rec.targets.size(); });
    // Range goes out in whole metres and bearing in whole degrees. At scene time zero Eastbound is
    // at 2500 m and 323.13 degrees, sent as 323. The remainder turns a bearing such as 359.6,
    // which rounds to 360, into 0. A bearing relative to the vessel equals the true one here only
    // while own ship heads north.
    EXPECT_TRUE(c.client.Acquire(clientID, static_cast<uint32_t>(std::lround(std::hypot(x, y))),
                                 static_cast<uint16_t>(std::lround(BearingDeg(x, y)) % 360), EBearingVessel));
    return WaitNewTarget(c.rec, clientID, before);
}

// Waits until a report of track `id` with the given state exists.
bool WaitState(tTTRecorder& rec, int32_t id, uint32_t state, double seconds = 10.0)
{
    // The search covers the whole history, so a state the track has already left still satisfies
    // it at once. Callers that need the current state look at the last report as well.
    return rec.WaitFor(
        [&] {
            for (const tTarget& t : rec.targets)
                if (t.serverID == id && t.state == state)
                    return true;
            return false;
        },
        seconds);
}

} // namespace

TEST(TrackingConnect, RefusesUnknownRadarsAndASecondConnectAndSendsTheTrackerStateOnConnect)
{
    // Declared before any client, so it is destroyed after them: the destructor of tTracking still
    // uses the recorder to unregister it.
    tTTRecorder rec;
    {
        tTargetTrackingClient client;
        EXPECT_EQ(client.Connect("NO-SUCH-RADAR", 0), EUnknownRadar);
        EXPECT_EQ(client.Connect("TT-FOLLOW", 1), EUnknownRadar) << "a V4 radar has one image stream";
        EXPECT_EQ(client.Connect(nullptr, 0), EUnknownRadar);
        EXPECT_FALSE(client.IsConnected());
        EXPECT_FALSE(client.Acquire(1, 1000, 10, EBearingVessel)) << "requests need a connection";
        EXPECT_FALSE(client.QueryAll());
        EXPECT_FALSE(client.Disconnect());
    }

    tTracking c(rec, "TT-FOLLOW");
    ASSERT_EQ(c.result, EOK);
    EXPECT_TRUE(c.client.IsConnected());
    EXPECT_EQ(c.client.Connect("TT-FOLLOW", 0), EBusy);
    // One report of each of the seven state kinds; no target is tracked yet, so no 'T' can come
    // between them.
    ASSERT_TRUE(rec.WaitFor([&] { return rec.order.size() >= 7; }));
    rec.Locked([&] {
        // The letters are those the recorder's callbacks pass to Add: install, alarm setup,
        // properties, alarm state, zones enabled, filtered targets enabled, then the zones
        // themselves as lower-case z.
        EXPECT_EQ(rec.order.substr(0, 7), "IAPSZFz") << "every state report, in callback order";
        EXPECT_FALSE(rec.onRequestThread);
        // The install record is packed: copy its fields before binding them.
        const uint32_t minRange = rec.installs[0].minInputRange_dm, maxRange = rec.installs[0].maxInputRange_dm;
        EXPECT_EQ(minRange, 0u);
        // Input ranges are in decimetres, so this is more than the 6000 m range the scenario gives
        // the radar.
        EXPECT_GT(maxRange, 60000u);
        EXPECT_EQ(rec.properties[0].maxTargets, static_cast<uint32_t>(kMaxTrackedTargets));
        ASSERT_EQ(rec.zones[0].size(), static_cast<std::size_t>(kMaxTrackingZones));
        EXPECT_FALSE(rec.filteredEnabled[0]);
    });

    // QueryAll repeats them; QueryAlarmSetup and QueryInstall send one each.
    const std::size_t before = rec.Locked([&] { return rec.order.size(); });
    ASSERT_TRUE(c.client.QueryAlarmSetup());
    ASSERT_TRUE(c.client.QueryInstall());
    ASSERT_TRUE(c.client.QueryAll());
    // One alarm setup, one install and the seven of QueryAll make nine. The expected string also
    // shows that the answers come in the order of the requests.
    ASSERT_TRUE(rec.WaitFor([&] { return rec.order.size() >= before + 9; }));
    rec.Locked([&] { EXPECT_EQ(rec.order.substr(before, 9), "AIIAPSZFz"); });
    EXPECT_TRUE(c.client.Disconnect());
    EXPECT_FALSE(c.client.IsConnected());
}

TEST(TrackingAcquire, AShipBecomesASteadyTrackWhoseRangeAndBearingFollowTheShip)
{
    tTTRecorder rec;
    tTracking c(rec, "TT-FOLLOW");
    ASSERT_EQ(c.result, EOK);
    const int32_t id = AcquireShip(c, kEastbound, 77);
    ASSERT_GT(id, 0);
    // Eight reports guarantee that the fixed indexes used below exist, and they span several
    // revolutions of movement.
    ASSERT_TRUE(rec.WaitFor([&] {
        int n = 0;
        for (const tTarget& t : rec.targets)
            n += t.serverID == id ? 1 : 0;
        return n >= 8;
    }));

    std::vector<tTarget> reports;
    std::vector<std::chrono::steady_clock::time_point> times;
    // Reports go on arriving, so the track is copied out first. The recorder stores a target and
    // its arrival time under one lock, which keeps the two vectors parallel and lets one index
    // serve both.
    rec.Locked([&] {
        for (std::size_t i = 0; i < rec.targets.size(); ++i)
            if (rec.targets[i].serverID == id) {
                reports.push_back(rec.targets[i]);
                times.push_back(rec.targetTimes[i]);
            }
    });
    // Acquiring, then confirming, then steady: the ship passes well clear.
    EXPECT_EQ(reports[0].state, ETargetAcquiring);
    EXPECT_EQ(reports[1].state, ETargetConfirming);
    // The third report is left open; the track only has to be steady by the fourth.
    EXPECT_EQ(reports[3].state, ETargetSafe);
    EXPECT_EQ(reports.back().state, ETargetSafe);
    for (std::size_t i = 0; i < reports.size(); ++i) {
        const tTarget& t = reports[i];
        SCOPED_TRACE("report " + std::to_string(i));
        EXPECT_NE(t.valid, 0);
        EXPECT_EQ(t.clientID, 77u);
        EXPECT_EQ(t.sources, ETTSourceManual);
        // The first report has no predecessor to compare its scan number with.
        if (i > 0) {
            EXPECT_EQ(t.scanNumber, reports[i - 1].scanNumber + 1) << "one report per revolution";
        }
        // Where the ship is when the report arrives; a report is at most one
        // revolution (one radar second, about 5 m) old.
        double x, y;
        kEastbound.At(SceneTime(times[i]), x, y);
        // Bearings are reported in tenths of a degree: 3231 means 323.1 degrees.
        const double range = t.range_m, bearing = t.bearing_ddeg / 10.0;
        // Compared as east and north metres rather than as range and bearing, so a single
        // tolerance in metres covers both and no wrap at north has to be handled.
        const double rx = range * std::sin(bearing * kPi / 180.0), ry = range * std::cos(bearing * kPi / 180.0);
        // The tolerance has to cover the age of the report, about 5 m of travel per revolution,
        // and the rounding: 0.1 degree at 2500 m is about 4.4 m sideways. The rest is margin for
        // the delay between the report and its time stamp.
        EXPECT_NEAR(rx, x, 25.0);
        EXPECT_NEAR(ry, y, 25.0);
        EXPECT_EQ(t.trueBearing_ddeg, t.bearing_ddeg) << "own ship heads north";
        // Motion needs two looks, so course and speed are checked from the second report on.
        // Course is in tenths of a degree and speed in tenths of m/s: 10 knots is 5.144 m/s,
        // reported as 51.
        if (i >= 1) {
            EXPECT_EQ(t.course_ddeg, 900u);
            EXPECT_EQ(t.speed_dmps, 51u) << "10 knots";
        } else {
            EXPECT_EQ(t.speed_dmps, 0u) << "no motion from a single look";
        }
    }
    // This holds while the ship is still west of own ship, its bearing growing from 323 degrees
    // towards 360. It passes north, where the bearing wraps to 0, after 1500 m at 5.144 m/s: about
    // 292 radar seconds, or 14.6 s after the world started.
    EXPECT_GT(reports.back().bearing_ddeg, reports.front().bearing_ddeg) << "the ship draws right";
}

TEST(TrackingAcquire, AFailedAcquisitionIsReportedOnceWithItsReason)
{
    tTTRecorder rec;
    tTracking c(rec, "TT-FAIL");
    ASSERT_EQ(c.result, EOK);
    tTTRecorder standbyRec;
    tTracking standby(standbyRec, "TT-STANDBY");
    ASSERT_EQ(standby.result, EOK);

    // One acquisition attempt, the client to send it through and the state its only report must
    // carry.
    struct tCase
    {
        const char* what;
        tTracking* client;
        uint32_t range_m;
        uint16_t bearing;
        eBearingReference type;
        uint32_t state;
    };
    // The island's centre at (-2500, -2500) is 3535 m away at 225 degrees; 4800 m on the same
    // bearing lies well past its 400 m radius, in its shadow. 2500 m at 135 degrees is open water,
    // and 6500 m exceeds the 6000 m range.
    const tCase cases[] = {
        {"empty sea", &c, 2500, 135, EBearingVessel, ETargetAcquireFailed},
        {"empty sea, bearing from north", &c, 2500, 135, EBearingNorth, ETargetAcquireFailed},
        {"on the island", &c, 3535, 225, EBearingVessel, ETargetAcquireFailedLand},
        {"behind the island", &c, 4800, 225, EBearingVessel, ETargetAcquireFailedShadowed},
        {"beyond the radar's range", &c, 6500, 90, EBearingVessel, ETargetAcquireFailedOutOfRange},
        {"bearing above 360 degrees", &c, 2000, 361, EBearingVessel, ETargetAcquireFailedBadParameter},
        {"radar in standby", &standby, 2000, 0, EBearingVessel, ETargetAcquireFailedNotTransmitting},
    };
    // Two trackers may hand out the same number, so the recorder is part of the key.
    std::set<std::pair<tTTRecorder*, int32_t>> ids; // server IDs are the tracker's own
    uint32_t clientID = 500;
    for (const tCase& k : cases) {
        SCOPED_TRACE(k.what);
        tTTRecorder& r = k.client->rec;
        const std::size_t before = r.Locked([&] { return r.targets.size(); });
        // A true result only means that the request was sent. That the attempt failed arrives
        // later as a target report, even for the bad bearing. The fresh client ID ties that report
        // to this case.
        ASSERT_TRUE(k.client->client.Acquire(++clientID, k.range_m, k.bearing, k.type));
        const int32_t id = WaitNewTarget(r, clientID, before);
        ASSERT_GT(id, 0);
        EXPECT_TRUE(ids.insert({&r, id}).second) << "every attempt gets its own server ID";
        const std::vector<tTarget> reports = r.Of(id);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].state, k.state) << EnumCName(static_cast<eTargetState>(reports[0].state));
        EXPECT_EQ(reports[0].valid, 0);
    }
    // Nothing more comes for the failed attempts over the next revolutions.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Checked after six revolutions, in which a live track would have reported about six more
    // times.
    for (const auto& id : ids)
        EXPECT_EQ(id.first->CountOf(id.second), 1u);
}

TEST(TrackingAcquire, CpaAndTcpaOfACrossingShipMatchAHandCalculationAndRaiseTheDangerAlarm)
{
    tTTRecorder rec;
    tTracking c(rec, "TT-CPA");
    ASSERT_EQ(c.result, EOK);
    // Own ship steams north at 5.1 m/s from now on; the crosser heads west.
    ASSERT_TRUE(c.client.SetOwnVesselNavigation(ESpeedOverGround, 51, EDirectionTrue, 0, EMagVarNone, 0));
    const int32_t id = AcquireShip(c, kCrosser, 9);
    ASSERT_GT(id, 0);
    // From its start point (3000, 1000) the crosser would pass at about 1400 m, far outside the
    // 500 m limit, so the track settles as safe before the limits are widened.
    ASSERT_TRUE(WaitState(rec, id, ETargetSafe)) << "outside the default 500 m / 360 s";

    const double vx = kCrosser.Vx() - 0.0, vy = kCrosser.Vy() - 5.1; // relative velocity
    for (const tTarget& t : rec.Of(id)) {
        // The reports made while the track was still being acquired or confirmed are skipped, as
        // motion is not known from the first look.
        if (t.state != ETargetSafe)
            continue;
        // Relative position from the report, then the closest approach by hand.
        const double b = t.trueBearing_ddeg / 10.0 * kPi / 180.0;
        const double x = t.range_m * std::sin(b), y = t.range_m * std::cos(b);
        // The time at which the distance |p + v t| is smallest, positive while the approach lies
        // ahead. With p = (3000, 1000) and v = (-5.144, -5.1) it is 20533 / 52.48, about 391 s;
        // the ship is then at about (987, -996), a CPA of some 1402 m.
        const double tcpa = -(x * vx + y * vy) / (vx * vx + vy * vy);
        const double cpa = std::hypot(x + vx * tcpa, y + vy * tcpa);
        // The tolerances absorb the rounding of the reported range, bearing and speeds, which the
        // long extrapolation to the closest approach magnifies.
        EXPECT_NEAR(t.cpa_m, cpa, 8.0);
        EXPECT_NEAR(t.tcpa_s, tcpa, 2.0);
        EXPECT_EQ(t.course_ddeg, 2700u);
        EXPECT_EQ(t.flags & ETTFlagDangerous, 0);
    }

    // Wider limits make it dangerous, and the alarm state says so.
    const std::size_t alarms = rec.Locked([&] { return rec.alarmStates.size(); });
    ASSERT_TRUE(c.client.SetDangerDistance(2000));
    ASSERT_TRUE(c.client.SetDangerTime(1200));
    // The two limits are separate requests, so an alarm setup may show only the first of them; the
    // wait is for one that holds both.
    ASSERT_TRUE(rec.WaitFor([&] {
        return !rec.alarmSetups.empty() && rec.alarmSetups.back().dangerDistance_m == 2000 &&
               rec.alarmSetups.back().dangerTime_s == 1200;
    }));
    ASSERT_TRUE(WaitState(rec, id, ETargetDangerous));
    ASSERT_TRUE(rec.WaitFor([&] { return rec.alarmStates.size() > alarms && rec.alarmStates.back().dangerAlarm; }));
    rec.Locked([&] {
        EXPECT_EQ(rec.alarmStates.back().dangerousTargets, 1u);
        EXPECT_EQ(rec.alarmStates.back().serverID, id);
    });
    EXPECT_NE(rec.Of(id).back().flags & ETTFlagDangerous, 0);
}

TEST(TrackingFiltered, SnapshotsComeOncePerRevolutionOnlyWhileEnabledAndCarryOwnNavigation)
{
    tTTRecorder rec;
    tTracking c(rec, "TT-FILTER");
    ASSERT_EQ(c.result, EOK);
    // Five revolutions, enough for snapshots to show up if they were on.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    EXPECT_TRUE(rec.Locked([&] { return rec.filtered.empty(); })) << "disabled by default";

    ASSERT_TRUE(c.client.SetFilteredTargetsEnable(true));
    const int32_t id = AcquireShip(c, kEastbound, 3);
    ASSERT_GT(id, 0);
    ASSERT_TRUE(rec.WaitFor([&] { return rec.filtered.size() >= 5 && rec.filtered.back().AcquiredTargetCount() == 1; }));
    // Of locks the recorder's mutex itself, so this copy is made before the Locked block.
    const tTarget last = rec.Of(id).back();
    rec.Locked([&] {
        EXPECT_EQ(rec.filteredEnabled.back(), true);
        // The scan number has 16 bits. The cast makes 65535 + 1 wrap to 0, where the plain int sum
        // would be 65536.
        for (std::size_t i = 1; i < rec.filtered.size(); ++i)
            EXPECT_EQ(rec.filtered[i].ScanNumber(), static_cast<uint16_t>(rec.filtered[i - 1].ScanNumber() + 1));
        const tTTFilteredTargets& s = rec.filtered.back();
        // Eastbound, Crosser and the buoy are in view; the rock hides nothing of them.
        EXPECT_EQ(s.size(), 3u);
        EXPECT_EQ(s.VesselHeadingType(), EHeadingTrue);
        EXPECT_EQ(s.VesselCSReferenceType(), ESpeedOverGround);
        EXPECT_EQ(s.VesselSpeed_dmps(), 0);
        bool found = false;
        for (uint64_t i = 0; i < s.size(); ++i) {
            const tTTFilteredTarget t = s[static_cast<std::size_t>(i)];
            EXPECT_GT(t.ServerID(), 0u);
            // The snapshot also lists ships nobody acquired; only the acquired one has known
            // values to compare.
            if (t.ServerID() != static_cast<uint32_t>(id))
                continue;
            found = true;
            EXPECT_EQ(t.ClientID(), 3u);
            EXPECT_EQ(t.AcquisitionSources(), ETTSourceManual);
            uint16_t speed, course;
            t.Velocity(speed, course);
            EXPECT_EQ(course, 900);
            EXPECT_EQ(speed, 51);
            uint32_t distance_dm;
            uint16_t bearing;
            t.Position(distance_dm, bearing);
            // The snapshot gives decimetres and the report metres. The two may come from different
            // revolutions, during which the ship moves about 5 m each.
            EXPECT_NEAR(distance_dm / 10.0, last.range_m, 15.0);
        }
        // Without this the test would pass if the loop never met the acquired ship.
        EXPECT_TRUE(found);
    });

    // Navigation as sent: magnetic heading 90 with 4.5 degrees west
    // variation, 12.3 m/s through the water.
    ASSERT_TRUE(c.client.SetOwnVesselNavigation(ESpeedThroughWater, 123, EDirectionMagnetic, 900, EMagVarValid, -45));
    // The first snapshot after the request may still carry the old navigation, so the check uses
    // the second or a later one.
    const std::size_t before = rec.Locked([&] { return rec.filtered.size(); });
    ASSERT_TRUE(rec.WaitFor([&] { return rec.filtered.size() >= before + 2; }));
    rec.Locked([&] {
        const tTTFilteredTargets& s = rec.filtered.back();
        EXPECT_EQ(s.VesselHeadingType(), EHeadingMagnetic);
        EXPECT_EQ(s.VesselHeading_ddeg(), 900);
        EXPECT_EQ(s.VesselCSReferenceType(), ESpeedThroughWater);
        EXPECT_EQ(s.VesselSpeed_dmps(), 123);
        // In tenths of a degree: 900 + (-45) = 855. West variation is negative.
        EXPECT_EQ(s.VesselCourse_ddeg(), 855) << "true course = magnetic heading + variation";
    });
    // Own ship now turns to 85.5 degrees true: the tracked ship's relative
    // bearing is its true bearing minus that heading.
    ASSERT_TRUE(rec.WaitFor([&] {
        const tTarget& t = rec.targets.back();
        // Adding 3600 first keeps the difference from going below zero when the true bearing is
        // smaller than the relative one: 100 true and 2845 relative give 855.
        return t.serverID == id && (t.trueBearing_ddeg + 3600 - t.bearing_ddeg) % 3600 == 855;
    }));

    // A cancelled track is listed once more as canceled, no longer acquired;
    // then its ship is ranked again under a new server ID.
    ASSERT_TRUE(c.client.Cancel(static_cast<uint32_t>(id)));
    ASSERT_TRUE(WaitState(rec, id, ETargetCancelled));
    const std::size_t atCancel = rec.Locked([&] { return rec.filtered.size(); });
    ASSERT_TRUE(rec.WaitFor([&] { return rec.filtered.size() >= atCancel + 2; }));
    rec.Locked([&] {
        // The count was taken once the cancel report had been seen, so this index is the first
        // snapshot after it and the next index the one that must have dropped the track.
        const tTTFilteredTargets& once = rec.filtered[atCancel];
        const tTTFilteredTargets& next = rec.filtered[atCancel + 1];
        EXPECT_EQ(once.AcquiredTargetCount(), 0u);
        EXPECT_EQ(once.size(), 4u) << "three in view and the canceled track";
        // The canceled track comes last, behind the three targets in view.
        EXPECT_EQ(once[3].ServerID(), static_cast<uint32_t>(id));
        EXPECT_EQ(once[3].Status(), ETargetStatusCanceled);
        EXPECT_EQ(next.size(), 3u);
        for (uint64_t i = 0; i < next.size(); ++i)
            EXPECT_NE(next[static_cast<std::size_t>(i)].ServerID(), static_cast<uint32_t>(id));
    });

    ASSERT_TRUE(c.client.SetFilteredTargetsEnable(false));
    ASSERT_TRUE(rec.WaitFor([&] { return !rec.filteredEnabled.back(); }));
    // Counted only after the tracker confirmed the switch, since snapshots may still arrive
    // between the request and that report.
    const std::size_t atDisable = rec.Locked([&] { return rec.filtered.size(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // six revolutions
    EXPECT_EQ(rec.Locked([&] { return rec.filtered.size(); }), atDisable);

    // A radar without the capability refuses the switch.
    tTTRecorder other;
    tTracking none(other, "TT-NOFILTER");
    ASSERT_EQ(none.result, EOK);
    EXPECT_FALSE(none.client.SetFilteredTargetsEnable(true));
}

// Own ship is the radar's: navigation sent to the tracker turns the ship the
// radar's picture is drawn from, so the spokes carry the new heading.
TEST(TrackingNavigation, TheHeadingSentReachesTheRadarsSpokes)
{
    struct tHeadings : iImageClientSpokeObserver
    {
        void UpdateSpoke(const Spoke::t9174Spoke* s) override
        {
            // Spokes arrive on a thread other than the one that polls in waitHeading, so both
            // sides take this mutex.
            std::lock_guard<std::mutex> lock(m);
            last = s->header.heading;
            ++count;
        }
        std::mutex m;
        uint32_t last = 0xFFFFFFFFu;
        long count = 0;
    } headings;
    tImageClient image;
    image.AddSpokeObserver(&headings);
    ASSERT_EQ(image.Connect("TT-NAV", 0), EOK);
    // Polls for up to six seconds, about twelve turns of this slow antenna, until the latest spoke
    // carries the heading. The count check keeps the initial value of `last` from being taken for
    // a spoke.
    auto waitHeading = [&](uint32_t heading) {
        for (int i = 0; i < 300; ++i) {
            {
                std::lock_guard<std::mutex> lock(headings.m);
                if (headings.count > 0 && headings.last == heading)
                    return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    };
    EXPECT_TRUE(waitHeading(0)) << "own ship heads north at the start";

    tTTRecorder rec;
    tTracking c(rec, "TT-NAV");
    ASSERT_EQ(c.result, EOK);
    // One tenth of a degree above a full circle is refused, while 3600 itself is accepted further
    // down.
    EXPECT_FALSE(c.client.SetOwnVesselNavigation(ESpeedNone, 0, EDirectionTrue, 3601, EMagVarNone, 0));
    ASSERT_TRUE(c.client.SetOwnVesselNavigation(ESpeedNone, 0, EDirectionTrue, 900, EMagVarNone, 0));
    // 900 / 3600 * 4096 = 1024.
    EXPECT_TRUE(waitHeading(1024)) << "90 degrees in 4096ths of a turn";
    // A full circle, as a spin box at its top sends it, is north.
    ASSERT_TRUE(c.client.SetOwnVesselNavigation(ESpeedNone, 0, EDirectionTrue, 3600, EMagVarNone, 0));
    EXPECT_TRUE(waitHeading(0));
    image.Disconnect();
    image.RemoveSpokeObserver(&headings);
}

TEST(TrackingInstall, InputRangeLimitsAndAdjustmentsAreReportedAndLimitTheTracks)
{
    tTTRecorder rec;
    tTracking c(rec, "TT-LIMITS");
    ASSERT_EQ(c.result, EOK);
    const int32_t id = AcquireShip(c, kEastbound, 4);
    ASSERT_GT(id, 0);
    // The track must be live before the limits shrink, because the test is about losing an
    // existing track.
    ASSERT_TRUE(WaitState(rec, id, ETargetConfirming));

    ASSERT_TRUE(c.client.SetTargetAdjustments(tTTargetAdjustments(ETTAdjustmentAntennaOffset)));
    EXPECT_FALSE(c.client.SetTargetAdjustments(tTTargetAdjustments::FromBits(0x80)));
    EXPECT_FALSE(c.client.SetMinInputRange_dm(18530)) << "above the largest minimum the radar offers";
    // 250.5 m. It has to be set before the next request, which is refused because 2000 lies below
    // this minimum.
    ASSERT_TRUE(c.client.SetMinInputRange_dm(2505));
    EXPECT_FALSE(c.client.SetMaxInputRange_dm(2000)) << "below the minimum";
    // 1000 m, less than the ship's distance at any time: Eastbound stays 2000 m north of own
    // ship's position.
    ASSERT_TRUE(c.client.SetMaxInputRange_dm(10000));
    // The maximum is the last of the three accepted changes, so the install report that shows it
    // also holds the adjustments and the minimum.
    ASSERT_TRUE(rec.WaitFor([&] { return !rec.installs.empty() && rec.installs.back().maxInputRange_dm == 10000; }));
    rec.Locked([&] {
        const uint8_t adjustments = rec.installs.back().targetAdjustments;
        const uint32_t minRange = rec.installs.back().minInputRange_dm;
        EXPECT_EQ(adjustments, ETTAdjustmentAntennaOffset);
        EXPECT_EQ(minRange, 2505u);
    });
    // The ship, 2 km off, is now beyond the tracker's input: lost out of range.
    ASSERT_TRUE(WaitState(rec, id, ETargetLostOutOfRange));
    const std::vector<tTarget> reports = rec.Of(id);
    EXPECT_EQ(reports.back().state, ETargetLostOutOfRange);
    EXPECT_EQ(reports.back().valid, 0);
    const std::size_t count = reports.size();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(rec.CountOf(id), count) << "a lost track reports no more";

    // Acquiring beyond the limits fails.
    const std::size_t before = rec.Locked([&] { return rec.targets.size(); });
    // Accepted as a request although 2000 m is beyond the 1000 m limit; the refusal comes as the
    // target report.
    ASSERT_TRUE(c.client.Acquire(44, 2000, 0, EBearingVessel));
    const int32_t failed = WaitNewTarget(rec, 44, before);
    ASSERT_GT(failed, 0);
    EXPECT_EQ(rec.Of(failed).front().state, ETargetAcquireFailedOutOfRange);
}

TEST(TrackingAcquire, TracksAreLostWhenTheRadarStopsTransmitting)
{
    tTTRecorder rec;
    tTracking c(rec, "TT-STOP");
    ASSERT_EQ(c.result, EOK);
    const int32_t id = AcquireShip(c, kEastbound, 6);
    ASSERT_GT(id, 0);
    ASSERT_TRUE(WaitState(rec, id, ETargetConfirming));

    // Transmission is switched through an image client of the same radar, while the tracking
    // client stays connected and reports the loss.
    tImageClient image;
    ASSERT_EQ(image.Connect("TT-STOP", 0), EOK);
    ASSERT_TRUE(image.SetTransmit(false));
    ASSERT_TRUE(WaitState(rec, id, ETargetLostNotTransmitting));
    EXPECT_EQ(rec.Of(id).back().valid, 0);
    image.Disconnect();
}

TEST(TrackingCancel, CancelEndsOneTrackAndCancelAllTheRestEachWithAFinalReport)
{
    tTTRecorder rec;
    tTracking c(rec, "TT-CANCEL");
    ASSERT_EQ(c.result, EOK);
    const int32_t ship = AcquireShip(c, kEastbound, 1);
    const int32_t crosser = AcquireShip(c, kCrosser, 2);
    const std::size_t before = rec.Locked([&] { return rec.targets.size(); });
    // The buoy at (-1000, -1500) is 1802.8 m away at 213.7 degrees, rounded to whole units.
    ASSERT_TRUE(c.client.Acquire(3, 1803, 214, EBearingVessel)); // the buoy
    const int32_t buoy = WaitNewTarget(rec, 3, before);
    ASSERT_GT(ship, 0);
    ASSERT_GT(crosser, 0);
    ASSERT_GT(buoy, 0);
    ASSERT_TRUE(WaitState(rec, buoy, ETargetSafe));
    EXPECT_EQ(rec.Of(buoy).back().speed_dmps, 0u) << "a buoy does not move";

    // Acquiring the buoy again is refused: it is tracked already.
    const std::size_t again = rec.Locked([&] { return rec.targets.size(); });
    ASSERT_TRUE(c.client.Acquire(33, 1803, 214, EBearingVessel));
    const int32_t duplicate = WaitNewTarget(rec, 33, again);
    ASSERT_GT(duplicate, 0);
    EXPECT_EQ(rec.Of(duplicate).front().state, ETargetAcquireFailedDuplicate);

    ASSERT_TRUE(c.client.Cancel(static_cast<uint32_t>(ship)));
    ASSERT_TRUE(WaitState(rec, ship, ETargetCancelled));
    // Both counts are taken after the final report was seen. Over the next four revolutions the
    // cancelled track must stay at its count while the crosser's grows, which shows that the
    // tracker was still running.
    const std::size_t shipReports = rec.CountOf(ship);
    const std::size_t crosserReports = rec.CountOf(crosser);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(rec.CountOf(ship), shipReports) << "nothing after the final report";
    EXPECT_GT(rec.CountOf(crosser), crosserReports) << "the other tracks go on";
    EXPECT_EQ(rec.Of(ship).back().valid, 0);

    ASSERT_TRUE(c.client.CancelAll());
    ASSERT_TRUE(WaitState(rec, crosser, ETargetCancelledAll));
    ASSERT_TRUE(WaitState(rec, buoy, ETargetCancelledAll));
    // The properties report confirms that the tracker holds no track, so the query below has
    // nothing to answer with.
    ASSERT_TRUE(rec.WaitFor([&] { return !rec.properties.empty() && rec.properties.back().trackedTargets == 0; }));

    // QueryAllTargets now reports nothing; the ship acquired again gets a new ID.
    const std::size_t afterCancel = rec.Locked([&] { return rec.targets.size(); });
    ASSERT_TRUE(c.client.QueryAllTargets());
    // An empty query gives no report to wait for. This later acquisition does, and any target
    // report the query had caused would show up in the loop below under another server ID.
    const int32_t again2 = AcquireShip(c, kEastbound, 5);
    ASSERT_GT(again2, 0);
    EXPECT_NE(again2, ship);
    rec.Locked([&] {
        for (std::size_t i = afterCancel; i < rec.targets.size(); ++i)
            EXPECT_EQ(rec.targets[i].serverID, again2);
    });
}

TEST(TrackingThreads, ConcurrentRequestsTwoClientsAndRemovalFromInsideACallback)
{
    tTTRecorder recA, recB;
    tTracking a(recA, "TT-BUSY");
    tTracking b(recB, "TT-BUSY");
    ASSERT_EQ(a.result, EOK);
    ASSERT_EQ(b.result, EOK);

    std::atomic<bool> stop{false};
    std::vector<std::thread> workers;
    // Workers 0 and 2 drive client a, 1 and 3 client b, so each client is used by two threads at
    // once. `w` is captured by copy because the loop goes on changing it.
    for (int w = 0; w < 4; ++w)
        workers.emplace_back([&, w] {
            // Registered with both recorders before the first request, since a request through one
            // client may cause reports to the other.
            for (tTTRecorder* r : {&recA, &recB}) {
                std::lock_guard<std::mutex> lock(r->m);
                r->requestThreads.push_back(std::this_thread::get_id());
            }
            tTargetTrackingClient& client = (w % 2 ? b : a).client;
            for (uint32_t i = 0; !stop; ++i) {
                // The requests are mixed without regard to their results: many name IDs that do
                // not exist or points with no ship. Only the threading is under test here.
                switch (i % 6) {
                case 0: client.Acquire(1000 + i, 1000 + i % 3000, static_cast<uint16_t>(i % 360), EBearingVessel); break;
                case 1: client.Cancel(i % 20); break;
                case 2: client.QueryAll(); break;
                case 3: client.SetDangerDistance(i % 1000); break;
                case 4: client.SetFilteredTargetsEnable(i % 2 == 0); break;
                case 5: client.Acquire(i % 20, 7); break;
                }
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    stop = true;
    // The workers use the clients and `stop` by reference, so they must have ended before the
    // checks and before these locals go away.
    for (std::thread& t : workers)
        t.join();
    EXPECT_FALSE(recA.Locked([&] { return recA.onRequestThread; })) << "callbacks never run on a requesting thread";
    EXPECT_FALSE(recB.Locked([&] { return recB.onRequestThread; }));
    // Clears what the workers acquired. If one of them had hit Eastbound, the acquisition below
    // would be refused as a duplicate.
    ASSERT_TRUE(a.client.CancelAll());

    // Both clients of the tracker see the same targets.
    const int32_t id = AcquireShip(a, kEastbound, 4242);
    ASSERT_GT(id, 0);
    // Matched by server ID, which the tracker assigns and both clients share.
    ASSERT_TRUE(recB.WaitFor([&] {
        for (const tTarget& t : recB.targets)
            if (t.serverID == id)
                return true;
        return false;
    }));

    // Once Remove returns, the observer is never called again.
    a.client.RemoveStateObserver(&recA);
    a.client.RemoveTargetTrackingObserver(&recA);
    // Set only after both Remove calls have returned; calls that arrive while they run are still
    // allowed. From here on Add counts each call as one too many.
    recA.removed = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(recA.callsAfterRemoval.load(), 0);

    // An observer may disconnect its client from inside a callback.
    struct tDisconnector : iTargetTrackingObserver
    {
        tTargetTrackingClient* client = nullptr;
        // Atomic because the callback thread increments it while the test thread polls it.
        std::atomic<int> calls{0};
        void UpdateTarget(const tTarget*) override
        {
            // Only the first call disconnects; the count goes on, so a later call would show.
            if (calls++ == 0)
                client->Disconnect();
        }
    } disconnector;
    disconnector.client = &b.client;
    b.client.AddTargetTrackingObserver(&disconnector);
    // Waits up to five seconds for both the callback and the disconnect. The ship acquired through
    // client a is still tracked and supplies the report that triggers it.
    for (int i = 0; i < 200 && (disconnector.calls == 0 || b.client.IsConnected()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    ASSERT_GT(disconnector.calls.load(), 0);
    EXPECT_FALSE(b.client.IsConnected());
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    // Three revolutions later there is still just the one call, so disconnecting inside the
    // callback ended the reports.
    EXPECT_EQ(disconnector.calls.load(), 1);
    // The disconnector is declared after client b and is destroyed first, so it has to be
    // unregistered here.
    b.client.RemoveTargetTrackingObserver(&disconnector);
}

TEST(TrackingEnums, TargetStatesHaveNamesAndRoundTripThroughTheirIndexes)
{
    // The states run from 0 to 17 without gaps, so index and value are the same. 18 is the first
    // value past the end: it has no index and gives -1, and a value outside the list has no name
    // but a null pointer.
    EXPECT_EQ(EnumCount<eTargetState>(), 18);
    for (int i = 0; i < 18; ++i) {
        const eTargetState s = EnumAtIndex<eTargetState>(i);
        EXPECT_EQ(static_cast<int>(s), i);
        EXPECT_EQ(EnumToIndex(s), i);
        ASSERT_NE(EnumCName(s), nullptr);
    }
    EXPECT_STREQ(EnumCName(ETargetCancelledAll), "ETargetCancelledAll");
    EXPECT_EQ(EnumCName(static_cast<eTargetState>(kTargetStateBad)), nullptr);
    EXPECT_EQ(EnumToIndex(static_cast<eTargetState>(18)), -1);
    EXPECT_STREQ(EnumCName(EBearingNorth), "EBearingNorth");
    EXPECT_STREQ(EnumCNameAtIndex<eTargetStatus>(6), "ETargetStatusCanceled");
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // The scenario must be in place before the first Connect, which starts the world from it.
    UseScenario("main", kScenario);
    {
        // Start the simulated world now, so tests know where its ships are.
        tTargetTrackingClient starter;
        // Without a running world the ship positions could not be computed, so no test is run and
        // the program ends with an error code.
        if (starter.Connect("TT-FOLLOW", 0) != EOK)
            return 2;
        // Taken as soon as Connect returns, because a delay here is multiplied by the time scale:
        // 10 ms late is 0.2 radar seconds, about 1 m of a ship's travel. The world runs on between
        // tests, so each of them finds the ships further along.
        g_WorldStart = std::chrono::steady_clock::now();
        starter.Disconnect();
    }
    return RUN_ALL_TESTS();
}
