// Image client: one connection to one image stream of one radar. Requests
// return at once (true when accepted for sending, false when not connected or
// an argument is out of the radar's range) and are answered later through the
// observers, on library threads. Requests may be made from several threads at
// once.
#pragma once

#include <QRVClient/QRVClientExport.h>
#include <QRVClient/iImageClientObservers.h>
#include <QRVClient/tFeatureManager.h>
#include <QRVClient/tRadarEnums.h>

#include <cstdint>
#include <memory>

namespace Vesmar {
namespace RadarSDK {

namespace Internal { class tImageSession; }

class QRVCLIENT_API tImageClient
{
public:
    tImageClient();
    ~tImageClient(); // disconnects
    tImageClient(const tImageClient&) = delete;
    tImageClient& operator=(const tImageClient&) = delete;

    // Connects to image stream `instance` of the radar with this serial (UTF-8).
    // EUnknownRadar for an unknown serial or stream, EBusy when already connected.
    eClientError Connect(const char* serial, uint32_t instance);
    bool Disconnect();
    bool IsConnected() const;

    // Observers. Adding one twice is accepted once; once Remove returns, the
    // observer is never called again.
    bool AddStateObserver(iImageClientStateObserver* observer);
    bool RemoveStateObserver(iImageClientStateObserver* observer);
    bool AddSpokeObserver(iImageClientSpokeObserver* observer);
    bool RemoveSpokeObserver(iImageClientSpokeObserver* observer);
    bool AddInstallationObserver(iImageClientInstallationObserver* observer);
    bool RemoveInstallationObserver(iImageClientInstallationObserver* observer);

    tFeatureManager& GetFeatureManager();

    // Client watchdog: while enabled (the default after Connect) the library
    // kicks the radar every second.
    bool SetAutoSendClientWatchdog(bool enable);
    bool SendClientWatchdog();

    // Queries.
    bool QueryAll();
    bool QueryMode();
    bool QuerySetup();
    bool QuerySetupExtended();
    bool QueryProperties();
    bool QueryConfiguration(); // every installation report
    bool QueryAdvancedSetup();
    bool QueryFeatures();
    bool QueryGuardZoneAlarms();
    bool QueryErrors();        // active errors
    bool QueryPerformanceMonitor();
    bool QuerySafetyFlags();
    bool QueryLedConfiguration();
    bool QuerySRTConfiguration();
    bool QueryReplayList();
    bool QueryReplayStatus();

    // Power and transmission.
    bool SetPower(bool on);
    bool SetTransmit(bool on);

    // Image.
    bool SetRange(uint32_t range_m);
    bool SetUseMode(uint8_t useMode);
    bool SetGain(uint32_t mode, uint8_t level);
    bool SetSeaClutter(uint32_t mode, uint8_t level);
    bool SetSeaClutter(uint32_t mode, uint8_t level, int8_t autoOffset, uint8_t validity);
    bool SetRain(uint8_t level);
    bool SetFTC(uint8_t level);
    bool SetSideLobe(uint32_t mode, uint8_t level);
    bool SetInterferenceReject(uint8_t level);
    bool SetLocalIR(uint8_t level);
    bool SetNoiseReject(uint8_t level);
    bool SetBeamSharpening(uint8_t level);
    bool SetTargetBoost(uint8_t level);
    bool SetTargetStretch(uint8_t level);
    bool SetTargetStretch(bool on);
    bool SetSTCCurveType(uint8_t curve);
    bool SetAntiClutterMode(bool on);
    bool SetFastScanMode(uint8_t level);
    bool SetScannerRPM(uint16_t rpm);
    bool SetLEDsLevel(uint8_t level);
    bool SetDopplerMode(uint8_t mode);
    bool SetDopplerThreshold_cmps(uint16_t threshold_cmps);
    bool SetTuneState(bool autoTune);
    bool SetTuneCoarse(uint8_t level);
    bool SetTuneFine(uint8_t level);

    // Advanced.
    bool SetRangeSTCTrim(float trim_dB);
    bool SetRangeSTCRate(float rate_dBpd);
    bool SetSeaSTCTrim(float trim_dB);
    bool SetSeaSTCRate1(float rate_dBpd);
    bool SetSeaSTCRate2(float rate_dBpd);
    bool SetRainSTCTrim(float trim_dB);
    bool SetRainSTCRate(float rate_dBpd);
    bool SetUserMinSNR(float snr_dB);
    bool SetVideoAperture(float aperture_dB);
    bool SetMainBangSuppression(bool on);
    bool SetSRTAutoConfiguration();
    bool SetSRTFactoryConfiguration();
    bool SetSRTConfigurationAdjustments(eSRTConfigurationType which, int8_t step);

    // Installation.
    bool SetParkPosition(uint16_t position_deg);
    bool SetAntennaHeight(uint32_t height_mm);
    bool SetZeroRangeOffset(uint32_t offset);
    bool SetZeroBearingOffset(uint16_t offset_ddeg);
    bool SetAntennaOffsets(int32_t x_mm, int32_t y_mm);
    bool SetAntennaType(uint8_t index);
    bool SetHighSpeedCraftMode(eHSCraftMode mode);
    bool SetHighSpeedCraftRPM(uint16_t rpm_drpm);
    bool SetToFactoryDefaults();

    // Guard zones (zone 0 or 1). Bearing and width in whole degrees.
    bool SetGuardZoneEnable(uint8_t zone, bool enable);
    bool SetGuardZoneSetup(uint8_t zone, uint32_t rangeStart_m, uint32_t rangeEnd_m, uint16_t bearing_deg,
                           uint16_t width_deg);
    bool SetGuardZoneAlarmSetup(uint8_t zone, eGZAlarmType type);
    bool SetGuardZoneAlarmCancel(uint8_t zone, eGZAlarmType type);
    bool SetGuardZoneSensitivity(uint8_t level);

    // Sector blanking (sector 0..5, angles in tenths of a degree).
    bool SetSectorBlankingSetup(uint32_t sector, bool enable, uint16_t start_ddeg, uint16_t end_ddeg);

    // Performance monitor.
    bool SetPerformanceMonitorMode(uint8_t mode);
    bool SetPerformanceMonitorPersist(uint8_t persistence);
    bool SetPerformanceMonitorNoiseRange(uint16_t range_m);
    bool SetPerformanceMonitorNoiseRing(uint16_t ring_m);

    // Replay of recordings.
    bool ReplayStart(const char* name);
    bool ReplayPause();
    bool ReplayStop();

    // Error simulation; `action` is an eSimulateErrorAction.
    bool SimulateRadarError(eErrorType type, uint32_t param1, uint32_t param2, uint8_t action);

private:
    tFeatureManager m_Features; // before the session, which refers to its table
    std::shared_ptr<Internal::tImageSession> m_Session;
};

} // namespace RadarSDK
} // namespace Vesmar
