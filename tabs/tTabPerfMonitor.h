// The page "Perf. Monitor": the radar's performance monitor (mode,
// persistence, noise range and noise ring), shown as the radar reports it and
// set through the image client; controls follow the radar's features.
#pragma once

#include "pagebase/tTabBase.h"

#include <QRVClient/tImageClientRecords.h>
#include <QRVClient/tRadarEnums.h>

namespace Ui { class TabPerfMonitor; }

class tTabPerfMonitor : public tTabBase
{
    Q_OBJECT
public:
    tTabPerfMonitor(Ui::GUIDemo* form, QObject* parent, QWidget* page);
    ~tTabPerfMonitor() override;

    void SetClient(Vesmar::RadarSDK::tImageClient* client);
    void UpdatePerformanceMonitorState(const Vesmar::RadarSDK::tPerformanceMonitorState& state);
    void UpdateFeature(Vesmar::RadarSDK::eFeature feature);

private slots:
    void PMMode_activated(int index);
    void PMPersist_activated(int index);
    void PMNoiseRange_valueChanged(int value);
    void PMNoiseRing_valueChanged(int value);

private:
    Ui::TabPerfMonitor* ui = nullptr;
    bool m_FirstState = true; // the first state report after a connection moves the controls
};
