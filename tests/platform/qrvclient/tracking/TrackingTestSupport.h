// Helpers of the tracking client tests: an observer that records every
// tracking report (and whether one arrived on a thread that made requests)
// and the geometry the tests check the tracker against. The scenario writer
// and the waiting come from the general QRVTestSupport.h.
#pragma once

#include "../QRVTestSupport.h"

#include <QRVClient/QRVClient.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace TTTest {

using namespace Vesmar::RadarSDK;

constexpr double kPi = 3.14159265358979323846;
constexpr double kKnot = 1852.0 / 3600.0;

using QRVTest::UseScenario;

class tTTRecorder : public QRVTest::tWaitable<10>,
                    public iTargetTrackingObserver,
                    public iTargetTrackingStateObserver
{
public:
    void UpdateTarget(const tTarget* t) override
    {
        Add('T', [&] {
            targets.push_back(*t);
            targetTimes.push_back(std::chrono::steady_clock::now());
        });
    }
    void UpdateInstall(const tTTStateInstall* p) override { Add('I', [&] { installs.push_back(*p); }); }
    void UpdateAlarmSetup(const tTTAlarmSetup* p) override { Add('A', [&] { alarmSetups.push_back(*p); }); }
    void UpdateTargetProperties(const tTTTargetProperties* p) override { Add('P', [&] { properties.push_back(*p); }); }
    void UpdateAlarmState(const tTTAlarmState* p) override { Add('S', [&] { alarmStates.push_back(*p); }); }
    void UpdateTrackingZonesEnabled(bool on) override { Add('Z', [&] { zonesEnabled.push_back(on); }); }
    void UpdateFilteredTargetsEnabled(bool on) override { Add('F', [&] { filteredEnabled.push_back(on); }); }
    void UpdateTrackingZones(uint8_t count, const tTTrackingZone* z) override
    {
        Add('z', [&] { zones.emplace_back(z, z + count); });
    }
    void UpdateFilteredTargets(const tTTFilteredTargets& f) override { Add('f', [&] { filtered.push_back(f); }); }

    // Reports of one server ID, in arrival order.
    std::vector<tTarget> Of(int32_t serverID)
    {
        std::lock_guard<std::mutex> lock(m);
        std::vector<tTarget> out;
        for (const tTarget& t : targets)
            if (t.serverID == serverID)
                out.push_back(t);
        return out;
    }
    std::size_t CountOf(int32_t serverID)
    {
        return Of(serverID).size();
    }

    std::atomic<bool> removed{false};   // set by a test once it removed this observer
    std::atomic<int> callsAfterRemoval{0};
    std::vector<std::thread::id> requestThreads; // threads that made requests (set before they start)
    bool onRequestThread = false;

    std::string order; // one letter per report
    std::vector<tTarget> targets;
    std::vector<std::chrono::steady_clock::time_point> targetTimes;
    std::vector<tTTStateInstall> installs;
    std::vector<tTTAlarmSetup> alarmSetups;
    std::vector<tTTTargetProperties> properties;
    std::vector<tTTAlarmState> alarmStates;
    std::vector<bool> zonesEnabled, filteredEnabled;
    std::vector<std::vector<tTTrackingZone>> zones;
    std::vector<tTTFilteredTargets> filtered;

private:
    template <typename F> void Add(char kind, F&& f)
    {
        if (removed)
            ++callsAfterRemoval;
        {
            std::lock_guard<std::mutex> lock(m);
            for (const std::thread::id& id : requestThreads)
                onRequestThread |= id == std::this_thread::get_id();
            order.push_back(kind);
            f();
        }
        cv.notify_all();
    }
};

// A tracking client connected to `serial` with `rec` on both interfaces.
struct tTracking
{
    tTargetTrackingClient client;
    tTTRecorder& rec;
    eClientError result;
    tTracking(tTTRecorder& r, const char* serial, uint32_t instance = 0) : rec(r)
    {
        {
            std::lock_guard<std::mutex> lock(rec.m);
            rec.requestThreads.push_back(std::this_thread::get_id());
        }
        client.AddStateObserver(&rec);
        client.AddTargetTrackingObserver(&rec);
        result = client.Connect(serial, instance);
    }
    ~tTracking()
    {
        client.RemoveStateObserver(&rec);
        client.RemoveTargetTrackingObserver(&rec);
        client.Disconnect();
    }
};

// Waits for the first report of a new track made for `clientID`, returns its
// server ID (0 when none came).
inline int32_t WaitNewTarget(tTTRecorder& rec, uint32_t clientID, std::size_t after, double seconds = 10.0)
{
    int32_t id = 0;
    rec.WaitFor(
        [&] {
            for (std::size_t i = after; i < rec.targets.size(); ++i)
                if (rec.targets[i].clientID == clientID) {
                    id = rec.targets[i].serverID;
                    return true;
                }
            return false;
        },
        seconds);
    return id;
}

// Whole degrees of a direction given east and north components.
inline double BearingDeg(double x, double y)
{
    double b = std::atan2(x, y) * 180.0 / kPi;
    return b < 0 ? b + 360.0 : b;
}

// Smallest difference of two bearings in degrees.
inline double BearingDiff(double a, double b)
{
    double d = std::fmod(std::fabs(a - b), 360.0);
    return d > 180.0 ? 360.0 - d : d;
}

} // namespace TTTest
