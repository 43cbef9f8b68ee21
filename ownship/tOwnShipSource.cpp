#include "ownship/tOwnShipSource.h"

#include <QMutexLocker>

#include <algorithm>
#include <cmath>

QString tOwnShipView::SourceName(eSource source)
{
    switch (source) {
    case eSource::Gpsd: return QStringLiteral("gpsd");
    case eSource::Navigation: return QStringLiteral("navigation");
    case eSource::None: break;
    }
    return QStringLiteral("none");
}

QString tOwnShipView::Json() const
{
    QString json = QStringLiteral("{\"source\":\"%1\",\"stale\":%2")
                       .arg(SourceName(source), stale ? QStringLiteral("true") : QStringLiteral("false"));
    auto add = [&json](const char* key, const std::optional<double>& v, int decimals) {
        if (v)
            json += QStringLiteral(",\"%1\":%2").arg(QLatin1String(key)).arg(*v, 0, 'f', decimals);
    };
    add("lat", lat_deg, 7);
    add("lon", lon_deg, 7);
    add("heading_deg", heading_deg, 1);
    add("cog_deg", cog_deg, 1);
    add("sog_kn", sog_kn, 1);
    add("age_s", age_s, 1);
    return json + QLatin1Char('}');
}

bool tOwnShipView::PositionOf(double range_m, double true_deg, double& latOut_deg, double& lonOut_deg) const
{
    if (!lat_deg || !lon_deg)
        return false;
    const double bearing = true_deg * M_PI / 180.0;
    latOut_deg = *lat_deg + range_m * std::cos(bearing) / kMetresPerDegree;
    lonOut_deg = *lon_deg + range_m * std::sin(bearing) / (kMetresPerDegree * std::cos(*lat_deg * M_PI / 180.0));
    return true;
}

tOwnShipSource& tOwnShipSource::instance()
{
    static tOwnShipSource source;
    return source;
}

void tOwnShipSource::SensorFix(const GpsdJson::tFix& fix, qint64 now_ms)
{
    QMutexLocker locker(&m_lock);
    if (fix.lat_deg && fix.lon_deg) {
        m_lat = {*fix.lat_deg, now_ms};
        m_lon = {*fix.lon_deg, now_ms};
    }
    if (fix.cog_deg)
        m_cog = {*fix.cog_deg, now_ms};
    if (fix.sog_kn)
        m_sog = {*fix.sog_kn, now_ms};
}

void tOwnShipSource::SensorHeading(double heading_deg, qint64 now_ms)
{
    QMutexLocker locker(&m_lock);
    m_heading = {heading_deg, now_ms};
}

void tOwnShipSource::SetNavigation(bool sogKnown, double sog_kn, bool cogKnown, double cog_deg, qint64 now_ms)
{
    QMutexLocker locker(&m_lock);
    m_navSog = sogKnown ? tValue{sog_kn, now_ms} : tValue{};
    m_navCog = cogKnown ? tValue{cog_deg, now_ms} : tValue{};
}

void tOwnShipSource::Reset()
{
    QMutexLocker locker(&m_lock);
    m_lat = m_lon = m_heading = m_cog = m_sog = m_navSog = m_navCog = tValue{};
}

bool tOwnShipSource::Fresh(const tValue& v, qint64 now_ms)
{
    return v.at_ms >= 0 && now_ms - v.at_ms <= kStaleMs;
}

tOwnShipView tOwnShipSource::View(qint64 now_ms) const
{
    QMutexLocker locker(&m_lock);
    tOwnShipView view;
    qint64 oldest = -1;
    auto take = [&](const tValue& v, std::optional<double>& out) {
        out = v.value;
        oldest = oldest < 0 ? v.at_ms : std::min(oldest, v.at_ms);
    };
    const bool sensorsEver = m_lat.at_ms >= 0 || m_heading.at_ms >= 0 || m_cog.at_ms >= 0 || m_sog.at_ms >= 0;
    if (Fresh(m_lat, now_ms)) {
        take(m_lat, view.lat_deg);
        take(m_lon, view.lon_deg);
    }
    if (Fresh(m_heading, now_ms))
        take(m_heading, view.heading_deg);
    if (Fresh(m_cog, now_ms))
        take(m_cog, view.cog_deg);
    if (Fresh(m_sog, now_ms))
        take(m_sog, view.sog_kn);
    if (oldest >= 0) {
        view.source = tOwnShipView::eSource::Gpsd;
    } else {
        // Nothing fresh from the sensors: what the operator entered, or nothing
        // at all, never the sensors' last values as if they were live.
        view.stale = sensorsEver;
        if (m_navSog.at_ms >= 0)
            take(m_navSog, view.sog_kn);
        if (m_navCog.at_ms >= 0)
            take(m_navCog, view.cog_deg);
        if (oldest >= 0)
            view.source = tOwnShipView::eSource::Navigation;
    }
    if (oldest >= 0)
        view.age_s = std::max<qint64>(0, now_ms - oldest) / 1000.0;
    return view;
}

QString tOwnShipSource::WithOwnShip(const QString& json, qint64 now_ms)
{
    if (!json.endsWith(QLatin1Char('}')))
        return json;
    return json.left(json.size() - 1) + QStringLiteral(",\"ownship\":") + instance().View(now_ms).Json() +
           QLatin1Char('}');
}
