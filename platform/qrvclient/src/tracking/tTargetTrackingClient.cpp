// Target-tracking client: requests go to the stream's simulated tracker; the
// session's report thread hands the tracker's reports to the observers.
#include "TrackingSim.h"
#include "../RequestLog.h"

namespace Vesmar {
namespace RadarSDK {
namespace Internal {

// While a connection is open its report thread holds a reference to the session, so the last
// reference normally goes after a Disconnect and this call then returns false at once. It may run
// on the report thread itself, when that thread is the last to let go.
tTrackingSession::~tTrackingSession()
{
    Disconnect();
}

// Checks run in a fixed order under the lock: an existing connection gives EBusy, then a fault set
// by the scenario is returned even for a serial that does not exist, then the radar and stream are
// looked up. A null serial asks the scenario about an empty string and otherwise ends in
// EUnknownRadar. With two streams, instances 0 and 1 pass and 2 is refused.
eClientError tTrackingSession::Connect(const char* serial, uint32_t instance)
{
    tWorld& world = tWorld::Instance();
    std::shared_ptr<tSimTracker> tracker;
    {
        std::lock_guard<std::mutex> lock(m_ConnectionMutex);
        if (m_Tracker)
            return EBusy;
        const int fault = world.Scenario().TrackingConnectResult(serial ? serial : "");
        if (fault != 0)
            return static_cast<eClientError>(fault);
        const std::shared_ptr<tSimRadar> radar = serial ? world.FindRadar(serial) : nullptr;
        if (!radar || instance >= static_cast<uint32_t>(radar->Streams()))
            return EUnknownRadar;
        tracker = tSimTracker::For(radar, static_cast<int>(instance));
        // The thread keeps its session alive: it may outlive a Disconnect
        // made from inside one of its own callbacks.
        m_Reports.Start([self = shared_from_this()](uint64_t generation) { self->Run(generation); });
        // Set last, after the report thread has been started, so a connected session already has a
        // thread to deliver what Attach queues. An exception on the way here leaves the session
        // unconnected.
        m_Tracker = tracker;
    }
    // Outside the connection lock: attaching queues the tracker's state
    // reports, which a radar sends to every client that joins.
    tracker->Attach(this);
    return EOK;
}

// Works in three steps: claim the disconnection under the lock, leave the tracker without it, then
// clear the state under it again. The first caller wins; a second one gets false at once and does
// not wait for the first to finish.
bool tTrackingSession::Disconnect()
{
    std::shared_ptr<tSimTracker> tracker;
    std::thread reports;
    {
        std::lock_guard<std::mutex> lock(m_ConnectionMutex);
        if (!m_Tracker || m_Disconnecting)
            return false;
        // From here until the tracker is released m_Tracker stays set, so IsConnected still says
        // true and Connect answers EBusy.
        m_Disconnecting = true;
        tracker = m_Tracker;
        // This connection's report thread only: a connection made again while
        // this one is let go keeps its own (as the image client does).
        reports = m_Reports.Retire();
    }
    // Called without the connection lock, so that IsConnected and Tracker do not block while the
    // tracker lets this session go.
    tracker->Detach(this);
    {
        std::lock_guard<std::mutex> lock(m_ConnectionMutex);
        m_Tracker.reset();
        m_Disconnecting = false;
    }
    // Joining under the lock could deadlock: the report thread may be inside a callback that calls
    // IsConnected and waits for the same mutex. When a callback made this call, the current thread
    // is the report thread, which cannot join itself.
    JoinUnlessSelf(reports);
    return true;
}

bool tTrackingSession::IsConnected() const
{
    std::lock_guard<std::mutex> lock(m_ConnectionMutex);
    return m_Tracker != nullptr;
}

// Returns a copy of the pointer, so a caller keeps the tracker alive through its request even if
// another thread disconnects in the meantime.
std::shared_ptr<tSimTracker> tTrackingSession::Tracker() const
{
    std::lock_guard<std::mutex> lock(m_ConnectionMutex);
    return m_Tracker;
}

// Only queues the report. Observers run later on the report thread, so a slow one does not hold up
// the thread that produced the report.
void tTrackingSession::Enqueue(tTTReport report)
{
    m_Reports.Push(std::move(report));
}

// Body of one connection's report thread. The generation ties it to the connection it was started
// for, so after a reconnect an old thread ends here and leaves the new connection's reports to the
// new thread.
void tTrackingSession::Run(uint64_t generation)
{
    std::deque<tTTReport> batch;
    for (;;) {
        if (!m_Reports.Take(generation, batch))
            return;
        for (const tTTReport& r : batch) {
            // Asked again before each report because the previous callback may have disconnected.
            // If the third report of a batch of seven ends the connection, the remaining four are
            // dropped.
            if (!m_Reports.IsCurrent(generation))
                return;
            Dispatch(r);
        }
        batch.clear();
    }
}

// A state report carries a copy of the whole settings, and its kind picks the one part to hand
// over. The pointers given to observers lead into the queued report, which is destroyed when the
// batch is cleared, so an observer must copy what it wants to keep.
void tTrackingSession::Dispatch(const tTTReport& r)
{
    const tTTSettings& s = r.settings;
    switch (r.kind) {
    case TTInstall:
        m_State.ForEach([&](iTargetTrackingStateObserver* o) { o->UpdateInstall(&s.install); });
        break;
    case TTAlarmSetup:
        m_State.ForEach([&](iTargetTrackingStateObserver* o) { o->UpdateAlarmSetup(&s.alarm); });
        break;
    case TTProperties:
        m_State.ForEach([&](iTargetTrackingStateObserver* o) { o->UpdateTargetProperties(&s.properties); });
        break;
    case TTAlarmState:
        m_State.ForEach([&](iTargetTrackingStateObserver* o) { o->UpdateAlarmState(&s.alarmState); });
        break;
    case TTZonesEnabled:
        m_State.ForEach([&](iTargetTrackingStateObserver* o) { o->UpdateTrackingZonesEnabled(s.zonesEnabled); });
        break;
    case TTFilteredEnabled:
        m_State.ForEach([&](iTargetTrackingStateObserver* o) { o->UpdateFilteredTargetsEnabled(s.filteredEnabled); });
        break;
    case TTZones:
        m_State.ForEach(
            [&](iTargetTrackingStateObserver* o) { o->UpdateTrackingZones(kMaxTrackingZones, s.zones); });
        break;
    case TTTarget:
        m_Targets.ForEach([&](iTargetTrackingObserver* o) { o->UpdateTarget(&r.target); });
        break;
    case TTFiltered:
        // A snapshot goes to the state observers, although it is about targets. It is held by
        // shared pointer to const, so sessions can share one copy; a report without a snapshot is
        // dropped.
        if (r.filtered)
            m_State.ForEach([&](iTargetTrackingStateObserver* o) { o->UpdateFilteredTargets(*r.filtered); });
        break;
    }
}

} // namespace Internal

using namespace Internal;

namespace {
// Runs a request against the connected tracker, or returns false without running it when there is
// none. The local pointer keeps the tracker alive until the request returns.
template <typename F> bool WithTracker(const std::shared_ptr<tTrackingSession>& session, F&& request)
{
    const std::shared_ptr<tSimTracker> tracker = session->Tracker();
    return tracker ? request(*tracker) : false;
}
} // namespace

// The session has to be owned by a shared_ptr from the start, because Connect calls
// shared_from_this for the report thread.
tTargetTrackingClient::tTargetTrackingClient() : m_Session(std::make_shared<tTrackingSession>()) {}

tTargetTrackingClient::~tTargetTrackingClient()
{
    // Releasing m_Session alone would not end the connection, as the report thread holds its own
    // reference to the session.
    m_Session->Disconnect();
}

eClientError tTargetTrackingClient::Connect(const char* serial, uint32_t instance)
{
    return m_Session->Connect(serial, instance);
}
bool tTargetTrackingClient::Disconnect() { return m_Session->Disconnect(); }
bool tTargetTrackingClient::IsConnected() const { return m_Session->IsConnected(); }

// The observer lists belong to the session, not to a connection, so observers can be added before
// Connect and stay through a reconnect. One added after Connect may miss the reports sent on
// joining and can ask for them with QueryAll.
bool tTargetTrackingClient::AddStateObserver(iTargetTrackingStateObserver* o) { return m_Session->m_State.Add(o); }
bool tTargetTrackingClient::RemoveStateObserver(iTargetTrackingStateObserver* o)
{
    return m_Session->m_State.Remove(o);
}
bool tTargetTrackingClient::AddTargetTrackingObserver(iTargetTrackingObserver* o) { return m_Session->m_Targets.Add(o); }
bool tTargetTrackingClient::RemoveTargetTrackingObserver(iTargetTrackingObserver* o)
{
    return m_Session->m_Targets.Remove(o);
}

namespace {

// The tracker's requests go to the same log as the radar's, named "TT." and
// the method ("TT.SetDangerDistance(20000)"), so that both clients' QueryAll
// stay apart.
template <typename... Args> void LogRequest(const Internal::tTrackingSession& session, const char* name, Args... args)
{
    // A request made while unconnected leaves no trace in the log. One that the tracker refuses
    // does appear, since logging comes before the call.
    if (session.IsConnected())
        Internal::AppendRequest((std::string("TT.") + name).c_str(), args...);
}

} // namespace

// The result says whether the request was taken, not whether a target was acquired: the tracker
// works it at its next revolution and the outcome arrives through UpdateTarget.
bool tTargetTrackingClient::Acquire(uint32_t clientID, uint32_t range_m, uint16_t bearing_deg,
                                    eBearingReference bearingType)
{
    LogRequest(*m_Session, "Acquire", clientID, range_m, bearing_deg, static_cast<uint32_t>(bearingType));
    return WithTracker(m_Session, [&](tSimTracker& t) { return t.Acquire(clientID, range_m, bearing_deg, bearingType); });
}
// Takes the server ID first, where the other overload starts with the client ID. Both are logged
// as "Acquire" and differ there by their argument count, two against four.
bool tTargetTrackingClient::Acquire(uint32_t serverID, uint32_t clientID)
{
    LogRequest(*m_Session, "Acquire", serverID, clientID);
    return WithTracker(m_Session, [&](tSimTracker& t) { return t.AcquireById(serverID, clientID); });
}
bool tTargetTrackingClient::Cancel(uint32_t serverID)
{
    LogRequest(*m_Session, "Cancel", serverID);
    return WithTracker(m_Session, [&](tSimTracker& t) { return t.Cancel(serverID); });
}
bool tTargetTrackingClient::CancelAll()
{
    LogRequest(*m_Session, "CancelAll");
    return WithTracker(m_Session, [&](tSimTracker& t) { return t.CancelAll(); });
}

bool tTargetTrackingClient::QueryAll()
{
    LogRequest(*m_Session, "QueryAll");
    return WithTracker(m_Session, [&](tSimTracker& t) {
        // Queues the state reports ahead of the targets, for this session alone; other clients of
        // the tracker see nothing of a query.
        t.QueryState(*m_Session, {TTInstall, TTAlarmSetup, TTProperties, TTAlarmState, TTZonesEnabled,
                                  TTFilteredEnabled, TTZones});
        t.QueryTargets(*m_Session);
        return true;
    });
}
bool tTargetTrackingClient::QueryAlarmSetup()
{
    LogRequest(*m_Session, "QueryAlarmSetup");
    return WithTracker(m_Session, [&](tSimTracker& t) {
        t.QueryState(*m_Session, {TTAlarmSetup});
        return true;
    });
}
bool tTargetTrackingClient::QueryAllTargets()
{
    LogRequest(*m_Session, "QueryAllTargets");
    return WithTracker(m_Session, [&](tSimTracker& t) {
        t.QueryTargets(*m_Session);
        return true;
    });
}
bool tTargetTrackingClient::QueryInstall()
{
    LogRequest(*m_Session, "QueryInstall");
    return WithTracker(m_Session, [&](tSimTracker& t) {
        t.QueryState(*m_Session, {TTInstall});
        return true;
    });
}

bool tTargetTrackingClient::SetDangerDistance(uint32_t distance_m)
{
    LogRequest(*m_Session, "SetDangerDistance", distance_m);
    return WithTracker(m_Session, [&](tSimTracker& t) { return t.SetDangerDistance(distance_m); });
}
bool tTargetTrackingClient::SetDangerTime(uint32_t time_s)
{
    LogRequest(*m_Session, "SetDangerTime", time_s);
    return WithTracker(m_Session, [&](tSimTracker& t) { return t.SetDangerTime(time_s); });
}
bool tTargetTrackingClient::SetTrackingZone(uint8_t zone, const tTTrackingZone& setup)
{
    LogRequest(*m_Session, "SetTrackingZone", zone, setup.autoAcquire, setup.alarmsEnabled, setup.alarmTypes, setup.rangeStart_m, setup.rangeEnd_m, setup.bearingType, setup.bearing_ddeg, setup.width_ddeg);
    return WithTracker(m_Session, [&](tSimTracker& t) { return t.SetTrackingZone(zone, setup); });
}
bool tTargetTrackingClient::SetTrackingZonesEnabled(bool enable)
{
    LogRequest(*m_Session, "SetTrackingZonesEnabled", enable);
    return WithTracker(m_Session, [&](tSimTracker& t) { return t.SetTrackingZonesEnabled(enable); });
}
bool tTargetTrackingClient::SetFilteredTargetsEnable(bool enable)
{
    LogRequest(*m_Session, "SetFilteredTargetsEnable", enable);
    return WithTracker(m_Session, [&](tSimTracker& t) { return t.SetFilteredTargetsEnable(enable); });
}
// Input ranges are in decimetres, unlike the danger distance, which is in metres: 500 here means
// 50 m.
bool tTargetTrackingClient::SetMinInputRange_dm(uint32_t range_dm)
{
    LogRequest(*m_Session, "SetMinInputRange_dm", range_dm);
    return WithTracker(m_Session, [&](tSimTracker& t) { return t.SetMinInputRange_dm(range_dm); });
}
bool tTargetTrackingClient::SetMaxInputRange_dm(uint32_t range_dm)
{
    LogRequest(*m_Session, "SetMaxInputRange_dm", range_dm);
    return WithTracker(m_Session, [&](tSimTracker& t) { return t.SetMaxInputRange_dm(range_dm); });
}
bool tTargetTrackingClient::SetTargetAdjustments(tTTargetAdjustments adjustments)
{
    LogRequest(*m_Session, "SetTargetAdjustments", adjustments.Bits());
    return WithTracker(m_Session, [&](tSimTracker& t) { return t.SetTargetAdjustments(adjustments.Bits()); });
}
// Speed is in tenths of a metre per second and angles are in tenths of a degree, so 51 and 905
// mean 5.1 m/s and 90.5 degrees. The variation is signed.
bool tTargetTrackingClient::SetOwnVesselNavigation(eSpeedType speedType, uint32_t speed_dmps,
                                                   eDirectionType directionType, uint32_t direction_ddeg,
                                                   eMagVar magVarType, int32_t magVar_ddeg)
{
    LogRequest(*m_Session, "SetOwnVesselNavigation", static_cast<uint32_t>(speedType), speed_dmps, static_cast<uint32_t>(directionType), direction_ddeg, static_cast<uint32_t>(magVarType), magVar_ddeg);
    return WithTracker(m_Session, [&](tSimTracker& t) {
        return t.SetOwnVesselNavigation(speedType, speed_dmps, directionType, direction_ddeg, magVarType, magVar_ddeg);
    });
}
bool tTargetTrackingClient::SetN2KOverEthernetPriority(uint8_t priority)
{
    LogRequest(*m_Session, "SetN2KOverEthernetPriority", priority);
    return WithTracker(m_Session, [&](tSimTracker& t) { return t.SetN2KOverEthernetPriority(priority); });
}

} // namespace RadarSDK
} // namespace Vesmar
