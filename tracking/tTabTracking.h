// The page "Tracking": the radar tracker's set-up. Dangerous-target limits,
// two tracking zones (bound per row by a field table, so one slot per control
// serves both zones with the zone index first), filtered-targets output, the
// zones master switch, the tracker's input range limits and its target
// adjustments. With "auto Send" checked an edit goes to the radar at once,
// otherwise only when its Send button is pressed. The read-only fields follow
// every report; the controls only the first report of each kind after a
// connection or after Update.
#pragma once

#include "fieldwidgets/tFieldTable.h"

#include <QRVClient/tFeatureManager.h>
#include <QRVClient/tTargetTrackingClient.h>

#include <QObject>
#include <QVector>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QWidget;

class tTabTracking : public QObject
{
    Q_OBJECT
public:
    // The controls of one tracking zone: member k binds the row's widget of
    // the k-th registered base name.
    struct tZoneGroup : tFieldRecord
    {
        explicit tZoneGroup(iFieldRegister& reg);

        tFieldWidget<QPushButton> pushTZSend;
        tFieldWidget<QLineEdit> editTZAutoAcquire;
        tFieldWidget<QCheckBox> checkTZAutoAcquire;
        tFieldWidget<QLineEdit> editTZAlarmsEnable;
        tFieldWidget<QCheckBox> checkTZAlarmsEnable;
        tFieldWidget<QLineEdit> editTZAlarmTypes;
        tFieldWidget<QComboBox> comboTZAlarmTypes;
        tFieldWidget<QLineEdit> editTZRangeStart;
        tFieldWidget<QSpinBox> spinTZRangeStart;
        tFieldWidget<QLineEdit> editTZRangeEnd;
        tFieldWidget<QSpinBox> spinTZRangeEnd;
        tFieldWidget<QLineEdit> editTZBearingTypes;
        tFieldWidget<QComboBox> comboTZBearingTypes;
        tFieldWidget<QLineEdit> editTZBearing;
        tFieldWidget<QDoubleSpinBox> spinTZBearing;
        tFieldWidget<QLineEdit> editTZWidth;
        tFieldWidget<QDoubleSpinBox> spinTZWidth;
    };

    // The dangerous-target limits the tracker accepts; the Targets page
    // edits the same two values within the same bounds.
    static constexpr int kDangerDistanceMax_m = 100000;
    static constexpr int kDangerTimeMax_s = 3600;

    tTabTracking(QObject* parent, QWidget* page);
    ~tTabTracking() override;

    void OnConnected(Vesmar::RadarSDK::tTargetTrackingClient* client);
    void OnDisconnected();

    void UpdateAlarmSetup(const Vesmar::RadarSDK::tTTAlarmSetup& setup);
    void UpdateTrackingZones(const QVector<Vesmar::RadarSDK::tTTrackingZone>& zones);
    void UpdateTrackingZonesEnabled(unsigned enabled);
    void UpdateFilteredTargetsEnabled(unsigned enabled);
    void UpdateInstall(const Vesmar::RadarSDK::tTTStateInstall& install);
    void UpdateFeature(const Vesmar::RadarSDK::tFeatureManager* manager, Vesmar::RadarSDK::eFeature code);

    QWidget* Page() const { return m_page; }
    const tFieldTable<tZoneGroup>& Zones() const { return m_zones; }
    Vesmar::RadarSDK::tTargetTrackingClient* Client() const { return m_client; }

signals:
    // Update was pressed: the reports its query brings must reach the tab even
    // where they equal the last ones (emitted before the query goes out).
    void RefreshRequested();

private slots:
    void QueryAll_clicked(bool);
    void QuerySetup_clicked(bool);
    void QueryInstall_clicked(bool);
    void UpdateManual_clicked(bool);
    void DZSend_clicked(bool);
    void DZDistance_valueChanged(int value);
    void DZTime_valueChanged(int value);
    void TZSend_clicked(int index, bool);
    void TZAutoAcquire_clicked(int index, bool);
    void TZAlarmsEnable_clicked(int index, bool);
    void TZAlarmTypes_activated(int index, int);
    void TZRangeStart_valueChanged(int index, int);
    void TZRangeEnd_valueChanged(int index, int);
    void TZBearingTypes_activated(int index, int);
    void TZBearing_valueChanged(int index, double);
    void TZWidth_valueChanged(int index, double);
    void FilteredTargets_clicked(bool checked);
    void ZonesEnabled_clicked(bool checked);
    void InstallMinRange_valueChanged(double metres);
    void InstallMaxRange_valueChanged(double metres);
    void InstallAdjustments_currentIndexChanged(int index);

private:
    void BuildPage();
    QWidget* BuildZone(QWidget* parent, int row);
    // The whole zone of a row, as its controls show it, when forced or with
    // "auto Send" checked.
    void SendZone(int index, bool force);
    bool AutoSend() const;
    void SetAllRefreshPending();

    QWidget* m_page;
    tFieldTable<tZoneGroup> m_zones;
    Vesmar::RadarSDK::tTargetTrackingClient* m_client = nullptr;

    bool m_refreshAlarmSetup = true;
    bool m_refreshZones = true;
    bool m_refreshZonesEnabled = true;
    bool m_refreshFilteredTargets = true;
    bool m_refreshInstall = true;

    // The page's controls outside the zone rows.
    QCheckBox* m_autoSend = nullptr;
    QSpinBox* m_dzDistance = nullptr;
    QSpinBox* m_dzTime = nullptr;
    QLineEdit* m_dzDistanceEdit = nullptr;
    QLineEdit* m_dzTimeEdit = nullptr;
    QDoubleSpinBox* m_minRange = nullptr;
    QDoubleSpinBox* m_maxRange = nullptr;
    QComboBox* m_adjustments = nullptr;
    QLineEdit* m_minRangeEdit = nullptr;
    QLineEdit* m_maxRangeEdit = nullptr;
    QLineEdit* m_adjustmentsEdit = nullptr;
    QCheckBox* m_filteredTargets = nullptr;
    QCheckBox* m_zonesEnabled = nullptr;
    QLineEdit* m_filteredTargetsEdit = nullptr;
    QLineEdit* m_zonesEnabledEdit = nullptr;
};
