#include "pagebase/OperatorUnits.h"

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

} // namespace OperatorUnits
