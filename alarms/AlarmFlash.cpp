/*
 * Derives the flash phase from the wall clock alone, without shared state.
 */
#include "alarms/AlarmFlash.h"

#include <QDateTime>

bool AlarmFlashOn(qint64 msecsSinceEpoch)
{
    // Bright from 0 to 499 ms, dark from 500 to 999.
    return (msecsSinceEpoch / kAlarmFlashHalfPeriodMs) % 2 == 0;
}

bool AlarmFlashOnNow()
{
    return AlarmFlashOn(QDateTime::currentMSecsSinceEpoch());
}
