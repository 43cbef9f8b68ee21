#include "capture/ScanRing.h"

#include <QDebug>
#include <QTime>

#include <utility>

using Vesmar::RadarSDK::Spoke::SpokeWord;

QString captureConsoleTime()
{
    return QTime::currentTime().toString(QStringLiteral("m s.zzz"));
}

ScanRing& ScanRing::instance()
{
    static ScanRing ring;
    return ring;
}

namespace {

// Distance of two azimuths round the circle, in 1/4096 of a turn.
int circularDistance(int a, int b)
{
    const int d = (a - b) & 4095;
    return qMin(d, 4096 - d);
}

} // namespace

void ScanRing::addSpoke(const Spoke_m& spoke)
{
    qint64 now = 0;
    {
        QMutexLocker locker(&m_lock);
        if (!m_clock.isValid())
            m_clock.start();
        now = m_clock.elapsed();
    }
    addSpoke(spoke, now);
}

void ScanRing::addSpoke(const Spoke_m& spoke, qint64 arrival_ms)
{
    QMutexLocker locker(&m_lock);
    const int az = int(SpokeWord(spoke.spoke, 8) & 0x1FFFu);
    if (m_lastArrival_ms >= 0 && arrival_ms - m_lastArrival_ms >= kSilence_ms && m_lead >= 0)
        breakTurn("silence");
    m_lastArrival_ms = arrival_ms;
    SpokeGroup& group = m_groups[m_current];
    if (m_lead < 0) {
        if (group.isEmpty())
            qDebug().noquote() << "[ImageStart]" << captureConsoleTime() << "group=" << m_current << "startAz=" << az;
        m_lead = az;
        m_resumedAt = az;
    } else if (m_resumedAt >= 0 && m_sinceWrap < kLateSpokes && circularDistance(az, m_resumedAt) > kLateWindow) {
        // Just after a start or a break, far from where the stream resumed: a
        // straggler from before, whose turn is not kept.
        m_previousAzimuth = az;
        ++m_sinceWrap;
        return;
    } else if (m_whole[m_current] && m_sinceWrap < kLateSpokes && az > m_lead && az + kLateWindow >= m_previousTop) {
        // Near where the previous turn ended, ahead of this one, and among the
        // first spokes after the wrap: a late spoke of the previous
        // revolution, kept with it unless the image thread has taken it.
        SpokeGroup& previous = m_groups[(m_current + kGroupCount - 1) % kGroupCount];
        if (!previous.isEmpty())
            previous.append(spoke);
        m_previousAzimuth = az;
        ++m_sinceWrap;
        return;
    } else if (az < m_lead - kLateWindow) {
        qDebug().noquote() << "[Spoke Complete]" << captureConsoleTime() << "prevAz=" << m_previousAzimuth
                           << "az=" << az << "size=" << group.size() << "group=" << m_current;
        m_current = (m_current + 1) % kGroupCount;
        // A group from 60 revolutions ago that was never composed.
        m_groups[m_current].clear();
        m_whole[m_current] = true;
        m_previousTop = m_lead;
        m_lead = az;
        m_sinceWrap = 0;
        m_resumedAt = -1;
        m_sinceClose.start();
    } else {
        // Forward, or late within this turn.
        m_lead = qMax(m_lead, az);
    }
    m_groups[m_current].append(spoke);
    m_previousAzimuth = az;
    ++m_sinceWrap;
}

bool ScanRing::takeClosedGroup(int* group, SpokeGroup* spokes)
{
    QMutexLocker locker(&m_lock);
    const int justClosed = (m_current + kGroupCount - 1) % kGroupCount;
    // Oldest first: from the slot after the current one round to the one
    // before it.
    for (int i = 1; i < kGroupCount; ++i) {
        const int b = (m_current + i) % kGroupCount;
        if (!m_whole[b] || m_groups[b].isEmpty())
            continue;
        // Taken, the group can no longer receive its late spokes.
        const bool lateSpokesPossible = b == justClosed && m_whole[m_current] && m_sinceWrap < kLateSpokes;
        if (lateSpokesPossible && !m_sinceClose.hasExpired(m_settle_ms))
            return false;
        *spokes = std::exchange(m_groups[b], SpokeGroup());
        m_whole[b] = false;
        *group = b;
        qDebug().noquote() << "[ImageThread]" << captureConsoleTime() << "compose group=" << b
                           << "size=" << spokes->size();
        return true;
    }
    return false;
}

void ScanRing::endTurn()
{
    QMutexLocker locker(&m_lock);
    breakTurn("connection ended");
    m_lastArrival_ms = -1;
}

void ScanRing::breakTurn(const char* why)
{
    if (!m_groups[m_current].isEmpty())
        qDebug().noquote() << "[ImageThread]" << captureConsoleTime() << "drop cut-short group=" << m_current
                           << "size=" << m_groups[m_current].size() << "reason=" << why;
    m_groups[m_current].clear();
    m_whole[m_current] = false;
    m_lead = -1;
    m_sinceWrap = 0;
}

int ScanRing::currentGroup() const
{
    QMutexLocker locker(&m_lock);
    return m_current;
}

int ScanRing::previousAzimuth() const
{
    QMutexLocker locker(&m_lock);
    return m_previousAzimuth;
}

int ScanRing::groupSize(int group) const
{
    QMutexLocker locker(&m_lock);
    return m_groups[group].size();
}

bool ScanRing::groupIsWhole(int group) const
{
    QMutexLocker locker(&m_lock);
    return m_whole[group];
}
