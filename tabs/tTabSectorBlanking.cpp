/*
 * Edits up to six blanking sectors and mirrors them in the overlay table. A request carries a
 * whole sector, so when the user changes one part, the other angle comes from m_Known, which holds
 * the last reported or sent angles in degrees. Reports refresh m_Known, the check boxes, the
 * read-only fields and the overlays each time, but the spin boxes only once after a connection.
 * The blanking feature decides how many sector groups are enabled.
 */
#include "tabs/tTabSectorBlanking.h"

#include "fieldwidgets/ConnectByName.h"
#include "fieldwidgets/SilentSetters.h"
#include "ui_GUIDemo.h"

#include <cmath>

using namespace Vesmar::RadarSDK;

namespace {

// Whole units truncated toward zero, brought into 0..modulus-1; a negative
// value counts back from the top, so -10 becomes modulus - 10.
uint16_t Normalised(double units, int modulus)
{
    // Truncation comes first, so -0.5 becomes 0 and does not wrap to the top.
    const auto t = static_cast<long long>(std::trunc(units));
    const long long m = modulus;
    // With modulus 3600, -10 gives 3599 - 9 = 3590 and -3600 gives 3599 - 3599 = 0. The final
    // modulo brings positive values into range, so 3600 also becomes 0.
    const long long n = t < 0 ? (m - 1) - ((-t - 1) % m) : t;
    return uint16_t(n % m);
}

} // namespace

// The position in m_Sectors is the sector number used in requests, reports and overlays. Each row
// must follow the member order of tSectorControls: group, check box, start and end spin boxes,
// then start and end fields.
tTabSectorBlanking::tTabSectorBlanking(Ui::GUIDemo* form, QObject* parent, QWidget* page, tZoneOverlayTable* overlays)
    : tTabBase(form, parent, page),
      m_Sectors{{{form->groupSector0, form->checkSector0Enabled, form->spinSector0Start, form->spinSector0End,
                  form->editSector0Start, form->editSector0End},
                 {form->groupSector1, form->checkSector1Enabled, form->spinSector1Start, form->spinSector1End,
                  form->editSector1Start, form->editSector1End},
                 {form->groupSector2, form->checkSector2Enabled, form->spinSector2Start, form->spinSector2End,
                  form->editSector2Start, form->editSector2End},
                 {form->groupSector3, form->checkSector3Enabled, form->spinSector3Start, form->spinSector3End,
                  form->editSector3Start, form->editSector3End},
                 {form->groupSector4, form->checkSector4Enabled, form->spinSector4Start, form->spinSector4End,
                  form->editSector4Start, form->editSector4End},
                 {form->groupSector5, form->checkSector5Enabled, form->spinSector5Start, form->spinSector5End,
                  form->editSector5Start, form->editSector5End}}},
      m_Overlays(overlays)
{
    ConnectByName(true, this, m_page);
    m_page->setEnabled(false);
}

tTabSectorBlanking::~tTabSectorBlanking()
{
    ConnectByName(false, this, m_page);
}

// Requests use tenths of a degree and overlays whole degrees: 45.7 becomes 457 for the radar and
// 45 for the overlay.
uint16_t tTabSectorBlanking::AngleTenths(double degrees) { return Normalised(degrees * 10.0, 3600); }
uint16_t tTabSectorBlanking::AngleDegrees(double degrees) { return Normalised(degrees, 360); }

void tTabSectorBlanking::OnConnected(tImageClient* client)
{
    // The client must be set first, because ApplySectorFeature reads the feature through it.
    SetClient(client);
    m_BlankingRefresh = client != nullptr;
    ApplySectorFeature();
}

// Leaves m_Known and the overlays as they were; the next report overwrites them.
void tTabSectorBlanking::OnDisconnected()
{
    ClearClient();
    m_BlankingRefresh = false;
}

void tTabSectorBlanking::ApplySectorFeature()
{
    // Without a client the record stays zeroed, and a value8 of 0 is greater than no index, so all
    // groups are disabled.
    tFeature feature{};
    if (m_client)
        feature = m_client->GetFeatureManager().GetFeature(EFeatureBlankSectors);
    // Here value8 is the number of usable sectors: 2 enables groups 0 and 1.
    for (int k = 0; k < kSectorCount; ++k)
        m_Sectors[k].group->setEnabled(feature.state == EFeatureActive && feature.value8 > k);
}

void tTabSectorBlanking::UpdateFeature(eFeature feature)
{
    if (m_client && feature == EFeatureBlankSectors)
        ApplySectorFeature();
}

void tTabSectorBlanking::UpdateBlankingConfiguration(const QVector<tBlankingSector>& sectors)
{
    // An empty report returns before the refresh flag is cleared, so the next one with sectors can
    // still move the spin boxes.
    if (sectors.isEmpty())
        return;
    for (int k = 0; k < sectors.size() && k < kSectorCount; ++k) {
        const tBlankingSector& sector = sectors[k];
        const tSectorControls& c = m_Sectors[k];
        const double start = sector.start_ddeg / 10.0;
        const double end = sector.end_ddeg / 10.0;
        // Kept up to date on every report, even when the spin boxes no longer follow.
        m_Known[size_t(k)] = {start, end};
        // setChecked emits toggled, not clicked: no request follows.
        c.enabled->setChecked(sector.enabled != 0);
        c.editStart->setText(QString::number(start, 'f', 1));
        c.editEnd->setText(QString::number(end, 'f', 1));
        if (m_Overlays)
            SetBlankingSectorOverlay(*m_Overlays, unsigned(k), sector.enabled != 0, AngleDegrees(start),
                                     AngleDegrees(end));
        if (m_BlankingRefresh) {
            SetSpinValue(c.start, start);
            SetSpinValue(c.end, end);
        }
    }
    // Cleared after the loop, so that every sector in this report gets its spin boxes set.
    m_BlankingRefresh = false;
}

// Every user change ends here. Without a client nothing is recorded or drawn, so m_Known and the
// overlay do not show values that were never sent. The index is not checked; callers pass 0 to 5.
void tTabSectorBlanking::SendSector(int k, bool enabled, double start, double end)
{
    if (!m_client)
        return;
    // Recorded at once, so a second edit made before the next report builds on the first and does
    // not undo it.
    m_Known[size_t(k)] = {start, end};
    m_client->SetSectorBlankingSetup(uint32_t(k), enabled, AngleTenths(start), AngleTenths(end));
    if (m_Overlays)
        SetBlankingSectorOverlay(*m_Overlays, unsigned(k), enabled, AngleDegrees(start), AngleDegrees(end));
}

// The end comes from m_Known because its spin box may be out of date. If the first report gave 30
// to 60 and a later one 30 to 90, the box still shows 60; moving the start to 40 sends 40 to 90.
void tTabSectorBlanking::StartChanged(int k, double start)
{
    const tSectorControls& c = m_Sectors[k];
    SendSector(k, c.enabled->checkState() == Qt::Checked, start, m_Known[size_t(k)].end);
}

void tTabSectorBlanking::EndChanged(int k, double end)
{
    const tSectorControls& c = m_Sectors[k];
    SendSector(k, c.enabled->checkState() == Qt::Checked, m_Known[size_t(k)].start, end);
}

// Takes the new state from the signal and sends it with both known angles, whatever the spin boxes
// show.
void tTabSectorBlanking::EnabledClicked(int k, bool enabled)
{
    SendSector(k, enabled, m_Known[size_t(k)].start, m_Known[size_t(k)].end);
}

// One slot for each widget, as the name carries the sector number; the literal passed on must
// match it.
void tTabSectorBlanking::Sector0Start_valueChanged(double v) { StartChanged(0, v); }
void tTabSectorBlanking::Sector0End_valueChanged(double v) { EndChanged(0, v); }
void tTabSectorBlanking::Sector1Start_valueChanged(double v) { StartChanged(1, v); }
void tTabSectorBlanking::Sector1End_valueChanged(double v) { EndChanged(1, v); }
void tTabSectorBlanking::Sector2Start_valueChanged(double v) { StartChanged(2, v); }
void tTabSectorBlanking::Sector2End_valueChanged(double v) { EndChanged(2, v); }
void tTabSectorBlanking::Sector3Start_valueChanged(double v) { StartChanged(3, v); }
void tTabSectorBlanking::Sector3End_valueChanged(double v) { EndChanged(3, v); }
void tTabSectorBlanking::Sector4Start_valueChanged(double v) { StartChanged(4, v); }
void tTabSectorBlanking::Sector4End_valueChanged(double v) { EndChanged(4, v); }
void tTabSectorBlanking::Sector5Start_valueChanged(double v) { StartChanged(5, v); }
void tTabSectorBlanking::Sector5End_valueChanged(double v) { EndChanged(5, v); }

void tTabSectorBlanking::Sector0Enabled_clicked(bool b) { EnabledClicked(0, b); }
void tTabSectorBlanking::Sector1Enabled_clicked(bool b) { EnabledClicked(1, b); }
void tTabSectorBlanking::Sector2Enabled_clicked(bool b) { EnabledClicked(2, b); }
void tTabSectorBlanking::Sector3Enabled_clicked(bool b) { EnabledClicked(3, b); }
void tTabSectorBlanking::Sector4Enabled_clicked(bool b) { EnabledClicked(4, b); }
void tTabSectorBlanking::Sector5Enabled_clicked(bool b) { EnabledClicked(5, b); }
