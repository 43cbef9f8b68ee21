// The radar's reports the Signal K API answers from, beyond the status record:
// the setup (gain, sea and rain modes, guard zones), the extended setup, the
// properties (firmware, operating hours) and the no-transmit sectors. The
// router copies each report here on the user-interface thread, where it also
// fills the status record; the API's threads read copies and wait for a
// change without ever holding up the radar's threads.
#pragma once

#include <QRVClient/tImageClientRecords.h>

#include <QVector>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace Vesmar { namespace RadarSDK { class tTargetTrackingClient; } }

class tRadarReports
{
public:
    struct Snapshot
    {
        bool haveMode = false;
        bool haveSetup = false;
        bool haveSetupExtended = false;
        bool haveProperties = false;
        bool haveBlanking = false;
        Vesmar::RadarSDK::tMode mode{};
        Vesmar::RadarSDK::tSetup setup{};
        Vesmar::RadarSDK::tSetupExtended setupExtended{};
        Vesmar::RadarSDK::tProperties properties{};
        QVector<Vesmar::RadarSDK::tBlankingSector> blanking;
        // Moves on with every change of anything here.
        quint64 revision = 0;
    };

    static tRadarReports& instance();

    void updateMode(const Vesmar::RadarSDK::tMode& mode);
    void updateSetup(const Vesmar::RadarSDK::tSetup& setup);
    void updateSetupExtended(const Vesmar::RadarSDK::tSetupExtended& setup);
    void updateProperties(const Vesmar::RadarSDK::tProperties& properties);
    void updateBlanking(const QVector<Vesmar::RadarSDK::tBlankingSector>& sectors);
    // A new connection: nothing known until the radar reports again.
    void clear();
    // Something outside these reports changed that readers show (the alarm
    // record, the target board): wakes the waiters.
    void touch();

    // The tracking client targets are acquired and cancelled with; null
    // before the window makes it and once it starts to go.
    void setTrackingClient(Vesmar::RadarSDK::tTargetTrackingClient* client);
    // Calls `use` with the tracking client while it cannot go away; false
    // (and no call) when there is none.
    bool withTrackingClient(const std::function<void(Vesmar::RadarSDK::tTargetTrackingClient*)>& use);

    Snapshot snapshot() const;
    // Waits until the revision differs from `seen` or `timeoutMs` passed;
    // returns the revision now.
    quint64 waitForChange(quint64 seen, int timeoutMs) const;

private:
    void changed();

    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    Snapshot m_state;
    std::mutex m_trackingLock;
    Vesmar::RadarSDK::tTargetTrackingClient* m_tracking = nullptr;
};
