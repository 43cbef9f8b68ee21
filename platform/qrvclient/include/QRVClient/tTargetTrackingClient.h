// Target-tracking client: one connection to the tracker of one radar image
// stream. Requests return at once (true when accepted for sending, false when
// not connected or an argument is outside what the tracker takes) and are
// answered later through the observers, on library threads. Requests may be
// made from several threads at once.
#pragma once

#include <QRVClient/QRVClientExport.h>
#include <QRVClient/iTargetTrackingObservers.h>
#include <QRVClient/tRadarEnums.h>
#include <QRVClient/tTargetTrackingRecords.h>

#include <cstdint>
#include <memory>

namespace Vesmar {
namespace RadarSDK {

namespace Internal { class tTrackingSession; }

class QRVCLIENT_API tTargetTrackingClient
{
public:
    tTargetTrackingClient();
    ~tTargetTrackingClient(); // disconnects
    tTargetTrackingClient(const tTargetTrackingClient&) = delete;
    tTargetTrackingClient& operator=(const tTargetTrackingClient&) = delete;

    // Connects to the tracker of image stream `instance` of the radar with
    // this serial (UTF-8). EUnknownRadar for an unknown serial or stream,
    // EBusy when already connected.
    eClientError Connect(const char* serial, uint32_t instance);
    bool Disconnect();
    bool IsConnected() const;

    // Observers. Adding one twice is accepted once; once Remove returns, the
    // observer is never called again.
    bool AddStateObserver(iTargetTrackingStateObserver* observer);
    bool RemoveStateObserver(iTargetTrackingStateObserver* observer);
    bool AddTargetTrackingObserver(iTargetTrackingObserver* observer);
    bool RemoveTargetTrackingObserver(iTargetTrackingObserver* observer);

    // Acquires the echo nearest to a point: `range_m` from own ship at
    // `bearing_deg` whole degrees (0..360) from the bow or from north. The
    // track gets a new server ID and carries `clientID` in its reports; a
    // failed acquisition is reported once with a failure state.
    bool Acquire(uint32_t clientID, uint32_t range_m, uint16_t bearing_deg, eBearingReference bearingType);
    // Acquires a target the tracker already ranks (filtered targets) by its
    // server ID.
    bool Acquire(uint32_t serverID, uint32_t clientID);
    bool Cancel(uint32_t serverID);
    bool CancelAll();

    // Queries. QueryAll sends every state report and then every live target.
    bool QueryAll();
    bool QueryAlarmSetup();
    bool QueryAllTargets();
    bool QueryInstall();

    // Dangerous targets.
    bool SetDangerDistance(uint32_t distance_m);
    bool SetDangerTime(uint32_t time_s);

    // Tracking zones (zone 0..kMaxTrackingZones-1) and their master switch.
    bool SetTrackingZone(uint8_t zone, const tTTrackingZone& setup);
    bool SetTrackingZonesEnabled(bool enable);

    // One filtered-targets snapshot per revolution while enabled.
    bool SetFilteredTargetsEnable(bool enable);

    // Installation: the range of echoes the tracker takes in, and position
    // corrections.
    bool SetMinInputRange_dm(uint32_t range_dm);
    bool SetMaxInputRange_dm(uint32_t range_dm);
    bool SetTargetAdjustments(tTTargetAdjustments adjustments);

    // Own-vessel navigation: speed in tenths of a metre per second, direction
    // in tenths of a degree (0..3600, 3600 being 0), magnetic variation in tenths of a
    // degree, east positive.
    bool SetOwnVesselNavigation(eSpeedType speedType, uint32_t speed_dmps, eDirectionType directionType,
                                uint32_t direction_ddeg, eMagVar magVarType, int32_t magVar_ddeg);
    // Priority (0..7) of navigation data taken from NMEA 2000 over Ethernet.
    bool SetN2KOverEthernetPriority(uint8_t priority);

private:
    std::shared_ptr<Internal::tTrackingSession> m_Session;
};

} // namespace RadarSDK
} // namespace Vesmar
