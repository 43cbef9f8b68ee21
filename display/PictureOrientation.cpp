/*
 * Turns the heading and course at hand into an orientation that can be drawn: PickHeading chooses
 * the heading, Resolve settles the mode and the turn, and Name, Text and RotationSteps put the
 * result into words and spoke units.
 */
#include "display/PictureOrientation.h"

#include <cmath>

namespace PictureOrientation {

tHeading PickHeading(std::optional<double> sensors, std::optional<double> radar)
{
    if (sensors)
        return {sensors, eHeadingSource::Sensors};
    if (radar)
        return {radar, eHeadingSource::Radar};
    return {};
}

tOrientation Resolve(eOrientationMode asked, std::optional<double> heading, std::optional<double> course)
{
    // `shown` starts as head up, so a branch that sets only `missing` falls back to it.
    tOrientation o;
    if (asked == EOrientationNorthUp && !heading)
        o.missing = QStringLiteral("NO HDG");
    else if (asked == EOrientationCourseUp && !heading)
        o.missing = QStringLiteral("NO HDG");
    else if (asked == EOrientationCourseUp && !course)
        o.missing = QStringLiteral("NO COG");
    else
        o.shown = asked;
    const double h = heading.value_or(0.0);
    switch (o.shown) {
    case EOrientationNorthUp: o.up_deg = 0.0; break;
    // `course` holds a value here, since Resolve grants course up only when it is given.
    case EOrientationCourseUp: o.up_deg = *course; break;
    case EOrientationHeadUp: o.up_deg = h; break;
    }
    // The 720 keeps the dividend positive, as fmod takes its sign: heading 30 with course 50 up
    // gives 700, so 340.
    o.rotation_deg = std::fmod(h - o.up_deg + 720.0, 360.0);
    return o;
}

QString Name(eOrientationMode mode)
{
    switch (mode) {
    case EOrientationNorthUp: return QStringLiteral("NORTH UP");
    case EOrientationCourseUp: return QStringLiteral("COURSE UP");
    case EOrientationHeadUp: break;
    }
    return QStringLiteral("HEAD UP");
}

QString Text(const tOrientation& orientation)
{
    const QString name = Name(orientation.shown);
    return orientation.missing.isEmpty() ? name : name + QStringLiteral("  ") + orientation.missing;
}

unsigned RotationSteps(double rotation_deg)
{
    const long steps = std::lround(rotation_deg * 4096.0 / 360.0);
    // 359.99 degrees rounds to 4096 and wraps to 0. The second modulo is for negative angles: -90
    // degrees gives -1024, then 3072.
    return unsigned(((steps % 4096) + 4096) % 4096);
}

} // namespace PictureOrientation
