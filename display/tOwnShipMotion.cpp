/*
 * Keeps the last speed and course from two navigation sources and answers with the newest, unless
 * a sensor value stands in front of it. Update stamps what it stores with a running sequence
 * number, Latest compares the stamps, and -1 marks a value as withdrawn. Speed and course are
 * chosen apart, so they may come from different sources.
 */
#include "display/tOwnShipMotion.h"

#include <cmath>

void tOwnShipMotion::Update(int source, int speedType, uint32_t speed_dmps, int directionType,
                            uint32_t direction_ddeg, int magVarType, int32_t magVar_ddeg)
{
    if (source < 0 || source >= kSources)
        return;
    tSource& s = m_sources[source];
    const int64_t seq = m_sequence++;
    if (speedType == 1 || speedType == 2) {
        s.speed_mps = speed_dmps / 10.0;
        s.speedSeq = seq;
    } else {
        s.speedSeq = -1;
    }
    if (directionType >= 1 && directionType <= 3) {
        double course = direction_ddeg / 10.0;
        // A magnetic direction is made true by the variation, when one is given.
        if (directionType == 2 && magVarType == 1)
            course += magVar_ddeg / 10.0;
        // fmod keeps the sign, so a negative sum needs a turn added: 5 degrees with a variation of
        // -10 gives -5, then 355.
        course = std::fmod(course, 360.0);
        if (course < 0)
            course += 360.0;
        s.course_deg = course;
        s.courseSeq = seq;
    } else {
        s.courseSeq = -1;
    }
}

int tOwnShipMotion::Latest(int64_t tSource::*seq) const
{
    int best = -1;
    // Withdrawn stamps are passed over, so when one source stops giving a value the other's older
    // one counts again.
    for (int i = 0; i < kSources; ++i)
        if (m_sources[i].*seq >= 0 && (best < 0 || m_sources[i].*seq > m_sources[best].*seq))
            best = i;
    return best;
}

void tOwnShipMotion::SetSensor(std::optional<double> speed_mps, std::optional<double> course_deg)
{
    m_sensorSpeed_mps = speed_mps;
    m_sensorCourse_deg = course_deg;
}

double tOwnShipMotion::Speed_mps() const
{
    return m_sensorSpeed_mps ? *m_sensorSpeed_mps : NavigationSpeed_mps();
}

double tOwnShipMotion::Course_deg() const
{
    return m_sensorCourse_deg ? *m_sensorCourse_deg : NavigationCourse_deg();
}

double tOwnShipMotion::NavigationSpeed_mps() const
{
    const int i = Latest(&tSource::speedSeq);
    return i >= 0 ? m_sources[i].speed_mps : 0.0;
}

double tOwnShipMotion::NavigationCourse_deg() const
{
    const int i = Latest(&tSource::courseSeq);
    return i >= 0 ? m_sources[i].course_deg : 0.0;
}
