/*
 * Moves own ship, ships and rain cells over a flat world with land polygons, and answers questions
 * about it, such as what lies hidden behind land. Positions are kept relative to own ship's start.
 * Refresh turns them into views from where own ship is now, polys and targets, which LandAlong and
 * Targets read. A change to land, positions or motion must therefore be followed by Refresh, as in
 * Advance and ParseLine, or the answers lag behind the scene.
 */
#include "SimScene.h"
#include "SimSceneImpl.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace QRVSim {

namespace {

// Courses run clockwise from north, so sine goes with x and cosine with y: course 90 moves a point
// in +x alone.
Vec2 Step(Vec2 p, double course_deg, double speed_kn, double dt)
{
    const double d = speed_kn * kKnot * dt;
    return { p.x + d * std::sin(course_deg * kDeg), p.y + d * std::cos(course_deg * kDeg) };
}

double Cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

// Even-odd test: counts the edges crossed by a line running from the point towards +x. An odd
// count means inside, and an empty outline gives false.
bool InsidePolygon(const std::vector<Vec2>& pts, double x, double y)
{
    bool inside = false;
    const size_t n = pts.size();
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const Vec2& a = pts[i];
        const Vec2& b = pts[j];
        // One end strictly above and the other not: a vertex shared by two edges is not counted
        // twice, and level edges drop out, so the division below never sees zero.
        if ((a.y > y) != (b.y > y)) {
            const double xc = a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
            if (x < xc)
                inside = !inside;
        }
    }
    return inside;
}

} // namespace

// ---------------------------------------------------------------- Impl

void SimScene::Impl::MoveTo(double t)
{
    own.heading_deg = own.startHeading_deg;
    own.course_deg = own.startCourse_deg;
    own.speed_kn = own.startSpeed_kn;
    own.pos = own.start;
    SailOwn(0, t);
    for (Ship& s : ships)
        s.pos = Step(s.start, s.course_deg, s.speed_kn, t);
    for (RainCell& r : rain)
        r.pos = Step(r.start, r.course_deg, r.speed_kn, t);
}

// Sails own ship on from its present state. `from` is scene time, because the turn window is given
// in scene time.
void SimScene::Impl::SailOwn(double from, double seconds)
{
    const bool turns = own.turn_degps != 0;
    const double end = from + seconds;
    double t = from;
    while (t < end) {
        // A turn is sailed in steps short enough that the track is a curve.
        double dt = end - t;
        if (turns)
            dt = std::min(dt, 0.1);
        // A turnUntil_s of zero or less means the turn has no end.
        const bool turning = turns && t + dt > own.turnFrom_s && (own.turnUntil_s <= 0 || t < own.turnUntil_s);
        if (turning) {
            // Only the part of the step inside the turn window turns the ship: with turnFrom_s at
            // 10.05, the step from 10.0 to 10.1 turns for 0.05 s.
            const double lo = std::max(t, own.turnFrom_s);
            const double hi = own.turnUntil_s > 0 ? std::min(t + dt, own.turnUntil_s) : t + dt;
            const double turn = own.turn_degps * (hi - lo);
            // Course follows heading, keeping the drift between them.
            own.heading_deg = WrapDeg(own.heading_deg + turn);
            own.course_deg = WrapDeg(own.course_deg + turn);
        }
        own.pos = Step(own.pos, own.course_deg, own.speed_kn, dt);
        t += dt;
    }
}

// Keeps polys and targets index for index with land and ships, which Targets relies on. Each
// polygon needs at least one vertex, since the mean divides by n and LandAlong starts from the
// last vertex.
void SimScene::Impl::Refresh()
{
    const double ovx = own.speed_kn * kKnot * std::sin(own.course_deg * kDeg);
    const double ovy = own.speed_kn * kKnot * std::cos(own.course_deg * kDeg);

    polys.resize(land.size());
    for (size_t k = 0; k < land.size(); ++k) {
        const std::vector<Vec2>& pts = land[k].pts;
        PolyView& pv = polys[k];
        pv.pts.clear();
        const size_t n = pts.size();
        double cx = 0, cy = 0;
        for (const Vec2& a : pts) {
            pv.pts.push_back({ a.x - own.pos.x, a.y - own.pos.y });
            cx += a.x; cy += a.y;
        }
        pv.ownInside = InsidePolygon(pts, own.pos.x, own.pos.y);
        // Bounding circle about the vertex mean gives the bearings the
        // polygon can cover, so most spokes skip most polygons.
        cx = cx / double(n) - own.pos.x;
        cy = cy / double(n) - own.pos.y;
        double rad = 0;
        for (const Vec2& p : pts)
            rad = std::max(rad, std::hypot(p.x - own.pos.x - cx, p.y - own.pos.y - cy));
        const double dist = std::hypot(cx, cy);
        // From inside the circle land can lie on any bearing, so no spoke may skip the polygon.
        // The margin also keeps rad / dist below 1 for the arcsine.
        pv.full = pv.ownInside || dist <= rad * 1.001 + 1.0;
        if (!pv.full) {
            pv.centreAng = std::atan2(cx, cy);
            // Half the angle the circle fills: a radius of 500 m at 1000 m gives 30 degrees to
            // each side. The small addition keeps rays that just touch the edge from being lost to
            // rounding.
            pv.halfSpan = std::asin(std::min(1.0, rad / dist)) + 1e-6;
        }
    }

    targets.resize(ships.size());
    for (size_t k = 0; k < ships.size(); ++k) {
        const Ship& s = ships[k];
        TargetView& v = targets[k];
        const double rx = s.pos.x - own.pos.x, ry = s.pos.y - own.pos.y;
        v.range_m = std::hypot(rx, ry);
        v.bearing_rad = std::atan2(rx, ry);
        // Zero or half a turn is end-on, a quarter turn broadside. A 100 m ship has a beam of 18
        // m, so end-on it is 100 m deep in range and 18 m wide, and broadside the other way round.
        const double aspect = (s.course_deg * kDeg) - v.bearing_rad;
        const double along = std::fabs(std::cos(aspect)), across = std::fabs(std::sin(aspect));
        const double beam = s.isBuoy ? s.length_m : s.length_m * 0.18;
        v.radialExtent_m = s.length_m * along + beam * across;
        const double halfSize = 0.5 * (s.length_m * across + beam * along);
        // Within a metre the bearing means little, so the target fills the whole circle.
        v.halfWidth_rad = v.range_m > 1.0 ? std::atan(halfSize / v.range_m) : kPi;
        // Bigger hulls return more; a buoy's reflector makes it a little
        // brighter than its size alone would.
        v.power = s.isBuoy ? 900.0 * std::pow(std::max(0.5, s.length_m) / 3.0, 1.2)
                           : 17000.0 * std::pow(std::max(1.0, s.length_m) / 50.0, 1.2);
        const double vx = s.speed_kn * kKnot * std::sin(s.course_deg * kDeg);
        const double vy = s.speed_kn * kKnot * std::cos(s.course_deg * kDeg);
        // Relative velocity projected on the line of sight: negative while the range closes,
        // positive while it opens.
        v.radialSpeed_mps = v.range_m > 0 ? ((vx - ovx) * rx + (vy - ovy) * ry) / v.range_m : 0.0;
    }
}

// Writes the stretches of land along a ray and returns their count; once cap is reached, further
// ones are dropped. (sinB, cosB) must be a unit vector for the spans to be in metres. Spans run
// outwards within one polygon but are not sorted between polygons.
int SimScene::Impl::LandAlong(double sinB, double cosB, LandSpan* spans, int cap) const
{
    const double bearing = std::atan2(sinB, cosB);
    const double inf = std::numeric_limits<double>::infinity();
    int count = 0;
    for (const PolyView& pv : polys) {
        if (!pv.full) {
            double d = std::fabs(bearing - pv.centreAng);
            // Takes the short way round: bearings of 179 and -179 degrees are 2 apart, not 358.
            if (d > kPi) d = 2 * kPi - d;
            if (d > pv.halfSpan) continue;
        }
        // Each vertex gets its side of the ray's line once, so a ray through
        // a vertex counts one crossing where it passes on into the land, and
        // none or two at the same point where it only grazes a corner.
        constexpr int kMaxCrossings = 64;
        double ts[kMaxCrossings];
        int nt = 0;
        const size_t n = pv.pts.size();
        const Vec2* prev = &pv.pts[n - 1];
        double sPrev = Cross(sinB, cosB, prev->x, prev->y);
        for (size_t i = 0; i < n; ++i) {
            const Vec2* cur = &pv.pts[i];
            const double sCur = Cross(sinB, cosB, cur->x, cur->y);
            if ((sPrev >= 0) != (sCur >= 0)) {
                // The sides differ in sign, so the divisor is not zero. Values of -20 and 60 put
                // the crossing a quarter of the way along the edge.
                const double f = sPrev / (sPrev - sCur);
                const double x = prev->x + f * (cur->x - prev->x), y = prev->y + f * (cur->y - prev->y);
                const double t = x * sinB + y * cosB;
                // Crossings behind own ship have a negative t and do not count.
                if (t > 0 && nt < kMaxCrossings) {
                    int k = nt++;
                    // Edges come in outline order, so each crossing is inserted by distance; the
                    // pairing below needs them ascending.
                    for (; k > 0 && ts[k - 1] > t; --k) ts[k] = ts[k - 1];
                    ts[k] = t;
                }
            }
            prev = cur;
            sPrev = sCur;
        }
        // Crossings alternate: into the land, out of it.
        int k = 0;
        double from = 0;
        // From inside the land the first crossing is an exit, so the span starts at 0. From
        // outside it is an entry, and no crossing means no land.
        if (!pv.ownInside) {
            if (nt == 0) continue;
            from = ts[k++];
        }
        // Seen from outside, crossings at 200, 500, 800 and 900 give the spans 200-500 and
        // 800-900. An entry without an exit runs on to infinity.
        for (;;) {
            const double to = k < nt ? ts[k++] : inf;
            if (count < cap && to > from) spans[count++] = { from, to };   // a grazed corner has no length
            if (k >= nt) break;
            from = ts[k++];
        }
    }
    return count;
}

// Searches for the nearest span, since LandAlong delivers polygons in stored order. `first` is
// left untouched when there is no land.
bool SimScene::Impl::FirstLand(double sinB, double cosB, LandSpan& first) const
{
    LandSpan spans[kMaxLandSpans];
    const int n = LandAlong(sinB, cosB, spans, kMaxLandSpans);
    if (n == 0) return false;
    first = spans[0];
    for (int i = 1; i < n; ++i)
        if (spans[i].from < first.from) first = spans[i];
    return true;
}

// ---------------------------------------------------------------- SimScene

SimScene::SimScene() : d(new Impl) { d->Refresh(); }
SimScene::SimScene(const SimScene& o) : d(new Impl(*o.d)) {}
SimScene& SimScene::operator=(const SimScene& o)
{
    if (this != &o) *d = *o.d;
    return *this;
}
// A moved-from scene holds no Impl, so it may only be destroyed or move-assigned.
SimScene::SimScene(SimScene&&) noexcept = default;
SimScene& SimScene::operator=(SimScene&&) noexcept = default;
// Defined here, where Impl is a complete type, as unique_ptr needs for deleting it.
SimScene::~SimScene() = default;

bool SimScene::ParseLine(const std::string& line, std::string& error)
{
    const bool ok = ParseSceneLine(*d, line, error);
    if (ok)
        d->Refresh();
    return ok;
}

// Needs no Refresh, as the views do not depend on the seed.
void SimScene::SetSeed(uint32_t seed) { d->seed = seed; }
uint32_t SimScene::Seed() const { return d->seed; }

void SimScene::Advance(double seconds)
{
    // Written this way round so that NaN is turned away along with zero and negative times.
    if (!(seconds > 0)) return;
    Impl& m = *d;
    if (m.loop_s > 0 && m.time + seconds >= m.loop_s) {
        // Start the approach again (as often as the time asks) so an endless
        // run never ends up on the beach or with every ship over the horizon.
        m.time = std::fmod(m.time + seconds, m.loop_s);
        m.MoveTo(m.time);
        m.Refresh();
        return;
    }
    // Own ship's motion may have been changed on the way, so step on from
    // where everything is rather than from the start.
    m.SailOwn(m.time, seconds);
    for (Ship& s : m.ships) s.pos = Step(s.pos, s.course_deg, s.speed_kn, seconds);
    for (RainCell& r : m.rain) r.pos = Step(r.pos, r.course_deg, r.speed_kn, seconds);
    m.time += seconds;
    m.Refresh();
}

double SimScene::Time() const { return d->time; }

void SimScene::SetOwnShipMotion(double heading_deg, double course_deg, double speed_kn)
{
    d->own.heading_deg = WrapDeg(heading_deg);
    d->own.course_deg = WrapDeg(course_deg);
    d->own.speed_kn = speed_kn;
    // The targets' radial speeds are relative to own ship, so they change with its motion even
    // though nothing has moved.
    d->Refresh();
}

double SimScene::OwnHeading_deg() const { return d->own.heading_deg; }
double SimScene::OwnCourse_deg() const { return d->own.course_deg; }
double SimScene::OwnSpeed_kn() const { return d->own.speed_kn; }

bool SimScene::OwnPosition(double& lat_deg, double& lon_deg) const
{
    return d->own.hasGeo && ToGeo(0, 0, lat_deg, lon_deg);
}

bool SimScene::ToGeo(double x_m, double y_m, double& lat_deg, double& lon_deg) const
{
    if (!d->own.hasGeo) return false;
    // Flat earth about the start point: the scene spans a few tens of km.
    lat_deg = d->own.lat0 + (d->own.pos.y + y_m) / 111120.0;
    // A degree of longitude shrinks with the cosine of the latitude: at 60 degrees it is 55560 m,
    // half a degree of latitude. The start latitude is used throughout, so the scale stays the
    // same as own ship moves.
    lon_deg = d->own.lon0 + (d->own.pos.x + x_m) / (111120.0 * std::cos(d->own.lat0 * kDeg));
    return true;
}

std::vector<Echo> SimScene::Targets() const
{
    std::vector<Echo> out;
    out.reserve(d->ships.size());
    for (size_t k = 0; k < d->ships.size(); ++k) {
        const Ship& s = d->ships[k];
        const TargetView& v = d->targets[k];
        Echo e;
        e.id = s.id;
        e.name = s.name;
        e.isBuoy = s.isBuoy;
        e.x_m = s.pos.x - d->own.pos.x;
        e.y_m = s.pos.y - d->own.pos.y;
        e.range_m = v.range_m;
        e.bearingTrue_deg = WrapDeg(v.bearing_rad / kDeg);
        // Measured from the heading, not the course, so drift does not shift it.
        e.bearingRel_deg = WrapDeg(e.bearingTrue_deg - d->own.heading_deg);
        e.course_deg = s.course_deg;
        e.speed_kn = s.speed_kn;
        e.vx_mps = s.speed_kn * kKnot * std::sin(s.course_deg * kDeg);
        e.vy_mps = s.speed_kn * kKnot * std::cos(s.course_deg * kDeg);
        e.length_m = s.length_m;
        e.aisClass = s.isBuoy ? 0 : s.aisClass;
        e.mmsi = s.mmsi;
        e.aisDx_m = s.aisOffset.x;
        e.aisDy_m = s.aisOffset.y;
        e.shipType = s.shipType;
        e.shadowed = IsShadowed(e.x_m, e.y_m);
        out.push_back(e);
    }
    return out;
}

bool SimScene::IsLand(double x_m, double y_m) const
{
    // Land is stored relative to the start position, so own ship's present position is added back.
    const double x = x_m + d->own.pos.x, y = y_m + d->own.pos.y;
    for (const Polygon& p : d->land)
        if (InsidePolygon(p.pts, x, y)) return true;
    return false;
}

bool SimScene::IsShadowed(double x_m, double y_m) const
{
    const double r = std::hypot(x_m, y_m);
    // At own ship itself there is no direction to look along, and the division below would fail.
    if (r < 1e-6) return false;
    LandSpan first;
    if (!d->FirstLand(x_m / r, y_m / r, first) || r <= first.from) return false;
    // The land the radar looks at is seen, not hidden.
    return !(r <= first.from + kLandDepth_m && IsLand(x_m, y_m));
}

} // namespace QRVSim
