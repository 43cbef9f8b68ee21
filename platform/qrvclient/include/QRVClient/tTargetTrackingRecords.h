// Enumerations and report records of the radar's target tracker. A record
// handed to a callback is valid only during the call; copy what you keep.
// Every record is free of padding (or packed), so RecordEquals compares them.
#pragma once

#include <QRVClient/QRVClientExport.h>
#include <QRVClient/tEnumFlags.h>
#include <QRVClient/tImageClientRecords.h> // RecordEquals
#include <QRVClient/tRadarEnums.h>

#include <cstdint>

namespace Vesmar {
namespace RadarSDK {

// State of one tracked target. 0..3 are live tracks (the record's `valid`
// byte is then non-zero); every other value ends the track and is reported
// once, with `valid` 0.
enum eTargetState : uint32_t
{
    ETargetSafe = 0,                        // steady track, outside the danger limits
    ETargetDangerous = 1,                   // steady track inside the danger distance and time
    ETargetAcquiring = 2,                   // first revolutions, no motion yet
    ETargetConfirming = 3,                  // motion known, not yet steady
    ETargetLost = 4,                        // the echo is gone
    ETargetLostOutOfRange = 5,              // beyond the radar's range or the input range limits
    ETargetLostShadowed = 6,                // hidden behind land
    ETargetLostNotTransmitting = 7,         // the radar stopped transmitting
    ETargetAcquireFailed = 8,               // no echo in the gate around the point
    ETargetAcquireFailedOutOfRange = 9,     // point beyond the range or the input range limits
    ETargetAcquireFailedShadowed = 10,      // point hidden behind land
    ETargetAcquireFailedLand = 11,          // point on land
    ETargetAcquireFailedNotTransmitting = 12,
    ETargetAcquireFailedDuplicate = 13,     // the echo is tracked already
    ETargetAcquireFailedTooMany = 14,       // the tracker is full (kMaxTrackedTargets)
    ETargetAcquireFailedBadParameter = 15,  // bearing above 360 degrees or unknown server ID
    ETargetCancelled = 16,                  // Cancel
    ETargetCancelledAll = 17,               // CancelAll
};
// Not an eTargetState: marks a record whose state could not be decoded.
constexpr uint32_t kTargetStateBad = 0xBAD15BADu;

constexpr int kMaxTrackedTargets = 40;
constexpr int kMaxTrackingZones = 2;
constexpr int kMaxFilteredTargets = 32;

// Reference of a bearing: relative to the bow, or to true north.
enum eBearingReference : uint8_t
{
    EBearingVessel = 0,
    EBearingNorth = 1,
};

// Own-vessel speed source (SetOwnVesselNavigation) and the speed reference
// of a filtered-targets snapshot.
enum eSpeedType : uint8_t
{
    ESpeedNone = 0,
    ESpeedOverGround = 1,
    ESpeedThroughWater = 2,
};

// Own-vessel direction source (SetOwnVesselNavigation).
enum eDirectionType : uint8_t
{
    EDirectionNone = 0,
    EDirectionCOG = 1,      // course over ground
    EDirectionMagnetic = 2, // magnetic heading
    EDirectionTrue = 3,     // true heading
};

enum eMagVar : uint8_t
{
    EMagVarNone = 0,
    EMagVarValid = 1,
};

// Heading reference of a filtered-targets snapshot.
enum eHeadingType : uint8_t
{
    EHeadingNone = 0,
    EHeadingMagnetic = 1,
    EHeadingTrue = 2,
};

// Status of a target in a filtered-targets snapshot (low 8 bits).
enum eTargetStatus : uint32_t
{
    ETargetStatusUnknown = 0,
    ETargetStatusDetecting = 1,
    ETargetStatusConfirmed = 2,
    ETargetStatusTrend = 3,
    ETargetStatusSteady = 4,
    ETargetStatusLost = 5,
    ETargetStatusCanceled = 6,
};

// Corrections the tracker applies to target positions (a flag byte).
enum eTTargetAdjustment : uint8_t
{
    ETTAdjustmentNone = 0x00,
    ETTAdjustmentAntennaOffset = 0x01, // positions from the vessel's reference point, not the antenna
    ETTAdjustmentVesselSize = 0x02,    // distances to the hull rather than to the reference point
};
using tTTargetAdjustments = Utils::tEnumFlags<eTTargetAdjustment, uint8_t>;
static_assert(sizeof(tTTargetAdjustments) == 1, "adjustments travel as one byte");

// How a target came to be tracked (bits of a sources byte).
enum eTTAcquisitionSource : uint8_t
{
    ETTSourceManual = 0x01,
    ETTSourceAutoDanger = 0x02,
    ETTSourceAutoZone0 = 0x10,
    ETTSourceAutoZone1 = 0x20,
    ETTSourceAutoZone2 = 0x40,
    ETTSourceAutoZone3 = 0x80,
};

// Bits of tTarget::flags and of a filtered target's flags.
enum eTTTargetFlags : uint8_t
{
    ETTFlagDangerous = 0x01,
    ETTFlagInteresting = 0x02, // approaching, closest point within twice the danger distance
};

// Tracked target report (64 bytes).
struct tTarget
{
    uint8_t valid;            // non-zero while the tracker holds the target (states 0..3)
    uint8_t sources;          // eTTAcquisitionSource bits
    uint8_t flags;            // eTTTargetFlags bits
    uint8_t reserved0;
    int32_t serverID;         // given by the radar, > 0
    uint32_t clientID;        // given by the requesting client
    uint32_t state;           // eTargetState
    uint32_t range_m;
    uint32_t bearing_ddeg;    // relative to the bow, tenths of a degree
    uint32_t course_ddeg;     // true course over ground, tenths of a degree
    uint32_t speed_dmps;      // speed over ground, tenths of a metre per second
    uint32_t cpa_m;           // closest point of approach
    int32_t tcpa_s;           // time to it; negative once passed
    uint32_t trueBearing_ddeg;
    uint32_t scanNumber;      // antenna revolution of this report
    uint32_t trackedScans;    // revolutions since acquisition
    uint32_t reserved[3];
};
static_assert(sizeof(tTarget) == 64, "tTarget is 64 bytes");

// Install report: adjustments and the range of echoes the tracker takes in.
#pragma pack(push, 1)
struct tTTStateInstall
{
    uint8_t targetAdjustments; // eTTargetAdjustment bits; bit 0 antenna offset
    uint32_t minInputRange_dm;
    uint32_t maxInputRange_dm;
};
#pragma pack(pop)
static_assert(sizeof(tTTStateInstall) == 9, "tTTStateInstall is 9 bytes");

// Limits that make a target dangerous: CPA within the distance and TCPA
// between 0 and the time.
struct tTTAlarmSetup
{
    uint32_t dangerDistance_m;
    uint32_t dangerTime_s;
};
static_assert(sizeof(tTTAlarmSetup) == 8, "tTTAlarmSetup layout");

// What the tracker can do and how busy it is.
struct tTTTargetProperties
{
    uint32_t maxTargets;       // kMaxTrackedTargets
    uint32_t trackedTargets;   // live tracks now
    uint32_t acquireGate_m;    // gate radius about an acquisition point at short range
    uint32_t acquireScans;     // revolutions from acquisition to a steady track
    uint32_t maxFilteredTargets;
};
static_assert(sizeof(tTTTargetProperties) == 20, "tTTTargetProperties layout");

// Alarm state of the tracker (the fourth tracking-state report).
enum eTTZoneAlarm : uint8_t
{
    ETTZoneAlarmNone = 0,
    ETTZoneAlarmEntry = 1, // a target entered the zone
    ETTZoneAlarmExit = 2,  // a target left the zone
};
struct tTTAlarmState
{
    uint8_t dangerAlarm;                   // non-zero while a tracked target is dangerous
    uint8_t zoneAlarm[kMaxTrackingZones];  // eTTZoneAlarm of the latest alarm of each zone
    uint8_t reserved;
    uint32_t dangerousTargets;             // number of dangerous tracks
    int32_t serverID;                      // target of the latest alarm, 0 none
};
static_assert(sizeof(tTTAlarmState) == 12, "tTTAlarmState layout");

// One tracking zone (16 bytes). The sector is `width` wide about `bearing`,
// between the two ranges.
struct tTTrackingZone
{
    uint8_t autoAcquire;   // 0/1: acquire targets that enter
    uint8_t alarmsEnabled; // 0/1
    uint8_t alarmTypes;    // eGZAlarmType: 0 entry, 1 exit, 2 both
    uint8_t bearingType;   // eBearingReference: 0 vessel, 1 north
    uint32_t rangeStart_m;
    uint32_t rangeEnd_m;
    uint16_t bearing_ddeg;
    uint16_t width_ddeg;
};
static_assert(sizeof(tTTrackingZone) == 16, "tTTrackingZone is 16 bytes");

#define QRVCLIENT_TT_ENUM_NAMES(E)                                                \
    QRVCLIENT_API const char* EnumCName(E value);                                 \
    QRVCLIENT_API int EnumCount(E tag);                                           \
    QRVCLIENT_API const char* EnumCNameAtIndex(E tag, int index);                 \
    QRVCLIENT_API int EnumToIndex(E value);                                       \
    QRVCLIENT_API E EnumAtIndex(E tag, int index);

QRVCLIENT_TT_ENUM_NAMES(eTargetState)
QRVCLIENT_TT_ENUM_NAMES(eBearingReference)
QRVCLIENT_TT_ENUM_NAMES(eSpeedType)
QRVCLIENT_TT_ENUM_NAMES(eDirectionType)
QRVCLIENT_TT_ENUM_NAMES(eMagVar)
QRVCLIENT_TT_ENUM_NAMES(eHeadingType)
QRVCLIENT_TT_ENUM_NAMES(eTargetStatus)
QRVCLIENT_TT_ENUM_NAMES(eTTargetAdjustment)
QRVCLIENT_TT_ENUM_NAMES(eTTAcquisitionSource)
QRVCLIENT_TT_ENUM_NAMES(eTTZoneAlarm)

#undef QRVCLIENT_TT_ENUM_NAMES

} // namespace RadarSDK
} // namespace Vesmar
