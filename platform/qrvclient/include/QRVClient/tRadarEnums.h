// Enumerations of the radar client library and their name functions.
//
// Every enumeration below has the four name functions:
//   EnumCName(value)                -> the enumerator's name ("EOK", ...), or nullptr for a value the
//                                      enumeration does not hold
//   EnumCount(tag)                  -> number of named values
//   EnumCNameAtIndex(tag, index)    -> name of the index-th value in ascending order (nullptr out of range)
//   EnumToIndex(value)              -> index of the value, -1 when it is not a named value
//   EnumAtIndex(tag, index)         -> the index-th value (the enumeration's value 0 cast when out of range)
// `tag` is any value of the enumeration, only its type matters: EnumCNameAtIndex(eErrorType(), 3).
// Template forms without the tag are provided as well: EnumCNameAtIndex<eErrorType>(3).
#pragma once

#include <QRVClient/QRVClientExport.h>

#include <cstdint>

namespace Vesmar {
namespace RadarSDK {

// Result of Connect and StartUpgrade. 0 is success, negative values are failures.
enum eClientError : int32_t
{
    EOK = 0,
    EPending = -2,
    ETimedOut = -3,
    EBusy = -4,
    ENotRunning = -9,
    EUnknownRadar = -10,
    ENonStdAddress = -11,
    ECommsFailure = -12,
    EThreadCreation = -13,
    EBadParameter = -14,
    EUnused = -15,
};

// State number of the mode report.
enum eScannerState : uint32_t
{
    EScannerOff = 0,
    EScannerStandby = 1,
    EScannerTransmit = 2,
    EScannerWarmingUp = 3,
    EScannerNoScanner = 4,
    EScannerDetecting = 5,
};

// Errors a radar reports (radar error report, active-error list, error simulation).
// The scanner errors form one block that ends at 0x10022.
enum eErrorType : uint32_t
{
    ENoError = 0x00000,
    EErrCommsLost = 0x00001,
    EErrCommsTimeout = 0x00002,
    EErrBadPacket = 0x00003,
    EErrScannerGeneric = 0x10000,
    EErrMagnetronHeater = 0x10001,
    EErrMagnetronCurrent = 0x10002,
    EErrModulatorVoltage = 0x10003,
    EErrModulatorTemperature = 0x10004,
    EErrHighVoltage = 0x10005,
    EErrLowVoltage = 0x10006,
    EErrSupplyVoltage = 0x10007,
    EErrMotorStalled = 0x10008,
    EErrMotorOverCurrent = 0x10009,
    EErrMotorSpeed = 0x1000A,
    EErrBearingSensor = 0x1000B,
    EErrHeadingMarker = 0x1000C,
    EErrAzimuthPulses = 0x1000D,
    EErrTriggerMissing = 0x1000E,
    EErrVideoMissing = 0x1000F,
    EErrReceiverSaturated = 0x10010,
    EErrReceiverNoise = 0x10011,
    EErrTuneFailed = 0x10012,
    EErrAFCFailed = 0x10013,
    EErrPLLUnlocked = 0x10014,
    EErrSolidStatePA = 0x10015,
    EErrTransmitPower = 0x10016,
    EErrReflectedPower = 0x10017,
    EErrPedestalTemperature = 0x10018,
    EErrTransceiverTemperature = 0x10019,
    EErrFanFailure = 0x1001A,
    EErrWaterIngress = 0x1001B,
    EErrEEPROMCorrupt = 0x1001C,
    EErrConfigurationInvalid = 0x1001D,
    EErrFirmwareMismatch = 0x1001E,
    EErrFPGALoad = 0x1001F,
    EErrWatchdogReset = 0x10020,
    EErrSafetySwitch = 0x10021,
    EErrPerformanceMonitor = 0x10022,
};

// Actions of SimulateRadarError.
enum eSimulateErrorAction : uint8_t
{
    ESimErrRaiseAndSet = 0, // report it once as radar error and add it to the active list
    ESimErrRaise = 1,       // report it once as radar error
    ESimErrSet = 2,         // add it to the active list
    ESimErrClear = 3,       // remove it from the active list (ENoError: clear the whole list)
    ESimErrRecreate = 4,    // report every active error again as radar error, then the list
};

// Radar capabilities, 1 to 64. The feature manager holds one tFeature per number.
enum eFeature : uint32_t
{
    EFeatureDualRange = 1,
    EFeatureUseModes = 2,
    EFeatureInterferenceReject = 3,
    EFeatureNoiseReject = 4,
    EFeatureTargetBoost = 5,
    EFeatureSTCCurve = 6,
    EFeatureBeamSharpening = 7,
    EFeatureFastScan = 8,
    EFeatureSidelobeGain = 9,
    EFeatureAntennaTypes = 10,
    EFeatureInstrRangeLimits = 11,
    EFeatureLocalIR = 12,
    EFeatureLED = 13,
    EFeatureTargetStretch = 14,
    EFeatureSeaAutoLimits = 15,
    EFeatureBlankSectors = 16,
    EFeaturePerfMonMode = 17,
    EFeatureDopplerMode = 18,
    EFeatureDopplerThreshold = 19,
    EFeatureHSCraftMode = 20,
    EFeatureAccessPolicy = 21,
    EFeatureGuardZones = 22,
    EFeatureTuneType = 23,
    EFeatureTuneCoarse = 24,
    EFeatureTuneFine = 25,
    EFeatureZeroRange = 26,
    EFeatureZeroBearing = 27,
    EFeatureParkPosition = 28,
    EFeatureAntennaHeight = 29,
    EFeatureAntennaOffsets = 30,
    EFeatureCableLength = 31,
    EFeatureTimedTransmit = 32,
    EFeatureTransceiverName = 33,
    EFeatureSRTSettings = 34,
    EFeatureHSCraftRPM = 35,
    EFeatureAntiClutterMode = 36,
    EFeatureSeaSTC = 37,
    EFeatureRainSTC = 38,
    EFeatureRainFTC = 39,
    EFeatureCableLoss = 40,
    EFeatureRange = 41,
    EFeatureScannerPower = 42,
    EFeatureTransmit = 43,
    EFeatureN2KOverEthernet = 44,
    EFeatureTTFilteredTargets = 45,
    EFeatureTTAutoZoneAcquisition = 46,
    EFeatureTTAutoDangerAcquisition = 47,
    EFeatureTTMinInputRange = 48,
    EFeatureSNSConfiguration = 49,
    EFeatureSNSPersistence = 50,
    EFeatureEnable4SNS = 51,
    EFeatureSNSMode = 52,
    EFeatureTTMaxInputRange = 53,
    EFeatureTTargetAdjustments = 54,
    EFeatureTTrackingZonesEnable = 55,
    EFeaturePerfMonNoiseRange = 56,
    EFeatureOpDetailsRefreshTime = 57,
    EFeatureFrequencySet = 58,
    EFeatureSystemRestart = 59,
    EFeatureS2SEnable = 60,
    EFeatureS2SLevel = 61,
    EFeaturePerfMonPersist = 62,
    EFeatureReplay = 63,
    EFeaturePerfMonNoiseRing = 64,
};
constexpr uint32_t kFeatureCount = 64;

// Feature states (tFeature::state).
enum eFeatureState : uint32_t
{
    EFeatureNotSupported = 0,
    EFeatureRestricted = 1,
    EFeatureSupported = 2,
    EFeatureActive = 3, // supported and enabled
};

// Use modes (setup report, SetUseMode, use-mode mask of feature 2).
enum eUseMode : uint8_t
{
    EUseModeManual = 0,
    EUseModeHarbour = 1,
    EUseModeOffshore = 2,
    EUseModeBuoy = 3,
    EUseModeWeather = 4,
    EUseModeBird = 5,
    EUseModeNetfinder = 6,
    EUseModeSaRT = 7,
    EUseModeDoppler = 8,
    EUseModeRTE = 9,
    EUseModeBirdPlus = 10,
};

// Gain, sea and side-lobe modes of the setup records.
enum eGainMode : uint32_t
{
    EGainManual = 0,
    EGainAuto = 1,
    EGainAutoOffshore = 2, // legacy sea "Offshore" (legacy "Harbour" is EGainAuto)
};

// Validity bits of the four-argument SetSeaClutter.
enum eSeaValidity : uint8_t
{
    ESeaValidMode = 0x01,
    ESeaValidLevel = 0x02,
    ESeaValidAutoOffset = 0x04,
    ESeaValidAll = 0x07,
};

enum eGZAlarmType : uint32_t
{
    EGZAlarmEntry = 0,
    EGZAlarmExit = 1,
    EGZAlarmBoth = 2,
};

enum eGZAlarmState : uint32_t
{
    EGZAlarmStateNone = 0,
    EGZAlarmActive = 1,
    EGZAlarmInactive = 2,
    EGZAlarmCancelled = 3,
};

enum eHSCraftMode : uint8_t
{
    EHSCraftOff = 0,
    EHSCraftFixedRPM = 1,
    EHSCraftMinRPM = 2,
};

enum eSRTConfigurationType : uint8_t
{
    ESRTPreSTCAmplitude = 0,
    ESRTPreSTCSlope = 1,
    ESRTTuningIndication = 2,
    ESRTTuneOffset = 3,
};

// Replay state (replay status report).
enum eSimulatorState : uint16_t
{
    ESimulatorIdle = 0,
    ESimulatorLoading = 1,
    ESimulatorPlaying = 2,
    ESimulatorPaused = 3,
    ESimulatorStopped = 4,
    ESimulatorFinished = 5,
    ESimulatorError = 6,
};

// Stages of a software upgrade.
enum eUpgradeStage : uint8_t
{
    EUpgradeIdle = 0,
    EUpgradeUploading = 1,
    EUpgradeConfiguring = 2,
    EUpgradeInstalling = 3,
    EUpgradeUpgrading = 6,
    EUpgradeRebooting = 7,
    EUpgradeFinished = 8,
    EUpgradeError = 9,
};

// Bits of the transmit-safety flags (tTransmitSafety::flags).
enum eTransmitSafetyBits : uint8_t
{
    ETxSafetyUnknown = 0x01,        // radar has not (yet) determined its safety state
    ETxSafetyInhibited = 0x02,      // transmission inhibited (safety switch)
    ETxSafetyError = 0x04,          // an active error prevents safe transmission
    ETxSafetyNotConfigured = 0x08,  // installation incomplete (antenna height not set)
    ETxSafetyWatchdogWarning = 0x10,// no client watchdog kicks are arriving
};

#define QRVCLIENT_ENUM_NAMES(E)                                                   \
    QRVCLIENT_API const char* EnumCName(E value);                                 \
    QRVCLIENT_API int EnumCount(E tag);                                           \
    QRVCLIENT_API const char* EnumCNameAtIndex(E tag, int index);                 \
    QRVCLIENT_API int EnumToIndex(E value);                                       \
    QRVCLIENT_API E EnumAtIndex(E tag, int index);

QRVCLIENT_ENUM_NAMES(eClientError)
QRVCLIENT_ENUM_NAMES(eScannerState)
QRVCLIENT_ENUM_NAMES(eErrorType)
QRVCLIENT_ENUM_NAMES(eSimulateErrorAction)
QRVCLIENT_ENUM_NAMES(eFeature)
QRVCLIENT_ENUM_NAMES(eFeatureState)
QRVCLIENT_ENUM_NAMES(eUseMode)
QRVCLIENT_ENUM_NAMES(eGainMode)
QRVCLIENT_ENUM_NAMES(eGZAlarmType)
QRVCLIENT_ENUM_NAMES(eGZAlarmState)
QRVCLIENT_ENUM_NAMES(eHSCraftMode)
QRVCLIENT_ENUM_NAMES(eSRTConfigurationType)
QRVCLIENT_ENUM_NAMES(eSimulatorState)
QRVCLIENT_ENUM_NAMES(eUpgradeStage)

#undef QRVCLIENT_ENUM_NAMES

template <typename E> inline int EnumCount() { return EnumCount(E()); }
template <typename E> inline const char* EnumCNameAtIndex(int index) { return EnumCNameAtIndex(E(), index); }
template <typename E> inline E EnumAtIndex(int index) { return EnumAtIndex(E(), index); }

} // namespace RadarSDK
} // namespace Vesmar
