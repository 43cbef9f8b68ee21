/*
 * Passes each radar spoke on to the viewers and counts the spokes that went missing on the way.
 * Publishing encodes a spoke once and offers the same bytes to each viewer's bounded queue; a
 * viewer's sender takes them out in batches, which are then joined into one frame. The feed's lock
 * guards the viewer list and the loss bookkeeping, and each viewer's own lock guards its queue.
 * Where both are held, the feed's is taken first, and new code must keep that order.
 */
#include "web/tSpokeFeed.h"

#include "display/SpokeReader.h"

#include <QtEndian>

#include <chrono>
#include <cstring>

using Vesmar::RadarSDK::Spoke::t9174Spoke;

namespace {

constexpr int kStepsPerTurn = 2048;
constexpr quint8 kFrameVersion = 1;

} // namespace

// Waits for a full frame, the time-out or the close, whichever comes first. True may come with an
// empty list when no spoke arrived in time; false means the viewer is closed and the sender should
// stop.
bool tSpokeFeed::Viewer::take(QVector<QByteArray>* spokes)
{
    spokes->clear();
    std::unique_lock<std::mutex> locker(m_lock);
    m_ready.wait_for(locker, std::chrono::milliseconds(kFrameWaitMs),
                     [this] { return m_closed || int(m_queue.size()) >= kSpokesPerFrame; });
    if (m_closed)
        return false;
    while (!m_queue.empty() && spokes->size() < kSpokesPerFrame) {
        spokes->append(std::move(m_queue.front()));
        m_queue.pop_front();
    }
    return true;
}

void tSpokeFeed::Viewer::close()
{
    {
        // The flag is set under the lock so that a sender between its check and its sleep cannot
        // miss the wake-up.
        std::lock_guard<std::mutex> locker(m_lock);
        m_closed = true;
        m_queue.clear();
    }
    m_ready.notify_all();
}

bool tSpokeFeed::Viewer::closed() const
{
    std::lock_guard<std::mutex> locker(m_lock);
    return m_closed;
}

int tSpokeFeed::Viewer::queued() const
{
    std::lock_guard<std::mutex> locker(m_lock);
    return int(m_queue.size());
}

// Never waits for room: a full queue refuses the new spoke and keeps the older ones. False stands
// for a dropped spoke, so a closed viewer answers true and is not counted.
bool tSpokeFeed::Viewer::offer(const QByteArray& spoke)
{
    bool frameFull = false;
    {
        std::lock_guard<std::mutex> locker(m_lock);
        if (m_closed)
            return true;
        if (int(m_queue.size()) >= kQueueLimit) {
            ++m_dropped;
            return false;
        }
        m_queue.push_back(spoke); // shares the bytes with the other viewers
        // Equality gives one wake-up as the queue reaches a frame. A sender busy at that moment
        // loses nothing, since take checks the queue before it sleeps.
        frameFull = int(m_queue.size()) == kSpokesPerFrame;
    }
    // The sender is woken once a frame; fewer spokes wait for its time-out.
    if (frameFull)
        m_ready.notify_one();
    return true;
}

tSpokeFeed& tSpokeFeed::instance()
{
    static tSpokeFeed feed;
    return feed;
}

quint32 tSpokeFeed::publish(const t9174Spoke& spoke)
{
    ++m_received;
    // The azimuth steps tell spokes the network lost. A step skipped is
    // pending until the radar is kLateWindowSteps past it: arriving late, it
    // is no loss; a jump of half a turn or more is no gap.
    const int step = int(SpokeReader::azimuthStep(spoke));
    const bool headingValid = static_cast<int32_t>(Vesmar::RadarSDK::Spoke::SpokeWord(spoke, 8)) >= 0;
    // Hundredths of a degree: 123.45 is kept as 12345, and the negative value marks an unknown
    // heading.
    m_headingCentiDeg = headingValid ? qRound(SpokeReader::headingDegrees(spoke) * 100.0) : -100;
    QMutexLocker locker(&m_lock);
    if (m_missing.empty())
        m_missing.assign(kStepsPerTurn, false);
    // Counts as lost the pending steps that have left the late window and are still marked
    // missing. A step that came late has had its mark cleared, so it is only removed. Pending
    // steps stand in the order they were skipped, so the first one inside the window ends the
    // search.
    const auto settle = [this] {
        while (!m_pending.empty()) {
            const int oldest = m_pending.front();
            const int behind = (m_newestStep - oldest + kStepsPerTurn) % kStepsPerTurn;
            if (behind <= kLateWindowSteps)
                break;
            if (m_missing[size_t(oldest)]) {
                m_missing[size_t(oldest)] = false;
                ++m_lost;
            }
            m_pending.pop_front();
        }
    };
    if (m_newestStep < 0) {
        m_newestStep = step;
    } else {
        // Both distances wrap at the turn: from step 2046 to step 1 is 3 ahead, which marks 2047
        // and 0 as missing. If 2047 then arrives, it is 2 behind.
        const int ahead = (step - m_newestStep + kStepsPerTurn) % kStepsPerTurn;
        const int behind = (kStepsPerTurn - ahead) % kStepsPerTurn;
        if (ahead > 0 && ahead < kStepsPerTurn / 2) {
            for (int s = 1; s < ahead; ++s) {
                const int skipped = (m_newestStep + s) % kStepsPerTurn;
                if (!m_missing[size_t(skipped)]) {
                    m_missing[size_t(skipped)] = true;
                    m_pending.push_back(skipped);
                }
            }
            m_newestStep = step;
            settle();
        } else if (behind > 0 && behind <= kLateWindowSteps) {
            m_missing[size_t(step)] = false; // late, not lost
        }
        // Further back (or half a turn ahead, the same): a spoke too late
        // to tell, or the radar starting over; counting resumes once it is
        // past the newest step again.
    }
    // The number advances even without viewers, and a dropped spoke uses one up, so a viewer sees
    // a gap where it missed spokes.
    const quint32 sequence = m_sequence++;
    if (m_viewers.isEmpty())
        return sequence;
    const QByteArray encoded = encode(spoke, sequence);
    for (const auto& viewer : qAsConst(m_viewers))
        if (!viewer->offer(encoded))
            ++m_dropped;
    return sequence;
}

std::shared_ptr<tSpokeFeed::Viewer> tSpokeFeed::addViewer()
{
    auto viewer = std::make_shared<Viewer>();
    QMutexLocker locker(&m_lock);
    m_viewers.append(viewer);
    m_viewerCount = m_viewers.size();
    return viewer;
}

// Once the list lock is released no publish can reach this viewer any more; closing it then wakes
// its sender. The caller's pointer keeps the object alive meanwhile.
void tSpokeFeed::removeViewer(const std::shared_ptr<Viewer>& viewer)
{
    {
        QMutexLocker locker(&m_lock);
        m_viewers.removeAll(viewer);
        m_viewerCount = m_viewers.size();
    }
    viewer->close();
}

int tSpokeFeed::viewerCount() const
{
    return m_viewerCount.load();
}

// A spoke waiting for three viewers counts three times.
int tSpokeFeed::queuedSpokes() const
{
    QMutexLocker locker(&m_lock);
    int queued = 0;
    for (const auto& viewer : m_viewers)
        queued += viewer->queued();
    return queued;
}

QByteArray tSpokeFeed::encode(const t9174Spoke& spoke, quint32 sequence)
{
    const unsigned samples = SpokeReader::sampleCount(spoke);
    // Two samples share a byte, and an odd count is rounded up: 5 samples take 3 bytes.
    const int sampleBytes = int((samples + 1) / 2);
    QByteArray out(kSpokeHeaderBytes + sampleBytes, Qt::Uninitialized);
    uchar* p = reinterpret_cast<uchar*>(out.data());
    qToLittleEndian<quint32>(sequence, p);
    qToLittleEndian<quint16>(quint16(SpokeReader::azimuth(spoke)), p + 4);
    qToLittleEndian<quint16>(quint16(samples), p + 6);
    qToLittleEndian<quint32>(SpokeReader::spokeRange_mm(spoke), p + 8);
    qToLittleEndian<quint16>(quint16(SpokeReader::heading(spoke)), p + 12);
    // The buffer starts uninitialized, so the unused bytes must be written too.
    qToLittleEndian<quint16>(0, p + 14);
    std::memcpy(p + kSpokeHeaderBytes, spoke.samples, size_t(sampleBytes));
    return out;
}

// The spokes follow the header without separators; a reader finds the next one from the sample
// count in each. The number of spokes must fit in 16 bits.
QByteArray tSpokeFeed::frame(const QVector<QByteArray>& spokes)
{
    int size = kFrameHeaderBytes;
    for (const QByteArray& spoke : spokes)
        size += spoke.size();
    QByteArray out;
    out.reserve(size);
    uchar head[kFrameHeaderBytes];
    head[0] = kFrameVersion;
    head[1] = 0;
    qToLittleEndian<quint16>(quint16(spokes.size()), head + 2);
    out.append(reinterpret_cast<const char*>(head), kFrameHeaderBytes);
    for (const QByteArray& spoke : spokes)
        out.append(spoke);
    return out;
}
