// The page "Simulation": the radar's replay of recordings. Lists what the
// radar can replay, starts the chosen recording by name, pauses and stops it,
// and shows the replay status the radar reports. Which controls are usable
// follows the radar's replay feature.
#pragma once

#include "pagebase/tReportData.h"
#include "pagebase/tTabBase.h"

#include <QRVClient/tRadarEnums.h>

#include <QVector>

namespace Ui { class TabSimulation; }

class tTabSimulation : public tTabBase
{
    Q_OBJECT
public:
    tTabSimulation(Ui::GUIDemo* form, QObject* parent, QWidget* page);
    ~tTabSimulation() override;

    // Takes the client; the page is enabled by the replay feature, not by the
    // client alone.
    void SetClient(Vesmar::RadarSDK::tImageClient* client);
    void UpdateReplayList(tSimulatorReplayListData::tPtr list);
    void UpdateReplayStatus(tSimulatorReplayStatusData::tPtr status);
    void UpdateFeature(Vesmar::RadarSDK::eFeature feature);

    // Progress in hundredths of a percent as the page shows it.
    static QString ProgressText(int32_t progress);

private slots:
    void ReplayNames_currentIndexChanged(int index);
    void ReplayGetList_clicked(bool checked);
    void ReplayQuery_clicked(bool checked);
    void ReplayStart_clicked(bool checked);
    void ReplayPause_clicked(bool checked);
    void ReplayStop_clicked(bool checked);

private:
    void ApplyReplayFeature();

    Ui::TabSimulation* ui = nullptr;
    QVector<tSimulatorReplayListData::tEntry> m_List; // the radar's last list
};
