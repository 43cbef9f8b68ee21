// Name tables of the tracking enumerations, each in ascending value order.
#include <QRVClient/tTargetTrackingRecords.h>

#include "../EnumNameTable.h"

namespace Vesmar {
namespace RadarSDK {
namespace {

using EnumNameTable::tEntry;

// Pairs an enumerator with its own spelling through the # operator, so number and text cannot
// drift apart: E(ETargetLost) becomes {ETargetLost, "ETargetLost"}. The macro is undefined after
// the last table, which keeps the one-letter name out of the code below.
#define E(x) {x, #x}
// The rows are kept in order by hand. A new state goes where its value falls, which need not be
// the end, and a renamed enumerator changes the text that callers see.
const tEntry kTargetState[] = {
    E(ETargetSafe),
    E(ETargetDangerous),
    E(ETargetAcquiring),
    E(ETargetConfirming),
    E(ETargetLost),
    E(ETargetLostOutOfRange),
    E(ETargetLostShadowed),
    E(ETargetLostNotTransmitting),
    E(ETargetAcquireFailed),
    E(ETargetAcquireFailedOutOfRange),
    E(ETargetAcquireFailedShadowed),
    E(ETargetAcquireFailedLand),
    E(ETargetAcquireFailedNotTransmitting),
    E(ETargetAcquireFailedDuplicate),
    E(ETargetAcquireFailedTooMany),
    E(ETargetAcquireFailedBadParameter),
    E(ETargetCancelled),
    E(ETargetCancelledAll),
};
const tEntry kBearingReference[] = {E(EBearingVessel), E(EBearingNorth)};
const tEntry kSpeedType[] = {E(ESpeedNone), E(ESpeedOverGround), E(ESpeedThroughWater)};
const tEntry kDirectionType[] = {E(EDirectionNone), E(EDirectionCOG), E(EDirectionMagnetic), E(EDirectionTrue)};
const tEntry kMagVar[] = {E(EMagVarNone), E(EMagVarValid)};
const tEntry kHeadingType[] = {E(EHeadingNone), E(EHeadingMagnetic), E(EHeadingTrue)};
const tEntry kTargetStatus[] = {
    E(ETargetStatusUnknown), E(ETargetStatusDetecting), E(ETargetStatusConfirmed), E(ETargetStatusTrend),
    E(ETargetStatusSteady),  E(ETargetStatusLost),      E(ETargetStatusCanceled),
};
const tEntry kTTargetAdjustment[] = {
    E(ETTAdjustmentNone), E(ETTAdjustmentAntennaOffset), E(ETTAdjustmentVesselSize),
};
const tEntry kTTAcquisitionSource[] = {
    E(ETTSourceManual),    E(ETTSourceAutoDanger), E(ETTSourceAutoZone0),
    E(ETTSourceAutoZone1), E(ETTSourceAutoZone2),  E(ETTSourceAutoZone3),
};
const tEntry kTTZoneAlarm[] = {E(ETTZoneAlarmNone), E(ETTZoneAlarmEntry), E(ETTZoneAlarmExit)};
#undef E

} // namespace

// These lines stand outside the unnamed namespace but have to stay in this source file, because
// the tables they refer to have internal linkage. Another enumeration needs both parts: a table
// above and a line here.
QRVCLIENT_ENUM_NAMES_IMPL(eTargetState, kTargetState)
QRVCLIENT_ENUM_NAMES_IMPL(eBearingReference, kBearingReference)
QRVCLIENT_ENUM_NAMES_IMPL(eSpeedType, kSpeedType)
QRVCLIENT_ENUM_NAMES_IMPL(eDirectionType, kDirectionType)
QRVCLIENT_ENUM_NAMES_IMPL(eMagVar, kMagVar)
QRVCLIENT_ENUM_NAMES_IMPL(eHeadingType, kHeadingType)
QRVCLIENT_ENUM_NAMES_IMPL(eTargetStatus, kTargetStatus)
QRVCLIENT_ENUM_NAMES_IMPL(eTTargetAdjustment, kTTargetAdjustment)
QRVCLIENT_ENUM_NAMES_IMPL(eTTAcquisitionSource, kTTAcquisitionSource)
QRVCLIENT_ENUM_NAMES_IMPL(eTTZoneAlarm, kTTZoneAlarm)

} // namespace RadarSDK
} // namespace Vesmar
