// The "Multi-Radar" panel: radar discovery, one list entry per image stream,
// and the Connect button that the main window turns into a connection.
#pragma once

#include <QRVClient/tMultiRadarClient.h>

#include <QObject>
#include <QString>

namespace Ui { class GUIDemo; }

class tMultiRadar : public QObject, public Vesmar::RadarSDK::iRadarListObserver
{
    Q_OBJECT
public:
    tMultiRadar(Ui::GUIDemo* form, QObject* parent);
    ~tMultiRadar() override;

    QString SelectedSerial() const;
    unsigned SelectedInstance() const;
    QString SelectedText() const;
    // Sets the Connect button without a click, so no ConnectChanged follows.
    void SetConnectChecked(bool checked);
    // Makes the entry of that serial the selected one; false when not listed.
    bool SelectSerial(const QString& serial);

    // Library thread: only hands the change to the user-interface thread.
    void UpdateRadarList() override;

signals:
    void ConnectChanged(bool connect);
    void RecordClicked(bool record);
    void UpdateRadarList_signal();

public slots:
    void MultiRadarConnect_clicked(bool checked);
    void MultiRadarRecord_clicked(bool checked);
    void MultiRadarQuery_clicked(bool checked);
    void MultiRadarClear_clicked(bool checked);
    void MultiRadarReset_clicked(bool checked);
    void MultiRadar_UpdateRadarList();

private:
    Ui::GUIDemo* m_form;
};
