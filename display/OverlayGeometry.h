// The arithmetic of the operator's layer, kept apart from any widget so that
// it can be checked on its own: ring spacing, readouts, where a bearing and
// range land on a plan picture, and where a target's vector ends.
#pragma once

#include <QPointF>
#include <QString>

namespace OverlayGeometry {

constexpr double kMetresPerNM = 1852.0;

// Ring spacing in nautical miles for a picture of `range_NM`: the smallest
// power-of-two step (1/256 NM .. 32 NM) that leaves at most six rings, which
// also leaves at least three. A range a fraction of a percent over its
// nominal value (the last sample lies at the set range) counts as nominal.
double RingSpacing_NM(double range_NM);
// Whole rings of that spacing inside the range.
int RingCount(double range_NM, double spacing_NM);

// A distance as a ring label: metres below 0.1 NM ("58 m"), otherwise NM
// without trailing zeros ("0.125", "2").
QString RingLabel(double distance_NM);
// The range of a picture as operators name it: "3 NM", "1/2 NM", "0.75 NM".
QString RangeLabel(double range_NM);

// A point of the picture as a range and two bearings.
struct tPolarReading
{
    double range_m = 0;
    double relative_deg = 0; // from the bow, clockwise, 0 .. 360
    double true_deg = 0;     // from north
};

// `sample` and `relative_deg` as a picture's PixelToPolar gives them.
tPolarReading Reading(double sample, double relative_deg, double metresPerSample, double heading_deg);
// Brings an angle into 0 .. 360.
double Normalised(double degrees);
// "1.715 NM  298.2°T  283.2°R"; below one mile the metres as well:
// "0.412 NM  763 m  ...".
QString ReadoutText(const tPolarReading& reading);

// How a plan picture lies on the screen.
struct tPlanGeometry
{
    QPointF ownShip;           // own ship in widget pixels
    double pixelsPerMetre = 0; // 0: no scale yet
    // True bearing that points up: the heading in heading up, 0 in north up,
    // the course in course up.
    double upBearing_deg = 0;
    double heading_deg = 0;
    bool headingKnown = true;  // false: bearings are from the bow alone, north is nowhere
    bool northUp = false;
    bool courseUp = false;
    bool trueMotion = false;
    double range_m = 0;        // range the picture is set to (centre to the nearer edge)
};

// Widget point of a true bearing and range from own ship.
QPointF ToScreen(const tPlanGeometry& geometry, double range_m, double true_deg);

// The picture's display circle, where the bearing scale runs: the largest
// circle in a frame of `width` x `height` pixels, two pixels in.
struct tDisplayEdge
{
    QPointF centre;
    double radius = 0;
    bool Contains(const QPointF& point) const;
};
tDisplayEdge DisplayEdge(int width, int height);

// Where a target will be after `minutes`, in metres east and north of own
// ship: its true motion alone, or (relative) its motion less own ship's.
// Course and own course are true, speeds in metres per second.
QPointF VectorEnd(double range_m, double true_deg, double course_deg, double speed_mps, double minutes,
                  bool relative, double ownCourse_deg, double ownSpeed_mps);
// Metres east and north as a range and true bearing.
void EastNorthToPolar(const QPointF& eastNorth, double& range_m, double& true_deg);

} // namespace OverlayGeometry
