// Observer interfaces of the image client. Callbacks run on the library's own
// threads, never on the thread that made a request; a record passed by pointer
// is valid only during the call. An observer may remove itself (or call
// Disconnect) from inside a callback.
#pragma once

#include <QRVClient/t9174Spoke.h>
#include <QRVClient/tImageClientRecords.h>

#include <cstdint>

namespace Vesmar {
namespace RadarSDK {

class iImageClientStateObserver
{
public:
    virtual ~iImageClientStateObserver() = default;
    virtual void UpdateMode(const tMode* mode) = 0;
    virtual void UpdateSetup(const tSetup* setup) = 0;
    virtual void UpdateSetupExtended(const tSetupExtended* setup, int32_t level) = 0;
    virtual void UpdateProperties(const tProperties* properties) = 0;
    virtual void UpdateLedConfiguration(uint8_t level) = 0;
    virtual void UpdateGuardZoneAlarm(const tGuardZoneAlarm* alarm) = 0;
    virtual void UpdateRadarError(const tRadarError* error) = 0;
    // `count` error types (eErrorType values), in the radar's order.
    virtual void UpdateActiveErrors(uint8_t count, const uint32_t* errorTypes) = 0;
    virtual void UpdateAdvancedState(const tAdvancedState* state) = 0;
    virtual void UpdateReplayList(uint32_t count, const tReplayListEntry* entries) = 0;
    virtual void UpdateReplayStatus(const tReplayStatus* status) = 0;
    virtual void UpdatePerformanceMonitorState(const tPerformanceMonitorState* state) = 0;
    virtual void UpdateSafetyFlags(tTransmitSafety flags) = 0;
};

class iImageClientSpokeObserver
{
public:
    virtual ~iImageClientSpokeObserver() = default;
    virtual void UpdateSpoke(const Spoke::t9174Spoke* spoke) = 0;
};

class iImageClientInstallationObserver
{
public:
    virtual ~iImageClientInstallationObserver() = default;
    virtual void UpdateAntennaConfiguration(const tAntennaConfiguration* configuration) = 0;
    virtual void UpdatePositionConfiguration(const tPositionConfiguration* configuration) = 0;
    virtual void UpdatePulseConfiguration(const tPulseConfiguration* configuration) = 0;
    // `count` sectors in sector order (at most kMaxBlankingSectors).
    virtual void UpdateBlankingConfiguration(uint8_t count, const tBlankingSector* sectors) = 0;
    virtual void UpdateHSCraftConfiguration(const tHSCraftConfiguration* configuration) = 0;
    // Four signed bytes, see SRTByte().
    virtual void UpdateSRTConfiguration(uint32_t value) = 0;
};

} // namespace RadarSDK
} // namespace Vesmar
