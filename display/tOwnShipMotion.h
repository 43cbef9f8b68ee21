// Own ship's speed and course as the station knows them: from the ship's
// sensors while they give them, otherwise from the navigation updates it
// sends to the tracker. Each update carries a speed, a direction, both or
// neither; the latest update that carried one gives it, and an update that
// stops carrying a value withdraws what it gave.
#pragma once

#include <cstdint>
#include <optional>

class tOwnShipMotion
{
public:
    static constexpr int kSources = 2;

    // One update as sent (`source` 0 or 1): speed type (0 none, 1 over
    // ground, 2 through water) and tenths of a metre per second; direction
    // type (0 none, 1 course over ground, 2 magnetic, 3 true) and tenths of a
    // degree; magnetic variation type (0 none, 1 valid) and tenths of a degree.
    void Update(int source, int speedType, uint32_t speed_dmps, int directionType, uint32_t direction_ddeg,
                int magVarType, int32_t magVar_ddeg);

    // Speed and course over ground from the sensors (nullopt: none fresh),
    // preferred to the navigation updates while given.
    void SetSensor(std::optional<double> speed_mps, std::optional<double> course_deg);

    bool SpeedKnown() const { return m_sensorSpeed_mps || NavigationSpeedKnown(); }
    bool CourseKnown() const { return m_sensorCourse_deg || NavigationCourseKnown(); }
    bool Known() const { return SpeedKnown() && CourseKnown(); }
    double Speed_mps() const;
    // True course, degrees clockwise from north, 0 to 360.
    double Course_deg() const;

    // What the navigation updates alone say.
    bool NavigationSpeedKnown() const { return Latest(&tSource::speedSeq) >= 0; }
    bool NavigationCourseKnown() const { return Latest(&tSource::courseSeq) >= 0; }
    double NavigationSpeed_mps() const;
    double NavigationCourse_deg() const;

private:
    struct tSource
    {
        int64_t speedSeq = -1;
        int64_t courseSeq = -1;
        double speed_mps = 0;
        double course_deg = 0;
    };
    // The source whose value of that kind came last, or -1.
    int Latest(int64_t tSource::*seq) const;

    tSource m_sources[kSources];
    std::optional<double> m_sensorSpeed_mps;
    std::optional<double> m_sensorCourse_deg;
    int64_t m_sequence = 0;
};
