// How much faster than real time the simulated radar makes its spokes: one
// transmitting radar at 48 rpm on the default harbour scene, its clock run a
// thousand times faster so that its single spoke thread never waits. Every
// spoke is rendered from the scene, packed and delivered to an observer.
// "x_realtime" is spokes delivered per second divided by the real-time rate
// at 48 rpm (48 / 60 x 2048 = 1638.4 spokes per second); "x_realtime_per_core"
// divides by the process's processor time instead of the wall time.
#include <QRVClient/QRVClient.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

using namespace Vesmar::RadarSDK;

namespace {

class tCounter : public iImageClientSpokeObserver
{
public:
    void UpdateSpoke(const Spoke::t9174Spoke* s) override
    {
        checksum += s->samples[200];
        if (++count >= target) {
            std::lock_guard<std::mutex> lock(m);
            cv.notify_all();
        }
    }
    long WaitFor(long n)
    {
        target = n;
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return count >= n; });
        return count;
    }
    std::mutex m;
    std::condition_variable cv;
    std::atomic<long> count{0};
    std::atomic<long> target{0};
    unsigned checksum = 0;
};

void BM_SpokesAt48Rpm(benchmark::State& state)
{
    const uint32_t range = static_cast<uint32_t>(state.range(0));
    tImageClient client;
    tCounter counter;
    client.AddSpokeObserver(&counter);
    if (client.Connect("BENCH-1", 0) != EOK) {
        state.SkipWithError("no BENCH-1 radar");
        return;
    }
    client.SetRange(range);
    counter.WaitFor(4096); // settled on the new range
    long done = 0;
    const std::clock_t cpu0 = std::clock();
    for (auto _ : state) {
        const long start = counter.count;
        done += counter.WaitFor(start + 2048) - start;
    }
    const double cpu = static_cast<double>(std::clock() - cpu0) / CLOCKS_PER_SEC;
    client.Disconnect();
    client.RemoveSpokeObserver(&counter);
    benchmark::DoNotOptimize(counter.checksum);
    state.counters["spokes_per_s"] = benchmark::Counter(static_cast<double>(done), benchmark::Counter::kIsRate);
    state.counters["x_realtime"] = benchmark::Counter(static_cast<double>(done) / (48.0 / 60.0 * 2048.0),
                                                      benchmark::Counter::kIsRate);
    // The same per second of processor time of the whole process (all its
    // threads), which is what one core can do whatever the machine's load.
    state.counters["x_realtime_per_core"] = cpu > 0 ? static_cast<double>(done) / (48.0 / 60.0 * 2048.0) / cpu : 0.0;
}
BENCHMARK(BM_SpokesAt48Rpm)->Arg(1852)->Arg(11112)->Arg(44448)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    const auto path = std::filesystem::temp_directory_path() / "qrvclient-spoke-bench-scenario.txt";
    std::ofstream(path) << "timescale factor=1000\n"
                           "radar serial=BENCH-1 model=V4 mode=transmit warmup=0 rpm=48\n";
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
