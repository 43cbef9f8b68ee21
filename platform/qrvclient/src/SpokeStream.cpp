// Spoke generation of one image stream: paced in radar time by the antenna's
// rotation, rendered from the scene (or from a replayed recording).
#include "SimWorld.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

namespace Vesmar {
namespace RadarSDK {
namespace Internal {

namespace {

// Azimuths count 4096 steps a turn, so neighbouring spokes are two steps apart.
constexpr uint32_t kSpokesPerRevolution = 2048;

// Spoke range in mm is 2 x rangeFactor x rangeMultiplier, both 16-bit.
void EncodeRange(uint32_t range_m, uint16_t& factor, uint16_t& multiplier)
{
    // Half the range in millimetres, the product that factor and multiplier must form: 1852 m
    // gives 926000, sent as 1852 x 500. 64 bits keep large ranges from overflowing.
    const uint64_t half_mm = static_cast<uint64_t>(range_m) * 500u;
    static const uint32_t kMultipliers[] = {500, 1000, 2000, 4000, 5000, 8000, 10000, 20000, 40000};
    // The smallest multiplier that divides exactly and leaves a 16-bit factor wins. For 88896 m,
    // 500 would need a factor of 88896, too large, so 1000 with 44448 is taken.
    for (uint32_t m : kMultipliers)
        if (half_mm % m == 0 && half_mm / m <= 65535u) {
            factor = static_cast<uint16_t>(half_mm / m);
            multiplier = static_cast<uint16_t>(m);
            return;
        }
    // No exact pair exists, so the range is rounded to the nearest 80 m: 70001 m becomes factor
    // 875 and is sent as 70000 m. Beyond the largest factor it is clamped.
    multiplier = 40000;
    factor = static_cast<uint16_t>(std::min<uint64_t>(65535u, (half_mm + 20000u) / 40000u));
}

// Translates one snapshot of the radar state into what the renderer needs. Gain and sea mode come
// from the stream's own setup, while the extended, installation and advanced settings are shared
// by the radar's streams.
QRVSim::SpokeSettings Settings(const tRadarState& s, const tModelInfo& model, int stream)
{
    const tSetup& u = s.setup[stream];
    QRVSim::SpokeSettings out;
    // Integer division drops any fraction of a metre.
    out.range_m = u.range_dm / 10u;
    out.gain = u.gainLevel;
    out.gainAuto = u.gainMode != EGainManual;
    out.sea = u.seaLevel;
    out.seaAuto = u.seaMode != EGainManual;
    out.rain = u.rainLevel;
    out.ftc = u.ftcLevel;
    // Local interference rejection adds to the main one.
    out.interferenceRejection =
        static_cast<uint8_t>(std::min<uint32_t>(u.interferenceRejection + s.ext.localInterferenceRejection, 3));
    out.noiseRejection = s.ext.noiseRejection;
    out.targetBoost = static_cast<uint8_t>(std::min<uint32_t>(u.targetBoost, 2));
    out.targetStretch = static_cast<uint8_t>(std::min<uint32_t>(u.targetStretch, 3));
    out.sideLobe = s.ext.sideLobeLevel;
    out.sideLobeAuto = s.ext.sideLobeMode != EGainManual;
    out.stcCurve = s.ext.stcCurveType;
    out.seaAutoOffset = s.ext.seaAutoOffset;
    out.antiClutter = s.ext.antiClutter != 0;
    out.rangeTrim_dB = s.adv.rangeSTCTrim_dB;
    out.rangeRate_dBpd = s.adv.rangeSTCRate_dBpd;
    out.seaTrim_dB = s.adv.seaSTCTrim_dB;
    out.seaRate1_dBpd = s.adv.seaSTCRate1_dBpd;
    out.seaRate2_dBpd = s.adv.seaSTCRate2_dBpd;
    out.rainTrim_dB = s.adv.rainSTCTrim_dB;
    out.rainRate_dBpd = s.adv.rainSTCRate_dBpd;
    out.minSNR_dB = s.adv.userMinSNR_dB;
    out.pulseLength_m = 0.15 * u.pulseWidth; // c / 2: 15 cm a nanosecond
    out.antennaHeight_m = s.position.antennaHeight_mm / 1000.0;
    // The zero-range offset is in millimetres.
    out.zeroRange_m = s.pulse.zeroRangeOffset / 1000.0;
    if (model.magnetron && !u.autoTune) {
        // A magnetron tuned by hand away from its frequency loses echo.
        const double coarse = (u.coarseTune - 128) / 40.0, fine = (u.fineTune - 128) / 90.0;
        // Ten decibels for 40 coarse steps or 90 fine steps from the centre at 128, growing with
        // the square: coarse 168 loses 10 dB, and 80 steps off would lose 40 but is capped at 20.
        out.tuneLoss_dB = std::min(20.0, 10.0 * (coarse * coarse + fine * fine));
    }
    // All three must hold: hardware that can do it, an extended setup level of at least 2, and a
    // mode other than 0.
    out.doppler = model.doppler && s.extLevel >= 2 && s.ext.dopplerMode != 0;
    out.dopplerThreshold_mps = s.ext.dopplerThreshold_cmps / 100.0;
    // Each sharpening step narrows the beam: 1.8 degrees at level 2 becomes 1.8 / 1.6 = 1.125.
    out.beamWidth_deg = model.beamWidth_deg / (1.0 + 0.3 * s.ext.beamSharpening);
    // The feature table tells how many sectors this radar has; the limit keeps the loop inside the
    // state's array. Disabled sectors are not passed on.
    const int sectors = std::min<int>(kMaxBlankingSectors, s.features[EFeatureBlankSectors].value8);
    for (int i = 0; i < sectors; ++i)
        if (s.sectors[i].enabled) {
            QRVSim::SpokeSettings::Sector sector;
            sector.enabled = true;
            // The spoke is drawn turned by the zero-bearing offset (see Run);
            // the sectors stay where the operator set them on the display.
            sector.start_deg = (s.sectors[i].start_ddeg - s.position.zeroBearingOffset_ddeg) / 10.0;
            sector.end_deg = (s.sectors[i].end_ddeg - s.position.zeroBearingOffset_ddeg) / 10.0;
            out.blanking.push_back(sector);
        }
    return out;
}

} // namespace

tSpokeStream::tSpokeStream(tSimRadar& radar, int index) : m_Radar(radar), m_Index(index) {}

tSpokeStream::~tSpokeStream()
{
    StopThread();
}

// Subscribing twice has no further effect. The first subscriber starts the thread, and the two
// mutexes are taken one after the other, not nested.
void tSpokeStream::Subscribe(tImageSession* session)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_SubscribersMutex);
        if (std::find(m_Subscribers.begin(), m_Subscribers.end(), session) == m_Subscribers.end())
            m_Subscribers.push_back(session);
    }
    std::lock_guard<std::mutex> lock(m_ThreadMutex);
    if (!m_Thread.joinable()) {
        // Each thread gets a number of its own, so an earlier one that is still finishing finds
        // itself outdated and ends instead of running alongside.
        const uint64_t generation = ++m_Generation;
        m_Thread = std::thread([this, generation] { Run(generation); });
    }
}

// Deliver holds the subscribers' mutex during callbacks, so once this returns to another thread,
// no spoke is being delivered to the session and none will follow.
void tSpokeStream::Unsubscribe(tImageSession* session)
{
    bool last = false;
    {
        std::lock_guard<std::recursive_mutex> lock(m_SubscribersMutex);
        m_Subscribers.erase(std::remove(m_Subscribers.begin(), m_Subscribers.end(), session), m_Subscribers.end());
        last = m_Subscribers.empty();
    }
    if (!last)
        return;
    // Unsubscribed from inside a spoke callback: the thread ends by itself.
    StopThread();
}

void tSpokeStream::StopThread()
{
    std::thread t;
    {
        std::lock_guard<std::mutex> lock(m_ThreadMutex);
        // Outdates the running thread. The change is made under the mutex Run holds between its
        // last check and its wait, so the notice below cannot fall in between.
        ++m_Generation;
        t = std::move(m_Thread);
    }
    m_Wake.notify_all();
    // Joined without the mutex, which the thread needs in order to see that its generation is
    // over.
    JoinUnlessSelf(t);
}

// Only cuts the wait short; Run takes a new snapshot of the state on each pass. A notice sent
// while it is busy is lost, but the waits have time limits.
void tSpokeStream::Wake()
{
    m_Wake.notify_all();
}

void tSpokeStream::Deliver(const Spoke::t9174Spoke& spoke)
{
    std::lock_guard<std::recursive_mutex> lock(m_SubscribersMutex);
    // A callback may unsubscribe sessions on this same thread, which the recursive mutex permits,
    // so the loop walks a copy. The search then skips a session removed meanwhile: if the first of
    // two removes the second, the second gets nothing.
    const std::vector<tImageSession*> snapshot = m_Subscribers;
    for (tImageSession* s : snapshot)
        if (std::find(m_Subscribers.begin(), m_Subscribers.end(), s) != m_Subscribers.end())
            s->DeliverSpoke(spoke);
}

void tSpokeStream::Run(uint64_t generation)
{
    tWorld& world = m_Radar.World();
    const tSimClock& clock = world.Clock();
    const tScenario& scenario = world.Scenario();
    // A copy for this thread alone; each stream advances its own scene.
    QRVSim::SimScene live = m_Radar.BaseScene();
    const bool spokeHeading = m_Radar.SpokeHeading();
    QRVSim::SimScene replay;
    uint32_t replayGeneration = 0;
    bool haveReplay = false;
    std::size_t motionApplied = 0; // own-motion changes the live scene has taken

    // The index gives each stream its own sequence of faults, and the scenario's seed makes it
    // start the same way with every new thread.
    std::mt19937 faults(scenario.seed * 2654435761u + static_cast<uint32_t>(m_Index) + 1u);
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    Spoke::t9174Spoke held{};
    bool holding = false;

    // next counts spokes for the life of the thread and fixes their azimuth. The anchor pairs a
    // spoke number with a radar time, from which the spokes due are calculated.
    uint64_t next = 0, anchorIndex = 0;
    double anchorSim = 0;
    uint32_t anchorRpm = 0;
    bool running = false;
    double transmitSince = -1; // radar time transmission began
    bool fresh = true;
    uint8_t samples[1024];
    uint32_t sequence = 0;

    auto stillWanted = [&] {
        std::lock_guard<std::mutex> lock(m_ThreadMutex);
        return m_Generation == generation;
    };

    while (stillWanted()) {
        // One snapshot serves the whole batch, so a changed setting takes effect from the next
        // pass.
        const tRadarState s = m_Radar.Snapshot();
        const double now = clock.Now();
        if (s.mode.state != EScannerTransmit) {
            // Forces a new anchor when transmission resumes; otherwise the time in standby would
            // count as spokes owed.
            running = false;
            transmitSince = -1;
            std::unique_lock<std::mutex> lock(m_ThreadMutex);
            m_Wake.wait_for(lock, std::chrono::milliseconds(50));
            continue;
        }
        const uint32_t rpm = m_Radar.EffectiveRpm(s);
        const double spokesPerSecond = rpm / 60.0 * kSpokesPerRevolution;
        // A new speed needs a new anchor, as the time since the old one was spent at the old
        // speed. After 10 s at 24 rpm 8192 spokes have gone out; reckoned at 48 rpm it would be
        // 16384.
        if (!running || rpm != anchorRpm) {
            anchorSim = now;
            anchorIndex = next;
            anchorRpm = rpm;
            running = true;
            fresh = true;
        }
        if (transmitSince < 0)
            transmitSince = now;
        // Measured from the start of this transmission, so going through standby opens the fault
        // period again.
        const bool faulty =
            scenario.spokeFaultsUntil_s <= 0 || now - transmitSince < scenario.spokeFaultsUntil_s;
        // The added one makes a spoke due at the anchor itself. At 24 rpm, 819.2 spokes a second,
        // 0.1 s later 82 are due.
        const uint64_t due = anchorIndex + static_cast<uint64_t>((now - anchorSim) * spokesPerSecond) + 1;
        if (due > next + kSpokesPerRevolution) { // far behind (overload): drop the backlog
            next = due - 1;
            anchorIndex = next;
            anchorSim = now;
        }

        const QRVSim::SpokeSettings settings = Settings(s, m_Radar.Model(), m_Index);
        uint16_t factor = 0, multiplier = 0;
        EncodeRange(settings.range_m, factor, multiplier);
        const bool replaying = s.replayIndex >= 0 &&
                               (s.replay.state == ESimulatorPlaying || s.replay.state == ESimulatorPaused);
        // The generation number tells a newly started replay from the one already loaded, even
        // when both play the same recording.
        if (replaying && (!haveReplay || replayGeneration != s.replayGeneration)) {
            replay = m_Radar.RecordingScene(s.replayIndex);
            replayGeneration = s.replayGeneration;
            haveReplay = true;
            fresh = true;
        }
        QRVSim::SimScene& scene = replaying ? replay : live;
        // Replay time is what had played before the last start plus the time since: 12 s played,
        // resumed at 100 and now 103, gives 15 s. Paused, it stands still and the picture freezes.
        const double sceneTarget =
            replaying ? s.replayElapsed + (s.replay.state == ESimulatorPlaying ? now - s.replayStart : 0.0) : now;

        // At most a quarter turn per pass, so that a stop or a changed setting is noticed even
        // while catching up.
        for (int batch = 0; next < due && batch < 512; ++batch, ++next) {
            const uint16_t azimuth = static_cast<uint16_t>((next % kSpokesPerRevolution) * 2);
            const uint32_t revolution = static_cast<uint32_t>(next / kSpokesPerRevolution);
            // The scene moves on once a turn, or at once after a fresh start, so the spokes of one
            // revolution show the same moment. The time test also keeps a paused replay from
            // advancing.
            if ((azimuth == 0 || fresh) && sceneTarget > scene.Time()) {
                if (!replaying) { // a recording keeps its own motion
                    double liveTime = live.Time();
                    // Must come before Advance, so that each change of heading or speed acts from
                    // its own radar time instead of over the whole step.
                    motionApplied = m_Radar.ApplyOwnMotion(live, liveTime, motionApplied);
                }
                scene.Advance(sceneTarget - scene.Time());
                fresh = false;
            }
            // A zero-bearing offset turns the whole picture clockwise on the
            // display: the spoke shown at this azimuth is the one the antenna
            // saw that much earlier in its turn.
            const uint16_t seen = static_cast<uint16_t>(
                (azimuth + 4096u - (s.position.zeroBearingOffset_ddeg * 4096u + 1800u) / 3600u) & 4095u);
            // An offset of 100 tenths of a degree is 114 azimuth steps, so azimuth 0 shows what
            // the antenna saw at 3982. The header still carries the display azimuth.
            scene.RenderSpoke(seen, revolution, settings, samples);
            Spoke::t9174Spoke spoke{};
            // Counted before the faults are applied, so a dropped spoke leaves a gap in the
            // numbers and a swapped pair shows in them.
            spoke.header.reserved0 = sequence++;
            spoke.header.sampleCount = 1024;
            spoke.header.rangeFactor = factor;
            spoke.header.rangeMultiplier = multiplier;
            spoke.header.azimuth = azimuth;
            const double heading = scene.OwnHeading_deg();
            // The mask handles rounding up to a full turn: 359.99 degrees gives 4096, which
            // becomes 0.
            spoke.header.heading = static_cast<uint32_t>(std::lround(heading * 4096.0 / 360.0)) & 4095u;
            spoke.header.headingInvalid = spokeHeading ? 0 : 1;
            const bool approachingOnly = settings.doppler && s.ext.dopplerMode == 2;
            for (int i = 0; i < 512; ++i) {
                uint8_t lo = samples[2 * i] & 0x0F, hi = samples[2 * i + 1] & 0x0F;
                if (approachingOnly) {
                    lo = lo == 15 ? 13 : lo;
                    hi = hi == 15 ? 13 : hi;
                }
                // Two four-bit samples share a byte, the earlier one in the low half: 3 followed
                // by 10 gives 0xA3.
                spoke.samples[i] = static_cast<uint8_t>(lo | (hi << 4));
            }
            // The loop still counts the dropped spoke, so the following ones keep their azimuth
            // and timing.
            if (faulty && scenario.dropSpokes > 0 && chance(faults) < scenario.dropSpokes)
                continue;
            // Tested before a new swap is drawn, so a held spoke goes out right after the next one
            // delivered: 5 held, then 6, 5. It is released even if the fault period has ended.
            if (holding) {
                Deliver(spoke);
                Deliver(held);
                holding = false;
            } else if (faulty && scenario.reorderSpokes > 0 && chance(faults) < scenario.reorderSpokes) {
                held = spoke;
                holding = true;
            } else {
                Deliver(spoke);
            }
        }

        // Sleep until a handful of spokes are due again (or a change wakes us).
        const double wakeSim = anchorSim + static_cast<double>(next + 8 - anchorIndex) / spokesPerSecond;
        std::unique_lock<std::mutex> lock(m_ThreadMutex);
        // Checked again under the mutex that the wait releases, so a stop is either seen here or
        // wakes the wait.
        if (m_Generation != generation)
            break;
        // Eight spokes at 24 rpm are about 10 ms of radar time, which RealAt converts by the time
        // scale. If the batch limit left more than that owed, the time is already past and the
        // loop goes straight on.
        m_Wake.wait_until(lock, clock.RealAt(wakeSim));
    }
}

} // namespace Internal
} // namespace RadarSDK
} // namespace Vesmar
