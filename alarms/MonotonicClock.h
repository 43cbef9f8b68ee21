// The time that holds, expiries and watches are measured in: milliseconds
// from an arbitrary start, never going back. Passed in where it is used, so
// that a caller (a test among them) can run time at its own pace.
#pragma once

#include <QtGlobal>

#include <functional>

using tMonotonicClock = std::function<qint64()>;

// The process's steady clock.
tMonotonicClock SteadyClock();
