/*
 * Shows the radar's two guard zones and sends the operator's changes to them. The text fields
 * follow each setup report, whereas the input widgets are filled only by the first report after
 * OnConnected, so later reports do not overwrite an edit in progress. Since the inputs may lag
 * behind the radar, m_Known keeps the current values of both zones, and a change to one field is
 * sent together with the known other three. Reports and edits alike also update the overlay table,
 * if there is one. The widgets belong to the main form, and zones are numbered 0 and 1.
 */
#include "tabs/tTabGuardZone.h"
#include "tabs/ComboItemText.h"

#include "fieldwidgets/ConnectByName.h"
#include "fieldwidgets/SilentSetters.h"
#include "ui_GUIDemo.h"

using namespace Vesmar::RadarSDK;

// The overlay table may be null, in which case the zones are not entered anywhere. It is not owned
// here and must outlive the tab.
tTabGuardZone::tTabGuardZone(Ui::GUIDemo* form, QObject* parent, QWidget* page, tZoneOverlayTable* overlays)
    : tTabBase(form, parent, page), m_Overlays(overlays)
{
    ConnectByName(true, this, m_page);
}

tTabGuardZone::~tTabGuardZone()
{
    ConnectByName(false, this, m_page);
}

// The lists must follow the member order of tZoneControls. Many neighbours have the same type, so
// two swapped entries would still compile and mix up, say, start and end. A number other than 0
// yields the second zone.
tTabGuardZone::tZoneControls tTabGuardZone::Zone(unsigned zone) const
{
    Ui::GUIDemo* f = m_form;
    if (zone == 0)
        return {f->checkGuard1Enabled, f->spinGuard1RangeStart, f->spinGuard1RangeEnd, f->spinGuard1Bearing,
                f->spinGuard1Width,    f->comboGuard1AlarmType, f->editGuard1Enabled,  f->editGuard1RangeStart,
                f->editGuard1RangeEnd, f->editGuard1Bearing,    f->editGuard1Width,    f->editGuard1AlarmType, f->editGuard1Type,
                f->editGuard1State};
    return {f->checkGuard2Enabled, f->spinGuard2RangeStart, f->spinGuard2RangeEnd, f->spinGuard2Bearing,
            f->spinGuard2Width,    f->comboGuard2AlarmType, f->editGuard2Enabled,  f->editGuard2RangeStart,
            f->editGuard2RangeEnd, f->editGuard2Bearing,    f->editGuard2Width,    f->editGuard2AlarmType, f->editGuard2Type,
            f->editGuard2State};
}

QString tTabGuardZone::AlarmStateText(uint32_t state)
{
    switch (state) {
    case EGZAlarmActive: return QStringLiteral("Active");
    case EGZAlarmInactive: return QStringLiteral("Inactive");
    case EGZAlarmCancelled: return QStringLiteral("Canceled");
    default: return QStringLiteral("Unknown %0").arg(state);
    }
}

void tTabGuardZone::OnConnected(tImageClient* client)
{
    // The client has to be set first, because ApplyRangeLimits reads the limits through it. The
    // flag makes the next UpdateSetup fill the inputs once.
    SetClient(client);
    m_SetupRefresh = true;
    ApplyRangeLimits();
}

void tTabGuardZone::ApplyRangeLimits()
{
    if (!m_client)
        return;
    // A zone does not depend on the displayed range: bounding it by that
    // range would cut a zone short whenever the operator zooms in, and the
    // next edit would send the cut zone to the radar.
    const tFeature limits = m_client->GetFeatureManager().GetFeature(EFeatureInstrRangeLimits);
    // Without a usable limit the bounds stay as they are; a maximum of 0 would pin both range
    // boxes to 0.
    if (limits.state == EFeatureNotSupported || limits.range32.max == 0)
        return;
    // Tenths of a metre are rounded to the nearest metre: 185204 gives 18520 and 185206 gives
    // 18521.
    const int maxRange = int((limits.range32.max + 5) / 10);
    for (unsigned z = 0; z < 2; ++z) {
        const tZoneControls c = Zone(z);
        SetSpinRange(c.rangeStart, 0, maxRange);
        SetSpinRange(c.rangeEnd, 0, maxRange);
    }
}

// The limits can arrive or change after the connection, so the bounds are set again then.
void tTabGuardZone::UpdateFeature(eFeature feature)
{
    if (feature == EFeatureInstrRangeLimits)
        ApplyRangeLimits();
}

void tTabGuardZone::UpdateSetup(const tSetup& setup)
{
    m_form->editGuardSensitivity->setText(QString::number(setup.guardZoneSensitivity));
    for (unsigned z = 0; z < 2; ++z) {
        const tZoneControls c = Zone(z);
        const tGuardZoneSetup& zone = setup.guardZone[z];
        // Angles are reported in tenths of a degree but kept in whole degrees, the unit of the
        // spin boxes: 1234 is kept as 123, while the text field below shows 123.4.
        m_Known[z] = {zone.rangeStart_m, zone.rangeEnd_m, uint16_t(zone.bearing_ddeg / 10),
                      uint16_t(zone.width_ddeg / 10)};
        c.editEnabled->setText(QString::number(setup.guardZoneEnabled[z] ? 1 : 0));
        c.editRangeStart->setText(QString::number(zone.rangeStart_m));
        c.editRangeEnd->setText(QString::number(zone.rangeEnd_m));
        c.editBearing->setText(QString::number(zone.bearing_ddeg / 10.0, 'f', 1));
        c.editWidth->setText(QString::number(zone.width_ddeg / 10.0, 'f', 1));
        c.editAlarmType->setText(ComboItemTextOrNumber(c.alarmType, zone.alarmType));
        if (m_Overlays)
            SetGuardZoneOverlay(*m_Overlays, z, setup.guardZoneEnabled[z] != 0, zone.rangeStart_m, zone.rangeEnd_m,
                                zone.bearing_ddeg / 10u, zone.width_ddeg / 10u);
    }
    // The fields, m_Known and the overlays above follow each report; what comes below runs once
    // per connection.
    if (!m_SetupRefresh)
        return;
    m_SetupRefresh = false;
    SetSpinValue(m_form->spinGuardSensitivity, setup.guardZoneSensitivity);
    for (unsigned z = 0; z < 2; ++z) {
        const tZoneControls c = Zone(z);
        const tGuardZoneSetup& zone = setup.guardZone[z];
        SetCheckedSilently(c.enabled, setup.guardZoneEnabled[z] != 0);
        SetSpinValue(c.rangeStart, int(zone.rangeStart_m));
        SetSpinValue(c.rangeEnd, int(zone.rangeEnd_m));
        SetSpinValue(c.bearing, zone.bearing_ddeg / 10);
        SetSpinValue(c.width, zone.width_ddeg / 10);
        SetComboIndexSilently(c.alarmType, int(zone.alarmType));
    }
}

void tTabGuardZone::UpdateGuardZoneAlarm(unsigned zone, const tGuardZoneAlarm& alarm)
{
    // Kept because a cancel request has to name the type of the alarm, which SendCancel takes from
    // here.
    m_LastAlarmType[zone == 0 ? 0 : 1] = alarm.alarmType;
    // Both zones name their types with the first zone's items.
    const tZoneControls c = Zone(zone);
    c.editType->setText(ComboItemText(m_form->comboGuard1AlarmType, alarm.alarmType, QString()));
    c.editState->setText(AlarmStateText(alarm.alarmState));
}

// Sends a complete zone although one field changed. If the radar has 100 to 500 m at 90 degrees
// with width 30 and the operator sets the end to 800, the request carries 100, 800, 90 and 30.
void tTabGuardZone::SendGuardZone(unsigned zone, eZoneField field, int value)
{
    if (!m_client)
        return;
    const tZoneControls c = Zone(zone);
    // The spin boxes follow reports only once after a connection: the other
    // three values are the radar's, not what a spin box was last left at.
    tZoneValues& known = m_Known[zone];
    // Storing the new value before the request lets quick edits add up: a change of the end that
    // follows a change of the start carries the new start, even if no report came in between.
    switch (field) {
    case EStart: known.start = uint32_t(value); break;
    case EEnd: known.end = uint32_t(value); break;
    case EBearing: known.bearing = uint16_t(value); break;
    case EWidth: known.width = uint16_t(value); break;
    }
    const uint32_t start = known.start;
    const uint32_t end = known.end;
    const uint16_t bearing = known.bearing;
    const uint16_t width = known.width;
    m_client->SetGuardZoneSetup(uint8_t(zone), start, end, bearing, width);
    if (m_Overlays)
        SetGuardZoneOverlay(*m_Overlays, zone, c.enabled->isChecked(), start, end, bearing, width);
}

// The index itself is sent as the type, so the items of the box must stand in the order of
// eGZAlarmType. An index of -1 means that nothing is selected.
void tTabGuardZone::SendAlarmType(unsigned zone, int index)
{
    if (m_client && index >= 0)
        m_client->SetGuardZoneAlarmSetup(uint8_t(zone), eGZAlarmType(index));
}

// Cancels the type last reported for this zone; until a first alarm report that is type 0.
void tTabGuardZone::SendCancel(unsigned zone)
{
    if (m_client)
        m_client->SetGuardZoneAlarmCancel(uint8_t(zone), eGZAlarmType(m_LastAlarmType[zone]));
}

// The slots count the zones from 1 and the requests from 0, so Guard1 is zone 0. The enable state
// has a request of its own and does not pass through SendGuardZone.
void tTabGuardZone::Guard1Enabled_clicked(bool checked) { if (m_client) m_client->SetGuardZoneEnable(0, checked); }
void tTabGuardZone::Guard1RangeStart_valueChanged(int v) { SendGuardZone(0, EStart, v); }
void tTabGuardZone::Guard1RangeEnd_valueChanged(int v) { SendGuardZone(0, EEnd, v); }
void tTabGuardZone::Guard1Bearing_valueChanged(int v) { SendGuardZone(0, EBearing, v); }
void tTabGuardZone::Guard1Width_valueChanged(int v) { SendGuardZone(0, EWidth, v); }
void tTabGuardZone::Guard1AlarmType_currentIndexChanged(int index) { SendAlarmType(0, index); }
void tTabGuardZone::Guard2Enabled_clicked(bool checked) { if (m_client) m_client->SetGuardZoneEnable(1, checked); }
void tTabGuardZone::Guard2RangeStart_valueChanged(int v) { SendGuardZone(1, EStart, v); }
void tTabGuardZone::Guard2RangeEnd_valueChanged(int v) { SendGuardZone(1, EEnd, v); }
void tTabGuardZone::Guard2Bearing_valueChanged(int v) { SendGuardZone(1, EBearing, v); }
void tTabGuardZone::Guard2Width_valueChanged(int v) { SendGuardZone(1, EWidth, v); }
void tTabGuardZone::Guard2AlarmType_currentIndexChanged(int index) { SendAlarmType(1, index); }
// The sensitivity is common to both zones, so the request names none.
void tTabGuardZone::GuardSensitivity_valueChanged(int value) { if (m_client) m_client->SetGuardZoneSensitivity(uint8_t(value)); }
void tTabGuardZone::Guard1Cancel_clicked(bool) { SendCancel(0); }
void tTabGuardZone::Guard2Cancel_clicked(bool) { SendCancel(1); }
