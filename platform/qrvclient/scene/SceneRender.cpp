// One spoke of the simulated radar picture.
//
// Everything is summed as linear echo power per sample (receiver noise has
// mean power 1), then gain and the sea curve scale it, and the 4-bit code is
// the power's octave above the display threshold: one code step is 3 dB.
// Noise comes from an integer hash of (seed, revolution, azimuth, sample), so
// a spoke is repeatable and costs no global state.
//
// The figures an operator sees (README-SCENARIO.md lists them):
// - a ship or buoy paints one horizontal beam width plus its own angular size
//   (down to the half-power points); beyond them the main lobe falls 30 dB in
//   a twentieth of a beam width, so only very strong echoes paint wider, by
//   up to a tenth of a beam;
// - in range an echo is as long as the hull seen along the line of sight plus
//   the pulse (80 ns: 12 m) plus one sample;
// - land returns by the slope it turns towards own ship: faces and hillsides
//   looking at the radar bright, flat land dim, back slopes in radar shadow
//   (nothing) behind every ridge that hides them from the antenna, at the
//   height the radar's installation gives;
// - sea clutter is flat out to 150 m + 100 m a sea state, then falls as the
//   cube of range, and steeper still past twice that; the sea control cuts it
//   along its own curve (flat to 300 m, then the cube);
// - rain is a soft echo smeared over some 60 m in range, thinned by the rain
//   control (which cuts a multiple of the rain's own level) and by FTC.
#include "SimSceneImpl.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace QRVSim {

namespace {

constexpr int kSamples = 1024;
constexpr double kOctavesPerDb = 1.0 / 3.0103;

// Exponentially distributed factors with mean 1 (the power of a Rayleigh
// echo), looked up by 10 bits of a hash.
// Also the cube of each sample's middle, in cells, its inverse and its log2:
// clutter and the sea curve go with powers of range.
struct ExpTable {
    std::array<float, 1024> v{};
    std::array<float, kSamples> cube{}, invCube{}, log2Cell{};
    ExpTable()
    {
        for (int k = 0; k < 1024; ++k) v[size_t(k)] = float(-std::log((k + 0.5) / 1024.0));
        for (int i = 0; i < kSamples; ++i) {
            const double c = (i + 0.5) * (i + 0.5) * (i + 0.5);
            cube[size_t(i)] = float(c);
            invCube[size_t(i)] = float(1.0 / c);
            log2Cell[size_t(i)] = float(std::log2(i + 0.5));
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

// The sea control's curve: flat out to a reach that the STC curve type sets,
// then falling with range.
double SeaCurveFlat_m(uint8_t curve) { return curve == 0 ? 200.0 : curve >= 2 ? 450.0 : 300.0; }
constexpr double kSeaMaxOctaves = 15.0;     // at sea 255 next to own ship

// Main-lobe gain of the antenna `x` beam widths off its axis: Gaussian down
// to the half-power points, then a steep fall to the first null.
inline double MainLobe(double x)
{
    if (x <= 0.5) return std::exp(-2.77 * x * x);
    return 0.5 * std::exp2(-200.0 * (x - 0.5));
}
constexpr double kMainLobeEnd = 0.62;  // beam widths: the main lobe is gone here
constexpr double kSideLobeEnd = 8.0;   // side lobes reach this far (beam widths)

bool Blanked(double rel_deg, const std::vector<SpokeSettings::Sector>& sectors)
{
    for (const SpokeSettings::Sector& s : sectors) {
        if (!s.enabled) continue;
        const double span = WrapDeg(s.end_deg - s.start_deg);
        if (WrapDeg(rel_deg - s.start_deg) < span) return true;
    }
    return false;
}

// Smooth value noise in 0..1 over the plane, on a lattice `cell` metres wide:
// the same hills on every spoke and every turn.
inline double ValueNoise(uint32_t seed, double x, double y, double cell)
{
    const double gx = x / cell, gy = y / cell;
    const double fx0 = std::floor(gx), fy0 = std::floor(gy);
    const int32_t ix = int32_t(fx0), iy = int32_t(fy0);
    double fx = gx - fx0, fy = gy - fy0;
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    auto corner = [seed](int32_t cx, int32_t cy) {
        return double(Mix32(seed ^ (uint32_t(cx) * 0x8DA6B343U) ^ (uint32_t(cy) * 0xD8163841U)) >> 8) * (1.0 / 16777216.0);
    };
    const double a = corner(ix, iy), b = corner(ix + 1, iy), c = corner(ix, iy + 1), d = corner(ix + 1, iy + 1);
    return (a + (b - a) * fx) * (1 - fy) + (c + (d - c) * fx) * fy;
}

// Ground height in metres at a scene point `depth` metres inland along the
// ray: rising from the waterline to rolling hills some 20 to 90 m high.
inline double GroundHeight(uint32_t seed, double x, double y, double depth)
{
    const double rise = 1.0 - std::exp(-depth / 250.0);
    return rise * (20.0 + 70.0 * ValueNoise(seed, x, y, 350.0));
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
    const float* log2Cell = Exp().log2Cell.data();

    float power[kSamples];          // echo power of land, ships, buoys and rain
    uint8_t doppler[kSamples];      // 1 approaching, 2 receding, where a moving echo dominates
    std::memset(power, 0, sizeof power);
    if (s.doppler) std::memset(doppler, 0, sizeof doppler);

    // Land: each stretch of land along the ray returns by the slope it turns
    // towards the antenna; what a ridge hides from the antenna returns
    // nothing. Rising ground stays visible for a while behind the first
    // land; anything at sea level there (ships, buoys, rain, waves) is in
    // its shadow.
    LandSpan spans[kMaxLandSpans];
    const int nSpans = m.LandAlong(sinB, cosB, spans, kMaxLandSpans);
    double landEntry = 1e18;
    for (int k = 0; k < nSpans; ++k) landEntry = std::min(landEntry, spans[k].from);
    const int landFrom = int(std::min<double>(kSamples, landEntry / cell));   // first sample on land
    if (nSpans > 0) {
        const double windowEnd = landEntry + kLandDepth_m;
        const double antenna = std::max(1.0, s.antennaHeight_m);
        // The land's texture changes slowly with bearing; only a little of
        // it flickers from turn to turn.
        const uint32_t base = Mix32(m.seed ^ 0x5bd1e995U) + (az >> 3) * 0x27d4eb2dU;
        const uint32_t flick = Mix32(m.seed + revolution * 0x165667b1U + az * 0x9E3779B9U);
        const uint32_t hills = Mix32(m.seed ^ 0x68E31DA4U);
        for (int k = 0; k < nSpans; ++k) {
            const LandSpan& sp = spans[k];
            const int i0 = int(std::min<double>(kSamples, sp.from / cell));
            const int i1 = int(std::min<double>(kSamples, std::ceil(std::min(sp.to, windowEnd) / cell)));
            double horizon = -1e9;   // steepest elevation seen so far on this land
            double previous = 0.0;   // ground height one sample nearer
            for (int i = i0; i < i1; ++i) {
                const double r = (i + 0.5) * cell;
                const double depth = std::max(0.0, r - sp.from);
                const double h = GroundHeight(hills, m.own.pos.x + r * sinB, m.own.pos.y + r * cosB, depth);
                const double elevation = (h - antenna) / std::max(r, 1.0);
                const bool hidden = elevation < horizon;
                horizon = std::max(horizon, elevation);
                // How far the ground tilts towards the antenna past the line
                // of sight: a hillside facing own ship returns strongly,
                // flat ground weakly, a back slope hardly at all.
                double facing = (h - previous) / cell - elevation;
                previous = h;
                if (hidden) continue;
                // The waterline of a shore facing the radar is brightest.
                const bool waterline = depth < 2.0 * cell + 20.0;
                if (waterline) facing = std::max(facing, 0.115);
                const double slope = 0.08 + 8.0 * std::clamp(facing, 0.0, 0.4);
                const double fall = std::max(0.05, std::exp(-depth / 2000.0)) * std::min(1.0, 1852.0 / std::max(r, 1.0));
                // Patches about 40 m deep: woods and buildings rather than a
                // flat plate.
                const uint32_t hh = Mix32(base + uint32_t(int(r / 40.0)) * 0x85EBCA6BU);
                const uint32_t f = Mix32(flick + uint32_t(i) * 0xC2B2AE35U);
                const float tex = expv[hh & 1023] * expv[(hh >> 10) & 1023];
                const float edge = waterline ? 6.0f : 1.0f;
                const float q = float(40000.0 * fall) * (edge * tex * float(slope) + 0.01f) * (0.6f + 0.8f * expv[f & 1023]);
                power[i] = std::max(power[i], q);
            }
        }
    }

    // Ships and buoys: one beam width in azimuth (the main lobe down to its
    // half-power points), the hull plus the pulse in range. Strong echoes
    // also paint faint side-lobe arcs unless side-lobe suppression takes
    // them away.
    const double bw = std::max(0.05, s.beamWidth_deg) * kDeg;
    const double boost = std::exp2(1.5 * std::min<int>(s.targetBoost, 2));
    const double sideLevel = s.sideLobeAuto ? 200.0 : double(s.sideLobe);
    const double sideGain = 0.01 * std::exp2(-12.0 * sideLevel / 255.0);
    const double stretch_m = 15.0 * std::min<int>(s.targetStretch, 3);
    const double reach = sideGain > 1e-5 ? kSideLobeEnd : kMainLobeEnd;
    for (size_t k = 0; k < m.targets.size(); ++k) {
        const TargetView& t = m.targets[k];
        if (t.range_m >= landEntry) continue;     // behind (or on) land
        if (t.range_m >= s.range_m) continue;     // beyond the displayed range
        double off = std::fabs(bearing - t.bearing_rad);
        off = std::fmod(off, 2 * kPi);
        if (off > kPi) off = 2 * kPi - off;
        off = std::max(0.0, off - t.halfWidth_rad);
        const double x = off / bw;
        if (x > reach) continue;
        double lobe;
        if (x <= kMainLobeEnd) {
            lobe = MainLobe(x);
        } else {
            // Side lobes: rippling, falling with the angle.
            const double ripple = 0.5 + 0.5 * std::cos(2.0 * kPi * x);
            lobe = sideGain * ripple / x;
        }
        const double ext = t.radialExtent_m + s.pulseLength_m + cell;
        const int ic = int(t.range_m / cell);
        const int i0 = std::max(0, std::min(ic, int((t.range_m - 0.5 * ext) / cell)));
        const int i1 = std::min(kSamples - 1, std::max(ic, int((t.range_m + 0.5 * ext + stretch_m) / cell)));
        const double rangeLoss = t.range_m > 1852.0 ? (1852.0 / t.range_m) * (1852.0 / t.range_m) : 1.0;
        const float p = float(t.power * boost * rangeLoss * lobe);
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

    // Rain: volume returns, smeared over several pulse lengths in range and
    // soft at the cell's edges. The rain control raises the threshold by a
    // multiple of the rain's mean power, as a rain CFAR does.
    const double rainCut = std::max(0.0, (6.0 * s.rain / 255.0 + s.rainTrim_dB / 5.0) *
                                             (1.0 + 0.05 * (s.rainRate_dBpd - 10.0)));
    const double smear = std::min(1.0, cell / 60.0);   // a 60 m running mean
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
        float smooth = 1.0f;
        for (int i = i0; i < i1; ++i) {
            const double r = (i + 0.5) * cell;
            const double q = std::max(0.0, qa * r * r + qb * r + qc + 1.0);   // squared normalised radius
            const double loss = r > 3704.0 ? (3704.0 / r) * (3704.0 / r) : 1.0;
            const double soft = (1.0 - std::min(1.0, q)) * std::sqrt(1.0 - std::min(1.0, q));
            const float mean = float(1500.0 * c.intensity * soft * loss);
            const uint32_t h = Mix32(base + uint32_t(i) * 0x85EBCA6BU);
            smooth += float(smear) * (expv[h & 1023] - smooth);
            const float v = power[i] + mean * smooth - float(rainCut) * mean;
            power[i] = std::max(0.0f, v);
        }
    }

    // Settings in force for this spoke.
    const int gainLevel = s.gainAuto ? 140 : s.gain;
    const float gainLin = float(std::exp2(GainLog2(gainLevel) - s.rangeTrim_dB * kOctavesPerDb));
    const float echoGain = float(std::exp2(-std::max(0.0, s.tuneLoss_dB) * kOctavesPerDb));
    const double clutter0 = ClutterPower(m.seaState) * (s.antiClutter ? 0.3 : 1.0);
    const double flat = ClutterFlat_m(m.seaState);
    const double seaFlat_m = SeaCurveFlat_m(s.stcCurve);
    double seaLevel = s.sea;
    if (s.seaAuto) {
        // Just enough of the sea curve to take the clutter under the
        // threshold next to own ship at the gain in use.
        const double need = clutter0 > 0 ? std::log2(clutter0 * gainLin) + 3.0 : 0.0;
        seaLevel = std::clamp(need / kSeaMaxOctaves, 0.0, 1.0) * 255.0 + 2.0 * s.seaAutoOffset;
        seaLevel = std::clamp(seaLevel, 0.0, 255.0);
    }
    const double seaOct = std::max(0.0, kSeaMaxOctaves * seaLevel / 255.0 + s.seaTrim_dB * kOctavesPerDb);
    const float seaSteep = float(3.0 * std::max(1.0, s.seaRate1_dBpd) / 10.0);   // power of range
    const double seaCurveEnd = seaOct > 0 ? seaFlat_m * std::exp2(seaOct / seaSteep) : 0.0;
    const float seaNear = float(std::exp2(-seaOct));   // power factor next to own ship
    const double wind = 1.0 + 0.6 * std::cos(bearing - m.windFrom_deg * kDeg);
    const float clutterNear = float(clutter0 * wind);
    // Beyond this the clutter's mean is too weak to show at this gain.
    const double clutterEnd = clutter0 > 0 ? std::min(6.0 * flat, flat * std::cbrt(std::max(1.0, clutter0 * wind * gainLin * 40.0))) : 0.0;
    const int clutterTo = std::min(landFrom, int(std::min(double(kSamples), clutterEnd / cell + 1)));
    const int seaTo = int(std::min(double(kSamples), seaCurveEnd / cell + 1));
    const float ftc = s.ftc / 255.0f;
    // The same curves in samples: flat up to the *FlatTo sample, then by a power of range.
    const double flatCells = flat / cell, seaFlatCells = seaFlat_m / cell;
    const int flatTo = int(std::min(double(kSamples), flatCells - 0.5 + 1.0));
    const float critCells = float(2.0 * flatCells);
    const int critTo = int(std::min(double(kSamples), 2.0 * flatCells + 0.5));
    const float flatCube = float(flatCells * flatCells * flatCells);
    const int seaFlatTo = int(std::min(double(kSamples), seaFlatCells - 0.5 + 1.0));
    const float seaCube = float(1.0 / (seaFlatCells * seaFlatCells * seaFlatCells));
    const bool seaIsCube = std::fabs(seaSteep - 3.0f) < 1e-6f;
    const float log2SeaFlat = float(std::log2(seaFlatCells));
    const float critSteep = float(std::max(0.5, s.seaRate2_dBpd) / 20.0);   // 1 = the fourth power
    // Near-range STC other than the standard curve: a tilt in dB a decade,
    // zero at one nautical mile.
    const float stcTilt = float((s.rangeRate_dBpd - 30.0) * 0.30103 * kOctavesPerDb);   // octaves per octave of range
    const float log2StcEnd = float(std::log2(1852.0 / cell));
    const int stcTo = stcTilt != 0.0f ? int(std::min(double(kSamples), 1852.0 / cell)) : 0;
    // The display threshold over the noise, in octaves.
    const float threshold = float(0.5 * std::min<int>(s.noiseRejection, 3) + (s.minSNR_dB - 3.0) * kOctavesPerDb);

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

    // A zero-range offset draws every echo nearer by that many metres.
    const int shift = std::clamp(int(std::lround(s.zeroRange_m / cell)), 0, kSamples);

    const uint32_t noiseBase = Mix32(m.seed + revolution * 0x9E3779B9U) ^ Mix32(az + 0x7F4A7C15U);
    float mean = 0;   // running mean of the detected level, for FTC
    for (int i = shift; i < kSamples; ++i) {
        const uint32_t h = Mix32(noiseBase + uint32_t(i) * 0x9E3779B9U);
        float p = power[i] * echoGain + expv[h & 1023];
        if (i < clutterTo) {
            float shape = i < flatTo ? 1.0f : flatCube * invCube[i];
            if (i >= critTo) {
                // Past the critical range the waves hide each other: steeper.
                const float q = critCells / (float(i) + 0.5f);
                const float q4 = (q * q) * (q * q);
                shape *= critSteep == 1.0f ? q4 : std::exp2(critSteep * FastLog2(q4));
            }
            const float e = expv[(h >> 10) & 1023];
            p += clutterNear * shape * 0.5f * e * e;   // spikier than plain speckle
        }
        if (interference && i >= irFrom && (i - irFrom) % irStep == 0)
            p += 3000.0f * expv[(h >> 20) & 1023];
        p *= gainLin;
        if (i < seaTo && i >= seaFlatTo) {
            p *= std::min(1.0f, seaIsCube ? seaNear * seaCube * cube[i]
                                          : seaNear * std::exp2(seaSteep * (log2Cell[i] - log2SeaFlat)));
        } else if (i < seaTo) {
            p *= seaNear;
        }
        if (i < stcTo)
            p *= std::exp2(-stcTilt * (log2StcEnd - log2Cell[i]));
        float level = p > 1.0f ? std::max(0.0f, FastLog2(p) - threshold) : 0.0f;   // octaves above the threshold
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
        out[i - shift] = uint8_t(code);
    }
}

} // namespace QRVSim
