// A scenario whose trackers refuse connections, one radar with an error of its
// own: the tracking client reports the error and stays unconnected, while
// image clients connect.
#include "TrackingTestSupport.h"

using namespace TTTest;

TEST(TrackingFault, ConnectReturnsTheScenarioErrorAndRequestsAreRefused)
{
    tTTRecorder rec;
    {
        tTracking c(rec, "SIMR-0001");
        EXPECT_EQ(c.result, ETimedOut);
        EXPECT_FALSE(c.client.IsConnected());
        EXPECT_FALSE(c.client.Acquire(1, 1000, 0, EBearingVessel));
        EXPECT_FALSE(c.client.SetDangerDistance(100));
        EXPECT_FALSE(c.client.QueryAll());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(rec.Locked([&] { return rec.order.empty(); })) << "no reports without a connection";
    tTargetTrackingClient other;
    EXPECT_EQ(other.Connect("SIMR-0002", 0), ECommsFailure) << "the fault of every other radar";

    tImageClient image;
    EXPECT_EQ(image.Connect("SIMR-0001", 0), EOK);
    image.Disconnect();
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    UseScenario("fault", "fault connect=tracking result=-12\nfault connect=tracking result=-3 serial=SIMR-0001\n");
    return RUN_ALL_TESTS();
}
