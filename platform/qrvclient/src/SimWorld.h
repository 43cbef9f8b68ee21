// The simulated radar network behind the client library: the scenario, the
// radars with their state machines and spoke streams, and the sessions that
// carry reports to image clients.
#pragma once

#include "ObserverList.h"
#include "ReportThread.h"

#include <QRVClient/QRVClient.h>
#include <SimScene.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Vesmar {
namespace RadarSDK {
namespace Internal {

// Radar time: real time since the world started, multiplied by the scenario's
// time scale.
class tSimClock
{
public:
    explicit tSimClock(double scale = 1.0) : m_Start(std::chrono::steady_clock::now()), m_Scale(scale) {}
    double Now() const
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_Start).count() * m_Scale;
    }
    // The real time point at which radar time reaches `sim`.
    std::chrono::steady_clock::time_point RealAt(double sim) const
    {
        return m_Start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                             std::chrono::duration<double>(sim / m_Scale));
    }
    std::chrono::steady_clock::duration RealFor(double simSeconds) const
    {
        return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(simSeconds / m_Scale));
    }
    double Scale() const { return m_Scale; }

private:
    std::chrono::steady_clock::time_point m_Start;
    double m_Scale;
};

// A radar model: what the hardware can do.
struct tModelInfo
{
    std::string name;
    uint32_t scannerType = 12;
    uint32_t rawScannerType = 0x40C;
    uint32_t minRange_m = 29;
    uint32_t maxRange_m = 88896;
    bool doppler = false;
    bool magnetron = true;
    double beamWidth_deg = 1.8;
    int defaultStreams = 1;
    const char* buildInfo = "";
};
const tModelInfo* FindModel(const std::string& name);
void BuildFeatures(const tModelInfo& model, int streams, tFeature features[kFeatureCount + 1]);

struct tFeatureOverride
{
    uint32_t id = 0;
    uint32_t state = 0;
    int maxLevel = -1; // -1: keep the model's
};

struct tRadarConfig
{
    std::string serial;
    std::string model = "V4";
    int streams = 0; // 0: the model's
    double warmup_s = 5;
    uint32_t initialState = EScannerOff;
    uint16_t rpm = 24;
    uint32_t range_m = 1852;
    // false: no gyro feeds the radar, and its spokes flag the heading invalid.
    bool spokeHeading = true;
    // true: the radar kept its tracking zones switched on and acquiring what
    // enters them, as an installer may leave a real one.
    bool zonesAcquire = false;
    std::vector<tFeatureOverride> features;
};

struct tRecording
{
    std::string name;
    int32_t size_kB = -1;
    int32_t duration_s = -1;
    uint32_t seed = 1;
    double heading_deg = 0, speed_kn = 0;
    bool hasMotion = false;
    std::vector<std::string> sceneLines; // extra scene statements for this recording
};

// Where the simulated ship's sensors send: own ship's NMEA 0183 and the AIS
// receiver's sentences, each to a UDP port of its own (0: not sent).
struct tSensorSettings
{
    std::string host = "127.0.0.1";
    uint16_t nmeaPort = 0;
    uint16_t aisPort = 0;
};

struct tScenario
{
    std::vector<tRadarConfig> radars;
    double timeScale = 1.0;
    double watchdogTimeout_s = 0; // 0: never
    double discoveryDelay_s = 0.2;
    int imageConnectResult = 0;    // every radar
    int trackingConnectResult = 0;
    std::map<std::string, int> imageConnectResultBySerial; // one radar
    std::map<std::string, int> trackingConnectResultBySerial;
    int ImageConnectResult(const std::string& serial) const
    {
        auto it = imageConnectResultBySerial.find(serial);
        return it != imageConnectResultBySerial.end() ? it->second : imageConnectResult;
    }
    int TrackingConnectResult(const std::string& serial) const
    {
        auto it = trackingConnectResultBySerial.find(serial);
        return it != trackingConnectResultBySerial.end() ? it->second : trackingConnectResult;
    }
    double dropSpokes = 0;
    double reorderSpokes = 0;
    // The spoke faults last this many seconds of transmission (radar time)
    // and then the video is whole; 0: for as long as it transmits.
    double spokeFaultsUntil_s = 0;
    std::vector<tRecording> recordings;
    QRVSim::SimScene scene;
    uint32_t seed = 1;
    tSensorSettings sensors;
    std::vector<std::string> warnings;
};
// Reads a scenario; an empty path or an unreadable file gives the built-in one.
tScenario LoadScenario(const std::string& path);
tScenario ParseScenario(const std::string& text, const std::string& origin);

// Report kinds a session can be asked to deliver.
enum tReportKind : uint8_t
{
    RMode, RSetup, RSetupExtended, RProperties, RLed, RGuardAlarm, RRadarError, RActiveErrors,
    RAdvanced, RReplayList, RReplayStatus, RPerfMon, RSafety, RAntenna, RPosition, RPulse,
    RBlanking, RHSCraft, RSRT, RFeature, RTick
};

struct tReport
{
    tReportKind kind;
    int stream = -1;   // setup reports: the stream they belong to; -1 all
    uint32_t a = 0, b = 0, c = 0;
};

struct tRadarState
{
    tMode mode{};
    tSetup setup[2]{};
    tSetupExtended ext{};
    int32_t extLevel = 1;
    tProperties props{};
    uint8_t led = 0;
    tAdvancedState adv{};
    tGuardZoneAlarm alarms[2]{};
    tRadarError lastError{};
    std::vector<uint32_t> activeErrors;
    tPerformanceMonitorState pm{};
    tTransmitSafety safety{};
    tAntennaConfiguration antenna{};
    tPositionConfiguration position{};
    tPulseConfiguration pulse{};
    tBlankingSector sectors[kMaxBlankingSectors]{};
    tHSCraftConfiguration hs{};
    uint32_t srt = 0;
    tFeature features[kFeatureCount + 1]{};
    tReplayStatus replay{};
    uint16_t rpmSet = 24;
    double warmupEnd = 0;
    // Transmit asked for while warming up: taken up when the radar is ready,
    // so "power on, transmit" in one breath ends transmitting.
    bool transmitPending = false;
    double lastKick = 0;
    double replayStart = 0;    // radar time the replay (re)started playing
    double replayElapsed = 0;  // replay seconds played before replayStart
    int replayIndex = -1;
    uint32_t replayGeneration = 0;
    uint32_t poweredState = EScannerOff; // state to return to after a reboot
};

class tImageSession;
class tSimRadar;
class tWorld;
class tSensorFeed;

// The spokes of one image stream, generated on their own thread while
// somebody is subscribed.
class tSpokeStream
{
public:
    tSpokeStream(tSimRadar& radar, int index);
    ~tSpokeStream();
    void Subscribe(tImageSession* session);
    void Unsubscribe(tImageSession* session);
    void Wake();

private:
    void Run(uint64_t generation);
    void Deliver(const Spoke::t9174Spoke& spoke);
    void StopThread(); // ends the spoke thread, or lets it end when called from it

    tSimRadar& m_Radar;
    const int m_Index;
    std::recursive_mutex m_SubscribersMutex; // held while spokes are delivered
    std::vector<tImageSession*> m_Subscribers;
    std::mutex m_ThreadMutex;
    std::condition_variable m_Wake;
    uint64_t m_Generation = 0; // a thread runs while its generation is current
    std::thread m_Thread;
};

class tSimRadar
{
public:
    tSimRadar(tWorld& world, const tRadarConfig& config, const tModelInfo& model);
    ~tSimRadar();

    const std::string& Serial() const { return m_Serial; }
    int Streams() const { return m_Streams; }
    const tModelInfo& Model() const { return m_Model; }
    bool SpokeHeading() const { return m_Config.spokeHeading; }
    bool ZonesAcquire() const { return m_Config.zonesAcquire; }
    tWorld& World() { return m_World; }

    void Attach(tImageSession* session);
    void Detach(tImageSession* session);
    tSpokeStream& Stream(int index) { return *m_SpokeStreams[static_cast<std::size_t>(index)]; }

    // Copies of the state for reports and spokes.
    tRadarState Snapshot() const;
    QRVSim::SimScene RecordingScene(int index) const;
    const QRVSim::SimScene& BaseScene() const { return m_BaseScene; }
    std::vector<tRecording> Recordings() const { return m_Recordings; }

    // Applies `change` to the state under the radar's lock; when it returns
    // true the listed reports go to every attached session.
    template <typename F> bool Change(F&& change, std::vector<tReport> reports)
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (!change(m_State))
                return false;
        }
        for (const tReport& r : reports)
            Broadcast(r);
        return true;
    }
    void Broadcast(const tReport& report);

    // Time-driven behaviour: warm-up, watchdog, guard zones, replay progress.
    void Tick(double now);
    void Kick(double now);

    bool SetPower(bool on);
    bool SetTransmit(bool on);
    bool SimulateError(uint32_t type, uint32_t p1, uint32_t p2, uint8_t action);
    bool ReplayStart(const std::string& name);
    bool ReplayPause();
    bool ReplayStop();
    bool FactoryDefaults();

    // Upgrade support.
    void Reboot();
    void FinishUpgrade(uint32_t swHigh, uint32_t swLow, uint32_t swBuild);

    uint32_t EffectiveRpm(const tRadarState& s) const;
    double WarmupTime() const { return m_Warmup_s; }

    // Own ship's motion as the station's navigation input sets it. Every live
    // scene of the radar (spoke streams, guard zones, trackers) takes the
    // changes in order, each from its radar time on.
    struct tOwnMotion
    {
        double since;
        double heading_deg, course_deg, speed_kn;
    };
    void SetOwnMotion(const tOwnMotion& motion);
    // Applies the changes after the first `applied` ones to `scene`, which
    // stands at radar time `sceneTime` (both moved on); returns the new count.
    std::size_t ApplyOwnMotion(QRVSim::SimScene& scene, double& sceneTime, std::size_t applied) const;

private:
    void SetDefaults(tRadarState& s, bool keepInstallation) const;
    void UpdateSafety(tRadarState& s, double now) const;

    tWorld& m_World;
    const std::string m_Serial;
    const tModelInfo m_Model;
    const int m_Streams;
    const double m_Warmup_s;
    const tRadarConfig m_Config;
    QRVSim::SimScene m_BaseScene;
    QRVSim::SimScene m_AlarmScene; // follows radar time for the guard zones
    std::vector<tRecording> m_Recordings;

    std::mutex m_TickMutex; // serialises Tick (guard-zone scene and memory)
    mutable std::mutex m_Mutex;
    tRadarState m_State;
    std::vector<int> m_InZone[2];
    std::size_t m_AlarmMotion = 0; // own-motion changes the guard-zone scene has taken

    mutable std::mutex m_MotionMutex;
    std::vector<tOwnMotion> m_OwnMotion;

    std::mutex m_SessionsMutex;
    std::vector<tImageSession*> m_Sessions;
    std::vector<std::unique_ptr<tSpokeStream>> m_SpokeStreams;
};

class tWorld
{
public:
    static tWorld& Instance();

    const tSimClock& Clock() const { return m_Clock; }
    const tScenario& Scenario() const { return m_Scenario; }
    std::shared_ptr<tSimRadar> FindRadar(const std::string& serial) const;
    std::vector<std::shared_ptr<tSimRadar>> Radars() const { return m_Radars; }

    // Discovery.
    eClientError DiscoveryConnect();
    bool DiscoveryDisconnect();
    bool QueryRadars();
    bool ClearRadars();
    bool ResetDeviceIDs();
    std::vector<std::string> ListedRadars() const;
    tObserverList<iRadarListObserver>& ListObservers() { return m_ListObservers; }

private:
    tWorld();
    ~tWorld();
    void DiscoveryRun();

    tScenario m_Scenario;
    tSimClock m_Clock;
    std::vector<std::shared_ptr<tSimRadar>> m_Radars;
    std::unique_ptr<tSensorFeed> m_Sensors;

    mutable std::mutex m_DiscoveryMutex;
    std::condition_variable m_DiscoveryWake;
    int m_DiscoveryUsers = 0;
    bool m_DiscoveryStop = false;
    bool m_Listed = false;
    bool m_QueryPending = false;
    bool m_ClearPending = false;
    std::chrono::steady_clock::time_point m_QueryDue;
    std::thread m_DiscoveryThread;
    tObserverList<iRadarListObserver> m_ListObservers;
};

// The feature table behind a tFeatureManager.
class tFeatureTable
{
public:
    tFeature Get(uint32_t id) const;
    void SetAll(const tFeature features[kFeatureCount + 1]);
    void Set(uint32_t id, const tFeature& feature);
    void Clear();
    tObserverList<iFeatureObserver>& Observers() { return m_Observers; }

private:
    mutable std::mutex m_Mutex;
    tFeature m_Features[kFeatureCount + 1]{};
    tObserverList<iFeatureObserver> m_Observers;
};

// One image client's link to the simulated network: its observers, and while
// connected its radar, stream and report thread.
class tImageSession : public std::enable_shared_from_this<tImageSession>
{
public:
    explicit tImageSession(tFeatureTable& features) : m_Features(features) {}
    ~tImageSession();

    eClientError Connect(const char* serial, uint32_t instance);
    bool Disconnect();
    bool IsConnected() const;

    // Runs `request` on the connected radar; false when not connected.
    template <typename F> bool WithRadar(F&& request)
    {
        std::shared_ptr<tSimRadar> radar;
        int stream = 0;
        {
            std::lock_guard<std::mutex> lock(m_ConnectionMutex);
            radar = m_Radar;
            stream = m_Stream;
        }
        if (!radar)
            return false;
        return request(*radar, stream);
    }
    bool Query(std::initializer_list<tReportKind> kinds);
    bool QueryFeatures();
    void SetAutoWatchdog(bool on) { m_AutoWatchdog = on; }

    void Enqueue(const tReport& report);
    void DeliverSpoke(const Spoke::t9174Spoke& spoke);
    int StreamIndex() const { return m_Stream; }

    tObserverList<iImageClientStateObserver> m_State;
    tObserverList<iImageClientSpokeObserver> m_Spokes;
    tObserverList<iImageClientInstallationObserver> m_Installation;

private:
    void Run(std::shared_ptr<tSimRadar> radar, int stream, uint64_t generation);
    void Dispatch(tSimRadar& radar, int stream, const tReport& report);

    tFeatureTable& m_Features;
    mutable std::mutex m_ConnectionMutex;
    std::shared_ptr<tSimRadar> m_Radar;
    int m_Stream = 0;
    // A disconnection under way: the radar is still held, so that a new
    // connection waits until this one has let go of the radar and its stream.
    bool m_Disconnecting = false;
    std::atomic<bool> m_AutoWatchdog{true};

    tReportQueue<tReport> m_Reports;
};

} // namespace Internal
} // namespace RadarSDK
} // namespace Vesmar
