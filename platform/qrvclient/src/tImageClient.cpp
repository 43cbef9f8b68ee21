// Image client: requests change the simulated radar's state; the session's
// report thread answers with the reports that carry it.
#include "RequestLog.h"
#include "SimWorld.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace Vesmar {
namespace RadarSDK {
namespace Internal {

// Disconnect just returns false when there is no connection, so this also suits a session that was
// closed before or never opened.
tImageSession::~tImageSession()
{
    Disconnect();
}

// Checks and claims the connection under m_ConnectionMutex, then joins the radar and its stream
// outside it. m_Radar is what marks the session as taken, so a second Connect gets EBusy until
// Disconnect has reset it. On an error return nothing has been started or stored.
eClientError tImageSession::Connect(const char* serial, uint32_t instance)
{
    tWorld& world = tWorld::Instance();
    std::shared_ptr<tSimRadar> radar;
    int stream = 0;
    {
        std::lock_guard<std::mutex> lock(m_ConnectionMutex);
        if (m_Radar)
            return EBusy;
        // Asked before the radar is looked up, so a non-zero result wins over EUnknownRadar. A
        // null serial is asked for as an empty string and then finds no radar.
        const int fault = world.Scenario().ImageConnectResult(serial ? serial : "");
        if (fault != 0)
            return static_cast<eClientError>(fault);
        radar = serial ? world.FindRadar(serial) : nullptr;
        // Streams count from 0: a radar with two streams accepts instance 0 and 1.
        if (!radar || instance >= static_cast<uint32_t>(radar->Streams()))
            return EUnknownRadar;
        stream = static_cast<int>(instance);
        // Filled before the report thread starts and before Connect returns, so the feature table
        // does not have to wait for the first feature report.
        m_Features.SetAll(radar->Snapshot().features);
        // The thread gets its own shared pointer to the radar, which keeps the radar alive until
        // Run returns, even after m_Radar is reset. The generation tells Run which connection it
        // belongs to.
        m_Reports.Start([this, radar, stream](uint64_t generation) { Run(radar, stream, generation); });
        m_Radar = radar;
        m_Stream = stream;
    }
    // Outside the connection lock: a spoke callback of another client of this
    // stream may be making requests on this client meanwhile.
    radar->Kick(world.Clock().Now());
    // Attached and subscribed last, when the report thread is already there to take what the radar
    // enqueues.
    radar->Attach(this);
    radar->Stream(stream).Subscribe(this);
    return EOK;
}

// Works in three steps: mark the session and take its thread under the lock, leave the stream and
// the radar without the lock, then clear the session under the lock again. The thread is joined at
// the very end. Returns false if there was no connection or another call is already ending it;
// that second caller does not wait for the first.
bool tImageSession::Disconnect()
{
    std::shared_ptr<tSimRadar> radar;
    int stream = 0;
    std::thread reports;
    {
        std::lock_guard<std::mutex> lock(m_ConnectionMutex);
        if (!m_Radar || m_Disconnecting)
            return false;
        // Keeps a concurrent Disconnect out while the lock is released, though m_Radar is still
        // set.
        m_Disconnecting = true;
        radar = m_Radar;
        stream = m_Stream;
        // This connection's report thread, and never a later connection's:
        // a client that disconnects from a report callback while its owner
        // connects again must not stop (or wait for) the new thread.
        reports = m_Reports.Retire();
    }
    // The client stays connected (Connect says busy) until it has left the
    // radar and its stream: else a new connection's subscription made
    // meanwhile would be the one removed here.
    radar->Stream(stream).Unsubscribe(this);
    // Uses the local pointer, so no lock on the session is needed to reach the radar here.
    radar->Detach(this);
    {
        std::lock_guard<std::mutex> lock(m_ConnectionMutex);
        m_Radar.reset();
        m_Disconnecting = false;
        m_Features.Clear();
    }
    // Outside every lock: the thread may be in a callback that wants one of
    // them (or be the caller itself, which then ends on its own).
    JoinUnlessSelf(reports);
    return true;
}

// Stays true while a Disconnect is under way, up to the moment m_Radar is reset.
bool tImageSession::IsConnected() const
{
    std::lock_guard<std::mutex> lock(m_ConnectionMutex);
    return m_Radar != nullptr;
}

// Only queues; the observers are called later, from Run. It does not take m_ConnectionMutex, which
// is why Query can call it with that mutex held.
void tImageSession::Enqueue(const tReport& report)
{
    m_Reports.Push(report);
}

// Queues the kinds in the order given and returns at once; true means queued, not delivered. The
// lock is held over the whole list, so Disconnect cannot retire the queue halfway through.
bool tImageSession::Query(std::initializer_list<tReportKind> kinds)
{
    std::lock_guard<std::mutex> lock(m_ConnectionMutex);
    if (!m_Radar)
        return false;
    for (tReportKind k : kinds)
        if (k == RGuardAlarm) {
            // One report per guard zone: the third value is the zone, which Dispatch reads as r.a.
            // The -1 stands where a setup report has its stream.
            Enqueue({RGuardAlarm, -1, 0});
            Enqueue({RGuardAlarm, -1, 1});
        } else {
            Enqueue({k});
        }
    return true;
}

bool tImageSession::QueryFeatures()
{
    std::lock_guard<std::mutex> lock(m_ConnectionMutex);
    if (!m_Radar)
        return false;
    // Feature numbers start at 1 and include kFeatureCount, the same range that Dispatch accepts.
    for (uint32_t f = 1; f <= kFeatureCount; ++f)
        Enqueue({RFeature, -1, f});
    return true;
}

// Runs the observers on the calling thread, not on the report thread. The pointer refers to the
// caller's spoke, so an observer that needs the data later must copy it.
void tImageSession::DeliverSpoke(const Spoke::t9174Spoke& spoke)
{
    m_Spokes.ForEach([&](iImageClientSpokeObserver* o) { o->UpdateSpoke(&spoke); });
}

// Body of one connection's report thread. It sleeps until reports arrive or the next tick is due,
// lets the radar tick once per simulated second, and hands the batch to the observers in order. It
// ends as soon as its generation is no longer the current one.
void tImageSession::Run(std::shared_ptr<tSimRadar> radar, int stream, uint64_t generation)
{
    const tSimClock& clock = radar->World().Clock();
    // The real time that one simulated second takes, so the tick rate follows the speed of the
    // clock.
    const auto period = clock.RealFor(1.0);
    auto nextTick = std::chrono::steady_clock::now();
    std::deque<tReport> batch;
    for (;;) {
        bool tick = false;
        // False means this connection was retired. A wake-up for new reports can come before
        // nextTick, hence the separate time check below.
        if (!m_Reports.TakeUntil(generation, nextTick, batch))
            return;
        const auto now = std::chrono::steady_clock::now();
        if (now >= nextTick) {
            tick = true;
            nextTick += period;
            // After a delay the missed ticks are dropped. With a period of 1 s, a tick due at 10.0
            // but handled at 12.5 moves to 11.0, which is past, and so to 13.5.
            if (nextTick < now)
                nextTick = now + period;
        }
        if (tick) {
            const double sim = clock.Now();
            // Kicks before Tick and with the same time, so Tick already finds the watchdog served.
            if (m_AutoWatchdog)
                radar->Kick(sim);
            radar->Tick(sim);
            // Goes behind the queued reports, so observers get the mode at least once per
            // simulated second even if nobody asks for it.
            batch.push_back({RMode});
        }
        for (const tReport& r : batch) {
            // Tested before each report, because an observer may disconnect from inside its
            // callback; the rest of the batch is then dropped.
            if (!m_Reports.IsCurrent(generation))
                return;
            Dispatch(*radar, stream, r);
        }
        batch.clear();
    }
}

// Turns one queued report into observer calls. Most reports carry only their kind, and the values
// come from a snapshot taken now, so two quick changes may give two reports with the same, newest
// state. The pointers handed out lead into this local copy or other locals and are good for the
// duration of the callback only.
void tImageSession::Dispatch(tSimRadar& radar, int stream, const tReport& r)
{
    const tRadarState s = radar.Snapshot();
    switch (r.kind) {
    case RMode:
        m_State.ForEach([&](iImageClientStateObserver* o) { o->UpdateMode(&s.mode); });
        break;
    case RSetup:
        // The setup is kept per stream, so the observers get that of the stream this session is
        // connected to.
        m_State.ForEach([&](iImageClientStateObserver* o) { o->UpdateSetup(&s.setup[stream]); });
        break;
    case RSetupExtended: {
        // Copied because the rotation speed is worked out here rather than stored: 24 rpm is
        // reported as 240 tenths, and as 0 in any state but transmit.
        tSetupExtended ext = s.ext;
        ext.rotationSpeed_drpm =
            s.mode.state == EScannerTransmit ? static_cast<uint16_t>(radar.EffectiveRpm(s) * 10u) : 0;
        m_State.ForEach([&](iImageClientStateObserver* o) { o->UpdateSetupExtended(&ext, s.extLevel); });
        break;
    }
    case RProperties:
        m_State.ForEach([&](iImageClientStateObserver* o) { o->UpdateProperties(&s.props); });
        break;
    case RLed:
        m_State.ForEach([&](iImageClientStateObserver* o) { o->UpdateLedConfiguration(s.led); });
        break;
    case RGuardAlarm:
        // Guards the index into the alarms of the two zones; any other number is dropped silently.
        if (r.a < 2)
            m_State.ForEach([&](iImageClientStateObserver* o) { o->UpdateGuardZoneAlarm(&s.alarms[r.a]); });
        break;
    case RRadarError: {
        // Unlike the other state reports this one describes an event, so its values travel in the
        // report and not in the snapshot.
        const tRadarError e{r.a, r.b, r.c};
        m_State.ForEach([&](iImageClientStateObserver* o) { o->UpdateRadarError(&e); });
        break;
    }
    case RActiveErrors: {
        // Gives observers a valid pointer even when the count is 0, since data() of an empty
        // vector may be null. The count is capped at kMaxActiveErrors before it is narrowed to 8
        // bits.
        const uint32_t none = 0;
        const uint8_t count = static_cast<uint8_t>(std::min<std::size_t>(s.activeErrors.size(), kMaxActiveErrors));
        const uint32_t* list = count ? s.activeErrors.data() : &none;
        m_State.ForEach([&](iImageClientStateObserver* o) { o->UpdateActiveErrors(count, list); });
        break;
    }
    case RAdvanced:
        m_State.ForEach([&](iImageClientStateObserver* o) { o->UpdateAdvancedState(&s.adv); });
        break;
    case RReplayList: {
        std::vector<tReplayListEntry> entries;
        for (const tRecording& rec : radar.Recordings()) {
            tReplayListEntry e{};
            // Copies one character less than the array holds; as the entry starts zeroed, a long
            // name is cut but still ends in a NUL.
            std::strncpy(e.name, rec.name.c_str(), sizeof(e.name) - 1);
            e.size_kB = rec.size_kB;
            e.duration_s = rec.duration_s;
            // Assumes 24 turns a minute: 90 s gives 90 * 24 / 60 = 36. Multiplying first keeps the
            // part minutes, and the test keeps a negative duration from becoming a huge unsigned
            // number.
            e.revolutions = rec.duration_s > 0 ? static_cast<uint32_t>(rec.duration_s) * 24u / 60u : 0u;
            entries.push_back(e);
        }
        // A zeroed entry to point at when there are no recordings, as with the error list above.
        const tReplayListEntry none{};
        const uint32_t count = static_cast<uint32_t>(entries.size());
        const tReplayListEntry* list = count ? entries.data() : &none;
        m_State.ForEach([&](iImageClientStateObserver* o) { o->UpdateReplayList(count, list); });
        break;
    }
    case RReplayStatus:
        m_State.ForEach([&](iImageClientStateObserver* o) { o->UpdateReplayStatus(&s.replay); });
        break;
    case RPerfMon:
        m_State.ForEach([&](iImageClientStateObserver* o) { o->UpdatePerformanceMonitorState(&s.pm); });
        break;
    case RSafety:
        m_State.ForEach([&](iImageClientStateObserver* o) { o->UpdateSafetyFlags(s.safety); });
        break;
    case RAntenna:
        m_Installation.ForEach([&](iImageClientInstallationObserver* o) { o->UpdateAntennaConfiguration(&s.antenna); });
        break;
    case RPosition:
        m_Installation.ForEach([&](iImageClientInstallationObserver* o) { o->UpdatePositionConfiguration(&s.position); });
        break;
    case RPulse:
        m_Installation.ForEach([&](iImageClientInstallationObserver* o) { o->UpdatePulseConfiguration(&s.pulse); });
        break;
    case RBlanking: {
        // The lower of the two limits, so observers are not told of more sectors than the radar
        // has or the array holds.
        const uint8_t count =
            static_cast<uint8_t>(std::min<int>(kMaxBlankingSectors, s.features[EFeatureBlankSectors].value8));
        m_Installation.ForEach([&](iImageClientInstallationObserver* o) { o->UpdateBlankingConfiguration(count, s.sectors); });
        break;
    }
    case RHSCraft:
        m_Installation.ForEach([&](iImageClientInstallationObserver* o) { o->UpdateHSCraftConfiguration(&s.hs); });
        break;
    case RSRT:
        m_Installation.ForEach([&](iImageClientInstallationObserver* o) { o->UpdateSRTConfiguration(s.srt); });
        break;
    case RFeature:
        // Rejects 0 as well, because feature numbers start at 1.
        if (r.a >= 1 && r.a <= kFeatureCount) {
            // The table is updated before the observers run, as they receive only the feature's
            // number and must look up the value.
            m_Features.Set(r.a, s.features[r.a]);
            m_Features.Observers().ForEach([&](iFeatureObserver* o) { o->UpdateFeature(static_cast<eFeature>(r.a)); });
        }
        break;
    // Has no observer call of its own; the case is here so that the kind is handled explicitly.
    case RTick:
        break;
    }
}

namespace {

// Applies a request to the connected radar; `change(state, stream)` returns
// false for a request the library refuses (bad parameter).
template <typename F>
bool Request(tImageSession& session, std::initializer_list<tReportKind> kinds, F&& change)
{
    // The path most setters take. WithRadar supplies the radar and stream, and Change runs the
    // caller's function on the radar's state and gets the list of reports that show the result. A
    // function that returns true without altering anything counts as accepted, which is how
    // requests for unsupported features are answered.
    return session.WithRadar([&](tSimRadar& radar, int stream) {
        std::vector<tReport> reports;
        // Only the setup belongs to one stream and is tagged with it; the other kinds describe the
        // whole radar and get -1.
        for (tReportKind k : kinds)
            reports.push_back({k, k == RSetup ? stream : -1});
        return radar.Change([&](tRadarState& s) { return change(s, stream, radar); }, reports);
    });
}


// Writes to the request log only while connected. The test is separate from the request that
// follows, which looks for the connection again by itself.
template <typename... Args> void LogRequest(tImageSession& session, const char* name, Args... args)
{
    if (session.IsConnected())
        AppendRequest(name, args...);
}

// Needs lo <= hi; if they were crossed, hi would win. The three arguments must share one type, so
// callers with mixed types name T themselves.
template <typename T> T Clamp(T v, T lo, T hi) { return std::min(std::max(v, lo), hi); }

// A level above the feature's maximum is lowered to it rather than refused: with a maximum of 3, a
// request for 9 stores 3.
uint8_t ClampLevel(const tRadarState& s, eFeature f, uint8_t level)
{
    return std::min(level, s.features[f].levels.maxLevel);
}

bool Supported(const tRadarState& s, eFeature f)
{
    return s.features[f].state != EFeatureNotSupported;
}

} // namespace

} // namespace Internal

using namespace Internal;

// The session works on the table inside m_Features, so feature reports show up in the client's
// feature manager. m_Features has to be initialised before m_Session, because Table() is called on
// it here.
tImageClient::tImageClient() : m_Session(std::make_shared<tImageSession>(m_Features.Table())) {}

tImageClient::~tImageClient()
{
    // Called explicitly because the session is shared: if someone else still holds it, releasing
    // the pointer alone would leave the connection open.
    m_Session->Disconnect();
}

eClientError tImageClient::Connect(const char* serial, uint32_t instance) { return m_Session->Connect(serial, instance); }
bool tImageClient::Disconnect() { return m_Session->Disconnect(); }
bool tImageClient::IsConnected() const { return m_Session->IsConnected(); }

// The observer lists belong to the session and Disconnect leaves them alone, so observers can be
// added before Connect and stay registered over a reconnect.
bool tImageClient::AddStateObserver(iImageClientStateObserver* o) { return m_Session->m_State.Add(o); }
bool tImageClient::RemoveStateObserver(iImageClientStateObserver* o) { return m_Session->m_State.Remove(o); }
bool tImageClient::AddSpokeObserver(iImageClientSpokeObserver* o) { return m_Session->m_Spokes.Add(o); }
bool tImageClient::RemoveSpokeObserver(iImageClientSpokeObserver* o) { return m_Session->m_Spokes.Remove(o); }
bool tImageClient::AddInstallationObserver(iImageClientInstallationObserver* o) { return m_Session->m_Installation.Add(o); }
bool tImageClient::RemoveInstallationObserver(iImageClientInstallationObserver* o)
{
    return m_Session->m_Installation.Remove(o);
}

tFeatureManager& tImageClient::GetFeatureManager() { return m_Features; }

// Needs no connection: it sets a flag that Run reads at each tick, so it also holds for later
// connections.
bool tImageClient::SetAutoSendClientWatchdog(bool enable)
{
    m_Session->SetAutoWatchdog(enable);
    return true;
}

bool tImageClient::SendClientWatchdog()
{
    // Does by hand what Run does at each tick when the automatic watchdog is on.
    return m_Session->WithRadar([](tSimRadar& radar, int) {
        radar.Kick(radar.World().Clock().Now());
        return true;
    });
}

bool tImageClient::QueryAll()
{
    LogRequest(*m_Session, "QueryAll");
    // The features are queued by a second call that takes the lock anew. If the connection ends in
    // between, the result is false although the first reports were already queued.
    return m_Session->Query({RMode, RSetup, RSetupExtended, RProperties, RLed, RGuardAlarm, RRadarError, RActiveErrors,
                             RAdvanced, RReplayList, RReplayStatus, RPerfMon, RSafety, RAntenna, RPosition, RPulse,
                             RBlanking, RHSCraft, RSRT}) &&
           m_Session->QueryFeatures();
}
bool tImageClient::QueryMode() { LogRequest(*m_Session, "QueryMode"); return m_Session->Query({RMode}); }
bool tImageClient::QuerySetup() { LogRequest(*m_Session, "QuerySetup"); return m_Session->Query({RSetup}); }
bool tImageClient::QuerySetupExtended() { LogRequest(*m_Session, "QuerySetupExtended"); return m_Session->Query({RSetupExtended}); }
bool tImageClient::QueryProperties() { LogRequest(*m_Session, "QueryProperties"); return m_Session->Query({RProperties}); }
bool tImageClient::QueryConfiguration()
{
    LogRequest(*m_Session, "QueryConfiguration");
    // The LED level is listed with the installation settings here, but its report goes to the
    // state observers.
    return m_Session->Query({RAntenna, RPosition, RPulse, RBlanking, RHSCraft, RSRT, RLed});
}
bool tImageClient::QueryAdvancedSetup() { LogRequest(*m_Session, "QueryAdvancedSetup"); return m_Session->Query({RAdvanced, RSetupExtended}); }
bool tImageClient::QueryFeatures() { LogRequest(*m_Session, "QueryFeatures"); return m_Session->QueryFeatures(); }
bool tImageClient::QueryGuardZoneAlarms() { LogRequest(*m_Session, "QueryGuardZoneAlarms"); return m_Session->Query({RGuardAlarm}); }
bool tImageClient::QueryErrors() { LogRequest(*m_Session, "QueryErrors"); return m_Session->Query({RRadarError, RActiveErrors}); }
bool tImageClient::QueryPerformanceMonitor() { LogRequest(*m_Session, "QueryPerformanceMonitor"); return m_Session->Query({RPerfMon}); }
bool tImageClient::QuerySafetyFlags() { LogRequest(*m_Session, "QuerySafetyFlags"); return m_Session->Query({RSafety}); }
bool tImageClient::QueryLedConfiguration() { LogRequest(*m_Session, "QueryLedConfiguration"); return m_Session->Query({RLed}); }
bool tImageClient::QuerySRTConfiguration() { LogRequest(*m_Session, "QuerySRTConfiguration"); return m_Session->Query({RSRT}); }
bool tImageClient::QueryReplayList() { LogRequest(*m_Session, "QueryReplayList"); return m_Session->Query({RReplayList}); }
bool tImageClient::QueryReplayStatus() { LogRequest(*m_Session, "QueryReplayStatus"); return m_Session->Query({RReplayStatus}); }

// Power and transmit bypass Request: the radar has its own method for either, and its answer is
// returned unchanged.
bool tImageClient::SetPower(bool on)
{
    LogRequest(*m_Session, "SetPower", on);
    return m_Session->WithRadar([&](tSimRadar& r, int) { return r.SetPower(on); });
}
bool tImageClient::SetTransmit(bool on)
{
    LogRequest(*m_Session, "SetTransmit", on);
    return m_Session->WithRadar([&](tSimRadar& r, int) { return r.SetTransmit(on); });
}

bool tImageClient::SetRange(uint32_t range_m)
{
    LogRequest(*m_Session, "SetRange", range_m);
    return Request(*m_Session, {RSetup}, [&](tRadarState& s, int st, tSimRadar& r) {
        // Metres become decimetres, so 1852 is stored as 18520. Clamping to the model's range
        // comes first, which keeps a huge request from overflowing in the multiplication.
        s.setup[st].range_dm = Clamp(range_m, r.Model().minRange_m, r.Model().maxRange_m) * 10u;
        return true;
    });
}
bool tImageClient::SetUseMode(uint8_t useMode)
{
    LogRequest(*m_Session, "SetUseMode", useMode);
    return Request(*m_Session, {RSetup}, [&](tRadarState& s, int st, tSimRadar&) {
        // Refusing unknown modes first also bounds the shift below.
        if (useMode > EUseModeBirdPlus)
            return false;
        // The feature is a bit mask with one bit per mode: mode 3 needs bit value 8. A known mode
        // that this radar lacks is accepted but changes nothing.
        if (s.features[EFeatureUseModes].value32 & (1u << useMode))
            s.setup[st].useMode = useMode;
        return true;
    });
}
bool tImageClient::SetGain(uint32_t mode, uint8_t level)
{
    LogRequest(*m_Session, "SetGain", mode, level);
    return Request(*m_Session, {RSetup}, [&](tRadarState& s, int st, tSimRadar&) {
        if (mode > EGainAuto)
            return false;
        // The level is stored in automatic mode as well.
        s.setup[st].gainMode = mode;
        s.setup[st].gainLevel = level;
        return true;
    });
}
bool tImageClient::SetSeaClutter(uint32_t mode, uint8_t level)
{
    LogRequest(*m_Session, "SetSeaClutter", mode, level);
    // The sea level is held twice, in the stream's setup and in the extended setup of the whole
    // radar. Both are written, so both reports are sent.
    return Request(*m_Session, {RSetup, RSetupExtended}, [&](tRadarState& s, int st, tSimRadar&) {
        if (mode > EGainAutoOffshore)
            return false;
        s.setup[st].seaMode = mode;
        s.setup[st].seaLevel = level;
        s.ext.seaLevel = level;
        return true;
    });
}
// Changes only the parts whose bit is set in validity; the others keep their value and their
// arguments are ignored.
bool tImageClient::SetSeaClutter(uint32_t mode, uint8_t level, int8_t autoOffset, uint8_t validity)
{
    LogRequest(*m_Session, "SetSeaClutter", mode, level, autoOffset, validity);
    return Request(*m_Session, {RSetup, RSetupExtended}, [&](tRadarState& s, int st, tSimRadar&) {
        // The mode is judged only if it is marked valid, and before anything is written, so a
        // refused request leaves the state untouched.
        if ((validity & ESeaValidMode) && mode > EGainAuto)
            return false;
        if (validity & ESeaValidMode)
            s.setup[st].seaMode = mode;
        if (validity & ESeaValidLevel) {
            s.setup[st].seaLevel = level;
            s.ext.seaLevel = level;
        }
        if (validity & ESeaValidAutoOffset) {
            const auto& lim = s.features[EFeatureSeaAutoLimits].byteRange;
            // The offset is signed and is held within the limits the radar's feature gives, rather
            // than refused.
            s.ext.seaAutoOffset = Clamp<int8_t>(autoOffset, lim.autoMin, lim.autoMax);
        }
        return true;
    });
}
// Takes the full range of 0 to 255, with no limit from a feature; the same goes for SetFTC.
bool tImageClient::SetRain(uint8_t level)
{
    LogRequest(*m_Session, "SetRain", level);
    return Request(*m_Session, {RSetup}, [&](tRadarState& s, int st, tSimRadar&) {
        s.setup[st].rainLevel = level;
        return true;
    });
}
bool tImageClient::SetFTC(uint8_t level)
{
    LogRequest(*m_Session, "SetFTC", level);
    return Request(*m_Session, {RSetup}, [&](tRadarState& s, int st, tSimRadar&) {
        s.setup[st].ftcLevel = level;
        return true;
    });
}
bool tImageClient::SetSideLobe(uint32_t mode, uint8_t level)
{
    LogRequest(*m_Session, "SetSideLobe", mode, level);
    // Side lobe settings are part of the extended setup, so they apply to the radar as a whole and
    // the stream goes unused.
    return Request(*m_Session, {RSetupExtended}, [&](tRadarState& s, int, tSimRadar&) {
        if (mode > EGainAuto)
            return false;
        s.ext.sideLobeMode = mode;
        s.ext.sideLobeLevel = level;
        return true;
    });
}
bool tImageClient::SetInterferenceReject(uint8_t level)
{
    LogRequest(*m_Session, "SetInterferenceReject", level);
    return Request(*m_Session, {RSetup}, [&](tRadarState& s, int st, tSimRadar&) {
        // Stored per stream, in contrast to the local interference rejection below, which is one
        // value for the radar.
        s.setup[st].interferenceRejection = ClampLevel(s, EFeatureInterferenceReject, level);
        return true;
    });
}
bool tImageClient::SetLocalIR(uint8_t level)
{
    LogRequest(*m_Session, "SetLocalIR", level);
    return Request(*m_Session, {RSetupExtended}, [&](tRadarState& s, int, tSimRadar&) {
        s.ext.localInterferenceRejection = ClampLevel(s, EFeatureLocalIR, level);
        return true;
    });
}
// Noise rejection and beam sharpening follow one pattern: cap the level at the feature's maximum
// and store it for the whole radar.
bool tImageClient::SetNoiseReject(uint8_t level)
{
    LogRequest(*m_Session, "SetNoiseReject", level);
    return Request(*m_Session, {RSetupExtended}, [&](tRadarState& s, int, tSimRadar&) {
        s.ext.noiseRejection = ClampLevel(s, EFeatureNoiseReject, level);
        return true;
    });
}
bool tImageClient::SetBeamSharpening(uint8_t level)
{
    LogRequest(*m_Session, "SetBeamSharpening", level);
    return Request(*m_Session, {RSetupExtended}, [&](tRadarState& s, int, tSimRadar&) {
        s.ext.beamSharpening = ClampLevel(s, EFeatureBeamSharpening, level);
        return true;
    });
}
// Boost and stretch are kept in the stream's setup, so another stream of the same radar keeps its
// own levels.
bool tImageClient::SetTargetBoost(uint8_t level)
{
    LogRequest(*m_Session, "SetTargetBoost", level);
    return Request(*m_Session, {RSetup}, [&](tRadarState& s, int st, tSimRadar&) {
        s.setup[st].targetBoost = ClampLevel(s, EFeatureTargetBoost, level);
        return true;
    });
}
bool tImageClient::SetTargetStretch(uint8_t level)
{
    LogRequest(*m_Session, "SetTargetStretch", level);
    return Request(*m_Session, {RSetup}, [&](tRadarState& s, int st, tSimRadar&) {
        s.setup[st].targetStretch = ClampLevel(s, EFeatureTargetStretch, level);
        return true;
    });
}
// The cast picks the uint8_t overload; a plain int would be ambiguous between the two. Logging is
// left to that overload, so the request appears once.
bool tImageClient::SetTargetStretch(bool on) { return SetTargetStretch(static_cast<uint8_t>(on ? 1 : 0)); }
bool tImageClient::SetSTCCurveType(uint8_t curve)
{
    LogRequest(*m_Session, "SetSTCCurveType", curve);
    return Request(*m_Session, {RSetupExtended}, [&](tRadarState& s, int, tSimRadar&) {
        s.ext.stcCurveType = ClampLevel(s, EFeatureSTCCurve, curve);
        return true;
    });
}
bool tImageClient::SetAntiClutterMode(bool on)
{
    LogRequest(*m_Session, "SetAntiClutterMode", on);
    return Request(*m_Session, {RSetupExtended}, [&](tRadarState& s, int, tSimRadar&) {
        // An unsupported feature leaves the state as it is, yet the request still succeeds.
        if (Supported(s, EFeatureAntiClutterMode))
            s.ext.antiClutter = on ? 1 : 0;
        return true;
    });
}
bool tImageClient::SetFastScanMode(uint8_t level)
{
    LogRequest(*m_Session, "SetFastScanMode", level);
    return Request(*m_Session, {RSetupExtended}, [&](tRadarState& s, int, tSimRadar&) {
        if (Supported(s, EFeatureFastScan))
            s.ext.fastScan = ClampLevel(s, EFeatureFastScan, level);
        return true;
    });
}
// Takes whole turns per minute, capped at 60. The extended setup report shows the effect through
// EffectiveRpm, and only while transmitting.
bool tImageClient::SetScannerRPM(uint16_t rpm)
{
    LogRequest(*m_Session, "SetScannerRPM", rpm);
    return Request(*m_Session, {RSetupExtended}, [&](tRadarState& s, int, tSimRadar&) {
        s.rpmSet = std::min<uint16_t>(rpm, 60); // 0: the model's own speed
        return true;
    });
}
// The level belongs to the radar as a whole and has a report of its own, RLed.
bool tImageClient::SetLEDsLevel(uint8_t level)
{
    LogRequest(*m_Session, "SetLEDsLevel", level);
    return Request(*m_Session, {RLed}, [&](tRadarState& s, int, tSimRadar&) {
        if (Supported(s, EFeatureLED))
            s.led = ClampLevel(s, EFeatureLED, level);
        return true;
    });
}
bool tImageClient::SetDopplerMode(uint8_t mode)
{
    LogRequest(*m_Session, "SetDopplerMode", mode);
    return Request(*m_Session, {RSetupExtended}, [&](tRadarState& s, int, tSimRadar&) {
        if (Supported(s, EFeatureDopplerMode))
            s.ext.dopplerMode = ClampLevel(s, EFeatureDopplerMode, mode);
        return true;
    });
}
bool tImageClient::SetDopplerThreshold_cmps(uint16_t threshold_cmps)
{
    LogRequest(*m_Session, "SetDopplerThreshold_cmps", threshold_cmps);
    return Request(*m_Session, {RSetupExtended}, [&](tRadarState& s, int, tSimRadar&) {
        const tFeatureRange16& lim = s.features[EFeatureDopplerThreshold].range16;
        // The limits come from the feature and count only if it is supported; a threshold outside
        // them moves to the nearer one.
        if (Supported(s, EFeatureDopplerThreshold))
            s.ext.dopplerThreshold_cmps = Clamp(threshold_cmps, lim.min, lim.max);
        return true;
    });
}
bool tImageClient::SetTuneState(bool autoTune)
{
    LogRequest(*m_Session, "SetTuneState", autoTune);
    return Request(*m_Session, {RSetup}, [&](tRadarState& s, int st, tSimRadar&) {
        if (Supported(s, EFeatureTuneType))
            s.setup[st].autoTune = autoTune ? 1 : 0;
        return true;
    });
}
// Coarse and fine tuning need their features, but the level is stored as given, without a cap.
bool tImageClient::SetTuneCoarse(uint8_t level)
{
    LogRequest(*m_Session, "SetTuneCoarse", level);
    return Request(*m_Session, {RSetup}, [&](tRadarState& s, int st, tSimRadar&) {
        if (Supported(s, EFeatureTuneCoarse))
            s.setup[st].coarseTune = level;
        return true;
    });
}
bool tImageClient::SetTuneFine(uint8_t level)
{
    LogRequest(*m_Session, "SetTuneFine", level);
    return Request(*m_Session, {RSetup}, [&](tRadarState& s, int st, tSimRadar&) {
        if (Supported(s, EFeatureTuneFine))
            s.setup[st].fineTune = level;
        return true;
    });
}

namespace {
// Shared by the advanced setters below: member selects which float of tAdvancedState to set, and
// lo and hi are its limits. A request for 250 with limits of -100 and 100 stores 100.
template <typename Member> bool SetAdvanced(tImageSession& session, Member member, float value, float lo, float hi)
{
    // Clamp would let NaN through, because its comparisons with NaN are all false. Infinity is
    // refused here too instead of being clamped.
    if (!std::isfinite(value))
        return false;
    return Request(session, {RAdvanced}, [&](tRadarState& s, int, tSimRadar&) {
        s.adv.*member = Clamp(value, lo, hi);
        return true;
    });
}
} // namespace

// The trims and the minimum SNR accept -100 to 100; the rates and the video aperture start at 0.
bool tImageClient::SetRangeSTCTrim(float v) { LogRequest(*m_Session, "SetRangeSTCTrim", v); return SetAdvanced(*m_Session, &tAdvancedState::rangeSTCTrim_dB, v, -100, 100); }
bool tImageClient::SetRangeSTCRate(float v) { LogRequest(*m_Session, "SetRangeSTCRate", v); return SetAdvanced(*m_Session, &tAdvancedState::rangeSTCRate_dBpd, v, 0, 100); }
bool tImageClient::SetSeaSTCTrim(float v) { LogRequest(*m_Session, "SetSeaSTCTrim", v); return SetAdvanced(*m_Session, &tAdvancedState::seaSTCTrim_dB, v, -100, 100); }
bool tImageClient::SetSeaSTCRate1(float v) { LogRequest(*m_Session, "SetSeaSTCRate1", v); return SetAdvanced(*m_Session, &tAdvancedState::seaSTCRate1_dBpd, v, 0, 100); }
bool tImageClient::SetSeaSTCRate2(float v) { LogRequest(*m_Session, "SetSeaSTCRate2", v); return SetAdvanced(*m_Session, &tAdvancedState::seaSTCRate2_dBpd, v, 0, 100); }
bool tImageClient::SetRainSTCTrim(float v) { LogRequest(*m_Session, "SetRainSTCTrim", v); return SetAdvanced(*m_Session, &tAdvancedState::rainSTCTrim_dB, v, -100, 100); }
bool tImageClient::SetRainSTCRate(float v) { LogRequest(*m_Session, "SetRainSTCRate", v); return SetAdvanced(*m_Session, &tAdvancedState::rainSTCRate_dBpd, v, 0, 100); }
bool tImageClient::SetUserMinSNR(float v) { LogRequest(*m_Session, "SetUserMinSNR", v); return SetAdvanced(*m_Session, &tAdvancedState::userMinSNR_dB, v, -100, 100); }
bool tImageClient::SetVideoAperture(float v) { LogRequest(*m_Session, "SetVideoAperture", v); return SetAdvanced(*m_Session, &tAdvancedState::videoAperture_dB, v, 0, 100); }

bool tImageClient::SetMainBangSuppression(bool on)
{
    LogRequest(*m_Session, "SetMainBangSuppression", on);
    return Request(*m_Session, {RSetupExtended}, [&](tRadarState& s, int, tSimRadar&) {
        // Touches bit 0 only and keeps the other seven: 0x06 becomes 0x07 when switched on and
        // returns to 0x06 when switched off.
        s.ext.suppression = static_cast<uint8_t>((s.ext.suppression & ~1u) | (on ? 1u : 0u));
        return true;
    });
}
bool tImageClient::SetSRTAutoConfiguration()
{
    LogRequest(*m_Session, "SetSRTAutoConfiguration");
    return Request(*m_Session, {RSRT}, [&](tRadarState& s, int, tSimRadar&) {
        // The four settings share one word, a byte each, with amplitude in the lowest byte and
        // tune offset in the highest.
        if (Supported(s, EFeatureSRTSettings))
            s.srt = 0x02280C0Cu ; // tuned: amplitude 12, slope 12, indication 40, offset 2
        return true;
    });
}
bool tImageClient::SetSRTFactoryConfiguration()
{
    LogRequest(*m_Session, "SetSRTFactoryConfiguration");
    return Request(*m_Session, {RSRT}, [&](tRadarState& s, int, tSimRadar&) {
        // In the same layout this is an indication of 0x20, or 32, and zero for the other three.
        if (Supported(s, EFeatureSRTSettings))
            s.srt = 0x00200000u;
        return true;
    });
}
bool tImageClient::SetSRTConfigurationAdjustments(eSRTConfigurationType which, int8_t step)
{
    LogRequest(*m_Session, "SetSRTConfigurationAdjustments", which, step);
    return Request(*m_Session, {RSRT}, [&](tRadarState& s, int, tSimRadar&) {
        // An unknown setting is refused even on a radar without SRT settings; a known one is
        // accepted there without effect.
        if (which > ESRTTuneOffset)
            return false;
        if (!Supported(s, EFeatureSRTSettings))
            return true;
        // The setting's number gives its byte: setting 2 sits 16 bits up.
        const unsigned shift = 8u * which;
        // The step is added to the present value in int, so it stops at -128 or 127 instead of
        // wrapping around.
        const int value = Clamp(static_cast<int>(SRTByte(s.srt, which)) + step, -128, 127);
        // Clears the one byte and puts in the new one: 0x00200000 with setting 2 and step 5
        // becomes 0x00250000. The cast to uint8_t matters for negative values: -3 must go in as
        // 0xFD, or its sign bits would overwrite the bytes above.
        s.srt = (s.srt & ~(0xFFu << shift)) | (static_cast<uint32_t>(static_cast<uint8_t>(value)) << shift);
        return true;
    });
}

bool tImageClient::SetParkPosition(uint16_t position_deg)
{
    LogRequest(*m_Session, "SetParkPosition", position_deg);
    return Request(*m_Session, {RAntenna}, [&](tRadarState& s, int, tSimRadar&) {
        // Whole degrees in, tenths stored: 370 wraps to 10 and is kept as 100. Reducing first
        // keeps the result within 16 bits.
        s.antenna.parkPosition_ddeg = static_cast<uint16_t>((position_deg % 360u) * 10u);
        return true;
    });
}
bool tImageClient::SetAntennaHeight(uint32_t height_mm)
{
    LogRequest(*m_Session, "SetAntennaHeight", height_mm);
    return Request(*m_Session, {RPosition, RSafety}, [&](tRadarState& s, int, tSimRadar&) {
        // Capped at 100000 mm, which is 100 m.
        s.position.antennaHeight_mm = std::min<uint32_t>(height_mm, 100000);
        // A height of 0 counts as not configured, so the safety flag follows the height in both
        // directions and RSafety is reported together with RPosition.
        if (s.position.antennaHeight_mm != 0)
            s.safety.flags &= static_cast<uint8_t>(~ETxSafetyNotConfigured);
        else
            s.safety.flags |= ETxSafetyNotConfigured;
        return true;
    });
}
bool tImageClient::SetZeroRangeOffset(uint32_t offset)
{
    LogRequest(*m_Session, "SetZeroRangeOffset", offset);
    return Request(*m_Session, {RPulse}, [&](tRadarState& s, int, tSimRadar&) {
        // The feature's value is the largest offset allowed; a larger request is reduced to it.
        s.pulse.zeroRangeOffset = std::min(offset, s.features[EFeatureZeroRange].value32);
        return true;
    });
}
bool tImageClient::SetZeroBearingOffset(uint16_t offset_ddeg)
{
    LogRequest(*m_Session, "SetZeroBearingOffset", offset_ddeg);
    return Request(*m_Session, {RPosition}, [&](tRadarState& s, int, tSimRadar&) {
        // Already in tenths of a degree, so it wraps at 3600: 3725 becomes 125.
        s.position.zeroBearingOffset_ddeg = static_cast<uint16_t>(offset_ddeg % 3600u);
        return true;
    });
}
bool tImageClient::SetAntennaOffsets(int32_t x_mm, int32_t y_mm)
{
    LogRequest(*m_Session, "SetAntennaOffsets", x_mm, y_mm);
    return Request(*m_Session, {RPosition}, [&](tRadarState& s, int, tSimRadar&) {
        // Both offsets are signed and limited to 1 km either way.
        s.position.antennaXOffset_mm = Clamp<int32_t>(x_mm, -1000000, 1000000);
        s.position.antennaYOffset_mm = Clamp<int32_t>(y_mm, -1000000, 1000000);
        return true;
    });
}
bool tImageClient::SetAntennaType(uint8_t index)
{
    LogRequest(*m_Session, "SetAntennaType", index);
    return Request(*m_Session, {RAntenna}, [&](tRadarState& s, int, tSimRadar&) {
        // Stores the index into the radar's list of antenna types, so an index outside the list is
        // refused rather than clamped.
        if (index >= s.features[EFeatureAntennaTypes].antennaTypes.count)
            return false;
        s.antenna.antennaType = index;
        return true;
    });
}
bool tImageClient::SetHighSpeedCraftMode(eHSCraftMode mode)
{
    LogRequest(*m_Session, "SetHighSpeedCraftMode", mode);
    // The extended setup is reported as well, because it carries the rotation speed, which is
    // computed from the whole state.
    return Request(*m_Session, {RHSCraft, RSetupExtended}, [&](tRadarState& s, int, tSimRadar&) {
        if (mode > EHSCraftMinRPM)
            return false;
        s.hs.mode = mode;
        return true;
    });
}
bool tImageClient::SetHighSpeedCraftRPM(uint16_t rpm_drpm)
{
    LogRequest(*m_Session, "SetHighSpeedCraftRPM", rpm_drpm);
    return Request(*m_Session, {RHSCraft, RSetupExtended}, [&](tRadarState& s, int, tSimRadar&) {
        // The feature gives the limits in tenths of an rpm, as the request.
        const tFeatureRange16& lim = s.features[EFeatureHSCraftRPM].range16;
        // Clamped as 32-bit numbers and narrowed afterwards; the result lies within 16-bit limits,
        // so nothing is lost.
        s.hs.rpmLimit_drpm = static_cast<uint16_t>(Clamp<uint32_t>(rpm_drpm, lim.min, lim.max));
        return true;
    });
}
bool tImageClient::SetToFactoryDefaults()
{
    LogRequest(*m_Session, "SetToFactoryDefaults");
    // The radar resets itself, so no list of reports is put together here.
    return m_Session->WithRadar([](tSimRadar& r, int) { return r.FactoryDefaults(); });
}

bool tImageClient::SetGuardZoneEnable(uint8_t zone, bool enable)
{
    LogRequest(*m_Session, "SetGuardZoneEnable", zone, enable);
    return Request(*m_Session, {RSetup}, [&](tRadarState& s, int st, tSimRadar&) {
        // Zones are 0 and 1. The test comes before the array access that zone indexes.
        if (zone > 1)
            return false;
        s.setup[st].guardZoneEnabled[zone] = enable ? 1 : 0;
        return true;
    });
}
bool tImageClient::SetGuardZoneSetup(uint8_t zone, uint32_t rangeStart_m, uint32_t rangeEnd_m, uint16_t bearing_deg,
                                     uint16_t width_deg)
{
    LogRequest(*m_Session, "SetGuardZoneSetup", zone, rangeStart_m, rangeEnd_m, bearing_deg, width_deg);
    return Request(*m_Session, {RSetup}, [&](tRadarState& s, int st, tSimRadar& r) {
        if (zone > 1)
            return false;
        tGuardZoneSetup& z = s.setup[st].guardZone[zone];
        // Both ends are limited to the model's longest range and kept in metres, unlike the
        // display range, which is stored in decimetres.
        z.rangeStart_m = std::min(rangeStart_m, r.Model().maxRange_m);
        z.rangeEnd_m = std::min(rangeEnd_m, r.Model().maxRange_m);
        // The bearing wraps while the width stops at its limit: 400 degrees gives a bearing of 400
        // tenths but a width of 3600. Wrapping the width would turn a full circle of 360 into 0.
        z.bearing_ddeg = static_cast<uint16_t>((bearing_deg % 360u) * 10u);
        z.width_ddeg = static_cast<uint16_t>(std::min<uint16_t>(width_deg, 360) * 10u);
        return true;
    });
}
bool tImageClient::SetGuardZoneAlarmSetup(uint8_t zone, eGZAlarmType type)
{
    LogRequest(*m_Session, "SetGuardZoneAlarmSetup", zone, type);
    return Request(*m_Session, {RSetup}, [&](tRadarState& s, int st, tSimRadar&) {
        // Zone and type are both tested before the write, so a bad type leaves the old one in
        // place.
        if (zone > 1 || type > EGZAlarmBoth)
            return false;
        s.setup[st].guardZone[zone].alarmType = type;
        return true;
    });
}
bool tImageClient::SetGuardZoneAlarmCancel(uint8_t zone, eGZAlarmType type)
{
    LogRequest(*m_Session, "SetGuardZoneAlarmCancel", zone, type);
    return m_Session->WithRadar([&](tSimRadar& r, int) {
        if (zone > 1 || type > EGZAlarmBoth)
            return false;
        // Calls Change directly because the report must name the zone in its third value, which
        // Request does not fill in.
        return r.Change(
            [&](tRadarState& s) {
                // Only an active alarm becomes cancelled. In any other state nothing changes and
                // the request still succeeds.
                if (s.alarms[zone].alarmState == EGZAlarmActive)
                    s.alarms[zone].alarmState = EGZAlarmCancelled;
                return true;
            },
            {{RGuardAlarm, -1, zone}});
    });
}
bool tImageClient::SetGuardZoneSensitivity(uint8_t level)
{
    LogRequest(*m_Session, "SetGuardZoneSensitivity", level);
    return Request(*m_Session, {RSetup}, [&](tRadarState& s, int st, tSimRadar&) {
        // One sensitivity for both zones of the stream, stored without a cap.
        s.setup[st].guardZoneSensitivity = level;
        return true;
    });
}

bool tImageClient::SetSectorBlankingSetup(uint32_t sector, bool enable, uint16_t start_ddeg, uint16_t end_ddeg)
{
    LogRequest(*m_Session, "SetSectorBlankingSetup", sector, enable, start_ddeg, end_ddeg);
    return Request(*m_Session, {RBlanking}, [&](tRadarState& s, int, tSimRadar&) {
        // Two limits apply: a sector beyond the array is refused, while one that fits the array
        // but exceeds what this radar has is accepted without effect.
        if (sector >= static_cast<uint32_t>(kMaxBlankingSectors))
            return false;
        // Start and end are tenths of a degree and wrap, so 3600 is stored as 0. The whole entry
        // is replaced, so its angles are updated even when the sector is being disabled.
        if (sector < s.features[EFeatureBlankSectors].value8)
            s.sectors[sector] = tBlankingSector{static_cast<uint8_t>(enable ? 1 : 0), 0,
                                                static_cast<uint16_t>(start_ddeg % 3600u),
                                                static_cast<uint16_t>(end_ddeg % 3600u)};
        return true;
    });
}

bool tImageClient::SetPerformanceMonitorMode(uint8_t mode)
{
    LogRequest(*m_Session, "SetPerformanceMonitorMode", mode);
    return Request(*m_Session, {RPerfMon}, [&](tRadarState& s, int, tSimRadar&) {
        // Mode and persistence are capped at their own features' maximum, and each is ignored if
        // its feature is missing.
        if (Supported(s, EFeaturePerfMonMode))
            s.pm.mode = ClampLevel(s, EFeaturePerfMonMode, mode);
        return true;
    });
}
bool tImageClient::SetPerformanceMonitorPersist(uint8_t persistence)
{
    LogRequest(*m_Session, "SetPerformanceMonitorPersist", persistence);
    return Request(*m_Session, {RPerfMon}, [&](tRadarState& s, int, tSimRadar&) {
        if (Supported(s, EFeaturePerfMonPersist))
            s.pm.persistence = ClampLevel(s, EFeaturePerfMonPersist, persistence);
        return true;
    });
}
bool tImageClient::SetPerformanceMonitorNoiseRange(uint16_t range_m)
{
    LogRequest(*m_Session, "SetPerformanceMonitorNoiseRange", range_m);
    return Request(*m_Session, {RPerfMon}, [&](tRadarState& s, int, tSimRadar&) {
        const tFeatureRange16& lim = s.features[EFeaturePerfMonNoiseRange].range16;
        // Range and ring are in metres and move to the nearer limit of their own feature.
        if (Supported(s, EFeaturePerfMonNoiseRange))
            s.pm.noiseRange_m = Clamp(range_m, lim.min, lim.max);
        return true;
    });
}
bool tImageClient::SetPerformanceMonitorNoiseRing(uint16_t ring_m)
{
    LogRequest(*m_Session, "SetPerformanceMonitorNoiseRing", ring_m);
    return Request(*m_Session, {RPerfMon}, [&](tRadarState& s, int, tSimRadar&) {
        const tFeatureRange16& lim = s.features[EFeaturePerfMonNoiseRing].range16;
        if (Supported(s, EFeaturePerfMonNoiseRing))
            s.pm.noiseRing_m = Clamp(ring_m, lim.min, lim.max);
        return true;
    });
}

bool tImageClient::ReplayStart(const char* name)
{
    LogRequest(*m_Session, "ReplayStart", name);
    // A null name becomes an empty string, since building a std::string from a null pointer is
    // undefined.
    const std::string n = name ? name : "";
    return m_Session->WithRadar([&](tSimRadar& r, int) { return r.ReplayStart(n); });
}
bool tImageClient::ReplayPause()
{
    LogRequest(*m_Session, "ReplayPause");
    return m_Session->WithRadar([](tSimRadar& r, int) { return r.ReplayPause(); });
}
bool tImageClient::ReplayStop()
{
    LogRequest(*m_Session, "ReplayStop");
    return m_Session->WithRadar([](tSimRadar& r, int) { return r.ReplayStop(); });
}

bool tImageClient::SimulateRadarError(eErrorType type, uint32_t param1, uint32_t param2, uint8_t action)
{
    LogRequest(*m_Session, "SimulateRadarError", type, param1, param2, action);
    // Passes the four values on as they are; the radar decides what the error does and whether the
    // request succeeds.
    return m_Session->WithRadar([&](tSimRadar& r, int) { return r.SimulateError(type, param1, param2, action); });
}

} // namespace RadarSDK
} // namespace Vesmar
