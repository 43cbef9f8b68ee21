/*
 * Copies the operator layer's readout texts into labels each time the layer signals a change, and
 * hands the labels' texts back to callers. The station mark is set from outside instead, and
 * Refresh leaves it alone.
 */
#include "display/tDataStrip.h"

#include "display/tOperatorLayer.h"
#include "ui_DataStrip.h"

tDataStrip::tDataStrip(tOperatorLayer* layer, QWidget* parent)
    : QWidget(parent), m_ui(new Ui::DataStrip), m_layer(layer)
{
    m_ui->setupUi(this);
    connect(layer, &tOperatorLayer::ReadoutsChanged, this, &tDataStrip::Refresh);
    // The layer signals only when a text differs from the last set, so the labels are filled once
    // here rather than waiting for a change.
    Refresh();
}

// Defined here because unique_ptr needs the complete Ui::DataStrip to delete it.
tDataStrip::~tDataStrip() = default;

void tDataStrip::Refresh()
{
    m_ui->labelStripRange->setText(m_layer->RangeText());
    m_ui->labelStripMode->setText(m_layer->ModeText());
    m_ui->labelStripCursor->setText(m_layer->CursorText());
    m_ui->labelStripEblVrm1->setText(m_layer->EblVrmText(0));
    m_ui->labelStripEblVrm2->setText(m_layer->EblVrmText(1));
    m_ui->labelStripVectors->setText(m_layer->VectorText());
    m_ui->labelStripVideo->setText(m_layer->VideoText());
}

QString tDataStrip::RangeText() const
{
    return m_ui->labelStripRange->text();
}

QString tDataStrip::ModeText() const
{
    return m_ui->labelStripMode->text();
}

QString tDataStrip::CursorText() const
{
    return m_ui->labelStripCursor->text();
}

QString tDataStrip::EblVrmText(int index) const
{
    // Any index but 0 reads the second pair.
    return index == 0 ? m_ui->labelStripEblVrm1->text() : m_ui->labelStripEblVrm2->text();
}

QString tDataStrip::VectorText() const
{
    return m_ui->labelStripVectors->text();
}

QString tDataStrip::VideoText() const
{
    return m_ui->labelStripVideo->text();
}

QString tDataStrip::StationMarkText() const
{
    return m_ui->labelStripStation->text();
}

void tDataStrip::SetStationMark(const QString& mark)
{
    m_ui->labelStripStation->setText(mark);
}
