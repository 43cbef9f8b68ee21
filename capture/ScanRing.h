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
// start-up never is, nor one the connection ended.
//
// Whether a spoke near the end of the previous turn is late is judged by how
// few spokes the new turn has received, not by where it began: after a gap the
// new turn may begin anywhere, and a late spoke is one that reordering moved
// by a few places, so it always arrives among the first spokes after the wrap.
//
// A silence in the spokes (the radar's stream fell behind and skipped ahead,
// or stopped) breaks the turn under way like a disconnection: what comes
// after it may belong to any later turn. The turn is dropped, and among the
// first spokes after the break one far from where the stream resumed is a
// straggler from before it and is dropped too.
class ScanRing
{
public:
    static constexpr int kGroupCount = 60;
    // How far behind the furthest azimuth a spoke may arrive and still count as
    // late rather than as the next turn: 22.5 degrees of a 4096-unit turn.
    static constexpr int kLateWindow = 256;
    // How many spokes after the wrap a spoke of the previous turn may still
    // arrive: reordering moves a spoke by a few places, never by this many.
    static constexpr int kLateSpokes = 32;
    // A closed revolution waits this long, or until the next one holds
    // kLateSpokes spokes, for spokes of it still under way.
    static constexpr int kSettle_ms = 50;
    // A pause between two spokes this long breaks the turn under way: far
    // longer than any delay of the spoke path, shorter than a turn at up to
    // 60 rpm, which a stream that fell behind and skipped ahead was silent for.
    static constexpr int kSilence_ms = 600;

    // The process-wide ring the station uses.
    static ScanRing& instance();

    // `settle_ms`: how long a closed revolution waits for late spokes when
    // the spokes after it stop coming.
    explicit ScanRing(int settle_ms = kSettle_ms) : m_settle_ms(settle_ms) {}
    ScanRing(const ScanRing&) = delete;
    ScanRing& operator=(const ScanRing&) = delete;

    // Appends a spoke to the revolution it belongs to, closing the current
    // group first when the azimuth has passed north.
    void addSpoke(const Spoke_m& spoke);
    // The same with the spoke's arrival time in milliseconds on a monotonic
    // clock of the caller's.
    void addSpoke(const Spoke_m& spoke, qint64 arrival_ms);

    // For the image thread: moves the oldest closed whole revolution not yet
    // taken out of the ring (its slot becomes empty) and returns true; the one
    // just closed only once no more late spokes of it can come. Every closed
    // revolution is offered once, however quickly the next ones closed.
    bool takeClosedGroup(int* group, SpokeGroup* spokes);

    // The connection ended: the turn under way was cut short and is no
    // revolution. It is dropped, and the next spoke starts a partial turn as
    // at start-up. A revolution already closed is still offered.
    void endTurn();

    int currentGroup() const;
    int previousAzimuth() const;
    int groupSize(int group) const;
    // Whether the group was opened by a wrap (and so, once closed, holds a
    // whole revolution).
    bool groupIsWhole(int group) const;

private:
    // Drops the group under way; the next spoke starts a partial turn.
    void breakTurn(const char* why);

    const int m_settle_ms;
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
    // Spokes the current group has received since its wrap.
    int m_sinceWrap = 0;
    // Where the stream began again after a start or a break; -1 once a wrap
    // has been seen since.
    int m_resumedAt = -1;
    qint64 m_lastArrival_ms = -1;
    QElapsedTimer m_clock;
    QElapsedTimer m_sinceClose;
};
