/*
 * Drives the AIS target table: the timer calls Update, which feeds it own ship, the danger limits
 * and the radar tracks, then brings the alarms in line with the result. Track and ClearTracks keep
 * the set of radar tracks, and Report passes AIS reports on with the time of arrival. m_alarmed
 * remembers which targets were dangerous at the last update, so that their alarms can be cleared.
 */
#include "ownship/tAisWatch.h"

#include "alarms/tAlarmMonitor.h"
#include "alarms/tAlarmRecord.h"

#include <QRVClient/tTargetTrackingRecords.h>

#include <cmath>

tAisWatch::tAisWatch(tAisTargets& targets, tOwnShipSource& ownShip, tAlarmRecord& alarms, tMonotonicClock clock,
                     QObject* parent)
    : QObject(parent), m_targets(targets), m_ownShip(ownShip), m_alarms(alarms), m_clock(std::move(clock))
{
    connect(&m_timer, &QTimer::timeout, this, &tAisWatch::Update);
    m_timer.start(kUpdateMs);
}

QString tAisWatch::AlarmId(uint32_t mmsi)
{
    // Raise and Clear must be given the same text for a target; 257000101 gives "ais257000101".
    return QStringLiteral("ais%1").arg(mmsi);
}

void tAisWatch::SetLimits(double cpa_m, double tcpa_s)
{
    // Takes effect at the next timed update, unlike SetAssociation, which recomputes at once.
    m_cpaLimit_m = cpa_m;
    m_tcpaLimit_s = tcpa_s;
}

void tAisWatch::SetAssociation(const tAisTargets::tAssociation& association)
{
    m_association = association;
    Update();
}

void tAisWatch::Track(const Vesmar::RadarSDK::tTarget& target)
{
    // A track still acquiring has no motion to compare; an ended one is gone.
    if (!target.valid || target.state == Vesmar::RadarSDK::ETargetAcquiring ||
        target.state > Vesmar::RadarSDK::ETargetConfirming) {
        m_tracks.remove(target.serverID);
        return;
    }
    tTrackPoint p;
    p.id = target.serverID;
    // Tenths of a degree to radians: 900 is 90 degrees, which puts the whole range into east_m.
    const double bearing = target.trueBearing_ddeg / 10.0 * 3.14159265358979323846 / 180.0;
    p.east_m = target.range_m * std::sin(bearing);
    p.north_m = target.range_m * std::cos(bearing);
    p.cog_deg = target.course_ddeg / 10.0;
    // Tenths of a metre a second to knots: 100 is 10 m/s, or 19.4 kn.
    p.sog_kn = target.speed_dmps / 10.0 * 3600.0 / 1852.0;
    m_tracks.insert(p.id, p);
}

void tAisWatch::ClearTracks()
{
    m_tracks.clear();
}

void tAisWatch::Report(const GpsdJson::tAisReport& report)
{
    // Uses the same clock as Update, which subtracts these times to get ages.
    m_targets.Report(report, m_clock());
}

void tAisWatch::Update()
{
    const qint64 now = m_clock();
    m_targets.Update(m_ownShip.View(now), m_cpaLimit_m, m_tcpaLimit_s, m_tracks.values().toVector(), m_association,
                     now);
    QSet<uint32_t> dangerous;
    for (const tAisTarget& t : m_targets.Snapshot()) {
        if (!t.dangerous)
            continue;
        dangerous.insert(t.mmsi);
        // Called at every update while the danger lasts, so the text carries the current CPA and
        // TCPA.
        m_alarms.Raise(AlarmId(t.mmsi), eAlarmKind::DangerousTarget,
                       QStringLiteral("Dangerous AIS target %1: CPA %2 m, TCPA %3")
                           .arg(t.Label())
                           .arg(std::lround(t.cpa_m.value_or(0)))
                           .arg(tAlarmMonitor::TcpaText(int32_t(std::lround(t.tcpa_s.value_or(0))))));
    }
    // A target that was dangerous and has since left the table is not in the new set either, so
    // its alarm is cleared too.
    for (uint32_t mmsi : m_alarmed)
        if (!dangerous.contains(mmsi))
            m_alarms.Clear(AlarmId(mmsi));
    m_alarmed = dangerous;
    emit Updated();
}
