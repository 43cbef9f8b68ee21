// One repaint of each picture in a 1024 x 1024 widget, with a revolution of
// the simulated harbour drawn, a tracked target and a guard zone.
// "pct_core_20Hz" is the CPU time of 20 repaints (one second of the 50 ms
// repaint timer) as a percentage of one core.
// The "overlay:0" runs leave the operator's layer off; the "overlay:1" runs draw
// it whole: rings, bearing scale, heading line, own ship, two EBL/VRM pairs
// and 30 tracked targets with 6-minute vectors. Their difference is the
// layer's cost. With BENCH_SHOTS_DIR set, each case saves its picture there.
#include "SimulatedRevolution.h"

#include "display/tTabBScan.h"
#include "display/tTabPPI.h"
#include "display/tTabPPITM.h"
#include "display/tOperatorLayer.h"
#include "ui_GUIDemo.h"

#include <QImage>
#include <QMainWindow>

#include <type_traits>

using namespace PictureBench;

namespace {

template <typename Tab> void Repaint(benchmark::State& state)
{
    const bool overlay = state.range(0) != 0;
    QMainWindow window;
    Ui::GUIDemo ui;
    ui.setupUi(&window);
    tZoneOverlayTable zones{};
    SetGuardZoneOverlay(zones, 0, true, 1000, 3000, 30, 40);
    Tab tab(&ui, &window, &zones);
    tQCustomFrame* frame = tab.Frame();
    frame->setParent(nullptr); // out of the page's layout: exactly 1024 x 1024
    frame->resize(1024, 1024);
    const std::vector<t9174Spoke> spokes = SimulatedRevolution(5556);
    tab.ProcessSpoke(&spokes[0]);
    if constexpr (std::is_same<Tab, tTabPPITM>::value)
        tab.SetRange(55560);
    for (const t9174Spoke& spoke : spokes)
        tab.ProcessSpoke(&spoke);
    tTargetPtr target(new Vesmar::RadarSDK::tTarget{});
    target->valid = 1;
    target->serverID = 1;
    target->range_m = 2000;
    target->bearing_ddeg = 450;
    tab.UpdateTarget(target);
    tOperatorLayer* layer = frame->OperatorLayer();
    layer->SetShown(overlay);
    if (overlay) {
        layer->SetRingsShown(true);
        layer->SetVectors(6, tOperatorLayer::EVectorTrue);
        layer->PlaceEblVrm(0, QPoint(700, 300));
        layer->PlaceEblVrm(1, QPoint(350, 650));
        for (int i = 2; i <= 31; ++i) {
            tTargetPtr track(new Vesmar::RadarSDK::tTarget{});
            track->valid = 1;
            track->serverID = i;
            track->state = uint32_t(i % 4);
            track->range_m = uint32_t(500 + 150 * i);
            track->bearing_ddeg = uint32_t((i * 1170) % 3600);
            track->course_ddeg = uint32_t((i * 770) % 3600);
            track->speed_dmps = uint32_t(20 + 3 * i);
            tab.UpdateTarget(track);
        }
    }
    QImage screen(1024, 1024, QImage::Format_RGB32);
    // The picture measured, to be looked at: BENCH_SHOTS_DIR names a directory.
    const QString shots = qEnvironmentVariable("BENCH_SHOTS_DIR");
    if (!shots.isEmpty()) {
        frame->render(&screen);
        screen.save(QStringLiteral("%1/%2-overlay%3.png")
                        .arg(shots, QString::fromLatin1(frame->metaObject()->className()))
                        .arg(int(overlay)));
    }
    TimeRepaints(state, frame, screen);
}

void BM_RepaintBScan(benchmark::State& state) { Repaint<tTabBScan>(state); }
void BM_RepaintPPI(benchmark::State& state) { Repaint<tTabPPI>(state); }
void BM_RepaintPPITM(benchmark::State& state) { Repaint<tTabPPITM>(state); }
BENCHMARK(BM_RepaintBScan)->ArgName("overlay")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepaintPPI)->ArgName("overlay")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepaintPPITM)->ArgName("overlay")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return Main(argc, argv);
}
