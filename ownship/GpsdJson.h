// gpsd's JSON reports as the station takes them: one line in, the values it
// may use out. A line that is not JSON, a report of a class the station does
// not use, and every value outside what the sensor can mean (a latitude past
// the pole, AIS's "not available" codes) are told apart, so that the client
// can say why it ignored something and never passes on an absurd value.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace GpsdJson {

// TPV: position, course and speed over ground.
struct tFix
{
    std::optional<double> lat_deg, lon_deg;
    std::optional<double> cog_deg;
    std::optional<double> sog_kn;
};

// ATT: the heading (gpsd takes it from HDT or THS).
struct tAttitude
{
    std::optional<double> heading_deg;
};

// One AIS report of types 1-3, 5, 18, 19 or 24, in the station's units.
struct tAisReport
{
    uint32_t mmsi = 0;
    int type = 0;
    char shipClass = 'A'; // 'A' for types 1-3 and 5, 'B' for 18, 19 and 24
    std::optional<double> lat_deg, lon_deg;
    std::optional<double> cog_deg, sog_kn, heading_deg;
    std::optional<double> rot_degpm; // rate of turn, degrees a minute
    std::optional<int> navStatus;
    std::optional<int> shipType;
    std::optional<int> toBow_m, toStern_m, toPort_m, toStarboard_m;
    QString name, callSign; // empty when this report does not carry them
};

enum class eKind
{
    Fix,
    Attitude,
    Ais,
    Ignored, // a report of a class (or AIS type) the station does not use
    Bad,     // not a JSON object: gpsd wrote a broken line
};

struct tLine
{
    eKind kind = eKind::Ignored;
    tFix fix;
    tAttitude attitude;
    tAisReport ais;
    // Why something was dropped: the whole line when Bad, a value of an
    // otherwise good report ("lat 91.000000 out of range"); empty when all was taken.
    QString problem;
};

tLine Parse(const QByteArray& line);

// What the client sends to be told everything: JSON reports, AIS unscaled
// (whole units of the message, so that "not available" codes stay exact).
QByteArray WatchCommand();

// Knots in one metre a second.
constexpr double kKnotsPerMps = 3600.0 / 1852.0;

} // namespace GpsdJson

#include <QMetaType>
Q_DECLARE_METATYPE(GpsdJson::tAisReport)
