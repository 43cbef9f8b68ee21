/*
 * Looks the mode up by its value, so table order is the mapping: 10 gives "Bird+", 11 gives
 * "Unknown (0x0b)".
 */
#include "tabs/UseModeName.h"

QString UseModeName(uint8_t useMode)
{
    static const char* const kNames[] = {"Manual",    "Harbour", "Offshore", "Buoy", "Weather", "Bird",
                                         "Netfinder", "SaRT",    "Doppler",  "RTE",  "Bird+"};
    if (useMode < sizeof(kNames) / sizeof(kNames[0]))
        return QString::fromLatin1(kNames[useMode]);
    return QStringLiteral("Unknown (0x%1)").arg(useMode, 2, 16, QLatin1Char('0'));
}
