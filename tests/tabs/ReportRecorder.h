// Listens to a connected image client beside the station, so a test sees what
// the simulated radar itself reported.
#pragma once

#include <QRVClient/QRVClient.h>

#include <mutex>
#include <vector>

// Keeps copies of what an image client reports: radar errors and replay statuses pile up in order
// of arrival, while mode and properties hold only the latest report. Those updates write and the
// getters copy out under one mutex, so a test may poll while reports arrive on another thread. The
// other overrides drop their reports.
class ReportRecorder : public Vesmar::RadarSDK::iImageClientStateObserver
{
public:
    std::vector<Vesmar::RadarSDK::tRadarError> RadarErrors() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_RadarErrors;
    }
    std::vector<Vesmar::RadarSDK::tReplayStatus> ReplayStatuses() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_ReplayStatuses;
    }
    Vesmar::RadarSDK::tProperties Properties() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Properties;
    }
    Vesmar::RadarSDK::tMode Mode() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Mode;
    }
    // Empties the two lists only. Mode() and Properties() go on returning the last report, so
    // after a Clear they are no proof that a new one has come.
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_RadarErrors.clear();
        m_ReplayStatuses.clear();
    }

    void UpdateMode(const Vesmar::RadarSDK::tMode* mode) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Copied, so nothing here relies on the pointer after the call. It must not be null.
        m_Mode = *mode;
    }
    void UpdateSetup(const Vesmar::RadarSDK::tSetup*) override {}
    void UpdateSetupExtended(const Vesmar::RadarSDK::tSetupExtended*, int32_t) override {}
    void UpdateProperties(const Vesmar::RadarSDK::tProperties* properties) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Properties = *properties;
    }
    void UpdateLedConfiguration(uint8_t) override {}
    void UpdateGuardZoneAlarm(const Vesmar::RadarSDK::tGuardZoneAlarm*) override {}
    void UpdateRadarError(const Vesmar::RadarSDK::tRadarError* error) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // A repeated report is added again: the size counts reports, not distinct errors.
        m_RadarErrors.push_back(*error);
    }
    void UpdateActiveErrors(uint8_t, const uint32_t*) override {}
    void UpdateAdvancedState(const Vesmar::RadarSDK::tAdvancedState*) override {}
    void UpdateReplayList(uint32_t, const Vesmar::RadarSDK::tReplayListEntry*) override {}
    void UpdateReplayStatus(const Vesmar::RadarSDK::tReplayStatus* status) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_ReplayStatuses.push_back(*status);
    }
    void UpdatePerformanceMonitorState(const Vesmar::RadarSDK::tPerformanceMonitorState*) override {}
    void UpdateSafetyFlags(Vesmar::RadarSDK::tTransmitSafety) override {}

private:
    // Mutable because the const getters lock it too.
    mutable std::mutex m_Mutex;
    std::vector<Vesmar::RadarSDK::tRadarError> m_RadarErrors;
    std::vector<Vesmar::RadarSDK::tReplayStatus> m_ReplayStatuses;
    Vesmar::RadarSDK::tProperties m_Properties{};
    // Value-initialised, so a read before the first report gives a defined default.
    Vesmar::RadarSDK::tMode m_Mode{};
};
