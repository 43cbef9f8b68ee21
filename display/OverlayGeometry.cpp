/*
 * Turns ranges, bearings and motions into labels, screen points and end positions, keeping nothing
 * between calls. Bearings run clockwise from north, so the east part is the sine and the north
 * part the cosine. The result of VectorEnd can go through EastNorthToPolar and then ToScreen to
 * reach pixels.
 */
#include "display/OverlayGeometry.h"

#include <cmath>

namespace OverlayGeometry {

namespace {

// A measured range may exceed its nominal value by the last sample's width.
constexpr double kRangeSlack = 0.01;

double Radians(double degrees)
{
    return degrees * M_PI / 180.0;
}

QString Trimmed(double value, int decimals)
{
    QString text = QString::number(value, 'f', decimals);
    // Only digits after a point are cut, so "10" keeps its zero while "2.0" becomes "2".
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text;
}

} // namespace

double RingSpacing_NM(double range_NM)
{
    if (!(range_NM > 0))
        return 0;
    // For 3 NM this is 0.495, so doubling stops at 0.5 and leaves six rings. Without the slack
    // 3.01 NM would want 0.502 and jump to 1 NM spacing.
    const double wanted = range_NM * (1.0 - kRangeSlack) / 6.0;
    double step = 1.0 / 256.0;
    while (step < wanted && step < 32.0)
        step *= 2.0;
    return step;
}

int RingCount(double range_NM, double spacing_NM)
{
    if (!(spacing_NM > 0) || !(range_NM > 0))
        return 0;
    // Here the slack is a hundredth of a ring: 2.997 NM at 0.5 is 5.994 and still counts six.
    return int(std::floor(range_NM / spacing_NM + kRangeSlack));
}

QString RingLabel(double distance_NM)
{
    // 1/32 NM is 57.9 m and reads "58 m"; 1/8 NM reads "0.125".
    if (distance_NM < 0.1)
        return QStringLiteral("%1 m").arg(std::lround(distance_NM * kMetresPerNM));
    return Trimmed(distance_NM, 4);
}

QString RangeLabel(double range_NM)
{
    struct tFraction
    {
        double value;
        const char* text;
    };
    static const tFraction fractions[] = {{1.0 / 64, "1/64"}, {1.0 / 48, "1/48"}, {1.0 / 32, "1/32"},
                                          {1.0 / 24, "1/24"}, {1.0 / 16, "1/16"}, {1.0 / 8, "1/8"},
                                          {1.0 / 4, "1/4"},   {1.0 / 2, "1/2"},   {3.0 / 4, "3/4"}};
    // The short ranges are whole metres: 39 m is 1/48 NM to 1 %.
    for (const tFraction& f : fractions)
        if (std::fabs(range_NM - f.value) <= f.value * 2 * kRangeSlack)
            return QStringLiteral("%1 NM").arg(QLatin1String(f.text));
    // Whole and half miles as set; anything else to two decimals.
    const double halves = std::round(range_NM * 2.0) / 2.0;
    // 2.99 NM is within 1 % of 3 and reads "3 NM"; 0.2 NM is near no half and reads "0.2 NM".
    if (std::fabs(range_NM - halves) <= range_NM * kRangeSlack)
        return QStringLiteral("%1 NM").arg(Trimmed(halves, 1));
    return QStringLiteral("%1 NM").arg(Trimmed(range_NM, 2));
}

double Normalised(double degrees)
{
    // fmod keeps the sign, so -90 stays -90 here and becomes 270 below.
    double d = std::fmod(degrees, 360.0);
    if (d < 0)
        d += 360.0;
    // fmod of a value just under a multiple of 360 may round back to 360.
    return d >= 360.0 ? 0.0 : d;
}

tPolarReading Reading(double sample, double relative_deg, double metresPerSample, double heading_deg)
{
    tPolarReading reading;
    reading.range_m = sample * metresPerSample;
    reading.relative_deg = Normalised(relative_deg);
    reading.true_deg = Normalised(relative_deg + heading_deg);
    return reading;
}

QString ReadoutText(const tPolarReading& reading)
{
    // One decimal as shown: 359.96 reads 0.0, not 360.0.
    auto bearing = [](double degrees) {
        const double shown = std::round(degrees * 10.0) / 10.0;
        return QString::number(shown >= 360.0 ? 0.0 : shown, 'f', 1);
    };
    const double nm = reading.range_m / kMetresPerNM;
    QString text = QString::number(nm, 'f', 3) + QStringLiteral(" NM");
    if (nm < 1.0)
        text += QStringLiteral("  %1 m").arg(std::lround(reading.range_m));
    text += QStringLiteral("  %1°T  %2°R").arg(bearing(reading.true_deg), bearing(reading.relative_deg));
    return text;
}

tDisplayEdge DisplayEdge(int width, int height)
{
    tDisplayEdge edge;
    // Whole-number division: 801 x 600 gives the centre (400, 300) and a radius of 298.
    edge.centre = QPointF(width / 2, height / 2);
    edge.radius = qMin(width, height) / 2 - 2;
    return edge;
}

bool tDisplayEdge::Contains(const QPointF& point) const
{
    return std::hypot(point.x() - centre.x(), point.y() - centre.y()) <= radius;
}

QPointF ToScreen(const tPlanGeometry& geometry, double range_m, double true_deg)
{
    // A bearing equal to upBearing_deg gives 0 and points straight up. Screen y grows downwards,
    // hence the minus before the cosine below.
    const double theta = Radians(true_deg - geometry.upBearing_deg);
    const double rho = range_m * geometry.pixelsPerMetre;
    return QPointF(geometry.ownShip.x() + std::sin(theta) * rho, geometry.ownShip.y() - std::cos(theta) * rho);
}

// A target 1000 m north, steering 180° at 5 m/s, is 100 m north after 3 minutes in true motion.
// Relative to own ship steering 0° at 5 m/s it closes at 10 m/s and ends 800 m south.
QPointF VectorEnd(double range_m, double true_deg, double course_deg, double speed_mps, double minutes,
                  bool relative, double ownCourse_deg, double ownSpeed_mps)
{
    const double seconds = minutes * 60.0;
    double east = std::sin(Radians(course_deg)) * speed_mps;
    double north = std::cos(Radians(course_deg)) * speed_mps;
    if (relative) {
        east -= std::sin(Radians(ownCourse_deg)) * ownSpeed_mps;
        north -= std::cos(Radians(ownCourse_deg)) * ownSpeed_mps;
    }
    return QPointF(std::sin(Radians(true_deg)) * range_m + east * seconds,
                   std::cos(Radians(true_deg)) * range_m + north * seconds);
}

void EastNorthToPolar(const QPointF& eastNorth, double& range_m, double& true_deg)
{
    range_m = std::hypot(eastNorth.x(), eastNorth.y());
    // East goes first into atan2 to measure from north clockwise: 100 m east and 0 north gives
    // 90°.
    true_deg = Normalised(std::atan2(eastNorth.x(), eastNorth.y()) * 180.0 / M_PI);
}

} // namespace OverlayGeometry
