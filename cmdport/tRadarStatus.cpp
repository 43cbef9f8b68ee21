/*
 * Holds one status and one mutex, both created on first use; snapshot() copies under the lock.
 */
#include "cmdport/tRadarStatus.h"

tRadarStatus& tRadarStatus::instance()
{
    static tRadarStatus status;
    return status;
}

QMutex& tRadarStatus::lock()
{
    static QMutex mutex;
    return mutex;
}

tRadarStatus tRadarStatus::snapshot()
{
    QMutexLocker locker(&lock());
    return instance();
}
