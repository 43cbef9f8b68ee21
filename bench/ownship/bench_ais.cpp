// Own ship and AIS: what they cost.
// BM_RepaintPPIWithAis: one repaint of the PPI at 1024 x 1024 with a
// revolution of the simulated harbour and the operator's layer, with 0 or
// 1,000 AIS targets (a tenth of them activated, with vectors); "pct_core_20Hz"
// is 20 repaints as a share of a core, the difference of the two runs the
// symbols' cost. With "fresh:1" the table is handed over before every
// repaint, so each one draws the symbols afresh as the once-a-second repaint
// after the table's pass does (each TCPA a second shorter than the last
// time, so that no label is drawn as it was); a second's cost is one of
// those and 19 of the others.
// BM_FlashChangeWithAis: the paint right after the dangerous targets'
// flash changes (twice a second), against the paint a tick after it, of the whole
// picture ("whole:1") or of the sweep's wedge, 82 spokes ("whole:0"), with
// the 1,000 targets; "pct_core_2Hz" is what the two changes a second cost
// more than two paints without.
// BM_AisIntake: one of gpsd's AIS lines parsed and put in the table;
// "pct_core_200Hz" is 200 of them a second as a share of a core.
// BM_OwnShipIntake: own ship's lines at their rates (ten ATT and one TPV a
// second), "pct_core" their share of a core.
// BM_AisTableUpdate: the once-a-second pass over 1,000 targets (range,
// bearing, CPA/TCPA, association with 30 tracks), "pct_core_1Hz".
#include "SimulatedRevolution.h"

#include "display/tOperatorLayer.h"
#include "display/tQPPIFrame.h"
#include "display/tTabPPI.h"
#include "ownship/GpsdJson.h"
#include "ownship/tAisTargets.h"
#include "ui_GUIDemo.h"

#include <QImage>
#include <QMainWindow>
#include <QRegion>
#include <QThread>

#include <cmath>
#include <ctime>

using namespace PictureBench;

namespace {

constexpr double kLat0 = 57.62;
constexpr double kLon0 = 11.70;

tOwnShipView OwnShip()
{
    tOwnShipView own;
    own.source = tOwnShipView::eSource::Gpsd;
    own.lat_deg = kLat0;
    own.lon_deg = kLon0;
    own.cog_deg = 16;
    own.sog_kn = 6;
    own.heading_deg = 15;
    return own;
}

// An unscaled AIS position line as gpsd writes it, for ship `i` of many
// spread over 5 km about own ship.
QByteArray AisLine(int i)
{
    const double angle = i * 2.399963; // golden angle: evenly spread
    const double r = 300 + 4700.0 * std::sqrt((i % 1000) / 1000.0);
    const double lat = kLat0 + r * std::cos(angle) / 111120.0;
    const double lon = kLon0 + r * std::sin(angle) / (111120.0 * std::cos(kLat0 * 3.14159265358979323846 / 180.0));
    return QByteArrayLiteral("{\"class\":\"AIS\",\"device\":\"udp://127.0.0.1:29482\",\"type\":1,\"repeat\":0,\"mmsi\":") +
           QByteArray::number(257000000 + i) +
           ",\"scaled\":false,\"status\":0,\"status_text\":\"Under way using engine\",\"turn\":0,\"speed\":" +
           QByteArray::number(20 + i % 150) + ",\"accuracy\":false,\"lon\":" + QByteArray::number(qint64(lon * 600000)) +
           ",\"lat\":" + QByteArray::number(qint64(lat * 600000)) + ",\"course\":" + QByteArray::number((i * 37) % 3600) +
           ",\"heading\":" + QByteArray::number((i * 37 / 10) % 360) +
           ",\"second\":30,\"maneuver\":0,\"raim\":false,\"radio\":0}";
}

void Fill(tAisTargets& table, int count)
{
    for (int i = 0; i < count; ++i)
        table.Report(GpsdJson::Parse(AisLine(i)).ais, 0);
    table.Update(OwnShip(), 500, 600, {}, tAisTargets::tAssociation{}, 0);
}

// The PPI at 1024 x 1024 with a revolution of the harbour drawn, the
// operator's layer with rings and true vectors of 6 minutes, and `count`
// AIS targets, a tenth of them activated (larger, with heading line,
// vector and label).
struct tAisPicture
{
    struct tForm
    {
        tForm() { ui.setupUi(&window); }
        QMainWindow window;
        Ui::GUIDemo ui;
    };

    explicit tAisPicture(int count)
        : tab(&form.ui, &form.window, &zones), frame(tab.Frame()), layer(frame->OperatorLayer())
    {
        frame->setParent(nullptr);
        frame->resize(1024, 1024);
        for (const t9174Spoke& spoke : spokes)
            tab.ProcessSpoke(&spoke);
        layer->SetRingsShown(true);
        layer->SetVectors(6, tOperatorLayer::EVectorTrue);
        Fill(table, count);
        targets = table.Snapshot();
        layer->SetAisTargets(targets);
        for (int i = 0; i < count; i += 10)
            layer->Ais().ToggleActivated(257000000 + i);
    }
    tForm form;
    tZoneOverlayTable zones{};
    tTabPPI tab;
    tQCustomFrame* frame;
    tOperatorLayer* layer;
    tAisTargets table;
    QVector<tAisTarget> targets;
    const std::vector<t9174Spoke> spokes = SimulatedRevolution(5556);
    QImage screen{1024, 1024, QImage::Format_RGB32};
};

// The table a second later: every TCPA a second shorter, so that each
// label reads differently, as it does at sea.
void NextSecond(QVector<tAisTarget>& targets)
{
    for (tAisTarget& t : targets)
        if (t.tcpa_s)
            *t.tcpa_s -= 1.0;
}

void BM_RepaintPPIWithAis(benchmark::State& state)
{
    const int count = int(state.range(0));
    const bool fresh = state.range(1) != 0;
    tAisPicture picture(count);
    QImage& screen = picture.screen;
    const QString shots = qEnvironmentVariable("BENCH_SHOTS_DIR");
    if (!shots.isEmpty()) {
        picture.frame->render(&screen);
        screen.save(QStringLiteral("%1/ppi-ais%2.png").arg(shots).arg(count));
    }
    if (!fresh) {
        TimeRepaints(state, picture.frame, screen);
        return;
    }
    double seconds = 0;
    for (auto _ : state) {
        NextSecond(picture.targets);
        const std::clock_t start = std::clock();
        picture.layer->SetAisTargets(picture.targets);
        picture.frame->render(&screen);
        benchmark::DoNotOptimize(screen.constBits());
        seconds += double(std::clock() - start) / CLOCKS_PER_SEC;
    }
    state.counters["pct_core_1Hz"] = benchmark::Counter(seconds * 100.0, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RepaintPPIWithAis)
    ->ArgNames({"ais", "fresh"})
    ->Args({0, 0})
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Unit(benchmark::kMillisecond);

// BM_SecondOfPPIWithAis: a second of the PPI as the station paints it with
// spokes at 48 rpm (2048 a revolution, 82 in each 50 ms tick of the repaint
// timer): the tick after the AIS table's once-a-second pass paints the whole
// picture with the symbols drawn afresh, the other 19 paint the sweep's
// wedge (the area the spokes changed) alone. Only the paints are timed;
// "pct_core" is their share of a core, the difference of the two runs the
// symbols' cost.
void BM_SecondOfPPIWithAis(benchmark::State& state)
{
    const int count = int(state.range(0));
    tAisPicture picture(count);
    auto* ppi = static_cast<tQPPIFrame*>(picture.frame);
    constexpr size_t kSpokesPerTick = 2048 * 60 / 48 / 20;
    size_t next = 0;
    picture.frame->render(&picture.screen);
    double seconds = 0;
    double wedgePixels = 0;
    for (auto _ : state) {
        for (int tick = 0; tick < 20; ++tick) {
            for (size_t i = 0; i < kSpokesPerTick; ++i) {
                picture.tab.ProcessSpoke(&picture.spokes[next]);
                next = (next + 1) % picture.spokes.size();
            }
            QRegion area = picture.frame->TakeRepaintLater() + ppi->PendingArea();
            if (tick == 0)
                NextSecond(picture.targets);
            const std::clock_t start = std::clock();
            if (tick == 0) {
                picture.layer->SetAisTargets(picture.targets);
                area = picture.frame->rect();
            } else {
                for (const QRect& r : area)
                    wedgePixels += double(r.width()) * r.height();
            }
            picture.frame->render(&picture.screen, QPoint(), area);
            benchmark::DoNotOptimize(picture.screen.constBits());
            seconds += double(std::clock() - start) / CLOCKS_PER_SEC;
        }
    }
    state.counters["pct_core"] = benchmark::Counter(seconds * 100.0, benchmark::Counter::kAvgIterations);
    state.counters["wedge_px"] = benchmark::Counter(wedgePixels / 19.0, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SecondOfPPIWithAis)->ArgNames({"ais"})->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_FlashChangeWithAis(benchmark::State& state)
{
    const bool whole = state.range(0) != 0;
    tAisPicture picture(1000);
    auto* ppi = static_cast<tQPPIFrame*>(picture.frame);
    constexpr size_t kSpokesPerTick = 2048 * 60 / 48 / 20;
    size_t next = 0;
    picture.frame->render(&picture.screen);
    // Times one paint of what the next tick's spokes changed.
    auto paint = [&] {
        for (size_t i = 0; i < kSpokesPerTick; ++i) {
            picture.tab.ProcessSpoke(&picture.spokes[next]);
            next = (next + 1) % picture.spokes.size();
        }
        QRegion area = picture.frame->TakeRepaintLater() + ppi->PendingArea();
        if (whole)
            area = picture.frame->rect();
        const std::clock_t start = std::clock();
        picture.frame->render(&picture.screen, QPoint(), area);
        benchmark::DoNotOptimize(picture.screen.constBits());
        return double(std::clock() - start) / CLOCKS_PER_SEC;
    };
    double changed = 0;
    double plain = 0;
    for (auto _ : state) {
        const bool flash = picture.layer->FlashOn();
        while (picture.layer->FlashOn() == flash)
            QThread::msleep(2);
        changed += paint();
        // As far apart as the repaint timer's ticks: as cold a cache.
        QThread::msleep(50);
        plain += paint();
    }
    state.counters["change_ms"] = benchmark::Counter(changed * 1000.0, benchmark::Counter::kAvgIterations);
    state.counters["plain_ms"] = benchmark::Counter(plain * 1000.0, benchmark::Counter::kAvgIterations);
    state.counters["pct_core_2Hz"] =
        benchmark::Counter((changed - plain) * 2.0 * 100.0, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FlashChangeWithAis)->ArgNames({"whole"})->Arg(1)->Arg(0)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_AisIntake(benchmark::State& state)
{
    std::vector<QByteArray> lines;
    for (int i = 0; i < 1000; ++i)
        lines.push_back(AisLine(i));
    tAisTargets table;
    size_t next = 0;
    qint64 now = 0;
    double seconds = 0;
    for (auto _ : state) {
        const std::clock_t start = std::clock();
        const GpsdJson::tLine line = GpsdJson::Parse(lines[next]);
        table.Report(line.ais, now);
        seconds += double(std::clock() - start) / CLOCKS_PER_SEC;
        next = (next + 1) % lines.size();
        now += 5;
    }
    state.counters["pct_core_200Hz"] = benchmark::Counter(seconds * 200.0 * 100.0, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_AisIntake);

void BM_OwnShipIntake(benchmark::State& state)
{
    const QByteArray att = R"({"class":"ATT","device":"udp://127.0.0.1:29481","heading":123.400})";
    const QByteArray tpv = R"({"class":"TPV","device":"udp://127.0.0.1:29481","mode":3,"time":"2026-12-18T03:50:57.000Z","ept":0.005,"lat":57.620000000,"lon":11.700000000,"altHAE":10.0000,"altMSL":10.0000,"alt":10.0000,"track":45.6000,"magtrack":49.1477,"magvar":3.5,"speed":6.328,"geoidSep":0.000,"eph":19.000})";
    tOwnShipSource own;
    qint64 now = 0;
    double seconds = 0;
    for (auto _ : state) {
        // One second's worth: ten headings and a fix.
        const std::clock_t start = std::clock();
        for (int i = 0; i < 10; ++i) {
            const GpsdJson::tLine line = GpsdJson::Parse(att);
            own.SensorHeading(*line.attitude.heading_deg, now);
        }
        own.SensorFix(GpsdJson::Parse(tpv).fix, now);
        benchmark::DoNotOptimize(own.View(now));
        seconds += double(std::clock() - start) / CLOCKS_PER_SEC;
        now += 1000;
    }
    state.counters["pct_core"] = benchmark::Counter(seconds * 100.0, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_OwnShipIntake);

void BM_AisTableUpdate(benchmark::State& state)
{
    tAisTargets table;
    Fill(table, 1000);
    QVector<tTrackPoint> tracks;
    for (int i = 0; i < 30; ++i)
        tracks.append(tTrackPoint{i + 1, 100.0 * i, 3000.0 - 100 * i, double(i * 12), 8});
    double seconds = 0;
    for (auto _ : state) {
        // Always the moment of the reports: every target stays in the table.
        const std::clock_t start = std::clock();
        table.Update(OwnShip(), 500, 600, tracks, tAisTargets::tAssociation{}, 0);
        seconds += double(std::clock() - start) / CLOCKS_PER_SEC;
    }
    if (table.Count() != 1000)
        state.SkipWithError("targets left the table");
    state.counters["pct_core_1Hz"] = benchmark::Counter(seconds * 100.0, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_AisTableUpdate);

} // namespace

int main(int argc, char** argv)
{
    return Main(argc, argv);
}
