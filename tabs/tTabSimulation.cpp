/*
 * Button clicks become requests to the client, and the radar's answers come back separately
 * through UpdateReplayList and UpdateReplayStatus, which fill the widgets. The names box is filled
 * from m_List in the same order, so an index in the box also picks the entry whose size and
 * duration are shown and whose name starts a replay. Without a client the page is disabled and
 * clicks send nothing.
 */
#include "tabs/tTabSimulation.h"

#include "fieldwidgets/ConnectByName.h"
#include "ui_TabSimulation.h"

#include <QRVClient/tImageClient.h>

using namespace Vesmar::RadarSDK;

namespace {

// Serves both the size and the duration label; zero counts as a known value.
QString SizeText(int32_t value)
{
    return value < 0 ? QStringLiteral("unknown") : QString::number(value);
}

} // namespace

tTabSimulation::tTabSimulation(Ui::GUIDemo* form, QObject* parent, QWidget* page) : tTabBase(form, parent, page)
{
    ui = new Ui::TabSimulation;
    ui->setupUi(page);
    ConnectByName(true, this, page);
}

tTabSimulation::~tTabSimulation()
{
    // Disconnecting goes through m_page, so the page must still exist when the tab is destroyed.
    ConnectByName(false, this, m_page);
    delete ui;
}

QString tTabSimulation::ProgressText(int32_t progress)
{
    if (progress < 0)
        return QStringLiteral("unknown");
    // Dividing by 100.0 keeps the fraction: 1234 gives "12.34 %".
    return QString::number(progress / 100.0, 'f', 2) + QStringLiteral(" %");
}

void tTabSimulation::SetClient(tImageClient* client)
{
    m_client = client;
    if (!client) {
        m_page->setEnabled(false);
        return;
    }
    ApplyReplayFeature();
}

// Needs a client: both callers check m_client first, because it is dereferenced at once.
void tTabSimulation::ApplyReplayFeature()
{
    const tFeature f = m_client->GetFeatureManager().GetFeature(EFeatureReplay);
    m_page->setEnabled(f.state != EFeatureNotSupported);
    const bool usable = f.state != EFeatureSupported;
    // Bit 0 of value8 gates fetching and choosing recordings, bit 1 gates pausing: with value8 = 2
    // the list button and the names stay disabled.
    const bool listing = usable && (f.value8 & 0x01) != 0;
    const bool pausing = usable && (f.value8 & 0x02) != 0;
    ui->pushReplayGetList->setEnabled(listing);
    ui->comboReplayNames->setEnabled(listing);
    ui->pushReplayPause->setEnabled(pausing);
    ui->pushReplayStart->setEnabled(usable);
    ui->pushReplayStop->setEnabled(usable);
    ui->pushReplayQuery->setEnabled(usable);
}

void tTabSimulation::UpdateFeature(eFeature feature)
{
    if (feature == EFeatureReplay && m_client)
        ApplyReplayFeature();
}

void tTabSimulation::UpdateReplayList(tSimulatorReplayListData::tPtr list)
{
    // Replaced before the box is refilled, so index changes signalled meanwhile look into the new
    // list. A null report empties it.
    m_List = list ? list->entries : QVector<tSimulatorReplayListData::tEntry>();
    ui->comboReplayNames->clear();
    for (const auto& entry : m_List)
        ui->comboReplayNames->addItem(entry.name);
    // Shows the first entry's details, or clears both labels when the list is empty.
    ReplayNames_currentIndexChanged(0);
}

void tTabSimulation::UpdateReplayStatus(tSimulatorReplayStatusData::tPtr status)
{
    // A null report leaves the last status on show.
    if (!status)
        return;
    ui->labelReplayState->setText(QString::fromLatin1(EnumCName(eSimulatorState(status->state))));
    ui->labelReplayProgress->setText(ProgressText(status->progress));
    ui->labelReplayStatusName->setText(status->name);
}

void tTabSimulation::ReplayNames_currentIndexChanged(int index)
{
    if (m_List.isEmpty() || index < 0 || index >= m_List.size()) {
        ui->labelReplaySize->clear();
        ui->labelReplayDuration->clear();
        return;
    }
    ui->labelReplaySize->setText(SizeText(m_List.at(index).size_kB));
    ui->labelReplayDuration->setText(SizeText(m_List.at(index).duration_s));
}

void tTabSimulation::ReplayGetList_clicked(bool)
{
    // Emptying the box makes its index -1, so ReplayStart_clicked does nothing until a new list
    // arrives, although m_List still holds the old one.
    ui->comboReplayNames->clear();
    if (m_client)
        m_client->QueryReplayList();
}

void tTabSimulation::ReplayQuery_clicked(bool)
{
    if (m_client)
        m_client->QueryReplayStatus();
}

void tTabSimulation::ReplayStart_clicked(bool)
{
    const int index = ui->comboReplayNames->currentIndex();
    if (!m_client || index < 0 || index >= m_List.size())
        return;
    // The UTF-8 bytes are a temporary that lives only until this call returns.
    m_client->ReplayStart(m_List.at(index).name.toUtf8().constData());
}

void tTabSimulation::ReplayPause_clicked(bool)
{
    if (m_client)
        m_client->ReplayPause();
}

void tTabSimulation::ReplayStop_clicked(bool)
{
    if (m_client)
        m_client->ReplayStop();
}
