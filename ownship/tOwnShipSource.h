// Own ship as the station knows it: heading, position, course and speed over
// ground from the ship's sensors (through gpsd), each with the time it came;
// the Navigation page's entries stand in while the sensors are silent. The
// process keeps one, written on the user-interface thread and read by the
// command port and the web view under its lock.
#pragma once

#include "ownship/GpsdJson.h"

#include <QMutex>
#include <QString>

#include <optional>

struct tOwnShipView
{
    enum class eSource { Gpsd, Navigation, None };
    eSource source = eSource::None;
    // The sensors gave values once and none of them is fresh now.
    bool stale = false;
    std::optional<double> lat_deg, lon_deg, heading_deg, cog_deg, sog_kn;
    // Age of the oldest value shown, seconds.
    std::optional<double> age_s;

    bool MotionKnown() const { return cog_deg && sog_kn; }
    // Where a point `range_m` away on the true bearing `true_deg` lies; false
    // while own ship's position is not known. A flat earth about own ship
    // (a minute of latitude a nautical mile): a radar's ranges are short.
    bool PositionOf(double range_m, double true_deg, double& latOut_deg, double& lonOut_deg) const;
    static constexpr double kMetresPerDegree = 111120.0;
    static QString SourceName(eSource source);
    // {"source":…,"stale":…,"lat":…,…} with the fields not known left out.
    QString Json() const;
};

class tOwnShipSource
{
public:
    // A sensor value older than this is stale.
    static constexpr qint64 kStaleMs = 5000;

    static tOwnShipSource& instance();

    // `now_ms` on the steady clock.
    void SensorFix(const GpsdJson::tFix& fix, qint64 now_ms);
    void SensorHeading(double heading_deg, qint64 now_ms);
    // What the Navigation page last sent; `known` false for a value it does not give.
    void SetNavigation(bool sogKnown, double sog_kn, bool cogKnown, double cog_deg, qint64 now_ms);
    // Forgets everything (a new window, a test).
    void Reset();

    tOwnShipView View(qint64 now_ms) const;
    // A one-line JSON object with own ship added as its last member,
    // "ownship":{…}; the members before it keep their shape.
    static QString WithOwnShip(const QString& json, qint64 now_ms);

private:
    struct tValue
    {
        double value = 0;
        qint64 at_ms = -1;
    };
    static bool Fresh(const tValue& v, qint64 now_ms);

    mutable QMutex m_lock;
    tValue m_lat, m_lon, m_heading, m_cog, m_sog;
    tValue m_navSog, m_navCog;
};
