// Whether the radar is still there: a connected radar reports its mode every
// second and sends spokes while it transmits. When nothing at all arrives for
// kTimeout_ms the link is taken as lost (the radar switched off at its
// breaker, the cable cut) and said so; it is back with the next report.
// Reports are noted on any thread; the judgement runs on the thread that owns
// the watch.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <cstdint>

class tLinkWatch : public QObject
{
    Q_OBJECT
public:
    // Five missed mode reports.
    static constexpr int64_t kTimeout_ms = 5000;

    explicit tLinkWatch(QObject* parent = nullptr);

    // Owner's thread. A connection made starts the watch afresh; an ended
    // one stops it (the operator let the radar go: nothing is lost).
    void SetConnected(bool connected);
    bool Lost() const { return m_lost; }

    // Any thread: something arrived from the radar.
    void ReportArrived() { m_lastReport_ms.store(m_clock.elapsed()); }

    // Judges the link at `now_ms` on the watch's clock (the timer passes
    // the time now; tests pass their own).
    void Evaluate(int64_t now_ms);
    int64_t Now_ms() const { return m_clock.elapsed(); }

signals:
    void LostChanged(bool lost);

private:
    QElapsedTimer m_clock;
    QTimer m_timer;
    bool m_connected = false;
    bool m_lost = false;
    std::atomic<int64_t> m_lastReport_ms{0};
};
