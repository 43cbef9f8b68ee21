// The simulated tracker: once per antenna revolution it looks at the scene as
// the radar sees it, follows its tracks, works the acquisitions asked for
// since the last revolution, watches the tracking zones and ranks the echoes.
#include "TrackingSim.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Vesmar {
namespace RadarSDK {
namespace Internal {

namespace {

// Angles stay in degrees throughout this code. Multiplying by kDeg gives radians just before a
// sine or cosine, and dividing by it turns an atan2 result back into degrees.
constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;
constexpr double kKnot = 1852.0 / 3600.0;   // metres per second in one knot
constexpr uint32_t kSteadyScans = 3;        // revolutions from acquisition to a steady track
constexpr double kGateNear_m = 50.0;        // acquisition gate radius at zero range...
constexpr double kGatePerMetre = 0.035;     // ...growing with range (two degrees of arc)

// fmod keeps the sign of its input, so negative angles need the extra turn: -10 stays -10 after
// fmod and becomes 350. A tiny negative value can round up to exactly 360.0, which Ddeg's final
// modulo turns into 0.
double Wrap360(double d)
{
    d = std::fmod(d, 360.0);
    return d < 0 ? d + 360.0 : d;
}

// Tenths of a degree in 0..3599. The modulo is needed after rounding as well: 359.97 degrees
// rounds to 3600, which must read as north, 0.
uint32_t Ddeg(double deg)
{
    return static_cast<uint32_t>(std::lround(Wrap360(deg) * 10.0)) % 3600u;
}

// Saturates instead of wrapping. The negated comparison sends NaN to 0 together with zero and
// negative values.
uint32_t RoundU32(double v)
{
    if (!(v > 0))
        return 0;
    return v >= 4294967295.0 ? 4294967295u : static_cast<uint32_t>(std::lround(v));
}

// Clamps before rounding, because converting a double that does not fit the integer type is
// undefined. Times to closest approach become huge when two ships have nearly the same velocity:
// 40000 s as int16_t comes out as 32767.
template <typename T> T ClampRound(double v)
{
    const double lo = static_cast<double>(std::numeric_limits<T>::min());
    const double hi = static_cast<double>(std::numeric_limits<T>::max());
    return static_cast<T>(std::lround(std::min(hi, std::max(lo, v))));
}

// Takes revolutions since the first look, so 0 is the first look itself. 1 and 2 are intermediate
// steps and 3 or more is steady, which has to agree with kSteadyScans.
eTargetStatus StatusOf(uint32_t scans)
{
    return scans == 0 ? ETargetStatusDetecting
                      : scans == 1 ? ETargetStatusConfirmed : scans == 2 ? ETargetStatusTrend : ETargetStatusSteady;
}

// Sources are bits, so zone 1 uses the bit just above zone 0's. The shift relies on the zone bits
// being adjacent.
uint8_t ZoneSource(int zone)
{
    return static_cast<uint8_t>(ETTSourceAutoZone0 << zone);
}

} // namespace

// Works in own ship's frame: x, y is the target's position and vx, vy its velocity relative to own
// ship. The time minimises the length of p + v*t. A target at (300, 1000) moving at (0, -5) gives
// -(1000 * -5) / 25 = 200 s and a closest approach of 300 m. A negative time means the closest
// point has already passed.
tTTMotion ClosestApproach(double x, double y, double vx, double vy)
{
    tTTMotion m;
    const double v2 = vx * vx + vy * vy;
    // Without relative motion the distance stays as it is, so the present range is the closest
    // approach, reached now. This also keeps the division below away from zero.
    if (v2 < 1e-9) {
        m.cpa_m = std::hypot(x, y);
        m.tcpa_s = 0;
        return m;
    }
    m.tcpa_s = -(x * vx + y * vy) / v2;
    m.cpa_m = std::hypot(x + vx * m.tcpa_s, y + vy * m.tcpa_s);
    return m;
}

// Both range limits and both sector edges are inclusive, so an echo exactly on the border of two
// adjoining zones is inside both.
bool InTrackingZone(const tTTrackingZone& zone, double range_m, double bearingRel_deg, double bearingTrue_deg)
{
    if (range_m < zone.rangeStart_m || range_m > zone.rangeEnd_m)
        return false;
    // A full circle needs no bearing test, and skipping it keeps rounding from excluding an echo
    // directly opposite the centre bearing.
    if (zone.width_ddeg >= 3600)
        return true;
    const double bearing = zone.bearingType == EBearingNorth ? bearingTrue_deg : bearingRel_deg;
    // The difference is folded into -180..180 so that sectors across north work: an echo at 350
    // with the zone centred on 10 gives 340, then -20.
    double diff = Wrap360(bearing - zone.bearing_ddeg / 10.0);
    if (diff > 180.0)
        diff -= 360.0;
    // The width is the whole sector in tenths of a degree, so dividing by 20 gives the half width
    // in degrees: 900 allows 45 degrees to either side.
    return std::fabs(diff) <= zone.width_ddeg / 20.0;
}

// ---------------------------------------------------------------- tracker

tSimTracker::tSimTracker(std::shared_ptr<tSimRadar> radar, int stream)
    : m_Radar(std::move(radar)), m_Stream(stream), m_Scene(m_Radar->BaseScene())
{
    // The scene above is built through m_Radar because the radar parameter has been moved from by
    // then. This requires m_Radar to be declared before m_Scene in the class.
    tTTSettings& s = m_Settings;
    s.install.targetAdjustments = 0;
    s.install.minInputRange_dm = 0;
    // Install ranges are kept in decimetres, hence the factor of ten on the model's range in
    // metres.
    s.install.maxInputRange_dm = m_Radar->Model().maxRange_m * 10u;
    s.alarm.dangerDistance_m = 500;
    s.alarm.dangerTime_s = 360;
    s.properties.maxTargets = kMaxTrackedTargets;
    s.properties.trackedTargets = 0;
    s.properties.acquireGate_m = static_cast<uint32_t>(kGateNear_m);
    s.properties.acquireScans = kSteadyScans;
    s.properties.maxFilteredTargets = kMaxFilteredTargets;
    s.zones[0] = tTTrackingZone{0, 0, EGZAlarmEntry, EBearingVessel, 500, 1500, 0, 900};
    s.zones[1] = tTTrackingZone{0, 0, EGZAlarmEntry, EBearingVessel, 1500, 3000, 0, 3600};
    // For such a radar the zones work from the start, without a client having to switch them on
    // first.
    if (m_Radar->ZonesAcquire()) {
        s.zonesEnabled = true;
        for (tTTrackingZone& zone : s.zones)
            zone.autoAcquire = 1;
    }
}

// The generation changes under m_ThreadMutex so the waiting thread cannot miss it. The join
// happens after the lock is released, because the thread needs the same mutex to wake up and leave
// its loop.
tSimTracker::~tSimTracker()
{
    std::thread t;
    {
        std::lock_guard<std::mutex> lock(m_ThreadMutex);
        ++m_Generation;
        t = std::move(m_Thread);
    }
    m_Wake.notify_all();
    if (t.joinable())
        t.join();
}

std::shared_ptr<tSimTracker> tSimTracker::For(const std::shared_ptr<tSimRadar>& radar, int stream)
{
    // Never destroyed, like the radars: tracks survive every client.
    static std::mutex* const mutex = new std::mutex;
    // The raw address is usable as a key because the stored tracker holds a shared_ptr to its
    // radar. The radar therefore stays alive, and its address cannot be reused for another one, as
    // long as the entry exists.
    static auto* const trackers = new std::map<std::pair<const tSimRadar*, int>, std::shared_ptr<tSimTracker>>;
    std::lock_guard<std::mutex> lock(*mutex);
    std::shared_ptr<tSimTracker>& t = (*trackers)[{radar.get(), stream}];
    if (!t)
        t = std::make_shared<tSimTracker>(radar, stream);
    return t;
}

// Registers the session, gives it the present state and starts the revolution thread if none is
// running. A session that is already registered is not added twice but does get the state again.
void tSimTracker::Attach(tTrackingSession* session)
{
    {
        // Both locks are held while registering and replaying, so no broadcast can fall between
        // the two and the session sees the state before any later change. The order, m_Mutex
        // before m_SessionsMutex, is the one Broadcast uses and must stay the same to avoid a
        // deadlock.
        std::lock_guard<std::mutex> lock(m_Mutex);
        std::lock_guard<std::mutex> sessions(m_SessionsMutex);
        if (std::find(m_Sessions.begin(), m_Sessions.end(), session) == m_Sessions.end())
            m_Sessions.push_back(session);
        for (tTTReportKind k : {TTInstall, TTAlarmSetup, TTProperties, TTAlarmState, TTZonesEnabled,
                                TTFilteredEnabled, TTZones})
            session->Enqueue(StateReport(k));
        for (const auto& t : m_Tracks) {
            tTTReport r;
            r.kind = TTTarget;
            r.target = t.second.last;
            session->Enqueue(std::move(r));
        }
    }
    // Taken only after the other two locks are released. Detach takes m_SessionsMutex while
    // holding this one, so nesting them the other way round here could deadlock.
    std::lock_guard<std::mutex> lock(m_ThreadMutex);
    if (!m_Thread.joinable()) {
        // The thread keeps its own copy of the number and leaves when the member differs. A
        // counter, unlike a stop flag, needs no reset, so a new thread can start while the old one
        // is still finishing.
        const uint64_t generation = ++m_Generation;
        m_Thread = std::thread([this, generation] {
            const tSimClock& clock = m_Radar->World().Clock();
            // The first revolution is due at once, so a new client does not wait a whole antenna
            // turn.
            double next = clock.Now();
            for (;;) {
                {
                    std::unique_lock<std::mutex> wait(m_ThreadMutex);
                    // Returns true only when the generation has changed. Reaching the deadline
                    // gives false, and the loop goes on to the revolution.
                    if (m_Wake.wait_until(wait, clock.RealAt(next), [&] { return m_Generation != generation; }))
                        return;
                }
                const double now = clock.Now();
                // The wait runs on real time but the schedule on simulated time. If the simulated
                // clock has not got there yet, wait again for the same moment.
                if (now < next)
                    continue;
                Revolution(now);
                // The rotation speed is read again after every revolution, so a change of speed
                // sets the next interval. At 24 rpm the period is 2.5 s.
                const double period = 60.0 / m_Radar->EffectiveRpm(m_Radar->Snapshot());
                // Counting from the planned time, not from now, keeps small delays from adding up.
                next += period;
                if (next < now)
                    next = now + period; // far behind: skip the missed revolutions
            }
        });
    }
}

// The last session to leave stops the thread. Tracks, settings and scan number stay in the object,
// so a later Attach carries on from them.
void tSimTracker::Detach(tTrackingSession* session)
{
    {
        // Broadcast enqueues under this same mutex, so once the pointer is erased no further
        // broadcast can reach the session.
        std::lock_guard<std::mutex> sessions(m_SessionsMutex);
        m_Sessions.erase(std::remove(m_Sessions.begin(), m_Sessions.end(), session), m_Sessions.end());
        if (!m_Sessions.empty())
            return;
    }
    std::thread t;
    {
        std::lock_guard<std::mutex> lock(m_ThreadMutex);
        {
            // Checked again under m_ThreadMutex because Attach adds its session before it takes
            // that mutex. Either the new session is seen here and the thread stays, or Attach runs
            // its check afterwards, finds m_Thread empty and starts a new one.
            std::lock_guard<std::mutex> sessions(m_SessionsMutex);
            if (!m_Sessions.empty()) // somebody attached meanwhile
                return;
        }
        ++m_Generation;
        t = std::move(m_Thread);
    }
    m_Wake.notify_all();
    if (t.joinable())
        t.join();
}

bool tSimTracker::Active(eFeature feature) const
{
    return m_Radar->Snapshot().features[feature].state == EFeatureActive;
}

// Carries the whole settings block whatever the kind, and the kind tells the receiver which part
// is meant. It reads m_Settings, so the caller must hold m_Mutex.
tTTReport tSimTracker::StateReport(tTTReportKind kind) const
{
    tTTReport r;
    r.kind = kind;
    r.settings = m_Settings;
    return r;
}

// Called with m_Mutex held, so that reports reach every session in the order
// the tracker made them.
void tSimTracker::Broadcast(const tTTReport& report)
{
    std::lock_guard<std::mutex> sessions(m_SessionsMutex);
    for (tTrackingSession* s : m_Sessions)
        s->Enqueue(report);
}

void tSimTracker::BroadcastState(std::initializer_list<tTTReportKind> kinds)
{
    for (tTTReportKind k : kinds)
        Broadcast(StateReport(k));
}

// Answers only the session that asked. Holding m_Mutex keeps the answer in order with the
// broadcasts that session receives.
void tSimTracker::QueryState(tTrackingSession& session, std::initializer_list<tTTReportKind> kinds)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (tTTReportKind k : kinds)
        session.Enqueue(StateReport(k));
}

// Sends the records as the last revolution or acquisition left them; nothing is recomputed between
// revolutions.
void tSimTracker::QueryTargets(tTrackingSession& session)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (const auto& t : m_Tracks) {
        tTTReport r;
        r.kind = TTTarget;
        r.target = t.second.last;
        session.Enqueue(std::move(r));
    }
}

// ---------------------------------------------------------------- requests

bool tSimTracker::Acquire(uint32_t clientID, uint32_t range_m, uint16_t bearing_deg, eBearingReference type)
{
    // True means only that the request was queued. The outcome arrives as a target report from the
    // next Revolution, and a bearing above 360 or an unsuitable range is answered there too, as a
    // failed acquisition.
    if (type != EBearingVessel && type != EBearingNorth)
        return false;
    tPendingAcquire p;
    p.clientID = clientID;
    p.range_m = range_m;
    p.bearing_deg = bearing_deg;
    p.type = type;
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Pending.push_back(p);
    return true;
}

// The ID is looked up in the next Revolution among the IDs handed out to echoes in view, such as
// those in the ranked list. An unknown one is reported there as a bad parameter, not refused here.
bool tSimTracker::AcquireById(uint32_t serverID, uint32_t clientID)
{
    tPendingAcquire p;
    p.byId = true;
    p.serverID = serverID;
    p.clientID = clientID;
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Pending.push_back(p);
    return true;
}

// Takes a track out of the table and leaves two traces: an invalid final record in out, which the
// caller must broadcast, and an entry in m_Ended for the next ranked list. Needs m_Mutex held. The
// iterator is dead afterwards, so a caller that is looping must fetch the next one first.
void tSimTracker::EndTrack(std::map<int32_t, tTrack>::iterator it, uint32_t state, std::vector<tTarget>& out)
{
    tTrack& track = it->second;
    tTarget r = track.last;
    r.valid = 0;
    r.state = state;
    r.scanNumber = m_Scan;
    out.push_back(r);

    tTTFilteredTargetRecord f{};
    f.serverID = static_cast<uint32_t>(r.serverID);
    f.clientID = r.clientID;
    // The ranked list knows just two endings: cancelled on request, or lost for whatever other
    // reason.
    f.status = state == ETargetCancelled || state == ETargetCancelledAll ? ETargetStatusCanceled : ETargetStatusLost;
    f.sources = r.sources;
    f.flags = 0;
    // The target record holds the time in 32 bits and this one in 16, so long times stop at the
    // limit instead of wrapping.
    f.tcpa_s = ClampRound<int16_t>(r.tcpa_s);
    f.cpa_dm = RoundU32(r.cpa_m * 10.0);
    f.distance_dm = RoundU32(r.range_m * 10.0);
    f.bearing_ddeg = static_cast<uint16_t>(r.trueBearing_ddeg);
    f.speed_dmps = static_cast<uint16_t>(std::min<uint32_t>(r.speed_dmps, 65535u));
    f.course_ddeg = static_cast<uint16_t>(r.course_ddeg);
    m_Ended.push_back(f);

    // The echo gets a fresh server ID if it is tracked or ranked again.
    m_Plots.erase(track.echoId);
    // Comes last because track refers into this map entry and is still used on the line above.
    m_Tracks.erase(it);
    m_Settings.properties.trackedTargets = static_cast<uint32_t>(m_Tracks.size());
}

bool tSimTracker::Cancel(uint32_t serverID)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto it = m_Tracks.find(static_cast<int32_t>(serverID));
    if (it == m_Tracks.end())
        return true; // nothing to cancel; the radar ignores it
    std::vector<tTarget> out;
    EndTrack(it, ETargetCancelled, out);
    for (const tTarget& t : out) {
        tTTReport r;
        r.kind = TTTarget;
        r.target = t;
        Broadcast(r);
    }
    BroadcastState({TTProperties});
    return true;
}

// Ends the whole table first and reports afterwards, so the new track count goes out once rather
// than once per target. With no tracks nothing is sent.
bool tSimTracker::CancelAll()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::vector<tTarget> out;
    while (!m_Tracks.empty())
        EndTrack(m_Tracks.begin(), ETargetCancelledAll, out);
    for (const tTarget& t : out) {
        tTTReport r;
        r.kind = TTTarget;
        r.target = t;
        Broadcast(r);
    }
    if (!out.empty())
        BroadcastState({TTProperties});
    return true;
}

// Clients hear of the new limit at once, but targets are judged against it only at the next
// revolution, when ViewOf reads it.
bool tSimTracker::SetDangerDistance(uint32_t distance_m)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Settings.alarm.dangerDistance_m = distance_m;
    BroadcastState({TTAlarmSetup});
    return true;
}

bool tSimTracker::SetDangerTime(uint32_t time_s)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Settings.alarm.dangerTime_s = time_s;
    BroadcastState({TTAlarmSetup});
    return true;
}

// A refused zone leaves the old one untouched. The record of who was inside is kept across a
// change, so moving a zone makes echoes count as entering or leaving at the next revolution.
bool tSimTracker::SetTrackingZone(uint8_t zone, const tTTrackingZone& z)
{
    if (zone >= kMaxTrackingZones || z.autoAcquire > 1 || z.alarmsEnabled > 1 || z.alarmTypes > EGZAlarmBoth ||
        z.bearingType > EBearingNorth || z.rangeStart_m > z.rangeEnd_m || z.bearing_ddeg > 3600 ||
        z.width_ddeg > 3600)
        return false;
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Settings.zones[zone] = z;
    BroadcastState({TTZones});
    return true;
}

// While zones are off, nothing counts as inside. After switching on, every visible echo already
// within a zone therefore counts as an entry at the next revolution.
bool tSimTracker::SetTrackingZonesEnabled(bool enable)
{
    if (!Active(EFeatureTTrackingZonesEnable))
        return false;
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Settings.zonesEnabled = enable;
    BroadcastState({TTZonesEnabled});
    return true;
}

bool tSimTracker::SetFilteredTargetsEnable(bool enable)
{
    if (!Active(EFeatureTTFilteredTargets))
        return false;
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Settings.filteredEnabled = enable;
    BroadcastState({TTFilteredEnabled});
    return true;
}

bool tSimTracker::SetMinInputRange_dm(uint32_t range_dm)
{
    // State and limit come from one snapshot and so belong together. With the check below and the
    // one in SetMaxInputRange_dm, the minimum stays strictly under the maximum.
    const tFeature limit = m_Radar->Snapshot().features[EFeatureTTMinInputRange];
    if (limit.state != EFeatureActive || range_dm > limit.value32)
        return false;
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (range_dm >= m_Settings.install.maxInputRange_dm)
        return false;
    m_Settings.install.minInputRange_dm = range_dm;
    BroadcastState({TTInstall});
    return true;
}

bool tSimTracker::SetMaxInputRange_dm(uint32_t range_dm)
{
    const tFeature limit = m_Radar->Snapshot().features[EFeatureTTMaxInputRange];
    if (limit.state != EFeatureActive)
        return false;
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (range_dm <= m_Settings.install.minInputRange_dm || range_dm > limit.value32)
        return false;
    m_Settings.install.maxInputRange_dm = range_dm;
    BroadcastState({TTInstall});
    return true;
}

bool tSimTracker::SetTargetAdjustments(uint8_t adjustments)
{
    // A bit outside the two known adjustments refuses the whole request, so nothing is applied in
    // part.
    if ((adjustments & ~(ETTAdjustmentAntennaOffset | ETTAdjustmentVesselSize)) != 0 ||
        !Active(EFeatureTTargetAdjustments))
        return false;
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Settings.install.targetAdjustments = adjustments;
    BroadcastState({TTInstall});
    return true;
}

// Merges a partial update into own ship's motion: a speed type or direction type of none leaves
// the corresponding values as they are. Out-of-range input is refused before anything changes.
bool tSimTracker::SetOwnVesselNavigation(eSpeedType speedType, uint32_t speed_dmps, eDirectionType directionType,
                                         uint32_t direction_ddeg, eMagVar magVarType, int32_t magVar_ddeg)
{
    if (speedType > ESpeedThroughWater || directionType > EDirectionTrue || magVarType > EMagVarValid ||
        speed_dmps > 1000 || direction_ddeg > 3600 || magVar_ddeg < -1800 || magVar_ddeg > 3600)
        return false;
    direction_ddeg %= 3600; // 360.0 degrees is north, as 0 is
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Bring the scene to now first: the new motion starts now.
    const double now = m_Radar->World().Clock().Now();
    CatchUp(now);
    tTTNavigation& n = m_Navigation;
    // Stored before the direction is handled, so it already applies to a magnetic heading in the
    // same call. It is also kept for later calls that bring no variation.
    if (magVarType == EMagVarValid) {
        n.magVarType = EMagVarValid;
        n.magVar_ddeg = magVar_ddeg;
    }
    // The scene's present motion is the starting point, so whatever this call does not supply
    // carries on unchanged.
    double heading = m_Scene.OwnHeading_deg();
    double course = m_Scene.OwnCourse_deg();
    double speed_kn = m_Scene.OwnSpeed_kn();
    if (speedType != ESpeedNone) {
        // Tenths of a metre per second to knots: 51 is 5.1 m/s, about 9.9 kn.
        speed_kn = speed_dmps / 10.0 / kKnot;
        n.csReference = speedType;
    }
    switch (directionType) {
    case EDirectionCOG:
        course = direction_ddeg / 10.0;
        // Stays set: once a course over ground has been given, later headings turn the ship's bow
        // but no longer its course.
        n.courseFromCOG = true;
        break;
    case EDirectionMagnetic:
    case EDirectionTrue:
        n.headingSent = true;
        n.heading_ddeg = static_cast<uint16_t>(direction_ddeg);
        n.headingType = directionType == EDirectionTrue ? EHeadingTrue : EHeadingMagnetic;
        heading = direction_ddeg / 10.0;
        if (directionType == EDirectionMagnetic && n.magVarType == EMagVarValid)
            heading += n.magVar_ddeg / 10.0; // east variation adds
        if (!n.courseFromCOG)
            course = heading; // no drift known: the ship goes where it points
        break;
    case EDirectionNone:
        break;
    }
    // Own ship is the radar's: every scene of the radar takes the new motion.
    m_Radar->SetOwnMotion({now, heading, course, speed_kn});
    // The scene is already at this time, so this call does not advance it; it only takes over the
    // motion just set.
    CatchUp(now);
    return true;
}

bool tSimTracker::SetN2KOverEthernetPriority(uint8_t priority)
{
    if (priority > 7)
        return false;
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Navigation.n2kPriority = priority;
    return true;
}

// ---------------------------------------------------------------- revolution

tSimTracker::tView tSimTracker::ViewOf(const QRVSim::Echo& echo, const tRadarState& radar) const
{
    // Turns a scene echo into what the tracker works with: whether it can be seen, where it lies
    // and whether it threatens. Visibility uses the echo's own range, before any antenna offset is
    // added.
    tView v;
    v.echo = &echo;
    const double radarRange = radar.setup[m_Stream].range_dm / 10.0;
    const double minRange = m_Settings.install.minInputRange_dm / 10.0;
    const double maxRange = m_Settings.install.maxInputRange_dm / 10.0;
    // Shadowing is tested first, so an echo that is both shadowed and out of range counts as
    // shadowed.
    if (echo.shadowed) {
        v.lostState = ETargetLostShadowed;
    } else if (echo.range_m > radarRange || echo.range_m < minRange || echo.range_m > maxRange) {
        v.lostState = ETargetLostOutOfRange;
    } else {
        v.visible = true;
    }

    const double heading = m_Scene.OwnHeading_deg();
    double x = echo.x_m, y = echo.y_m;
    if (m_Settings.install.targetAdjustments & ETTAdjustmentAntennaOffset) {
        // Measure from the vessel's reference point: add where the antenna
        // sits relative to it (starboard / forward), turned to north up.
        const double sx = radar.position.antennaXOffset_mm / 1000.0;
        const double fy = radar.position.antennaYOffset_mm / 1000.0;
        // x points east and y north. With heading 90 and the antenna 10 m forward, sin is 1 and
        // cos is 0, so x grows by 10; 10 m to starboard lowers y by 10, which is south.
        const double h = heading * kDeg;
        x += sx * std::cos(h) + fy * std::sin(h);
        y += -sx * std::sin(h) + fy * std::cos(h);
    }
    v.range_m = std::hypot(x, y);
    // The arguments are deliberately x then y: that gives a compass bearing, clockwise from north,
    // instead of the mathematical angle from the x axis.
    v.bearingTrue_deg = Wrap360(std::atan2(x, y) / kDeg);
    v.bearingRel_deg = Wrap360(v.bearingTrue_deg - heading);
    v.course_deg = echo.course_deg;
    v.speed_mps = echo.speed_kn * kKnot;

    const double ownCourse = m_Scene.OwnCourse_deg() * kDeg;
    const double ownSpeed = m_Scene.OwnSpeed_kn() * kKnot;
    // Own velocity is subtracted because ClosestApproach wants motion relative to own ship. Sine
    // gives the east part and cosine the north part of a compass course.
    v.motion = ClosestApproach(x, y, echo.vx_mps - ownSpeed * std::sin(ownCourse),
                               echo.vy_mps - ownSpeed * std::cos(ownCourse));
    const tTTAlarmSetup& a = m_Settings.alarm;
    // A time of 0 counts, so a nearby target that keeps its position relative to own ship is
    // dangerous too.
    v.dangerous = v.motion.cpa_m <= a.dangerDistance_m && v.motion.tcpa_s >= 0 && v.motion.tcpa_s <= a.dangerTime_s;
    // Close but not yet urgent. With limits of 500 m and 360 s, a pass at 800 m qualifies, and so
    // does one at 300 m that is 900 s away.
    v.interesting = !v.dangerous && v.motion.tcpa_s > 0 && v.motion.cpa_m <= 2.0 * a.dangerDistance_m;
    return v;
}

// Starts from the track's last record, so without a view the position and motion stay as last
// measured.
tTarget tSimTracker::Record(const tTrack& track, const tView* view, uint32_t state) const
{
    tTarget r = track.last;
    // Relies on the order of the state enumerators: those up to ETargetConfirming count as a live
    // target.
    r.valid = state <= ETargetConfirming ? 1 : 0;
    r.sources = track.sources;
    r.serverID = track.serverID;
    r.clientID = track.clientID;
    r.state = state;
    r.scanNumber = m_Scan;
    r.trackedScans = track.scans;
    if (view) {
        r.range_m = RoundU32(view->range_m);
        r.bearing_ddeg = Ddeg(view->bearingRel_deg);
        r.trueBearing_ddeg = Ddeg(view->bearingTrue_deg);
        // Motion needs two looks at the echo.
        const bool moving = track.scans >= 1;
        r.course_ddeg = moving && view->speed_mps > 0 ? Ddeg(view->course_deg) : 0;
        r.speed_dmps = moving ? RoundU32(view->speed_mps * 10.0) : 0;
        r.cpa_m = moving ? RoundU32(view->motion.cpa_m) : 0;
        r.tcpa_s = moving ? ClampRound<int32_t>(view->motion.tcpa_s) : 0;
        r.flags = static_cast<uint8_t>((moving && view->dangerous ? ETTFlagDangerous : 0) |
                                       (moving && view->interesting ? ETTFlagInteresting : 0));
    }
    return r;
}

uint32_t tSimTracker::AcquirePoint(const tPendingAcquire& p, const std::vector<tView>& views,
                                   const tRadarState& radar, int& echoId) const
{
    // The function returns ETargetSafe for a match and a failure state otherwise. echoId is set
    // only on a match.
    if (p.bearing_deg > 360)
        return ETargetAcquireFailedBadParameter;
    const double heading = m_Scene.OwnHeading_deg();
    // A vessel-relative bearing becomes true by adding the heading: 350 relative on heading 20 is
    // 10 true.
    const double trueBearing = p.type == EBearingNorth ? p.bearing_deg : Wrap360(p.bearing_deg + heading);
    const double px = p.range_m * std::sin(trueBearing * kDeg);
    const double py = p.range_m * std::cos(trueBearing * kDeg);
    const double radarRange = radar.setup[m_Stream].range_dm / 10.0;
    if (p.range_m > radarRange || p.range_m < m_Settings.install.minInputRange_dm / 10.0 ||
        p.range_m > m_Settings.install.maxInputRange_dm / 10.0)
        return ETargetAcquireFailedOutOfRange;

    // At 1000 m the gate is 50 + 35 = 85 m. It widens with range because the same error in bearing
    // covers more ground farther out.
    const double gate = kGateNear_m + kGatePerMetre * p.range_m;
    const tView* best = nullptr;
    double bestDistance = gate;
    for (const tView& v : views) {
        const double d = std::hypot(v.echo->x_m - px, v.echo->y_m - py);
        // Starting from the gate radius makes this one comparison do two jobs: it rejects echoes
        // outside the gate and keeps the nearest inside it.
        if (d <= bestDistance) {
            bestDistance = d;
            best = &v;
        }
    }
    if (best) {
        // The nearest echo decides even when it cannot be seen. The client learns why, instead of
        // getting a track on some other target farther from the point.
        if (!best->visible)
            return best->lostState == ETargetLostShadowed ? ETargetAcquireFailedShadowed
                                                          : ETargetAcquireFailedOutOfRange;
        echoId = best->echo->id;
        return ETargetSafe; // found
    }
    // With no echo in the gate, the point itself supplies the reason, land being tested before
    // shadow.
    if (m_Scene.IsLand(px, py))
        return ETargetAcquireFailedLand;
    if (m_Scene.IsShadowed(px, py))
        return ETargetAcquireFailedShadowed;
    return ETargetAcquireFailed;
}

// Takes over the radar's own-ship changes, then moves the scene forward. A time at or before the
// scene's leaves it in place, so it does not run backwards. The caller must hold m_Mutex.
void tSimTracker::CatchUp(double now)
{
    m_MotionApplied = m_Radar->ApplyOwnMotion(m_Scene, m_SceneTime, m_MotionApplied);
    if (now > m_SceneTime) {
        m_Scene.Advance(now - m_SceneTime);
        m_SceneTime = now;
    }
}

// One pass under m_Mutex, in an order that matters. Existing tracks are followed first, so lost
// ones free their places and a new track keeps 0 scans and is reported once. Acquisitions, zones
// and automatic danger acquisition come next, then the alarm state, the reports and the ranked
// list.
void tSimTracker::Revolution(double now)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    CatchUp(now);
    ++m_Scan;
    const tRadarState radar = m_Radar->Snapshot();
    const bool transmitting = radar.mode.state == EScannerTransmit;
    // The views point into this vector, so it must outlive them and stay unchanged.
    const std::vector<QRVSim::Echo> echoes = m_Scene.Targets();
    std::vector<tView> views;
    views.reserve(echoes.size());
    std::map<int, std::size_t> viewOf;
    for (const QRVSim::Echo& e : echoes) {
        viewOf[e.id] = views.size();
        views.push_back(ViewOf(e, radar));
    }
    std::set<int> trackedEchoes;
    for (const auto& t : m_Tracks)
        trackedEchoes.insert(t.second.echoId);

    std::vector<tTarget> ended, live;
    const std::size_t tracksBefore = m_Tracks.size();
    const std::vector<tPendingAcquire> pending = std::move(m_Pending);
    // A moved-from vector is valid but its contents are unspecified, so it is emptied explicitly
    // for the next requests.
    m_Pending.clear();

    // A request that fails still gets an answer: a zeroed record with the failure state, under the
    // ID asked for or a fresh one if there was none.
    auto failure = [&](uint32_t serverID, uint32_t clientID, uint32_t state) {
        tTarget r{};
        r.serverID = static_cast<int32_t>(serverID ? serverID : static_cast<uint32_t>(m_NextId++));
        r.clientID = clientID;
        r.state = state;
        r.scanNumber = m_Scan;
        ended.push_back(r);
    };
    // An echo that already has an ID from the ranked list keeps it as a track, so clients can
    // follow it from one to the other. Callers check for room and duplicates beforehand.
    auto startTrack = [&](const tView& v, uint32_t clientID, uint8_t source) {
        tPlot& plot = m_Plots[v.echo->id];
        if (plot.serverID == 0)
            plot.serverID = m_NextId++;
        tTrack t;
        t.serverID = plot.serverID;
        t.clientID = clientID;
        t.echoId = v.echo->id;
        t.sources = source;
        t.scans = 0;
        t.last = Record(t, &v, ETargetAcquiring);
        live.push_back(t.last);
        // Updated at once, so a second request for the same echo in this revolution is found to be
        // a duplicate.
        trackedEchoes.insert(t.echoId);
        m_Tracks[t.serverID] = t;
    };

    if (!transmitting) {
        while (!m_Tracks.empty())
            EndTrack(m_Tracks.begin(), ETargetLostNotTransmitting, ended);
        for (const tPendingAcquire& p : pending)
            failure(p.byId ? p.serverID : 0, p.clientID, ETargetAcquireFailedNotTransmitting);
        // Forgetting plots and zone contents means that once transmission resumes, echoes start at
        // their first look and those inside a zone count as entries.
        m_Plots.clear();
        for (auto& z : m_InZone)
            z.clear();
    } else {
        // What the radar sees now: keep the ranking IDs of echoes still in view.
        for (auto it = m_Plots.begin(); it != m_Plots.end();) {
            auto v = viewOf.find(it->first);
            // An echo that drops out of view loses its ID and its count of looks, and comes back
            // as a new one.
            if (v == viewOf.end() || !views[v->second].visible)
                it = m_Plots.erase(it);
            else
                ++it;
        }
        // Counts revolutions in view without a break. Automatic danger acquisition below wants at
        // least 2, since one look shows no motion.
        for (const tView& v : views)
            if (v.visible)
                m_Plots[v.echo->id].seen++;

        // Follow the tracks.
        for (auto it = m_Tracks.begin(); it != m_Tracks.end();) {
            auto v = viewOf.find(it->second.echoId);
            if (v == viewOf.end() || !views[v->second].visible) {
                const uint32_t why = v == viewOf.end() ? static_cast<uint32_t>(ETargetLost) : views[v->second].lostState;
                // Fetched before EndTrack erases the entry; erasing from a map leaves iterators to
                // other entries valid.
                auto next = std::next(it);
                EndTrack(it, why, ended);
                it = next;
                continue;
            }
            tTrack& t = it->second;
            const tView& view = views[v->second];
            t.scans++;
            // Scans 1 and 2 are confirming, and from 3 the track is safe or dangerous. The danger
            // flag may show from scan 1, but the danger alarm counts this state and so waits for a
            // steady track.
            const uint32_t state = t.scans < kSteadyScans ? ETargetConfirming
                                   : view.dangerous         ? ETargetDangerous
                                                            : ETargetSafe;
            t.last = Record(t, &view, state);
            live.push_back(t.last);
            ++it;
        }

        // Acquisitions asked for since the last revolution.
        for (const tPendingAcquire& p : pending) {
            if (p.byId) {
                if (m_Tracks.count(static_cast<int32_t>(p.serverID)))
                    continue; // tracked already; its reports go on
                auto plot = std::find_if(m_Plots.begin(), m_Plots.end(), [&](const std::pair<const int, tPlot>& e) {
                    return e.second.serverID == static_cast<int32_t>(p.serverID);
                });
                if (plot == m_Plots.end())
                    failure(p.serverID, p.clientID, ETargetAcquireFailedBadParameter);
                else if (m_Tracks.size() >= static_cast<std::size_t>(kMaxTrackedTargets))
                    failure(p.serverID, p.clientID, ETargetAcquireFailedTooMany);
                else
                    startTrack(views[viewOf[plot->first]], p.clientID, ETTSourceManual);
                continue;
            }
            int echoId = 0;
            const uint32_t result = AcquirePoint(p, views, radar, echoId);
            if (result != ETargetSafe)
                failure(0, p.clientID, result);
            else if (trackedEchoes.count(echoId))
                failure(0, p.clientID, ETargetAcquireFailedDuplicate);
            else if (m_Tracks.size() >= static_cast<std::size_t>(kMaxTrackedTargets))
                failure(0, p.clientID, ETargetAcquireFailedTooMany);
            else
                startTrack(views[viewOf[echoId]], p.clientID, ETTSourceManual);
        }

        // Tracking zones: entries and exits, automatic acquisition, alarms.
        tTTAlarmState& alarm = m_Settings.alarmState;
        for (int z = 0; z < kMaxTrackingZones; ++z) {
            const tTTrackingZone& zone = m_Settings.zones[z];
            std::set<int> inside;
            if (m_Settings.zonesEnabled)
                for (const tView& v : views)
                    if (v.visible && InTrackingZone(zone, v.range_m, v.bearingRel_deg, v.bearingTrue_deg))
                        inside.insert(v.echo->id);
            // Both lists come out in ascending echo ID, because they are filled by walking sorted
            // sets.
            std::vector<int> entered, left;
            for (int id : inside)
                if (!m_InZone[z].count(id))
                    entered.push_back(id);
            for (int id : m_InZone[z])
                if (!inside.count(id))
                    left.push_back(id);
            m_InZone[z] = inside;

            // Only the revolution of entry starts a track. An echo whose track is cancelled while
            // it stays inside is not picked up again by this zone until it leaves and returns.
            if (zone.autoAcquire && radar.features[EFeatureTTAutoZoneAcquisition].state == EFeatureActive)
                for (int id : entered)
                    if (!trackedEchoes.count(id) && m_Tracks.size() < static_cast<std::size_t>(kMaxTrackedTargets))
                        startTrack(views[viewOf[id]], 0, ZoneSource(z));

            uint8_t zoneAlarm = ETTZoneAlarmNone;
            int alarmEcho = 0;
            if (zone.alarmsEnabled) {
                const bool onEntry = zone.alarmTypes == EGZAlarmEntry || zone.alarmTypes == EGZAlarmBoth;
                const bool onExit = zone.alarmTypes == EGZAlarmExit || zone.alarmTypes == EGZAlarmBoth;
                // Entry wins over exit when both happen in one revolution, and the lowest echo ID
                // stands for the group.
                if (onEntry && !entered.empty()) {
                    zoneAlarm = ETTZoneAlarmEntry;
                    alarmEcho = entered.front();
                } else if (onExit && !left.empty()) {
                    zoneAlarm = ETTZoneAlarmExit;
                    alarmEcho = left.front();
                }
            }
            alarm.zoneAlarm[z] = zoneAlarm;
            if (zoneAlarm != ETTZoneAlarmNone) {
                auto plot = m_Plots.find(alarmEcho);
                // An echo that left by dropping out of view has no plot any more, so its ID is
                // given as 0. If both zones raise an alarm, the second one's echo is kept.
                alarm.serverID = plot != m_Plots.end() ? plot->second.serverID : 0;
            }
        }

        // Automatic acquisition of dangerous echoes, where the radar offers it.
        if (radar.features[EFeatureTTAutoDangerAcquisition].state == EFeatureActive)
            for (const tView& v : views)
                if (v.visible && v.dangerous && !trackedEchoes.count(v.echo->id) &&
                    m_Plots[v.echo->id].seen >= 2 && m_Tracks.size() < static_cast<std::size_t>(kMaxTrackedTargets))
                    startTrack(v, 0, ETTSourceAutoDanger);
    }

    // Alarm state: dangerous tracks and this revolution's zone alarms.
    const tTTAlarmState before = m_Settings.alarmState;
    tTTAlarmState& alarm = m_Settings.alarmState;
    alarm.dangerousTargets = 0;
    int32_t firstDangerous = 0;
    for (const auto& t : m_Tracks)
        if (t.second.last.state == ETargetDangerous) {
            ++alarm.dangerousTargets;
            // m_Tracks is ordered by server ID, so this picks the lowest dangerous one.
            if (!firstDangerous)
                firstDangerous = t.first;
        }
    alarm.dangerAlarm = alarm.dangerousTargets ? 1 : 0;
    // The zone loop is skipped while not transmitting, so earlier zone alarms have to be cleared
    // here.
    if (!transmitting)
        for (uint8_t& z : alarm.zoneAlarm)
            z = ETTZoneAlarmNone;
    // The danger alarm takes over the ID only when it starts, and only if no zone alarm has
    // claimed it in this revolution.
    if (alarm.dangerAlarm && !before.dangerAlarm && alarm.zoneAlarm[0] == ETTZoneAlarmNone &&
        alarm.zoneAlarm[1] == ETTZoneAlarmNone)
        alarm.serverID = firstDangerous;
    if (!alarm.dangerAlarm && alarm.zoneAlarm[0] == ETTZoneAlarmNone && alarm.zoneAlarm[1] == ETTZoneAlarmNone)
        alarm.serverID = 0;
    m_Settings.properties.trackedTargets = static_cast<uint32_t>(m_Tracks.size());

    for (const tTarget& t : ended) {
        tTTReport r;
        r.kind = TTTarget;
        r.target = t;
        Broadcast(r);
    }
    for (const tTarget& t : live) {
        tTTReport r;
        r.kind = TTTarget;
        r.target = t;
        Broadcast(r);
    }
    // A zone alarm marks an event of this revolution, so it is sent even if the record equals the
    // previous one; entries in two successive revolutions are two reports.
    if (!RecordEquals(before, alarm) || alarm.zoneAlarm[0] != ETTZoneAlarmNone ||
        alarm.zoneAlarm[1] != ETTZoneAlarmNone)
        BroadcastState({TTAlarmState});
    if (m_Tracks.size() != tracksBefore)
        BroadcastState({TTProperties});

    // The ranked snapshot.
    if (transmitting && m_Settings.filteredEnabled) {
        struct tRanked
        {
            tTTFilteredTargetRecord record;
            int rank;
            double key;
        };
        std::vector<tRanked> ranked;
        for (const tView& v : views) {
            if (!v.visible)
                continue;
            const tPlot& plot = m_Plots[v.echo->id];
            // IDs are handed out when an echo is first listed. This is the ID a client can pass to
            // AcquireById.
            if (plot.serverID == 0)
                m_Plots[v.echo->id].serverID = m_NextId++;
            tTTFilteredTargetRecord f{};
            f.serverID = static_cast<uint32_t>(m_Plots[v.echo->id].serverID);
            auto track = m_Tracks.find(static_cast<int32_t>(f.serverID));
            // A first look has seen = 1 and so 0 scans, which matches a new track. A tracked echo
            // uses the track's own count, so its status starts over when it is acquired.
            const uint32_t scans = track != m_Tracks.end() ? track->second.scans : plot.seen - 1;
            const bool moving = scans >= 1;
            f.clientID = track != m_Tracks.end() ? track->second.clientID : 0;
            f.status = StatusOf(scans);
            f.sources = track != m_Tracks.end() ? track->second.sources : 0;
            f.flags = static_cast<uint8_t>((moving && v.dangerous ? ETTFlagDangerous : 0) |
                                           (moving && v.interesting ? ETTFlagInteresting : 0));
            f.tcpa_s = moving ? ClampRound<int16_t>(v.motion.tcpa_s) : 0;
            // Before motion is known, the present range stands in for the closest approach.
            f.cpa_dm = RoundU32((moving ? v.motion.cpa_m : v.range_m) * 10.0);
            f.distance_dm = RoundU32(v.range_m * 10.0);
            f.bearing_ddeg = static_cast<uint16_t>(Ddeg(v.bearingTrue_deg));
            f.speed_dmps = moving ? static_cast<uint16_t>(std::min(65535u, RoundU32(v.speed_mps * 10.0))) : 0;
            f.course_ddeg = moving && v.speed_mps > 0 ? static_cast<uint16_t>(Ddeg(v.course_deg)) : 0;
            // Most urgent first: dangerous by time to go, interesting by
            // closest approach, then tracked and untracked by range.
            const int rank = (f.flags & ETTFlagDangerous) ? 0 : (f.flags & ETTFlagInteresting) ? 1 : f.sources ? 2 : 3;
            // The key is compared only within one rank, so mixing seconds and metres does no harm.
            const double key = rank == 0 ? v.motion.tcpa_s : rank == 1 ? v.motion.cpa_m : v.range_m;
            ranked.push_back({f, rank, key});
        }
        // Dangerous targets at 120 s and 60 s, an interesting one and a tracked one come out as 60
        // s, 120 s, interesting, tracked. Equal keys keep the scene's order.
        std::stable_sort(ranked.begin(), ranked.end(), [](const tRanked& a, const tRanked& b) {
            return a.rank != b.rank ? a.rank < b.rank : a.key < b.key;
        });
        std::vector<tTTFilteredTargetRecord> list;
        // Places are held back for ended tracks, so three endings in a full list push out the
        // three least urgent echoes. The min keeps the unsigned subtraction from going below zero.
        const std::size_t room = static_cast<std::size_t>(kMaxFilteredTargets) -
                                 std::min<std::size_t>(m_Ended.size(), static_cast<std::size_t>(kMaxFilteredTargets));
        for (std::size_t i = 0; i < ranked.size() && i < room; ++i)
            list.push_back(ranked[i].record);
        for (std::size_t i = 0; i < m_Ended.size() && list.size() < static_cast<std::size_t>(kMaxFilteredTargets); ++i)
            list.push_back(m_Ended[i]);

        tTTFilteredHeader h{};
        // The header has 16 bits for the scan number, so it starts again at 0 after 65535.
        h.scanNumber = static_cast<uint16_t>(m_Scan);
        // A heading that was sent is passed on as received, possibly magnetic, with its type in
        // vesselHeadingType. Otherwise the scene's heading is used.
        h.vesselHeading_ddeg = static_cast<uint16_t>(m_Navigation.headingSent ? m_Navigation.heading_ddeg
                                                                              : Ddeg(m_Scene.OwnHeading_deg()));
        h.vesselCourse_ddeg = static_cast<uint16_t>(Ddeg(m_Scene.OwnCourse_deg()));
        h.vesselSpeed_dmps = static_cast<uint16_t>(std::min(65535u, RoundU32(m_Scene.OwnSpeed_kn() * kKnot * 10.0)));
        h.vesselHeadingType = m_Navigation.headingType;
        h.vesselCSReference = m_Navigation.csReference;
        h.targetAdjustments = m_Settings.install.targetAdjustments;
        tTTReport r;
        r.kind = TTFiltered;
        // One constant list is shared by the sessions' reports, so it must not change after this.
        r.filtered = std::make_shared<const tTTFilteredTargets>(h, std::move(list));
        Broadcast(r);
    }
    // Emptied even when no list was sent, so that switching the list on later does not bring up
    // old endings.
    m_Ended.clear();
}

} // namespace Internal
} // namespace RadarSDK
} // namespace Vesmar
