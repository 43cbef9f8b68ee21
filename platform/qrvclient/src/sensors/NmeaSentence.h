// Own ship's NMEA 0183 sentences as a ship's gyro and GNSS receiver send
// them: HDT (heading), RMC, GGA and VTG (position, course and speed).
#pragma once

#include <ctime>
#include <string>

namespace QRVSim {
namespace Nmea {

// start + body + "*" + checksum (two hex digits) + CR LF.
std::string Sentence(const std::string& body, char start = '$');

// As an integrated instrument system (talker II) sends it: Debian's gpsd
// 3.22 makes no heading of a gyro's own HEHDT, and does of IIHDT.
std::string Hdt(double heading_deg);
// `utc`: the time of the fix, with its milliseconds.
std::string Rmc(const std::tm& utc, int millis, double lat_deg, double lon_deg, double sog_kn, double cog_deg);
std::string Gga(const std::tm& utc, int millis, double lat_deg, double lon_deg);
std::string Vtg(double cog_deg, double sog_kn);

} // namespace Nmea
} // namespace QRVSim
