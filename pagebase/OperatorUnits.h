// The units an operator reads wherever the station shows a target or own
// ship: distances in nautical miles (metres below one), speeds in knots,
// bearings and courses in degrees to a tenth.
#pragma once

#include <QString>

#include <cstdint>

namespace OperatorUnits {

constexpr uint32_t kMetresPerNM = 1852;

// "850 m" below a nautical mile, "1.62 NM" from one.
QString DistanceText(uint32_t metres);
// Knots to a tenth, from tenths of a metre a second.
QString SpeedText(uint32_t speed_dmps);
// Degrees to a tenth, from tenths of a degree.
QString DegreesText(uint32_t ddeg);
// Degrees and minutes to a thousandth, as charts give them:
// "57°37.200'N", "011°42.000'E".
QString LatitudeText(double degrees);
QString LongitudeText(double degrees);

} // namespace OperatorUnits
