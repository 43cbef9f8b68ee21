// The main window's whole spoke path (B-scan, PPI, true-motion PPI with its
// two controllers, then the capture) for one revolution of the simulated
// harbour. "pct_core_48rpm" is the CPU time of a revolution as a percentage
// of the 1250 ms a revolution lasts at 48 rpm.
#include "SimulatedRevolution.h"

#include "display/tTabBScan.h"
#include "display/tTabPPI.h"
#include "display/tTabPPITM.h"
#include "radarlink/GUIDemo.h"
#include "ui_GUIDemo.h"

#include <QMainWindow>

#include <chrono>
#include <ctime>
#include <type_traits>

using namespace PictureBench;

namespace {

void BM_SpokePathRevolution(benchmark::State& state)
{
    const std::vector<t9174Spoke> spokes = SimulatedRevolution(uint32_t(state.range(0)));
    GUIDemo window;
    window.TabPPITM()->Frame()->resize(1024, 1024);
    window.TabPPITM()->SetRange(uint32_t(state.range(0)) * 10);
    for (const t9174Spoke& spoke : spokes) // pictures made, trails running
        window.UpdateSpoke(&spoke);
    double seconds = 0;
    for (auto _ : state) {
        const std::clock_t start = std::clock();
        for (const t9174Spoke& spoke : spokes)
            window.UpdateSpoke(&spoke);
        seconds += double(std::clock() - start) / CLOCKS_PER_SEC;
    }
    state.counters["pct_core_48rpm"] = benchmark::Counter(seconds / 1.25 * 100.0, benchmark::Counter::kAvgIterations);
}

// Each picture alone, for the share each takes of the path above.
template <typename Tab> void BM_PictureRevolution(benchmark::State& state)
{
    const std::vector<t9174Spoke> spokes = SimulatedRevolution(5556);
    QMainWindow window;
    Ui::GUIDemo ui;
    ui.setupUi(&window);
    tZoneOverlayTable zones{};
    Tab tab(&ui, &window, &zones);
    tab.Frame()->resize(1024, 1024);
    tab.ProcessSpoke(&spokes[0]);
    if constexpr (std::is_same<Tab, tTabPPITM>::value)
        tab.SetRange(55560);
    for (const t9174Spoke& spoke : spokes)
        tab.ProcessSpoke(&spoke);
    double seconds = 0;
    for (auto _ : state) {
        const std::clock_t start = std::clock();
        for (const t9174Spoke& spoke : spokes)
            tab.ProcessSpoke(&spoke);
        seconds += double(std::clock() - start) / CLOCKS_PER_SEC;
    }
    state.counters["pct_core_48rpm"] = benchmark::Counter(seconds / 1.25 * 100.0, benchmark::Counter::kAvgIterations);
}
BENCHMARK_TEMPLATE(BM_PictureRevolution, tTabBScan)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_PictureRevolution, tTabPPI)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_PictureRevolution, tTabPPITM)->Unit(benchmark::kMillisecond);
// The B-scan's full picture kept up to date: a revolution's spokes with the
// picture asked for twenty times a second (every 82 spokes at 48 rpm). A
// paint writes into the picture as shown instead; that is bench_repaint's.
void BM_BScanShownRevolution(benchmark::State& state)
{
    const std::vector<t9174Spoke> spokes = SimulatedRevolution(5556);
    QMainWindow window;
    Ui::GUIDemo ui;
    ui.setupUi(&window);
    tZoneOverlayTable zones{};
    tTabBScan tab(&ui, &window, &zones);
    for (const t9174Spoke& spoke : spokes)
        tab.ProcessSpoke(&spoke);
    tab.Picture();
    double seconds = 0;
    for (auto _ : state) {
        const std::clock_t start = std::clock();
        for (size_t i = 0; i < spokes.size(); ++i) {
            tab.ProcessSpoke(&spokes[i]);
            if (i % 82 == 81)
                benchmark::DoNotOptimize(tab.Picture()->constBits());
        }
        seconds += double(std::clock() - start) / CLOCKS_PER_SEC;
    }
    state.counters["pct_core_48rpm"] = benchmark::Counter(seconds / 1.25 * 100.0, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BScanShownRevolution)->Unit(benchmark::kMillisecond);
// 3 nm and 6 nm.
BENCHMARK(BM_SpokePathRevolution)->Arg(5556)->Arg(11112)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return Main(argc, argv);
}
