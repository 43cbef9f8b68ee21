// The radar models the simulation knows and their feature tables.
#include "SimWorld.h"

#include <cstring>

namespace Vesmar {
namespace RadarSDK {
namespace Internal {

namespace {

// The tracker ignores echoes nearer than its minimum input range; it may be
// raised to one nautical mile at most.
constexpr uint32_t kMaxMinInputRange_m = 1852;
// The largest zero-range offset, in millimetres.
constexpr uint32_t kMaxZeroRange_mm = 200000;

// BuildFeatures reads these rows, so their flags decide a model's features: doppler opens the
// larger feature set, magnetron adds the tuning entries, and a scannerType of 7 marks the
// simulator. The ranges are in metres; 48 NM is 48 * 1852 = 88896.
const tModelInfo kModels[] = {
    // A 4 kW magnetron radome, 48 NM.
    {"V4", 12, 0x040C, 29, 88896, false, true, 5.2, 1, "09:41:12 r4"},
    // A solid-state Doppler open array with two independent ranges, 72 NM.
    {"V6D", 15, 0x060F, 29, 133344, true, false, 1.4, 2, "16:20:05 d6"},
    // The maker's 4 kW simulator, 24 NM.
    {"SIM4", 7, 0x0107, 29, 44448, false, true, 3.9, 1, "11:02:40 sim"},
};

// The helpers from here to Bytes write only the fields they name and rely on BuildFeatures having
// zeroed the entry first.
void Levels(tFeature& f, uint32_t state, uint8_t maxLevel)
{
    f.state = state;
    f.levels.maxLevel = maxLevel;
}
void Masked(tFeature& f, uint32_t state, uint8_t maxLevel, uint32_t mask)
{
    f.state = state;
    f.levels.maxLevel = maxLevel;
    f.levels.levelMask = mask;
}
void Range16(tFeature& f, uint32_t state, uint16_t lo, uint16_t hi)
{
    f.state = state;
    f.range16.min = lo;
    f.range16.max = hi;
}
// Distances in decimetres need this 32-bit form: the V6D's 133344 m becomes 1333440, far beyond
// the 65535 that Range16 can hold.
void Range32(tFeature& f, uint32_t state, uint32_t lo, uint32_t hi)
{
    f.state = state;
    f.range32.min = lo;
    f.range32.max = hi;
}
// The automatic limits are signed because an automatic offset may go below zero, as the sea limits
// of -50 to 50 do. Callers without an automatic mode leave both at 0.
void Bytes(tFeature& f, uint32_t state, uint8_t lo, uint8_t hi, int8_t autoLo = 0, int8_t autoHi = 0)
{
    f.state = state;
    f.byteRange.min = lo;
    f.byteRange.max = hi;
    f.byteRange.autoMin = autoLo;
    f.byteRange.autoMax = autoHi;
}

} // namespace

// The match is exact and case-sensitive, and the first row wins, so names in the table must be
// unique. The pointer refers to the static table and stays valid for the whole run; an unknown
// name gives nullptr, which the caller must check.
const tModelInfo* FindModel(const std::string& name)
{
    for (const tModelInfo& m : kModels)
        if (m.name == name)
            return &m;
    return nullptr;
}

// The array must have kFeatureCount + 1 entries, since the feature ids index it directly. An entry
// that no line below sets keeps state 0. Per-radar overrides must come after this call, because it
// wipes the whole table.
void BuildFeatures(const tModelInfo& m, int streams, tFeature f[kFeatureCount + 1])
{
    // An array parameter is really a pointer, so sizeof(f) would give only the pointer's size; the
    // length has to be spelled out.
    std::memset(f, 0, sizeof(tFeature) * (kFeatureCount + 1));
    const bool v6 = m.doppler;
    const bool sim = m.scannerType == 7;
    const uint32_t A = EFeatureActive, S = EFeatureSupported, R = EFeatureRestricted;

    // Only a radar with a second stream gets this entry, so it depends on the stream count the
    // constructor settled on, not on the model alone.
    if (streams > 1) { f[EFeatureDualRange].state = A; f[EFeatureDualRange].value8 = static_cast<uint8_t>(streams); }
    f[EFeatureUseModes].state = A;
    f[EFeatureUseModes].value32 = v6 ? 0x053Fu : (sim ? 0x0007u : 0x001Fu);
    Levels(f[EFeatureInterferenceReject], A, 3);
    Levels(f[EFeatureNoiseReject], A, 2);
    Levels(f[EFeatureTargetBoost], A, 2);
    Levels(f[EFeatureSTCCurve], A, 2);
    if (!sim) Levels(f[EFeatureBeamSharpening], A, v6 ? 3 : 2);
    if (!sim) Levels(f[EFeatureFastScan], A, v6 ? 3 : 1);
    Bytes(f[EFeatureSidelobeGain], A, 0, 255);
    // Models without Doppler report the feature as supported but not active, and their type list
    // stays empty with a count of 0.
    f[EFeatureAntennaTypes].state = v6 ? A : S;
    if (v6) {
        f[EFeatureAntennaTypes].antennaTypes.count = 3;
        f[EFeatureAntennaTypes].antennaTypes.types[0] = 3;
        f[EFeatureAntennaTypes].antennaTypes.types[1] = 4;
        f[EFeatureAntennaTypes].antennaTypes.types[2] = 6;
    }
    // Metres to decimetres: the common minimum of 29 m becomes 290, and the V4's maximum of 88896
    // m becomes 888960.
    Range32(f[EFeatureInstrRangeLimits], A, m.minRange_m * 10, m.maxRange_m * 10);
    Levels(f[EFeatureLocalIR], A, 3);
    if (v6) Levels(f[EFeatureLED], A, 3);
    Levels(f[EFeatureTargetStretch], A, v6 ? 3 : 1);
    Bytes(f[EFeatureSeaAutoLimits], A, 0, 255, -50, 50);
    f[EFeatureBlankSectors].state = sim ? 0 : A;
    f[EFeatureBlankSectors].value8 = sim ? 0 : (v6 ? 6 : 2);
    if (v6) Masked(f[EFeaturePerfMonMode], A, 2, 0x3);
    if (v6) Levels(f[EFeatureDopplerMode], A, 2);
    if (v6) Range16(f[EFeatureDopplerThreshold], A, 50, 1500);
    Masked(f[EFeatureHSCraftMode], A, 2, 0x7);
    Masked(f[EFeatureAccessPolicy], S, 1, 0x3);
    f[EFeatureGuardZones].state = A;
    // Tuning applies to magnetrons only; the solid-state V6D leaves these three entries at state
    // 0.
    if (m.magnetron) {
        Masked(f[EFeatureTuneType], A, 1, 0x3);
        Bytes(f[EFeatureTuneCoarse], A, 0, 255);
        Bytes(f[EFeatureTuneFine], A, 0, 255);
    }
    f[EFeatureZeroRange].state = A;
    f[EFeatureZeroRange].value32 = kMaxZeroRange_mm;
    f[EFeatureZeroBearing].state = A;
    f[EFeatureParkPosition].state = A;
    f[EFeatureAntennaHeight].state = A;
    f[EFeatureAntennaOffsets].state = A;
    f[EFeatureCableLength].state = m.magnetron ? S : 0;
    f[EFeatureTimedTransmit].state = A;
    f[EFeatureTransceiverName].state = A;
    f[EFeatureTransceiverName].value16 = 16;
    f[EFeatureSRTSettings].state = m.magnetron ? A : 0;
    // The limits stand for 24 to 60 rpm. SetDefaults starts the high-speed-craft limit at the same
    // 240, so change the two together.
    Range16(f[EFeatureHSCraftRPM], A, 240, 600); // tenths of an rpm, as the request
    if (v6) Masked(f[EFeatureAntiClutterMode], A, 1, 0x3);
    f[EFeatureSeaSTC].state = A;
    f[EFeatureRainSTC].state = A;
    f[EFeatureRainFTC].state = A;
    f[EFeatureCableLoss].state = m.magnetron ? S : 0;
    f[EFeatureRange].state = A;
    f[EFeatureScannerPower].state = A;
    f[EFeatureTransmit].state = A;
    f[EFeatureN2KOverEthernet].state = S;
    f[EFeatureTTFilteredTargets].state = A;
    f[EFeatureTTAutoZoneAcquisition].state = A;
    f[EFeatureTTAutoDangerAcquisition].state = v6 ? A : R;
    // The input range limits carry the largest value each limit takes, in
    // decimetres, as the tracking set-up's requests take them.
    f[EFeatureTTMinInputRange].state = A;
    // 1852 m is sent as 18520 dm.
    f[EFeatureTTMinInputRange].value32 = kMaxMinInputRange_m * 10;
    if (v6) {
        f[EFeatureSNSConfiguration].state = A;
        f[EFeatureSNSPersistence].state = A;
        f[EFeatureEnable4SNS].state = A;
        Masked(f[EFeatureSNSMode], A, 2, 0x7);
    }
    f[EFeatureTTMaxInputRange].state = A;
    f[EFeatureTTMaxInputRange].value32 = m.maxRange_m * 10;
    f[EFeatureTTargetAdjustments].state = A;
    f[EFeatureTTrackingZonesEnable].state = A;
    if (v6) Range16(f[EFeaturePerfMonNoiseRange], A, 5, 50);
    Range32(f[EFeatureOpDetailsRefreshTime], A, 1, 60);
    if (v6) { f[EFeatureFrequencySet].state = A; f[EFeatureFrequencySet].value8 = 3; }
    Masked(f[EFeatureSystemRestart], A, 2, 0x3);
    if (v6) Masked(f[EFeaturePerfMonPersist], A, 2, 0x7);
    f[EFeatureReplay].state = A;
    f[EFeatureReplay].value8 = 0x3;
    if (v6) Range16(f[EFeaturePerfMonNoiseRing], A, 5, 50);
}

} // namespace Internal
} // namespace RadarSDK
} // namespace Vesmar
