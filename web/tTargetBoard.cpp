/*
 * Keeps one record per server ID behind a mutex: a valid report inserts or overwrites, an invalid
 * one erases, and readers get a copy made under the same lock, so none sees a half-written target.
 */
#include "web/tTargetBoard.h"

using Vesmar::RadarSDK::tTarget;

tTargetBoard& tTargetBoard::instance()
{
    static tTargetBoard board;
    return board;
}

void tTargetBoard::update(const tTarget& target)
{
    QMutexLocker locker(&m_lock);
    if (target.valid)
        m_targets[target.serverID] = target;
    else
        m_targets.erase(target.serverID);
}

void tTargetBoard::clear()
{
    QMutexLocker locker(&m_lock);
    m_targets.clear();
}

QVector<tTarget> tTargetBoard::snapshot() const
{
    QMutexLocker locker(&m_lock);
    QVector<tTarget> targets;
    targets.reserve(int(m_targets.size()));
    for (const auto& entry : m_targets)
        targets.append(entry.second);
    return targets;
}
