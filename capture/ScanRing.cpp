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

void ScanRing::addSpoke(const Spoke_m& spoke)
{
    QMutexLocker locker(&m_lock);
    const int az = int(SpokeWord(spoke.spoke, 8) & 0x1FFFu);
    SpokeGroup& group = m_groups[m_current];
    if (m_lead < 0) {
        if (group.isEmpty())
            qDebug().noquote() << "[ImageStart]" << captureConsoleTime() << "group=" << m_current << "startAz=" << az;
        m_lead = az;
    } else if (az < m_lead - kLateWindow) {
        qDebug().noquote() << "[Spoke Complete]" << captureConsoleTime() << "prevAz=" << m_previousAzimuth
                           << "az=" << az << "size=" << group.size() << "group=" << m_current;
        m_current = (m_current + 1) % kGroupCount;
        // A group from 60 revolutions ago that was never composed.
        m_groups[m_current].clear();
        m_whole[m_current] = true;
        m_previousTop = m_lead;
        m_lead = az;
        m_sinceClose.start();
    } else if (m_whole[m_current] && az + kLateWindow >= m_previousTop && az - m_lead > m_previousTop / 2) {
        // Near where the previous turn ended while this one has barely begun:
        // a late spoke of the previous revolution, kept with it unless the
        // image thread has taken that one already.
        SpokeGroup& previous = m_groups[(m_current + kGroupCount - 1) % kGroupCount];
        if (!previous.isEmpty())
            previous.append(spoke);
        m_previousAzimuth = az;
        return;
    } else {
        // Forward, or late within this turn.
        m_lead = qMax(m_lead, az);
    }
    m_groups[m_current].append(spoke);
    m_previousAzimuth = az;
}

bool ScanRing::takeGroupBeforeCurrent(int lastTaken, int* group, SpokeGroup* spokes)
{
    QMutexLocker locker(&m_lock);
    const int b = (m_current + kGroupCount - 1) % kGroupCount;
    if (b == lastTaken || !m_whole[b] || m_groups[b].isEmpty())
        return false;
    // Taken, the group can no longer receive its late spokes.
    const bool lateSpokesPossible = m_whole[m_current] && m_lead < kLateWindow;
    if (lateSpokesPossible && !m_sinceClose.hasExpired(kSettle_ms))
        return false;
    *spokes = std::exchange(m_groups[b], SpokeGroup());
    m_whole[b] = false;
    *group = b;
    qDebug().noquote() << "[ImageThread]" << captureConsoleTime() << "compose group=" << b << "size=" << spokes->size();
    return true;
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
