// NMEA 0183 sentences as a test writes them to gpsd: "$" + body + "*" + the
// checksum (XOR of the body's bytes, two hex digits) + CR LF.
#pragma once

#include <QByteArray>

inline QByteArray NmeaSentence(const QByteArray& body, char start = '$')
{
    unsigned char sum = 0;
    for (const char c : body)
        sum ^= static_cast<unsigned char>(c);
    return start + body + '*' + QByteArray::number(sum, 16).toUpper().rightJustified(2, '0') + "\r\n";
}
