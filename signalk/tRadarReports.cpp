/*
 * Keeps the latest copy of each radar report and a revision that rises when one changes, so that
 * readers can take a snapshot and then wait for the next change. The tracking client has a lock of
 * its own, apart from the reports.
 */
#include "signalk/tRadarReports.h"

#include <chrono>
#include <cstring>

using namespace Vesmar::RadarSDK;

namespace {

template <typename T>
bool keep(T& kept, bool& have, const T& report)
{
    // Compares raw bytes, so a repeated identical report neither raises the revision nor wakes
    // waiters.
    if (have && std::memcmp(&kept, &report, sizeof(T)) == 0)
        return false;
    kept = report;
    have = true;
    return true;
}

} // namespace

tRadarReports& tRadarReports::instance()
{
    static tRadarReports reports;
    return reports;
}

// Call with m_lock held, as the revision is not otherwise protected.
void tRadarReports::changed()
{
    ++m_state.revision;
    m_changed.notify_all();
}

void tRadarReports::updateMode(const tMode& mode)
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (keep(m_state.mode, m_state.haveMode, mode))
        changed();
}

void tRadarReports::updateSetup(const tSetup& setup)
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (keep(m_state.setup, m_state.haveSetup, setup))
        changed();
}

void tRadarReports::updateSetupExtended(const tSetupExtended& setup)
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (keep(m_state.setupExtended, m_state.haveSetupExtended, setup))
        changed();
}

void tRadarReports::updateProperties(const tProperties& properties)
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (keep(m_state.properties, m_state.haveProperties, properties))
        changed();
}

void tRadarReports::updateBlanking(const QVector<tBlankingSector>& sectors)
{
    std::lock_guard<std::mutex> hold(m_lock);
    // Sizes are compared first, so the loop indexes both lists within bounds.
    bool same = m_state.haveBlanking && m_state.blanking.size() == sectors.size();
    for (int i = 0; same && i < sectors.size(); ++i)
        same = std::memcmp(&m_state.blanking[i], &sectors[i], sizeof(tBlankingSector)) == 0;
    if (same)
        return;
    m_state.blanking = sectors;
    m_state.haveBlanking = true;
    changed();
}

void tRadarReports::clear()
{
    std::lock_guard<std::mutex> hold(m_lock);
    // The revision outlives the reset: 7 becomes 8, not 1, so a waiter cannot mistake the cleared
    // state for one already seen.
    const quint64 revision = m_state.revision;
    m_state = Snapshot();
    m_state.revision = revision;
    changed();
}

void tRadarReports::touch()
{
    std::lock_guard<std::mutex> hold(m_lock);
    changed();
}

void tRadarReports::setTrackingClient(tTargetTrackingClient* client)
{
    std::lock_guard<std::mutex> hold(m_trackingLock);
    m_tracking = client;
}

bool tRadarReports::withTrackingClient(const std::function<void(tTargetTrackingClient*)>& use)
{
    std::lock_guard<std::mutex> hold(m_trackingLock);
    if (!m_tracking)
        return false;
    // Runs under the lock, so the client cannot be swapped during use. The callback must not call
    // setTrackingClient(), which would deadlock.
    use(m_tracking);
    return true;
}

tRadarReports::Snapshot tRadarReports::snapshot() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_state;
}

quint64 tRadarReports::waitForChange(quint64 seen, int timeoutMs) const
{
    std::unique_lock<std::mutex> hold(m_lock);
    // Returns at once if the revision already differs; after a timeout the result equals `seen`.
    m_changed.wait_for(hold, std::chrono::milliseconds(timeoutMs), [&] { return m_state.revision != seen; });
    return m_state.revision;
}
