// Scenario lines of the scene: "keyword key=value key=value ...".
#include "SimSceneImpl.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

namespace QRVSim {

namespace {

// Keywords, keys, units and the AIS class go through here, which makes them case-insensitive;
// names and other values keep their case.
std::string Lower(std::string s)
{
    // The cast matters because tolower is undefined for negative values, which a plain char can
    // hold for bytes above 127.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A plain number, or for distances one with a unit: 250, 250m, 1.5km, 2nm.
bool ParseNumber(const std::string& text, bool distance, double& value)
{
    if (text.empty()) return false;
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtod stops at the first character that is not part of the number, and the rest is taken as
    // the unit: 1.5km gives 1.5 and "km", then 1500.
    value = std::strtod(begin, &end);
    // Refuses text with no number in front, and also "nan", "inf" and overflowing values, which
    // strtod itself would accept. Callers can therefore use NAN to mean "not given".
    if (end == begin || !std::isfinite(value)) return false;
    const std::string unit = Lower(std::string(end));
    if (unit.empty()) return true;
    // Plain quantities take no unit at all, so speed=6kn is an error rather than 6.
    if (!distance) return false;
    if (unit == "m") return true;
    if (unit == "km") { value *= 1000.0; return true; }
    if (unit == "nm") { value *= 1852.0; return true; }
    return false;
}

// The key=value pairs of one line, with checks meant to be chained by ||: the first one that fails
// stores its message in the caller's error string and stops the chain.
class Args {
public:
    std::map<std::string, std::string> kv;
    std::string& error;
    explicit Args(std::string& e) : error(e) {}

    bool Has(const std::string& k) const { return kv.count(k) != 0; }

    // Reads key k when present (or demands it when `required`), checks its range.
    bool Num(const std::string& k, double& v, bool required, bool distance,
             double lo = -1e12, double hi = 1e12)
    {
        auto it = kv.find(k);
        if (it == kv.end()) {
            if (required) error = "missing " + k + "=";
            // An absent optional key counts as success and leaves v alone, so whatever the caller
            // put in v beforehand is the default.
            return !required;
        }
        if (!ParseNumber(it->second, distance, v)) {
            error = "bad number for " + k + ": '" + it->second + "'";
            return false;
        }
        // Both limits are inclusive and apply after unit conversion, so size=1km passes a limit of
        // 1000. By now v has been overwritten even if the check fails.
        if (v < lo || v > hi) {
            std::ostringstream os;
            os << k << " out of range " << lo << ".." << hi << ": " << it->second;
            error = os.str();
            return false;
        }
        return true;
    }
    // Catches misspelt keys, which Num would otherwise take for absent ones and quietly replace by
    // defaults.
    bool Only(std::initializer_list<const char*> allowed) const
    {
        for (const auto& p : kv) {
            bool ok = false;
            for (const char* a : allowed) ok = ok || p.first == a;
            if (!ok) { error = "unknown key '" + p.first + "'"; return false; }
        }
        return true;
    }
};

// Appends the points of "x,y;x,y;..." to pts, each coordinate with its own optional unit. On
// failure pts may already hold the points read before the bad one.
bool ParsePoints(const std::string& text, std::vector<Vec2>& pts, std::string& error)
{
    std::stringstream ss(text);
    std::string item;
    while (std::getline(ss, item, ';')) {
        // Lets a list end in a semicolon or hold two in a row.
        if (item.empty()) continue;
        const size_t comma = item.find(',');
        Vec2 p;
        // A third coordinate is refused too: in 1,2,3 the second part is "2,3", whose ",3" is no
        // known unit.
        if (comma == std::string::npos
            || !ParseNumber(item.substr(0, comma), true, p.x)
            || !ParseNumber(item.substr(comma + 1), true, p.y)) {
            error = "bad point '" + item + "' (want x,y;x,y;...)";
            return false;
        }
        pts.push_back(p);
    }
    if (pts.size() < 3) {
        error = "a land outline needs at least 3 points";
        return false;
    }
    return true;
}

} // namespace

// The outline depends only on the arguments, so the same seed gives the same island each time.
std::vector<Vec2> IslandOutline(Vec2 centre, double radius_m, int sides, uint32_t shapeSeed)
{
    // A ragged circle: every vertex at its own distance, so islands look
    // like islands and not like polygons.
    std::vector<Vec2> pts;
    for (int i = 0; i < sides; ++i) {
        const uint32_t h = Mix32(shapeSeed * 0x9E3779B9U + uint32_t(i) * 0x85EBCA6BU + 0x1234567U);
        // The low 16 bits of the hash set the distance, from 0.65 to 1.2 times the radius; other
        // bits set the angle, so the two vary separately.
        const double wobble = 0.65 + 0.55 * double(h & 0xFFFF) / 65535.0;
        const double jitter = (double((h >> 16) & 0xFF) / 255.0 - 0.5) * 0.6;
        // Jitter is at most 0.3 of a step either way, so vertices stay in order and the outline
        // cannot cross itself. With 14 sides a step is 25.7 degrees, and vertex 0 falls between
        // about 5 and 21 degrees clockwise from north.
        const double a = (i + 0.5 + jitter) * 2 * kPi / sides;
        pts.push_back({ centre.x + radius_m * wobble * std::sin(a), centre.y + radius_m * wobble * std::cos(a) });
    }
    return pts;
}

// Applies one line to the scene. True means it was applied; false with an empty error means it was
// blank or has another keyword; false with a message means it was ours but wrong. Callers must
// look at error to tell the last two apart.
bool ParseSceneLine(SimScene::Impl& m, const std::string& rawLine, std::string& error)
{
    error.clear();
    // A # cuts the line wherever it stands, even inside a value. Without one, find gives npos and
    // the whole line is kept.
    std::string line = rawLine.substr(0, rawLine.find('#'));
    std::istringstream is(line);
    std::string keyword;
    if (!(is >> keyword)) return false;           // blank or comment only
    keyword = Lower(keyword);
    static const char* const owned[] = { "seed", "ownship", "land", "island", "target", "buoy", "clutter", "rain" };
    if (std::find_if(std::begin(owned), std::end(owned), [&](const char* k) { return keyword == k; }) == std::end(owned))
        return false;                              // somebody else's keyword

    Args a(error);
    std::vector<std::string> bare;
    std::string tok;
    while (is >> tok) {
        const size_t eq = tok.find('=');
        if (eq == std::string::npos) { bare.push_back(tok); continue; }
        const std::string k = Lower(tok.substr(0, eq));
        if (k.empty()) { error = "empty key in '" + tok + "'"; break; }
        if (a.kv.count(k)) { error = "key '" + k + "' given twice"; break; }
        // Only the first = separates, so a value may contain more of them. An empty value is
        // stored as well, and Num later refuses it as a bad number.
        a.kv[k] = tok.substr(eq + 1);
    }
    // Puts the keyword before the message and returns false, so each check can end in return
    // fail().
    auto fail = [&]() { error = keyword + ": " + error; return false; };
    if (!error.empty()) return fail();

    // `seed 42` reads as naturally as `seed value=42`; nothing else takes bare words.
    if (keyword == "seed" && bare.size() == 1 && !a.Has("value")) a.kv["value"] = bare[0];
    else if (!bare.empty()) { error = "expected key=value, got '" + bare[0] + "'"; return fail(); }

    if (keyword == "seed") {
        double v = 0;
        if (!a.Only({ "value" }) || !a.Num("value", v, true, false, 0, 4294967295.0)) return fail();
        if (v != std::floor(v)) { error = "seed must be a whole number"; return fail(); }
        m.seed = uint32_t(v);
        return true;
    }
    if (keyword == "ownship") {
        // Works on a copy, so a rejected line leaves own ship untouched, and a later ownship line
        // changes only what it names, apart from course, which can follow heading.
        OwnShip o = m.own;
        double heading = o.startHeading_deg, course = NAN, speed = o.startSpeed_kn, loop = m.loop_s;
        double lat = NAN, lon = NAN;
        if (!a.Only({ "heading", "course", "speed", "lat", "lon", "loop", "turn", "turnfrom", "turnuntil" })
            || !a.Num("turn", o.turn_degps, false, false, -30, 30)
            || !a.Num("turnfrom", o.turnFrom_s, false, false, 0, 1e9)
            || !a.Num("turnuntil", o.turnUntil_s, false, false, 0, 1e9)
            || !a.Num("heading", heading, false, false, -360, 360)
            || !a.Num("course", course, false, false, -360, 360)
            || !a.Num("speed", speed, false, false, 0, 100)
            || !a.Num("lat", lat, false, false, -89, 89)
            || !a.Num("lon", lon, false, false, -180, 180)
            || !a.Num("loop", loop, false, false, 0, 1e9))
            return fail();
        if (a.Has("lat") != a.Has("lon")) { error = "lat= and lon= go together"; return fail(); }
        // Without course=, the ship moves where a newly given heading points; with neither key the
        // earlier course stays.
        if (std::isnan(course)) course = a.Has("heading") ? heading : o.startCourse_deg;
        o.startHeading_deg = o.heading_deg = WrapDeg(heading);
        o.startCourse_deg = o.course_deg = WrapDeg(course);
        o.startSpeed_kn = o.speed_kn = speed;
        if (a.Has("lat")) { o.hasGeo = true; o.lat0 = lat; o.lon0 = lon; }
        m.own = o;
        m.loop_s = loop;
        return true;
    }
    if (keyword == "land" || keyword == "island") {
        Polygon p;
        if (a.Has("name")) p.name = a.kv["name"];
        if (a.Has("points")) {
            if (!a.Only({ "points", "name" }) || !ParsePoints(a.kv["points"], p.pts, error)) return fail();
        } else {
            // The default shape is the number of outlines so far plus one, so islands without
            // shape= differ from each other, but change when land is inserted before them.
            double x = 0, y = 0, radius = 0, sides = 14, shape = double(m.land.size() + 1);
            if (!a.Only({ "x", "y", "radius", "sides", "shape", "name" })
                || !a.Num("x", x, true, true) || !a.Num("y", y, true, true)
                || !a.Num("radius", radius, true, true, 1, 1e6)
                || !a.Num("sides", sides, false, false, 3, 200)
                || !a.Num("shape", shape, false, false, 0, 4294967295.0))
                return fail();
            p.pts = IslandOutline({ x, y }, radius, int(sides), uint32_t(shape));
        }
        m.land.push_back(p);
        return true;
    }
    if (keyword == "target" || keyword == "buoy") {
        const bool buoy = keyword == "buoy";
        Ship s;
        s.isBuoy = buoy;
        s.length_m = buoy ? 3 : 40;
        // A buoy refuses the motion and AIS keys here, so the Num calls for them below find
        // nothing and leave the defaults.
        if (!a.Only(buoy ? std::initializer_list<const char*>{ "x", "y", "size", "name" }
                         : std::initializer_list<const char*>{ "x", "y", "course", "speed", "size", "name",
                                                               "ais", "mmsi", "aisdx", "aisdy", "shiptype" })
            || !a.Num("x", s.start.x, true, true) || !a.Num("y", s.start.y, true, true)
            || !a.Num("aisdx", s.aisOffset.x, false, true, -1e5, 1e5)
            || !a.Num("aisdy", s.aisOffset.y, false, true, -1e5, 1e5)
            || !a.Num("course", s.course_deg, false, false, -360, 360)
            || !a.Num("speed", s.speed_kn, false, false, 0, 100)
            || !a.Num("size", s.length_m, false, true, 0.5, 1000))
            return fail();
        s.course_deg = WrapDeg(s.course_deg);
        s.pos = s.start;
        // The id is taken before the last checks, since the default MMSI and name need it: id 3
        // gives 257000103. A line refused after this still uses up its number.
        s.id = m.nextId++;
        double mmsi = 257000100.0 + s.id;
        if (!a.Num("mmsi", mmsi, false, false, 100000000, 999999999)) return fail();
        s.mmsi = uint32_t(mmsi);
        double shipType = s.shipType;
        if (!a.Num("shiptype", shipType, false, false, 0, 99)) return fail();
        if (shipType != std::floor(shipType)) { error = "shiptype= is a whole number 0..99"; return fail(); }
        s.shipType = int(shipType);
        if (a.Has("ais")) {
            const std::string c = Lower(a.kv["ais"]);
            if (c != "a" && c != "b" && c != "none") { error = "ais= is A, B or none"; return fail(); }
            s.aisClass = c == "none" ? 0 : char(std::toupper(static_cast<unsigned char>(c[0])));
        }
        s.name = a.Has("name") ? a.kv["name"] : (buoy ? "Buoy " : "Target ") + std::to_string(s.id);
        m.ships.push_back(s);
        return true;
    }
    if (keyword == "clutter") {
        double sea = m.seaState, wind = m.windFrom_deg;
        if (!a.Only({ "sea", "wind" }) || !a.Num("sea", sea, true, false, 0, 9)
            || !a.Num("wind", wind, false, false, -360, 360))
            return fail();
        m.seaState = sea;
        m.windFrom_deg = WrapDeg(wind);
        return true;
    }
    // rain
    RainCell r;
    // Only rain is left at this point. A keyword added to the owned list needs its own block
    // above, or it would be read as rain.
    double radius = 0;
    if (!a.Only({ "x", "y", "radius", "rx", "ry", "intensity", "course", "speed" })
        || !a.Num("x", r.start.x, true, true) || !a.Num("y", r.start.y, true, true)
        || !a.Num("radius", radius, !(a.Has("rx") && a.Has("ry")), true, 1, 1e6))
        return fail();
    // The radius fills both axes first, then rx and ry replace theirs: radius=1800 rx=2500 gives
    // 2500 by 1800. Radius may be missing only when both are given, so neither axis stays 0, which
    // RenderSpoke divides by.
    r.rx_m = r.ry_m = radius;
    if (!a.Num("rx", r.rx_m, false, true, 1, 1e6) || !a.Num("ry", r.ry_m, false, true, 1, 1e6)
        || !a.Num("intensity", r.intensity, false, false, 0, 1)
        || !a.Num("course", r.course_deg, false, false, -360, 360)
        || !a.Num("speed", r.speed_kn, false, false, 0, 100))
        return fail();
    r.course_deg = WrapDeg(r.course_deg);
    r.pos = r.start;
    m.rain.push_back(r);
    return true;
}

} // namespace QRVSim
