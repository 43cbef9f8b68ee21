// One spoke of the simulated radar picture.
//
// Everything is summed as linear echo power per sample (receiver noise has
// mean power 1), then gain and the sea curve scale it, and the 4-bit code is
// the power's octave above the display threshold: one code step is 3 dB.
// Noise comes from an integer hash of (seed, revolution, azimuth, sample), so
// a spoke is repeatable and costs no global state.
#include "SimSceneImpl.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace QRVSim {

namespace {

constexpr int kSamples = 1024;

// Exponentially distributed factors with mean 1 (the power of a Rayleigh
// echo), looked up by 10 bits of a hash.
// Also the cube of each sample's middle, in cells, and its inverse: clutter
// and the sea curve go with range^-3 and range^3.
struct ExpTable {
    std::array<float, 1024> v{};
    std::array<float, kSamples> cube{}, invCube{};
    ExpTable()
    {
        for (int k = 0; k < 1024; ++k) v[size_t(k)] = float(-std::log((k + 0.5) / 1024.0));
        for (int i = 0; i < kSamples; ++i) {
            const double c = (i + 0.5) * (i + 0.5) * (i + 0.5);
            cube[size_t(i)] = float(c);
            invCube[size_t(i)] = float(1.0 / c);
        }
    }
};
const ExpTable& Exp()
{
    static const ExpTable t;
    return t;
}

// log2 good to about 0.09 (a third of a code step) for a few instructions.
inline float FastLog2(float x)
{
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const float e = float(int((bits >> 23) & 0xFF) - 127);
    const float m = float(bits & 0x7FFFFF) * (1.0f / 8388608.0f);
    return e + m;
}

// Receiver gain in octaves for a 0..255 gain level: nearly nothing at 0, a
// trace of speckle at mid gain, a field of noise at full gain.
double GainLog2(int g)
{
    if (g <= 128) return -11.0 + 8.45 * g / 128.0;
    return -2.55 + 4.05 * std::pow((g - 128) / 127.0, 1.5);
}

// Mean sea clutter power next to own ship and the range out to which it
// stays flat before it falls with range^-3 (range^-7 beyond twice that).
double ClutterPower(double seaState) { return seaState <= 0 ? 0.0 : 12.0 * std::pow(2.0, 1.6 * seaState); }
double ClutterFlat_m(double seaState) { return 150.0 + 100.0 * seaState; }

constexpr double kSeaCurveFlat_m = 300.0;   // the sea control's curve: flat, then range^-3
constexpr double kSeaMaxOctaves = 15.0;     // at sea 255 next to own ship

bool Blanked(double rel_deg, const std::vector<SpokeSettings::Sector>& sectors)
{
    for (const SpokeSettings::Sector& s : sectors) {
        if (!s.enabled) continue;
        const double span = WrapDeg(s.end_deg - s.start_deg);
        if (WrapDeg(rel_deg - s.start_deg) < span) return true;
    }
    return false;
}

} // namespace

void SimScene::RenderSpoke(uint16_t azimuth4096, uint32_t revolution, const SpokeSettings& s, uint8_t out[1024]) const
{
    const Impl& m = *d;
    const uint32_t az = azimuth4096 & 4095U;
    const double rel_deg = az * (360.0 / 4096.0);
    std::memset(out, 0, kSamples);
    if (Blanked(rel_deg, s.blanking) || s.range_m == 0) return;

    const double bearing = (m.own.heading_deg + rel_deg) * kDeg;
    const double sinB = std::sin(bearing), cosB = std::cos(bearing);
    const double cell = s.range_m / double(kSamples);
    const float* expv = Exp().v.data();
    const float* cube = Exp().cube.data();
    const float* invCube = Exp().invCube.data();

    float power[kSamples];          // echo power of land, ships, buoys and rain
    uint8_t doppler[kSamples];      // 1 approaching, 2 receding, where a moving echo dominates
    std::memset(power, 0, sizeof power);
    if (s.doppler) std::memset(doppler, 0, sizeof doppler);

    // Land: each face towards own ship returns strongly, the land behind it
    // less and less. Rising ground stays visible for a while behind the
    // first land; anything at sea level there (ships, buoys, rain, waves)
    // is in its shadow.
    LandSpan spans[kMaxLandSpans];
    const int nSpans = m.LandAlong(sinB, cosB, spans, kMaxLandSpans);
    double landEntry = 1e18;
    for (int k = 0; k < nSpans; ++k) landEntry = std::min(landEntry, spans[k].from);
    const int landFrom = int(std::min<double>(kSamples, landEntry / cell));   // first sample on land
    if (nSpans > 0) {
        const double windowEnd = landEntry + kLandDepth_m;
        // The land's texture changes slowly with bearing; only a little of
        // it flickers from turn to turn.
        const uint32_t base = Mix32(m.seed ^ 0x5bd1e995U) + (az >> 3) * 0x27d4eb2dU;
        const uint32_t flick = Mix32(m.seed + revolution * 0x165667b1U + az * 0x9E3779B9U);
        for (int k = 0; k < nSpans; ++k) {
            const LandSpan& sp = spans[k];
            const int i0 = int(std::min<double>(kSamples, sp.from / cell));
            const int i1 = int(std::min<double>(kSamples, std::ceil(std::min(sp.to, windowEnd) / cell)));
            for (int i = i0; i < i1; ++i) {
                const double r = (i + 0.5) * cell;
                const double depth = std::max(0.0, r - sp.from);
                const double fall = std::max(0.004, std::exp(-depth / 600.0)) * std::min(1.0, 1852.0 / std::max(r, 1.0));
                // Patches about 40 m deep: hills, woods and buildings rather
                // than a flat plate; a third of them lie in the lee of a hill.
                const uint32_t h = Mix32(base + uint32_t(int(r / 40.0)) * 0x85EBCA6BU);
                const uint32_t f = Mix32(flick + uint32_t(i) * 0xC2B2AE35U);
                const float tex = (h >> 28) < 5U ? 0.01f : expv[h & 1023] * expv[(h >> 10) & 1023];
                const float edge = (depth < 2.0 * cell + 20.0) ? 6.0f : 1.0f;
                power[i] = std::max(power[i], float(40000.0 * fall) * (edge * tex + 0.02f) * (0.6f + 0.8f * expv[f & 1023]));
            }
        }
    }

    // Ships and buoys: spread over the beam in azimuth and over the hull
    // plus the pulse in range.
    const double bw = std::max(0.05, s.beamWidth_deg) * kDeg;
    for (size_t k = 0; k < m.targets.size(); ++k) {
        const TargetView& t = m.targets[k];
        if (t.range_m >= landEntry) continue;     // behind (or on) land
        double off = std::fabs(bearing - t.bearing_rad);
        off = std::fmod(off, 2 * kPi);
        if (off > kPi) off = 2 * kPi - off;
        off = std::max(0.0, off - t.halfWidth_rad);
        if (off > 1.3 * bw) continue;
        const double ext = t.radialExtent_m + 1.2 * cell;
        if (t.range_m >= s.range_m) continue;   // beyond the displayed range
        const int ic = int(t.range_m / cell);
        const int i0 = std::max(0, std::min(ic, int((t.range_m - 0.5 * ext) / cell)));
        const int i1 = std::min(kSamples - 1, std::max(ic, int((t.range_m + 0.5 * ext) / cell)));
        const double x = off / bw;
        const double rangeLoss = t.range_m > 1852.0 ? (1852.0 / t.range_m) * (1852.0 / t.range_m) : 1.0;
        const float p = float(t.power * rangeLoss * std::exp(-2.77 * x * x));
        uint8_t tag = 0;
        if (s.doppler) {
            if (t.radialSpeed_mps < -s.dopplerThreshold_mps) tag = 1;
            else if (t.radialSpeed_mps > s.dopplerThreshold_mps) tag = 2;
        }
        for (int i = i0; i <= i1; ++i) {
            const float q = (i == i0 || i == i1) && i1 > i0 + 1 ? 0.5f * p : p;
            if (s.doppler && q > power[i]) doppler[i] = tag;
            power[i] = std::max(power[i], q);
        }
    }

    // Rain: speckled volume returns. The rain control raises the threshold
    // by a multiple of the rain's mean power, as a rain CFAR does.
    const double rainCut = 6.0 * s.rain / 255.0;
    for (size_t k = 0; k < m.rain.size(); ++k) {
        const RainCell& c = m.rain[k];
        const double cx = c.pos.x - m.own.pos.x, cy = c.pos.y - m.own.pos.y;
        // |(t sinB - cx)/rx, (t cosB - cy)/ry|^2 = 1 solved for t.
        const double ax = sinB / c.rx_m, ay = cosB / c.ry_m, bx = -cx / c.rx_m, by = -cy / c.ry_m;
        const double qa = ax * ax + ay * ay, qb = 2 * (ax * bx + ay * by), qc = bx * bx + by * by - 1;
        const double disc = qb * qb - 4 * qa * qc;
        if (disc <= 0) continue;
        const double sq = std::sqrt(disc);
        const double t0 = std::max(0.0, (-qb - sq) / (2 * qa)), t1 = (-qb + sq) / (2 * qa);
        if (t1 <= 0) continue;
        const int i0 = int(std::min(t0 / cell, double(kSamples)));
        const int i1 = std::min(landFrom, int(std::min(t1 / cell, double(kSamples))));
        const uint32_t base = Mix32(m.seed ^ 0xA5A5A5A5U ^ (revolution * 0x2545F491U)) + az * 0x9E3779B9U + uint32_t(k) * 0x632BE5ABU;
        for (int i = i0; i < i1; ++i) {
            const double r = (i + 0.5) * cell;
            const double q = std::max(0.0, qa * r * r + qb * r + qc + 1.0);   // squared normalised radius
            const double loss = r > 3704.0 ? (3704.0 / r) * (3704.0 / r) : 1.0;
            const double soft = (1.0 - std::min(1.0, q)) * std::sqrt(1.0 - std::min(1.0, q));
            const float mean = float(3000.0 * c.intensity * soft * loss);
            const uint32_t h = Mix32(base + uint32_t(i) * 0x85EBCA6BU);
            const float v = power[i] + mean * expv[h & 1023] - float(rainCut) * mean;
            power[i] = std::max(0.0f, v);
        }
    }

    // Settings in force for this spoke.
    const int gainLevel = s.gainAuto ? 140 : s.gain;
    const float gainLin = float(std::exp2(GainLog2(gainLevel)));
    const double clutter0 = ClutterPower(m.seaState);
    const double flat = ClutterFlat_m(m.seaState);
    double seaLevel = s.sea;
    if (s.seaAuto) {
        // Just enough of the sea curve to take the clutter under the
        // threshold next to own ship at the gain in use.
        const double need = clutter0 > 0 ? std::log2(clutter0 * gainLin) + 3.0 : 0.0;
        seaLevel = std::clamp(need / kSeaMaxOctaves, 0.0, 1.0) * 255.0;
    }
    const double seaOct = kSeaMaxOctaves * seaLevel / 255.0;
    const double seaCurveEnd = seaOct > 0 ? kSeaCurveFlat_m * std::exp2(seaOct / 3.0) : 0.0;
    const float seaNear = float(std::exp2(-seaOct));   // power factor next to own ship
    const double wind = 1.0 + 0.6 * std::cos(bearing - m.windFrom_deg * kDeg);
    const float clutterNear = float(clutter0 * wind);
    // Beyond this the clutter's mean is too weak to show at this gain.
    const double clutterEnd = clutter0 > 0 ? std::min(6.0 * flat, flat * std::cbrt(std::max(1.0, clutter0 * wind * gainLin * 40.0))) : 0.0;
    const int clutterTo = std::min(landFrom, int(std::min(double(kSamples), clutterEnd / cell + 1)));
    const int seaTo = int(std::min(double(kSamples), seaCurveEnd / cell + 1));
    const float ftc = s.ftc / 255.0f;
    // The same curves in samples: flat up to the *FlatTo sample, then by the cube.
    const double flatCells = flat / cell, seaFlatCells = kSeaCurveFlat_m / cell;
    const int flatTo = int(std::min(double(kSamples), flatCells - 0.5 + 1.0));
    const float critCells = float(2.0 * flatCells);
    const int critTo = int(std::min(double(kSamples), 2.0 * flatCells + 0.5));
    const float flatCube = float(flatCells * flatCells * flatCells);
    const int seaFlatTo = int(std::min(double(kSamples), seaFlatCells - 0.5 + 1.0));
    const float seaCube = float(1.0 / (seaFlatCells * seaFlatCells * seaFlatCells));

    // Another radar nearby paints short dotted lines; interference rejection
    // takes most (level 3: all) of them away.
    bool interference = false;
    int irStep = 0, irFrom = 0;
    {
        const uint32_t h = Mix32(m.seed * 0x9E3779B9U ^ revolution * 0x85EBCA6BU ^ az * 0xC2B2AE35U ^ 0x1F2E3D4CU);
        if ((h & 511U) < 2U) {
            const uint32_t keep = (h >> 8) & 15U;   // 0..15
            const uint32_t ir = s.interferenceRejection;
            interference = ir == 0 || (ir == 1 && keep < 4) || (ir == 2 && keep < 1);
            irStep = 17 + int((h >> 12) & 31U);
            irFrom = int((h >> 17) & 511U);
        }
    }

    const uint32_t noiseBase = Mix32(m.seed + revolution * 0x9E3779B9U) ^ Mix32(az + 0x7F4A7C15U);
    float mean = 0;   // running mean of the detected level, for FTC
    for (int i = 0; i < kSamples; ++i) {
        const uint32_t h = Mix32(noiseBase + uint32_t(i) * 0x9E3779B9U);
        float p = power[i] + expv[h & 1023];
        if (i < clutterTo) {
            float shape = i < flatTo ? 1.0f : flatCube * invCube[i];
            if (i >= critTo) {
                // Past the critical range the waves hide each other: steeper.
                const float q = critCells / (float(i) + 0.5f);
                shape *= (q * q) * (q * q);
            }
            const float e = expv[(h >> 10) & 1023];
            p += clutterNear * shape * 0.5f * e * e;   // spikier than plain speckle
        }
        if (interference && i >= irFrom && (i - irFrom) % irStep == 0)
            p += 3000.0f * expv[(h >> 20) & 1023];
        p *= gainLin;
        if (i < seaTo) {
            p *= i < seaFlatTo ? seaNear : std::min(1.0f, seaNear * seaCube * cube[i]);
        }
        float level = p > 1.0f ? FastLog2(p) : 0.0f;   // octaves above the threshold
        if (ftc > 0) {
            // Fast time constant: subtract what the last few samples held, so
            // an extended echo keeps its leading edge and loses its body.
            const float prev = mean;
            mean += 0.3f * (level - mean);
            level = std::max(0.0f, level - ftc * prev * 1.1f);
        }
        if (level <= 0.0f) continue;
        int code = int(level) + 1;
        if (code > 15) code = 15;
        if (s.doppler) {
            if (doppler[i] == 1) code = 14;
            else if (doppler[i] == 2) code = 15;
            else if (code > 13) code = 13;
        }
        out[i] = uint8_t(code);
    }
}

} // namespace QRVSim
