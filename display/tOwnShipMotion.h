// Own ship's speed and course as the station knows them: from the navigation
// updates it sends to the tracker. Each update carries a speed, a direction,
// both or neither; the latest update that carried one gives it, and an update
// that stops carrying a value withdraws what it gave.
#pragma once

#include <cstdint>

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

    bool SpeedKnown() const { return Latest(&tSource::speedSeq) >= 0; }
    bool CourseKnown() const { return Latest(&tSource::courseSeq) >= 0; }
    bool Known() const { return SpeedKnown() && CourseKnown(); }
    double Speed_mps() const;
    // True course, degrees clockwise from north, 0 to 360.
    double Course_deg() const;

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
    int64_t m_sequence = 0;
};
