// The ring of spoke groups between the radar's spoke path and the image thread.
// The spoke path appends under the ring lock; the image thread takes whole
// closed groups out under the same lock. Neither holds it for more than a copy,
// an append or a list hand-over.
#pragma once

#include "capture/Spoke_m.h"

#include <QMutex>
#include <QString>

// The console's time stamp for capture traces: "m s.zzz", e.g. "5 7.042".
QString captureConsoleTime();

class ScanRing
{
public:
    static constexpr int kGroupCount = 60;
    // A falling azimuth closes a group only once it holds this many spokes, so
    // a few out-of-order spokes at start-up do not make tiny revolutions.
    static constexpr int kMinClosingSize = 1000;
    // Only groups this large are composed into images.
    static constexpr int kMinComposeSize = 2048;

    // The process-wide ring the station uses.
    static ScanRing& instance();

    ScanRing() = default;
    ScanRing(const ScanRing&) = delete;
    ScanRing& operator=(const ScanRing&) = delete;

    // Appends a spoke to the current group, closing the group first when the
    // azimuth has wrapped and the group is large enough.
    void addSpoke(const Spoke_m& spoke);

    // For the image thread: when the group before the current one is not
    // `lastTaken` and holds a composable revolution, moves it out of the ring
    // (its slot becomes empty) and returns true.
    bool takeGroupBeforeCurrent(int lastTaken, int* group, SpokeGroup* spokes);

    int currentGroup() const;
    int previousAzimuth() const;
    int groupSize(int group) const;

private:
    mutable QMutex m_lock;
    SpokeGroup m_groups[kGroupCount];
    int m_current = 0;
    int m_previousAzimuth = -1;
};
