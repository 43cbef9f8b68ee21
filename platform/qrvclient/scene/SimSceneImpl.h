// Inside of SimScene: the contents of the world and the few derived values
// that every spoke needs (kept up to date by each writer, so rendering stays
// const and lock-free).
#pragma once

#include "SimScene.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace QRVSim {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;
constexpr double kKnot = 1852.0 / 3600.0;   // metres per second in one knot

struct Vec2 { double x = 0, y = 0; };

struct Polygon {
    std::string name;
    std::vector<Vec2> pts;    // scene coordinates (relative to own ship's start)
};

struct Ship {
    int id = 0;
    std::string name;
    bool isBuoy = false;
    Vec2 start, pos;          // scene coordinates
    double course_deg = 0, speed_kn = 0, length_m = 0;
    // What its AIS transponder says: class 'A', 'B', or 0 for none; its
    // MMSI; and an offset of the position it reports from its echo (metres
    // east, north), as a badly placed or badly set-up antenna gives.
    char aisClass = 'A';
    uint32_t mmsi = 0;
    Vec2 aisOffset;
    int shipType = 70;        // AIS ship and cargo type (70: cargo)
};

struct RainCell {
    Vec2 start, pos;
    double rx_m = 1000, ry_m = 1000;   // east-west and north-south half axes
    double intensity = 0.5;            // 0..1
    double course_deg = 0, speed_kn = 0;
};

struct OwnShip {
    Vec2 start, pos;
    double heading_deg = 0, course_deg = 0, speed_kn = 0;
    double startHeading_deg = 0, startCourse_deg = 0, startSpeed_kn = 0;
    bool hasGeo = false; double lat0 = 0, lon0 = 0;
    // A turn at a steady rate (degrees a second, positive to starboard)
    // between two scene times (turnUntil 0: for ever).
    double turn_degps = 0, turnFrom_s = 0, turnUntil_s = 0;
};

// What one spoke needs of a ship or buoy, relative to own ship now.
struct TargetView {
    double range_m = 0, bearing_rad = 0;   // true bearing
    double halfWidth_rad = 0;              // angular half extent of the hull
    double radialExtent_m = 0;             // hull length along the line of sight
    double power = 0;                      // echo power before the beam and range terms
    double radialSpeed_mps = 0;            // positive = receding from own ship
};

// A land outline relative to own ship now, and the bearings it can cover
// (centre bearing +- half span, unless it surrounds own ship: `full`).
struct PolyView {
    std::vector<Vec2> pts;
    bool ownInside = false;
    bool full = true;
    double centreAng = 0, halfSpan = 0;
};

// A stretch of land along a ray from own ship, in metres from own ship.
struct LandSpan { double from, to; };
constexpr int kMaxLandSpans = 32;
// How far past the first land along a bearing the radar still sees land
// (rising ground); ships, buoys, rain and sea beyond the first land are hidden.
constexpr double kLandDepth_m = 3000.0;

struct SimScene::Impl {
    uint32_t seed = 1;
    double time = 0;
    double loop_s = 0;             // > 0: the whole scene starts over after this many seconds
    OwnShip own;
    std::vector<Polygon> land;
    std::vector<Ship> ships;
    std::vector<RainCell> rain;
    double seaState = 0;           // 0 calm .. 9
    double windFrom_deg = 0;       // clutter is strongest looking into the wind
    int nextId = 1;

    // Derived, relative to own ship now.
    std::vector<TargetView> targets;   // parallel to `ships`
    std::vector<PolyView> polys;       // parallel to `land`

    void Refresh();                    // recompute the derived values
    void MoveTo(double t);             // place everything at scene time t from the start positions
    void SailOwn(double from, double seconds); // own ship from scene time `from` on, turning where it turns

    // The stretches of land along the ray at true bearing (sin, cos), in no
    // particular order, at most `cap` of them; returns their number.
    int LandAlong(double sinB, double cosB, LandSpan* spans, int cap) const;
    // The nearest of them; false when the ray meets no land.
    bool FirstLand(double sinB, double cosB, LandSpan& first) const;
};

// Parses one scene line into `impl`; see SceneParse.cpp.
bool ParseSceneLine(SimScene::Impl& impl, const std::string& line, std::string& error);

// An irregular island outline about a centre, repeatable for a given shape seed.
std::vector<Vec2> IslandOutline(Vec2 centre, double radius_m, int sides, uint32_t shapeSeed);

inline uint32_t Mix32(uint32_t x)
{
    x ^= x >> 16; x *= 0x7feb352dU;
    x ^= x >> 15; x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

inline double WrapDeg(double a)
{
    a = std::fmod(a, 360.0);
    return a < 0 ? a + 360.0 : a;
}

} // namespace QRVSim
