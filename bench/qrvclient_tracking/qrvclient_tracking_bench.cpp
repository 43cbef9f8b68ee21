// How many antenna revolutions a second the simulated tracker can work: one
// radar at 120 rpm whose clock runs so fast that the tracker never waits, on a
// scene of 200 ships (starting over every 600 radar seconds), with
// filtered-targets snapshots on and the argument's
// number of tracks (acquired by server ID from a snapshot, which lists at
// most 32 targets). Each
// revolution moves the scene, follows every track, ranks every echo and
// delivers one target report per track and one snapshot.
// "x_realtime" divides revolutions per second by the real-time rate of a
// 24 rpm antenna (0.4 revolutions per second).
#include <QRVClient/QRVClient.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

using namespace Vesmar::RadarSDK;

namespace {

class tCounter : public iTargetTrackingObserver, public iTargetTrackingStateObserver
{
public:
    void UpdateTarget(const tTarget*) override { ++targets; }
    void UpdateInstall(const tTTStateInstall*) override {}
    void UpdateAlarmSetup(const tTTAlarmSetup*) override {}
    void UpdateTargetProperties(const tTTTargetProperties*) override {}
    void UpdateAlarmState(const tTTAlarmState*) override {}
    void UpdateTrackingZonesEnabled(bool) override {}
    void UpdateFilteredTargetsEnabled(bool) override {}
    void UpdateTrackingZones(uint8_t, const tTTrackingZone*) override {}
    void UpdateFilteredTargets(const tTTFilteredTargets& f) override
    {
        std::lock_guard<std::mutex> lock(m);
        latest.clear();
        for (std::size_t i = 0; i < f.size(); ++i)
            latest.push_back(f[i].ServerID());
        ++snapshots;
        cv.notify_all();
    }
    long WaitFor(long n)
    {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return snapshots >= n; });
        return snapshots;
    }
    std::mutex m;
    std::condition_variable cv;
    long snapshots = 0;
    std::vector<uint32_t> latest; // server IDs of the latest snapshot
    std::atomic<long> targets{0};
};

void BM_TrackerRevolutions(benchmark::State& state)
{
    const int tracks = static_cast<int>(state.range(0));
    tTargetTrackingClient client;
    tCounter counter;
    client.AddStateObserver(&counter);
    client.AddTargetTrackingObserver(&counter);
    if (client.Connect("BENCH-TT", 0) != EOK) {
        state.SkipWithError("no BENCH-TT radar");
        return;
    }
    client.CancelAll();
    client.SetFilteredTargetsEnable(true);
    // Tracks of an earlier run are gone two snapshots after CancelAll.
    counter.WaitFor(counter.WaitFor(1) + 2);
    std::vector<uint32_t> ids;
    {
        std::lock_guard<std::mutex> lock(counter.m);
        ids = counter.latest;
    }
    for (int i = 0; i < tracks && i < static_cast<int>(ids.size()); ++i)
        client.Acquire(ids[static_cast<std::size_t>(i)], 1);
    counter.WaitFor(counter.WaitFor(0) + 5);
    long done = 0;
    const long targets0 = counter.targets;
    for (auto _ : state) {
        const long start = counter.WaitFor(0);
        done += counter.WaitFor(start + 50) - start;
    }
    client.RemoveStateObserver(&counter);
    client.RemoveTargetTrackingObserver(&counter);
    client.Disconnect();
    state.counters["revolutions_per_s"] = benchmark::Counter(static_cast<double>(done), benchmark::Counter::kIsRate);
    state.counters["reports_per_revolution"] = done ? static_cast<double>(counter.targets - targets0) / done : 0.0;
    state.counters["x_realtime"] = benchmark::Counter(static_cast<double>(done) / 0.4, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TrackerRevolutions)->Arg(0)->Arg(32)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    std::ostringstream scenario;
    scenario << "timescale factor=10000\n"
                "radar serial=BENCH-TT model=V4 mode=transmit warmup=0 rpm=120 range=24000\n"
                "ownship heading=30 speed=12 loop=600\n"; // the scene starts over every 600 s: ships stay in view
    // 200 ships on rings from 1 to 10 km, on assorted courses.
    for (int i = 0; i < 200; ++i) {
        const double r = 1000.0 + 9000.0 * (i % 20) / 20.0, b = i * 137.5 * 3.14159265358979 / 180.0;
        scenario << "target x=" << std::lround(r * std::sin(b)) << " y=" << std::lround(r * std::cos(b))
                 << " course=" << (i * 47) % 360 << " speed=" << 2 + i % 18 << " size=" << 20 + i % 150 << "\n";
    }
    const auto path = std::filesystem::temp_directory_path() / "qrvclient-tracking-bench-scenario.txt";
    std::ofstream(path) << scenario.str();
#ifdef _WIN32
    _putenv_s("QRV_SIM_SCENARIO", path.string().c_str());
#else
    setenv("QRV_SIM_SCENARIO", path.string().c_str(), 1);
#endif
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
