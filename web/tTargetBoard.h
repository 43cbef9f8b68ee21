// The tracked targets as the radar last reported them, for readers outside the
// user-interface thread (the web view). The tracking client's callback writes
// each report here; readers take a copy of the whole board.
#pragma once

#include <QMutex>
#include <QVector>

#include <QRVClient/tTargetTrackingRecords.h>

#include <map>

class tTargetBoard
{
public:
    static tTargetBoard& instance();

    tTargetBoard() = default;
    tTargetBoard(const tTargetBoard&) = delete;
    tTargetBoard& operator=(const tTargetBoard&) = delete;

    // A report for one target; a target the tracker no longer holds leaves the board.
    void update(const Vesmar::RadarSDK::tTarget& target);
    void clear();
    // By ascending server ID.
    QVector<Vesmar::RadarSDK::tTarget> snapshot() const;

private:
    mutable QMutex m_lock;
    std::map<int32_t, Vesmar::RadarSDK::tTarget> m_targets;
};
