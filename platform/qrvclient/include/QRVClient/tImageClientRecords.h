// Report records of the image client. Each is handed to an observer callback
// as a const pointer that is valid only during the call; copy what you keep.
// Every record is free of padding, so two records compare equal exactly when
// their bytes do (RecordEquals).
#pragma once

#include <QRVClient/tRadarEnums.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Vesmar {
namespace RadarSDK {

// Byte-wise equality of two report records of the same type.
template <typename T> inline bool RecordEquals(const T& a, const T& b)
{
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Mode report.
struct tMode
{
    uint32_t state;           // eScannerState
    uint32_t reserved;        // always 0
    uint32_t warmupCountdown; // seconds left while warming up, else 0
};
static_assert(sizeof(tMode) == 12, "tMode layout");

struct tGuardZoneSetup
{
    uint32_t rangeStart_m;
    uint32_t rangeEnd_m;
    uint16_t bearing_ddeg; // centre bearing relative to the bow, tenths of a degree
    uint16_t width_ddeg;   // tenths of a degree
    uint32_t alarmType;    // eGZAlarmType
};
static_assert(sizeof(tGuardZoneSetup) == 16, "tGuardZoneSetup layout");

// Setup report.
struct tSetup
{
    uint32_t range_dm;            // displayed range, decimetres
    uint8_t useMode;              // eUseMode
    uint8_t gainLevel;            // 0..255
    uint8_t seaLevel;             // 0..255
    uint8_t rainLevel;            // 0..255
    uint8_t ftcLevel;             // 0..255
    uint8_t coarseTune;           // 0..255
    uint8_t fineTune;             // 0..255
    uint8_t guardZoneSensitivity; // 0..255
    uint32_t gainMode;            // eGainMode
    uint32_t seaMode;             // eGainMode (legacy: 0 manual, 1 harbour, 2 offshore)
    uint32_t autoTune;            // non-zero = on
    uint32_t interferenceRejection;
    uint32_t targetStretch;
    uint32_t targetBoost;
    uint32_t pulseWidth;          // nanoseconds
    uint8_t guardZoneEnabled[2];  // non-zero = on; index = zone
    uint8_t reserved[2];
    tGuardZoneSetup guardZone[2];
};
static_assert(sizeof(tSetup) == 76, "tSetup layout");

// Extended setup report (second callback argument: its level; the Doppler
// fields mean something only at level 2 or more).
struct tSetupExtended
{
    uint8_t stcCurveType;          // 0 calm, 1 moderate, 2 rough
    uint8_t localInterferenceRejection;
    uint8_t fastScan;
    uint8_t sideLobeLevel;         // 0..255
    uint32_t sideLobeMode;         // eGainMode
    uint16_t rotationSpeed_drpm;   // tenths of a revolution per minute
    uint8_t noiseRejection;
    uint8_t beamSharpening;
    uint8_t seaLevel;              // 0..255
    int8_t seaAutoOffset;          // -50..50
    uint8_t antiClutter;           // non-zero = on
    uint8_t dopplerMode;           // 0 off, 1 both, 2 approaching only
    uint16_t dopplerThreshold_cmps;
    uint8_t suppression;           // bit 0: main-bang suppression
    uint8_t reserved;
};
static_assert(sizeof(tSetupExtended) == 20, "tSetupExtended layout");

constexpr int kBuildDateUnits = 16;
constexpr int kBuildInfoUnits = 84;

// Properties report: versions, model, operation counters.
struct tProperties
{
    uint16_t regVersionLow;
    uint16_t regVersionHigh;
    uint16_t gwVersionLow;
    uint16_t gwVersionHigh;
    uint16_t gwCompiled;
    uint16_t scannerBuild;
    uint16_t reserved1;
    uint16_t swBuild;
    uint32_t cycleCount;
    uint16_t driverVersionHigh;
    uint16_t driverVersionLow;
    uint32_t rawScannerType;
    uint32_t scannerType;
    uint32_t operationHours;
    uint32_t reserved2;
    int32_t maxRange_dm;
    uint16_t scannerVersionHigh;
    uint16_t scannerVersionLow;
    uint32_t swVersionHigh;
    uint32_t swVersionLow;
    char16_t buildDate[kBuildDateUnits]; // zero-terminated UTF-16
    char16_t buildInfo[kBuildInfoUnits]; // zero-terminated UTF-16, "time suffix"
};
static_assert(sizeof(tProperties) == 256, "tProperties layout");
static_assert(offsetof(tProperties, buildDate) == 56, "tProperties layout");

// Scanner type codes of tProperties::scannerType.
enum : uint32_t
{
    EScannerTypeSimulator4kW = 7,
    EScannerTypeGWTest = 8,
    EScannerTypeNone = 9,
    EScannerTypeVesmarFirst = 10, // 10..21: the maker's own models
    EScannerTypeVesmarLast = 21,
};

// Advanced state report (STC curves etc.).
struct tAdvancedState
{
    float rangeSTCTrim_dB;
    float seaSTCTrim_dB;
    float rainSTCTrim_dB;
    float rangeSTCRate_dBpd;
    float seaSTCRate1_dBpd;
    float seaSTCRate2_dBpd;
    float rainSTCRate_dBpd;
    float userMinSNR_dB;
    float videoAperture_dB;
};
static_assert(sizeof(tAdvancedState) == 36, "tAdvancedState layout");

// Guard-zone alarm report, one per zone.
struct tGuardZoneAlarm
{
    uint8_t zone;        // 0 or 1
    uint8_t reserved[3];
    uint32_t alarmType;  // eGZAlarmType
    uint32_t alarmState; // eGZAlarmState
};
static_assert(sizeof(tGuardZoneAlarm) == 12, "tGuardZoneAlarm layout");

// Radar error report (an error event).
struct tRadarError
{
    uint32_t errorType; // eErrorType
    uint32_t param1;
    uint32_t param2;
};
static_assert(sizeof(tRadarError) == 12, "tRadarError layout");

constexpr int kMaxActiveErrors = 32;

// Performance monitor state report.
struct tPerformanceMonitorState
{
    uint8_t mode;          // 0 off, 1 Tx/Rx loss, 2 Tx loss
    uint8_t persistence;   // 0 none, 1 transmit cycle, 2 power cycle
    uint16_t noiseRange_m;
    uint16_t noiseRing_m;
    uint8_t status;        // 0 idle, 1 measuring, 2 result valid
    uint8_t reserved;
};
static_assert(sizeof(tPerformanceMonitorState) == 8, "tPerformanceMonitorState layout");

// Transmit-safety flags (eTransmitSafetyBits); 0 = safe to transmit.
struct tTransmitSafety
{
    uint8_t flags;
};
static_assert(sizeof(tTransmitSafety) == 1, "tTransmitSafety layout");

// Installation reports.
struct tAntennaConfiguration
{
    uint16_t parkPosition_ddeg;
    uint8_t antennaType;   // index into the antenna types of feature 10
    uint8_t reserved;
};
static_assert(sizeof(tAntennaConfiguration) == 4, "tAntennaConfiguration layout");

#pragma pack(push, 1)
struct tPositionConfiguration
{
    uint16_t zeroBearingOffset_ddeg;
    uint32_t antennaHeight_mm;
    int32_t antennaXOffset_mm; // starboard positive
    int32_t antennaYOffset_mm; // forward positive
};
#pragma pack(pop)
static_assert(sizeof(tPositionConfiguration) == 14, "tPositionConfiguration is 14 bytes");

struct tPulseConfiguration
{
    uint32_t zeroRangeOffset; // samples of the radar's raw video
};
static_assert(sizeof(tPulseConfiguration) == 4, "tPulseConfiguration layout");

struct tBlankingSector
{
    uint8_t enabled;  // non-zero = on
    uint8_t reserved;
    uint16_t start_ddeg; // relative to the bow, clockwise, tenths of a degree
    uint16_t end_ddeg;
};
static_assert(sizeof(tBlankingSector) == 6, "tBlankingSector layout");

constexpr int kMaxBlankingSectors = 6;

struct tHSCraftConfiguration
{
    uint8_t mode; // eHSCraftMode
    uint8_t reserved;
    uint16_t rpmLimit_drpm;
};
static_assert(sizeof(tHSCraftConfiguration) == 4, "tHSCraftConfiguration layout");

// Digital-pot (SRT) configuration: one 32-bit value of four signed bytes in
// byte order pre-STC amplitude, pre-STC slope, tuning indication, tune offset.
inline int8_t SRTByte(uint32_t value, eSRTConfigurationType which)
{
    return static_cast<int8_t>(static_cast<uint8_t>(value >> (8 * static_cast<unsigned>(which))));
}

// Replay reports.
constexpr int kReplayNameBytes = 64;
struct tReplayListEntry
{
    char name[kReplayNameBytes]; // zero-terminated; the name ReplayStart takes
    int32_t size_kB;             // negative: unknown
    int32_t duration_s;          // negative: unknown
    uint32_t revolutions;        // revolutions in the recording
};
static_assert(sizeof(tReplayListEntry) == 76, "tReplayListEntry layout");

struct tReplayStatus
{
    char name[kReplayNameBytes];
    uint16_t state;   // eSimulatorState
    uint16_t reserved;
    int32_t progress; // hundredths of a percent; negative: unknown
};
static_assert(sizeof(tReplayStatus) == 72, "tReplayStatus layout");

} // namespace RadarSDK
} // namespace Vesmar
