// The ring of spoke groups between the radar's spoke path and the image thread.
// The spoke path appends under the ring lock; the image thread takes whole
// closed groups out under the same lock. Neither holds it for more than a copy,
// an append or a list hand-over.
#pragma once

#include "capture/Spoke_m.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QString>

// The console's time stamp for capture traces: "m s.zzz", e.g. "5 7.042".
QString captureConsoleTime();

// A group is one antenna revolution, from one wrap of the azimuth to the next.
// Spokes come over a network that loses and reorders some of them, so the
// count of spokes says nothing about where a revolution ends; only the azimuth
// falling back does. A spoke a little behind the furthest azimuth of the turn
// is late, not a new turn: it joins the revolution it belongs to, the previous
// one when it comes from just before the wrap. Only whole revolutions, opened
// and closed by a wrap, are handed to the image thread; the partial one at
// start-up never is.
class ScanRing
{
public:
    static constexpr int kGroupCount = 60;
    // How far behind the furthest azimuth a spoke may arrive and still count as
    // late rather than as the next turn: 22.5 degrees of a 4096-unit turn.
    static constexpr int kLateWindow = 256;
    // A closed revolution waits this long, or until the next one is past the
    // late window, for spokes of it still under way.
    static constexpr int kSettle_ms = 50;

    // The process-wide ring the station uses.
    static ScanRing& instance();

    ScanRing() = default;
    ScanRing(const ScanRing&) = delete;
    ScanRing& operator=(const ScanRing&) = delete;

    // Appends a spoke to the revolution it belongs to, closing the current
    // group first when the azimuth has passed north.
    void addSpoke(const Spoke_m& spoke);

    // For the image thread: when the group before the current one is not
    // `lastTaken`, holds a whole revolution and has settled, moves it out of
    // the ring (its slot becomes empty) and returns true.
    bool takeGroupBeforeCurrent(int lastTaken, int* group, SpokeGroup* spokes);

    int currentGroup() const;
    int previousAzimuth() const;
    int groupSize(int group) const;
    // Whether the group was opened by a wrap (and so, once closed, holds a
    // whole revolution).
    bool groupIsWhole(int group) const;

private:

    mutable QMutex m_lock;
    SpokeGroup m_groups[kGroupCount];
    bool m_whole[kGroupCount] = {};
    int m_current = 0;
    // The 13-bit azimuth of the last spoke appended; -1 before the first.
    int m_previousAzimuth = -1;
    // The furthest azimuth the current revolution has reached, and the one
    // the previous revolution had reached when it closed.
    int m_lead = -1;
    int m_previousTop = -1;
    QElapsedTimer m_sinceClose;
};
