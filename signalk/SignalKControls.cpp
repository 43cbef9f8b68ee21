/*
 * Presents the radar's settings as JSON controls and turns JSON change requests into radar
 * commands. current() captures the radar's status and reports in a Context, from which ids(),
 * definitions() and values() derive which controls exist, what they accept and how they stand.
 * parse() checks a request against the same Context and yields either a Change or an error,
 * without sending anything. apply() takes such a Change and makes the matching RadarRequests
 * calls. Angles are radians in the JSON and tenths of a degree inside a Change.
 */
#include "signalk/SignalKControls.h"

#include "cmdport/CommandDispatcher.h"
#include "cmdport/RadarRequests.h"

#include <QJsonArray>
#include <QtMath>

#include <cmath>

using namespace Vesmar::RadarSDK;

namespace SignalKControls {

namespace {

constexpr double kMetresPerNauticalMile = 1852.0;
// These limits feed both the definitions and the checks in parse(), so what is offered and what is
// accepted stay the same.
constexpr int kInterferenceRejectionMax = 3;
constexpr int kTargetBoostMax = 2;
constexpr int kNoiseRejectionMax = 2;
// Bounds the loops over the reported guard zones, and with them the index into setup.guardZone.
// definitions() has display names for two zones only, so a higher count needs more names there.
constexpr int kGuardZones = 2;
// Longest guard zone ring the radar takes, and the finest ring width.
constexpr int kGuardZoneMaxMetres = 88896;

// Turns a level of 0..255 into percent. Adding 127, about half the divisor, rounds to the nearest
// instead of down: level 2 gives 327 / 255 = 1, where plain division would give 0.
int percent(int level)
{
    return (level * 100 + 127) / 255;
}

// Brings an angle into one turn from 0 up to 2 pi, rounded to six decimals. fmod keeps the sign,
// so negative angles get a turn added: -50 tenths is -5 degrees and comes out as 6.195919. Six
// decimals are fine enough for toDdeg() to get the same tenth of a degree back.
double radians(double tenthsOfDegree)
{
    double r = qDegreesToRadians(tenthsOfDegree / 10.0);
    r = std::fmod(r, 2.0 * M_PI);
    if (r < 0)
        r += 2.0 * M_PI;
    return std::round(r * 1e6) / 1e6;
}

// A step of 0 means there is no fixed step, and the field is left out.
QJsonObject range(double min, double max, double step, const char* unit)
{
    QJsonObject r{{QStringLiteral("min"), min}, {QStringLiteral("max"), max}, {QStringLiteral("unit"), QLatin1String(unit)}};
    if (step > 0)
        r.insert(QStringLiteral("step"), step);
    return r;
}

QJsonObject control(const QString& id, const char* name, const char* description, const char* category,
                    const char* type)
{
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("name"), QLatin1String(name)},
                       {QStringLiteral("description"), QLatin1String(description)},
                       {QStringLiteral("category"), QLatin1String(category)},
                       {QStringLiteral("type"), QLatin1String(type)}};
}

// For settings with a few whole steps, counted from 0 up to and including max.
QJsonObject levelControl(const char* id, const char* name, const char* description, int max)
{
    QJsonObject c = control(QLatin1String(id), name, description, "extended", "number");
    c.insert(QStringLiteral("range"), range(0, max, 1, "level"));
    return c;
}

// With an automatic mode the control becomes "compound" and also describes its auto and value
// fields. The hasAuto flag is written either way; definitions() reads it back when it works out
// "dataType".
QJsonObject percentControl(const char* id, const char* name, const char* description, const char* category,
                           bool hasAuto)
{
    QJsonObject c = control(QLatin1String(id), name, description, category, hasAuto ? "compound" : "number");
    c.insert(QStringLiteral("range"), range(0, 100, 1, "percent"));
    c.insert(QStringLiteral("hasAuto"), hasAuto);
    if (hasAuto) {
        c.insert(QStringLiteral("modes"), QJsonArray{QStringLiteral("auto"), QStringLiteral("manual")});
        c.insert(QStringLiteral("properties"),
                 QJsonObject{{QStringLiteral("auto"), QJsonObject{{QStringLiteral("type"), QStringLiteral("boolean")}}},
                             {QStringLiteral("value"), QJsonObject{{QStringLiteral("type"), QStringLiteral("number")},
                                                                   {QStringLiteral("range"), range(0, 100, 1, "percent")}}}});
    }
    return c;
}

QJsonObject angleProperty()
{
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("number")},
                       {QStringLiteral("range"), range(0, 2 * M_PI, 0, "rad")}};
}

// Shared by guard zones and no-transmit sectors, which differ here only in the distances. parse()
// reads the same field names, so a name changed here must change there and in values() too.
QJsonObject zoneProperties(bool withDistances)
{
    QJsonObject p{{QStringLiteral("enabled"), QJsonObject{{QStringLiteral("type"), QStringLiteral("boolean")}}},
                  {QStringLiteral("startAngle"), angleProperty()},
                  {QStringLiteral("endAngle"), angleProperty()}};
    if (withDistances) {
        const QJsonObject distance{{QStringLiteral("type"), QStringLiteral("number")},
                                   {QStringLiteral("range"), range(0, kGuardZoneMaxMetres, 1, "m")}};
        p.insert(QStringLiteral("startDistance"), distance);
        p.insert(QStringLiteral("endDistance"), distance);
    }
    return p;
}

// Zones count from 0 in the code and from 1 in the id: zone 0 is "guardZone1". parse() cuts the
// number off again by the length of the prefix, so the two must change together.
QString guardZoneId(int zone)
{
    return QStringLiteral("guardZone%1").arg(zone + 1);
}

// Numbered from 1 like the guard zones, and also taken apart in parse() by the length of its
// prefix.
QString sectorId(int sector)
{
    return QStringLiteral("noTransmitSector%1").arg(sector + 1);
}

// The API's power values: 0 off, 1 standby, 2 transmit, 3 preparing.
int apiPower(int statusPower)
{
    // The radar's status uses another order: its 2 is standby, 3 is transmit and 1 is preparing. A
    // status outside these is shown as off.
    switch (statusPower) {
    case 2: return 1;
    case 3: return 2;
    case 1: return 3;
    default: return 0;
    }
}

QString firmware(const tProperties& p)
{
    return QStringLiteral("%1.%2").arg(p.swVersionHigh).arg(p.swVersionLow);
}

// Builds a fresh result that carries only the error and the status, so nothing of a half-filled
// Change leaves parse().
Parsed failure(const QString& error, int status = 400)
{
    Parsed p;
    p.error = error;
    p.status = status;
    return p;
}

// Converts `value` given in `unit` to metres; false for a unit of no distance.
bool toMetres(double value, const QString& unit, double* metres)
{
    // No unit means metres, the unit that values() reports in. For an unknown unit the output is
    // left untouched.
    if (unit.isEmpty() || unit == QLatin1String("m"))
        *metres = value;
    else if (unit == QLatin1String("nm"))
        *metres = value * kMetresPerNauticalMile;
    else if (unit == QLatin1String("km"))
        *metres = value * 1000.0;
    else
        return false;
    return true;
}

// Converts an angle to tenths of a degree in 0..3599; false for a unit of
// no angle.
bool toDdeg(double value, const QString& unit, int* ddeg)
{
    double degrees = 0;
    if (unit.isEmpty() || unit == QLatin1String("rad"))
        degrees = qRadiansToDegrees(value);
    else if (unit == QLatin1String("deg"))
        degrees = value;
    else
        return false;
    // Rounds before wrapping, so 359.97 degrees becomes 3600 and then 0 rather than an invalid
    // 3600. The remainder keeps its sign, hence the extra turn: -5 degrees is -50 and ends as
    // 3550.
    int d = int(std::lround(degrees * 10.0)) % 3600;
    if (d < 0)
        d += 3600;
    *ddeg = d;
    return true;
}

// The number in `value`; also "{value: n}" and "{mode, value}" forms.
bool number(const QJsonValue& value, double* out)
{
    // Takes a plain JSON number; callers pull it out of its object first. A missing field arrives
    // as undefined and fails here like a string does, which is how required values are enforced.
    if (!value.isDouble())
        return false;
    *out = value.toDouble();
    return std::isfinite(*out);
}

} // namespace

// Status and reports are copied into one Context. Passing the same one to several functions keeps
// their answers in agreement, for instance on how many sectors there are.
Context current()
{
    return Context{tRadarStatus::snapshot(), tRadarReports::instance().snapshot()};
}

QVector<int> supportedRanges(const Context& context)
{
    QVector<int> ranges;
    // The radar reports its longest range in decimetres, so 74080 becomes 7408 m. Until its
    // properties have arrived, or if they give no range, entry 21 of the command table is the
    // limit.
    const int maxRange = context.reports.haveProperties && context.reports.properties.maxRange_dm > 0
                             ? context.reports.properties.maxRange_dm / 10
                             : CommandPort::kCommandRanges[21];
    // Keeps the order of the table. definitions() takes the first and last entries as minimum and
    // maximum, so the table has to run from short to long.
    for (int metres : CommandPort::kCommandRanges)
        if (metres <= maxRange)
            ranges.append(metres);
    return ranges;
}

// Zero until the blanking report has arrived, so the sector controls appear only then. The count
// also bounds the index into the reported sectors in values().
int noTransmitSectorCount(const Context& context)
{
    return context.reports.haveBlanking ? context.reports.blanking.size() : 0;
}

// parse() accepts only ids from this list, so a new control must be added here as well as in
// definitions() and values().
QStringList ids(const Context& context)
{
    QStringList list{QStringLiteral("power"), QStringLiteral("range"), QStringLiteral("gain"), QStringLiteral("sea"),
                     QStringLiteral("rain"), QStringLiteral("ftc"), QStringLiteral("interferenceRejection"),
                     QStringLiteral("targetBoost"), QStringLiteral("noiseRejection")};
    for (int zone = 0; zone < kGuardZones; ++zone)
        list.append(guardZoneId(zone));
    for (int sector = 0; sector < noTransmitSectorCount(context); ++sector)
        list.append(sectorId(sector));
    list << QStringLiteral("serialNumber") << QStringLiteral("firmwareVersion") << QStringLiteral("operatingTime");
    return list;
}

// Describes each control: its type, limits, accepted units and whether it can be changed. The set
// follows the context, because the ranges depend on the radar's properties and the sectors on its
// blanking report.
QJsonObject definitions(const Context& context)
{
    QJsonObject all;
    QJsonObject power = control(QStringLiteral("power"), "Power", "Radar power state", "base", "enum");
    const char* const powerNames[] = {"Off", "Standby", "Transmit", "Preparing"};
    QJsonArray powerValues;
    for (int v = 0; v < 4; ++v) {
        QJsonObject entry{{QStringLiteral("value"), v}, {QStringLiteral("label"), QLatin1String(powerNames[v])}};
        // Off and preparing are states to show, not to ask for. This matches "validValues" below
        // and the check in parse(), which takes only 1 and 2.
        if (v == 0 || v == 3)
            entry.insert(QStringLiteral("readOnly"), true);
        powerValues.append(entry);
    }
    power.insert(QStringLiteral("values"), powerValues);
    power.insert(QStringLiteral("validValues"), QJsonArray{1, 2});
    all.insert(QStringLiteral("power"), power);

    QJsonObject rangeControl = control(QStringLiteral("range"), "Range", "Detection range in metres", "base", "number");
    const QVector<int> ranges = supportedRanges(context);
    QJsonArray rangeValues;
    for (int metres : ranges)
        rangeValues.append(metres);
    // Minimum and maximum alone would suggest that any distance between them works; "validValues"
    // names the ones parse() accepts, so no step is given.
    rangeControl.insert(QStringLiteral("range"), range(ranges.first(), ranges.last(), 0, "m"));
    rangeControl.insert(QStringLiteral("validValues"), rangeValues);
    // "units" as Signal K's meta has it (the SI unit of the value); what a
    // change may be given in besides.
    rangeControl.insert(QStringLiteral("units"), QStringLiteral("m"));
    rangeControl.insert(QStringLiteral("acceptedUnits"), QJsonArray{QStringLiteral("m"), QStringLiteral("km"), QStringLiteral("nm")});
    all.insert(QStringLiteral("range"), rangeControl);

    // The last argument says whether there is an automatic mode. It must agree with hasAuto in
    // parse(), which allows auto for gain and sea and refuses it for rain and ftc.
    all.insert(QStringLiteral("gain"), percentControl("gain", "Gain", "Receiver gain", "base", true));
    all.insert(QStringLiteral("sea"), percentControl("sea", "Sea clutter", "Sea clutter suppression", "base", true));
    all.insert(QStringLiteral("rain"), percentControl("rain", "Rain clutter", "Rain clutter suppression", "base", false));
    all.insert(QStringLiteral("ftc"), percentControl("ftc", "FTC", "Fast time constant (differentiator)", "extended", false));
    all.insert(QStringLiteral("interferenceRejection"),
               levelControl("interferenceRejection", "Interference rejection", "Filters interference from other radars",
                            kInterferenceRejectionMax));
    all.insert(QStringLiteral("targetBoost"),
               levelControl("targetBoost", "Target boost", "Amplifies weak targets", kTargetBoostMax));
    all.insert(QStringLiteral("noiseRejection"),
               levelControl("noiseRejection", "Noise rejection", "Suppresses receiver noise", kNoiseRejectionMax));

    for (int zone = 0; zone < kGuardZones; ++zone) {
        QJsonObject c = control(guardZoneId(zone), zone == 0 ? "Guard zone 1" : "Guard zone 2",
                                "Ring sector that raises an alarm when echoes enter it; angles from the bow",
                                "extended", "compound");
        c.insert(QStringLiteral("format"), QStringLiteral("zone"));
        c.insert(QStringLiteral("properties"), zoneProperties(true));
        c.insert(QStringLiteral("acceptedUnits"), QJsonArray{QStringLiteral("rad"), QStringLiteral("deg")});
        c.insert(QStringLiteral("acceptedDistanceUnits"), QJsonArray{QStringLiteral("m"), QStringLiteral("km"), QStringLiteral("nm")});
        all.insert(guardZoneId(zone), c);
    }
    for (int sector = 0; sector < noTransmitSectorCount(context); ++sector) {
        QJsonObject c = control(sectorId(sector), "No-transmit sector",
                                "Sector the radar does not transmit into; angles from the bow", "installation",
                                "compound");
        c.insert(QStringLiteral("format"), QStringLiteral("sector"));
        c.insert(QStringLiteral("properties"), zoneProperties(false));
        c.insert(QStringLiteral("acceptedUnits"), QJsonArray{QStringLiteral("rad"), QStringLiteral("deg")});
        all.insert(sectorId(sector), c);
    }

    // The read-only texts are "extended": Freeboard-SK offers every "base"
    // control as a field to change, and has none for a text.
    QJsonObject serial = control(QStringLiteral("serialNumber"), "Serial number", "Radar serial number", "extended",
                                 "string");
    serial.insert(QStringLiteral("readOnly"), true);
    all.insert(QStringLiteral("serialNumber"), serial);
    QJsonObject fw = control(QStringLiteral("firmwareVersion"), "Firmware version", "Radar software version",
                             "extended", "string");
    fw.insert(QStringLiteral("readOnly"), true);
    all.insert(QStringLiteral("firmwareVersion"), fw);
    QJsonObject hours = control(QStringLiteral("operatingTime"), "Operating time", "Time the radar has been on",
                                "base", "number");
    // The radar counts hours and values() multiplies them by 3600, so the step is one hour in
    // seconds and the maximum is the largest 32-bit unsigned count of hours. The sum is done in
    // double because it does not fit in 32 bits.
    hours.insert(QStringLiteral("range"), range(0, 4294967295.0 * 3600.0, 3600, "s"));
    hours.insert(QStringLiteral("units"), QStringLiteral("s"));
    hours.insert(QStringLiteral("readOnly"), true);
    all.insert(QStringLiteral("operatingTime"), hours);
    // Freeboard-SK reads a control's kind from "dataType" (the published
    // schema's "type"); to it a value with an automatic mode is a number.
    for (auto it = all.begin(); it != all.end(); ++it) {
        // toObject() returns a copy, so the changed object has to be stored back at the end of the
        // loop. Running after all controls are in place, the loop reaches later additions too,
        // provided they are inserted above it.
        QJsonObject c = it.value().toObject();
        const QString type = c.value(QStringLiteral("type")).toString();
        // Gain and sea are compound with hasAuto and become "number". Guard zones and sectors have
        // no hasAuto, so they stay "compound".
        c.insert(QStringLiteral("dataType"),
                 type == QLatin1String("compound") && c.value(QStringLiteral("hasAuto")).toBool() ? QStringLiteral("number")
                                                                                                  : type);
        it.value() = c;
    }
    return all;
}

// Gives the present state under the ids that ids() lists. parse() also relies on it: fields
// missing from a guard zone or sector request are filled from here.
QJsonObject values(const Context& context)
{
    const tRadarStatus& s = context.status;
    const tRadarReports::Snapshot& r = context.reports;
    QJsonObject all;
    all.insert(QStringLiteral("power"), QJsonObject{{QStringLiteral("value"), apiPower(s.power)}});
    all.insert(QStringLiteral("range"), QJsonObject{{QStringLiteral("value"), s.range}});
    // Any mode other than manual counts as automatic. Before the setup report has arrived, auto is
    // shown as false.
    all.insert(QStringLiteral("gain"), QJsonObject{{QStringLiteral("auto"), r.haveSetup && r.setup.gainMode != EGainManual},
                                                   {QStringLiteral("value"), s.gain}});
    // The extended report is preferred when there is one. Either way this is a level of 0..255 and
    // needs percent(), while gain, rain and ftc are passed on as the status holds them.
    const int seaLevel = r.haveSetupExtended ? r.setupExtended.seaLevel : r.setup.seaLevel;
    all.insert(QStringLiteral("sea"), QJsonObject{{QStringLiteral("auto"), r.haveSetup && r.setup.seaMode != EGainManual},
                                                  {QStringLiteral("value"), percent(seaLevel)}});
    all.insert(QStringLiteral("rain"), QJsonObject{{QStringLiteral("value"), s.rain}});
    all.insert(QStringLiteral("ftc"), QJsonObject{{QStringLiteral("value"), s.ftc}});
    all.insert(QStringLiteral("interferenceRejection"),
               QJsonObject{{QStringLiteral("value"), int(r.setup.interferenceRejection)}});
    all.insert(QStringLiteral("targetBoost"), QJsonObject{{QStringLiteral("value"), int(r.setup.targetBoost)}});
    all.insert(QStringLiteral("noiseRejection"), QJsonObject{{QStringLiteral("value"), int(r.setupExtended.noiseRejection)}});
    for (int zone = 0; zone < kGuardZones; ++zone) {
        const tGuardZoneSetup& g = r.setup.guardZone[zone];
        // The radar describes a zone by centre and width, the API by its two edges. Bearing 100
        // and width 301 give a half of 150 and edges of -50 and 251, shown as 355 and 25.1 degrees
        // in radians. Adding the whole width to the start keeps the odd tenth that halving drops.
        const int half = g.width_ddeg / 2;
        all.insert(guardZoneId(zone),
                   QJsonObject{{QStringLiteral("enabled"), r.setup.guardZoneEnabled[zone] != 0},
                               {QStringLiteral("startAngle"), radians(int(g.bearing_ddeg) - half)},
                               {QStringLiteral("endAngle"), radians(int(g.bearing_ddeg) - half + int(g.width_ddeg))},
                               {QStringLiteral("startDistance"), double(g.rangeStart_m)},
                               {QStringLiteral("endDistance"), double(g.rangeEnd_m)}});
    }
    for (int sector = 0; sector < noTransmitSectorCount(context); ++sector) {
        // Sectors are reported by their edges already, so only the unit changes.
        const tBlankingSector& b = r.blanking[sector];
        all.insert(sectorId(sector), QJsonObject{{QStringLiteral("enabled"), b.enabled != 0},
                                                 {QStringLiteral("startAngle"), radians(b.start_ddeg)},
                                                 {QStringLiteral("endAngle"), radians(b.end_ddeg)}});
    }
    all.insert(QStringLiteral("serialNumber"), QJsonObject{{QStringLiteral("value"), s.serial}});
    all.insert(QStringLiteral("firmwareVersion"),
               QJsonObject{{QStringLiteral("value"), r.haveProperties ? firmware(r.properties) : QString()}});
    all.insert(QStringLiteral("operatingTime"),
               QJsonObject{{QStringLiteral("value"), double(r.properties.operationHours) * 3600.0}});
    return all;
}

// Checks a request step by step and returns at the first failure. The id comes first, then the
// form of the body, then the rules of the control. A result with ok set holds a complete Change
// for apply() and a short text describing it.
Parsed parse(const QString& id, const QJsonValue& body, const Context& context)
{
    // Guard zone and sector numbers are checked here as well: with two sectors reported,
    // "noTransmitSector3" is not in the list and is refused.
    if (!ids(context).contains(id))
        return failure(QStringLiteral("unknown control \"%1\"").arg(id));
    if (!body.isObject())
        return failure(QStringLiteral("the body must be a JSON object such as {\"value\": ...}"));
    const QJsonObject object = body.toObject();
    const QString units = object.value(QStringLiteral("units")).toString();
    // toString() gives an empty string for a number as well as for a missing field, and empty
    // means the default unit. Without this check, units of the wrong type would pass as none.
    if (object.contains(QStringLiteral("units")) && !object.value(QStringLiteral("units")).isString())
        return failure(QStringLiteral("units must be a string"));
    // {"value": {...}} or the fields themselves.
    const QJsonValue valueField = object.value(QStringLiteral("value"));
    // For {"value": 40} the fields are the body itself; for {"value": {"auto": false, "value":
    // 40}} they are the inner object. Units are read from the outer object in both cases.
    const QJsonObject fields = valueField.isObject() ? valueField.toObject() : object;

    Parsed p;
    p.ok = true;
    p.status = 200;
    // A reference into the result, so what is set below is returned with p.
    Change& c = p.change;
    c.id = id;

    // These ids are listed and so pass the first check; they need a refusal of their own.
    if (id == QLatin1String("serialNumber") || id == QLatin1String("firmwareVersion") ||
        id == QLatin1String("operatingTime"))
        return failure(QStringLiteral("%1 is read-only").arg(id));

    if (id == QLatin1String("power")) {
        c.kind = Change::Power;
        if (!units.isEmpty())
            return failure(QStringLiteral("power takes no units, got \"%1\"").arg(units));
        // Power may be given by name or by number, and both end as 1 for standby or 2 for
        // transmit.
        if (valueField.isString()) {
            const QString name = valueField.toString();
            if (name == QLatin1String("standby"))
                c.value = 1;
            else if (name == QLatin1String("transmit"))
                c.value = 2;
            else
                return failure(QStringLiteral("power \"%1\" cannot be set: valid are 1 (standby) and 2 (transmit)").arg(name));
        } else {
            double v = 0;
            if (!number(valueField, &v))
                return failure(QStringLiteral("power needs a numeric value"));
            // Compared before the conversion to int, which would otherwise turn 1.5 into a valid
            // 1.
            if (v != 1 && v != 2)
                return failure(QStringLiteral("power %1 cannot be set: valid are 1 (standby) and 2 (transmit)").arg(v));
            c.value = int(v);
        }
        c.text = QStringLiteral("power %1").arg(c.value == 1 ? QStringLiteral("standby") : QStringLiteral("transmit"));
        return p;
    }
    if (id == QLatin1String("range")) {
        c.kind = Change::Range;
        double v = 0;
        if (!number(valueField, &v))
            return failure(QStringLiteral("range needs a numeric value"));
        double metres = 0;
        if (!toMetres(v, units, &metres))
            return failure(QStringLiteral("range takes units m, km or nm, not \"%1\"").arg(units));
        // A range table entry within half a metre: 1/4 nm is 463 m, and so on.
        for (int r : supportedRanges(context)) {
            // The tolerance is half a metre plus a thousandth of the range, so an entry of 1852 m
            // takes requests up to 2.352 m away. This absorbs rounding in converted units. The
            // Change gets the table's own value, not the requested one, and the first match wins.
            if (std::fabs(metres - r) <= 0.5 + r * 0.001) {
                c.value = r;
                c.text = QStringLiteral("range %1 m").arg(r);
                return p;
            }
        }
        return failure(QStringLiteral("range %1 m is not one of the radar's ranges").arg(metres));
    }
    if (id == QLatin1String("gain") || id == QLatin1String("sea") || id == QLatin1String("rain") ||
        id == QLatin1String("ftc")) {
        c.kind = id == QLatin1String("gain") ? Change::Gain
                 : id == QLatin1String("sea") ? Change::Sea
                 : id == QLatin1String("rain") ? Change::Rain
                                               : Change::Ftc;
        const bool hasAuto = c.kind == Change::Gain || c.kind == Change::Sea;
        if (!units.isEmpty() && units != QLatin1String("percent") && units != QLatin1String("%"))
            return failure(QStringLiteral("%1 is in percent, not \"%2\"").arg(id, units));
        const QJsonValue autoField = fields.value(QStringLiteral("auto"));
        const QJsonValue modeField = fields.value(QStringLiteral("mode"));
        if (!autoField.isUndefined() && !autoField.isBool())
            return failure(QStringLiteral("%1: auto must be true or false").arg(id));
        if (!modeField.isUndefined() && modeField != QJsonValue(QStringLiteral("auto")) &&
            modeField != QJsonValue(QStringLiteral("manual")))
            return failure(QStringLiteral("%1: mode must be \"auto\" or \"manual\"").arg(id));
        // Either form is enough, so "mode": "auto" switches to automatic even beside "auto":
        // false. Both fields have had their type checked above.
        c.automatic = autoField.toBool() || modeField == QJsonValue(QStringLiteral("auto"));
        if (c.automatic && !hasAuto)
            return failure(QStringLiteral("%1 has no auto mode").arg(id));
        const QJsonValue numberField = fields.value(QStringLiteral("value"));
        double v = 0;
        // A number is required only for manual. In automatic mode a value sent along is ignored,
        // even an invalid one.
        if (!c.automatic) {
            if (!number(numberField, &v))
                return failure(QStringLiteral("%1 needs a numeric value in percent").arg(id));
            if (v < 0 || v > 100)
                return failure(QStringLiteral("%1 %2 is out of range 0..100 percent").arg(id).arg(v));
            c.value = int(std::lround(v));
            // The percent sign at the end has no digit after it, so arg() leaves it as text.
            c.text = QStringLiteral("%1 %2 %").arg(id).arg(c.value);
        } else {
            // The command for automatic gain carries a level too, so the gain now reported is sent
            // along. Automatic sea takes no level, and its 0 goes unused.
            c.value = id == QLatin1String("gain") ? context.status.gain : 0;
            c.text = QStringLiteral("%1 auto").arg(id);
        }
        return p;
    }
    if (id == QLatin1String("interferenceRejection") || id == QLatin1String("targetBoost") ||
        id == QLatin1String("noiseRejection")) {
        c.kind = id == QLatin1String("interferenceRejection") ? Change::InterferenceRejection
                 : id == QLatin1String("targetBoost")         ? Change::TargetBoost
                                                              : Change::NoiseRejection;
        const int max = c.kind == Change::InterferenceRejection ? kInterferenceRejectionMax
                        : c.kind == Change::TargetBoost         ? kTargetBoostMax
                                                                : kNoiseRejectionMax;
        if (!units.isEmpty())
            return failure(QStringLiteral("%1 takes no units, got \"%2\"").arg(id, units));
        double v = 0;
        // A fraction is refused rather than rounded: 1.5 is neither level 1 nor level 2.
        if (!number(valueField, &v) || v != std::floor(v))
            return failure(QStringLiteral("%1 needs a whole number").arg(id));
        if (v < 0 || v > max)
            return failure(QStringLiteral("%1 %2 is out of range 0..%3").arg(id).arg(v).arg(max));
        c.value = int(v);
        c.text = QStringLiteral("%1 %2").arg(id).arg(c.value);
        return p;
    }
    // The other controls have returned by now, so what is left is a guard zone or a no-transmit
    // sector.
    const bool zone = id.startsWith(QLatin1String("guardZone"));
    c.kind = zone ? Change::GuardZone : Change::NoTransmitSector;
    // "guardZone" has 9 letters and "noTransmitSector" has 16; the rest is the number, counted
    // from 1. "guardZone2" gives index 1.
    c.index = id.mid(zone ? 9 : 16).toInt() - 1;
    // The state as the radar reports it, for fields the request leaves out. {"enabled": false}
    // alone therefore switches a zone off and keeps its edges.
    const QJsonObject old = values(context).value(id).toObject();
    const QJsonValue enabledField = fields.value(QStringLiteral("enabled"));
    if (!enabledField.isUndefined() && !enabledField.isBool())
        return failure(QStringLiteral("%1: enabled must be true or false").arg(id));
    c.enabled = enabledField.isUndefined() ? old.value(QStringLiteral("enabled")).toBool() : enabledField.toBool();
    // Fills one edge and returns an empty string, or a message when the field is no number or its
    // unit is unknown.
    const auto angle = [&](const char* name, int* ddeg) -> QString {
        const QJsonValue f = fields.value(QLatin1String(name));
        double v = 0;
        if (f.isUndefined()) {
            // The present value is in radians whatever unit the request uses, so an empty unit is
            // passed. With "units": "deg" and only endAngle given, the kept start would otherwise
            // be read as degrees.
            toDdeg(old.value(QLatin1String(name)).toDouble(), QString(), ddeg);
            return QString();
        }
        if (!number(f, &v))
            return QStringLiteral("%1: %2 must be a number").arg(id, QLatin1String(name));
        if (!toDdeg(v, units, ddeg))
            return QStringLiteral("%1: angles take units rad or deg, not \"%2\"").arg(id, units);
        return QString();
    };
    QString error = angle("startAngle", &c.startDdeg);
    if (error.isEmpty())
        error = angle("endAngle", &c.endDdeg);
    if (!error.isEmpty())
        return failure(error);
    if (zone) {
        // Distances have a unit field of their own, because "units" already stands for the angles
        // here. Like "units", it is read from the outer object, not from a nested value.
        const QJsonValue unitsField = object.value(QStringLiteral("distanceUnits"));
        const QString distanceUnits = unitsField.toString();
        const auto distance = [&](const char* name, int* metres) -> QString {
            const QJsonValue f = fields.value(QLatin1String(name));
            double v = 0;
            if (f.isUndefined()) {
                *metres = old.value(QLatin1String(name)).toInt();
                return QString();
            }
            if (!number(f, &v))
                return QStringLiteral("%1: %2 must be a number").arg(id, QLatin1String(name));
            double m = 0;
            if (!toMetres(v, distanceUnits, &m))
                return QStringLiteral("%1: distances take units m, km or nm, not \"%2\"").arg(id, distanceUnits);
            // Checked in metres after the conversion and before rounding, so 88896.4 m is refused
            // rather than rounded down to the limit.
            if (m < 0 || m > kGuardZoneMaxMetres)
                return QStringLiteral("%1: %2 %3 m is out of range 0..%4 m")
                    .arg(id, QLatin1String(name))
                    .arg(m)
                    .arg(kGuardZoneMaxMetres);
            *metres = int(std::lround(m));
            return QString();
        };
        error = distance("startDistance", &c.startMetres);
        if (error.isEmpty())
            error = distance("endDistance", &c.endMetres);
        if (!error.isEmpty())
            return failure(error);
        // Checked once both distances are known, so it also covers a new distance paired with a
        // kept one. The angles have no such rule: a start of 3500 and an end of 100 is a sector
        // across the bow.
        if (c.endMetres <= c.startMetres)
            return failure(QStringLiteral("%1: endDistance must be beyond startDistance").arg(id));
    }
    // Angles are shown in degrees, so a zone may read "guardZone1 on 350..10 deg 500..1000 m".
    c.text = QStringLiteral("%1 %2 %3..%4 deg").arg(id, c.enabled ? QStringLiteral("on") : QStringLiteral("off"))
                 .arg(c.startDdeg / 10.0)
                 .arg(c.endDdeg / 10.0);
    if (zone)
        c.text += QStringLiteral(" %1..%2 m").arg(c.startMetres).arg(c.endMetres);
    return p;
}

// Sends a Change to the radar without checking it again; the casts to small types count on the
// limits that parse() has enforced. Nothing is reported back, and the effect shows in a later
// Context.
void apply(const Change& c, tImageClient* client)
{
    switch (c.kind) {
    case Change::Power:
        // Both target states need the power on, so it is requested first; standby is then power on
        // with transmit off.
        RadarRequests::setPower(client, true);
        RadarRequests::setTransmit(client, c.value == 2);
        return;
    case Change::Range:
        RadarRequests::setRange(client, uint32_t(c.value));
        return;
    case Change::Gain:
        if (c.automatic)
            RadarRequests::setAutoGain(client, uint8_t(CommandPort::percentToLevel(c.value)));
        else
            RadarRequests::setManualGain(client, uint8_t(CommandPort::percentToLevel(c.value)));
        return;
    case Change::Sea:
        if (c.automatic)
            RadarRequests::setAutoSea(client);
        else
            RadarRequests::setManualSea(client, uint8_t(CommandPort::percentToLevel(c.value)));
        return;
    case Change::Rain:
        RadarRequests::setRain(client, uint8_t(CommandPort::percentToLevel(c.value)));
        return;
    case Change::Ftc:
        RadarRequests::setFTC(client, uint8_t(CommandPort::percentToLevel(c.value)));
        return;
    case Change::InterferenceRejection:
        // The three level settings go out as they are, while gain, sea, rain and ftc are converted
        // from percent first.
        RadarRequests::setInterferenceReject(client, uint8_t(c.value));
        return;
    case Change::TargetBoost:
        RadarRequests::setTargetBoost(client, uint8_t(c.value));
        return;
    case Change::NoiseRejection:
        RadarRequests::setNoiseReject(client, uint8_t(c.value));
        return;
    case Change::GuardZone: {
        // The way back from two edges to centre and width. The double remainder copes with a zone
        // across the bow: 3500 to 100 is -3400, which becomes a width of 200 and a centre of 0.
        const int width = ((c.endDdeg - c.startDdeg) % 3600 + 3600) % 3600;
        const int centre = (c.startDdeg + width / 2) % 3600;
        // This command takes whole degrees, so 5 is added before dividing by 10 to round to the
        // nearest. Equal edges give a width of 0 and are sent as 360, a full ring, which is also
        // how values() shows one: its two edges coincide.
        RadarRequests::setGuardZone(client, uint8_t(c.index), c.enabled, uint32_t(c.startMetres),
                                    uint32_t(c.endMetres), uint16_t((centre + 5) / 10),
                                    uint16_t(width == 0 ? 360 : (width + 5) / 10));
        return;
    }
    case Change::NoTransmitSector:
        // Unlike a guard zone, a sector is sent by its edges and in tenths of a degree, so nothing
        // is converted or rounded.
        RadarRequests::setNoTransmitSector(client, uint32_t(c.index), c.enabled, uint16_t(c.startDdeg),
                                           uint16_t(c.endDdeg));
        return;
    }
}

} // namespace SignalKControls
