// What the pictures show, decided in one place for all three: live video, or
// why there is none. Fed by the radar's mode and replay reports and by the
// connection on the user-interface thread, and by every spoke on the radar
// library's thread; the pictures only draw what it says.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <cstdint>

enum class eVideoState
{
    Live,
    Standby,
    Off,
    NoVideo,
    Replay,
    Disconnected,
};
Q_DECLARE_METATYPE(eVideoState)

class tVideoState : public QObject
{
    Q_OBJECT
public:
    explicit tVideoState(QObject* parent = nullptr);

    // The words written across a picture; empty for live video.
    static QString Text(eVideoState state);

    eVideoState State() const { return m_state; }
    bool NoVideo() const { return m_state == eVideoState::NoVideo; }

    // User-interface thread.
    void SetConnected(bool connected);
    // The scanner state of a mode report (off, standby, transmit, warming up...).
    void UpdateMode(uint32_t scannerState);
    // The simulator state of a replay status report.
    void UpdateReplay(uint16_t simulatorState);

    // Any thread (the radar library's spoke thread): one spoke arrived.
    void SpokeArrived(uint32_t azimuth);

    // One antenna revolution as last measured from the spokes, or the
    // assumed period while none has been measured.
    int64_t RotationPeriod_ms() const;

    // The share of the spokes missing from the last whole revolution, in
    // percent (0 before one was counted), and whether it is above the
    // limit: the video is degraded.
    int MissingPercent() const { return m_shownMissing; }
    bool Degraded() const { return m_degraded; }
    // The limit in percent; read from the configuration when not set.
    void SetDegradedLimit(int percent) { m_degradedLimit = percent; }
    // The data strip's words for it: "VIDEO DEGRADED n %", or empty.
    QString DegradedText() const;

signals:
    // Queued-safe: emitted on the user-interface thread only.
    void StateChanged(eVideoState state);
    // Transmitting, yet no spoke for two rotation periods (or again spokes).
    void NoVideoChanged(bool lost);
    // Live video lost more of a revolution's spokes than the limit, or is
    // whole again; also when the share of a degraded video changes.
    void DegradedChanged(bool degraded, int percent);

public slots:
    // Decides the state again from what is known now; the watch timer runs it.
    void Evaluate();

private:
    int64_t Now_ms() const { return m_clock.elapsed(); }
    void CountSpoke(uint32_t azimuth);
    void EvaluateDegraded(eVideoState state);

    QElapsedTimer m_clock;
    QTimer m_watch;
    eVideoState m_state = eVideoState::Disconnected;
    bool m_connected = false;
    uint32_t m_scannerState = 0;
    bool m_modeKnown = false;
    bool m_replaying = false;
    // When transmitting started: the spokes are awaited from then on.
    int64_t m_transmitSince_ms = 0;

    std::atomic<int64_t> m_lastSpoke_ms{-1};
    std::atomic<int64_t> m_revolutionStart_ms{-1};
    std::atomic<int64_t> m_period_ms{0};
    std::atomic<uint32_t> m_lastAzimuth{0};

    // Spokes counted on the spoke thread: those of the revolution under
    // way, the smallest azimuth step and the largest azimuth seen (which
    // give how many a whole revolution holds), and the missing share of the
    // last whole revolution (-1: none counted yet).
    std::atomic<uint32_t> m_countAzimuth{0};
    std::atomic<bool> m_countStarted{false};
    std::atomic<bool> m_revolutionStarted{false};
    std::atomic<int> m_revolutionSpokes{0};
    std::atomic<uint32_t> m_smallestStep{0};
    std::atomic<uint32_t> m_largestAzimuth{0};
    std::atomic<int> m_lastMissing{-1};
    int m_shownMissing = 0;
    bool m_degraded = false;
    int m_degradedLimit = 0;
    bool m_limitRead = false;

};
