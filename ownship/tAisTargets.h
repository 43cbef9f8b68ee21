// The AIS targets the station hears, one entry per MMSI: what their reports
// said, and what the station makes of it against own ship (range, bearing,
// CPA, TCPA, dangerous, the radar track it is associated with). The table is
// bounded: past kMaxTargets the target heard from longest ago makes room.
// The process keeps one, written on the user-interface thread and read by
// the command port and the web view under its lock.
#pragma once

#include "ownship/GpsdJson.h"
#include "ownship/tOwnShipSource.h"

#include <QHash>
#include <QMutex>
#include <QString>
#include <QVector>

#include <cstdint>
#include <list>
#include <optional>

struct tAisTarget
{
    uint32_t mmsi = 0;
    char shipClass = 'A';
    QString name, callSign;
    std::optional<double> lat_deg, lon_deg, cog_deg, sog_kn, heading_deg, rot_degpm;
    std::optional<int> navStatus, shipType, length_m, beam_m;
    qint64 positionAt_ms = -1; // when the last position came
    qint64 heardAt_ms = -1;    // when the last report of any kind came

    // Against own ship, at the last update; unknown without both positions.
    std::optional<double> range_m, bearing_deg, cpa_m, tcpa_s;
    // Where it is now by its last position, course and speed (metres east
    // and north of own ship).
    std::optional<double> east_m, north_m;
    bool dangerous = false;
    bool lost = false;
    std::optional<int> trackId; // the radar track it is one target with

    // "NORDIC TRADER" or "MMSI 257000101".
    QString Label() const;
};

// A radar track as association needs it: where it is and how it moves.
struct tTrackPoint
{
    int id = 0;
    double east_m = 0, north_m = 0; // from own ship
    double cog_deg = 0, sog_kn = 0;
};

class tAisTargets
{
public:
    static constexpr int kMaxTargets = 10000;
    // No report for this long: lost (drawn crossed); and then removed.
    static constexpr qint64 kLostAfterClassA_ms = 30000;
    static constexpr qint64 kLostAfterClassB_ms = 100000;
    static constexpr qint64 kRemoveAfter_ms = 360000;
    // Association of an AIS target with a radar track.
    struct tAssociation
    {
        bool on = true;
        double distance_m = 100;
        double course_deg = 10;
        double speed_kn = 2;
    };

    static tAisTargets& instance();

    void Report(const GpsdJson::tAisReport& report, qint64 now_ms);
    // Works out range, bearing, CPA/TCPA, danger, loss and association for
    // every target now; removes those gone long enough.
    void Update(const tOwnShipView& own, double cpaLimit_m, double tcpaLimit_s, const QVector<tTrackPoint>& tracks,
                const tAssociation& association, qint64 now_ms);
    void Clear();

    int Count() const;
    QVector<tAisTarget> Snapshot() const;
    std::optional<tAisTarget> Find(uint32_t mmsi) const;
    // {"count":n,"targets":[…]} as `get radar.ais` gives it.
    QString Json(qint64 now_ms) const;

    // Flat-earth metres per degree of latitude (a minute is a nautical mile).
    static constexpr double kMetresPerDegree = tOwnShipView::kMetresPerDegree;
    // Closest point of approach of a point at (east, north) metres moving at
    // (ve, vn) metres a second relative to own ship: distance and time (s).
    static void Cpa(double east_m, double north_m, double ve_mps, double vn_mps, double& cpa_m, double& tcpa_s);

private:
    struct tEntry
    {
        tAisTarget target;
        std::list<uint32_t>::iterator order;
    };
    mutable QMutex m_lock;
    QHash<uint32_t, tEntry> m_targets;
    std::list<uint32_t> m_order; // heard from longest ago first
};
