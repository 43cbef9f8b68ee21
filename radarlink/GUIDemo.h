// The station's main window and the one observer of the radar's data. Library
// callbacks run on the library's threads: each keeps a copy of its report under
// the report lock and emits a queued signal; the slot runs on the user-interface
// thread and hands a copy to the panels and tabs. Spokes are the exception:
// they go on at once, on the library thread, to the pictures and the capture.
#pragma once

#include "app/AutoConnectSettings.h"
#include "pagebase/tReportData.h"
#include "display/tVideoState.h"
#include "pagebase/tZoneOverlay.h"

#include <QRVClient/QRVClient.h>

#include <QMainWindow>
#include <QMutex>
#include <QVector>

#include <array>
#include <atomic>

class QTimer;
class MyImage;
class tMultiRadar;
class tScannerInfo;
class tTabFeatures;
class tTabErrors;
class tTabSimulation;
class tTabAis;
class tTabPerfMonitor;
class tTabUpgrader;
class tTabFiltered;
class tTabNavigation;
class tTabTracking;
class tTabTargets;
class tTabBScan;
class tTabPPI;
class tTabPPITM;
class tTabImage;
class tTabInstallation;
class tTabAdvanced;
class tTabGuardZone;
class tTabSectorBlanking;
class tVideoState;
class tAlarmBar;
class tLinkWatch;
class tConsoleView;
class tAlarmMonitor;
class tRadarRecorder;
class tPlaybackRadar;
class tPlaybackBar;
class tGpsdClient;
class tAisWatch;
namespace Ui { class GUIDemo; }

class GUIDemo : public QMainWindow,
                public Vesmar::RadarSDK::iImageClientStateObserver,
                public Vesmar::RadarSDK::iImageClientSpokeObserver,
                public Vesmar::RadarSDK::iImageClientInstallationObserver,
                public Vesmar::RadarSDK::iFeatureObserver,
                public Vesmar::RadarSDK::iTargetTrackingObserver,
                public Vesmar::RadarSDK::iTargetTrackingStateObserver
{
    Q_OBJECT
public:
    explicit GUIDemo(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~GUIDemo() override;

    // Image client state observer (library threads).
    void UpdateMode(const Vesmar::RadarSDK::tMode* mode) override;
    void UpdateSetup(const Vesmar::RadarSDK::tSetup* setup) override;
    void UpdateSetupExtended(const Vesmar::RadarSDK::tSetupExtended* setup, int32_t level) override;
    void UpdateProperties(const Vesmar::RadarSDK::tProperties* properties) override;
    void UpdateLedConfiguration(uint8_t level) override;
    void UpdateGuardZoneAlarm(const Vesmar::RadarSDK::tGuardZoneAlarm* alarm) override;
    void UpdateRadarError(const Vesmar::RadarSDK::tRadarError* error) override;
    void UpdateActiveErrors(uint8_t count, const uint32_t* errorTypes) override;
    void UpdateAdvancedState(const Vesmar::RadarSDK::tAdvancedState* state) override;
    void UpdateReplayList(uint32_t count, const Vesmar::RadarSDK::tReplayListEntry* entries) override;
    void UpdateReplayStatus(const Vesmar::RadarSDK::tReplayStatus* status) override;
    void UpdatePerformanceMonitorState(const Vesmar::RadarSDK::tPerformanceMonitorState* state) override;
    void UpdateSafetyFlags(Vesmar::RadarSDK::tTransmitSafety flags) override;
    // Spoke observer.
    void UpdateSpoke(const Vesmar::RadarSDK::Spoke::t9174Spoke* spoke) override;
    // Installation observer.
    void UpdateAntennaConfiguration(const Vesmar::RadarSDK::tAntennaConfiguration* configuration) override;
    void UpdatePositionConfiguration(const Vesmar::RadarSDK::tPositionConfiguration* configuration) override;
    void UpdatePulseConfiguration(const Vesmar::RadarSDK::tPulseConfiguration* configuration) override;
    void UpdateBlankingConfiguration(uint8_t count, const Vesmar::RadarSDK::tBlankingSector* sectors) override;
    void UpdateHSCraftConfiguration(const Vesmar::RadarSDK::tHSCraftConfiguration* configuration) override;
    void UpdateSRTConfiguration(uint32_t value) override;
    // Feature observer.
    void UpdateFeature(Vesmar::RadarSDK::eFeature feature) override;
    // Target tracking observers.
    void UpdateTarget(const Vesmar::RadarSDK::tTarget* target) override;
    void UpdateInstall(const Vesmar::RadarSDK::tTTStateInstall* install) override;
    void UpdateAlarmSetup(const Vesmar::RadarSDK::tTTAlarmSetup* setup) override;
    void UpdateTargetProperties(const Vesmar::RadarSDK::tTTTargetProperties* properties) override;
    void UpdateAlarmState(const Vesmar::RadarSDK::tTTAlarmState* state) override;
    void UpdateTrackingZonesEnabled(bool enabled) override;
    void UpdateFilteredTargetsEnabled(bool enabled) override;
    void UpdateTrackingZones(uint8_t count, const Vesmar::RadarSDK::tTTrackingZone* zones) override;
    void UpdateFilteredTargets(const Vesmar::RadarSDK::tTTFilteredTargets& targets) override;

    // What the panels and tests look at.
    tMultiRadar* MultiRadar() const { return m_MultiRadar; }
    tScannerInfo* ScannerInfo() const { return m_ScannerInfo; }
    tTabNavigation* TabNavigation() const { return m_TabNavigation; }
    tTabTracking* TabTracking() const { return m_TabTracking; }
    tTabFiltered* TabFiltered() const { return m_TabFiltered; }
    tTabTargets* TabTargets() const { return m_TabTargets; }
    tTabBScan* TabBScan() const { return m_TabBScan; }
    tTabPPI* TabPPI() const { return m_TabPPI; }
    tTabPPITM* TabPPITM() const { return m_TabPPITM; }
    tTabImage* TabImage() const { return m_TabImage; }
    tTabInstallation* TabInstallation() const { return m_TabInstallation; }
    tTabAdvanced* TabAdvanced() const { return m_TabAdvanced; }
    tTabGuardZone* TabGuardZone() const { return m_TabGuardZone; }
    tTabSectorBlanking* TabSectorBlanking() const { return m_TabSectorBlanking; }
    // What the pictures show (live video or why not); its NoVideoChanged
    // signal tells of video lost while transmitting.
    tVideoState* VideoState() const { return m_VideoState; }
    Ui::GUIDemo* Form() const { return ui; }
    tAlarmBar* AlarmBar() const { return m_AlarmBar; }
    tLinkWatch* LinkWatch() const { return m_LinkWatch; }
    tConsoleView* Console() const { return m_Console; }
    // The console view in place of the main window (F11 or the "Console"
    // button), and back.
    void ShowConsole();
    void LeaveConsole();
    // The pictures in the console's palette (true) or the pages' own.
    void ApplyPicturePalette(bool console);
    tRadarRecorder* Recorder() const { return m_Recorder; }
    tPlaybackRadar* Playback() const { return m_Playback; }
    tPlaybackBar* PlaybackBar() const { return m_PlaybackBar; }
    tGpsdClient* Gpsd() const { return m_Gpsd; }
    tAisWatch* AisWatch() const { return m_AisWatch; }
    tTabAis* TabAis() const { return m_TabAis; }
    // Hands own ship as the sensors or the Navigation page give it now to
    // the pictures, the console and the recorder.
    void OwnShipRefresh();
    const tZoneOverlayTable& ZoneOverlays() const { return m_ZoneOverlays; }
    // The guard-zone and sector-blanking pages write it; the pictures read it.
    tZoneOverlayTable& ZoneOverlays() { return m_ZoneOverlays; }
    const tAutoConnectSettings& AutoConnect() const { return m_AutoConnect; }
    uint32_t PixelCellSize_mm() const { return m_PixelCellSize_mm.load(); }
    Vesmar::RadarSDK::tImageClient* ImageClient() const { return m_ImageClient; }
    Vesmar::RadarSDK::tTargetTrackingClient* TrackingClient() const { return m_TrackingClient; }

    // Style colour of the Transmit box for a set of safety flags.
    static QColor SafetyColour(uint8_t flags);

signals:
    void UpdateMode_signal();
    void UpdateInstall_signal(const Vesmar::RadarSDK::tTTStateInstall&);
    void UpdateProperties_signal();
    void UpdateSetup_signal();
    void UpdateSetupExtended_signal();
    void UpdateAdvancedState_signal();
    void SimulatorReplayList_signal(tSimulatorReplayListData::tPtr);
    void SimulatorReplayStatus_signal(tSimulatorReplayStatusData::tPtr);
    void UpdateGuardZoneAlarm_signal(unsigned zone);
    void UpdateRadarError_signal();
    void UpdateActiveErrors_signal(tActiveErrorsData::tPtr);
    void UpdateFeature_signal(Vesmar::RadarSDK::eFeature);
    void UpdateTrackingZonesEnabled_signal(unsigned enabled);
    void UpdateFilteredTargetsEnabled_signal(unsigned enabled);
    void UpdateTrackingZones_signal(tTargetTrackingZonesData::tPtr);
    void UpdateFilteredTargets_signal(const Vesmar::RadarSDK::tTTFilteredTargets&);
    void UpdatePerformanceMonitorState_signal();
    void UpdateSafetyFlags_signal(Vesmar::RadarSDK::tTransmitSafety);
    void UpdateAntennaConfiguration_signal();
    void UpdatePositionConfiguration_signal();
    void UpdatePulseConfiguration_signal();
    void UpdateBlankingConfiguration_signal();
    void UpdateHSCraftConfiguration_signal();
    void UpdateLedConfiguration_signal();
    void UpdateSRTConfiguration_signal(tSRTData::tPtr);
    void UpdateTargetAlarmSetup_signal();
    void UpdateTargetProperties_signal();
    void UpdateTargetTarget_signal(tTargetPtr);

public slots:
    // The connect and disconnect entry point, for the Connect button and the
    // automatic connection.
    void MultiRadar_ConnectChanged(bool connect);
    // A click "Acquire Target" on a picture: sample index and bearing in degrees.
    void TargetAcquire(double sample, double degrees);

private slots:
    void UpdateMode_slot();
    void UpdateInstall_slot(const Vesmar::RadarSDK::tTTStateInstall& install);
    void UpdateProperties_slot();
    void UpdateSetup_slot();
    void UpdateSetupExtended_slot();
    void UpdateAdvancedState_slot();
    void SimulatorReplayList_slot(tSimulatorReplayListData::tPtr list);
    void SimulatorReplayStatus_slot(tSimulatorReplayStatusData::tPtr status);
    void UpdateGuardZoneAlarm_slot(unsigned zone);
    void UpdateRadarError_slot();
    void UpdateActiveErrors_slot(tActiveErrorsData::tPtr errors);
    void UpdateFeature_slot(Vesmar::RadarSDK::eFeature feature);
    void UpdateTrackingZonesEnabled_slot(unsigned enabled);
    void UpdateFilteredTargetsEnabled_slot(unsigned enabled);
    void UpdateTrackingZones_slot(tTargetTrackingZonesData::tPtr zones);
    void UpdateFilteredTargets_slot(const Vesmar::RadarSDK::tTTFilteredTargets& targets);
    void UpdatePerformanceMonitorState_slot();
    void UpdateSafetyFlags_slot(Vesmar::RadarSDK::tTransmitSafety flags);
    void UpdateAntennaConfiguration_slot();
    void UpdatePositionConfiguration_slot();
    void UpdatePulseConfiguration_slot();
    void UpdateBlankingConfiguration_slot();
    void UpdateHSCraftConfiguration_slot();
    void UpdateLedConfiguration_slot();
    void UpdateSRTConfiguration_slot(tSRTData::tPtr srt);
    void UpdateTargetAlarmSetup_slot();
    void UpdateTargetProperties_slot();
    void UpdateTargetTarget_slot(tTargetPtr target);
    void autoConnectTick();

private:
    void ConnectSignals(bool connect);
    void Connect();
    // A recording in the radar list ("REC-…") played back as the radar.
    void ConnectPlayback(const QString& serial);
    void Disconnect();
    void SetTransmitColour(const QColor& colour);
    void RemoveImageObservers();
    void RemoveTrackingObservers();
    // A connection made or ended: no alarm, no tracked target of the radar
    // before stays.
    void VideoStateChanged(eVideoState state);
    // A radar (live or played back) is connected: no zones, alarms or tracks
    // of the one before, and the status record healthy with this serial.
    void StartFreshConnection(const QString& serial);
    void ForgetRadarAlarmsAndTracks();

    Vesmar::RadarSDK::tImageClient* m_ImageClient = nullptr;

    // Kept copies of the last reports; guarded by m_ReportLock.
    Vesmar::RadarSDK::tMode m_Mode{};
    Vesmar::RadarSDK::tSetup m_Setup{};
    Vesmar::RadarSDK::tSetupExtended m_SetupExtended{};
    Vesmar::RadarSDK::tProperties m_Properties{};
    Vesmar::RadarSDK::tAdvancedState m_AdvancedState{};
    Vesmar::RadarSDK::tGuardZoneAlarm m_GuardZoneAlarm[2]{};
    Vesmar::RadarSDK::tRadarError m_RadarError{};
    Vesmar::RadarSDK::tPerformanceMonitorState m_PerformanceMonitorState{};
    Vesmar::RadarSDK::tAntennaConfiguration m_AntennaConfiguration{};
    Vesmar::RadarSDK::tPositionConfiguration m_PositionConfiguration{};
    Vesmar::RadarSDK::tPulseConfiguration m_PulseConfiguration{};
    QVector<Vesmar::RadarSDK::tBlankingSector> m_BlankingSectors;
    Vesmar::RadarSDK::tHSCraftConfiguration m_HSCraftConfiguration{};
    uint8_t m_LedLevel = 0;
    int32_t m_SetupExtendedLevel = 0;

    std::atomic<uint32_t> m_PixelCellSize_mm{0};
    // Spokes go to the captures (not those of a recording played back, unless
    // radar_playback_captures=1).
    std::atomic<bool> m_CaptureSpokes{true};

    // The first mode report after a connection goes on even when it equals
    // the zeroed copy; one that came while the clients were still connecting
    // is passed on when the connection succeeds.
    bool m_ForceMode = false;
    bool m_ModeReported = false;
    bool m_ForceSetup = false;
    bool m_ForceAdvancedState = false;
    // Both clients connected; the Connect button shows this whatever made it.
    bool m_Connected = false;
    // The installation reports kept across a disconnection: the first of each
    // kind after a connection is forwarded even when it equals the kept copy,
    // so the tabs show (and take up) the values of the radar now connected.
    bool m_ForceAntenna = false;
    bool m_ForcePosition = false;
    bool m_ForcePulse = false;
    bool m_ForceHSCraft = false;
    bool m_ForceLed = false;
    // Likewise the performance monitor: a radar without one reports zeros,
    // which must replace the previous radar's values on its page.
    bool m_ForcePerformanceMonitor = false;

    Vesmar::RadarSDK::tTargetTrackingClient* m_TrackingClient = nullptr;
    Vesmar::RadarSDK::tTTAlarmSetup m_AlarmSetup{};
    Vesmar::RadarSDK::tTTTargetProperties m_TargetProperties{};
    bool m_ForceAlarmSetup = false;
    bool m_ForceTargetProperties = false;

    tMultiRadar* m_MultiRadar = nullptr;
    tScannerInfo* m_ScannerInfo = nullptr;
    tTabFeatures* m_TabFeatures = nullptr;
    tTabErrors* m_TabErrors = nullptr;
    tTabSimulation* m_TabSimulation = nullptr;
    tTabPerfMonitor* m_TabPerfMonitor = nullptr;
    tTabUpgrader* m_TabUpgrader = nullptr;
    tTabNavigation* m_TabNavigation = nullptr;
    tTabTracking* m_TabTracking = nullptr;
    tTabFiltered* m_TabFiltered = nullptr;
    tTabTargets* m_TabTargets = nullptr;
    tTabBScan* m_TabBScan = nullptr;
    tTabPPI* m_TabPPI = nullptr;
    tTabPPITM* m_TabPPITM = nullptr;
    tTabImage* m_TabImage = nullptr;
    tTabInstallation* m_TabInstallation = nullptr;
    tTabAdvanced* m_TabAdvanced = nullptr;
    tTabGuardZone* m_TabGuardZone = nullptr;
    tTabSectorBlanking* m_TabSectorBlanking = nullptr;
    tVideoState* m_VideoState = nullptr;

    Ui::GUIDemo* ui = nullptr;

    // Alarms: the monitor turns reports into entries of the process-wide
    // alarm record, the bar above the pages shows them.
    tAlarmMonitor* m_AlarmMonitor = nullptr;
    tAlarmBar* m_AlarmBar = nullptr;
    tLinkWatch* m_LinkWatch = nullptr;
    tConsoleView* m_Console = nullptr;

    tZoneOverlayTable m_ZoneOverlays{};

    MyImage* m_Image = nullptr;
    tRadarRecorder* m_Recorder = nullptr;
    tPlaybackRadar* m_Playback = nullptr;
    tPlaybackBar* m_PlaybackBar = nullptr;
    tGpsdClient* m_Gpsd = nullptr;
    tAisWatch* m_AisWatch = nullptr;
    tTabAis* m_TabAis = nullptr;
    // Own ship's sensors go stale without a word: looked at every second.
    QTimer* m_OwnShipTimer = nullptr;
    // Own ship as last recorded (heading, lat, lon, COG, SOG); all bits set
    // at first, which no value is, so the first refresh records.
    std::array<double, 5> m_RecordedOwnShip;

    tAutoConnectSettings m_AutoConnect;
    QTimer* autoConnectTimer = nullptr;

    // Serialises the kept copies and force flags between the library's
    // callbacks and the slots.
    mutable QMutex m_ReportLock;
};
