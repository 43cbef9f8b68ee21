// Scenario files: the library's own statements (radar, fault, timescale,
// watchdog, replay, discovery, scene); every other statement goes to the scene.
#include "SimWorld.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace Vesmar {
namespace RadarSDK {
namespace Internal {

namespace {

// Turns scenario text into a complete tScenario, whatever the input: a line that cannot be used
// becomes a warning, and built-in content fills the gaps. LoadScenario fetches the text and
// ParseScenario walks its lines, splitting each into a keyword and key=value pairs that a tReader
// checks against the keys and ranges of the statement. The library's statements fill the scenario
// at once. The others wait with their line numbers until the whole text is read, because the
// starting world depends on what the file contains. Default radars and recordings come last, when
// no valid line supplied them.
std::string Lower(std::string s)
{
    // tolower is undefined for negative values other than EOF, which a plain char above 127 can
    // become, hence the cast to unsigned char.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The whole text must be one finite number: "12m" fails because parsing stops at the m, and
// "1e999" fails because it overflows to infinity. `value` may be overwritten even when the result
// is false, so callers pass a temporary.
bool ToNumber(const std::string& text, double& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end && *end == '\0' && std::isfinite(value);
}

// Keyword and keys are held in lower case, while values and bare words keep their case, so serials
// and names survive as written.
struct tLine
{
    std::string keyword;
    std::map<std::string, std::string> kv;
    std::vector<std::string> bare;
};

// Cuts at blanks, so a value cannot contain one. "Radar Serial=AB model=V4" gives the keyword
// "radar" and the keys "serial" and "model". A key given twice keeps its last value, and blank
// text gives an empty keyword, which ParseScenario skips.
tLine Split(const std::string& text)
{
    tLine line;
    std::istringstream is(text);
    is >> line.keyword;
    line.keyword = Lower(line.keyword);
    std::string tok;
    while (is >> tok) {
        // Only the first '=' separates, so "name=a=b" has the key "name" and the value "a=b".
        const auto eq = tok.find('=');
        if (eq == std::string::npos)
            line.bare.push_back(tok);
        else
            line.kv[Lower(tok.substr(0, eq))] = tok.substr(eq + 1);
    }
    return line;
}

// Checked access to one split line. It keeps references, so the line and the error text must
// outlive it. Parsers call Only first, so that a misspelt key is reported instead of quietly
// leaving a default in place.
class tReader
{
public:
    tReader(const tLine& line, std::string& error) : m_Line(line), m_Error(error) {}

    bool Only(std::initializer_list<const char*> keys)
    {
        if (!m_Line.bare.empty()) {
            m_Error = "expected key=value, got '" + m_Line.bare.front() + "'";
            return false;
        }
        // The map is sorted, so with several unknown keys the alphabetically first is reported,
        // not the first on the line.
        for (const auto& p : m_Line.kv)
            if (std::none_of(keys.begin(), keys.end(), [&](const char* k) { return p.first == k; })) {
                m_Error = "unknown key '" + p.first + "'";
                return false;
            }
        return true;
    }
    bool Has(const char* key) const { return m_Line.kv.count(key) != 0; }
    // The default applies only when the key is absent; "serial=" with nothing after it yields an
    // empty string.
    std::string Text(const char* key, const std::string& def = std::string()) const
    {
        auto it = m_Line.kv.find(key);
        return it == m_Line.kv.end() ? def : it->second;
    }
    // Leaves `value` alone unless a good number was given, so callers load their default
    // beforehand and an absent optional key succeeds. Both bounds are inclusive: rpm=120 passes
    // where the limits are 1 and 120, rpm=121 does not. The default itself is not checked against
    // the bounds.
    bool Num(const char* key, double& value, double lo, double hi, bool required = false)
    {
        auto it = m_Line.kv.find(key);
        if (it == m_Line.kv.end()) {
            if (required)
                m_Error = std::string("missing ") + key + "=";
            return !required;
        }
        double v = 0;
        if (!ToNumber(it->second, v) || v < lo || v > hi) {
            std::ostringstream os;
            os << "bad value for " << key << ": '" << it->second << "' (allowed " << lo << " to " << hi << ")";
            m_Error = os.str();
            return false;
        }
        value = v;
        return true;
    }

private:
    const tLine& m_Line;
    std::string& m_Error;
};

// "5:3:10,7:0" gives feature 5 in state 3 with maximum level 10, and feature 7 in state 0 without
// a level. Items are appended as they are read, so after a failure `out` may hold the earlier
// ones; ParseScenario then drops the whole radar. Empty text adds nothing and succeeds, but an
// empty item between two commas is an error.
bool ParseFeatures(const std::string& text, std::vector<tFeatureOverride>& out, std::string& error)
{
    std::istringstream is(text);
    std::string item;
    while (std::getline(is, item, ',')) {
        std::istringstream parts(item);
        std::string p;
        std::vector<double> numbers;
        while (std::getline(parts, p, ':')) {
            double v = 0;
            if (!ToNumber(p, v)) {
                error = "bad feature item '" + item + "' (id:state or id:state:maxLevel)";
                return false;
            }
            numbers.push_back(v);
        }
        // The ranges are checked before the casts below, since converting a negative or too large
        // double to an unsigned integer is undefined.
        if (numbers.size() < 2 || numbers.size() > 3 || numbers[0] < 1 || numbers[0] > kFeatureCount ||
            numbers[1] < 0 || numbers[1] > 3 || (numbers.size() == 3 && (numbers[2] < 0 || numbers[2] > 255))) {
            error = "bad feature item '" + item + "' (id 1..64, state 0..3, maxLevel 0..255)";
            return false;
        }
        tFeatureOverride o;
        o.id = static_cast<uint32_t>(numbers[0]);
        o.state = static_cast<uint32_t>(numbers[1]);
        // -1 stands for no level given, because 0 is itself an allowed level.
        o.maxLevel = numbers.size() == 3 ? static_cast<int>(numbers[2]) : -1;
        out.push_back(o);
    }
    return true;
}

// Fills `r` step by step and may leave it half filled on failure, so the caller passes a fresh one
// and keeps it only on success.
bool ParseRadar(const tLine& line, tRadarConfig& r, std::string& error)
{
    tReader a(line, error);
    if (!a.Only({"serial", "model", "streams", "warmup", "mode", "rpm", "range", "feature", "heading", "acquire"}))
        return false;
    r.serial = a.Text("serial");
    // A length equal to kSerialBytes is already refused, so the serial and a terminating zero fit
    // in that many bytes.
    if (r.serial.empty() || r.serial.size() >= static_cast<std::size_t>(kSerialBytes)) {
        error = "serial= is required, 1 to 15 characters";
        return false;
    }
    r.model = a.Text("model", "V4");
    if (!FindModel(r.model)) {
        error = "unknown model '" + r.model + "' (V4, V6D, SIM4)";
        return false;
    }
    // `streams` starts at 0, outside its allowed 1 to 2, so that 0 in the result means the file
    // did not say.
    double streams = 0, warmup = 5, rpm = 24, range = 1852;
    if (!a.Num("streams", streams, 1, 2) || !a.Num("warmup", warmup, 0, 3600) || !a.Num("rpm", rpm, 1, 120) ||
        !a.Num("range", range, 1, 1e6))
        return false;
    // The casts drop fractions, so rpm=24.9 becomes 24; the bounds above ensure that the results
    // fit their types.
    r.streams = static_cast<int>(streams);
    r.warmup_s = warmup;
    r.rpm = static_cast<uint16_t>(rpm);
    r.range_m = static_cast<uint32_t>(range);
    const std::string mode = Lower(a.Text("mode", "off"));
    if (mode == "off")
        r.initialState = EScannerOff;
    else if (mode == "standby")
        r.initialState = EScannerStandby;
    else if (mode == "transmit")
        r.initialState = EScannerTransmit;
    else if (mode == "warmup")
        r.initialState = EScannerWarmingUp;
    else {
        error = "mode= is off, warmup, standby or transmit";
        return false;
    }
    const std::string heading = Lower(a.Text("heading", "on"));
    if (heading != "on" && heading != "off") {
        error = "heading= is on or off";
        return false;
    }
    r.spokeHeading = heading == "on";
    const std::string acquire = Lower(a.Text("acquire", "manual"));
    if (acquire != "manual" && acquire != "zones") {
        error = "acquire= is manual or zones";
        return false;
    }
    r.zonesAcquire = acquire == "zones";
    return !a.Has("feature") || ParseFeatures(a.Text("feature"), r.features, error);
}

// Writes straight into the scenario, so a later fault line overrides an earlier one for the same
// setting.
bool ParseFault(const tLine& original, tScenario& s, std::string& error)
{
    // `fault spokes drop=..`: the bare word names the kind of fault.
    tLine line = original;
    // The bare word becomes a key because Only refuses bare words: "fault spokes drop=0.1" is then
    // read like "fault spokes=1 drop=0.1". The change is made on a copy, as the caller's line is
    // const.
    const bool spokes = line.bare.size() == 1 && Lower(line.bare[0]) == "spokes";
    if (spokes) {
        line.bare.clear();
        line.kv["spokes"] = "1";
    }
    tReader a(line, error);
    if (a.Has("connect")) {
        if (!a.Only({"connect", "result", "serial"}))
            return false;
        double result = 0;
        if (!a.Num("result", result, -1000, 0, true))
            return false;
        const std::string which = Lower(a.Text("connect"));
        const std::string serial = a.Text("serial");
        if (which != "image" && which != "tracking") {
            error = "connect= is image or tracking";
            return false;
        }
        const int value = static_cast<int>(result);
        // Each conditional picks the variable to assign to. "connect=image result=-3 serial=S1"
        // sets only the entry for S1, while without serial= the general image result is set. The
        // serial is not compared with the radars listed.
        if (which == "image")
            (serial.empty() ? s.imageConnectResult : s.imageConnectResultBySerial[serial]) = value;
        else
            (serial.empty() ? s.trackingConnectResult : s.trackingConnectResultBySerial[serial]) = value;
        return true;
    }
    if (a.Has("spokes")) {
        if (!a.Only({"spokes", "drop", "reorder", "until"}))
            return false;
        // Absent keys keep what an earlier fault line set, so a second line can change `until`
        // alone.
        return a.Num("drop", s.dropSpokes, 0, 1) && a.Num("reorder", s.reorderSpokes, 0, 1) &&
               a.Num("until", s.spokeFaultsUntil_s, 0, 1e9);
    }
    error = "fault takes connect=image|tracking result=-N [serial=S], or spokes drop=P reorder=P [until=S]";
    return false;
}

bool ParseReplay(const tLine& line, tRecording& r, std::string& error)
{
    tReader a(line, error);
    if (!a.Only({"name", "size", "duration", "seed", "heading", "speed"}))
        return false;
    r.name = a.Text("name");
    if (r.name.empty() || r.name.size() >= static_cast<std::size_t>(kReplayNameBytes)) {
        error = "name= is required, at most 63 characters";
        return false;
    }
    // -1 marks a size or duration that was not given, as 0 is a valid value for both.
    double size = -1, duration = -1, seed = 1, heading = 0, speed = 0;
    if (!a.Num("size", size, -1, 2e9) || !a.Num("duration", duration, -1, 2e9) || !a.Num("seed", seed, 0, 4294967295.0) ||
        !a.Num("heading", heading, -360, 360) || !a.Num("speed", speed, 0, 100))
        return false;
    r.size_kB = static_cast<int32_t>(size);
    r.duration_s = static_cast<int32_t>(duration);
    r.seed = static_cast<uint32_t>(seed);
    // Motion counts as given when either key is present, even with the value 0; the other one is
    // then 0.
    r.hasMotion = a.Has("heading") || a.Has("speed");
    r.heading_deg = heading;
    r.speed_kn = speed;
    return true;
}

// The scene lines are written in the statement syntax of scenario files and are only stored here,
// so a mistake in one does not show at this point.
std::vector<tRecording> DefaultRecordings()
{
    std::vector<tRecording> list(3);
    list[0].name = "harbour_approach_dawn.rec";
    list[0].size_kB = 48213;
    list[0].duration_s = 300;
    list[0].seed = 7;
    list[0].hasMotion = true;
    list[0].heading_deg = 20;
    list[0].speed_kn = 6;
    list[1].name = "open_sea_traffic.rec";
    list[1].size_kB = 31877;
    list[1].duration_s = 180;
    list[1].seed = 11;
    list[1].sceneLines = {"ownship heading=250 speed=14", "clutter sea=4 wind=200",
                          "target x=-3000 y=2500 course=90 speed=16 size=180 name=Bulker",
                          "target x=2000 y=-1500 course=340 speed=22 size=60 name=Ferry",
                          "target x=500 y=4000 course=200 speed=9 size=25 name=Trawler"};
    list[2].name = "squall_line.rec";
    list[2].size_kB = 12044;
    list[2].duration_s = -1;
    list[2].seed = 23;
    list[2].sceneLines = {"ownship heading=0 speed=10", "rain x=0 y=2500 rx=3000 ry=800 intensity=0.8 course=180 speed=15",
                          "target x=800 y=3500 course=180 speed=12 size=40 name=Coaster"};
    return list;
}

} // namespace

// Does not fail as a whole: problems are collected in `warnings` as origin:line: message, and
// reading goes on with the next line.
tScenario ParseScenario(const std::string& text, const std::string& origin)
{
    tScenario s;
    std::vector<std::pair<int, std::string>> sceneLines;
    std::string base;
    bool anyReplay = false;
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    // Captures `number` by reference, so the later pass over the scene lines must set it before
    // warning.
    auto warn = [&](const std::string& msg) {
        s.warnings.push_back(origin + ":" + std::to_string(number) + ": " + msg);
    };
    while (std::getline(in, raw)) {
        ++number;
        // A '#' starts a comment anywhere, even inside a value. Without one, find returns npos and
        // substr keeps the whole line. The carriage return of a Windows line end is removed
        // because the body is also handed to the scene as it is.
        std::string body = raw.substr(0, raw.find('#'));
        if (!body.empty() && body.back() == '\r')
            body.pop_back();
        const tLine line = Split(body);
        if (line.keyword.empty())
            continue;
        std::string error;
        bool ok = true;
        if (line.keyword == "radar") {
            tRadarConfig r;
            ok = ParseRadar(line, r, error);
            if (ok) {
                // The first radar with a serial stays and the repeat is dropped; the comparison is
                // case-sensitive.
                auto same = std::find_if(s.radars.begin(), s.radars.end(),
                                         [&](const tRadarConfig& o) { return o.serial == r.serial; });
                if (same != s.radars.end()) {
                    error = "radar " + r.serial + " given twice";
                    ok = false;
                } else if (s.radars.size() >= static_cast<std::size_t>(kMaxRadars) * 2) {
                    error = "too many radars";
                    ok = false;
                } else {
                    s.radars.push_back(r);
                }
            }
        } else if (line.keyword == "fault") {
            ok = ParseFault(line, s, error);
        } else if (line.keyword == "timescale") {
            tReader a(line, error);
            // The lower bound keeps the factor above zero, and a refused line leaves the previous
            // factor in place.
            ok = a.Only({"factor"}) && a.Num("factor", s.timeScale, 0.01, 10000, true);
        } else if (line.keyword == "watchdog") {
            tReader a(line, error);
            ok = a.Only({"timeout"}) && a.Num("timeout", s.watchdogTimeout_s, 0, 1e9, true);
        } else if (line.keyword == "discovery") {
            tReader a(line, error);
            ok = a.Only({"delay"}) && a.Num("delay", s.discoveryDelay_s, 0, 60, true);
        } else if (line.keyword == "replay") {
            tRecording r;
            ok = ParseReplay(line, r, error);
            if (ok) {
                // One valid replay line replaces the whole built-in list; a rejected one does not
                // count.
                anyReplay = true;
                s.recordings.push_back(r);
            }
        } else if (line.keyword == "sensors") {
            tReader a(line, error);
            // Both ports go through locals, so an error in the second leaves neither changed. A
            // port not named on the line becomes 0, while the host keeps its earlier value.
            double nmea = 0, ais = 0;
            ok = a.Only({"host", "nmea", "ais"}) && a.Num("nmea", nmea, 0, 65535) && a.Num("ais", ais, 0, 65535);
            if (ok) {
                s.sensors.host = a.Text("host", s.sensors.host);
                s.sensors.nmeaPort = static_cast<uint16_t>(nmea);
                s.sensors.aisPort = static_cast<uint16_t>(ais);
            }
        } else if (line.keyword == "scene") {
            tReader a(line, error);
            ok = a.Only({"base"});
            base = Lower(a.Text("base", "harbour"));
            if (ok && base != "harbour" && base != "empty") {
                error = "base= is harbour or empty";
                ok = false;
            }
        } else {
            // Any keyword not handled above lands here, unknown ones included, and counts as a
            // scene statement when the starting world is chosen.
            sceneLines.emplace_back(number, body);
            continue;
        }
        if (!ok)
            warn(line.keyword + ": " + error + " (line ignored)");
    }

    // A file that describes its own world starts from an empty sea unless it
    // says `scene base=harbour`; one without scene statements keeps the harbour.
    if (base.empty())
        base = sceneLines.empty() ? "harbour" : "empty";
    // The base is settled only now, so `scene base=` may stand anywhere in the file, even after
    // the statements that build on it.
    s.scene = base == "harbour" ? QRVSim::SimScene::DefaultHarbour() : QRVSim::SimScene();
    s.seed = s.scene.Seed();
    for (const auto& l : sceneLines) {
        std::string error;
        // An empty error text means that the scene did not know the keyword; otherwise the text
        // says what was wrong with the statement.
        if (!s.scene.ParseLine(l.second, error)) {
            number = l.first;
            warn(error.empty() ? "unknown statement '" + Split(l.second).keyword + "' (line ignored)"
                               : error + " (line ignored)");
        }
    }
    // Read again after the scene lines, so that it reflects any change they made to the scene's
    // seed.
    s.seed = s.scene.Seed();

    // Also reached when each radar line was rejected. Fields not set here keep the defaults of
    // tRadarConfig, not those that ParseRadar applies.
    if (s.radars.empty()) {
        tRadarConfig a;
        a.serial = "SIMR-0001";
        a.model = "V4";
        tRadarConfig b;
        b.serial = "SIMR-0002";
        b.model = "V6D";
        b.streams = 2;
        s.radars = {a, b};
    }
    if (!anyReplay)
        s.recordings = DefaultRecordings();
    return s;
}

// An empty path quietly selects the built-in scenario, while an unreadable file selects it with a
// warning. A file that is readable but empty ends up with the same content, under its own path as
// origin.
tScenario LoadScenario(const std::string& path)
{
    if (path.empty())
        return ParseScenario(std::string(), "built-in");
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        tScenario s = ParseScenario(std::string(), "built-in");
        s.warnings.push_back(path + ": cannot read the scenario file; using the built-in scenario");
        return s;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return ParseScenario(text.str(), path);
}

} // namespace Internal
} // namespace RadarSDK
} // namespace Vesmar
