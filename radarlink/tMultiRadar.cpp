/*
 * Keeps the radar selection list in step with network discovery and the available recordings, and
 * passes the panel's button clicks on as signals or discovery calls. A change reported by the
 * discovery client travels through UpdateRadarList and a queued signal to
 * MultiRadar_UpdateRadarList, which rebuilds the whole list. Each entry carries its serial and
 * stream number as data, which SelectedSerial and SelectedInstance read back, so the visible text
 * need not be parsed.
 */
#include "radarlink/tMultiRadar.h"

#include "fieldwidgets/ConnectByName.h"
#include "playback/tPlaybackRadar.h"
#include "ui_GUIDemo.h"

#include <QStringList>

#include <cstring>

using Vesmar::RadarSDK::kMaxRadars;
using Vesmar::RadarSDK::kSerialBytes;
using Vesmar::RadarSDK::tMultiRadarClient;

tMultiRadar::tMultiRadar(Ui::GUIDemo* form, QObject* parent) : QObject(parent), m_form(form)
{
    // Queued, because the signal can be emitted on the library's thread while the slot rebuilds a
    // widget, which Qt allows only on the user-interface thread.
    connect(this, &tMultiRadar::UpdateRadarList_signal, this, &tMultiRadar::MultiRadar_UpdateRadarList,
            Qt::QueuedConnection);
    ConnectByName(true, this, m_form->groupMultiRadar);

    tMultiRadarClient* discovery = tMultiRadarClient::GetInstance();
    discovery->AddRadarListObserver(this);
    discovery->Connect();
    discovery->QueryRadars();

    // Fills the list once without waiting for a discovery report, so recordings appear even when
    // no radar answers.
    emit UpdateRadarList_signal();
}

tMultiRadar::~tMultiRadar()
{
    ConnectByName(false, this, m_form->groupMultiRadar);
    tMultiRadarClient* discovery = tMultiRadarClient::GetInstance();
    discovery->Disconnect();
    discovery->RemoveRadarListObserver(this);
}

QString tMultiRadar::SelectedSerial() const
{
    const QStringList data = m_form->_comboMultiRadarSelect->currentData().toStringList();
    return data.isEmpty() ? QString() : data.at(0);
}

unsigned tMultiRadar::SelectedInstance() const
{
    const QStringList data = m_form->_comboMultiRadarSelect->currentData().toStringList();
    return data.size() < 2 ? 0u : data.at(1).toUInt();
}

QString tMultiRadar::SelectedText() const
{
    return m_form->_comboMultiRadarSelect->currentText();
}

void tMultiRadar::SetConnectChecked(bool checked)
{
    m_form->pushMultiRadarConnect->setChecked(checked);
}

// Picks the first entry with that serial, so for a radar with several streams it selects stream 0.
bool tMultiRadar::SelectSerial(const QString& serial)
{
    QComboBox* combo = m_form->_comboMultiRadarSelect;
    for (int i = 0; i < combo->count(); ++i) {
        const QStringList data = combo->itemData(i).toStringList();
        if (!data.isEmpty() && data.at(0) == serial) {
            combo->setCurrentIndex(i);
            return true;
        }
    }
    return false;
}

void tMultiRadar::UpdateRadarList()
{
    emit UpdateRadarList_signal();
}

void tMultiRadar::MultiRadarConnect_clicked(bool checked)
{
    emit ConnectChanged(checked);
}

void tMultiRadar::MultiRadarRecord_clicked(bool checked)
{
    emit RecordClicked(checked);
}

void tMultiRadar::MultiRadarQuery_clicked(bool)
{
    tMultiRadarClient::GetInstance()->QueryRadars();
}

void tMultiRadar::MultiRadarClear_clicked(bool)
{
    tMultiRadarClient::GetInstance()->ClearRadars();
}

void tMultiRadar::MultiRadarReset_clicked(bool)
{
    tMultiRadarClient::GetInstance()->ResetDeviceIDs();
}

void tMultiRadar::MultiRadar_UpdateRadarList()
{
    QComboBox* combo = m_form->_comboMultiRadarSelect;
    // Taken before clear() wipes it; the text, unlike the serial, also tells two streams of one
    // radar apart.
    const QString previous = combo->currentText();
    combo->clear();

    char serials[kMaxRadars][kSerialBytes] = {};
    const int count = tMultiRadarClient::GetInstance()->GetRadars(serials, kMaxRadars);
    for (int r = 0; r < count && r < kMaxRadars; ++r) {
        // A serial fills at most its 16 bytes; never read past them.
        char terminated[kSerialBytes + 1] = {};
        std::memcpy(terminated, serials[r], kSerialBytes);
        const QString serial = QString::fromUtf8(terminated);
        const int streams = tMultiRadarClient::GetInstance()->GetImageStreamCount(terminated);
        // A radar X with two streams gives "X A" with data {X, 0} and "X B" with {X, 1}; with one
        // stream it is plain "X", and with none it is not listed.
        for (int s = 0; s < streams; ++s) {
            const QString text = streams > 1 ? serial + QLatin1Char(' ') + QChar(QLatin1Char('A').unicode() + s) : serial;
            combo->addItem(text, QStringList{serial, QString::number(s)});
        }
    }
    // The recordings, each a radar of its own after the radars on the network.
    for (const QString& serial : tPlaybackRadar::AvailableSerials())
        combo->addItem(serial, QStringList{serial, QStringLiteral("0")});
    if (combo->count() == 0) {
        combo->setEditText(QString());
        return;
    }
    // The former choice is found again by its text; when it has gone, the first entry is taken.
    const int index = combo->findText(previous);
    combo->setCurrentIndex(index >= 0 ? index : 0);
}
