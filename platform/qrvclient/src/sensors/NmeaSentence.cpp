/*
 * Formats own ship's heading, position, course and speed as NMEA 0183 text. Each sentence function
 * assembles its comma-separated body, with Time and Angle supplying the shared fields, and passes
 * it to Sentence, which frames it. None of them keeps state or checks its input.
 */
#include "NmeaSentence.h"

#include <cmath>
#include <cstdio>

namespace QRVSim {
namespace Nmea {

std::string Sentence(const std::string& body, char start)
{
    // The checksum is the XOR of the body's characters; the start sign, the '*' and what follows
    // are left out of it.
    unsigned sum = 0;
    for (const char c : body)
        sum ^= static_cast<unsigned char>(c);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", sum & 0xFFu);
    return start + body + tail;
}

namespace {

std::string Time(const std::tm& utc, int millis)
{
    // Room for any int the fields could hold, though a clock's never need it.
    char text[48];
    // Integer division cuts to hundredths, so 999 ms gives 99 and cannot spill into a third digit.
    std::snprintf(text, sizeof text, "%02d%02d%02d.%02d", utc.tm_hour, utc.tm_min, utc.tm_sec, millis / 10);
    return text;
}

// ddmm.mmmm,N / dddmm.mmmm,E
std::string Angle(double deg, int degreeDigits, char positive, char negative)
{
    // The sign is taken before fabs removes it: -0.5 becomes 0030.0000,S.
    const char hemisphere = deg < 0 ? negative : positive;
    deg = std::fabs(deg);
    int whole = int(deg);
    double minutes = (deg - whole) * 60.0;
    // 59.99999 minutes printed as 60.0000 would be a wrong position.
    if (std::lround(minutes * 10000) >= 600000) {
        ++whole;
        minutes = 0;
    }
    char text[32];
    // Width 7 keeps the leading zero of the minutes, as in 05.5000 for 5.5, which the fixed
    // ddmm.mmmm layout needs.
    std::snprintf(text, sizeof text, "%0*d%07.4f,%c", degreeDigits, whole, minutes, hemisphere);
    return text;
}

} // namespace

std::string Hdt(double heading_deg)
{
    char body[32];
    std::snprintf(body, sizeof body, "IIHDT,%.1f,T", heading_deg);
    return Sentence(body);
}

std::string Rmc(const std::tm& utc, int millis, double lat_deg, double lon_deg, double sog_kn, double cog_deg)
{
    char date[40];
    // tm_mon counts from 0 and tm_year from 1900, so a tm_year of 125 prints as 25.
    std::snprintf(date, sizeof date, "%02d%02d%02d", utc.tm_mday, utc.tm_mon + 1, utc.tm_year % 100);
    char motion[32];
    std::snprintf(motion, sizeof motion, "%.1f,%.1f", sog_kn, cog_deg);
    // The A after the time declares the fix valid, so call this only with a real position.
    return Sentence("GPRMC," + Time(utc, millis) + ",A," + Angle(lat_deg, 2, 'N', 'S') + "," +
                    Angle(lon_deg, 3, 'E', 'W') + "," + motion + "," + date + ",,,A");
}

std::string Gga(const std::tm& utc, int millis, double lat_deg, double lon_deg)
{
    return Sentence("GPGGA," + Time(utc, millis) + "," + Angle(lat_deg, 2, 'N', 'S') + "," +
                    Angle(lon_deg, 3, 'E', 'W') + ",1,08,1.0,10.0,M,0.0,M,,");
}

std::string Vtg(double cog_deg, double sog_kn)
{
    char body[64];
    std::snprintf(body, sizeof body, "GPVTG,%.1f,T,,M,%.1f,N,%.1f,K,A", cog_deg, sog_kn, sog_kn * 1.852);
    return Sentence(body);
}

} // namespace Nmea
} // namespace QRVSim
