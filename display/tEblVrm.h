// The two electronic bearing lines with their variable range markers. Each
// pair is a true bearing and a range from own ship, so a line laid on a
// landmark stays on it while the ship turns; placed, dragged and cleared by
// the operator, and kept in the overlay settings between runs.
#pragma once

#include <QString>

class QSettings;

class tEblVrm
{
public:
    static constexpr int kPairs = 2;

    struct tMarker
    {
        bool visible = false;
        double range_m = 0;
        double true_deg = 0;
    };

    const tMarker& Marker(int index) const { return m_markers[index]; }
    // Shows pair `index` at that range and true bearing.
    void Place(int index, double range_m, double true_deg);
    void Clear();
    // The visible pair whose crossing point lies within `tolerance` of the
    // given distance function, or -1: the caller measures in its own pixels.
    template <typename Distance> int Nearest(Distance distance, double tolerance) const
    {
        int best = -1;
        double bestDistance = tolerance;
        for (int i = 0; i < kPairs; ++i) {
            if (!m_markers[i].visible)
                continue;
            const double d = distance(m_markers[i]);
            if (d <= bestDistance) {
                best = i;
                bestDistance = d;
            }
        }
        return best;
    }

    // Under `group` of the settings.
    void Save(QSettings& settings, const QString& group) const;
    void Load(QSettings& settings, const QString& group);

private:
    tMarker m_markers[kPairs];
};
