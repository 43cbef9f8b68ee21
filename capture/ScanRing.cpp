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
    const int n = group.size();
    if (m_previousAzimuth >= 0 && az < m_previousAzimuth && n >= kMinClosingSize) {
        qDebug().noquote() << "[Spoke Complete]" << captureConsoleTime() << "prevAz=" << m_previousAzimuth
                           << "az=" << az << "size=" << n << "group=" << m_current;
        m_current = (m_current + 1) % kGroupCount;
        // A group from 60 revolutions ago that was never composed.
        m_groups[m_current].clear();
    } else if (group.isEmpty()) {
        qDebug().noquote() << "[ImageStart]" << captureConsoleTime() << "group=" << m_current << "startAz=" << az;
    }
    m_groups[m_current].append(spoke);
    m_previousAzimuth = az;
}

bool ScanRing::takeGroupBeforeCurrent(int lastTaken, int* group, SpokeGroup* spokes)
{
    QMutexLocker locker(&m_lock);
    const int b = (m_current + kGroupCount - 1) % kGroupCount;
    if (b == lastTaken || m_groups[b].size() < kMinComposeSize)
        return false;
    *spokes = std::exchange(m_groups[b], SpokeGroup());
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
