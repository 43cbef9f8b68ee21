// Helpers of the client library tests: an observer that records every report
// with the thread it arrived on, and waits on conditions with a time-out.
#pragma once

#include <QRVClient/QRVClient.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace QRVTest {

using namespace Vesmar::RadarSDK;

// Writes `text` into a scenario file in a fresh temp directory and points the
// library at it. Must run before the library is first used in the process.
inline std::string UseScenario(const std::string& name, const std::string& text)
{
    // The steady clock's count keeps the directories of separate runs and calls apart, even when
    // they use the same name.
    const auto dir = std::filesystem::temp_directory_path() /
                     ("qrvclient-test-" + name + "-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "scenario.txt").string();
    // The unnamed stream is flushed and closed at the end of this statement, so the file is
    // complete before the variable names it.
    std::ofstream(path) << text;
#ifdef _WIN32
    _putenv_s("QRV_SIM_SCENARIO", path.c_str());
#else
    // The 1 replaces a value already set in the environment, so the test's own scenario wins.
    setenv("QRV_SIM_SCENARIO", path.c_str(), 1);
#endif
    return path;
}

// What the recorders share: the lock their callbacks record under and the
// condition they signal.
template <int DefaultWaitSeconds> class tWaitable
{
public:
    // Waits until `done()` holds (checked under the lock).
    bool WaitFor(const std::function<bool()>& done, double seconds = DefaultWaitSeconds)
    {
        // wait_for checks the condition before it sleeps, so a report that came before this call
        // still counts. On a time-out it returns what `done()` says at that moment. The mutex
        // isn't recursive, so `done` must read the members directly and not call Locked, LastState
        // or Clear.
        std::unique_lock<std::mutex> lock(m);
        return cv.wait_for(lock, std::chrono::duration<double>(seconds), done);
    }
    // Runs `f` under the lock and returns its result by value, so the caller can go on using the
    // copy while new reports arrive.
    template <typename F> auto Locked(F&& f)
    {
        std::lock_guard<std::mutex> lock(m);
        return f();
    }

    std::mutex m;
    std::condition_variable cv;
};

// One object serves all four observer interfaces. Each callback copies its report through Add into
// a vector of its own, so the vectors hold the history in order of arrival, with the newest at the
// back. Tests wait for a report with WaitFor, 5 s by default, and read the vectors under Locked
// while callbacks may still come.
class tRecorder : public tWaitable<5>,
                  public iImageClientStateObserver,
                  public iImageClientInstallationObserver,
                  public iImageClientSpokeObserver,
                  public iFeatureObserver
{
public:
    struct tSpokeInfo
    {
        uint16_t azimuth;
        // Filled from the header's reserved0 field.
        uint32_t sequence;
        uint16_t rangeFactor, rangeMultiplier;
        std::chrono::steady_clock::time_point when;
    };

    void UpdateMode(const tMode* p) override { Add([&] { modes.push_back(*p); }); }
    void UpdateSetup(const tSetup* p) override { Add([&] { setups.push_back(*p); }); }
    void UpdateSetupExtended(const tSetupExtended* p, int32_t level) override
    {
        Add([&] {
            exts.push_back(*p);
            extLevel = level;
        });
    }
    void UpdateProperties(const tProperties* p) override { Add([&] { props.push_back(*p); }); }
    void UpdateLedConfiguration(uint8_t level) override { Add([&] { leds.push_back(level); }); }
    void UpdateGuardZoneAlarm(const tGuardZoneAlarm* p) override { Add([&] { alarms.push_back(*p); }); }
    void UpdateRadarError(const tRadarError* p) override { Add([&] { errors.push_back(*p); }); }
    void UpdateActiveErrors(uint8_t count, const uint32_t* list) override
    {
        // The whole list becomes one entry, so a report with a count of 0 is recorded as an empty
        // vector and can be told from no report at all.
        Add([&] { active.emplace_back(list, list + count); });
    }
    void UpdateAdvancedState(const tAdvancedState* p) override { Add([&] { advanced.push_back(*p); }); }
    void UpdateReplayList(uint32_t count, const tReplayListEntry* list) override
    {
        Add([&] { replayLists.emplace_back(list, list + count); });
    }
    void UpdateReplayStatus(const tReplayStatus* p) override { Add([&] { replayStatus.push_back(*p); }); }
    void UpdatePerformanceMonitorState(const tPerformanceMonitorState* p) override { Add([&] { pm.push_back(*p); }); }
    void UpdateSafetyFlags(tTransmitSafety f) override { Add([&] { safety.push_back(f.flags); }); }

    void UpdateAntennaConfiguration(const tAntennaConfiguration* p) override { Add([&] { antenna.push_back(*p); }); }
    void UpdatePositionConfiguration(const tPositionConfiguration* p) override { Add([&] { position.push_back(*p); }); }
    void UpdatePulseConfiguration(const tPulseConfiguration* p) override { Add([&] { pulse.push_back(*p); }); }
    void UpdateBlankingConfiguration(uint8_t count, const tBlankingSector* p) override
    {
        Add([&] { blanking.emplace_back(p, p + count); });
    }
    void UpdateHSCraftConfiguration(const tHSCraftConfiguration* p) override { Add([&] { hs.push_back(*p); }); }
    void UpdateSRTConfiguration(uint32_t v) override { Add([&] { srt.push_back(v); }); }

    void UpdateSpoke(const Spoke::t9174Spoke* s) override
    {
        // Built before the lock is taken, so `when` is the time of arrival and doesn't include a
        // wait for a test that holds the lock.
        tSpokeInfo info{static_cast<uint16_t>(s->header.azimuth), s->header.reserved0,
                        static_cast<uint16_t>(s->header.rangeFactor), s->header.rangeMultiplier,
                        std::chrono::steady_clock::now()};
        Add([&] {
            spokes.push_back(info);
            // Full spokes are copied only on request, to save memory. Despite its name, lastSpokes
            // then keeps every spoke until Clear, not just the newest.
            if (keepSamples)
                lastSpokes.push_back(*s);
        });
    }
    void UpdateFeature(eFeature f) override { Add([&] { features.push_back(f); }); }

    // Starts a new phase of a test: a later WaitFor can then be met only by new reports.
    // keepSamples and callerThread stay as they are. It takes the lock itself, so it must not be
    // called inside Locked or a WaitFor condition.
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m);
        modes.clear(); setups.clear(); exts.clear(); props.clear(); leds.clear(); alarms.clear(); errors.clear();
        active.clear(); advanced.clear(); replayLists.clear(); replayStatus.clear(); pm.clear(); safety.clear();
        antenna.clear(); position.clear(); pulse.clear(); blanking.clear(); hs.clear(); srt.clear();
        spokes.clear(); lastSpokes.clear(); features.clear();
        callerThreadSeen = false;
    }

    // The thread that constructs the recorder, normally the test's own. Add compares each
    // callback's thread with it, so callerThreadSeen tells whether a report was delivered on that
    // thread.
    std::thread::id callerThread = std::this_thread::get_id();
    bool callerThreadSeen = false;
    bool keepSamples = false;

    std::vector<tMode> modes;
    std::vector<tSetup> setups;
    std::vector<tSetupExtended> exts;
    // -1 until the first extended setup arrives; after that, the level of the latest one only.
    int32_t extLevel = -1;
    std::vector<tProperties> props;
    std::vector<uint8_t> leds;
    std::vector<tGuardZoneAlarm> alarms;
    std::vector<tRadarError> errors;
    std::vector<std::vector<uint32_t>> active;
    std::vector<tAdvancedState> advanced;
    std::vector<std::vector<tReplayListEntry>> replayLists;
    std::vector<tReplayStatus> replayStatus;
    std::vector<tPerformanceMonitorState> pm;
    std::vector<uint8_t> safety;
    std::vector<tAntennaConfiguration> antenna;
    std::vector<tPositionConfiguration> position;
    std::vector<tPulseConfiguration> pulse;
    std::vector<std::vector<tBlankingSector>> blanking;
    std::vector<tHSCraftConfiguration> hs;
    std::vector<uint32_t> srt;
    std::vector<tSpokeInfo> spokes;
    std::vector<Spoke::t9174Spoke> lastSpokes;
    std::vector<eFeature> features;

private:
    // Every callback ends here. The record is written under the lock, which is released before the
    // notify so that a woken waiter can take it at once. notify_all is used because several
    // threads may wait on different conditions.
    template <typename F> void Add(F&& f)
    {
        {
            std::lock_guard<std::mutex> lock(m);
            if (std::this_thread::get_id() == callerThread)
                callerThreadSeen = true;
            f();
        }
        cv.notify_all();
    }
};

// A client connected to `serial`/`instance` with `recorder` on every interface.
struct tConnected
{
    tImageClient client;
    // Held by reference: the recorder must outlive this object, whose destructor still uses it.
    tRecorder& rec;
    tConnected(tRecorder& r, const char* serial, uint32_t instance = 0) : rec(r)
    {
        // The observers are added before Connect, so reports sent while connecting are recorded
        // too.
        client.AddStateObserver(&rec);
        client.AddInstallationObserver(&rec);
        client.AddSpokeObserver(&rec);
        client.GetFeatureManager().AddObserver(&rec);
        result = client.Connect(serial, instance);
    }
    ~tConnected()
    {
        // Disconnects while the observers are still registered, so reports caused by the
        // disconnect reach the recorder. This also runs when Connect failed.
        client.Disconnect();
        client.RemoveStateObserver(&rec);
        client.RemoveInstallationObserver(&rec);
        client.RemoveSpokeObserver(&rec);
        client.GetFeatureManager().RemoveObserver(&rec);
    }
    // What Connect returned. The constructor doesn't check it, so a test that needs the connection
    // must.
    eClientError result;
};

// Gives 0xFFFFFFFF while no mode has been reported. It takes the lock, so a WaitFor condition must
// look at `modes` directly.
inline uint32_t LastState(tRecorder& r)
{
    return r.Locked([&] { return r.modes.empty() ? 0xFFFFFFFFu : r.modes.back().state; });
}

inline int Sample(const Spoke::t9174Spoke& s, int i)
{
    // Two 4-bit samples share a byte, the even one in the low half. For a first byte of 0xA3,
    // sample 0 is 3 and sample 1 is 10; sample 5 is the high half of byte 2. The index isn't
    // checked against the array's size.
    const uint8_t b = s.samples[i / 2];
    return (i & 1) ? (b >> 4) : (b & 0x0F);
}

} // namespace QRVTest
