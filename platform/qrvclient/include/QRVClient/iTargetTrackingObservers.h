// Observer interfaces of the target-tracking client. Callbacks run on the
// library's own threads, never on the thread that made a request; a record
// passed by pointer is valid only during the call. An observer may remove
// itself (or call Disconnect) from inside a callback.
#pragma once

#include <QRVClient/tTTFilteredTargets.h>
#include <QRVClient/tTargetTrackingRecords.h>

#include <cstdint>

namespace Vesmar {
namespace RadarSDK {

class iTargetTrackingObserver
{
public:
    virtual ~iTargetTrackingObserver() = default;
    // A target changed: once per revolution while tracked, and once more with
    // its final state when the track ends.
    virtual void UpdateTarget(const tTarget* target) = 0;
};

class iTargetTrackingStateObserver
{
public:
    virtual ~iTargetTrackingStateObserver() = default;
    virtual void UpdateInstall(const tTTStateInstall* install) = 0;
    virtual void UpdateAlarmSetup(const tTTAlarmSetup* setup) = 0;
    virtual void UpdateTargetProperties(const tTTTargetProperties* properties) = 0;
    // Dangerous targets and zone alarms; sent when they change.
    virtual void UpdateAlarmState(const tTTAlarmState* state) = 0;
    virtual void UpdateTrackingZonesEnabled(bool enabled) = 0;
    virtual void UpdateFilteredTargetsEnabled(bool enabled) = 0;
    // `count` zones in zone order (kMaxTrackingZones).
    virtual void UpdateTrackingZones(uint8_t count, const tTTrackingZone* zones) = 0;
    // One snapshot per revolution while filtered targets are enabled.
    virtual void UpdateFilteredTargets(const tTTFilteredTargets& targets) = 0;
};

} // namespace RadarSDK
} // namespace Vesmar
