/*
 * Carries installation settings both ways between the radar and the form. Reports come in the
 * radar's units and refresh the read-only fields each time, while the spin boxes and the craft
 * mode move only on the first report of their kind after OnConnected. User edits run the other way
 * through the slots, which scale values back where needed and send nothing while no client is set.
 * Feature records set the choices, ranges and enabled state of some controls; the antenna type can
 * be selected by its report or by its feature record, in either order.
 */
#include "tabs/tTabInstallation.h"

#include "fieldwidgets/ConnectByName.h"
#include "fieldwidgets/SilentSetters.h"
#include "ui_GUIDemo.h"

#include <QSignalBlocker>

#include <cmath>

using namespace Vesmar::RadarSDK;

namespace {

// A spin box value in its radar unit, truncated toward zero. The spin boxes
// hold few decimals, so the product lies next to a whole number; the nudge
// keeps 65.526 m from becoming 65525 mm through binary rounding.
double Truncated(double value, double scale)
{
    // The nudge takes the sign of the value, so it points away from zero on both sides: -1.25 m at
    // scale 1000 gives -1250.000001 and truncates to -1250. It is far smaller than a unit, so a
    // real fraction is still cut off: 0.0019 m gives 1.
    return std::trunc(value * scale + std::copysign(1e-6, value));
}

} // namespace

tTabInstallation::tTabInstallation(Ui::GUIDemo* form, QObject* parent, QWidget* page) : tTabBase(form, parent, page)
{
    // There are no explicit connect calls: slots and widgets are paired by name, so renaming
    // either one affects the wiring.
    ConnectByName(true, this, m_page);
}

tTabInstallation::~tTabInstallation()
{
    ConnectByName(false, this, m_page);
}

void tTabInstallation::OnConnected(tImageClient* client)
{
    SetClient(client);
    // One flag for each kind of report, because each update method consumes only its own.
    m_AntennaRefresh = true;
    m_PositionRefresh = true;
    m_PulseRefresh = true;
    m_HSCraftRefresh = true;
}

void tTabInstallation::UpdateAntennaConfiguration(const tAntennaConfiguration& configuration)
{
    Ui::GUIDemo* f = m_form;
    f->editParkPosition->setText(QString::number(configuration.parkPosition_ddeg / 10.0, 'f', 1));
    // Stored even if the combo has no such entry yet: when the antenna feature fills the list
    // later, UpdateFeature selects this index.
    m_AntennaType = configuration.antennaType;
    // The reported type is an index into the list, not the number shown there. An empty combo has
    // count 0, so the field then reads "unknown".
    if (m_AntennaType < f->comboAntennaType->count()) {
        // Not silent: choosing the reported type is echoed to the radar.
        f->comboAntennaType->setCurrentIndex(m_AntennaType);
        f->editAntennaType->setText(f->comboAntennaType->itemText(m_AntennaType));
    } else {
        f->editAntennaType->setText(QStringLiteral("unknown"));
    }
    if (!m_AntennaRefresh)
        return;
    m_AntennaRefresh = false;
    // Integer division drops the tenths for the whole-degree spin box: 1234 shows as 123.4 in the
    // field and as 123 here.
    SetSpinValue(f->spinParkPosition, configuration.parkPosition_ddeg / 10);
}

void tTabInstallation::UpdatePositionConfiguration(const tPositionConfiguration& configuration)
{
    Ui::GUIDemo* f = m_form;
    const double height = configuration.antennaHeight_mm / 1000.0;
    const double bearing = configuration.zeroBearingOffset_ddeg / 10.0;
    const double x = configuration.antennaXOffset_mm / 1000.0;
    const double y = configuration.antennaYOffset_mm / 1000.0;
    f->editAntennaHeight->setText(QString::number(height, 'f', 3));
    f->editZeroBearing->setText(QString::number(bearing, 'f', 1));
    f->editAntennaXOffset->setText(QString::number(x, 'f', 3));
    f->editAntennaYOffset->setText(QString::number(y, 'f', 3));
    if (!m_PositionRefresh)
        return;
    m_PositionRefresh = false;
    SetSpinValue(f->spinAntennaHeight, height);
    SetSpinValue(f->spinZeroBearing, bearing);
    SetSpinValue(f->spinAntennaXOffset, x);
    SetSpinValue(f->spinAntennaYOffset, y);
}

void tTabInstallation::UpdatePulseConfiguration(const tPulseConfiguration& configuration)
{
    m_form->editZeroRange->setText(QString::number(configuration.zeroRangeOffset));
    if (!m_PulseRefresh)
        return;
    m_PulseRefresh = false;
    SetSpinValue(m_form->spinZeroRange, int(configuration.zeroRangeOffset));
}

void tTabInstallation::UpdateHSCraftConfiguration(const tHSCraftConfiguration& configuration)
{
    Ui::GUIDemo* f = m_form;
    const double rpm = configuration.rpmLimit_drpm / 10.0;
    f->editHSCraftMode->setText(QString::number(configuration.mode));
    f->editHSCraftRPM->setText(QString::number(rpm, 'f', 1));
    if (!m_HSCraftRefresh)
        return;
    m_HSCraftRefresh = false;
    // The mode number serves directly as the combo index and HSCraftMode_activated casts the index
    // back, so the entries must keep the order of eHSCraftMode.
    SetComboIndexSilently(f->comboHSCraftMode, configuration.mode);
    SetSpinValue(f->spinHSCraftRPM, rpm);
}

void tTabInstallation::UpdateFeature(eFeature feature)
{
    if (!m_client)
        return;
    const tFeature record = m_client->GetFeatureManager().GetFeature(feature);
    const bool enabled = record.state == EFeatureActive;
    Ui::GUIDemo* f = m_form;
    switch (feature) {
    case EFeatureAntennaTypes: {
        QComboBox* combo = f->comboAntennaType;
        {
            // Clearing and refilling the combo changes its current index, which would otherwise
            // send an antenna type the user never chose. The inner braces end the blocking once
            // the list is complete.
            const QSignalBlocker blocker(combo);
            combo->clear();
            // The radar's count is capped so that the loop stays inside the types array.
            const uint32_t count = std::min<uint32_t>(record.antennaTypes.count, kMaxAntennaTypes);
            for (uint32_t i = 0; i < count; ++i) {
                combo->addItem(QString::number(record.antennaTypes.types[i]), i);
                if (i == m_AntennaType) {
                    combo->setCurrentIndex(int(i));
                    f->editAntennaType->setText(combo->itemText(int(i)));
                }
            }
        }
        combo->setEnabled(combo->count() > 0);
        break;
    }
    case EFeatureZeroRange: {
        // Millimetres up to the radar's limit; the slider spans the same
        // range, so the pair always shows one value.
        SetSpinRange(f->spinZeroRange, 0, int(record.value32));
        f->spinZeroRange->setEnabled(enabled);
        break;
    }
    case EFeatureHSCraftRPM: {
        // Tenths of an rpm, as the request and the Features page read them.
        const QSignalBlocker blocker(f->spinHSCraftRPM);
        // A narrower range can clamp the current value and emit valueChanged, hence the blocker
        // above. Limits of 100 and 400 give 10.0 to 40.0 rpm.
        f->spinHSCraftRPM->setRange(record.range16.min / 10.0, record.range16.max / 10.0);
        f->spinHSCraftRPM->setEnabled(enabled);
        break;
    }
    default: break;
    }
}

void tTabInstallation::ParkPosition_valueChanged(int value) { if (m_client) m_client->SetParkPosition(uint16_t(value)); }

void tTabInstallation::AntennaHeight_valueChanged(double value)
{
    if (m_client)
        m_client->SetAntennaHeight(uint32_t(Truncated(value, 1000.0)));
}

// One request carries both offsets, so the slot for one axis passes its new value and reads the
// other from its spin box. An x of -1.25 m goes out as -1250 mm.
void tTabInstallation::SendOffsets(double x_m, double y_m)
{
    if (m_client)
        m_client->SetAntennaOffsets(int32_t(Truncated(x_m, 1000.0)), int32_t(Truncated(y_m, 1000.0)));
}

void tTabInstallation::AntennaXOffset_valueChanged(double value) { SendOffsets(value, m_form->spinAntennaYOffset->value()); }
void tTabInstallation::AntennaYOffset_valueChanged(double value) { SendOffsets(m_form->spinAntennaXOffset->value(), value); }
void tTabInstallation::ZeroRange_valueChanged(int value) { if (m_client) m_client->SetZeroRangeOffset(uint32_t(value)); }

void tTabInstallation::ZeroBearing_valueChanged(double value)
{
    if (m_client)
        m_client->SetZeroBearingOffset(uint16_t(Truncated(value, 10.0)));
}

// The refresh flags are not armed again here, so reports that follow do not move spin boxes
// already set since the connection.
void tTabInstallation::FactoryDefaults_clicked(bool) { if (m_client) m_client->SetToFactoryDefaults(); }

// Runs for selections made by code as well as by the user. Qt emits it only when the index really
// changes, so a report of the type already selected sends nothing; an index of -1 means no
// selection.
void tTabInstallation::AntennaType_currentIndexChanged(int index)
{
    if (m_client && index >= 0)
        m_client->SetAntennaType(uint8_t(index));
}

// Qt emits activated only for a user's choice, so setting the combo from a report cannot come back
// as a request.
void tTabInstallation::HSCraftMode_activated(int index)
{
    if (m_client && index >= 0)
        m_client->SetHighSpeedCraftMode(eHSCraftMode(index));
}

void tTabInstallation::HSCraftRPM_valueChanged(double value)
{
    if (m_client)
        m_client->SetHighSpeedCraftRPM(uint16_t(Truncated(value, 10.0)));
}
