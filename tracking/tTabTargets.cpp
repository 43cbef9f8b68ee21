#include "tracking/tTabTargets.h"

#include "fieldwidgets/ConnectByName.h"
#include "fieldwidgets/SilentSetters.h"
#include "tracking/tQTargetModel.h"
#include "tracking/tTabTracking.h"
#include "ui_GUIDemo.h"

#include <QRVClient/tTargetTrackingClient.h>

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSortFilterProxyModel>
#include <QTimer>

tTabTargets::tTabTargets(Ui::GUIDemo* form, QObject* parent)
    : tTabBase(form, parent, form->tabTargets), m_model(new tQTargetModel(this)), m_proxy(new QSortFilterProxyModel(this))
{
    m_proxy->setSourceModel(m_model);
    m_proxy->setSortRole(tQTargetModel::kSortRole);
    ConnectByName(true, this, form->tabTargets);

    QTableView* view = form->tableTargets;
    view->setModel(m_proxy);
    view->setSortingEnabled(true);
    view->sortByColumn(2, Qt::AscendingOrder);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->horizontalHeader()->setSectionsMovable(true);
    view->verticalHeader()->hide();
    // No header is cut short: a column is at least as wide as its title.
    for (int column = 0; column < tQTargetModel::kColumns; ++column)
        view->setColumnWidth(column,
                             qMax(tQTargetModel::ColumnWidth(column), view->horizontalHeader()->sectionSizeHint(column)));
    connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this, &tTabTargets::Table_selectionChanged);
    // Rows that go without a selection change (the model cleared or reset)
    // take their selection with them: the button must follow.
    connect(m_proxy, &QAbstractItemModel::modelReset, this, &tTabTargets::Table_selectionChanged);
    connect(m_proxy, &QAbstractItemModel::rowsRemoved, this, &tTabTargets::Table_selectionChanged);

    // One value, one range: the Tracking page edits the same limits.
    SetSpinRange(form->spinDangerZoneDist, 0, tTabTracking::kDangerDistanceMax_m);
    SetSpinRange(form->spinDangerZoneTime, 0, tTabTracking::kDangerTimeMax_s);
    // Ended tracks leave once the operator has had time to read why.
    auto* expiry = new QTimer(this);
    connect(expiry, &QTimer::timeout, m_model, &tQTargetModel::RemoveExpired);
    expiry->start(1000);
}

tTabTargets::~tTabTargets()
{
    disconnect(m_form->tableTargets->selectionModel(), &QItemSelectionModel::selectionChanged, this,
               &tTabTargets::Table_selectionChanged);
    ConnectByName(false, this, m_form->tabTargets);
}

void tTabTargets::OnConnected(Vesmar::RadarSDK::tTargetTrackingClient* client)
{
    m_trackingClient = client;
    // The tracker sends every live track on connection; rows kept from before
    // would be tracks whose ending this station never heard of, or another
    // radar's targets under the same IDs.
    m_model->Clear();
    m_page->setEnabled(client != nullptr);
    SetTrackerControlsEnabled(true);
    m_alarmRefreshPending = true;
}

void tTabTargets::OnPlayback()
{
    OnConnected(nullptr);
    m_page->setEnabled(true);
    SetTrackerControlsEnabled(false);
}

void tTabTargets::SetTrackerControlsEnabled(bool enabled)
{
    m_form->groupTargetsQuery->setEnabled(enabled);
    m_form->groupDangerZone->setEnabled(enabled);
    m_form->groupTargetsCancel->setEnabled(enabled);
}

void tTabTargets::OnDisconnected()
{
    m_page->setEnabled(false);
    m_trackingClient = nullptr;
}

void tTabTargets::UpdateTarget(tTargetPtr target)
{
    m_model->UpdateTarget(target);
}

void tTabTargets::UpdateAlarmSetup(uint32_t distance_m, uint32_t time_s)
{
    m_form->editDangerZoneDist->setText(QString::number(distance_m));
    m_form->editDangerZoneTime->setText(QString::number(time_s));
    if (m_alarmRefreshPending) {
        m_alarmRefreshPending = false;
        // Silently: a report moving a control sends nothing back.
        SetSpinValue(m_form->spinDangerZoneDist, int(distance_m));
        SetSpinValue(m_form->spinDangerZoneTime, int(time_s));
    }
}

void tTabTargets::DangerZoneDist_valueChanged(int value)
{
    if (m_trackingClient)
        m_trackingClient->SetDangerDistance(uint32_t(value));
}

void tTabTargets::DangerZoneTime_valueChanged(int value)
{
    if (m_trackingClient)
        m_trackingClient->SetDangerTime(uint32_t(value));
}

void tTabTargets::TargetsQueryAll_clicked(bool)
{
    if (m_trackingClient)
        m_trackingClient->QueryAll();
}

void tTabTargets::TargetsQuerySetup_clicked(bool)
{
    if (m_trackingClient)
        m_trackingClient->QueryAlarmSetup();
}

void tTabTargets::TargetsQueryTargets_clicked(bool)
{
    if (m_trackingClient)
        m_trackingClient->QueryAllTargets();
}

void tTabTargets::CancelAll_clicked(bool)
{
    if (m_trackingClient)
        m_trackingClient->CancelAll();
}

QVector<int32_t> tTabTargets::SelectedServerIds() const
{
    QModelIndexList sourceIndexes;
    for (const QModelIndex& index : m_form->tableTargets->selectionModel()->selectedIndexes())
        sourceIndexes.append(m_proxy->mapToSource(index));
    return m_model->SelectedServerIds(sourceIndexes);
}

void tTabTargets::CancelSelection_clicked(bool)
{
    const QVector<int32_t> ids = SelectedServerIds();
    m_form->tableTargets->clearSelection();
    if (!m_trackingClient)
        return;
    for (int32_t id : ids)
        m_trackingClient->Cancel(uint32_t(id));
}

void tTabTargets::CancelDisplay_clicked(bool)
{
    m_model->Clear();
}

void tTabTargets::Table_selectionChanged()
{
    m_form->pushCancelSelection->setEnabled(!SelectedServerIds().isEmpty());
}
