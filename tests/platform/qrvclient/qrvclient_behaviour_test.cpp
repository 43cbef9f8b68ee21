// The client library through its public headers: discovery, connection,
// the radar's state machine, requests and their reports, errors, replay,
// upgrade, enumeration names and thread safety. The radar clocks run ten
// times faster than real time.
#include "QRVTestSupport.h"

#include <atomic>
#include <cstring>

using namespace QRVTest;

namespace {

// The factor sets the wall-clock sleeps used below: one radar second takes 100 ms, so a 250 ms
// sleep covers 2.5 radar seconds and the 3 second watchdog runs out after about 0.3 s. Changing
// the factor or the time-out means working those sleeps out again.
const char* const kScenario = R"(# behaviour tests: the two default radars, a fast clock
timescale factor=10
discovery delay=0.05
watchdog timeout=3
)";

// Counts list-change callbacks and lets a test block until the n-th has come. The count is never
// reset, so a test waits for 1, then 2, then 3 as it goes through its steps.
class tListObserver : public iRadarListObserver
{
public:
    void UpdateRadarList() override
    {
        {
            // The lock ends with this inner block, before the notification, so a woken waiter does
            // not run straight into a mutex that is still held.
            std::lock_guard<std::mutex> lock(m);
            ++calls;
            // Or-ed in, so a single callback on the constructing thread stays visible whatever
            // comes later. The observer must therefore be constructed on the thread that makes the
            // requests.
            onCaller |= std::this_thread::get_id() == caller;
        }
        cv.notify_all();
    }
    // Returns at once if the count has already reached n, so a callback that came before the wait
    // is not lost. It returns false after five seconds.
    bool WaitCalls(int n)
    {
        std::unique_lock<std::mutex> lock(m);
        return cv.wait_for(lock, std::chrono::seconds(5), [&] { return calls >= n; });
    }
    std::mutex m;
    std::condition_variable cv;
    int calls = 0;
    bool onCaller = false;
    std::thread::id caller = std::this_thread::get_id();
};

// Brings the connected radar to `state` (standby or transmit) from whatever it is in.
void Reach(tConnected& c, uint32_t state)
{
    // A radar that is off has to warm up before it can transmit, so power comes first and the
    // transmit request follows only once the radar is ready. The assertions return from this
    // helper alone; the calling test carries on after a failure here.
    c.client.SetPower(true);
    // Transmit is accepted as well as standby because the radar may already be transmitting when
    // the helper is called.
    ASSERT_TRUE(c.rec.WaitFor([&] {
        return !c.rec.modes.empty() && (c.rec.modes.back().state == EScannerStandby ||
                                        c.rec.modes.back().state == EScannerTransmit);
    })) << "radar did not warm up";
    // Any state other than transmit asks for transmit off, so a target such as off would never be
    // reached and the next wait would fail.
    c.client.SetTransmit(state == EScannerTransmit);
    ASSERT_TRUE(c.rec.WaitFor([&] { return !c.rec.modes.empty() && c.rec.modes.back().state == state; }));
}

} // namespace

// The three waits on the observer match the three list changes in order: first query, clear,
// second query. GetInstance returns one shared object, so the test must end with its local
// observer removed and the connection closed.
TEST(Discovery, ListsTheSimulatedNetworkAfterAQueryAndEmptiesOnClear)
{
    tMultiRadarClient* discovery = tMultiRadarClient::GetInstance();
    ASSERT_EQ(discovery, tMultiRadarClient::GetInstance());
    tListObserver list;
    // Registered before connecting and querying, so the first list change cannot slip past the
    // count.
    ASSERT_TRUE(discovery->AddRadarListObserver(&list));
    ASSERT_EQ(discovery->Connect(), EOK);

    // Each row holds one serial. GetRadars takes the number of rows, not bytes, and returns how
    // many it filled.
    char serials[kMaxRadars][kSerialBytes];
    EXPECT_EQ(discovery->GetRadars(serials, kMaxRadars), 0) << "nothing is known before the first query";
    ASSERT_TRUE(discovery->QueryRadars());
    ASSERT_TRUE(list.WaitCalls(1));
    ASSERT_EQ(discovery->GetRadars(serials, kMaxRadars), 2);
    EXPECT_STREQ(serials[0], "SIMR-0001");
    EXPECT_STREQ(serials[1], "SIMR-0002");
    EXPECT_EQ(discovery->GetImageStreamCount("SIMR-0001"), 1);
    EXPECT_EQ(discovery->GetImageStreamCount("SIMR-0002"), 2);
    // An unknown serial gives -1, and so does a known one once the list has been cleared.
    EXPECT_EQ(discovery->GetImageStreamCount("SIMR-9999"), -1);
    EXPECT_EQ(discovery->GetRadars(serials, 1), 1) << "the caller's room limits the copy";

    ASSERT_TRUE(discovery->ClearRadars());
    // Clearing counts as a list change of its own, which brings the observer to its second call.
    ASSERT_TRUE(list.WaitCalls(2));
    EXPECT_EQ(discovery->GetRadars(serials, kMaxRadars), 0);
    EXPECT_EQ(discovery->GetImageStreamCount("SIMR-0001"), -1);
    EXPECT_TRUE(discovery->ResetDeviceIDs());

    ASSERT_TRUE(discovery->QueryRadars());
    ASSERT_TRUE(list.WaitCalls(3));
    EXPECT_EQ(discovery->GetRadars(serials, kMaxRadars), 2);
    EXPECT_FALSE(list.onCaller) << "list changes are reported on a library thread";

    EXPECT_TRUE(discovery->RemoveRadarListObserver(&list));
    EXPECT_TRUE(discovery->Disconnect());
    EXPECT_FALSE(discovery->QueryRadars()) << "no discovery without a connection";

    uint32_t major = 0, minor = 0, build = 0;
    // Only a version that is zero throughout fails, so a version change needs no edit here.
    tMultiRadarClient::GetVersion(major, minor, build);
    EXPECT_GT(major + minor + build, 0u);
}

// Streams are numbered from zero and must lie below the radar's stream count. SIMR-0001 has one
// stream, so 0 connects and 1 is refused; SIMR-0002 has two, so 1 connects and 2 is refused. A
// stream out of range gives the same result as an unknown, empty or null serial.
TEST(Connect, ResultDependsOnSerialAndStream)
{
    struct Case { const char* serial; uint32_t instance; eClientError expected; };
    const Case cases[] = {
        {"SIMR-0001", 0, EOK},          {"SIMR-0001", 1, EUnknownRadar}, {"SIMR-0002", 1, EOK},
        {"SIMR-0002", 2, EUnknownRadar}, {"SIMR-7777", 0, EUnknownRadar}, {"", 0, EUnknownRadar},
        {nullptr, 0, EUnknownRadar},
    };
    for (const Case& c : cases) {
        // A new client for each row, because a client that is still connected would answer EBusy
        // instead of the row's result.
        tImageClient client;
        // The null serial is replaced in the message because streaming a null character pointer is
        // undefined.
        EXPECT_EQ(client.Connect(c.serial, c.instance), c.expected) << (c.serial ? c.serial : "(null)") << " " << c.instance;
        EXPECT_EQ(client.IsConnected(), c.expected == EOK);
        if (c.expected == EOK) {
            // A second Connect is refused even with identical arguments; the existing connection
            // has to be closed first.
            EXPECT_EQ(client.Connect(c.serial, c.instance), EBusy);
        }
    }
}

TEST(Connect, RequestsWithoutAConnectionAreRefused)
{
    tImageClient client;
    EXPECT_FALSE(client.SetGain(0, 10));
    EXPECT_FALSE(client.QueryAll());
    EXPECT_FALSE(client.SetPower(true));
    EXPECT_FALSE(client.Disconnect());
    // Without a connection the feature manager can still be asked, and it answers with state 0.
    EXPECT_EQ(client.GetFeatureManager().GetFeature(EFeatureGuardZones).state, 0u);
    ASSERT_EQ(client.Connect("SIMR-0001", 0), EOK);
    EXPECT_EQ(client.GetFeatureManager().GetFeature(EFeatureGuardZones).state, uint32_t(EFeatureActive))
        << "features are known as soon as Connect returns";
    EXPECT_TRUE(client.Disconnect());
    EXPECT_FALSE(client.SetGain(0, 10));
}

TEST(Radar, WarmsUpWithACountdownThenStandbyTransmitAndOff)
{
    // The recorder is declared before the connection, so it is destroyed after it and outlives the
    // client that reports to it. The other tests keep the same order.
    tRecorder rec;
    tConnected c(rec, "SIMR-0001");
    ASSERT_EQ(c.result, EOK);
    // Switching off first gives the warm-up a known starting point, whatever state the radar was
    // in.
    c.client.SetPower(false);
    ASSERT_TRUE(rec.WaitFor([&] { return !rec.modes.empty() && rec.modes.back().state == EScannerOff; }));

    EXPECT_TRUE(c.client.SetTransmit(true));
    // There is no event to wait for when nothing should happen, so the test gives the radar 2.5 of
    // its seconds in which a wrong change of state would show.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    EXPECT_EQ(LastState(rec), uint32_t(EScannerOff)) << "an unpowered radar does not transmit";

    // Drops the off reports so that the modes read below belong to this warm-up alone. It also
    // leaves the list empty, which is why the next wait checks for that before calling back().
    rec.Clear();
    ASSERT_TRUE(c.client.SetPower(true));
    ASSERT_TRUE(rec.WaitFor([&] { return !rec.modes.empty() && rec.modes.back().state == EScannerStandby; }));
    // Holds the countdown with repeats of the same value folded together: reports of 5, 5, 4, 3
    // are stored as 5, 4, 3.
    std::vector<uint32_t> countdown;
    rec.Locked([&] {
        for (const tMode& m : rec.modes)
            if (m.state == EScannerWarmingUp && (countdown.empty() || countdown.back() != m.warmupCountdown))
                countdown.push_back(m.warmupCountdown);
        return 0;
    });
    ASSERT_GE(countdown.size(), 4u) << "the countdown is reported every second";
    EXPECT_EQ(countdown.front(), 5u);
    // Walking backwards turns a falling sequence into a rising one: 5, 4, 3, 2 reads as 2, 3, 4, 5
    // and passes, while 5, 3, 4 reads as 4, 3, 5 and fails.
    EXPECT_TRUE(std::is_sorted(countdown.rbegin(), countdown.rend()));
    EXPECT_EQ(rec.Locked([&] { return rec.modes.back().warmupCountdown; }), 0u);

    ASSERT_TRUE(c.client.SetTransmit(true));
    // No emptiness check is needed from here on, because the standby report is already in the list
    // and nothing clears it.
    ASSERT_TRUE(rec.WaitFor([&] { return rec.modes.back().state == EScannerTransmit; }));
    ASSERT_TRUE(c.client.SetTransmit(false));
    ASSERT_TRUE(rec.WaitFor([&] { return rec.modes.back().state == EScannerStandby; }));
    ASSERT_TRUE(c.client.SetTransmit(true));
    ASSERT_TRUE(rec.WaitFor([&] { return rec.modes.back().state == EScannerTransmit; }));
    ASSERT_TRUE(c.client.SetPower(false));
    ASSERT_TRUE(rec.WaitFor([&] { return rec.modes.back().state == EScannerOff; }));
    EXPECT_FALSE(rec.Locked([&] { return rec.callerThreadSeen; })) << "no report on the requesting thread";
}

TEST(Radar, TransmitAskedForWhileWarmingUpStartsOnceWarm)
{
    tRecorder rec;
    tConnected c(rec, "SIMR-0001");
    ASSERT_EQ(c.result, EOK);
    c.client.SetPower(false);
    ASSERT_TRUE(rec.WaitFor([&] { return !rec.modes.empty() && rec.modes.back().state == EScannerOff; }));

    // Power and transmit in one breath, as the command port sends them.
    rec.Clear();
    // Both requests go out without waiting in between, so the transmit request reaches a radar
    // that is not warm yet. The radar has to remember it rather than drop it, unlike a request
    // made while the power is off.
    ASSERT_TRUE(c.client.SetPower(true));
    ASSERT_TRUE(c.client.SetTransmit(true));
    ASSERT_TRUE(rec.WaitFor([&] { return !rec.modes.empty() && rec.modes.back().state == EScannerTransmit; }));
    // The list was cleared just before power-on, so a warming-up entry found here must come from
    // this start.
    EXPECT_TRUE(rec.Locked([&] {
        return std::any_of(rec.modes.begin(), rec.modes.end(),
                           [](const tMode& m) { return m.state == EScannerWarmingUp; });
    })) << "it still warms up first";

    // Withdrawn before the radar is warm: it stands by.
    c.client.SetPower(false);
    // Waiting for off matters because the list is not cleared here: its last entry would otherwise
    // still be transmit, and the next power-on might not begin from a cold radar.
    ASSERT_TRUE(rec.WaitFor([&] { return rec.modes.back().state == EScannerOff; }));
    ASSERT_TRUE(c.client.SetPower(true));
    ASSERT_TRUE(c.client.SetTransmit(true));
    ASSERT_TRUE(c.client.SetTransmit(false));
    // The last state seen was off, so a standby report can only come from the new warm-up.
    ASSERT_TRUE(rec.WaitFor([&] { return rec.modes.back().state == EScannerStandby; }));
    // Another 2.5 radar seconds, in which a transmit request that was kept despite its withdrawal
    // would take effect.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    EXPECT_EQ(LastState(rec), uint32_t(EScannerStandby));
}

TEST(Radar, SilentClientWatchdogDropsTransmitToStandbyAfterTheTimeOut)
{
    tRecorder rec;
    tConnected c(rec, "SIMR-0002");
    ASSERT_EQ(c.result, EOK);
    Reach(c, EScannerTransmit);
    std::this_thread::sleep_for(std::chrono::milliseconds(600)); // 6 radar seconds, twice the time-out
    EXPECT_EQ(LastState(rec), uint32_t(EScannerTransmit)) << "a kicking client keeps the radar transmitting";

    // Only the automatic kicks stop; the connection stays up, so the mode and safety reports that
    // show the result still arrive.
    ASSERT_TRUE(c.client.SetAutoSendClientWatchdog(false));
    EXPECT_TRUE(rec.WaitFor([&] { return rec.modes.back().state == EScannerStandby; }, 3.0));
    EXPECT_TRUE(rec.WaitFor([&] { return !rec.safety.empty() && (rec.safety.back() & ETxSafetyWatchdogWarning); }))
        << "the missing kicks show in the safety flags";
    // Turns the kicks on again before the connection goes away.
    c.client.SetAutoSendClientWatchdog(true);
}

// A table of requests run in order over one connection. The order matters: "sea offset only"
// expects the level 80 and manual mode left by the row before it, which shows that the validity
// flag made the radar ignore the 5 and the automatic mode passed along with the offset.
TEST(Reports, EachRequestIsAnsweredByTheReportThatCarriesIt)
{
    tRecorder rec;
    tConnected c(rec, "SIMR-0002");
    ASSERT_EQ(c.result, EOK);
    tImageClient& cl = c.client;
    struct Case
    {
        const char* what;
        // Makes the request; its result is compared with `accepted`. A row with two requests joins
        // them with &&, so both must be accepted.
        std::function<bool()> request;
        std::function<bool()> answered; // runs under the recorder's lock
        bool accepted;
    };
    // Gives the latest set-up, or a value-initialised one while none has come, so a row's check
    // can run before the first report. It takes no lock itself and may be called only where the
    // recorder's lock is held.
    auto setup = [&] { return rec.setups.empty() ? tSetup{} : rec.setups.back(); };
    auto ext = [&] { return rec.exts.empty() ? tSetupExtended{} : rec.exts.back(); };
    // Requests and reports often differ in unit. Range goes out in metres and returns in
    // decimetres: 5556 becomes 55560, while 3 is raised to the minimum of 290 and 10000000 is cut
    // to 1333440. Park position goes from 180 degrees to 1800 tenths, and a zero bearing of 3605
    // tenths wraps at 3600 to 5. Numbers beyond a limit are mostly accepted and clamped, such as
    // noise range 80 to 50, whereas a bad mode, antenna type, zone or sector index is refused
    // outright.
    const Case cases[] = {
        {"range", [&] { return cl.SetRange(5556); }, [&] { return setup().range_dm == 55560; }, true},
        {"range below the minimum", [&] { return cl.SetRange(3); }, [&] { return setup().range_dm == 290; }, true},
        {"range above the maximum", [&] { return cl.SetRange(10000000); }, [&] { return setup().range_dm == 1333440; }, true},
        {"gain", [&] { return cl.SetGain(EGainManual, 77); },
         [&] { return setup().gainMode == EGainManual && setup().gainLevel == 77; }, true},
        {"gain with a bad mode", [&] { return cl.SetGain(9, 77); }, [&] { return true; }, false},
        {"legacy sea", [&] { return cl.SetSeaClutter(EGainAuto, 90); },
         [&] { return setup().seaMode == EGainAuto && setup().seaLevel == 90 && ext().seaLevel == 90; }, true},
        {"sea with offset", [&] { return cl.SetSeaClutter(EGainManual, 80, -7, ESeaValidAll); },
         [&] { return setup().seaLevel == 80 && ext().seaAutoOffset == -7 && setup().seaMode == EGainManual; }, true},
        {"sea offset only", [&] { return cl.SetSeaClutter(EGainAuto, 5, 9, ESeaValidAutoOffset); },
         [&] { return ext().seaAutoOffset == 9 && setup().seaLevel == 80 && setup().seaMode == EGainManual; }, true},
        {"rain", [&] { return cl.SetRain(33); }, [&] { return setup().rainLevel == 33; }, true},
        {"ftc", [&] { return cl.SetFTC(44); }, [&] { return setup().ftcLevel == 44; }, true},
        {"interference rejection kept to the feature's levels", [&] { return cl.SetInterferenceReject(9); },
         [&] { return setup().interferenceRejection == 3; }, true},
        {"doppler mode", [&] { return cl.SetDopplerMode(1); }, [&] { return ext().dopplerMode == 1; }, true},
        {"doppler threshold kept to the feature's range", [&] { return cl.SetDopplerThreshold_cmps(5000); },
         [&] { return ext().dopplerThreshold_cmps == 1500; }, true},
        {"side lobe", [&] { return cl.SetSideLobe(EGainManual, 99); },
         [&] { return ext().sideLobeMode == EGainManual && ext().sideLobeLevel == 99; }, true},
        {"main bang suppression", [&] { return cl.SetMainBangSuppression(true); }, [&] { return (ext().suppression & 1) != 0; }, true},
        {"leds", [&] { return cl.SetLEDsLevel(2); }, [&] { return !rec.leds.empty() && rec.leds.back() == 2; }, true},
        {"range stc trim", [&] { return cl.SetRangeSTCTrim(12.5f); },
         [&] { return !rec.advanced.empty() && rec.advanced.back().rangeSTCTrim_dB == 12.5f; }, true},
        {"video aperture clamped", [&] { return cl.SetVideoAperture(400.0f); },
         [&] { return !rec.advanced.empty() && rec.advanced.back().videoAperture_dB == 100.0f; }, true},
        {"park position", [&] { return cl.SetParkPosition(180); },
         [&] { return !rec.antenna.empty() && rec.antenna.back().parkPosition_ddeg == 1800; }, true},
        {"antenna type", [&] { return cl.SetAntennaType(2); },
         [&] { return !rec.antenna.empty() && rec.antenna.back().antennaType == 2; }, true},
        {"antenna type beyond the list", [&] { return cl.SetAntennaType(7); }, [&] { return true; }, false},
        {"antenna height", [&] { return cl.SetAntennaHeight(8250); },
         [&] { return !rec.position.empty() && rec.position.back().antennaHeight_mm == 8250; }, true},
        {"antenna offsets", [&] { return cl.SetAntennaOffsets(-2500, 1200); },
         [&] {
             // The offsets are signed millimetres and come back unchanged, the negative one
             // included.
             return !rec.position.empty() && rec.position.back().antennaXOffset_mm == -2500 &&
                    rec.position.back().antennaYOffset_mm == 1200;
         }, true},
        {"zero bearing wraps", [&] { return cl.SetZeroBearingOffset(3605); },
         [&] { return !rec.position.empty() && rec.position.back().zeroBearingOffset_ddeg == 5; }, true},
        {"zero range, millimetres up to the limit", [&] { return cl.SetZeroRangeOffset(500000); },
         [&] { return !rec.pulse.empty() && rec.pulse.back().zeroRangeOffset == 200000; }, true},
        {"high-speed craft", [&] { return cl.SetHighSpeedCraftMode(EHSCraftMinRPM) && cl.SetHighSpeedCraftRPM(245); },
         [&] { return !rec.hs.empty() && rec.hs.back().mode == EHSCraftMinRPM && rec.hs.back().rpmLimit_drpm == 245; }, true},
        {"guard zone set-up", [&] { return cl.SetGuardZoneSetup(1, 100, 2000, 370, 40); },
         [&] {
             // Bearing and width are requested in degrees and reported in tenths. The bearing
             // wraps first, so 370 becomes 10 degrees and is reported as 100; the width of 40
             // becomes 400. The ranges stay in metres.
             const tGuardZoneSetup& z = setup().guardZone[1];
             return z.rangeStart_m == 100 && z.rangeEnd_m == 2000 && z.bearing_ddeg == 100 && z.width_ddeg == 400;
         }, true},
        {"guard zone enable", [&] { return cl.SetGuardZoneEnable(1, true); }, [&] { return setup().guardZoneEnabled[1] == 1; }, true},
        {"guard zone alarm type", [&] { return cl.SetGuardZoneAlarmSetup(1, EGZAlarmBoth); },
         [&] { return setup().guardZone[1].alarmType == EGZAlarmBoth; }, true},
        {"guard zone sensitivity", [&] { return cl.SetGuardZoneSensitivity(17); }, [&] { return setup().guardZoneSensitivity == 17; }, true},
        {"no third guard zone", [&] { return cl.SetGuardZoneEnable(2, true); }, [&] { return true; }, false},
        {"blanking sector", [&] { return cl.SetSectorBlankingSetup(3, true, 3500, 300); },
         [&] {
             // The size is checked before sector 3 is read. Six sectors are reported together,
             // which is also why index 6 is refused further down.
             if (rec.blanking.empty() || rec.blanking.back().size() != 6)
                 return false;
             const tBlankingSector& b = rec.blanking.back()[3];
             // The sector runs from 350 degrees through north to 30 degrees. An end smaller than
             // the start is therefore valid and must not be swapped or rejected.
             return b.enabled == 1 && b.start_ddeg == 3500 && b.end_ddeg == 300;
         }, true},
        {"no seventh blanking sector", [&] { return cl.SetSectorBlankingSetup(6, true, 0, 10); }, [&] { return true; }, false},
        {"performance monitor", [&] { return cl.SetPerformanceMonitorMode(1) && cl.SetPerformanceMonitorNoiseRange(80); },
         [&] { return !rec.pm.empty() && rec.pm.back().mode == 1 && rec.pm.back().noiseRange_m == 50; }, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Without this, a report left over from an earlier row could satisfy the check before the
        // radar had answered the current request.
        rec.Clear();
        EXPECT_EQ(k.request(), k.accepted);
        // A refused request brings no report, so there is nothing to wait for; the checks in those
        // rows are placeholders that are never run.
        if (k.accepted) {
            EXPECT_TRUE(rec.WaitFor(k.answered));
        }
    }
}

// The four pots travel as signed bytes packed into one 32-bit word. The factory word has a single
// non-zero byte, 0x20 or 32, and that is the tuning indication: an adjustment of -2 takes it to
// 30.
TEST(Reports, DigitalPotsFollowAdjustmentsOnAMagnetronRadar)
{
    tRecorder rec;
    tConnected c(rec, "SIMR-0001");
    ASSERT_EQ(c.result, EOK);
    ASSERT_TRUE(c.client.SetSRTFactoryConfiguration());
    // Adjustments are relative steps, so the factory values must be in place before the first one
    // is sent.
    ASSERT_TRUE(rec.WaitFor([&] { return !rec.srt.empty() && rec.srt.back() == 0x00200000u; }));
    ASSERT_TRUE(c.client.SetSRTConfigurationAdjustments(ESRTTuningIndication, -2));
    ASSERT_TRUE(c.client.SetSRTConfigurationAdjustments(ESRTTuneOffset, -1));
    // At least three reports are expected: the factory setting and one for each adjustment. The
    // tune offset goes from 0 to -1, and the pre-STC amplitude still being 0 shows that a negative
    // step does not borrow from another byte.
    ASSERT_TRUE(rec.WaitFor([&] {
        return rec.srt.size() >= 3 && SRTByte(rec.srt.back(), ESRTTuningIndication) == 30 &&
               SRTByte(rec.srt.back(), ESRTTuneOffset) == -1 && SRTByte(rec.srt.back(), ESRTPreSTCAmplitude) == 0;
    }));
}

TEST(Reports, QueryAllReportsEveryKindAndEveryFeature)
{
    struct Case { const char* serial; uint32_t scannerType; int32_t maxRange_dm; int32_t level; uint32_t doppler; };
    // Each radar gets its own recorder and connection, so a report from the first cannot count for
    // the second.
    for (const Case& k : {Case{"SIMR-0001", 12, 888960, 1, 0}, Case{"SIMR-0002", 15, 1333440, 2, 3}}) {
        SCOPED_TRACE(k.serial);
        tRecorder rec;
        tConnected c(rec, k.serial);
        ASSERT_EQ(c.result, EOK);
        ASSERT_TRUE(c.client.QueryAll());
        // Most kinds need one report, but the guard zone alarm comes once per zone, hence two, and
        // the features come one by one, hence 64. If the library gains a kind of report or a
        // feature, this list has to grow with it.
        ASSERT_TRUE(rec.WaitFor([&] {
            return !rec.modes.empty() && !rec.setups.empty() && !rec.exts.empty() && !rec.props.empty() &&
                   !rec.leds.empty() && rec.alarms.size() >= 2 && !rec.errors.empty() && !rec.active.empty() &&
                   !rec.advanced.empty() && !rec.replayLists.empty() && !rec.replayStatus.empty() && !rec.pm.empty() &&
                   !rec.safety.empty() && !rec.antenna.empty() && !rec.position.empty() && !rec.pulse.empty() &&
                   !rec.blanking.empty() && !rec.hs.empty() && !rec.srt.empty() && rec.features.size() >= 64;
        }));
        // The checks run under the recorder's lock because further reports may still be arriving
        // and changing these lists.
        rec.Locked([&] {
            EXPECT_EQ(rec.props.back().scannerType, k.scannerType);
            EXPECT_EQ(rec.props.back().maxRange_dm, k.maxRange_dm);
            EXPECT_EQ(rec.extLevel, k.level);
            EXPECT_EQ(rec.alarms[0].zone, 0u);
            EXPECT_EQ(rec.alarms[1].zone, 1u);
            EXPECT_EQ(rec.replayLists.back().size(), 3u);
            const std::u16string info(rec.props.back().buildInfo);
            EXPECT_NE(info.find(u' '), std::u16string::npos) << "build info is a time and a suffix";
            return 0;
        });
        // The features are read from the client's own manager rather than from the recorded
        // reports, so this also checks that the manager holds what the radar sent.
        tFeatureManager& fm = c.client.GetFeatureManager();
        EXPECT_EQ(fm.GetFeature(EFeatureDopplerMode).state, k.doppler);
        EXPECT_EQ(fm.GetFeature(EFeatureReplay).state, uint32_t(EFeatureActive));
        EXPECT_EQ(fm.GetFeature(EFeatureInstrRangeLimits).range32.max, uint32_t(k.maxRange_dm));
        // The tracker's input range limits in metres: the largest maximum is the radar's range.
        // Decimetres, as the tracker's input-range requests take them.
        EXPECT_EQ(fm.GetFeature(EFeatureTTMaxInputRange).value32, uint32_t(k.maxRange_dm));
        // 18520 decimetres are 1852 metres, one nautical mile.
        EXPECT_EQ(fm.GetFeature(EFeatureTTMinInputRange).value32, 18520u);
        // Tenths of an rpm, as the high-speed craft request takes them.
        EXPECT_EQ(fm.GetFeature(EFeatureHSCraftRPM).range16.min, 240u);
        EXPECT_EQ(fm.GetFeature(EFeatureHSCraftRPM).range16.max, 600u);
        // A number beyond the 64 known features gives an entry with state 0, so the caller needs
        // no range check of its own.
        EXPECT_EQ(fm.GetFeature(static_cast<eFeature>(65)).state, 0u);
    }
}

TEST(Errors, SimulationActionsRaiseSetClearAndRecreate)
{
    tRecorder rec;
    tConnected c(rec, "SIMR-0001");
    ASSERT_EQ(c.result, EOK);
    tImageClient& cl = c.client;
    // Compares the whole active list, so the order counts as well as the contents. An empty list
    // as the wanted value waits for a report saying that nothing is active, not for the absence of
    // a report.
    auto activeIs = [&](std::vector<uint32_t> want) {
        return rec.WaitFor([&] { return !rec.active.empty() && rec.active.back() == want; });
    };
    // With ENoError the clear action applies to every active error. This gives the test an empty
    // list to start from.
    ASSERT_TRUE(cl.SimulateRadarError(ENoError, 0, 0, ESimErrClear));
    ASSERT_TRUE(activeIs({}));

    rec.Clear();
    ASSERT_TRUE(cl.SimulateRadarError(EErrMotorStalled, 5, 6, ESimErrRaiseAndSet));
    ASSERT_TRUE(activeIs({EErrMotorStalled}));
    // The error count is read as soon as the active list has arrived, so it relies on the error
    // report being delivered ahead of that list.
    rec.Locked([&] {
        EXPECT_EQ(rec.errors.size(), 1u);
        EXPECT_EQ(rec.errors.back().errorType, uint32_t(EErrMotorStalled));
        EXPECT_EQ(rec.errors.back().param1, 5u);
        EXPECT_EQ(rec.errors.back().param2, 6u);
        return 0;
    });
    EXPECT_TRUE(rec.WaitFor([&] { return !rec.safety.empty() && (rec.safety.back() & ETxSafetyError); }));

    rec.Clear();
    // Raising only reports the error once. The fan failure is missing from the active list checked
    // next, which holds just the two errors that were set.
    ASSERT_TRUE(cl.SimulateRadarError(EErrFanFailure, 0, 0, ESimErrRaise));
    ASSERT_TRUE(rec.WaitFor([&] { return !rec.errors.empty() && rec.errors.back().errorType == EErrFanFailure; }));
    ASSERT_TRUE(cl.SimulateRadarError(EErrWaterIngress, 0, 0, ESimErrSet));
    ASSERT_TRUE(activeIs({EErrMotorStalled, EErrWaterIngress})) << "a raised error is not active";

    rec.Clear();
    // Recreate leaves the active list as it is and sends an error report for each entry. The
    // recorder was cleared just before, so exactly two are expected.
    ASSERT_TRUE(cl.SimulateRadarError(ENoError, 0, 0, ESimErrRecreate));
    ASSERT_TRUE(activeIs({EErrMotorStalled, EErrWaterIngress}));
    rec.Locked([&] {
        EXPECT_EQ(rec.errors.size(), 2u) << "every active error is reported again";
        return 0;
    });

    // With a specific error the clear action removes that one and leaves the others active.
    ASSERT_TRUE(cl.SimulateRadarError(EErrMotorStalled, 0, 0, ESimErrClear));
    ASSERT_TRUE(activeIs({EErrWaterIngress}));
    EXPECT_FALSE(cl.SimulateRadarError(EErrMotorStalled, 0, 0, 5)) << "unknown action";
    // Ends with nothing active. The upgrade test uses the same serial and waits for exactly one
    // active error.
    ASSERT_TRUE(cl.SimulateRadarError(ENoError, 0, 0, ESimErrClear));
    ASSERT_TRUE(activeIs({}));
}

// Checks the three ways through the enumeration tables against each other: value to name, value to
// index, and index to value or name. Indices run from 0 to the count minus one, whatever the
// numeric values are.
TEST(EnumNames, NamesIndicesAndValuesAgree)
{
    EXPECT_STREQ(EnumCName(EOK), "EOK");
    EXPECT_STREQ(EnumCName(ETimedOut), "ETimedOut");
    EXPECT_STREQ(EnumCName(EUnknownRadar), "EUnknownRadar");
    // A value without a name gives a null pointer, so callers must check before printing it.
    EXPECT_EQ(EnumCName(static_cast<eClientError>(-99)), nullptr);
    EXPECT_STREQ(EnumCName(EUpgradeRebooting), "EUpgradeRebooting");
    EXPECT_EQ(EnumCName(static_cast<eUpgradeStage>(4)), nullptr);
    EXPECT_EQ(EnumToIndex(static_cast<eErrorType>(0x10022)), EnumCount<eErrorType>() - 1)
        << "the error types end at 0x10022";
    // The count is one past the last valid index, so this is the first index that must give no
    // name.
    EXPECT_EQ(EnumCNameAtIndex<eErrorType>(EnumCount<eErrorType>()), nullptr);
    EXPECT_EQ(EnumToIndex(static_cast<eErrorType>(0x10023)), -1);
    // Goes round the full circle for each index: index to value and back to the index, then the
    // name by value against the name by index.
    for (int i = 0; i < EnumCount<eErrorType>(); ++i) {
        const eErrorType e = EnumAtIndex<eErrorType>(i);
        ASSERT_NE(EnumCNameAtIndex<eErrorType>(i), nullptr);
        EXPECT_EQ(EnumToIndex(e), i);
        EXPECT_STREQ(EnumCName(e), EnumCNameAtIndex<eErrorType>(i));
        if (i > 0) {
            // Strictly less, so two entries sharing a value would fail as well as entries out of
            // order.
            EXPECT_LT(uint32_t(EnumAtIndex<eErrorType>(i - 1)), uint32_t(e)) << "ascending order";
        }
    }
    // The same 64 that the QueryAll test waits for.
    EXPECT_EQ(EnumCount<eFeature>(), 64);
    EXPECT_STREQ(EnumCName(EFeatureReplay), "EFeatureReplay");
    EXPECT_STREQ(EnumCName(ESimulatorPaused), "ESimulatorPaused");
}

TEST(Replay, ListStartPauseResumeStopAndUnknownName)
{
    tRecorder rec;
    tConnected c(rec, "SIMR-0001");
    ASSERT_EQ(c.result, EOK);
    ASSERT_TRUE(c.client.QueryReplayList());
    ASSERT_TRUE(rec.WaitFor([&] { return !rec.replayLists.empty(); }));
    // Copied out under the lock, so the names used in the requests below can be read without it
    // even if another list arrives.
    const std::vector<tReplayListEntry> list = rec.Locked([&] { return rec.replayLists.back(); });
    ASSERT_EQ(list.size(), 3u);
    EXPECT_GT(list[1].size_kB, 0);
    EXPECT_GT(list[1].duration_s, 0);
    EXPECT_LT(list[2].duration_s, 0) << "a recording of unknown duration";

    // Reads the recorder without locking, so it is called only inside WaitFor and Locked.
    auto status = [&] { return rec.replayStatus.empty() ? tReplayStatus{} : rec.replayStatus.back(); };
    ASSERT_TRUE(c.client.ReplayStart(list[1].name));
    // Asking for progress above zero as well as the playing state makes sure the recording has
    // really moved before it is paused.
    ASSERT_TRUE(rec.WaitFor([&] {
        return status().state == ESimulatorPlaying && status().progress > 0 && std::strcmp(status().name, list[1].name) == 0;
    }));
    ASSERT_TRUE(c.client.ReplayPause());
    ASSERT_TRUE(rec.WaitFor([&] { return status().state == ESimulatorPaused; }));
    const int32_t paused = rec.Locked([&] { return status().progress; });
    // Three radar seconds, long enough for a replay that had not really stopped to move on.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(c.client.QueryReplayStatus());
    ASSERT_TRUE(rec.WaitFor([&] { return rec.replayStatus.size() >= 3; }));
    EXPECT_EQ(rec.Locked([&] { return status().progress; }), paused) << "no progress while paused";
    // The pause request is a toggle: the second call resumes. Progress then has to go beyond the
    // value noted while paused.
    ASSERT_TRUE(c.client.ReplayPause());
    ASSERT_TRUE(rec.WaitFor([&] { return status().state == ESimulatorPlaying && status().progress > paused; }));
    ASSERT_TRUE(c.client.ReplayStop());
    ASSERT_TRUE(rec.WaitFor([&] { return status().state == ESimulatorStopped; }));
    // The request itself is accepted, since the name is not checked at the call. The failure
    // arrives as a status with the error state and a negative progress.
    ASSERT_TRUE(c.client.ReplayStart("no-such.rec"));
    ASSERT_TRUE(rec.WaitFor([&] { return status().state == ESimulatorError && status().progress < 0; }));
}

namespace {
// Keeps everything an upgrade reports. The callbacks come from another thread, so the mutex guards
// all the lists, and a test that reads them directly has to lock `m` itself.
class tUpgradeRecorder : public iUpgradeObserver
{
public:
    void UpdateProgress(uint8_t p) override
    {
        // No notification here, because nothing waits on progress.
        std::lock_guard<std::mutex> lock(m);
        progress.push_back(p);
    }
    void UpdateStage(eUpgradeStage stage, const char* message) override
    {
        {
            // Stage and message are stored together under one lock, so the last message always
            // belongs to the last stage. A null message is stored as an empty string, since a
            // std::string cannot be built from a null pointer.
            std::lock_guard<std::mutex> lock(m);
            stages.push_back(stage);
            messages.push_back(message ? message : "");
            onCaller |= std::this_thread::get_id() == caller;
        }
        cv.notify_all();
    }
    // Looks only at the latest stage. It suits the stages that end an upgrade; one that is quickly
    // followed by another could pass unseen between two checks.
    bool WaitStage(eUpgradeStage s, double seconds = 10)
    {
        std::unique_lock<std::mutex> lock(m);
        return cv.wait_for(lock, std::chrono::duration<double>(seconds),
                           [&] { return !stages.empty() && stages.back() == s; });
    }
    std::mutex m;
    std::condition_variable cv;
    std::vector<eUpgradeStage> stages;
    std::vector<std::string> messages;
    std::vector<uint8_t> progress;
    bool onCaller = false;
    std::thread::id caller = std::this_thread::get_id();
};

std::string WritePackage(const std::string& name, bool valid, const char* model = "")
{
    // A file of the same name from an earlier run is overwritten. The stream is closed when the
    // function returns, so the package is completely on disk before the caller uses the path.
    const auto path = std::filesystem::temp_directory_path() / name;
    std::ofstream out(path, std::ios::binary);
    if (!valid) {
        out << "this is a text file, not a package\n";
        return path.string();
    }
    // Zeroing the header keeps the model terminated: at most its size less one byte is copied in,
    // so the last byte stays 0.
    tUpgradePackageHeader h{};
    // Eight bytes are the seven characters and the terminating zero.
    std::memcpy(h.magic, "QRVPKG1", 8);
    // Together these give version 4.0.200, which the upgrade test looks for in the final message
    // and in the radar's properties.
    h.swVersionHigh = 4;
    h.swVersionLow = 0;
    h.swBuild = 200;
    // Must equal the number of payload bytes written after the header below.
    h.payloadSize = 100;
    std::strncpy(h.model, model, sizeof(h.model) - 1);
    out.write(reinterpret_cast<const char*>(&h), sizeof(h));
    out << std::string(100, 'x');
    return path.string();
}
} // namespace

TEST(Upgrade, StagesRunToFinishedAndThePropertiesShowTheNewVersion)
{
    tRecorder rec;
    tConnected c(rec, "SIMR-0001");
    ASSERT_EQ(c.result, EOK);
    // Gives the radar an active error beforehand, so that its disappearance after the restart can
    // be seen at the end.
    ASSERT_TRUE(c.client.SimulateRadarError(EErrFanFailure, 0, 0, ESimErrRaiseAndSet));
    ASSERT_TRUE(rec.WaitFor([&] { return !rec.active.empty() && rec.active.back().size() == 1; }));
    tRadarUpgradeManager manager;
    tUpgradeRecorder up;
    manager.AddObserver(&up);
    const std::string good = WritePackage("qrvclient-test-good.riw", true);
    // An unreadable file and an unknown radar are refused by the call itself, without starting
    // anything. The next call can therefore still succeed, and only the one after it finds an
    // upgrade running and gets EBusy.
    EXPECT_EQ(manager.StartUpgrade("SIMR-0001", "/nonexistent/dir/pkg.riw"), EBadParameter);
    EXPECT_EQ(manager.StartUpgrade("SIMR-4242", good.c_str()), EUnknownRadar);
    ASSERT_EQ(manager.StartUpgrade("SIMR-0001", good.c_str()), EOK);
    EXPECT_EQ(manager.StartUpgrade("SIMR-0001", good.c_str()), EBusy);
    ASSERT_TRUE(up.WaitStage(EUpgradeFinished));
    {
        std::lock_guard<std::mutex> lock(up.m);
        // The whole sequence is compared, so a stage that is missing, repeated or out of order
        // fails.
        const std::vector<eUpgradeStage> expected = {EUpgradeUploading, EUpgradeConfiguring, EUpgradeInstalling,
                                                     EUpgradeUpgrading, EUpgradeRebooting, EUpgradeFinished};
        EXPECT_EQ(up.stages, expected);
        EXPECT_FALSE(up.onCaller);
        EXPECT_FALSE(up.progress.empty());
        EXPECT_NE(up.messages.back().find("4.0.200"), std::string::npos);
    }
    // The new version is seen through the ordinary client connection, not through the upgrade
    // manager, so this shows that the radar itself now reports it.
    ASSERT_TRUE(rec.WaitFor([&] {
        return !rec.props.empty() && rec.props.back().swVersionHigh == 4 && rec.props.back().swVersionLow == 0 &&
               rec.props.back().swBuild == 200;
    }));
    EXPECT_TRUE(rec.WaitFor([&] { return !rec.active.empty() && rec.active.back().empty(); }))
        << "the restart clears the radar's faults";
    // The recorder is declared after the manager and so is destroyed before it; it has to be
    // removed first, or the manager would be left with a dangling pointer.
    manager.RemoveObserver(&up);
}

// The contents are judged only after the upgrade has started. Both files pass StartUpgrade and
// then fail through the observer, with a message, after the uploading stage was reported.
TEST(Upgrade, AFileThatIsNotAPackageOrIsForAnotherModelEndsInError)
{
    for (const auto& path : {WritePackage("qrvclient-test-bad.riw", false),
                             WritePackage("qrvclient-test-model.riw", true, "V6D")}) {
        SCOPED_TRACE(path);
        tRadarUpgradeManager manager;
        tUpgradeRecorder up;
        manager.AddObserver(&up);
        ASSERT_EQ(manager.StartUpgrade("SIMR-0001", path.c_str()), EOK) << "a readable file is accepted";
        ASSERT_TRUE(up.WaitStage(EUpgradeError));
        {
            std::lock_guard<std::mutex> lock(up.m);
            EXPECT_EQ(up.stages.front(), EUpgradeUploading);
            EXPECT_FALSE(up.messages.back().empty());
        }
        // Not under up.m: removal waits for a callback that may be taking it.
        manager.RemoveObserver(&up);
    }
}

TEST(Concurrency, RequestsFromTwoThreadsAllArriveAndTheLastOnesWin)
{
    tRecorder rec;
    tConnected c(rec, "SIMR-0002", 1);
    ASSERT_EQ(c.result, EOK);
    // Atomic because both threads add to it.
    std::atomic<int> refused{0};
    std::thread ui([&] {
        // Values up to 199 fit the 8-bit gain level, so the last one arrives unchanged.
        for (int i = 0; i < 200; ++i)
            if (!c.client.SetGain(EGainManual, static_cast<uint8_t>(i)))
                ++refused;
    });
    std::thread port([&] {
        for (int i = 0; i < 200; ++i)
            if (!c.client.SetRange(1000 + static_cast<uint32_t>(i)) || !c.client.QuerySetup())
                ++refused;
    });
    ui.join();
    port.join();
    EXPECT_EQ(refused.load(), 0);
    // 600 is 200 gain requests, 200 range requests and 200 queries, each answered by a set-up
    // report. The last range is 1000 + 199 = 1199 metres, or 11990 decimetres. Each thread writes
    // a field of its own, so the final state does not depend on which one finishes last.
    ASSERT_TRUE(rec.WaitFor([&] {
        return rec.setups.size() >= 600 && rec.setups.back().gainLevel == 199 && rec.setups.back().range_dm == 11990;
    })) << "every request answered, the final state holds both threads' last values";
}

namespace {
// Counts calls made after its removal was complete.
class tStrictSpokeObserver : public iImageClientSpokeObserver
{
public:
    // Checks the flag on entry and again after a short sleep. The first check catches a call that
    // begins after removal, the second a removal that returned without waiting for this call; the
    // sleep makes that overlap likely enough to be seen.
    void UpdateSpoke(const Spoke::t9174Spoke*) override
    {
        if (removed)
            ++late;
        ++calls;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (removed) // Remove returned while this call was still running
            ++late;
    }
    // Atomic because the test thread sets and reads these while the callback is running.
    std::atomic<bool> removed{false};
    std::atomic<int> late{0};
    std::atomic<int> calls{0};
};

// Calls back into the client from within its own callbacks: it removes itself on the fifth spoke
// and disconnects on the first mode report. Neither call may wait for the running callback to end,
// as that would be a deadlock.
class tSelfRemover : public iImageClientSpokeObserver, public iImageClientStateObserver
{
public:
    explicit tSelfRemover(tImageClient& c) : client(c) {}
    void UpdateSpoke(const Spoke::t9174Spoke*) override
    {
        // Testing for exactly five makes the removal happen once. Any spoke delivered afterwards
        // still raises the count, which is how the test notices it.
        if (++spokes == 5)
            client.RemoveSpokeObserver(this);
    }
    void UpdateMode(const tMode*) override
    {
        // Only the first mode report disconnects, so later ones do not close a connection made
        // since.
        if (++modes == 1)
            client.Disconnect(); // from inside a callback on the report thread
    }
    void UpdateSetup(const tSetup*) override {}
    void UpdateSetupExtended(const tSetupExtended*, int32_t) override {}
    void UpdateProperties(const tProperties*) override {}
    void UpdateLedConfiguration(uint8_t) override {}
    void UpdateGuardZoneAlarm(const tGuardZoneAlarm*) override {}
    void UpdateRadarError(const tRadarError*) override {}
    void UpdateActiveErrors(uint8_t, const uint32_t*) override {}
    void UpdateAdvancedState(const tAdvancedState*) override {}
    void UpdateReplayList(uint32_t, const tReplayListEntry*) override {}
    void UpdateReplayStatus(const tReplayStatus*) override {}
    void UpdatePerformanceMonitorState(const tPerformanceMonitorState*) override {}
    void UpdateSafetyFlags(tTransmitSafety) override {}
    // A reference, not ownership: the client has to outlive this observer.
    tImageClient& client;
    std::atomic<int> spokes{0};
    std::atomic<int> modes{0};
};
} // namespace

TEST(Concurrency, ARemovedObserverIsNeverCalledAgainWhileSpokesFlow)
{
    tRecorder rec;
    tConnected c(rec, "SIMR-0001");
    ASSERT_EQ(c.result, EOK);
    Reach(c, EScannerTransmit);
    tStrictSpokeObserver strict;
    for (int round = 0; round < 40; ++round) {
        // Reset before the observer is added again, otherwise the first spokes of the new round
        // would count as late.
        strict.removed = false;
        const int before = strict.calls;
        ASSERT_TRUE(c.client.AddSpokeObserver(&strict));
        // Waits up to 400 ms for three more spokes, so that the removal falls into a running
        // stream. A slow round is let through; the check after the loop makes sure that spokes
        // came at all.
        for (int i = 0; i < 200 && strict.calls < before + 3; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_TRUE(c.client.RemoveSpokeObserver(&strict));
        // Set only once the removal has returned. From that moment a call that starts or is still
        // running breaks the promise being tested.
        strict.removed = true;
        // Leaves time for a stray call to arrive before the next round resets the flag.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_GT(strict.calls.load(), 0);
    EXPECT_EQ(strict.late.load(), 0);
    EXPECT_FALSE(c.client.RemoveSpokeObserver(&strict)) << "not registered any more";
}

TEST(Concurrency, ObserversMayRemoveThemselvesAndDisconnectFromInsideCallbacks)
{
    tRecorder rec;
    tConnected c(rec, "SIMR-0001");
    ASSERT_EQ(c.result, EOK);
    // The first client puts the radar on the air and keeps it there; the second connects to the
    // same radar and receives its spokes.
    Reach(c, EScannerTransmit);

    tImageClient second;
    tSelfRemover remover(second);
    // Observers can be registered before the client is connected, so no early spoke is missed.
    second.AddSpokeObserver(&remover);
    ASSERT_EQ(second.Connect("SIMR-0001", 0), EOK);
    for (int i = 0; i < 500 && remover.spokes < 5; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // Spokes go on arriving during this time, so a count that stays at five shows that the removal
    // took effect from inside the callback.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(remover.spokes.load(), 5);

    // Added only now because its first mode report closes the connection, which would have cut the
    // spoke part short.
    second.AddStateObserver(&remover);
    ASSERT_TRUE(second.QueryMode());
    for (int i = 0; i < 500 && second.IsConnected(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_FALSE(second.IsConnected());
    EXPECT_EQ(second.Connect("SIMR-0001", 0), EOK) << "the client can connect again";
    // The observer is destroyed before the client, so it must be taken off first.
    second.RemoveStateObserver(&remover);
    EXPECT_TRUE(second.Disconnect());
}

// A client that disconnected itself from a report callback and is connected
// again at once by its owner: the new connection is whole (its reports and
// spokes come), whatever the old disconnection was still doing meanwhile.
TEST(Concurrency, AClientDisconnectedFromItsCallbackConnectsAgainWhole)
{
    tRecorder rec;
    tConnected c(rec, "SIMR-0001");
    ASSERT_EQ(c.result, EOK);
    Reach(c, EScannerTransmit);

    // The overlap between the old disconnection and the new connection depends on timing, so it is
    // tried many times, each with a new client.
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        tImageClient client;
        tSelfRemover quitter(client);
        tRecorder after;
        ASSERT_EQ(client.Connect("SIMR-0001", 0), EOK);
        client.AddStateObserver(&quitter);
        ASSERT_TRUE(client.QueryMode());
        // Connect again as soon as the client lets go: busy until it has.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        eClientError again = EBusy;
        // Until the callback has run the client is still on its first connection, so Connect is
        // not even tried. After that it is retried without pause, to land as close as possible to
        // the disconnection still in progress; any result but EOK is tried again until the
        // deadline.
        while (quitter.modes.load() == 0 || (again = client.Connect("SIMR-0001", 0)) != EOK) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "connected again";
            std::this_thread::yield();
        }
        // The old observer is replaced by a fresh recorder, so what is counted below can only come
        // from the new connection.
        client.RemoveStateObserver(&quitter);
        client.AddStateObserver(&after);
        client.AddSpokeObserver(&after);
        // Asks for a mode report explicitly, since the radar's state need not change during the
        // round.
        ASSERT_TRUE(client.QueryMode());
        EXPECT_TRUE(after.WaitFor([&] { return !after.modes.empty() && after.spokes.size() > 10; }))
            << "the new connection reports and sends spokes";
        client.RemoveSpokeObserver(&after);
        client.RemoveStateObserver(&after);
        EXPECT_TRUE(client.Disconnect());
    }
}

int main(int argc, char** argv)
{
    // Set before any test runs, so that the library's first use already finds this scenario.
    UseScenario("behaviour", kScenario);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
