// The simulated radar tracker behind tTargetTrackingClient: one tracker per
// radar image stream, watching the same scene the stream's spokes are drawn
// from, once per antenna revolution; and the sessions that carry its reports
// to tracking clients.
#pragma once

#include "../ObserverList.h"
#include "../SimWorld.h"

#include <QRVClient/tTargetTrackingClient.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace Vesmar {
namespace RadarSDK {
namespace Internal {

class tTrackingSession;

// What a tracking session is asked to deliver. Target and snapshot reports
// carry their data; state reports carry a copy of the tracker's settings.
enum tTTReportKind : uint8_t
{
    TTInstall, TTAlarmSetup, TTProperties, TTAlarmState, TTZonesEnabled, TTFilteredEnabled, TTZones,
    TTTarget, TTFiltered
};

struct tTTSettings
{
    tTTStateInstall install{};
    tTTAlarmSetup alarm{};
    tTTTargetProperties properties{};
    tTTAlarmState alarmState{};
    bool zonesEnabled = false;
    bool filteredEnabled = false;
    tTTrackingZone zones[kMaxTrackingZones]{};
};

struct tTTReport
{
    tTTReportKind kind = TTInstall;
    tTTSettings settings;                      // state reports
    tTarget target{};                          // TTTarget
    std::shared_ptr<const tTTFilteredTargets> filtered; // TTFiltered
};

// Own-vessel navigation as last sent by a station.
struct tTTNavigation
{
    eHeadingType headingType = EHeadingTrue;   // the radar's own heading sensor until told otherwise
    bool headingSent = false;
    bool courseFromCOG = false;                // a course over ground was sent: headings no longer steer
    uint16_t heading_ddeg = 0;                 // as sent (magnetic or true)
    eSpeedType csReference = ESpeedOverGround;
    eMagVar magVarType = EMagVarNone;
    int32_t magVar_ddeg = 0;
    uint8_t n2kPriority = 5;
};

// Geometry helpers of the tracker, free of state.
struct tTTMotion
{
    double cpa_m = 0;
    double tcpa_s = 0;
};
// Closest approach of a target at (x, y) metres east/north of own ship with
// relative velocity (vx, vy) m/s. Without relative motion the target stays
// where it is: CPA is its range and TCPA 0.
tTTMotion ClosestApproach(double x, double y, double vx, double vy);
// Whether a point (range, bearing relative to the bow, true bearing) lies in
// a zone's sector.
bool InTrackingZone(const tTTrackingZone& zone, double range_m, double bearingRel_deg, double bearingTrue_deg);

class tSimTracker
{
public:
    tSimTracker(std::shared_ptr<tSimRadar> radar, int stream);
    ~tSimTracker();

    // The tracker of a radar stream, created on first use; it lives as long
    // as the process, as the radar does.
    static std::shared_ptr<tSimTracker> For(const std::shared_ptr<tSimRadar>& radar, int stream);

    // A session that attaches gets every state report; the revolution thread
    // runs while at least one session is attached.
    void Attach(tTrackingSession* session);
    void Detach(tTrackingSession* session);

    // Requests. Settings take effect at once and are reported to every
    // session; acquisitions are worked at the next revolution.
    bool Acquire(uint32_t clientID, uint32_t range_m, uint16_t bearing_deg, eBearingReference type);
    bool AcquireById(uint32_t serverID, uint32_t clientID);
    bool Cancel(uint32_t serverID);
    bool CancelAll();
    bool SetDangerDistance(uint32_t distance_m);
    bool SetDangerTime(uint32_t time_s);
    bool SetTrackingZone(uint8_t zone, const tTTrackingZone& setup);
    bool SetTrackingZonesEnabled(bool enable);
    bool SetFilteredTargetsEnable(bool enable);
    bool SetMinInputRange_dm(uint32_t range_dm);
    bool SetMaxInputRange_dm(uint32_t range_dm);
    bool SetTargetAdjustments(uint8_t adjustments);
    bool SetOwnVesselNavigation(eSpeedType speedType, uint32_t speed_dmps, eDirectionType directionType,
                                uint32_t direction_ddeg, eMagVar magVarType, int32_t magVar_ddeg);
    bool SetN2KOverEthernetPriority(uint8_t priority);

    // Reports for one session (queries).
    void QueryState(tTrackingSession& session, std::initializer_list<tTTReportKind> kinds);
    void QueryTargets(tTrackingSession& session);

private:
    struct tTrack
    {
        int32_t serverID = 0;
        uint32_t clientID = 0;
        int echoId = 0;
        uint8_t sources = 0;
        uint32_t scans = 0;       // revolutions since acquisition
        tTarget last{};           // latest report
    };
    struct tPlot                  // an echo the tracker sees, tracked or not
    {
        int32_t serverID = 0;
        uint32_t seen = 0;        // revolutions seen
    };
    struct tPendingAcquire
    {
        bool byId = false;
        uint32_t serverID = 0;
        uint32_t clientID = 0;
        uint32_t range_m = 0;
        uint16_t bearing_deg = 0;
        eBearingReference type = EBearingVessel;
    };
    struct tView                  // one echo at this revolution, as the tracker reports it
    {
        const QRVSim::Echo* echo = nullptr;
        bool visible = false;
        uint32_t lostState = 0;   // why it is not visible
        double range_m = 0, bearingRel_deg = 0, bearingTrue_deg = 0;
        double course_deg = 0, speed_mps = 0;
        tTTMotion motion;
        bool dangerous = false, interesting = false;
    };

    void Revolution(double now);
    void CatchUp(double now); // the scene to radar time `now`, own-motion changes included
    tView ViewOf(const QRVSim::Echo& echo, const tRadarState& radar) const;
    tTarget Record(const tTrack& track, const tView* view, uint32_t state) const;
    tTTReport StateReport(tTTReportKind kind) const;
    void Broadcast(const tTTReport& report);
    void BroadcastState(std::initializer_list<tTTReportKind> kinds);
    uint32_t AcquirePoint(const tPendingAcquire& request, const std::vector<tView>& views, const tRadarState& radar,
                          int& echoId) const;
    void EndTrack(std::map<int32_t, tTrack>::iterator it, uint32_t state, std::vector<tTarget>& out);
    bool Active(eFeature feature) const;

    const std::shared_ptr<tSimRadar> m_Radar;
    const int m_Stream;

    // Tracker state, under m_Mutex.
    mutable std::mutex m_Mutex;
    QRVSim::SimScene m_Scene;
    double m_SceneTime = 0;       // radar time the scene has been advanced to
    std::size_t m_MotionApplied = 0; // own-motion changes of the radar the scene has taken
    tTTSettings m_Settings;
    tTTNavigation m_Navigation;
    std::map<int32_t, tTrack> m_Tracks;   // live tracks by server ID
    std::map<int, tPlot> m_Plots;         // echoes seen, by scene echo id
    std::set<int> m_InZone[kMaxTrackingZones];
    std::vector<tPendingAcquire> m_Pending;
    std::vector<tTTFilteredTargetRecord> m_Ended; // tracks ended since the last snapshot
    int32_t m_NextId = 1;
    uint32_t m_Scan = 0;

    std::mutex m_SessionsMutex;
    std::vector<tTrackingSession*> m_Sessions;

    // Revolution thread; runs while sessions are attached.
    std::mutex m_ThreadMutex;
    std::condition_variable m_Wake;
    uint64_t m_Generation = 0;
    std::thread m_Thread;
};

// One tracking client's link to a tracker: its observers, and while connected
// its tracker and report thread.
class tTrackingSession : public std::enable_shared_from_this<tTrackingSession>
{
public:
    tTrackingSession() = default;
    ~tTrackingSession();

    eClientError Connect(const char* serial, uint32_t instance);
    bool Disconnect();
    bool IsConnected() const;

    // The connected tracker, or null.
    std::shared_ptr<tSimTracker> Tracker() const;

    void Enqueue(tTTReport report);

    tObserverList<iTargetTrackingStateObserver> m_State;
    tObserverList<iTargetTrackingObserver> m_Targets;

private:
    void Run(uint64_t generation);
    void Dispatch(const tTTReport& report);

    mutable std::mutex m_ConnectionMutex;
    std::shared_ptr<tSimTracker> m_Tracker;
    // A disconnection under way: the tracker is still held, so a new
    // connection waits until this one has left it.
    bool m_Disconnecting = false;

    tReportQueue<tTTReport> m_Reports;
};

} // namespace Internal
} // namespace RadarSDK
} // namespace Vesmar
