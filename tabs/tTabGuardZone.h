// The "Guard-Zones" page: the radar's two guard zones, their alarms and the
// common sensitivity. The tab also keeps the zones' entries of the zone
// overlay table, so the pictures shade what the radar has.
#pragma once

#include "pagebase/tTabBase.h"
#include "pagebase/tZoneOverlay.h"

#include <QRVClient/QRVClient.h>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

class tTabGuardZone : public tTabBase
{
    Q_OBJECT
public:
    tTabGuardZone(Ui::GUIDemo* form, QObject* parent, QWidget* page, tZoneOverlayTable* overlays);
    ~tTabGuardZone() override;

    void OnConnected(Vesmar::RadarSDK::tImageClient* client);

    void UpdateSetup(const Vesmar::RadarSDK::tSetup& setup);
    void UpdateFeature(Vesmar::RadarSDK::eFeature feature);
    void UpdateGuardZoneAlarm(unsigned zone, const Vesmar::RadarSDK::tGuardZoneAlarm& alarm);

    // "Active", "Inactive", "Canceled" or "Unknown <n>".
    static QString AlarmStateText(uint32_t state);

private slots:
    void Guard1Enabled_clicked(bool checked);
    void Guard1RangeStart_valueChanged(int);
    void Guard1RangeEnd_valueChanged(int);
    void Guard1Bearing_valueChanged(int);
    void Guard1Width_valueChanged(int);
    void Guard1AlarmType_currentIndexChanged(int index);
    void Guard2Enabled_clicked(bool checked);
    void Guard2RangeStart_valueChanged(int);
    void Guard2RangeEnd_valueChanged(int);
    void Guard2Bearing_valueChanged(int);
    void Guard2Width_valueChanged(int);
    void Guard2AlarmType_currentIndexChanged(int index);
    void GuardSensitivity_valueChanged(int value);
    void Guard1Cancel_clicked(bool);
    void Guard2Cancel_clicked(bool);

private:
    // The widgets of one zone.
    struct tZoneControls
    {
        QCheckBox* enabled;
        QSpinBox* rangeStart;
        QSpinBox* rangeEnd;
        QSpinBox* bearing;
        QSpinBox* width;
        QComboBox* alarmType;
        QLineEdit* editEnabled;
        QLineEdit* editRangeStart;
        QLineEdit* editRangeEnd;
        QLineEdit* editBearing;
        QLineEdit* editWidth;
        QLineEdit* editAlarmType;
        QLineEdit* editType;  // the alarm's
        QLineEdit* editState; // the alarm's
    };
    // A zone as the radar has it: its last report, or what was sent since.
    struct tZoneValues
    {
        uint32_t start = 0;
        uint32_t end = 0;
        uint16_t bearing = 0;
        uint16_t width = 0;
    };
    enum eZoneField { EStart, EEnd, EBearing, EWidth };

    tZoneControls Zone(unsigned zone) const;
    // Bounds the range spin boxes by the furthest range the radar accepts.
    void ApplyRangeLimits();
    // The zone with the one field the operator changed; the others as known.
    void SendGuardZone(unsigned zone, eZoneField field, int value);
    void SendAlarmType(unsigned zone, int index);
    void SendCancel(unsigned zone);

    bool m_SetupRefresh = false;
    uint32_t m_LastAlarmType[2] = {0, 0};
    tZoneValues m_Known[2];
    tZoneOverlayTable* m_Overlays;
};
