#include "pagebase/OperatorUnits.h"

#include <cmath>

namespace {

QString DegreesMinutes(double degrees, int width, char positive, char negative)
{
    // In thousandths of a minute, so that 59.9996' carries into the degree.
    const qint64 total = std::llround(std::fabs(degrees) * 60000.0);
    return QStringLiteral("%1\u00b0%2'%3")
        .arg(total / 60000, width, 10, QLatin1Char('0'))
        .arg((total % 60000) / 1000.0, 6, 'f', 3, QLatin1Char('0'))
        .arg(QLatin1Char(degrees < 0 && total > 0 ? negative : positive));
}

} // namespace

namespace OperatorUnits {

QString DistanceText(uint32_t metres)
{
    if (metres < kMetresPerNM)
        return QStringLiteral("%1 m").arg(metres);
    return QStringLiteral("%1 NM").arg(metres / double(kMetresPerNM), 0, 'f', 2);
}

QString SpeedText(uint32_t speed_dmps)
{
    return QString::number(speed_dmps / 10.0 * 3600.0 / kMetresPerNM, 'f', 1);
}

QString DegreesText(uint32_t ddeg)
{
    return QString::number((ddeg % 3600) / 10.0, 'f', 1);
}

QString LatitudeText(double degrees)
{
    return DegreesMinutes(degrees, 2, 'N', 'S');
}

QString LongitudeText(double degrees)
{
    return DegreesMinutes(degrees, 3, 'E', 'W');
}

} // namespace OperatorUnits
