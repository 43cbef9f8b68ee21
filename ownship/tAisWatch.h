// Keeps the AIS targets current once a second, as the radar's tracker keeps
// its tracks: range, bearing, CPA and TCPA against own ship with the same
// danger limits, association with the radar's tracks, and a dangerous AIS
// target raises the same alarm as a dangerous radar target, named by its
// name or MMSI. User-interface thread.
#pragma once

#include "alarms/MonotonicClock.h"
#include "ownship/tAisTargets.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QTimer>

class tAlarmRecord;
namespace Vesmar { namespace RadarSDK { struct tTarget; } }

class tAisWatch : public QObject
{
    Q_OBJECT
public:
    static constexpr int kUpdateMs = 1000;

    tAisWatch(tAisTargets& targets, tOwnShipSource& ownShip, tAlarmRecord& alarms, tMonotonicClock clock,
              QObject* parent = nullptr);

    // The tracker's danger limits (0: none known yet, nothing is dangerous).
    void SetLimits(double cpa_m, double tcpa_s);
    // A radar track's report (a track that ended is let go).
    void Track(const Vesmar::RadarSDK::tTarget& target);
    void SetAssociation(const tAisTargets::tAssociation& association);
    const tAisTargets::tAssociation& Association() const { return m_association; }
    // Every track let go (a connection made or ended).
    void ClearTracks();

    static QString AlarmId(uint32_t mmsi);

public slots:
    void Report(const GpsdJson::tAisReport& report);
    void Update();

signals:
    // The table changed: the pictures and lists redraw.
    void Updated();

private:
    tAisTargets& m_targets;
    tOwnShipSource& m_ownShip;
    tAlarmRecord& m_alarms;
    tMonotonicClock m_clock;
    QTimer m_timer;
    double m_cpaLimit_m = 0;
    double m_tcpaLimit_s = 0;
    tAisTargets::tAssociation m_association;
    QHash<int, tTrackPoint> m_tracks;
    QSet<uint32_t> m_alarmed;
};
