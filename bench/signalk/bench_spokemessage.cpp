// What building the Signal K spokes messages costs a viewer's sender: one
// frame of the feed's spokes (4-bit samples) into a protobuf RadarMessage of
// byte samples, per frame and per revolution's worth of frames.
#include "signalk/SpokeMessage.h"
#include "web/tSpokeFeed.h"

#include <QRVClient/t9174Spoke.h>

#include <benchmark/benchmark.h>

#include <cstring>

using Vesmar::RadarSDK::Spoke::t9174Spoke;

namespace {

QVector<QByteArray> frame(int spokes, int firstAzimuth)
{
    QVector<QByteArray> out;
    for (int i = 0; i < spokes; ++i) {
        // A feed spoke: 16-byte head (sequence, azimuth, samples, range,
        // heading) and 512 bytes of echoes.
        QByteArray s(tSpokeFeed::kSpokeHeaderBytes + 512, '\0');
        auto* p = reinterpret_cast<uchar*>(s.data());
        const quint16 azimuth = quint16((firstAzimuth + 2 * i) % 4096);
        const quint16 samples = 1024;
        const quint32 range = 5556000;
        std::memcpy(p + 4, &azimuth, 2);
        std::memcpy(p + 6, &samples, 2);
        std::memcpy(p + 8, &range, 4);
        for (int b = 0; b < 512; ++b)
            p[tSpokeFeed::kSpokeHeaderBytes + b] = uchar((b * 37 + i) & 0xFF);
        out.append(s);
    }
    return out;
}

void BM_FrameOfSpokes(benchmark::State& state)
{
    const QVector<QByteArray> spokes = frame(int(state.range(0)), 0);
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray message = SpokeMessage::encode(spokes, true, 1700000000000ULL);
        bytes += message.size();
        benchmark::DoNotOptimize(message.constData());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["message_bytes"] = double(bytes) / double(state.iterations());
}
BENCHMARK(BM_FrameOfSpokes)->Arg(1)->Arg(tSpokeFeed::kSpokesPerFrame);

// A revolution at 48 rpm is 2048 spokes in 1.25 s: the sender's share of a
// core is this time divided by 1.25 s.
void BM_Revolution(benchmark::State& state)
{
    QVector<QVector<QByteArray>> frames;
    for (int f = 0; f < 2048 / tSpokeFeed::kSpokesPerFrame; ++f)
        frames.append(frame(tSpokeFeed::kSpokesPerFrame, f * tSpokeFeed::kSpokesPerFrame * 2));
    for (auto _ : state)
        for (const auto& f : frames)
            benchmark::DoNotOptimize(SpokeMessage::encode(f, true, 1700000000000ULL).constData());
}
BENCHMARK(BM_Revolution)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
