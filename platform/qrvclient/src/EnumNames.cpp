// Name tables of the library's enumerations, each in ascending value order.
#include <QRVClient/tRadarEnums.h>

#include "EnumNameTable.h"

namespace Vesmar {
namespace RadarSDK {
namespace {

using EnumNameTable::tEntry;

// Gives the library's enumerations printable names and stable positions for listing them. Each
// table pairs enumerator values with their spelling, and the macro lines at the end turn a table
// into overloads that search it by value or read it by index. Both kinds of lookup share one row
// order: the position of a row is the index callers see. Searches run from the top, so of two rows
// with equal values the first would answer. The tables are constant and hold no state, so the
// functions need no lock and no set-up call.
const tEntry kClientError[] = {
    {EUnused, "EUnused"},
    {EBadParameter, "EBadParameter"},
    {EThreadCreation, "EThreadCreation"},
    {ECommsFailure, "ECommsFailure"},
    {ENonStdAddress, "ENonStdAddress"},
    {EUnknownRadar, "EUnknownRadar"},
    {ENotRunning, "ENotRunning"},
    {EBusy, "EBusy"},
    {ETimedOut, "ETimedOut"},
    {EPending, "EPending"},
    {EOK, "EOK"},
};

// Indices count from 0 in row order: EScannerOff is 0 and EScannerDetecting is 5. Index 6 gives a
// null name, but EnumAtIndex then returns the value 0 cast to the enumeration, so a loop must stop
// at EnumCount.
const tEntry kScannerState[] = {
    {EScannerOff, "EScannerOff"},
    {EScannerStandby, "EScannerStandby"},
    {EScannerTransmit, "EScannerTransmit"},
    {EScannerWarmingUp, "EScannerWarmingUp"},
    {EScannerNoScanner, "EScannerNoScanner"},
    {EScannerDetecting, "EScannerDetecting"},
};

// The # operator copies the argument as it is spelled, so value and name come from one word and
// cannot drift apart. The short macro name is undefined again after the last table.
#define E(x) {x, #x}
// A value without a row gets a null name and index -1, and EnumCount counts rows, not enumerators.
// A new enumerator therefore stays unknown to all five functions until it has a row here.
const tEntry kErrorType[] = {
    E(ENoError),
    E(EErrCommsLost),
    E(EErrCommsTimeout),
    E(EErrBadPacket),
    E(EErrScannerGeneric),
    E(EErrMagnetronHeater),
    E(EErrMagnetronCurrent),
    E(EErrModulatorVoltage),
    E(EErrModulatorTemperature),
    E(EErrHighVoltage),
    E(EErrLowVoltage),
    E(EErrSupplyVoltage),
    E(EErrMotorStalled),
    E(EErrMotorOverCurrent),
    E(EErrMotorSpeed),
    E(EErrBearingSensor),
    E(EErrHeadingMarker),
    E(EErrAzimuthPulses),
    E(EErrTriggerMissing),
    E(EErrVideoMissing),
    E(EErrReceiverSaturated),
    E(EErrReceiverNoise),
    E(EErrTuneFailed),
    E(EErrAFCFailed),
    E(EErrPLLUnlocked),
    E(EErrSolidStatePA),
    E(EErrTransmitPower),
    E(EErrReflectedPower),
    E(EErrPedestalTemperature),
    E(EErrTransceiverTemperature),
    E(EErrFanFailure),
    E(EErrWaterIngress),
    E(EErrEEPROMCorrupt),
    E(EErrConfigurationInvalid),
    E(EErrFirmwareMismatch),
    E(EErrFPGALoad),
    E(EErrWatchdogReset),
    E(EErrSafetySwitch),
    E(EErrPerformanceMonitor),
};

const tEntry kSimulateErrorAction[] = {
    E(ESimErrRaiseAndSet), E(ESimErrRaise), E(ESimErrSet), E(ESimErrClear), E(ESimErrRecreate),
};

// The 64 rows have indices 0 to 63, while the feature ids in a scenario file start at 1, so an
// index must not be used as such an id.
const tEntry kFeature[] = {
    E(EFeatureDualRange), E(EFeatureUseModes), E(EFeatureInterferenceReject), E(EFeatureNoiseReject),
    E(EFeatureTargetBoost), E(EFeatureSTCCurve), E(EFeatureBeamSharpening), E(EFeatureFastScan),
    E(EFeatureSidelobeGain), E(EFeatureAntennaTypes), E(EFeatureInstrRangeLimits), E(EFeatureLocalIR),
    E(EFeatureLED), E(EFeatureTargetStretch), E(EFeatureSeaAutoLimits), E(EFeatureBlankSectors),
    E(EFeaturePerfMonMode), E(EFeatureDopplerMode), E(EFeatureDopplerThreshold), E(EFeatureHSCraftMode),
    E(EFeatureAccessPolicy), E(EFeatureGuardZones), E(EFeatureTuneType), E(EFeatureTuneCoarse),
    E(EFeatureTuneFine), E(EFeatureZeroRange), E(EFeatureZeroBearing), E(EFeatureParkPosition),
    E(EFeatureAntennaHeight), E(EFeatureAntennaOffsets), E(EFeatureCableLength), E(EFeatureTimedTransmit),
    E(EFeatureTransceiverName), E(EFeatureSRTSettings), E(EFeatureHSCraftRPM), E(EFeatureAntiClutterMode),
    E(EFeatureSeaSTC), E(EFeatureRainSTC), E(EFeatureRainFTC), E(EFeatureCableLoss),
    E(EFeatureRange), E(EFeatureScannerPower), E(EFeatureTransmit), E(EFeatureN2KOverEthernet),
    E(EFeatureTTFilteredTargets), E(EFeatureTTAutoZoneAcquisition), E(EFeatureTTAutoDangerAcquisition),
    E(EFeatureTTMinInputRange), E(EFeatureSNSConfiguration), E(EFeatureSNSPersistence), E(EFeatureEnable4SNS),
    E(EFeatureSNSMode), E(EFeatureTTMaxInputRange), E(EFeatureTTargetAdjustments),
    E(EFeatureTTrackingZonesEnable), E(EFeaturePerfMonNoiseRange), E(EFeatureOpDetailsRefreshTime),
    E(EFeatureFrequencySet), E(EFeatureSystemRestart), E(EFeatureS2SEnable), E(EFeatureS2SLevel),
    E(EFeaturePerfMonPersist), E(EFeatureReplay), E(EFeaturePerfMonNoiseRing),
};

const tEntry kFeatureState[] = {
    E(EFeatureNotSupported), E(EFeatureRestricted), E(EFeatureSupported), E(EFeatureActive),
};

const tEntry kUseMode[] = {
    E(EUseModeManual), E(EUseModeHarbour), E(EUseModeOffshore), E(EUseModeBuoy), E(EUseModeWeather),
    E(EUseModeBird), E(EUseModeNetfinder), E(EUseModeSaRT), E(EUseModeDoppler), E(EUseModeRTE),
    E(EUseModeBirdPlus),
};

// Names keep their full spelling, prefix included: EnumCName(EGainAuto) returns "EGainAuto", not a
// text for display.
const tEntry kGainMode[] = {E(EGainManual), E(EGainAuto), E(EGainAutoOffshore)};
const tEntry kGZAlarmType[] = {E(EGZAlarmEntry), E(EGZAlarmExit), E(EGZAlarmBoth)};
const tEntry kGZAlarmState[] = {E(EGZAlarmStateNone), E(EGZAlarmActive), E(EGZAlarmInactive), E(EGZAlarmCancelled)};
const tEntry kHSCraftMode[] = {E(EHSCraftOff), E(EHSCraftFixedRPM), E(EHSCraftMinRPM)};
const tEntry kSRTConfigurationType[] = {
    E(ESRTPreSTCAmplitude), E(ESRTPreSTCSlope), E(ESRTTuningIndication), E(ESRTTuneOffset),
};
// A row inserted in the middle shifts the index of each row after it: ESimulatorError is at 6 now
// and would move to 7.
const tEntry kSimulatorState[] = {
    E(ESimulatorIdle), E(ESimulatorLoading), E(ESimulatorPlaying), E(ESimulatorPaused),
    E(ESimulatorStopped), E(ESimulatorFinished), E(ESimulatorError),
};
const tEntry kUpgradeStage[] = {
    E(EUpgradeIdle), E(EUpgradeUploading), E(EUpgradeConfiguring), E(EUpgradeInstalling),
    E(EUpgradeUpgrading), E(EUpgradeRebooting), E(EUpgradeFinished), E(EUpgradeError),
};
#undef E

} // namespace

// These lines stand outside the unnamed namespace, so the functions can be linked from other
// sources while the tables stay private. The argument of EnumCount and of the two index lookups
// only selects the overload; its value is ignored. The table must be passed as an array, because
// its size is deduced from its type. Rows hold plain long long values, so pairing an enumeration
// with another one's table would still compile.
QRVCLIENT_ENUM_NAMES_IMPL(eClientError, kClientError)
QRVCLIENT_ENUM_NAMES_IMPL(eScannerState, kScannerState)
QRVCLIENT_ENUM_NAMES_IMPL(eErrorType, kErrorType)
QRVCLIENT_ENUM_NAMES_IMPL(eSimulateErrorAction, kSimulateErrorAction)
QRVCLIENT_ENUM_NAMES_IMPL(eFeature, kFeature)
QRVCLIENT_ENUM_NAMES_IMPL(eFeatureState, kFeatureState)
QRVCLIENT_ENUM_NAMES_IMPL(eUseMode, kUseMode)
QRVCLIENT_ENUM_NAMES_IMPL(eGainMode, kGainMode)
QRVCLIENT_ENUM_NAMES_IMPL(eGZAlarmType, kGZAlarmType)
QRVCLIENT_ENUM_NAMES_IMPL(eGZAlarmState, kGZAlarmState)
QRVCLIENT_ENUM_NAMES_IMPL(eHSCraftMode, kHSCraftMode)
QRVCLIENT_ENUM_NAMES_IMPL(eSRTConfigurationType, kSRTConfigurationType)
QRVCLIENT_ENUM_NAMES_IMPL(eSimulatorState, kSimulatorState)
QRVCLIENT_ENUM_NAMES_IMPL(eUpgradeStage, kUpgradeStage)

} // namespace RadarSDK
} // namespace Vesmar
