// Name tables of the tracking enumerations, each in ascending value order.
#include <QRVClient/tTargetTrackingRecords.h>

#include <cstddef>

namespace Vesmar {
namespace RadarSDK {
namespace {

struct tEntry
{
    long long value;
    const char* name;
};

template <std::size_t N> const char* NameOf(const tEntry (&table)[N], long long value)
{
    for (const tEntry& e : table)
        if (e.value == value)
            return e.name;
    return nullptr;
}
template <std::size_t N> int IndexOf(const tEntry (&table)[N], long long value)
{
    for (std::size_t i = 0; i < N; ++i)
        if (table[i].value == value)
            return static_cast<int>(i);
    return -1;
}
template <std::size_t N> const char* NameAt(const tEntry (&table)[N], int index)
{
    return (index >= 0 && static_cast<std::size_t>(index) < N) ? table[index].name : nullptr;
}
template <std::size_t N> long long ValueAt(const tEntry (&table)[N], int index)
{
    return (index >= 0 && static_cast<std::size_t>(index) < N) ? table[index].value : 0;
}

#define E(x) {x, #x}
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

#define QRVCLIENT_TT_ENUM_NAMES_IMPL(T, table)                                                        \
    const char* EnumCName(T value) { return NameOf(table, static_cast<long long>(value)); }         \
    int EnumCount(T) { return static_cast<int>(sizeof(table) / sizeof(table[0])); }                 \
    const char* EnumCNameAtIndex(T, int index) { return NameAt(table, index); }                     \
    int EnumToIndex(T value) { return IndexOf(table, static_cast<long long>(value)); }              \
    T EnumAtIndex(T, int index) { return static_cast<T>(ValueAt(table, index)); }

QRVCLIENT_TT_ENUM_NAMES_IMPL(eTargetState, kTargetState)
QRVCLIENT_TT_ENUM_NAMES_IMPL(eBearingReference, kBearingReference)
QRVCLIENT_TT_ENUM_NAMES_IMPL(eSpeedType, kSpeedType)
QRVCLIENT_TT_ENUM_NAMES_IMPL(eDirectionType, kDirectionType)
QRVCLIENT_TT_ENUM_NAMES_IMPL(eMagVar, kMagVar)
QRVCLIENT_TT_ENUM_NAMES_IMPL(eHeadingType, kHeadingType)
QRVCLIENT_TT_ENUM_NAMES_IMPL(eTargetStatus, kTargetStatus)
QRVCLIENT_TT_ENUM_NAMES_IMPL(eTTargetAdjustment, kTTargetAdjustment)
QRVCLIENT_TT_ENUM_NAMES_IMPL(eTTAcquisitionSource, kTTAcquisitionSource)
QRVCLIENT_TT_ENUM_NAMES_IMPL(eTTZoneAlarm, kTTZoneAlarm)

} // namespace RadarSDK
} // namespace Vesmar
