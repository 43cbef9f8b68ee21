/*
 * Hands out a function that counts milliseconds from its first call in the process; all copies
 * share that start.
 */
#include "alarms/MonotonicClock.h"

#include <QElapsedTimer>

tMonotonicClock SteadyClock()
{
    return [] {
        static const QElapsedTimer started = [] {
            QElapsedTimer timer;
            timer.start();
            return timer;
        }();
        return started.elapsed();
    };
}
