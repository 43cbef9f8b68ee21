// Which way up a plan picture is drawn. The radar's spokes are bearings from
// the bow; north up and course up turn them by own ship's heading, which the
// picture may not have: then it stays head up and says what it lacks, rather
// than show a turned picture that would be wrong.
#pragma once

#include <QMetaType>
#include <QString>

#include <optional>

enum eOrientationMode
{
    EOrientationHeadUp = 0,
    EOrientationNorthUp = 1,
    EOrientationCourseUp = 2,
};

Q_DECLARE_METATYPE(eOrientationMode)

namespace PictureOrientation {

struct tOrientation
{
    // What the picture is drawn as (head up when what was asked cannot be drawn).
    eOrientationMode shown = EOrientationHeadUp;
    // The true bearing that points up: the heading in head up (0 without one).
    double up_deg = 0;
    // How far a bearing from the bow is turned clockwise on the screen.
    double rotation_deg = 0;
    // "NO HDG" or "NO COG" when what was asked cannot be drawn; empty otherwise.
    QString missing;
};

// Where own ship's heading comes from: the ship's sensors while their
// heading is fresh, else the radar's spokes when they carry one, else none.
enum class eHeadingSource { Sensors, Radar, None };
struct tHeading
{
    std::optional<double> degrees;
    eHeadingSource source = eHeadingSource::None;
};
// `sensors`: the sensors' heading while fresh; `radar`: the spokes'.
tHeading PickHeading(std::optional<double> sensors, std::optional<double> radar);

// `heading` and `course` (over ground) true, in degrees; nullopt: not known.
// North up needs a heading; course up a heading and a course.
tOrientation Resolve(eOrientationMode asked, std::optional<double> heading, std::optional<double> course);

// "HEAD UP", "NORTH UP", "COURSE UP".
QString Name(eOrientationMode mode);
// What the data strip says: the picture's orientation, and what it lacks
// for the one asked: "NORTH UP", "HEAD UP  NO HDG".
QString Text(const tOrientation& orientation);

// `rotation_deg` in 1/4096 of a turn, 0 .. 4095, as spokes count bearings.
unsigned RotationSteps(double rotation_deg);

} // namespace PictureOrientation
