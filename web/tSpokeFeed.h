// The spokes on their way to the web viewers. The spoke callback publishes each
// spoke once; every viewer has a bounded queue of its own that a sender thread
// empties onto its WebSocket. A viewer that cannot keep up loses spokes, never
// the radar's spoke path: publishing takes one short lock, copies the spoke
// once, and never waits for a viewer.
#pragma once

#include <QByteArray>
#include <QMutex>
#include <QVector>

#include <QRVClient/t9174Spoke.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

class tSpokeFeed
{
public:
    // Spokes a viewer may have waiting: one revolution of the simulated
    // radar, some 1.1 MB, so a browser that pauses for a moment loses nothing.
    static constexpr int kQueueLimit = 2048;
    // Most spokes sent in one WebSocket frame.
    static constexpr int kSpokesPerFrame = 64;
    // Longest a spoke waits for others to fill its frame: the sender wakes
    // once a frame, not once a spoke.
    static constexpr int kFrameWaitMs = 40;
    // Bytes before the spokes of a frame, and before the samples of a spoke.
    static constexpr int kFrameHeaderBytes = 4;
    static constexpr int kSpokeHeaderBytes = 16;
    // A spoke missing from the azimuth sequence counts as lost only once the
    // radar has gone this many azimuth steps past it without delivering it:
    // a spoke delivered late is not lost.
    static constexpr int kLateWindowSteps = 128;

    // One viewer's queue of encoded spokes.
    class Viewer
    {
    public:
        // Waits until a frame's worth of spokes is queued, or for at most
        // kFrameWaitMs for fewer, and takes up to kSpokesPerFrame of them
        // into `spokes` (possibly none). False once the viewer is closed.
        bool take(QVector<QByteArray>* spokes);
        void close();
        bool closed() const;
        quint64 dropped() const { return m_dropped.load(); }
        int queued() const;

    private:
        friend class tSpokeFeed;
        // False when the queue is full and the spoke was dropped.
        bool offer(const QByteArray& spoke);

        mutable std::mutex m_lock;
        std::condition_variable m_ready;
        std::deque<QByteArray> m_queue;
        bool m_closed = false;
        std::atomic<quint64> m_dropped{0};
    };

    static tSpokeFeed& instance();

    tSpokeFeed() = default;
    tSpokeFeed(const tSpokeFeed&) = delete;
    tSpokeFeed& operator=(const tSpokeFeed&) = delete;

    // From the spoke callback. Returns the sequence number given to the spoke.
    quint32 publish(const Vesmar::RadarSDK::Spoke::t9174Spoke& spoke);

    std::shared_ptr<Viewer> addViewer();
    void removeViewer(const std::shared_ptr<Viewer>& viewer);
    int viewerCount() const;
    // Spokes waiting in all viewers' queues: never more than kQueueLimit each.
    int queuedSpokes() const;

    // Spokes published, and spokes the radar's azimuth steps show missing
    // (for good: see kLateWindowSteps).
    quint64 spokesReceived() const { return m_received.load(); }
    quint64 spokesLost() const { return m_lost.load(); }
    // Own ship's heading in the newest spoke, degrees; negative when the
    // radar sends none (or no spoke came yet).
    double headingDegrees() const { return m_headingCentiDeg.load() / 100.0; }
    // Spokes not sent to some viewer because its queue was full.
    quint64 spokesDropped() const { return m_dropped.load(); }

    // One spoke as a viewer receives it (see the README for the layout).
    static QByteArray encode(const Vesmar::RadarSDK::Spoke::t9174Spoke& spoke, quint32 sequence);
    // A frame of encoded spokes.
    static QByteArray frame(const QVector<QByteArray>& spokes);

private:
    mutable QMutex m_lock;
    QVector<std::shared_ptr<Viewer>> m_viewers;
    std::atomic<int> m_viewerCount{0};
    quint32 m_sequence = 0;
    // The newest azimuth step delivered, and the steps skipped before it that
    // may still come (oldest first), each flagged in m_missing.
    int m_newestStep = -1;
    std::deque<int> m_pending;
    std::vector<bool> m_missing;
    std::atomic<quint64> m_received{0};
    std::atomic<quint64> m_lost{0};
    std::atomic<quint64> m_dropped{0};
    std::atomic<int> m_headingCentiDeg{-100};
};
