// The simulated ship's sensors on the ship's network: own ship's gyro and
// GNSS receiver as NMEA 0183 over UDP (HDT ten times a second, RMC, GGA and
// VTG once a second), and the AIS receiver's !AIVDM sentences for the
// scene's ships (class A every 2-10 s by speed, class B every 30 s, static
// and voyage data every 6 minutes) to a port of their own. The world they
// describe is the radars' own: the same scene and clock, and own ship's
// motion as the first radar takes it from the station.
#pragma once

#include "../SimWorld.h"

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Vesmar {
namespace RadarSDK {
namespace Internal {

class tSensorFeed
{
public:
    // Class A report interval (seconds) for a speed over ground in knots.
    static double ClassAInterval_s(double sog_kn);
    static constexpr double kClassBInterval_s = 30;
    static constexpr double kStaticInterval_s = 360;
    static constexpr double kFirstReport_s = 1;

    tSensorFeed(const tSimClock& clock, const QRVSim::SimScene& scene, std::shared_ptr<tSimRadar> motionSource,
                const tSensorSettings& settings);
    ~tSensorFeed();
    tSensorFeed(const tSensorFeed&) = delete;
    tSensorFeed& operator=(const tSensorFeed&) = delete;

private:
    void Run();
    // One datagram: HDT, and with the fix RMC, GGA and VTG.
    std::string OwnShipSentences(bool withFix) const;
    // The AIS sentences due at scene time `now`.
    std::vector<std::string> AisSentences(double now);

    const tSimClock& m_Clock;
    QRVSim::SimScene m_Scene;
    std::size_t m_MotionApplied = 0;
    std::shared_ptr<tSimRadar> m_MotionSource;
    tSensorSettings m_Settings;

    struct tDue
    {
        double position = 0;
        double statics = 0;
    };
    std::map<uint32_t, tDue> m_Due;
    int m_Sequence = 0;

    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    bool m_Stop = false;
    std::thread m_Thread;
};

} // namespace Internal
} // namespace RadarSDK
} // namespace Vesmar
