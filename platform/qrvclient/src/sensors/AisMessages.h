// AIS messages as a transponder puts them on the air and an AIS receiver
// hands them on: the message's bits (ITU-R M.1371), armoured six bits to a
// character, in !AIVDM sentences of NMEA 0183. gpsd and every chart plotter
// decode them; nothing on Debian encodes them, hence this.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace QRVSim {
namespace Ais {

// What a position report carries; NaN (or the AIS code itself) where a
// ship's sensor has nothing: not-available codes are sent as such.
struct tPosition
{
    uint32_t mmsi = 0;
    int navStatus = 0;        // 0 under way using engine, 1 at anchor, ...
    double lat_deg = 91;      // 91: not available
    double lon_deg = 181;     // 181: not available
    double sog_kn = 102.3;    // 102.3: not available
    double cog_deg = 360;     // 360: not available
    int heading_deg = 511;    // 511: not available
    double rot_degpm = -1000; // below -720: not available
    int second = 60;          // 60: not available
};

struct tStatic
{
    uint32_t mmsi = 0;
    std::string name, callSign;
    int shipType = 0;
    int toBow_m = 0, toStern_m = 0, toPort_m = 0, toStarboard_m = 0;
};

// Message payloads as bits (one 0/1 byte each).
std::vector<uint8_t> PositionReportA(const tPosition& p, int type = 1);
std::vector<uint8_t> PositionReportB(const tPosition& p); // type 18
std::vector<uint8_t> StaticVoyageA(const tStatic& s);     // type 5
std::vector<uint8_t> StaticB(const tStatic& s, int part); // type 24, part 0 (name) or 1 (type, call sign, size)

// The armoured payload and the fill bits added to make whole characters.
std::string Armour(const std::vector<uint8_t>& bits, int& fillBits);
// The !AIVDM sentences of one message (more than one past 60 characters),
// each ended with CR LF; `sequence` (0-9) ties the parts of one message.
std::vector<std::string> Sentences(const std::vector<uint8_t>& bits, int sequence, char channel = 'A');

} // namespace Ais
} // namespace QRVSim
