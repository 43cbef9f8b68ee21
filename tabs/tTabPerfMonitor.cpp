/*
 * Shows the performance monitor state and sends the user's changes to it. Each state report fills
 * the read-only fields, but only the first one after SetClient also moves the controls, so later
 * reports do not disturb the user's settings. Feature records decide separately which controls are
 * usable and what range the two noise spin boxes have. The slots read the current widget values
 * and do nothing without a client.
 */
#include "tabs/tTabPerfMonitor.h"

#include "fieldwidgets/ConnectByName.h"
#include "fieldwidgets/SilentSetters.h"
#include "ui_TabPerfMonitor.h"

#include <QRVClient/tImageClient.h>

using namespace Vesmar::RadarSDK;

tTabPerfMonitor::tTabPerfMonitor(Ui::GUIDemo* form, QObject* parent, QWidget* page) : tTabBase(form, parent, page)
{
    ui = new Ui::TabPerfMonitor;
    // Creates the widgets as children of the page. It must come before ConnectByName, which needs
    // them to exist.
    ui->setupUi(page);
    ConnectByName(true, this, page);
}

tTabPerfMonitor::~tTabPerfMonitor()
{
    ConnectByName(false, this, m_page);
    // Frees only the struct of widget pointers; the widgets themselves belong to the page.
    delete ui;
}

// Arms m_FirstState on each call, so a new client's first report positions the controls again.
void tTabPerfMonitor::SetClient(tImageClient* client)
{
    tTabBase::SetClient(client);
    m_FirstState = true;
}

void tTabPerfMonitor::UpdatePerformanceMonitorState(const tPerformanceMonitorState& state)
{
    ui->editPMMode->setText(QString::number(state.mode));
    ui->editPMPersist->setText(QString::number(state.persistence));
    ui->editPMNoiseRange->setText(QString::number(state.noiseRange_m));
    ui->editPMNoiseRing->setText(QString::number(state.noiseRing_m));
    if (!m_FirstState)
        return;
    m_FirstState = false;
    // Mode and persistence are used as combo indices unchanged, and the slots send the index back
    // the same way, so the order of the entries must match the radar's numbering.
    SetComboIndexSilently(ui->comboPMMode, state.mode);
    SetComboIndexSilently(ui->comboPMPersist, state.persistence);
    SetSpinValue(ui->spinPMNoiseRange, state.noiseRange_m);
    SetSpinValue(ui->spinPMNoiseRing, state.noiseRing_m);
}

void tTabPerfMonitor::UpdateFeature(eFeature feature)
{
    if (!m_client)
        return;
    // The switch only picks the widgets, and the common code below applies the record. Slider and
    // spin stay null for the two combo features, which have no range.
    QWidget* label = nullptr;
    QWidget* control = nullptr;
    QWidget* slider = nullptr;
    QSpinBox* spin = nullptr;
    switch (feature) {
    case EFeaturePerfMonMode:
        label = ui->labelPMMode;
        control = ui->comboPMMode;
        break;
    case EFeaturePerfMonNoiseRange:
        label = ui->labelPMNoiseRange;
        // The same widget under two types: control for enabling, spin for setting the range.
        control = spin = ui->spinPMNoiseRange;
        slider = ui->sliderPMNoiseRange;
        break;
    case EFeaturePerfMonPersist:
        label = ui->labelPMPersist;
        control = ui->comboPMPersist;
        break;
    case EFeaturePerfMonNoiseRing:
        label = ui->labelPMNoiseRing;
        control = spin = ui->spinPMNoiseRing;
        slider = ui->sliderPMNoiseRing;
        break;
    default: return;
    }
    const tFeature f = m_client->GetFeatureManager().GetFeature(feature);
    const bool active = f.state == EFeatureActive;
    // A feature that is supported but not active keeps a readable label beside a disabled control;
    // in other inactive states both are disabled.
    label->setEnabled(f.state == EFeatureSupported || active);
    control->setEnabled(active);
    if (slider)
        slider->setEnabled(active);
    // The range is set even while the feature is inactive, so it is already in place when the
    // control is enabled.
    if (spin)
        SetSpinRange(spin, f.range16.min, f.range16.max);
}

// The argument is ignored in favour of the combo's current index, which Qt has already updated
// when it emits activated.
void tTabPerfMonitor::PMMode_activated(int)
{
    if (m_client)
        m_client->SetPerformanceMonitorMode(uint8_t(ui->comboPMMode->currentIndex()));
}

void tTabPerfMonitor::PMPersist_activated(int)
{
    if (m_client)
        m_client->SetPerformanceMonitorPersist(uint8_t(ui->comboPMPersist->currentIndex()));
}

void tTabPerfMonitor::PMNoiseRange_valueChanged(int)
{
    if (m_client)
        m_client->SetPerformanceMonitorNoiseRange(uint16_t(ui->spinPMNoiseRange->value()));
}

void tTabPerfMonitor::PMNoiseRing_valueChanged(int)
{
    if (m_client)
        m_client->SetPerformanceMonitorNoiseRing(uint16_t(ui->spinPMNoiseRing->value()));
}
