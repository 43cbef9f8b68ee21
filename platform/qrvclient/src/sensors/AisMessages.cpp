/*
 * Encodes ship reports as AIS messages and wraps them in NMEA 0183 sentences. Each message builder
 * pushes its fields, highest bit first, into a bit writer and returns a vector with one bit per
 * byte. The order and widths of the Put and Text calls are the message layout itself, so moving or
 * resizing one shifts what follows it. Sentences has Armour turn the bits into characters, cuts
 * them into parts and leaves start sign and checksum to Nmea::Sentence.
 */
#include "AisMessages.h"

#include "NmeaSentence.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace QRVSim {
namespace Ais {

namespace {

class tBits
{
public:
    void Put(int64_t value, int width)
    {
        // Two's complement for negative values: the fields are signed where
        // the standard says so, and the low `width` bits are what is sent.
        const uint64_t v = static_cast<uint64_t>(value);
        // Put(-128, 8) appends a 1 and seven zeros. A value too wide for its field loses its upper
        // bits, so keeping the range is up to the caller.
        for (int i = width - 1; i >= 0; --i)
            m_bits.push_back(static_cast<uint8_t>((v >> i) & 1u));
    }
    // Six-bit text, padded with '@' to `chars` characters.
    void Text(const std::string& text, int chars)
    {
        for (int i = 0; i < chars; ++i) {
            int c = i < int(text.size()) ? std::toupper(static_cast<unsigned char>(text[size_t(i)])) : '@';
            if (c < 32 || c > 95)
                c = '?';
            // Codes 64-95 become 0-31 and 32-63 stay as they are: 'A' (65) gives 1, '0' stays 48
            // and the padding '@' gives 0.
            Put(c >= 64 ? c - 64 : c, 6);
        }
    }
    std::vector<uint8_t> Take() { return std::move(m_bits); }

private:
    std::vector<uint8_t> m_bits;
};

// One degree is 60 * 10000 units, so 181 becomes 108600000, which still fits a signed 28-bit
// field.
int64_t Position(double deg, double notAvailable)
{
    // 1/10000 minute.
    return std::llround((std::isnan(deg) ? notAvailable : deg) * 600000.0);
}

int Rot(double degpm)
{
    // Written as a negation so that NaN, which fails the comparison, ends here too.
    if (!(degpm >= -720))
        return -128;
    // 10 degrees a minute gives 4.733 * 3.162 = 14.97, sent as 15. The root is taken of the
    // magnitude and the sign put back afterwards.
    const int rot = int(std::lround(std::copysign(4.733 * std::sqrt(std::fabs(degpm)), degpm)));
    // 720 would round to 127 and is held at 126; the limits also keep -128 free for "not
    // available".
    return std::clamp(rot, -126, 126);
}

int Tenths(double value, int notAvailable, int largest)
{
    if (std::isnan(value))
        return notAvailable;
    return std::clamp(int(std::lround(value * 10)), 0, largest);
}

} // namespace

// The widths add up to 168 bits, which is 28 characters with no fill bits, so the report fits one
// sentence.
std::vector<uint8_t> PositionReportA(const tPosition& p, int type)
{
    tBits b;
    b.Put(type, 6);
    b.Put(0, 2); // repeat
    b.Put(p.mmsi, 30);
    b.Put(p.navStatus, 4);
    b.Put(Rot(p.rot_degpm), 8);
    b.Put(Tenths(p.sog_kn, 1023, 1023), 10);
    b.Put(0, 1); // accuracy
    b.Put(Position(p.lon_deg, 181), 28);
    b.Put(Position(p.lat_deg, 91), 27);
    b.Put(Tenths(p.cog_deg, 3600, 3600), 12);
    b.Put(p.heading_deg, 9);
    b.Put(p.second, 6);
    b.Put(0, 2); // manoeuvre
    b.Put(0, 3); // spare
    b.Put(0, 1); // RAIM
    b.Put(0, 19); // radio status
    return b.Take();
}

std::vector<uint8_t> PositionReportB(const tPosition& p)
{
    tBits b;
    b.Put(18, 6);
    b.Put(0, 2);
    b.Put(p.mmsi, 30);
    b.Put(0, 8); // reserved
    b.Put(Tenths(p.sog_kn, 1023, 1023), 10);
    b.Put(0, 1);
    b.Put(Position(p.lon_deg, 181), 28);
    b.Put(Position(p.lat_deg, 91), 27);
    b.Put(Tenths(p.cog_deg, 3600, 3600), 12);
    b.Put(p.heading_deg, 9);
    b.Put(p.second, 6);
    b.Put(0, 2); // regional
    b.Put(1, 1); // carrier-sense unit
    b.Put(0, 1); // display
    b.Put(0, 1); // DSC
    b.Put(1, 1); // whole band
    b.Put(1, 1); // message 22
    b.Put(0, 1); // assigned
    b.Put(0, 1); // RAIM
    b.Put(0, 20); // radio status
    return b.Take();
}

// 424 bits make 71 characters with 2 fill bits, so this message goes out as two sentences.
std::vector<uint8_t> StaticVoyageA(const tStatic& s)
{
    tBits b;
    b.Put(5, 6);
    b.Put(0, 2);
    b.Put(s.mmsi, 30);
    b.Put(0, 2);  // AIS version
    b.Put(0, 30); // IMO number
    b.Text(s.callSign, 7);
    b.Text(s.name, 20);
    b.Put(s.shipType, 8);
    b.Put(std::clamp(s.toBow_m, 0, 511), 9);
    b.Put(std::clamp(s.toStern_m, 0, 511), 9);
    b.Put(std::clamp(s.toPort_m, 0, 63), 6);
    b.Put(std::clamp(s.toStarboard_m, 0, 63), 6);
    b.Put(1, 4); // GPS
    b.Put(0, 4); // ETA month, day, hour, minute: not available
    b.Put(0, 5);
    b.Put(24, 5);
    b.Put(60, 6);
    b.Put(0, 8); // draught
    b.Text(std::string(), 20); // destination
    b.Put(0, 1); // DTE
    b.Put(0, 1);
    return b.Take();
}

std::vector<uint8_t> StaticB(const tStatic& s, int part)
{
    tBits b;
    b.Put(24, 6);
    b.Put(0, 2);
    b.Put(s.mmsi, 30);
    b.Put(part, 2);
    // Either part comes to 168 bits; the zero bits at its end bring it there.
    if (part == 0) {
        b.Text(s.name, 20);
        b.Put(0, 8);
    } else {
        b.Put(s.shipType, 8);
        b.Text("SIM", 3); // vendor
        b.Put(0, 4);      // unit model
        b.Put(0, 20);     // serial
        b.Text(s.callSign, 7);
        b.Put(std::clamp(s.toBow_m, 0, 511), 9);
        b.Put(std::clamp(s.toStern_m, 0, 511), 9);
        b.Put(std::clamp(s.toPort_m, 0, 63), 6);
        b.Put(std::clamp(s.toStarboard_m, 0, 63), 6);
        b.Put(0, 6);
    }
    return b.Take();
}

std::string Armour(const std::vector<uint8_t>& bits, int& fillBits)
{
    // The outer remainder turns 6 into 0: 168 bits need no fill, while 424 leave 4 over and need
    // 2.
    fillBits = int((6 - bits.size() % 6) % 6);
    std::string out;
    out.reserve((bits.size() + 5) / 6);
    for (size_t i = 0; i < bits.size(); i += 6) {
        int v = 0;
        for (size_t k = 0; k < 6; ++k)
            v = (v << 1) | (i + k < bits.size() ? bits[i + k] : 0);
        // Values 0-39 map to '0'-'W' (48-87) and 40-63 skip eight codes to '`'-'w' (96-119).
        int c = v + 48;
        if (c > 87)
            c += 8;
        out.push_back(char(c));
    }
    return out;
}

std::vector<std::string> Sentences(const std::vector<uint8_t>& bits, int sequence, char channel)
{
    constexpr size_t kPartChars = 60;
    int fill = 0;
    const std::string payload = Armour(bits, fill);
    // At least one part, so an empty payload still yields a sentence.
    const size_t parts = std::max<size_t>(1, (payload.size() + kPartChars - 1) / kPartChars);
    std::vector<std::string> out;
    for (size_t i = 0; i < parts; ++i) {
        const bool last = i + 1 == parts;
        // The sequence digit is written only when there are several parts, and the fill count only
        // in the last one, where the padding sits.
        std::string body = "AIVDM," + std::to_string(parts) + "," + std::to_string(i + 1) + "," +
                           (parts > 1 ? std::to_string(sequence % 10) : std::string()) + "," + channel + "," +
                           payload.substr(i * kPartChars, kPartChars) + "," + std::to_string(last ? fill : 0);
        out.push_back(Nmea::Sentence(body, '!'));
    }
    return out;
}

} // namespace Ais
} // namespace QRVSim
