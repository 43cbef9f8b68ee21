/*
 * Keeps what AIS reports say about each ship and works out how each lies and moves relative to own
 * ship. Report merges one report into the entry of its MMSI; Update, called regularly, drops old
 * entries and recomputes all derived values from the stored ones. Snapshot, Find and Json hand out
 * copies, whose derived values are as old as the last Update. One mutex guards the hash and the
 * order list, which must hold the same MMSIs, since each entry keeps an iterator to its own place
 * in the list. The times passed in must come from one clock, because ages are plain differences.
 */
#include "ownship/tAisTargets.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>

#include <cmath>

namespace {

constexpr double kMpsPerKnot = 1852.0 / 3600.0;

// Rounds half away from zero at the given decimal: 12.345 m with one decimal gives 12.3.
double Rounded(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

// Difference of two directions, 0 to 180 degrees.
double AngleBetween(double a_deg, double b_deg)
{
    // Going the short way round matters near north: 350 and 10 differ by 340 here, which the next
    // line turns into 20.
    const double d = std::fmod(std::fabs(a_deg - b_deg), 360.0);
    return d > 180.0 ? 360.0 - d : d;
}

} // namespace

QString tAisTarget::Label() const
{
    return name.isEmpty() ? QStringLiteral("MMSI %1").arg(mmsi) : name;
}

tAisTargets& tAisTargets::instance()
{
    // Built on the first call; the language makes that first construction thread-safe.
    static tAisTargets targets;
    return targets;
}

void tAisTargets::Report(const GpsdJson::tAisReport& r, qint64 now_ms)
{
    QMutexLocker locker(&m_lock);
    auto it = m_targets.find(r.mmsi);
    if (it == m_targets.end()) {
        // Room is made only for an MMSI not yet in the table; a known one never pushes another
        // out. Both containers lose the same MMSI, and the hash goes first because front() is gone
        // after pop_front.
        if (m_targets.size() >= kMaxTargets) {
            // A flood of MMSIs: the one heard from longest ago makes room.
            m_targets.remove(m_order.front());
            m_order.pop_front();
        }
        tEntry entry;
        entry.target.mmsi = r.mmsi;
        // The list is kept in order of hearing by appending here and by moving to the end below,
        // so the front is always the one heard from longest ago and needs no search.
        entry.order = m_order.insert(m_order.end(), r.mmsi);
        it = m_targets.insert(r.mmsi, entry);
    } else {
        // splice moves the node without copying it, so the iterator stored in the entry stays
        // valid.
        m_order.splice(m_order.end(), m_order, it->order);
    }
    tAisTarget& t = it->target;
    t.shipClass = r.shipClass;
    t.heardAt_ms = now_ms;
    // Only a report with a position renews positionAt_ms and ends "lost". A name or dimension
    // report renews heardAt_ms alone, which keeps the entry from being removed.
    if (r.lat_deg && r.lon_deg) {
        t.lat_deg = r.lat_deg;
        t.lon_deg = r.lon_deg;
        t.positionAt_ms = now_ms;
        t.lost = false;
    }
    // Types 5 and 24 say nothing about motion, so they must not wipe the course and speed of the
    // last position report.
    const bool positionReport = r.type <= 3 || r.type == 18 || r.type == 19;
    if (positionReport) {
        // A report says what it knows now: a value it no longer gives is gone.
        t.cog_deg = r.cog_deg;
        t.sog_kn = r.sog_kn;
        t.heading_deg = r.heading_deg;
        // Types 18 and 19 carry neither rate of turn nor status, so both are left alone for them.
        if (r.type <= 3) {
            t.rot_degpm = r.rot_degpm;
            t.navStatus = r.navStatus;
        }
    }
    if (!r.name.isEmpty())
        t.name = r.name;
    if (!r.callSign.isEmpty())
        t.callSign = r.callSign;
    if (r.shipType)
        t.shipType = r.shipType;
    // Zero for both distances means the size is not known, and the earlier length is kept. 100 to
    // the bow and 20 to the stern give 120 m.
    if (r.toBow_m && r.toStern_m && *r.toBow_m + *r.toStern_m > 0)
        t.length_m = *r.toBow_m + *r.toStern_m;
    if (r.toPort_m && r.toStarboard_m && *r.toPort_m + *r.toStarboard_m > 0)
        t.beam_m = *r.toPort_m + *r.toStarboard_m;
}

// The distance is least where its derivative over time is zero, at t = -(p·v)/v². A point 300 m
// east and 1000 m north, moving 5 m/s south, gives t = 5000/25 = 200 s and a distance of 300 m. A
// negative time means the closest point has passed.
void tAisTargets::Cpa(double east_m, double north_m, double ve_mps, double vn_mps, double& cpa_m, double& tcpa_s)
{
    const double v2 = ve_mps * ve_mps + vn_mps * vn_mps;
    // Also keeps the division below from blowing up when v2 is zero or nearly so.
    if (v2 < 1e-9) {
        // No relative motion: as close as it is now, for ever.
        tcpa_s = 0;
        cpa_m = std::hypot(east_m, north_m);
        return;
    }
    tcpa_s = -(east_m * ve_mps + north_m * vn_mps) / v2;
    cpa_m = std::hypot(east_m + ve_mps * tcpa_s, north_m + vn_mps * tcpa_s);
}

void tAisTargets::Update(const tOwnShipView& own, double cpaLimit_m, double tcpaLimit_s,
                         const QVector<tTrackPoint>& tracks, const tAssociation& association, qint64 now_ms)
{
    QMutexLocker locker(&m_lock);
    const bool ownPosition = own.lat_deg && own.lon_deg;
    // A degree of longitude shrinks with latitude: at 60 degrees it is half as long as at the
    // equator.
    const double cosLat = ownPosition ? std::cos(*own.lat_deg * M_PI / 180.0) : 1.0;
    double ownVe = 0, ownVn = 0;
    // Without both course and speed own ship counts as standing still. Courses run clockwise from
    // north, so sine gives the east part and cosine the north part.
    if (own.cog_deg && own.sog_kn) {
        ownVe = *own.sog_kn * kMpsPerKnot * std::sin(*own.cog_deg * M_PI / 180.0);
        ownVn = *own.sog_kn * kMpsPerKnot * std::cos(*own.cog_deg * M_PI / 180.0);
    }
    // The loop header does not advance, because erase already returns the next entry; ++it at the
    // bottom serves the others.
    for (auto it = m_targets.begin(); it != m_targets.end();) {
        tAisTarget& t = it->target;
        if (now_ms - t.heardAt_ms > kRemoveAfter_ms) {
            // The list node goes first, since it->order cannot be read once the entry is erased.
            m_order.erase(it->order);
            it = m_targets.erase(it);
            continue;
        }
        const qint64 lostAfter = t.shipClass == 'B' ? kLostAfterClassB_ms : kLostAfterClassA_ms;
        // Counted from the last position, not the last report. A target that never gave a position
        // is not lost, it just has no range.
        t.lost = t.positionAt_ms >= 0 && now_ms - t.positionAt_ms > lostAfter;
        // Everything derived is cleared first, so a target or own ship that has lost its position
        // shows no stale figures.
        t.range_m.reset();
        t.bearing_deg.reset();
        t.cpa_m.reset();
        t.tcpa_s.reset();
        t.east_m.reset();
        t.north_m.reset();
        t.trackId.reset();
        t.dangerous = false;
        if (ownPosition && t.lat_deg && t.lon_deg) {
            double ve = 0, vn = 0;
            if (t.cog_deg && t.sog_kn) {
                ve = *t.sog_kn * kMpsPerKnot * std::sin(*t.cog_deg * M_PI / 180.0);
                vn = *t.sog_kn * kMpsPerKnot * std::cos(*t.cog_deg * M_PI / 180.0);
            }
            // Where its last position, course and speed put it now; a lost
            // target stays where it was last heard of.
            const double age_s = t.lost ? 0.0 : (now_ms - t.positionAt_ms) / 1000.0;
            const double east = (*t.lon_deg - *own.lon_deg) * cosLat * kMetresPerDegree + ve * age_s;
            const double north = (*t.lat_deg - *own.lat_deg) * kMetresPerDegree + vn * age_s;
            t.east_m = east;
            t.north_m = north;
            t.range_m = std::hypot(east, north);
            // atan2 with east first gives the angle clockwise from north, between -180 and 180;
            // due west comes out as -90 and becomes 270.
            double bearing = std::atan2(east, north) * 180.0 / M_PI;
            if (bearing < 0)
                bearing += 360.0;
            t.bearing_deg = bearing;
            if (!t.lost) {
                double cpa = 0, tcpa = 0;
                // The velocity is the target's minus own ship's, to match a position measured from
                // own ship.
                Cpa(east, north, ve - ownVe, vn - ownVn, cpa, tcpa);
                t.cpa_m = cpa;
                t.tcpa_s = tcpa;
                // A limit of 0 turns the danger test off. Once the closest point has passed, tcpa
                // is negative and the danger ends. With no relative motion tcpa is 0, so a ship
                // keeping station inside the CPA limit counts as dangerous.
                t.dangerous = cpaLimit_m > 0 && tcpaLimit_s > 0 && cpa <= cpaLimit_m && tcpa >= 0 && tcpa <= tcpaLimit_s;
            }
            if (association.on && !t.lost) {
                // Starts at the widest distance allowed and shrinks with each match, so the
                // nearest track that also fits in speed and course wins.
                double best = association.distance_m;
                for (const tTrackPoint& track : tracks) {
                    const double d = std::hypot(track.east_m - east, track.north_m - north);
                    if (d > best)
                        continue;
                    // An unknown speed is compared as 0, so such a target matches only slow
                    // tracks.
                    const double sog = t.sog_kn.value_or(0);
                    if (std::fabs(track.sog_kn - sog) > association.speed_kn)
                        continue;
                    // Courses of ships hardly moving mean little.
                    const bool moving = sog > association.speed_kn || track.sog_kn > association.speed_kn;
                    if (moving && t.cog_deg && AngleBetween(track.cog_deg, *t.cog_deg) > association.course_deg)
                        continue;
                    best = d;
                    t.trackId = track.id;
                }
            }
        }
        ++it;
    }
}

void tAisTargets::Clear()
{
    QMutexLocker locker(&m_lock);
    m_targets.clear();
    m_order.clear();
}

int tAisTargets::Count() const
{
    QMutexLocker locker(&m_lock);
    return m_targets.size();
}

QVector<tAisTarget> tAisTargets::Snapshot() const
{
    QMutexLocker locker(&m_lock);
    QVector<tAisTarget> out;
    out.reserve(m_targets.size());
    // Walks the list, not the hash, so the result runs from the one heard from longest ago to the
    // latest.
    for (uint32_t mmsi : m_order)
        out.append(m_targets.value(mmsi).target);
    return out;
}

std::optional<tAisTarget> tAisTargets::Find(uint32_t mmsi) const
{
    QMutexLocker locker(&m_lock);
    const auto it = m_targets.find(mmsi);
    if (it == m_targets.end())
        return std::nullopt;
    return it->target;
}

QString tAisTargets::Json(qint64 now_ms) const
{
    // Snapshot takes the lock itself and the mutex is not recursive: locking here as well would
    // deadlock.
    const QVector<tAisTarget> targets = Snapshot();
    QJsonArray list;
    for (const tAisTarget& t : targets) {
        QJsonObject o;
        auto put = [&o](const char* key, const std::optional<double>& v, int decimals) {
            // An unknown value leaves its key out, whereas track_id below is always present and
            // null when there is none.
            if (v)
                o.insert(QLatin1String(key), Rounded(*v, decimals));
        };
        o.insert(QStringLiteral("mmsi"), qint64(t.mmsi));
        o.insert(QStringLiteral("name"), t.name);
        o.insert(QStringLiteral("class"), QString(QLatin1Char(t.shipClass)));
        put("lat", t.lat_deg, 7);
        put("lon", t.lon_deg, 7);
        put("cog_deg", t.cog_deg, 1);
        put("sog_kn", t.sog_kn, 1);
        put("heading_deg", t.heading_deg, 1);
        put("range_m", t.range_m, 1);
        put("bearing_deg", t.bearing_deg, 1);
        put("cpa_m", t.cpa_m, 1);
        put("tcpa_s", t.tcpa_s, 1);
        o.insert(QStringLiteral("dangerous"), t.dangerous);
        o.insert(QStringLiteral("lost"), t.lost);
        // Age since the last report of any kind, so a lost target can still show a small age.
        o.insert(QStringLiteral("age_s"), Rounded((now_ms - t.heardAt_ms) / 1000.0, 1));
        o.insert(QStringLiteral("track_id"), t.trackId ? QJsonValue(*t.trackId) : QJsonValue(QJsonValue::Null));
        list.append(o);
    }
    QJsonObject root;
    root.insert(QStringLiteral("count"), list.size());
    root.insert(QStringLiteral("targets"), list);
    return QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Compact));
}
