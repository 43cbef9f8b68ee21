// Fault injection from the scenario: a radar whose Connect fails, and a radar
// whose spokes are dropped and reordered; plus the scenario's own radar list,
// initial modes and feature overrides.
#include "QRVTestSupport.h"

using namespace QRVTest;

namespace {

// The fault line for Connect names FAIL-1, so OK-1 still connects. WARM-1 has a long warm-up so
// that it is still warming up when its mode is read.
const char* const kScenario = R"(# fault tests
timescale factor=4
radar serial=OK-1 model=SIM4 mode=transmit warmup=0 feature=63:0,3:3:1
radar serial=FAIL-1 model=V4 mode=standby
radar serial=WARM-1 model=V6D streams=1 mode=warmup warmup=600
fault connect=image result=-3 serial=FAIL-1
fault spokes drop=0.25 reorder=0.05
radar serial=broken-line model=NOPE     # an unknown model: the line is ignored
radar serial=broken-acquire acquire=always   # neither manual nor zones: ignored
bogus keyword=1                          # not a keyword of anybody: ignored
)";

} // namespace

TEST(Faults, ConnectResultComesFromTheScenario)
{
    tImageClient client;
    // The fault line's result=-3 comes back as the return value of Connect. The same client object
    // can then connect to another radar.
    EXPECT_EQ(client.Connect("FAIL-1", 0), ETimedOut);
    EXPECT_FALSE(client.IsConnected());
    EXPECT_EQ(client.Connect("OK-1", 0), EOK);
    tImageClient other;
    EXPECT_EQ(other.Connect("broken-line", 0), EUnknownRadar) << "a malformed radar line adds no radar";
    EXPECT_EQ(other.Connect("broken-acquire", 0), EUnknownRadar);
}

TEST(Faults, RadarsStartInTheirScenarioModeWithTheirFeatureOverrides)
{
    struct Case { const char* serial; uint32_t state; uint32_t streams; };
    tMultiRadarClient* discovery = tMultiRadarClient::GetInstance();
    ASSERT_EQ(discovery->Connect(), EOK);
    ASSERT_TRUE(discovery->QueryRadars());
    // QueryRadars does not wait for the answers, so this polls until the stream count is no longer
    // negative, for about one second (500 times 2 ms). If that runs out, the count check below
    // fails.
    for (int i = 0; i < 500 && discovery->GetImageStreamCount("OK-1") < 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    for (const Case& k : {Case{"OK-1", EScannerTransmit, 1}, Case{"WARM-1", EScannerWarmingUp, 1}}) {
        SCOPED_TRACE(k.serial);
        EXPECT_EQ(discovery->GetImageStreamCount(k.serial), int(k.streams));
        tRecorder rec;
        tConnected c(rec, k.serial);
        ASSERT_EQ(c.result, EOK);
        ASSERT_TRUE(c.client.QueryMode());
        ASSERT_TRUE(rec.WaitFor([&] { return !rec.modes.empty(); }));
        EXPECT_EQ(LastState(rec), k.state);
    }
    discovery->Disconnect();
    tImageClient client;
    ASSERT_EQ(client.Connect("OK-1", 0), EOK);
    // Both values come from the feature entry on OK-1's scenario line.
    EXPECT_EQ(client.GetFeatureManager().GetFeature(EFeatureReplay).state, 0u);
    EXPECT_EQ(client.GetFeatureManager().GetFeature(EFeatureInterferenceReject).levels.maxLevel, 1u);
    // Declared after the client and so destroyed before it, which is why the observer is removed
    // by hand at the end.
    tRecorder rec;
    client.AddStateObserver(&rec);
    EXPECT_TRUE(client.ReplayStart("harbour_approach_dawn.rec")) << "sent, but the radar has no replay";
    ASSERT_TRUE(rec.WaitFor([&] { return !rec.replayStatus.empty(); }));
    EXPECT_EQ(rec.Locked([&] { return rec.replayStatus.back().state; }), uint16_t(ESimulatorIdle));
    client.Disconnect();
    client.RemoveStateObserver(&rec);
}

TEST(Faults, SpokesAreDroppedAndReordered)
{
    tRecorder rec;
    tConnected c(rec, "OK-1");
    ASSERT_EQ(c.result, EOK);
    ASSERT_TRUE(rec.WaitFor([&] { return rec.spokes.size() > 6000; }, 20.0));
    const auto spokes = rec.Locked([&] { return rec.spokes; });
    // Sequence numbers count dropped spokes too, so 6000 spokes received over a span of 8000 give
    // 0.75. The unsigned subtraction also holds if the counter wraps.
    const uint32_t span = spokes.back().sequence - spokes.front().sequence + 1;
    const double delivered = static_cast<double>(spokes.size()) / span;
    EXPECT_NEAR(delivered, 0.75, 0.05);
    // A dropped spoke only makes the sequence jump forward; a step back can come only from
    // reordering.
    int backwards = 0;
    for (std::size_t i = 1; i < spokes.size(); ++i)
        backwards += spokes[i].sequence < spokes[i - 1].sequence;
    EXPECT_GT(backwards, 0);
}

int main(int argc, char** argv)
{
    UseScenario("faults", kScenario);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
