/*
 * Runs a background thread that plays own ship's instruments and an AIS receiver to two UDP ports.
 * Each tick of 100 ms brings the feed's own scene up to the simulation clock, then builds the
 * sentences from that scene and sends them. The ticks follow real time, whereas AIS reports fall
 * due in simulation time. Scene, due times and sequence counter are used by the thread alone once
 * it runs; m_Mutex guards just the stop flag.
 */
#include "tSensorFeed.h"

#include "AisMessages.h"
#include "NmeaSentence.h"
#include "UdpSender.h"

#include <cctype>
#include <chrono>
#include <cmath>
#include <ctime>

namespace Vesmar {
namespace RadarSDK {
namespace Internal {

namespace {

// UTC now, and its milliseconds.
std::tm UtcNow(int& millis)
{
    // Seconds and milliseconds come from one clock reading, so they cannot straddle a change of
    // second.
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    millis = int(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm utc{};
#ifdef _WIN32
    // The Windows function takes its arguments in the opposite order to gmtime_r.
    gmtime_s(&utc, &seconds);
#else
    gmtime_r(&seconds, &utc);
#endif
    return utc;
}

std::string Upper(std::string text)
{
    for (char& c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

double tSensorFeed::ClassAInterval_s(double sog_kn)
{
    // The limits are exclusive: exactly 23 knots gives 6 s and exactly 14 gives 10 s.
    if (sog_kn > 23)
        return 2;
    if (sog_kn > 14)
        return 6;
    return 10;
}

tSensorFeed::tSensorFeed(const tSimClock& clock, const QRVSim::SimScene& scene,
                         std::shared_ptr<tSimRadar> motionSource, const tSensorSettings& settings)
    : m_Clock(clock), m_Scene(scene), m_MotionSource(std::move(motionSource)), m_Settings(settings)
{
    // Started in the body, when the members that Run uses have been initialised. The clock is held
    // by reference and must outlive the feed.
    m_Thread = std::thread([this] { Run(); });
}

tSensorFeed::~tSensorFeed()
{
    {
        // Set under the mutex, so the thread cannot test the flag, miss the notification and then
        // sleep on.
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Stop = true;
    }
    m_Wake.notify_all();
    if (m_Thread.joinable())
        m_Thread.join();
}

void tSensorFeed::Run()
{
    QRVSim::tUdpSender nmea(m_Settings.host, m_Settings.nmeaPort);
    QRVSim::tUdpSender ais(m_Settings.host, m_Settings.aisPort);
    int tick = 0;
    auto next = std::chrono::steady_clock::now();
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_Mutex);
            // Returns true only for a stop; reaching the tick's time gives false. The first tick
            // comes at once, because next starts at the present.
            if (m_Wake.wait_until(lock, next, [this] { return m_Stop; }))
                return;
        }
        next += std::chrono::milliseconds(100);
        // After a stall (a loaded machine, a debugger) the feed goes on from
        // now rather than sending the missed ticks in a burst.
        if (next < std::chrono::steady_clock::now() - std::chrono::seconds(1))
            next = std::chrono::steady_clock::now();
        const double now = m_Clock.Now();
        // As the radars' spoke streams do: the station's own-motion changes
        // first, each from its time on, then on to now.
        if (now > m_Scene.Time()) {
            if (m_MotionSource) {
                double sceneTime = m_Scene.Time();
                // The returned count goes back in at the next tick, so the radar can tell which
                // motion changes this scene already has.
                m_MotionApplied = m_MotionSource->ApplyOwnMotion(m_Scene, sceneTime, m_MotionApplied);
            }
            // Reads the scene's time again, since a difference taken before ApplyOwnMotion would
            // overshoot if that call moved the scene on.
            m_Scene.Advance(now - m_Scene.Time());
        }
        // Port 0 switches a feed off. Heading goes out on each tick, the fix on every tenth,
        // starting with the first.
        if (m_Settings.nmeaPort && nmea.Valid())
            nmea.Send(OwnShipSentences(tick % 10 == 0));
        if (m_Settings.aisPort && ais.Valid())
            for (const std::string& sentence : AisSentences(now))
                ais.Send(sentence);
        ++tick;
    }
}

std::string tSensorFeed::OwnShipSentences(bool withFix) const
{
    std::string datagram = QRVSim::Nmea::Hdt(m_Scene.OwnHeading_deg());
    double lat = 0, lon = 0;
    // Without a position the datagram carries the heading alone. RMC and GGA share one time, so a
    // reader can match them as the same fix.
    if (withFix && m_Scene.OwnPosition(lat, lon)) {
        int millis = 0;
        const std::tm utc = UtcNow(millis);
        const double cog = m_Scene.OwnCourse_deg(), sog = m_Scene.OwnSpeed_kn();
        datagram += QRVSim::Nmea::Rmc(utc, millis, lat, lon, sog, cog);
        datagram += QRVSim::Nmea::Gga(utc, millis, lat, lon);
        datagram += QRVSim::Nmea::Vtg(cog, sog);
    }
    return datagram;
}

std::vector<std::string> tSensorFeed::AisSentences(double now)
{
    std::vector<std::string> out;
    auto add = [&out](std::vector<std::string> sentences) {
        for (std::string& s : sentences)
            out.push_back(std::move(s));
    };
    int index = 0;
    for (const QRVSim::Echo& e : m_Scene.Targets()) {
        if (!e.aisClass || !e.mmsi)
            continue;
        auto found = m_Due.find(e.mmsi);
        // A receiver switched on hears the ships one after another, the
        // first a second after the feed starts (whoever reads gpsd is
        // connected by then), each one's static data two seconds after its
        // position and then every six minutes.
        if (found == m_Due.end())
            found = m_Due.emplace(e.mmsi, tDue{now + kFirstReport_s + 0.2 * index,
                                               now + kFirstReport_s + 2 + 0.2 * index}).first;
        // Counts only ships with AIS, so first reports are 0.2 s apart: the third ship starts at
        // 1.4 s, its static data at 3.4 s.
        ++index;
        tDue& due = found->second;
        double lat = 0, lon = 0;
        // The position reported is that of the ship's AIS offset from its centre. If ToGeo fails,
        // the due time stays and the next tick tries again.
        if (now >= due.position && m_Scene.ToGeo(e.x_m + e.aisDx_m, e.y_m + e.aisDy_m, lat, lon)) {
            QRVSim::Ais::tPosition p;
            p.mmsi = e.mmsi;
            p.navStatus = e.speed_kn > 0 ? 0 : 1; // under way, or at anchor
            p.lat_deg = lat;
            p.lon_deg = lon;
            p.sog_kn = e.speed_kn;
            p.cog_deg = e.course_deg;
            // Course stands in for heading; the remainder turns a rounded 360 (from 359.6, say)
            // into 0.
            p.heading_deg = int(std::lround(e.course_deg)) % 360;
            p.rot_degpm = 0;
            int millis = 0;
            p.second = UtcNow(millis).tm_sec;
            // Position reports fit one sentence, so the sequence 0 is not written out.
            add(QRVSim::Ais::Sentences(e.aisClass == 'A' ? QRVSim::Ais::PositionReportA(p)
                                                         : QRVSim::Ais::PositionReportB(p),
                                       0));
            // Counted from now rather than from the old due time, so a late report is not followed
            // by a burst.
            due.position = now + (e.aisClass == 'A' ? ClassAInterval_s(e.speed_kn) : kClassBInterval_s);
        }
        if (now >= due.statics) {
            QRVSim::Ais::tStatic st;
            st.mmsi = e.mmsi;
            st.name = Upper(e.name).substr(0, 20);
            // At most four digits after SIM, which fills the seven characters of the call sign
            // field.
            st.callSign = "SIM" + std::to_string(e.id % 10000);
            st.shipType = e.shipType;
            // A 100 m ship reports 80 m to the bow, 20 m to the stern and 9 m to either side.
            st.toBow_m = int(std::lround(e.length_m * 0.8));
            st.toStern_m = int(std::lround(e.length_m * 0.2));
            st.toPort_m = st.toStarboard_m = int(std::lround(e.length_m * 0.09));
            // Taken once per message, so both sentences of a class A message carry the same digit.
            const int seq = m_Sequence++ % 10;
            if (e.aisClass == 'A') {
                add(QRVSim::Ais::Sentences(QRVSim::Ais::StaticVoyageA(st), seq));
            } else {
                add(QRVSim::Ais::Sentences(QRVSim::Ais::StaticB(st, 0), seq));
                add(QRVSim::Ais::Sentences(QRVSim::Ais::StaticB(st, 1), seq));
            }
            due.statics = now + kStaticInterval_s;
        }
    }
    return out;
}

} // namespace Internal
} // namespace RadarSDK
} // namespace Vesmar
