// One simulated radar: its state machine, settings and reports.
#include "SimWorld.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Vesmar {
namespace RadarSDK {
namespace Internal {

namespace {

// Copies at most units - 1 characters and fills the rest with zeros, so the text always ends in a
// zero and no old characters remain behind it. Each byte is widened on its own, which is right for
// ASCII only; the cast through unsigned char stops bytes above 127 from being sign-extended.
void CopyUtf16(char16_t* dst, int units, const char* src)
{
    int i = 0;
    for (; i < units - 1 && src[i]; ++i)
        dst[i] = static_cast<char16_t>(static_cast<unsigned char>(src[i]));
    for (; i < units; ++i)
        dst[i] = 0;
}

// fmod keeps the sign of its input, so -20 stays -20 and needs a full turn added to give 340. The
// result lies from 0 up to 360.
double WrapDeg(double d)
{
    d = std::fmod(d, 360.0);
    return d < 0 ? d + 360.0 : d;
}

// Tests an echo against a zone given in metres and tenths of a degree, where the bearing is the
// centre of the sector. Both range limits and both sector edges count as inside. A shadowed echo
// is never inside, so a target that slips into shadow counts as having left.
bool InZone(const tGuardZoneSetup& z, const QRVSim::Echo& e)
{
    if (e.shadowed || e.range_m < z.rangeStart_m || e.range_m > z.rangeEnd_m)
        return false;
    // A full circle is decided here, before any bearing arithmetic.
    const double width = z.width_ddeg / 10.0;
    if (width >= 360.0)
        return true;
    // Folding the difference into -180 to 180 makes sectors across the bow work. For an echo at
    // 350 degrees and a zone centred on 10, the difference is 340, which folds to -20; a zone 90
    // degrees wide accepts it, as 20 is within 45.
    double diff = WrapDeg(e.bearingRel_deg - z.bearing_ddeg / 10.0);
    if (diff > 180.0)
        diff -= 360.0;
    return std::fabs(diff) <= width / 2.0;
}

} // namespace

// A configured stream count of zero or less means the model's default, and the result is held to 1
// or 2 because the state has room for two set-ups. The order in the body matters: defaults first,
// then the model's features, then the overrides from the configuration, and the spoke streams
// last, when the state they may look at is complete.
tSimRadar::tSimRadar(tWorld& world, const tRadarConfig& config, const tModelInfo& model)
    : m_World(world), m_Serial(config.serial), m_Model(model),
      m_Streams(std::max(1, std::min(2, config.streams > 0 ? config.streams : model.defaultStreams))),
      m_Warmup_s(config.warmup_s), m_Config(config), m_BaseScene(world.Scenario().scene),
      m_AlarmScene(world.Scenario().scene), m_Recordings(world.Scenario().recordings)
{
    SetDefaults(m_State, false);
    BuildFeatures(m_Model, m_Streams, m_State.features);
    for (const tFeatureOverride& o : config.features) {
        // The id indexes the table directly, so it must be a valid feature id. A negative maxLevel
        // leaves the model's own level in place.
        m_State.features[o.id].state = o.state;
        if (o.maxLevel >= 0)
            m_State.features[o.id].levels.maxLevel = static_cast<uint8_t>(o.maxLevel);
    }
    std::strncpy(m_State.replay.name, "", sizeof(m_State.replay.name));
    m_State.replay.state = ESimulatorIdle;
    m_State.replay.progress = -1;
    const double now = world.Clock().Now();
    m_State.lastKick = now;
    m_State.mode.state = config.initialState;
    // Starting in warm-up needs an end time as well as a countdown, since Tick works from the end
    // time. The countdown rounds up, so 2.3 seconds left shows as 3 and it reaches 0 only when
    // warm-up is over.
    if (config.initialState == EScannerWarmingUp) {
        m_State.warmupEnd = now + m_Warmup_s;
        m_State.mode.warmupCountdown = static_cast<uint32_t>(std::ceil(m_Warmup_s));
    }
    m_State.poweredState = config.initialState;
    UpdateSafety(m_State, now);
    for (int i = 0; i < m_Streams; ++i)
        m_SpokeStreams.emplace_back(new tSpokeStream(*this, i));
}

tSimRadar::~tSimRadar()
{
    // The streams were given a reference to this radar, so they go first, while its mutexes and
    // state still exist.
    m_SpokeStreams.clear();
}

// Writes only to the state passed in and takes no lock; the caller must see to that when the state
// is shared. With keepInstallation set, the values that belong to the mounting (antenna, position,
// pulse, blanking sectors, high-speed-craft limits) survive. Scanner mode, features, active errors
// and replay are not touched.
void tSimRadar::SetDefaults(tRadarState& s, bool keepInstallation) const
{
    for (int i = 0; i < 2; ++i) {
        tSetup& u = s.setup[i];
        u = tSetup{};
        // The second stream starts at 11112 m (6 NM) or more, so the two pictures differ when the
        // configured range is short. The next line then holds both to the model's limits and
        // converts to decimetres: 11112 m becomes 111120.
        const uint32_t range = i == 0 ? m_Config.range_m : std::max<uint32_t>(m_Config.range_m, 11112);
        u.range_dm = std::min(std::max(range, m_Model.minRange_m), m_Model.maxRange_m) * 10;
        u.useMode = EUseModeManual;
        u.gainLevel = 128;
        u.seaLevel = 0;
        u.rainLevel = 0;
        u.ftcLevel = 0;
        u.coarseTune = 128;
        u.fineTune = 128;
        u.guardZoneSensitivity = 128;
        u.gainMode = EGainAuto;
        u.seaMode = EGainManual;
        u.autoTune = 1;
        u.interferenceRejection = 1;
        u.targetStretch = 0;
        u.targetBoost = 1;
        u.pulseWidth = 80;
        for (int z = 0; z < 2; ++z) {
            // Zone 0 runs from 300 to 900 m over 90 degrees ahead, zone 1 from 600 to 1500 m all
            // round. A width of 3600 tenths is what InZone takes as the full circle.
            u.guardZone[z].rangeStart_m = 300 + 300 * static_cast<uint32_t>(z);
            u.guardZone[z].rangeEnd_m = 900 + 600 * static_cast<uint32_t>(z);
            u.guardZone[z].bearing_ddeg = 0;
            u.guardZone[z].width_ddeg = static_cast<uint16_t>(z == 0 ? 900 : 3600);
            u.guardZone[z].alarmType = EGZAlarmEntry;
        }
    }
    s.ext = tSetupExtended{};
    s.ext.stcCurveType = 1;
    s.ext.sideLobeMode = EGainAuto;
    s.ext.sideLobeLevel = 64;
    s.ext.seaLevel = 0;
    s.ext.dopplerThreshold_cmps = 200;
    s.extLevel = m_Model.doppler ? 2 : 1;
    s.rpmSet = m_Config.rpm;
    s.led = m_Model.doppler ? 2 : 0;
    s.adv = tAdvancedState{0.0f, 0.0f, 0.0f, 30.0f, 10.0f, 20.0f, 10.0f, 3.0f, 25.0f};
    for (int z = 0; z < 2; ++z) {
        s.alarms[z] = tGuardZoneAlarm{};
        s.alarms[z].zone = static_cast<uint8_t>(z);
        s.alarms[z].alarmType = EGZAlarmEntry;
        s.alarms[z].alarmState = EGZAlarmInactive;
    }
    // Only the Doppler models carry a performance monitor; the others report
    // an empty state.
    s.pm = m_Model.doppler ? tPerformanceMonitorState{0, 0, 10, 10, 0, 0} : tPerformanceMonitorState{};
    s.srt = 0x00200000u; // tuning indication 32
    if (!keepInstallation) {
        s.antenna = tAntennaConfiguration{0, 0, 0};
        s.position = tPositionConfiguration{0, 8000, 0, 0};
        s.pulse = tPulseConfiguration{0};
        for (auto& b : s.sectors)
            b = tBlankingSector{};
        // The limit starts at the lowest the radar accepts (feature 35).
        s.hs = tHSCraftConfiguration{EHSCraftOff, 0, 240};
    }

    tProperties& p = s.props;
    // A high version of 0 serves as the mark for properties never filled in, so the state must
    // start out zeroed. Later calls skip the block, and a factory reset therefore keeps the cycle
    // count and the software version that FinishUpgrade wrote.
    if (p.swVersionHigh == 0) { // first time: the factory software
        p = tProperties{};
        p.regVersionLow = 3;
        p.regVersionHigh = 1;
        p.gwVersionLow = 7;
        p.gwVersionHigh = 2;
        p.gwCompiled = 0x2A1;
        p.scannerBuild = 77;
        p.swBuild = 145;
        p.cycleCount = 312;
        p.driverVersionHigh = 1;
        p.driverVersionLow = 4;
        p.rawScannerType = m_Model.rawScannerType;
        p.scannerType = m_Model.scannerType;
        p.operationHours = 1234;
        p.maxRange_dm = static_cast<int32_t>(m_Model.maxRange_m * 10);
        p.scannerVersionHigh = 2;
        p.scannerVersionLow = 1;
        p.swVersionHigh = 3;
        p.swVersionLow = 2;
        CopyUtf16(p.buildDate, kBuildDateUnits, "2026-11-02");
        CopyUtf16(p.buildInfo, kBuildInfoUnits, m_Model.buildInfo);
    }
}

// Rebuilds the flags from nothing each time, so a condition that has passed drops out by itself.
// It sends no report; Tick and SimulateError compare the flags before and after the call to decide
// whether to send one. The caller must hold the lock on a shared state.
void tSimRadar::UpdateSafety(tRadarState& s, double now) const
{
    uint8_t flags = 0;
    if (s.mode.state == EScannerOff || s.mode.state == EScannerNoScanner || s.mode.state == EScannerDetecting)
        flags |= ETxSafetyUnknown;
    // The safety switch has its own flag and does not also count as a general error, whatever its
    // number.
    for (uint32_t e : s.activeErrors)
        if (e == EErrSafetySwitch)
            flags |= ETxSafetyInhibited;
        else if (e >= EErrScannerGeneric)
            flags |= ETxSafetyError;
    if (s.position.antennaHeight_mm == 0)
        flags |= ETxSafetyNotConfigured;
    // This is only a warning, given after a fixed 3 seconds without a kick. The drop to standby is
    // Tick's work and follows the scenario's own timeout.
    if (s.mode.state != EScannerOff && now - s.lastKick > 3.0)
        flags |= ETxSafetyWatchdogWarning;
    s.safety.flags = flags;
}

// Returns a copy taken under the lock, so the caller sees one consistent moment and can read it at
// leisure without blocking the radar.
tRadarState tSimRadar::Snapshot() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_State;
}

// An index outside the list, such as the -1 that means no replay, gives the live base scene. A
// recording without scene lines replays the base scene too, but with its own seed and motion; one
// with lines starts from an empty scene.
QRVSim::SimScene tSimRadar::RecordingScene(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_Recordings.size())
        return m_BaseScene;
    const tRecording& r = m_Recordings[static_cast<std::size_t>(index)];
    QRVSim::SimScene scene = r.sceneLines.empty() ? m_BaseScene : QRVSim::SimScene();
    std::string error;
    for (const std::string& line : r.sceneLines)
        scene.ParseLine(line, error);
    scene.SetSeed(r.seed);
    if (r.hasMotion)
        scene.SetOwnShipMotion(r.heading_deg, r.heading_deg, r.speed_kn);
    return scene;
}

// Works out the antenna speed in steps whose order counts: the set speed, or 24 if none is set,
// then a fixed limit, the fast-scan step, and a minimum limit. With nothing set, fast scan 1 and a
// minimum of 400 tenths, the speed goes 24, 30, 40.
uint32_t tSimRadar::EffectiveRpm(const tRadarState& s) const
{
    static const uint32_t kFastScan[] = {0, 30, 36, 48};
    uint32_t rpm = s.rpmSet ? s.rpmSet : 24;
    if (s.hs.mode == EHSCraftFixedRPM && s.hs.rpmLimit_drpm)
        rpm = s.hs.rpmLimit_drpm / 10u;
    // The index is held to the table's last entry, and level 0 adds nothing since its entry is 0.
    const uint32_t fast = kFastScan[std::min<uint32_t>(s.ext.fastScan, 3)];
    rpm = std::max(rpm, fast);
    if (s.hs.mode == EHSCraftMinRPM && s.hs.rpmLimit_drpm)
        rpm = std::max<uint32_t>(rpm, s.hs.rpmLimit_drpm / 10u);
    // A limit below 10 tenths divides down to 0; the floor of 1 keeps the speed usable as a
    // divisor.
    return std::max<uint32_t>(1, rpm);
}

// The list holds plain pointers and does not own the sessions, so a session must detach before it
// is destroyed.
void tSimRadar::Attach(tImageSession* session)
{
    std::lock_guard<std::mutex> lock(m_SessionsMutex);
    m_Sessions.push_back(session);
}

// Takes the same mutex as Broadcast, so once this returns no broadcast is still using the session.
// Detaching one that is not in the list does nothing.
void tSimRadar::Detach(tImageSession* session)
{
    std::lock_guard<std::mutex> lock(m_SessionsMutex);
    m_Sessions.erase(std::remove(m_Sessions.begin(), m_Sessions.end(), session), m_Sessions.end());
}

// A negative stream number addresses every session, any other only the sessions of that stream.
// The sessions mutex is held throughout and is not recursive, so Enqueue and Wake must not come
// back into Attach, Detach or Broadcast on the same thread.
void tSimRadar::Broadcast(const tReport& report)
{
    std::lock_guard<std::mutex> lock(m_SessionsMutex);
    for (tImageSession* s : m_Sessions)
        if (report.stream < 0 || report.stream == s->StreamIndex())
            s->Enqueue(report);
    // These reports mark changes that bear on the spokes themselves, so the spoke streams are
    // woken as well, whichever stream the report is for.
    if (report.kind == RMode || report.kind == RSetup || report.kind == RSetupExtended ||
        report.kind == RReplayStatus || report.kind == RBlanking || report.kind == RHSCraft)
        for (auto& stream : m_SpokeStreams)
            stream->Wake();
}

// Restarts the watchdog's count; UpdateSafety and Tick both measure from this time.
void tSimRadar::Kick(double now)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_State.lastKick = now;
}

// Moves the radar on to the given time in three stages: state changes under m_Mutex, guard zones
// on a private scene, then the reports. m_TickMutex keeps two ticks from mixing, and it guards the
// alarm scene and the zone lists, which m_Mutex does not cover. Reports are gathered and sent at
// the end, so m_Mutex is never held while sessions are served.
void tSimRadar::Tick(double now)
{
    std::lock_guard<std::mutex> tickLock(m_TickMutex);
    std::vector<tReport> out;
    bool transmitting = false;
    tSetup setup{};
    double sceneTime = 0;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        tRadarState& s = m_State;
        const tMode before = s.mode;
        if (s.mode.state == EScannerWarmingUp) {
            const double left = s.warmupEnd - now;
            if (left <= 0) {
                // A transmit request made during warm-up takes effect here and is then used up.
                s.mode.state = s.transmitPending ? EScannerTransmit : EScannerStandby;
                s.transmitPending = false;
                s.mode.warmupCountdown = 0;
                s.poweredState = s.mode.state;
            } else {
                s.mode.warmupCountdown = static_cast<uint32_t>(std::ceil(left));
            }
        }
        const double timeout = m_World.Scenario().watchdogTimeout_s;
        // A timeout of 0 or less turns the watchdog off. The check follows the warm-up step on
        // purpose of order: a radar that warms up into transmit with no recent kick falls back to
        // standby within the same tick.
        if (s.mode.state == EScannerTransmit && timeout > 0 && now - s.lastKick > timeout) {
            s.mode.state = EScannerStandby;
            s.poweredState = EScannerStandby;
        }
        // Comparing with the copy taken at the start sends one report at most, however many steps
        // changed the mode.
        if (!RecordEquals(before, s.mode)) {
            out.push_back({RMode});
            if ((before.state == EScannerTransmit) != (s.mode.state == EScannerTransmit))
                out.push_back({RSetupExtended});
        }
        const uint8_t safety = s.safety.flags;
        UpdateSafety(s, now);
        if (safety != s.safety.flags)
            out.push_back({RSafety});

        if (s.replay.state == ESimulatorPlaying) {
            const tRecording* rec = s.replayIndex >= 0 ? &m_Recordings[static_cast<std::size_t>(s.replayIndex)] : nullptr;
            // Time played is what had built up before the last pause plus the time since the last
            // start or resume.
            const double played = s.replayElapsed + (now - s.replayStart);
            const int32_t before = s.replay.progress;
            // A recording without a length never finishes by itself: it keeps playing with the
            // progress of -1 that ReplayStart gave it.
            if (rec && rec->duration_s > 0) {
                if (played >= rec->duration_s) {
                    s.replay.state = ESimulatorFinished;
                    s.replay.progress = 10000;
                } else {
                    // Progress counts in ten-thousandths: 30 s of a 120 s recording gives 2500.
                    // Rounding down keeps 10000 for the finished state.
                    s.replay.progress = static_cast<int32_t>(played / rec->duration_s * 10000.0);
                }
            }
            if (before != s.replay.progress || s.replay.state != ESimulatorPlaying)
                out.push_back({RReplayStatus});
        }
        transmitting = s.mode.state == EScannerTransmit;
        setup = s.setup[0];
        sceneTime = now;
    }

    // Guard zones watch the live scene of the first stream's range.
    double alarmTime = m_AlarmScene.Time();
    // Course changes go in first, each at its own time, and the next step covers what remains.
    // With the scene at 10, a change at 12 and a tick at 15, the ship runs 2 s on the old course
    // and 3 s on the new one.
    m_AlarmMotion = ApplyOwnMotion(m_AlarmScene, alarmTime, m_AlarmMotion);
    if (sceneTime > m_AlarmScene.Time())
        m_AlarmScene.Advance(sceneTime - m_AlarmScene.Time());
    if (transmitting) {
        const std::vector<QRVSim::Echo> echoes = m_AlarmScene.Targets();
        for (int z = 0; z < 2; ++z) {
            std::vector<int> inside;
            if (setup.guardZoneEnabled[z])
                for (const QRVSim::Echo& e : echoes)
                    if (InZone(setup.guardZone[z], e))
                        inside.push_back(e.id);
            // Compares the ids inside now with those of the last tick. If {1, 2} becomes {2, 3},
            // target 3 has entered and target 1 has left.
            bool entered = false, left = false;
            for (int id : inside)
                entered |= std::find(m_InZone[z].begin(), m_InZone[z].end(), id) == m_InZone[z].end();
            for (int id : m_InZone[z])
                left |= std::find(inside.begin(), inside.end(), id) == inside.end();
            // Stored before the enabled check, so a disabled zone remembers an empty list. Targets
            // already inside when the zone is enabled again then count as entering.
            m_InZone[z] = inside;
            if (!setup.guardZoneEnabled[z])
                continue;
            const uint32_t type = setup.guardZone[z].alarmType;
            const bool raise = (type == EGZAlarmEntry && entered) || (type == EGZAlarmExit && left) ||
                               (type == EGZAlarmBoth && (entered || left));
            if (raise) {
                // The lock from the first stage has been released by now, so taking it again
                // cannot deadlock. Tick only raises alarms and does not set one back to inactive.
                std::lock_guard<std::mutex> lock(m_Mutex);
                m_State.alarms[z].alarmType = type;
                m_State.alarms[z].alarmState = EGZAlarmActive;
                out.push_back({RGuardAlarm, -1, static_cast<uint32_t>(z)});
            }
        }
    } else {
        // Forgetting the targets outside transmit means that stopping raises no exit alarm, and
        // that targets found inside on the next start count as entering.
        m_InZone[0].clear();
        m_InZone[1].clear();
    }
    for (const tReport& r : out)
        Broadcast(r);
}

// Records a change of heading, course or speed for the scenes to pick up later. Entries are only
// ever added at the end, because each scene remembers by number how many it has applied; removing
// or reordering entries would break those counts.
void tSimRadar::SetOwnMotion(const tOwnMotion& motion)
{
    std::lock_guard<std::mutex> lock(m_MotionMutex);
    const tOwnMotion* last = m_OwnMotion.empty() ? nullptr : &m_OwnMotion.back();
    // A station repeats its navigation every second: keep only real changes.
    if (last && last->heading_deg == motion.heading_deg && last->course_deg == motion.course_deg &&
        last->speed_kn == motion.speed_kn)
        return;
    m_OwnMotion.push_back(motion);
}

// Brings a scene up to the latest recorded change and returns the new count, which the caller must
// keep and pass in next time. It moves sceneTime along with the scene but stops at the last
// change, leaving the rest of the way to the caller.
std::size_t tSimRadar::ApplyOwnMotion(QRVSim::SimScene& scene, double& sceneTime, std::size_t applied) const
{
    std::vector<tOwnMotion> changes;
    {
        std::lock_guard<std::mutex> lock(m_MotionMutex);
        if (applied >= m_OwnMotion.size())
            return applied;
        // The new entries are copied so that the lock is not held while the scene advances.
        changes.assign(m_OwnMotion.begin() + static_cast<std::ptrdiff_t>(applied), m_OwnMotion.end());
    }
    for (const tOwnMotion& m : changes) {
        // A change dated at or before the scene's time cannot be put in the past, so it takes
        // effect at once without advancing.
        if (m.since > sceneTime) {
            scene.Advance(m.since - sceneTime);
            sceneTime = m.since;
        }
        scene.SetOwnShipMotion(m.heading_deg, m.course_deg, m.speed_kn);
    }
    return applied + changes.size();
}

// Switching off works from any state and drops a waiting transmit request. Switching on acts only
// from off, so a second request neither restarts the warm-up nor counts another power cycle.
bool tSimRadar::SetPower(bool on)
{
    const double now = m_World.Clock().Now();
    return Change(
        [&](tRadarState& s) {
            if (!on) {
                s.mode.state = EScannerOff;
                s.mode.warmupCountdown = 0;
                s.poweredState = EScannerOff;
                s.transmitPending = false;
            } else if (s.mode.state == EScannerOff) {
                s.props.cycleCount++;
                if (m_Warmup_s <= 0) {
                    s.mode.state = EScannerStandby;
                    s.mode.warmupCountdown = 0;
                } else {
                    s.mode.state = EScannerWarmingUp;
                    s.warmupEnd = now + m_Warmup_s;
                    s.mode.warmupCountdown = static_cast<uint32_t>(std::ceil(m_Warmup_s));
                }
                s.poweredState = s.mode.state;
            }
            UpdateSafety(s, now);
            return true;
        },
        {{RMode}, {RSetupExtended}, {RSafety}, {RProperties}});
}

// During warm-up the wish is only noted, and a later call with false withdraws it; Tick acts on it
// when the warm-up ends. When the radar is off, the request changes nothing.
bool tSimRadar::SetTransmit(bool on)
{
    return Change(
        [&](tRadarState& s) {
            if (s.mode.state == EScannerWarmingUp)
                s.transmitPending = on;
            if (on && s.mode.state == EScannerStandby)
                s.mode.state = EScannerTransmit;
            else if (!on && s.mode.state == EScannerTransmit)
                s.mode.state = EScannerStandby;
            if (s.mode.state == EScannerStandby || s.mode.state == EScannerTransmit)
                s.poweredState = s.mode.state;
            return true;
        },
        {{RMode}, {RSetupExtended}});
}

// Raising sends a single error report, while setting and clearing work on the list of active
// errors; an action beyond the last known one is refused before anything changes. The active list
// is reported even when it stayed the same, for example after setting an error already present.
bool tSimRadar::SimulateError(uint32_t type, uint32_t p1, uint32_t p2, uint8_t action)
{
    if (action > ESimErrRecreate)
        return false;
    std::vector<tReport> out;
    std::vector<uint32_t> recreate;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        tRadarState& s = m_State;
        auto& list = s.activeErrors;
        const bool present = std::find(list.begin(), list.end(), type) != list.end();
        switch (action) {
        case ESimErrRaiseAndSet:
        case ESimErrRaise:
            s.lastError = tRadarError{type, p1, p2};
            out.push_back({RRadarError, -1, type, p1, p2});
            if (action == ESimErrRaise)
                break;
            // fall through
        case ESimErrSet:
            // The list holds each error once, never holds ENoError, and stops growing at
            // kMaxActiveErrors.
            if (!present && type != ENoError && list.size() < static_cast<std::size_t>(kMaxActiveErrors))
                list.push_back(type);
            out.push_back({RActiveErrors});
            break;
        case ESimErrClear:
            // Clearing ENoError stands for clearing everything.
            if (type == ENoError)
                list.clear();
            else
                list.erase(std::remove(list.begin(), list.end(), type), list.end());
            out.push_back({RActiveErrors});
            break;
        case ESimErrRecreate:
            // Only the error types are kept in the list, so the repeated reports carry 0 for both
            // parameters.
            for (uint32_t e : list)
                out.push_back({RRadarError, -1, e, 0, 0});
            out.push_back({RActiveErrors});
            break;
        default:
            break;
        }
        const uint8_t safety = s.safety.flags;
        UpdateSafety(s, m_World.Clock().Now());
        if (safety != s.safety.flags)
            out.push_back({RSafety});
    }
    for (const tReport& r : out)
        Broadcast(r);
    return true;
}

// Starts a recording from its beginning, even if one is already playing. An unknown name puts the
// replay into its error state with no recording chosen.
bool tSimRadar::ReplayStart(const std::string& name)
{
    const double now = m_World.Clock().Now();
    return Change(
        [&](tRadarState& s) {
            if (s.features[EFeatureReplay].state != EFeatureActive)
                return true; // a radar without replay ignores the request
            int index = -1;
            // The search runs to the end of the list, so of two recordings with the same name the
            // later one is played.
            for (std::size_t i = 0; i < m_Recordings.size(); ++i)
                if (m_Recordings[i].name == name)
                    index = static_cast<int>(i);
            std::memset(s.replay.name, 0, sizeof(s.replay.name));
            // The search used the full name; only the reported copy is shortened to fit. The
            // cleared buffer and the size less one keep its closing zero.
            std::strncpy(s.replay.name, name.c_str(), sizeof(s.replay.name) - 1);
            if (index < 0) {
                s.replay.state = ESimulatorError;
                s.replay.progress = -1;
                s.replayIndex = -1;
                return true;
            }
            s.replayIndex = index;
            // Goes up at each start, so starting the same recording again still differs from the
            // run before, though the index is the same.
            s.replayGeneration++;
            s.replayStart = now;
            s.replayElapsed = 0;
            s.replay.state = ESimulatorPlaying;
            s.replay.progress = m_Recordings[static_cast<std::size_t>(index)].duration_s > 0 ? 0 : -1;
            return true;
        },
        {{RReplayStatus}});
}

// One request serves for both pausing and resuming; in other states it does nothing. Started at
// 100 and paused at 130, the elapsed time is 30; resumed at 200, the recording has played 40 s at
// 210.
bool tSimRadar::ReplayPause()
{
    const double now = m_World.Clock().Now();
    return Change(
        [&](tRadarState& s) {
            if (s.replay.state == ESimulatorPlaying) {
                s.replayElapsed += now - s.replayStart;
                s.replay.state = ESimulatorPaused;
            } else if (s.replay.state == ESimulatorPaused) {
                s.replayStart = now;
                s.replay.state = ESimulatorPlaying;
            }
            return true;
        },
        {{RReplayStatus}});
}

// A replay that finished or failed keeps that state, but the recording is let go in every case.
bool tSimRadar::ReplayStop()
{
    return Change(
        [&](tRadarState& s) {
            if (s.replay.state == ESimulatorPlaying || s.replay.state == ESimulatorPaused)
                s.replay.state = ESimulatorStopped;
            s.replayIndex = -1;
            return true;
        },
        {{RReplayStatus}});
}

// Passing false resets the installation values too. The radar stays in its present mode, because
// SetDefaults leaves that alone.
bool tSimRadar::FactoryDefaults()
{
    return Change(
        [&](tRadarState& s) {
            SetDefaults(s, false);
            return true;
        },
        {{RSetup}, {RSetupExtended}, {RAdvanced}, {RLed}, {RPerfMon}, {RAntenna}, {RPosition}, {RPulse},
         {RBlanking}, {RHSCraft}, {RSRT}, {RSafety}});
}

// Takes the radar down for a restart, and FinishUpgrade brings it up again. The state to return to
// is kept in poweredState, with transmit lowered to standby so that a restart does not resume
// transmitting from it. If the radar is already off, the stored state is left as it was, so a
// repeated call does not lose it.
void tSimRadar::Reboot()
{
    Change(
        [&](tRadarState& s) {
            if (s.mode.state != EScannerOff)
                s.poweredState = s.mode.state == EScannerTransmit ? EScannerStandby : s.mode.state;
            s.mode.state = EScannerOff;
            s.mode.warmupCountdown = 0;
            // A restarted radar starts its fault list afresh; a fault still
            // present would be raised again by its own check.
            s.activeErrors.clear();
            UpdateSafety(s, m_World.Clock().Now());
            return true;
        },
        {{RMode}, {RSetupExtended}, {RActiveErrors}, {RSafety}});
}

// Writes the new version and counts the restart as a power cycle. A radar that was off before
// stays off; otherwise it goes through warm-up again, or straight to standby when no warm-up time
// is configured. swHigh should not be 0, since SetDefaults reads that as properties never filled
// in and would restore the factory ones.
void tSimRadar::FinishUpgrade(uint32_t swHigh, uint32_t swLow, uint32_t swBuild)
{
    const double now = m_World.Clock().Now();
    Change(
        [&](tRadarState& s) {
            s.props.swVersionHigh = swHigh;
            s.props.swVersionLow = swLow;
            s.props.swBuild = static_cast<uint16_t>(swBuild);
            s.props.cycleCount++;
            if (s.poweredState != EScannerOff) {
                if (m_Warmup_s > 0) {
                    s.mode.state = EScannerWarmingUp;
                    s.warmupEnd = now + m_Warmup_s;
                    s.mode.warmupCountdown = static_cast<uint32_t>(std::ceil(m_Warmup_s));
                } else {
                    s.mode.state = EScannerStandby;
                }
            }
            UpdateSafety(s, now);
            return true;
        },
        {{RProperties}, {RMode}, {RSafety}});
}

} // namespace Internal
} // namespace RadarSDK
} // namespace Vesmar
