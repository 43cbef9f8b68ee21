/*
 * Turns one line of gpsd's JSON into a tLine holding the values that passed their range checks.
 * Parse reads the document and picks ParseFix, ParseAttitude or ParseAis by its "class" member;
 * these read members through Number, WholeNumber and Text, where an absent or wrongly typed member
 * becomes an unset optional or an empty string. A position, course, speed or heading refused for
 * its range is noted as text in tLine::problem, while the rest of the report is still used.
 * Nothing is kept from one call to the next.
 */
#include "ownship/GpsdJson.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QStringList>

#include <cmath>

namespace GpsdJson {

namespace {

// AIS positions unscaled: 1/10000 of a minute.
constexpr double kAisPositionUnit = 600000.0;

// An absent key yields an undefined value, which is not a double, so "absent" and "wrong type"
// both come back as nullopt. A number sent as a string is not converted. No problem is noted here:
// a report may simply lack the member.
std::optional<double> Number(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isDouble() || !std::isfinite(v.toDouble()))
        return std::nullopt;
    return v.toDouble();
}

void Note(QStringList& problems, const QString& what)
{
    problems << what;
}

// A position is used whole or not at all: half of one would put the ship on
// the equator or the meridian.
void TakePosition(std::optional<double> lat, std::optional<double> lon, std::optional<double>& latOut,
                  std::optional<double>& lonOut, QStringList& problems)
{
    // Half a position is dropped without a note; only one that is complete but out of range is
    // worth telling.
    if (!lat || !lon)
        return;
    if (std::fabs(*lat) > 90.0 || std::fabs(*lon) > 180.0) {
        Note(problems, QStringLiteral("position %1, %2 out of range").arg(*lat, 0, 'f', 6).arg(*lon, 0, 'f', 6));
        return;
    }
    latOut = lat;
    lonOut = lon;
}

// A direction of 0 up to (not including) 360 degrees.
std::optional<double> Direction(std::optional<double> deg, const char* name, QStringList& problems)
{
    if (!deg)
        return std::nullopt;
    // The upper bound is exclusive, so north has one value only: 359.9 passes, 360 is refused and
    // noted.
    if (*deg < 0.0 || *deg >= 360.0) {
        Note(problems, QStringLiteral("%1 %2 out of range").arg(QLatin1String(name)).arg(*deg));
        return std::nullopt;
    }
    return deg;
}

// The report stays a Fix even if every value in it is refused or absent, so a caller must test
// each optional before use.
tLine ParseFix(const QJsonObject& o)
{
    tLine line;
    line.kind = eKind::Fix;
    QStringList problems;
    TakePosition(Number(o, "lat"), Number(o, "lon"), line.fix.lat_deg, line.fix.lon_deg, problems);
    line.fix.cog_deg = Direction(Number(o, "track"), "track", problems);
    if (const auto speed = Number(o, "speed")) {
        // AIS cannot say more than 102.2 kn; a sensor that does is broken.
        const double kn = *speed * kKnotsPerMps;
        // The range is tested in knots but the note gives metres a second, as the sensor sent it.
        // 10 m/s is stored as 19.4 kn; the limit of 102.2 kn lies at about 52.6 m/s.
        if (*speed < 0.0 || kn > 102.2)
            Note(problems, QStringLiteral("speed %1 m/s out of range").arg(*speed));
        else
            line.fix.sog_kn = kn;
    }
    line.problem = problems.join(QStringLiteral(", "));
    return line;
}

tLine ParseAttitude(const QJsonObject& o)
{
    tLine line;
    line.kind = eKind::Attitude;
    QStringList problems;
    line.attitude.heading_deg = Direction(Number(o, "heading"), "heading", problems);
    line.problem = problems.join(QStringLiteral(", "));
    return line;
}

std::optional<int> WholeNumber(const QJsonObject& o, const char* key)
{
    const auto n = Number(o, key);
    if (!n)
        return std::nullopt;
    // Rounds to the nearest whole number instead of cutting off, so 2.9999 becomes 3.
    return int(std::lround(*n));
}

QString Text(const QJsonObject& o, const char* key)
{
    // gpsd leaves AIS's '@' padding in some versions; blanks pad the rest.
    QString text = o.value(QLatin1String(key)).toString();
    // Everything from the first '@' on is padding: "ABC@@@" becomes "ABC". An absent key gives an
    // empty string, which tAisTargets::Report takes as "not carried" and so keeps the name it has.
    const int at = text.indexOf(QLatin1Char('@'));
    if (at >= 0)
        text.truncate(at);
    return text.trimmed();
}

void ParseDimensions(const QJsonObject& o, tAisReport& r)
{
    r.toBow_m = WholeNumber(o, "to_bow");
    r.toStern_m = WholeNumber(o, "to_stern");
    r.toPort_m = WholeNumber(o, "to_port");
    r.toStarboard_m = WholeNumber(o, "to_starboard");
}

// Position, course, speed and heading of a position report (types 1-3, 18, 19).
void ParseMotion(const QJsonObject& o, tAisReport& r, QStringList& problems)
{
    const auto lat = Number(o, "lat");
    const auto lon = Number(o, "lon");
    if (lat && lon) {
        // WatchCommand asks for unscaled AIS, hence the division: 32400000 becomes 54 degrees.
        // With scaled reports this and the tenths below would be wrong.
        const double latDeg = *lat / kAisPositionUnit;
        const double lonDeg = *lon / kAisPositionUnit;
        // 91 and 181 degrees are AIS's "not available": said, not used.
        if (std::fabs(latDeg) > 90.0 || std::fabs(lonDeg) > 180.0) {
            // Rounding lets the comparison work after the division. Both codes must be there; any
            // other position out of range goes to TakePosition, which at this point can only note
            // it and store nothing.
            if (std::lround(latDeg) == 91 && std::lround(lonDeg) == 181)
                Note(problems, QStringLiteral("position not available"));
            else
                TakePosition(latDeg, lonDeg, r.lat_deg, r.lon_deg, problems);
        } else {
            r.lat_deg = latDeg;
            r.lon_deg = lonDeg;
        }
    }
    if (const auto speed = Number(o, "speed")) {
        // Speed comes in tenths of a knot and 1023 means "not available". 1022 is the highest
        // value taken and gives 102.2 kn.
        if (*speed == 1023)
            Note(problems, QStringLiteral("speed not available"));
        else if (*speed < 0 || *speed > 1022)
            Note(problems, QStringLiteral("speed %1 out of range").arg(*speed / 10.0));
        else
            r.sog_kn = *speed / 10.0;
    }
    if (const auto course = Number(o, "course")) {
        // Course comes in tenths of a degree: 3599 gives 359.9, and 3600 is the code for "not
        // available", not north.
        if (*course == 3600)
            Note(problems, QStringLiteral("course not available"));
        else if (*course < 0 || *course > 3599)
            Note(problems, QStringLiteral("course %1 out of range").arg(*course / 10.0));
        else
            r.cog_deg = *course / 10.0;
    }
    if (const auto heading = Number(o, "heading")) {
        // Heading comes in whole degrees, so it is not divided; 511 is its "not available" code.
        if (*heading == 511)
            Note(problems, QStringLiteral("heading not available"));
        else if (*heading < 0 || *heading > 359)
            Note(problems, QStringLiteral("heading %1 out of range").arg(*heading));
        else
            r.heading_deg = *heading;
    }
}

tLine ParseAis(const QJsonObject& o)
{
    tLine line;
    const auto type = WholeNumber(o, "type");
    const auto mmsi = Number(o, "mmsi");
    // The MMSI is checked as a double before the cast to uint32_t below, because converting a
    // negative or too large double is undefined. Nine digits fit a double exactly.
    if (!type || !mmsi || *mmsi < 1 || *mmsi > 999999999) {
        line.kind = eKind::Bad;
        line.problem = QStringLiteral("AIS report without a type or a valid MMSI");
        return line;
    }
    tAisReport& r = line.ais;
    // r refers into line, so what the cases below write is already in the result.
    r.type = *type;
    r.mmsi = uint32_t(*mmsi);
    QStringList problems;
    switch (r.type) {
    case 1:
    case 2:
    case 3:
        r.shipClass = 'A';
        ParseMotion(o, r, problems);
        r.navStatus = WholeNumber(o, "status");
        if (const auto turn = Number(o, "turn")) {
            // Unscaled: the message's ROT, 4.733 × sqrt(degrees a minute);
            // -128 is "not available", ±127 "turning, rate unknown".
            if (std::fabs(*turn) <= 126) {
                const double root = *turn / 4.733;
                // Squaring loses the sign, and copysign puts it back: 47.33 gives 100 degrees a
                // minute, -47.33 gives -100. The codes 127 and 128 of either sign leave the rate
                // unset.
                r.rot_degpm = std::copysign(root * root, *turn);
            }
        }
        break;
    case 5:
        r.shipClass = 'A';
        r.name = Text(o, "shipname");
        r.callSign = Text(o, "callsign");
        r.shipType = WholeNumber(o, "shiptype");
        ParseDimensions(o, r);
        break;
    case 18:
        r.shipClass = 'B';
        ParseMotion(o, r, problems);
        break;
    case 19:
        r.shipClass = 'B';
        ParseMotion(o, r, problems);
        r.name = Text(o, "shipname");
        r.shipType = WholeNumber(o, "shiptype");
        ParseDimensions(o, r);
        break;
    // Type 24 carries no motion, so ParseMotion is not called and the motion values stay unset.
    // Members this report lacks stay empty and do not overwrite what the target table knows.
    case 24:
        r.shipClass = 'B';
        r.name = Text(o, "shipname");
        r.callSign = Text(o, "callsign");
        r.shipType = WholeNumber(o, "shiptype");
        ParseDimensions(o, r);
        break;
    default:
        // The type and MMSI are already filled in, but the kind tells the caller to use nothing of
        // it.
        line.kind = eKind::Ignored;
        return line;
    }
    line.kind = eKind::Ais;
    line.problem = problems.join(QStringLiteral(", "));
    return line;
}

} // namespace

tLine Parse(const QByteArray& text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        tLine line;
        line.kind = eKind::Bad;
        // Valid JSON can still be an array, which has no parse error to quote, hence the text of
        // its own.
        line.problem = error.error != QJsonParseError::NoError ? error.errorString() : QStringLiteral("not an object");
        return line;
    }
    const QJsonObject o = doc.object();
    const QString cls = o.value(QLatin1String("class")).toString();
    if (cls == QLatin1String("TPV"))
        return ParseFix(o);
    if (cls == QLatin1String("ATT"))
        return ParseAttitude(o);
    if (cls == QLatin1String("AIS"))
        return ParseAis(o);
    // A default tLine is Ignored with no problem text. A missing "class", or one that is not a
    // string, also ends here, as its text is empty.
    return tLine{};
}

QByteArray WatchCommand()
{
    // "scaled":false is what the divisors and "not available" codes in ParseMotion and ParseAis
    // rest on; change them together.
    return QByteArrayLiteral("?WATCH={\"enable\":true,\"json\":true,\"scaled\":false};\n");
}

} // namespace GpsdJson
