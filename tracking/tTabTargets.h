// The "Targets" page: the tracked targets in a sortable table, the tracker's
// queries, cancelling targets, and the dangerous-target limits.
#pragma once

#include "pagebase/tReportData.h"
#include "pagebase/tTabBase.h"

class QSortFilterProxyModel;
class tQTargetModel;
namespace Vesmar { namespace RadarSDK { class tTargetTrackingClient; } }

class tTabTargets : public tTabBase
{
    Q_OBJECT
public:
    tTabTargets(Ui::GUIDemo* form, QObject* parent);
    ~tTabTargets() override;

    void OnConnected(Vesmar::RadarSDK::tTargetTrackingClient* client);
    void OnDisconnected();
    // A recording plays (or was sought in): the table starts empty and shows
    // the recorded targets; nothing on the page can command a tracker.
    void OnPlayback();
    void UpdateTarget(tTargetPtr target);
    void UpdateAlarmSetup(uint32_t distance_m, uint32_t time_s);

    tQTargetModel* Model() const { return m_model; }
    QSortFilterProxyModel* Proxy() const { return m_proxy; }

private slots:
    void DangerZoneDist_valueChanged(int value);
    void DangerZoneTime_valueChanged(int value);
    void TargetsQueryAll_clicked(bool);
    void TargetsQuerySetup_clicked(bool);
    void TargetsQueryTargets_clicked(bool);
    void CancelAll_clicked(bool);
    void CancelSelection_clicked(bool);
    void CancelDisplay_clicked(bool);
    void Table_selectionChanged();

private:
    QVector<int32_t> SelectedServerIds() const;
    void SetTrackerControlsEnabled(bool enabled);

    Vesmar::RadarSDK::tTargetTrackingClient* m_trackingClient = nullptr;
    tQTargetModel* m_model;
    QSortFilterProxyModel* m_proxy;
    bool m_alarmRefreshPending = false;
};
