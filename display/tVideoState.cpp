#include "display/tVideoState.h"

#include "app/Config.h"

#include <QRVClient/tRadarEnums.h>

#include <algorithm>

using namespace Vesmar::RadarSDK;

namespace {

// Until a revolution has been timed: a slow antenna's period.
constexpr int64_t kAssumedPeriod_ms = 2500;
// Faster antennas are not believed: a glitch in the azimuths must not make
// the picture cry wolf at every hiccup of the network.
constexpr int64_t kShortestPeriod_ms = 1000;

} // namespace

tVideoState::tVideoState(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<eVideoState>("eVideoState");
    m_clock.start();
    connect(&m_watch, &QTimer::timeout, this, &tVideoState::Evaluate);
    m_watch.start(200);
}

QString tVideoState::Text(eVideoState state)
{
    switch (state) {
    case eVideoState::Live: return QString();
    case eVideoState::Standby: return QStringLiteral("STANDBY");
    case eVideoState::Off: return QStringLiteral("OFF");
    case eVideoState::NoVideo: return QStringLiteral("NO VIDEO");
    case eVideoState::Replay: return QStringLiteral("REPLAY");
    case eVideoState::Disconnected: return QStringLiteral("DISCONNECTED");
    }
    return QString();
}

void tVideoState::SetConnected(bool connected)
{
    m_connected = connected;
    // A new connection knows nothing of the radar until it reports.
    m_modeKnown = false;
    m_scannerState = EScannerOff;
    m_replaying = false;
    m_lastSpoke_ms.store(-1);
    m_revolutionStart_ms.store(-1);
    m_period_ms.store(0);
    m_countStarted.store(false);
    m_revolutionSpokes.store(0);
    m_smallestStep.store(0);
    m_largestAzimuth.store(0);
    m_lastMissing.store(-1);
    m_revolutionStarted.store(false);
    Evaluate();
}

void tVideoState::UpdateMode(uint32_t scannerState)
{
    const bool wasTransmitting = m_modeKnown && m_scannerState == EScannerTransmit;
    m_scannerState = scannerState;
    m_modeKnown = true;
    if (scannerState == EScannerTransmit && !wasTransmitting)
        m_transmitSince_ms = Now_ms();
    Evaluate();
}

void tVideoState::UpdateReplay(uint16_t simulatorState)
{
    m_replaying = simulatorState == ESimulatorPlaying || simulatorState == ESimulatorPaused
                  || simulatorState == ESimulatorLoading;
    Evaluate();
}

void tVideoState::SpokeArrived(uint32_t azimuth)
{
    const int64_t now = Now_ms();
    m_lastSpoke_ms.store(now);
    azimuth &= 4095u;
    const uint32_t previous = m_lastAzimuth.exchange(azimuth);
    if (azimuth < previous) {
        const int64_t start = m_revolutionStart_ms.exchange(now);
        if (start >= 0)
            m_period_ms.store(std::max<int64_t>(1, now - start));
    }
    CountSpoke(azimuth);
}

void tVideoState::CountSpoke(uint32_t azimuth)
{
    // A spoke delivered after its successor steps back a little: only a
    // step back of more than half the azimuths seen starts a revolution.
    const uint32_t largest = std::max(m_largestAzimuth.load(), azimuth);
    m_largestAzimuth.store(largest);
    const uint32_t previous = m_countAzimuth.exchange(azimuth);
    if (!m_countStarted.exchange(true)) {
        m_revolutionSpokes.store(0);
        return;
    }
    if (azimuth > previous) {
        const uint32_t step = azimuth - previous;
        const uint32_t smallest = m_smallestStep.load();
        if (smallest == 0 || step < smallest)
            m_smallestStep.store(step);
    }
    if (azimuth + largest / 2 < previous) {
        // The revolution before is whole in the count only once a first wrap
        // has been seen: the partial one at start is not judged.
        const int counted = m_revolutionSpokes.exchange(1);
        const uint32_t step = m_smallestStep.load();
        if (m_revolutionStarted.exchange(true) && step > 0) {
            const int expected = int(largest / step) + 1;
            const int missing = std::max(0, expected - counted);
            m_lastMissing.store(expected > 0 ? (missing * 100 + expected / 2) / expected : 0);
        }
        return;
    }
    if (azimuth != previous)
        m_revolutionSpokes.fetch_add(1);
}

QString tVideoState::DegradedText() const
{
    return m_degraded ? QStringLiteral("VIDEO DEGRADED %1 %").arg(m_shownMissing) : QString();
}

int64_t tVideoState::RotationPeriod_ms() const
{
    const int64_t measured = m_period_ms.load();
    return measured > 0 ? std::max(measured, kShortestPeriod_ms) : kAssumedPeriod_ms;
}

void tVideoState::EvaluateDegraded(eVideoState state)
{
    // Only live video is judged: every other state has its own words.
    const int missing = state == eVideoState::Live ? m_lastMissing.load() : -1;
    const int shown = std::max(0, missing);
    bool degraded = m_degraded;
    // Nothing missing is never degraded: the limit is read only when
    // something is.
    if (missing <= 0) {
        degraded = false;
    } else if (shown != m_shownMissing || !m_limitRead) {
        const int limit = m_degradedLimit > 0 ? m_degradedLimit : configVideoDegradedPercent();
        m_limitRead = true;
        degraded = shown > limit;
    }
    if (degraded == m_degraded && (shown == m_shownMissing || !degraded)) {
        m_shownMissing = shown;
        return;
    }
    m_shownMissing = shown;
    m_degraded = degraded;
    emit DegradedChanged(degraded, shown);
}

void tVideoState::Evaluate()
{
    eVideoState state = eVideoState::Live;
    if (!m_connected) {
        state = eVideoState::Disconnected;
    } else if (!m_modeKnown || m_scannerState == EScannerOff || m_scannerState == EScannerNoScanner) {
        state = eVideoState::Off;
    } else if (m_scannerState != EScannerTransmit) {
        // Warming up and detecting are on their way to standby: no video yet.
        state = eVideoState::Standby;
    } else {
        const int64_t since = std::max(m_lastSpoke_ms.load(), m_transmitSince_ms);
        if (Now_ms() - since > 2 * RotationPeriod_ms())
            state = eVideoState::NoVideo;
        else if (m_replaying)
            state = eVideoState::Replay;
    }
    EvaluateDegraded(state);
    if (state == m_state)
        return;
    const bool wasLost = m_state == eVideoState::NoVideo;
    m_state = state;
    emit StateChanged(state);
    if (wasLost != (state == eVideoState::NoVideo))
        emit NoVideoChanged(state == eVideoState::NoVideo);
}
