/*
 * Builds the tracker set-up page in code, sends the operator's edits to the radar through a client
 * pointer and shows what the radar reports. The constructor creates the widgets first, then binds
 * the zone rows and connects the slots by object name, so a widget's name, its registered base
 * name and its slot must agree. Edits travel from slot to client, with the zone slots all meeting
 * in SendZone. Reports travel the other way through the Update methods, which write the read-only
 * fields and then move the controls only while the matching refresh flag is set. The controls are
 * moved silently, so a report is not echoed to the radar as a new request.
 */
#include "tracking/tTabTracking.h"

#include "fieldwidgets/ConnectByName.h"
#include "fieldwidgets/SilentSetters.h"
#include "tracking/PageWidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

using namespace Vesmar::RadarSDK;
using namespace PageWidgets;

namespace {

const char* const kZoneSendTip = "Send zone-setup to radar. Automatic if 'auto Send' is enabled";
const char* const kInputRangeTip = "Minimum Input/Spoke Range";

// Tenths, rounded to the nearest with halves away from zero.
uint32_t Tenths(double value)
{
    // Rounding matters because a plain cast drops the fraction: 1234.56 m becomes 12345.6, which
    // rounds to 12346 but would be cut to 12345. The spin boxes that feed this have a minimum of
    // 0, so no negative value reaches the unsigned cast.
    return static_cast<uint32_t>(std::lround(value * 10.0));
}

QString Decimal(uint32_t value)
{
    return QString::number(value);
}

// The slider "slider<Base>_<n>" beside the spin box "spin<Base>_<n>".
QSlider* Partner(const QWidget* spin)
{
    // mid(4) drops the four letters of "spin": "spinTZWidth_2" leaves "TZWidth_2", which gives
    // "sliderTZWidth_2". The search covers the children of the spin box's parent, so both widgets
    // must sit in the same group box. With no match the result is null.
    return spin->parentWidget()->findChild<QSlider*>(QStringLiteral("slider") + spin->objectName().mid(4));
}

} // namespace

// Each base name must equal the name BuildZone gives the widget, less its row suffix such as "_1".
// The last argument is 0 for the read-only fields and 1 for the button and the controls; each name
// registered with 1 has a slot named after it without the widget prefix, as pushTZSend has
// TZSend_clicked.
tTabTracking::tZoneGroup::tZoneGroup(iFieldRegister& reg)
{
    reg.Register(QStringLiteral("pushTZSend"), &pushTZSend, 1);
    reg.Register(QStringLiteral("editTZAutoAcquire"), &editTZAutoAcquire, 0);
    reg.Register(QStringLiteral("checkTZAutoAcquire"), &checkTZAutoAcquire, 1);
    reg.Register(QStringLiteral("editTZAlarmsEnable"), &editTZAlarmsEnable, 0);
    reg.Register(QStringLiteral("checkTZAlarmsEnable"), &checkTZAlarmsEnable, 1);
    reg.Register(QStringLiteral("editTZAlarmTypes"), &editTZAlarmTypes, 0);
    reg.Register(QStringLiteral("comboTZAlarmTypes"), &comboTZAlarmTypes, 1);
    reg.Register(QStringLiteral("editTZRangeStart"), &editTZRangeStart, 0);
    reg.Register(QStringLiteral("spinTZRangeStart"), &spinTZRangeStart, 1);
    reg.Register(QStringLiteral("editTZRangeEnd"), &editTZRangeEnd, 0);
    reg.Register(QStringLiteral("spinTZRangeEnd"), &spinTZRangeEnd, 1);
    reg.Register(QStringLiteral("editTZBearingTypes"), &editTZBearingTypes, 0);
    reg.Register(QStringLiteral("comboTZBearingTypes"), &comboTZBearingTypes, 1);
    reg.Register(QStringLiteral("editTZBearing"), &editTZBearing, 0);
    reg.Register(QStringLiteral("spinTZBearing"), &spinTZBearing, 1);
    reg.Register(QStringLiteral("editTZWidth"), &editTZWidth, 0);
    reg.Register(QStringLiteral("spinTZWidth"), &spinTZWidth, 1);
}

tTabTracking::tTabTracking(QObject* parent, QWidget* page) : QObject(parent), m_page(page)
{
    // The widgets must exist before anything looks them up by name, so the page is built first.
    // The pairing below comes last because it takes its spin boxes from the bound zone records.
    BuildPage();
    m_zones.Bind(m_page, this);
    ConnectByName(true, this, m_page);
    // The row pairs are not named for ConnectByName: tie them here, so a
    // dragged slider reaches the radar through its spin box.
    for (int i = 0; i < m_zones.RowCount(); ++i) {
        const tZoneGroup& row = m_zones.Record(i);
        for (QSpinBox* spin : {row.spinTZRangeStart.Typed(), row.spinTZRangeEnd.Typed()})
            PairWithSlider(spin, Partner(spin));
        for (QDoubleSpinBox* spin : {row.spinTZBearing.Typed(), row.spinTZWidth.Typed()})
            PairWithSlider(spin, Partner(spin));
    }
}

tTabTracking::~tTabTracking()
{
    // The disconnection works on the page's widgets, so the page must still exist when this object
    // is destroyed.
    ConnectByName(false, this, m_page);
    m_zones.Clear();
}

// ---------------------------------------------------------------- page

void tTabTracking::BuildPage()
{
    // The page holds more than a small window shows: it scrolls rather than
    // squeezing the zone rows.
    auto* scroll = new QScrollArea(m_page);
    scroll->setObjectName(QStringLiteral("scrollTracking"));
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the contents widen and grow with the viewport; without it they would keep their own
    // size however large the window is.
    scroll->setWidgetResizable(true);
    auto* p = new QWidget(scroll);
    p->setObjectName(QStringLiteral("widgetTrackingContents"));

    QGroupBox* query = Group(p, QStringLiteral("groupTrackingQuery"), QStringLiteral("Query"));
    auto* queryLayout = new QVBoxLayout(query);
    queryLayout->addWidget(Push(query, QStringLiteral("pushQueryAll"), QStringLiteral("All")));
    queryLayout->addWidget(Push(query, QStringLiteral("pushQuerySetup"), QStringLiteral("Setup")));
    queryLayout->addWidget(Push(query, QStringLiteral("pushQueryInstall"), QStringLiteral("Install")));
    queryLayout->addWidget(Push(query, QStringLiteral("pushUpdateManual"), QStringLiteral("Update"),
                                QStringLiteral("Update manual control settings from radar settings")));

    QGroupBox* send = Group(p, QStringLiteral("groupTrackingSend"), QStringLiteral("Send"));
    auto* sendLayout = new QVBoxLayout(send);
    // No slot listens to this box: AutoSend() reads its state at the moment of each edit. A new
    // connection leaves it as the operator set it.
    m_autoSend = Check(send, QStringLiteral("_checkAutoSend"), QStringLiteral("auto Send"));
    m_autoSend->setChecked(true);
    sendLayout->addWidget(m_autoSend);
    // Takes up the spare height, so the check box stays at the top of its group.
    sendLayout->addStretch();

    QGroupBox* danger = Group(p, QStringLiteral("groupTrackingDangerous"), QStringLiteral("Dangerous"));
    auto* dangerGrid = new QGridLayout(danger);
    // The spin box and its slider are given the same limits, so either can reach every distance
    // the other can.
    m_dzDistance = Spin(danger, QStringLiteral("spinDZDistance"), 0, kDangerDistanceMax_m, QStringLiteral(" m"));
    m_dzDistanceEdit = ReadOnly(danger, QStringLiteral("editDZDistance"));
    AddRow(dangerGrid, 0, Label(danger, QStringLiteral("labelDZDistance"), QStringLiteral("Distance")), m_dzDistance,
           Slider(danger, QStringLiteral("sliderDZDistance"), 0, kDangerDistanceMax_m), m_dzDistanceEdit);
    m_dzTime = Spin(danger, QStringLiteral("spinDZTime"), 0, kDangerTimeMax_s, QStringLiteral(" secs"));
    m_dzTimeEdit = ReadOnly(danger, QStringLiteral("editDZTime"));
    AddRow(dangerGrid, 1, Label(danger, QStringLiteral("labelDZTime"), QStringLiteral("Time")), m_dzTime,
           Slider(danger, QStringLiteral("sliderDZTime"), 0, kDangerTimeMax_s), m_dzTimeEdit);
    dangerGrid->addWidget(Push(danger, QStringLiteral("pushDZSend"), QStringLiteral("Send"),
                               QStringLiteral("Send alarm-setup to radar. Automatic if 'auto Send' is enabled")),
                          2, 1);

    QGroupBox* misc = Group(p, QStringLiteral("groupTrackingMiscellaneous"), QStringLiteral("Miscellaneous"));
    auto* miscGrid = new QGridLayout(misc);
    m_filteredTargets = Check(misc, QStringLiteral("checkFilteredTargets"));
    m_filteredTargetsEdit = ReadOnly(misc, QStringLiteral("editFilteredTargets"));
    AddRow(miscGrid, 0, Label(misc, QStringLiteral("labelFilteredTargets"), QStringLiteral("Filtered Targets")),
           m_filteredTargets, nullptr, m_filteredTargetsEdit);
    m_zonesEnabled = Check(misc, QStringLiteral("checkZonesEnabled"));
    m_zonesEnabledEdit = ReadOnly(misc, QStringLiteral("editZonesEnabled"));
    AddRow(miscGrid, 1, Label(misc, QStringLiteral("labelZonesEnabled"), QStringLiteral("Zones Enabled")),
           m_zonesEnabled, nullptr, m_zonesEnabledEdit);
    miscGrid->setRowStretch(2, 1);

    QGroupBox* install = Group(p, QStringLiteral("groupTrackingInstallation"), QStringLiteral("Installation"));
    auto* installGrid = new QGridLayout(install);
    // The upper limit of 200000 m is only a starting value: UpdateFeature replaces it, here and
    // for the maximum range, once the radar reports its own limit.
    m_minRange = DoubleSpin(install, QStringLiteral("spinInstallMinRange"), 0.0, 200000.0, 1000.0, QStringLiteral(" m"));
    m_minRangeEdit = ReadOnly(install, QStringLiteral("editInstallMinRange"));
    AddRow(installGrid, 0,
           Label(install, QStringLiteral("labelInstallMinRange"), QStringLiteral("Min Input Range"),
                 QString::fromLatin1(kInputRangeTip)),
           m_minRange, Slider(install, QStringLiteral("sliderInstallMinRange"), 0, 100000), m_minRangeEdit);
    m_maxRange = DoubleSpin(install, QStringLiteral("spinInstallMaxRange"), 0.0, 200000.0, 1000.0, QStringLiteral(" m"));
    m_maxRangeEdit = ReadOnly(install, QStringLiteral("editInstallMaxRange"));
    AddRow(installGrid, 1,
           Label(install, QStringLiteral("labelInstallMaxRange"), QStringLiteral("Max Input Range"),
                 QString::fromLatin1(kInputRangeTip)),
           m_maxRange, Slider(install, QStringLiteral("sliderInstallMaxRange"), 0, 100000), m_maxRangeEdit);
    // The order of the entries matters: index 0 is sent as no adjustment and any other index as
    // the antenna offset, while UpdateInstall selects index 0 or 1 from the reported flag.
    m_adjustments = Combo(install, QStringLiteral("comboInstallAdjustments"),
                          {QStringLiteral("None"), QStringLiteral("Antenna Offset")});
    m_adjustmentsEdit = ReadOnly(install, QStringLiteral("editInstallAdjustments"));
    AddRow(installGrid, 2,
           Label(install, QStringLiteral("labelInstallAdjustments"), QStringLiteral("Target Adjustments")),
           m_adjustments, nullptr, m_adjustmentsEdit);

    // The three inner layouts are made without a parent; the contents layout takes them over when
    // they are added to it below.
    auto* top = new QHBoxLayout;
    top->addWidget(query);
    top->addWidget(send);
    // The stretch factor gives this group the spare width of the row, which its sliders can use.
    top->addWidget(danger, 1);
    top->addWidget(misc);
    auto* zones = new QHBoxLayout;
    zones->addWidget(BuildZone(p, 1));
    zones->addWidget(BuildZone(p, 2));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(install);
    bottom->addStretch();

    // The contents get their layout before they are handed to the scroll area: QScrollArea does
    // not show a widget whose layout is set only afterwards.
    auto* contents = new QVBoxLayout(p);
    contents->setContentsMargins(0, 0, 0, 0);
    contents->addLayout(top);
    contents->addLayout(zones);
    contents->addLayout(bottom);
    contents->addStretch();
    scroll->setWidget(p);

    // The form gives the page an empty vertical layout; a page without one
    // (a test's bare widget) gets one here.
    auto* column = qobject_cast<QBoxLayout*>(m_page->layout());
    // The page must carry a box layout or none at all, since Qt does not install a second layout
    // on a widget that already has one.
    if (!column)
        column = new QVBoxLayout(m_page);
    column->addWidget(scroll);
}

// Builds the controls of one zone, counting rows from 1. The number in the title is one less than
// the suffix of the names: row 2 makes "spinTZWidth_2" under the title "Zone 1", in step with the
// zero-based index that SendZone passes to the radar.
QWidget* tTabTracking::BuildZone(QWidget* parent, int row)
{
    const QString n = QStringLiteral("_%1").arg(row);
    QGroupBox* g = Group(parent, QStringLiteral("groupTrackingZone") + n, QStringLiteral("Zone %1").arg(row - 1));
    auto* grid = new QGridLayout(g);
    auto name = [&](const char* base) { return QString::fromLatin1(base) + n; };
    auto caption = [&](const char* base, const char* text) {
        return Label(g, name(base), QString::fromLatin1(text));
    };

    AddRow(grid, 0, caption("labelTZAutoAcquire", "Auto Acquire"), Check(g, name("checkTZAutoAcquire")), nullptr,
           ReadOnly(g, name("editTZAutoAcquire")));
    AddRow(grid, 1, caption("labelTZAlarmsEnable", "Enable Alarms"), Check(g, name("checkTZAlarmsEnable")), nullptr,
           ReadOnly(g, name("editTZAlarmsEnable")));
    // SendZone sends the index of the chosen entry as the alarm type, so Entry is 0, Exit 1 and
    // Both 2. Reordering the entries would change what the radar is told.
    AddRow(grid, 2, caption("labelTZAlarmTypes", "Alarm Types"),
           Combo(g, name("comboTZAlarmTypes"), {QStringLiteral("Entry"), QStringLiteral("Exit"), QStringLiteral("Both")}),
           nullptr, ReadOnly(g, name("editTZAlarmTypes")));
    AddRow(grid, 3, caption("labelTZRangeStart", "Range Start"),
           Spin(g, name("spinTZRangeStart"), 0, 100000, QStringLiteral(" m")),
           Slider(g, name("sliderTZRangeStart"), 0, 100000), ReadOnly(g, name("editTZRangeStart")));
    AddRow(grid, 4, caption("labelTZRangeEnd", "Range End"),
           Spin(g, name("spinTZRangeEnd"), 0, 100000, QStringLiteral(" m")),
           Slider(g, name("sliderTZRangeEnd"), 0, 100000), ReadOnly(g, name("editTZRangeEnd")));
    // Here too the index is the value sent: Vessel is 0 and North is 1.
    AddRow(grid, 5, caption("labelTZBearingTypes", "Bearing Type"),
           Combo(g, name("comboTZBearingTypes"), {QStringLiteral("Vessel"), QStringLiteral("North")}), nullptr,
           ReadOnly(g, name("editTZBearingTypes")));
    // A slider holds whole numbers only, so its 0 to 360 gives whole degrees; tenths are set in
    // the spin box.
    AddRow(grid, 6, caption("labelTZBearing", "Bearing"),
           DoubleSpin(g, name("spinTZBearing"), 0.0, 360.0, 0.1, QStringLiteral(" deg")),
           Slider(g, name("sliderTZBearing"), 0, 360), ReadOnly(g, name("editTZBearing")));
    AddRow(grid, 7, caption("labelTZWidth", "Width"),
           DoubleSpin(g, name("spinTZWidth"), 0.0, 360.0, 0.1, QStringLiteral(" deg")),
           Slider(g, name("sliderTZWidth"), 0, 360), ReadOnly(g, name("editTZWidth")));
    grid->addWidget(Push(g, name("pushTZSend"), QStringLiteral("Send"), QString::fromLatin1(kZoneSendTip)), 8, 1);
    return g;
}

// ---------------------------------------------------------------- connection

void tTabTracking::SetAllRefreshPending()
{
    // Each flag is cleared by the Update method of its own kind of report, so the kinds may arrive
    // in any order. A new kind of report with controls to move needs its flag set here as well.
    m_refreshAlarmSetup = true;
    m_refreshZones = true;
    m_refreshZonesEnabled = true;
    m_refreshFilteredTargets = true;
    m_refreshInstall = true;
}

// Keeps the pointer without owning it. All flags are set so that the controls take over this
// radar's settings instead of keeping those of the previous connection. A null client leaves the
// page disabled.
void tTabTracking::OnConnected(tTargetTrackingClient* client)
{
    m_client = client;
    SetAllRefreshPending();
    m_page->setEnabled(client != nullptr);
}

void tTabTracking::OnDisconnected()
{
    m_page->setEnabled(false);
    // From here on the slots find no client and send nothing, so the pointer is not used after the
    // connection has ended.
    m_client = nullptr;
}

// Checking the box sends nothing by itself. A zone edit made while it was off goes out with the
// next edit of that zone, because SendZone sends the whole row; a dangerous-target limit travels
// alone and waits for its own next change or for Send.
bool tTabTracking::AutoSend() const
{
    return m_autoSend->isChecked();
}

// ---------------------------------------------------------------- buttons

void tTabTracking::QueryAll_clicked(bool)
{
    // A query leaves the refresh flags as they are: once the controls have been filled, the
    // answers change only the read-only fields and the operator's unsent edits stay.
    // UpdateManual_clicked is the way to overwrite them.
    if (m_client)
        m_client->QueryAll();
}

void tTabTracking::QuerySetup_clicked(bool)
{
    if (m_client)
        m_client->QueryAlarmSetup();
}

void tTabTracking::QueryInstall_clicked(bool)
{
    if (m_client)
        m_client->QueryInstall();
}

void tTabTracking::UpdateManual_clicked(bool)
{
    // The flags are set before the query goes out, so that its answers already find them set. This
    // happens without a client too, and the next report of each kind then moves the controls.
    SetAllRefreshPending();
    emit RefreshRequested();
    if (m_client)
        m_client->QueryAll();
}

// ---------------------------------------------------------------- dangerous targets

void tTabTracking::DZSend_clicked(bool)
{
    if (!m_client)
        return;
    // The two limits are separate requests. The button sends both, whether or not "auto Send" is
    // checked.
    m_client->SetDangerDistance(uint32_t(m_dzDistance->value()));
    m_client->SetDangerTime(uint32_t(m_dzTime->value()));
}

void tTabTracking::DZDistance_valueChanged(int value)
{
    if (m_client && AutoSend())
        m_client->SetDangerDistance(uint32_t(value));
}

void tTabTracking::DZTime_valueChanged(int value)
{
    if (m_client && AutoSend())
        m_client->SetDangerTime(uint32_t(value));
}

// ---------------------------------------------------------------- zones

void tTabTracking::SendZone(int index, bool force)
{
    // Guards the record lookup below and also keeps the index within the rows that exist before it
    // is narrowed to eight bits.
    if (index < 0 || index >= m_zones.RowCount())
        return;
    const tZoneGroup& row = m_zones.Record(index);
    // The braces zero the whole structure, so a field not set below goes out as 0 and not as a
    // leftover value.
    tTTrackingZone zone{};
    zone.autoAcquire = row.checkTZAutoAcquire->isChecked() ? 1 : 0;
    zone.alarmsEnabled = row.checkTZAlarmsEnable->isChecked() ? 1 : 0;
    zone.alarmTypes = uint8_t(row.comboTZAlarmTypes->currentIndex());
    zone.bearingType = uint8_t(row.comboTZBearingTypes->currentIndex());
    zone.rangeStart_m = uint32_t(row.spinTZRangeStart->value());
    zone.rangeEnd_m = uint32_t(row.spinTZRangeEnd->value());
    // Angles travel in tenths of a degree: 45.5 becomes 455. The largest setting, 360, becomes
    // 3600 and fits easily into 16 bits.
    zone.bearing_ddeg = uint16_t(row.spinTZBearing->value() * 10.0);
    zone.width_ddeg = uint16_t(row.spinTZWidth->value() * 10.0);
    // The forced path belongs to the Send button; edits pass false and depend on "auto Send".
    if (m_client && (force || AutoSend()))
        m_client->SetTrackingZone(uint8_t(index), zone);
}

void tTabTracking::TZSend_clicked(int index, bool)
{
    SendZone(index, true);
}

// Like the other zone slots, this one ignores the new value it is given. The control already holds
// it when the signal arrives, and SendZone reads the complete row because the radar takes a zone
// as a whole.
void tTabTracking::TZAutoAcquire_clicked(int index, bool)
{
    SendZone(index, false);
}

void tTabTracking::TZAlarmsEnable_clicked(int index, bool)
{
    SendZone(index, false);
}

// The activated signal comes only from the operator's choice, and also when the current entry is
// chosen again, which sends the zone once more.
void tTabTracking::TZAlarmTypes_activated(int index, int)
{
    SendZone(index, false);
}

void tTabTracking::TZRangeStart_valueChanged(int index, int)
{
    SendZone(index, false);
}

void tTabTracking::TZRangeEnd_valueChanged(int index, int)
{
    SendZone(index, false);
}

void tTabTracking::TZBearingTypes_activated(int index, int)
{
    SendZone(index, false);
}

void tTabTracking::TZBearing_valueChanged(int index, double)
{
    SendZone(index, false);
}

void tTabTracking::TZWidth_valueChanged(int index, double)
{
    SendZone(index, false);
}

// ---------------------------------------------------------------- other controls

void tTabTracking::FilteredTargets_clicked(bool checked)
{
    // Sent at once whatever "auto Send" says, as are the zones switch and the installation
    // settings: their groups have no Send button.
    if (m_client)
        m_client->SetFilteredTargetsEnable(checked);
}

void tTabTracking::ZonesEnabled_clicked(bool checked)
{
    if (m_client)
        m_client->SetTrackingZonesEnabled(checked);
}

void tTabTracking::InstallMinRange_valueChanged(double metres)
{
    if (m_client)
        m_client->SetMinInputRange_dm(Tenths(metres));
}

void tTabTracking::InstallMaxRange_valueChanged(double metres)
{
    if (m_client)
        m_client->SetMaxInputRange_dm(Tenths(metres));
}

void tTabTracking::InstallAdjustments_currentIndexChanged(int index)
{
    // The request replaces the adjustments as a whole: "None" sends a default-constructed value,
    // not a change to what the radar last reported.
    if (m_client)
        m_client->SetTargetAdjustments(
            index != 0 ? tTTargetAdjustments(ETTAdjustmentAntennaOffset) : tTTargetAdjustments());
}

// ---------------------------------------------------------------- reports

void tTabTracking::UpdateAlarmSetup(const tTTAlarmSetup& setup)
{
    m_dzDistanceEdit->setText(Decimal(setup.dangerDistance_m));
    m_dzTimeEdit->setText(Decimal(setup.dangerTime_s));
    if (!m_refreshAlarmSetup)
        return;
    // One report uses up the request to refresh. Later ones stop at the return above, so they
    // cannot overwrite a limit the operator is editing.
    m_refreshAlarmSetup = false;
    SetSpinValue(m_dzDistance, int(setup.dangerDistance_m));
    SetSpinValue(m_dzTime, int(setup.dangerTime_s));
}

void tTabTracking::UpdateTrackingZones(const QVector<tTTrackingZone>& zones)
{
    // Report and page may differ in length: surplus zones are ignored, and a row without a zone in
    // the report keeps what it shows.
    const int rows = std::min(zones.size(), m_zones.RowCount());
    for (int i = 0; i < rows; ++i) {
        const tTTrackingZone& z = zones[i];
        const tZoneGroup& row = m_zones.Record(i);
        row.editTZAutoAcquire->setText(Decimal(z.autoAcquire));
        row.editTZAlarmsEnable->setText(Decimal(z.alarmsEnabled));
        row.editTZAlarmTypes->setText(Decimal(z.alarmTypes));
        row.editTZRangeStart->setText(Decimal(z.rangeStart_m));
        row.editTZRangeEnd->setText(Decimal(z.rangeEnd_m));
        row.editTZBearingTypes->setText(QString::fromLatin1(EnumCName(eBearingReference(z.bearingType))));
        // The read-only fields show bearing and width in tenths as reported, so 455 stands here
        // beside 45.5 in the spin box.
        row.editTZBearing->setText(Decimal(z.bearing_ddeg));
        row.editTZWidth->setText(Decimal(z.width_ddeg));
        if (!m_refreshZones)
            continue;
        // These setters must stay silent. With signals on, the first changed spin box would call
        // SendZone while the rest of the row still held old values, and that mixture would go to
        // the radar.
        SetCheckedSilently(row.checkTZAutoAcquire.Typed(), z.autoAcquire != 0);
        SetCheckedSilently(row.checkTZAlarmsEnable.Typed(), z.alarmsEnabled != 0);
        SetComboIndexSilently(row.comboTZAlarmTypes.Typed(), z.alarmTypes);
        SetSpinValue(row.spinTZRangeStart.Typed(), int(z.rangeStart_m));
        SetSpinValue(row.spinTZRangeEnd.Typed(), int(z.rangeEnd_m));
        SetComboIndexSilently(row.comboTZBearingTypes.Typed(), z.bearingType);
        SetSpinValue(row.spinTZBearing.Typed(), z.bearing_ddeg / 10.0);
        SetSpinValue(row.spinTZWidth.Typed(), z.width_ddeg / 10.0);
    }
    // Cleared only after the loop, because every row has to see the flag; clearing it inside would
    // leave the second zone's controls unfilled.
    m_refreshZones = false;
}

void tTabTracking::UpdateTrackingZonesEnabled(unsigned enabled)
{
    // Any non-zero value counts as on and is shown as 1.
    m_zonesEnabledEdit->setText(Decimal(enabled ? 1 : 0));
    if (!m_refreshZonesEnabled)
        return;
    m_refreshZonesEnabled = false;
    SetCheckedSilently(m_zonesEnabled, enabled != 0);
}

void tTabTracking::UpdateFilteredTargetsEnabled(unsigned enabled)
{
    m_filteredTargetsEdit->setText(Decimal(enabled ? 1 : 0));
    // Like the zones switch: moved by the first report after a connection or
    // Update, so it never reads off while the radar's output is on.
    if (!m_refreshFilteredTargets)
        return;
    m_refreshFilteredTargets = false;
    SetCheckedSilently(m_filteredTargets, enabled != 0);
}

void tTabTracking::UpdateInstall(const tTTStateInstall& install)
{
    // Turns the flag into 0 or 1, which serves both as the number shown and as the index in the
    // adjustments list. Other bits in the report are not shown.
    const int antennaOffset = install.targetAdjustments & ETTAdjustmentAntennaOffset ? 1 : 0;
    // Ranges are reported in decimetres: 12345 becomes 1234.5 m, and one decimal is enough to show
    // it exactly.
    const double minRange_m = install.minInputRange_dm / 10.0;
    const double maxRange_m = install.maxInputRange_dm / 10.0;
    m_adjustmentsEdit->setText(Decimal(uint32_t(antennaOffset)));
    m_minRangeEdit->setText(QString::number(minRange_m, 'f', 1));
    m_maxRangeEdit->setText(QString::number(maxRange_m, 'f', 1));
    if (!m_refreshInstall)
        return;
    m_refreshInstall = false;
    SetComboIndexSilently(m_adjustments, antennaOffset);
    // A spin box cannot go beyond its current limits, so a larger reported range is held at the
    // maximum here while the read-only field shows it in full.
    SetSpinValue(m_minRange, minRange_m);
    SetSpinValue(m_maxRange, maxRange_m);
}

void tTabTracking::UpdateFeature(const tFeatureManager* manager, eFeature code)
{
    // Without a client or a manager the limits stay as they were last set.
    if (!m_client || !manager)
        return;
    // Only the two input range features concern this page; any other code ends at the null check
    // below.
    QDoubleSpinBox* spin = code == EFeatureTTMinInputRange   ? m_minRange
                           : code == EFeatureTTMaxInputRange ? m_maxRange
                                                             : nullptr;
    if (!spin)
        return;
    // The feature's value is the upper limit for the spin box: 500000 gives 0 to 50000 m. Its
    // state decides below whether the box can be edited at all.
    const tFeature feature = manager->GetFeature(code);
    {
        // A report never sends: a value clamped by the new range stays local.
        const QSignalBlocker blocker(spin);
        // The limits come in decimetres, as the requests take them.
        spin->setRange(0.0, feature.value32 / 10.0);
    }
    spin->setEnabled(feature.state == EFeatureActive);
}
