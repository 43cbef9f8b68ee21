// One rhythm for everything that flashes for an alarm (the alarm bar, a guard
// zone on the pictures), so that they blink together.
#pragma once

#include <QtGlobal>

constexpr qint64 kAlarmFlashHalfPeriodMs = 500;

// Whether an unacknowledged alarm shows its bright phase at this time
// (milliseconds since the epoch).
bool AlarmFlashOn(qint64 msecsSinceEpoch);
// The same for now.
bool AlarmFlashOnNow();
