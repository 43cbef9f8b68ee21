// A tracking client connected to a simulated radar's tracker, with a recorder
// of what the tracker reports back: the tracking pages' tests check that a
// request reached the tracker by the report it answers with.
#pragma once

#include <QAbstractButton> // before the GUI test support, which clicks one

#include "radarlink/GuiTestSupport.h"
#include "TestDataRoot.h"

#include <QRVClient/QRVClient.h>

#include <QMutex>
#include <QMutexLocker>
#include <QVector>
#include <QWidget>

#include <memory>
#include <utility>
#include <vector>

class tTrackerRecorder : public Vesmar::RadarSDK::iTargetTrackingStateObserver,
                         public Vesmar::RadarSDK::iTargetTrackingObserver
{
public:
    using tZones = QVector<Vesmar::RadarSDK::tTTrackingZone>;

    void UpdateTarget(const Vesmar::RadarSDK::tTarget* t) override { Add(m_targets, *t); }
    void UpdateInstall(const Vesmar::RadarSDK::tTTStateInstall* p) override { Add(m_installs, *p); }
    void UpdateAlarmSetup(const Vesmar::RadarSDK::tTTAlarmSetup* p) override { Add(m_alarmSetups, *p); }
    void UpdateTargetProperties(const Vesmar::RadarSDK::tTTTargetProperties*) override {}
    void UpdateAlarmState(const Vesmar::RadarSDK::tTTAlarmState* p) override { Add(m_alarmStates, *p); }
    void UpdateTrackingZonesEnabled(bool on) override { Add(m_zonesEnabled, on); }
    void UpdateFilteredTargetsEnabled(bool on) override { Add(m_filteredEnabled, on); }
    void UpdateTrackingZones(uint8_t count, const Vesmar::RadarSDK::tTTrackingZone* z) override
    {
        Add(m_zones, tZones(z, z + count));
    }
    void UpdateFilteredTargets(const Vesmar::RadarSDK::tTTFilteredTargets& f) override { Add(m_filtered, f); }

    // Copies, safe against the library's threads.
    std::vector<Vesmar::RadarSDK::tTarget> targets() const { return Get(m_targets); }
    std::vector<Vesmar::RadarSDK::tTTStateInstall> installs() const { return Get(m_installs); }
    std::vector<Vesmar::RadarSDK::tTTAlarmSetup> alarmSetups() const { return Get(m_alarmSetups); }
    std::vector<Vesmar::RadarSDK::tTTAlarmState> alarmStates() const { return Get(m_alarmStates); }
    std::vector<bool> zonesEnabled() const { return Get(m_zonesEnabled); }
    std::vector<bool> filteredEnabled() const { return Get(m_filteredEnabled); }
    std::vector<tZones> zones() const { return Get(m_zones); }
    std::vector<Vesmar::RadarSDK::tTTFilteredTargets> filtered() const { return Get(m_filtered); }

private:
    template <typename T> void Add(std::vector<T>& list, const T& value)
    {
        QMutexLocker locker(&m_lock);
        list.push_back(value);
    }
    template <typename T> std::vector<T> Get(const std::vector<T>& list) const
    {
        QMutexLocker locker(&m_lock);
        return list;
    }

    mutable QMutex m_lock;
    std::vector<Vesmar::RadarSDK::tTarget> m_targets;
    std::vector<Vesmar::RadarSDK::tTTStateInstall> m_installs;
    std::vector<Vesmar::RadarSDK::tTTAlarmSetup> m_alarmSetups;
    std::vector<Vesmar::RadarSDK::tTTAlarmState> m_alarmStates;
    std::vector<bool> m_zonesEnabled;
    std::vector<bool> m_filteredEnabled;
    std::vector<tZones> m_zones;
    std::vector<Vesmar::RadarSDK::tTTFilteredTargets> m_filtered;
};

struct tTrackerLink
{
    explicit tTrackerLink(const char* serial)
    {
        client.AddStateObserver(&recorder);
        client.AddTargetTrackingObserver(&recorder);
        result = client.Connect(serial, 0);
    }
    ~tTrackerLink()
    {
        client.RemoveStateObserver(&recorder);
        client.RemoveTargetTrackingObserver(&recorder);
        client.Disconnect();
    }
    tTrackerLink(const tTrackerLink&) = delete;
    tTrackerLink& operator=(const tTrackerLink&) = delete;

    Vesmar::RadarSDK::tTargetTrackingClient client;
    tTrackerRecorder recorder;
    Vesmar::RadarSDK::eClientError result = Vesmar::RadarSDK::EOK;
};

// A data root whose scenario the simulated radars of this process follow, and
// a tracking client connected to the scenario's radar `serial`. Made once per
// test program, before anything else uses the client library.
struct tTrackerFixture
{
    tTrackerFixture(const char* serial, const QByteArray& scenario)
    {
        useScenario(root.path() + QStringLiteral("/scenario.txt"), scenario);
        link = std::make_unique<tTrackerLink>(serial);
    }

    TestDataRoot root;
    std::unique_ptr<tTrackerLink> link;
};

// A tab built on a page of its own; the tab goes first, while its page's
// widgets still exist.
template <typename Tab> struct tTabOnPage
{
    template <typename... Args> explicit tTabOnPage(Args&&... args) : page(std::make_unique<QWidget>())
    {
        tab = std::make_unique<Tab>(std::forward<Args>(args)..., page.get());
    }

    std::unique_ptr<QWidget> page;
    std::unique_ptr<Tab> tab;
};
