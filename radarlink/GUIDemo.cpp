/*
 * Joins the radar library's image and tracking clients to the pages, the console, the alarms, the
 * recorder and the web side. Many reports are compared with a copy kept under m_ReportLock, and a
 * change emits a signal queued to a slot on the user-interface thread, which copies the record out
 * and hands it on. Spokes skip that path and go straight to the pictures. Connect and Disconnect
 * add and remove the observers, arm the force flags and reset kept state, so that one radar's data
 * does not pass for another's. A recording drives the same callbacks through the player.
 */
#include "radarlink/GUIDemo.h"

#include "alarmbar/tAlarmBar.h"
#include "alarms/tAlarmMonitor.h"
#include "alarms/MonotonicClock.h"
#include "alarms/tAlarmRecord.h"
#include "alarms/tLinkWatch.h"
#include "app/Config.h"
#include "app/LogFile.h"
#include "capture/MyImage.h"
#include "ownship/tAisWatch.h"
#include "ownship/tGpsdClient.h"
#include "ownship/tOwnShipSource.h"
#include "playback/tPlaybackBar.h"
#include "playback/tPlaybackRadar.h"
#include "recorder/tRadarRecorder.h"
#include "cmdport/tRadarStatus.h"
#include "console/tConsoleView.h"
#include "display/SpokeReader.h"
#include "display/tOperatorLayer.h"
#include "display/tTabBScan.h"
#include "display/tTabPPI.h"
#include "display/tTabPPITM.h"
#include "display/tVideoState.h"
#include "pagebase/ClientErrorName.h"
#include "radarlink/tMultiRadar.h"
#include "radarlink/tScannerInfo.h"
#include "signalk/tRadarReports.h"
#include "tabs/tTabErrors.h"
#include "tabs/tTabFeatures.h"
#include "tabs/tTabAis.h"
#include "tabs/tTabPerfMonitor.h"
#include "tabs/tTabSimulation.h"
#include "tabs/tTabUpgrader.h"
#include "tracking/tTabFiltered.h"
#include "tracking/tTabNavigation.h"
#include "tracking/tTabTracking.h"
#include "tracking/tTabTargets.h"
#include "tabs/tTabAdvanced.h"
#include "tabs/tTabGuardZone.h"
#include "tabs/tTabImage.h"
#include "tabs/tTabInstallation.h"
#include "tabs/tTabSectorBlanking.h"
#include "ui_GUIDemo.h"
#include "web/tSpokeFeed.h"
#include "web/tTargetBoard.h"

#include <QColor>
#include <QMessageBox>
#include <QPushButton>
#include <QGuiApplication>
#include <QScreen>
#include <QShortcut>
#include <QWindow>
#include <QMutexLocker>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cstring>
#include <cmath>
#include <limits>

using namespace Vesmar::RadarSDK;

namespace {

// Compares a new report with the kept copy and replaces the copy when they
// differ; returns whether it changed.
template <typename T> bool KeepIfChanged(T& kept, const T& report)
{
    // Neither this helper nor the next one locks. Their callers hold m_ReportLock, because the
    // slots read the same kept copies on another thread.
    if (RecordEquals(kept, report))
        return false;
    kept = report;
    return true;
}

// The same for a report that must go on once anyway: the force flag is
// cleared by the report it lets through.
template <typename T> bool KeepIfChangedOrForced(T& kept, const T& report, bool& force)
{
    // The comparison runs first and on its own. Written as force || KeepIfChanged(...), a forced
    // report would skip the copy, and the slot would hand on the old record.
    const bool changed = KeepIfChanged(kept, report);
    const bool forward = changed || force;
    force = false;
    return forward;
}

// Clears padding bytes along with the fields. T must be a plain record: memset would destroy a
// member that owns memory, which is why Disconnect clears the list of blanking sectors with
// clear() instead.
template <typename T> void Zero(T& record)
{
    std::memset(static_cast<void*>(&record), 0, sizeof(T));
}

} // namespace

GUIDemo::GUIDemo(QWidget* parent, Qt::WindowFlags flags) : QMainWindow(parent, flags)
{
    // Cleared before the pages are built, since several of them are given a pointer to this array
    // and read it from then on.
    ClearZoneOverlays(m_ZoneOverlays);

    m_Image = new MyImage(this);

    // A queued signal stores copies of its arguments until the slot runs, and Qt makes those
    // copies through its type system. The types are therefore registered before any report can be
    // queued.
    qRegisterMetaType<const Spoke::t9174Spoke*>("const Vesmar::RadarSDK::Spoke::t9174Spoke*");
    qRegisterMetaType<tTargetPtr>("tTargetPtr");
    qRegisterMetaType<tActiveErrorsData::tPtr>("tActiveErrorsData::tPtr");
    qRegisterMetaType<tTargetTrackingZonesData::tPtr>("tTargetTrackingZonesData::tPtr");
    qRegisterMetaType<tTTStateInstall>("tTTStateInstall");
    qRegisterMetaType<tTTFilteredTargets>("tTTFilteredTargets");
    qRegisterMetaType<tSimulatorReplayListData::tPtr>("tSimulatorReplayListData::tPtr");
    qRegisterMetaType<tSimulatorReplayStatusData::tPtr>("tSimulatorReplayStatusData::tPtr");
    qRegisterMetaType<tSRTData::tPtr>("tSRTData::tPtr");
    qRegisterMetaType<eFeature>("eFeature");
    qRegisterMetaType<tTransmitSafety>("Vesmar::RadarSDK::tTransmitSafety");

    m_ImageClient = new tImageClient();
    m_TrackingClient = new tTargetTrackingClient();
    tRadarReports::instance().setTrackingClient(m_TrackingClient);

    ui = new Ui::GUIDemo;
    // The pages find their widgets through ui, so the form is set up before the first of them is
    // made.
    ui->setupUi(this);

    m_MultiRadar = new tMultiRadar(ui, this);
    m_ScannerInfo = new tScannerInfo(ui, this);
    m_TabFeatures = new tTabFeatures(ui, this, ui->tabFeatures);
    m_TabErrors = new tTabErrors(ui, this, ui->tabErrors);
    m_TabSimulation = new tTabSimulation(ui, this, ui->tabSimulation);
    m_TabPerfMonitor = new tTabPerfMonitor(ui, this, ui->tabPerfMonitor);
    m_TabUpgrader = new tTabUpgrader(this, ui->tabUpgrader);
    m_TabNavigation = new tTabNavigation(ui, this, ui->tabNavigation);
    m_TabTracking = new tTabTracking(this, ui->tabTracking);
    // An alarm setup equal to the kept one is not forwarded: the tab's Update
    // needs it all the same, to move its controls back to the radar's values.
    connect(m_TabTracking, &tTabTracking::RefreshRequested, this, [this] {
        QMutexLocker locker(&m_ReportLock);
        m_ForceAlarmSetup = true;
    });
    m_TabFiltered = new tTabFiltered(this, ui->tabFiltered);
    m_TabTargets = new tTabTargets(ui, this);
    // What the operator set on the pictures (EBL/VRM, rings, vectors) is kept
    // beside the configuration, so it survives a restart.
    tOperatorLayer::SetSettingsFile(dataDirectory() + QStringLiteral("overlay.ini"));
    m_TabBScan = new tTabBScan(ui, this, &m_ZoneOverlays);
    m_TabPPI = new tTabPPI(ui, this, &m_ZoneOverlays);
    m_TabPPITM = new tTabPPITM(ui, this, &m_ZoneOverlays);
    m_TabImage = new tTabImage(ui, this, ui->tabImage);
    m_TabInstallation = new tTabInstallation(ui, this, ui->tabInstallation);
    m_TabAdvanced = new tTabAdvanced(ui, this, ui->tabAdvanced);
    m_TabGuardZone = new tTabGuardZone(ui, this, ui->tabGuardZone, &m_ZoneOverlays);
    m_TabSectorBlanking = new tTabSectorBlanking(ui, this, ui->tabSectorBlanking, &m_ZoneOverlays);
    m_VideoState = new tVideoState(this);
    for (tTabBaseSpokes* picture : {static_cast<tTabBaseSpokes*>(m_TabBScan), static_cast<tTabBaseSpokes*>(m_TabPPI),
                                    static_cast<tTabBaseSpokes*>(m_TabPPITM)}) {
        // Set once by hand, because the signal connected next tells only of later changes.
        picture->SetVideoState(m_VideoState->State());
        connect(m_VideoState, &tVideoState::StateChanged, picture, &tTabBaseSpokes::SetVideoState);
    }
    // True motion sails own ship by the sensors, or by what the tracker is
    // told; the plain PPI's relative vectors take off the same motion.
    connect(m_TabNavigation, &tTabNavigation::NavigationSent, this,
            [this](int n, int speedType, unsigned speed, int directionType, unsigned direction, int magVarType,
                   int magVar) {
                // This is a reference to the motion record that the PPI TM page holds.
                // OwnShipRefresh adds the sensor values to the same record and passes it to the
                // PPI and the console, so a change made here reaches them too.
                tOwnShipMotion& own = m_TabPPITM->OwnShip();
                own.Update(n - 1, speedType, speed, directionType, direction, magVarType, magVar);
                tOwnShipSource::instance().SetNavigation(own.NavigationSpeedKnown(),
                                                         own.NavigationSpeed_mps() * GpsdJson::kKnotsPerMps,
                                                         own.NavigationCourseKnown(), own.NavigationCourse_deg(),
                                                         SteadyClock()());
                // Shows the new values now instead of at the next tick of the timer, up to a
                // second later.
                OwnShipRefresh();
            });
    // Own ship and AIS from the ship's sensors, through gpsd.
    tOwnShipSource::instance().Reset();
    // Bytes of all ones match no real reading and differ from the usual quiet NaN that
    // OwnShipRefresh stores for an unknown value. The first refresh thus counts as a change even
    // when all five values are unknown.
    std::memset(m_RecordedOwnShip.data(), 0xff, sizeof m_RecordedOwnShip);
    m_Gpsd = new tGpsdClient(tOwnShipSource::instance(), SteadyClock(), this);
    connect(m_Gpsd, &tGpsdClient::OwnShipUpdated, this, &GUIDemo::OwnShipRefresh);
    m_OwnShipTimer = new QTimer(this);
    connect(m_OwnShipTimer, &QTimer::timeout, this, &GUIDemo::OwnShipRefresh);
    // The view of own ship depends on the time it is asked for, so a tick every second lets ageing
    // sensor values lapse even when no further report comes in.
    m_OwnShipTimer->start(1000);
    tAisTargets::instance().Clear();
    m_AisWatch = new tAisWatch(tAisTargets::instance(), tOwnShipSource::instance(), tAlarmRecord::instance(),
                               SteadyClock(), this);
    {
        tAisTargets::tAssociation association;
        association.on = configAisAssociation();
        m_AisWatch->SetAssociation(association);
    }
    connect(m_Gpsd, &tGpsdClient::AisReport, m_AisWatch, &tAisWatch::Report);
    connect(m_AisWatch, &tAisWatch::Updated, this, [this] {
        // One snapshot serves both plan pictures, so they show the same set of targets.
        const QVector<tAisTarget> targets = tAisTargets::instance().Snapshot();
        for (tTabBaseSpokes* picture : {static_cast<tTabBaseSpokes*>(m_TabPPI), static_cast<tTabBaseSpokes*>(m_TabPPITM)})
            if (tQCustomFrame* frame = picture->Frame())
                frame->OperatorLayer()->SetAisTargets(targets);
    });
    // The AIS page and the plan pictures: a row selected activates the
    // symbol on both, a symbol clicked on either selects its row.
    m_TabAis = new tTabAis(this, ui->tabAis, tAisTargets::instance(), m_AisWatch, SteadyClock());
    for (tTabBaseSpokes* picture : {static_cast<tTabBaseSpokes*>(m_TabPPI), static_cast<tTabBaseSpokes*>(m_TabPPITM)}) {
        tQCustomFrame* frame = picture->Frame();
        if (!frame)
            continue;
        tOperatorLayer* layer = frame->OperatorLayer();
        // The frame is the context object of this connection. Qt drops the connection when the
        // frame is destroyed, so the captured pointer is not used after that.
        connect(m_TabAis, &tTabAis::ActivationChanged, frame, [frame, layer](uint32_t mmsi, bool activated) {
            layer->Ais().SetActivated(mmsi, activated);
            frame->update();
        });
        connect(layer, &tOperatorLayer::AisTargetClicked, m_TabAis,
                [this, layer](uint32_t mmsi) { m_TabAis->ShowTarget(mmsi, layer->Ais().Activated(mmsi)); });
    }
    // Started only after its signals are connected, so that the first report already finds its
    // receivers.
    m_Gpsd->Start();

    // Alarms of a window before this one (a process makes one, tests several)
    // were of its radar.
    tAlarmRecord::instance().ClearAll();
    m_AlarmMonitor = new tAlarmMonitor(tAlarmRecord::instance(), this);
    // The pictures' own judgement of the video raises the alarm, so the bar
    // and the banner never disagree.
    connect(m_VideoState, &tVideoState::NoVideoChanged, m_AlarmMonitor, &tAlarmMonitor::VideoLost);
    // Guard zones are watched only while the radar sees: otherwise an alarm
    // says they are not.
    connect(m_VideoState, &tVideoState::StateChanged, this, &GUIDemo::VideoStateChanged);
    // Called by hand for the state at the start, as the signal brings only changes. Without it the
    // monitor would not know whether the zones are watched until the video state first moved.
    VideoStateChanged(m_VideoState->State());
    connect(m_VideoState, &tVideoState::DegradedChanged, this, [this](bool degraded, int percent) {
        // The monitor takes the flag and the percentage apart, while the layers take one number in
        // which 0 stands for a picture that is not degraded.
        m_AlarmMonitor->VideoDegraded(degraded, percent);
        for (tTabBaseSpokes* picture : {static_cast<tTabBaseSpokes*>(m_TabBScan), static_cast<tTabBaseSpokes*>(m_TabPPI),
                                        static_cast<tTabBaseSpokes*>(m_TabPPITM)})
            if (tQCustomFrame* frame = picture->Frame())
                frame->OperatorLayer()->SetVideoDegraded(degraded ? percent : 0);
    });
    m_LinkWatch = new tLinkWatch(this);
    connect(m_LinkWatch, &tLinkWatch::LostChanged, m_AlarmMonitor, &tAlarmMonitor::ConnectionLost);

    // One EBL/VRM set for the PPI and the PPI TM, as on a console.
    tOperatorLayer* ppiLayer = m_TabPPI->Frame()->OperatorLayer();
    tOperatorLayer* tmLayer = m_TabPPITM->Frame()->OperatorLayer();
    // Each layer passes its edits to the other. ShareEblVrm must not report an edit of its own, or
    // the two connections could call each other in turn.
    connect(ppiLayer, &tOperatorLayer::EblVrmEdited, tmLayer, [ppiLayer, tmLayer] { tmLayer->ShareEblVrm(ppiLayer->EblVrm()); });
    connect(tmLayer, &tOperatorLayer::EblVrmEdited, ppiLayer, [ppiLayer, tmLayer] { ppiLayer->ShareEblVrm(tmLayer->EblVrm()); });

    // The console: a window of its own, built from the same pictures.
    m_Console = new tConsoleView(tAlarmRecord::instance());
    m_Console->SetPictures(m_TabPPI->Frame(), m_TabPPITM->Frame());
    connect(m_Console, &tConsoleView::LeaveRequested, this, &GUIDemo::LeaveConsole);
    connect(m_Console, &tConsoleView::RangeStepRequested, this, [this](int step) {
        // The next entry of the range list from the radar's range now.
        QComboBox* combo = ui->comboScannerRange;
        const int now = ui->spinScannerRange->value();
        int index = -1;
        for (int i = 0; i < combo->count(); ++i) {
            const int metres = combo->itemData(i).toInt();
            // Relies on a list in ascending order. With entries 500, 1000 and 2000 and the radar
            // at 1000, a step up takes the first larger entry and stops at 2000, while a step down
            // keeps overwriting index and ends on the last smaller one, 500. A radar at 1200,
            // between two entries, steps to 2000 or 1000. At either end index stays -1 and nothing
            // changes.
            if (step > 0 ? metres > now : metres < now) {
                if (step > 0 ? index < 0 : true)
                    index = i;
                if (step > 0)
                    break;
            }
        }
        if (index >= 0)
            combo->setCurrentIndex(index);
    });
    // Maps a percentage to the radar's 0 to 255 scale: 40 becomes 102 and 100 becomes 255.
    // UpdateSetup_slot converts the other way, and 102 comes back as 40, so the console's control
    // does not creep.
    auto level = [](int percent) { return uint8_t(std::lround(std::clamp(percent, 0, 100) * 2.55)); };
    connect(m_Console, &tConsoleView::GainRequested, this, [this, level](int percent) {
        if (m_Connected)
            m_ImageClient->SetGain(0, level(percent));
    });
    connect(m_Console, &tConsoleView::SeaRequested, this, [this, level](int percent) {
        if (m_Connected)
            m_ImageClient->SetSeaClutter(0, level(percent));
    });
    connect(m_Console, &tConsoleView::RainRequested, this, [this, level](int percent) {
        if (m_Connected)
            m_ImageClient->SetRain(level(percent));
    });
    connect(m_Console, &tConsoleView::PaletteChanged, this, [this]() {
        // A change made while the console is hidden can wait: ShowConsole applies the palette when
        // it opens, and the pages must keep their own colours until then.
        if (m_Console->isVisible())
            ApplyPicturePalette(true);
    });
    auto* consoleButton = new QPushButton(QStringLiteral("Console"), ui->tabs);
    consoleButton->setObjectName(QStringLiteral("pushConsole"));
    consoleButton->setToolTip(QStringLiteral("The watch officer's console (F11)"));
    ui->tabs->setCornerWidget(consoleButton, Qt::TopRightCorner);
    connect(consoleButton, &QPushButton::clicked, this, &GUIDemo::ShowConsole);
    auto* f11 = new QShortcut(QKeySequence(Qt::Key_F11), this);
    connect(f11, &QShortcut::activated, this, &GUIDemo::ShowConsole);
    // Above the pages, so that it shows whichever page is open.
    m_AlarmBar = new tAlarmBar(tAlarmRecord::instance(), ui->centralWidget);
    // Inserting at the index of the tabs pushes them down one place, so the bar lands directly
    // above them.
    ui->verticalLayout_central->insertWidget(ui->verticalLayout_central->indexOf(ui->tabs), m_AlarmBar);

    // The recorder observes the radar beside this window; the Record button
    // and the "REC" mark follow it, whoever started or stopped it.
    m_Recorder = new tRadarRecorder(tAlarmRecord::instance(), this);
    connect(m_MultiRadar, &tMultiRadar::RecordClicked, m_Recorder, [this](bool on) {
        // The click has already moved the button. When the recorder refuses, the button is set
        // back to what the recorder is really doing.
        if (!m_Recorder->SetRecording(on))
            ui->pushMultiRadarRecord->setChecked(m_Recorder->Recording());
    });
    connect(m_Recorder, &tRadarRecorder::RecordingChanged, ui->pushMultiRadarRecord, &QPushButton::setChecked);
    for (tTabBaseSpokes* picture : {static_cast<tTabBaseSpokes*>(m_TabBScan), static_cast<tTabBaseSpokes*>(m_TabPPI),
                                    static_cast<tTabBaseSpokes*>(m_TabPPITM)})
        connect(m_Recorder, &tRadarRecorder::RecordingChanged, picture, &tTabBaseSpokes::SetRecording);
    // A recording that ends is a radar of the list from now on.
    connect(m_Recorder, &tRadarRecorder::RecordingChanged, m_MultiRadar, [this](bool recording) {
        if (!recording)
            m_MultiRadar->MultiRadar_UpdateRadarList();
    });

    // A recording played back calls this window as the radar's library does;
    // its controls sit above the pages, its mark on every data strip.
    m_Playback = new tPlaybackRadar({this, this, this, this}, this);
    m_PlaybackBar = new tPlaybackBar(m_Playback, ui->centralWidget);
    // The tabs' index is looked up again because the alarm bar has moved them. This bar therefore
    // ends up between the alarm bar and the tabs.
    ui->verticalLayout_central->insertWidget(ui->verticalLayout_central->indexOf(ui->tabs), m_PlaybackBar);
    for (tTabBaseSpokes* picture : {static_cast<tTabBaseSpokes*>(m_TabBScan), static_cast<tTabBaseSpokes*>(m_TabPPI),
                                    static_cast<tTabBaseSpokes*>(m_TabPPITM)})
        connect(m_Playback, &tPlaybackRadar::MarkChanged, picture, &tTabBaseSpokes::SetStationMark);
    // A seek starts again from the state in force at the time sought: the
    // targets and alarms shown were of another time. The web's board is
    // emptied on the player's thread, before the state comes; the pages in
    // turn, queued ahead of the state's own signals.
    connect(m_Playback, &tPlaybackRadar::Seeked, this, [this] {
        tTargetBoard::instance().clear();
        QMetaObject::invokeMethod(this, [this] {
            ForgetRadarAlarmsAndTracks();
            m_TabTargets->OnPlayback();
        }, Qt::QueuedConnection);
    }, Qt::DirectConnection);
    connect(m_Playback, &tPlaybackRadar::OwnShipPlayed, this, [this](double cog_deg, double sog_kn) {
        // Built afresh for each record, so a value that was known in the last one does not linger
        // when this one lacks it.
        tOwnShipMotion own;
        // Update takes whole numbers, here tenths of a metre per second and tenths of a degree: 10
        // knots become 51. The remainder by 3600 catches a course that rounds up to a full circle,
        // as 359.97 degrees gives 3600 and so 0. NaN means not known and is passed as type 0 with
        // value 0.
        own.Update(0, std::isnan(sog_kn) ? 0 : 1, std::isnan(sog_kn) ? 0u : uint32_t(std::lround(sog_kn * 18520.0 / 3600.0)),
                   std::isnan(cog_deg) ? 0 : 1, std::isnan(cog_deg) ? 0u : uint32_t(std::lround(cog_deg * 10.0)) % 3600u, 0, 0);
        m_TabPPITM->OwnShip() = own;
        m_TabPPI->SetOwnShip(own);
        m_Console->SetOwnShip(own);
    }, Qt::QueuedConnection);

    // The order matters: the directories must exist before the configuration file can be made in
    // them, and the file before its settings are read.
    ensureDataDirectories();
    ensureConfigFile();
    readAutoConnectSettings(m_AutoConnect, configFilePath());
    autoConnectTimer = new QTimer(this);
    connect(autoConnectTimer, &QTimer::timeout, this, &GUIDemo::autoConnectTick);
    autoConnectTimer->start(1000);

    // Left until the pages, the console and the alarm monitor exist, since the slots use them
    // without a test for null.
    ConnectSignals(true);
    connect(m_MultiRadar, &tMultiRadar::ConnectChanged, this, &GUIDemo::MultiRadar_ConnectChanged,
            Qt::DirectConnection);
    for (tTabBaseSpokes* picture : {static_cast<tTabBaseSpokes*>(m_TabBScan), static_cast<tTabBaseSpokes*>(m_TabPPI),
                                    static_cast<tTabBaseSpokes*>(m_TabPPITM)})
        connect(picture, &tTabBaseSpokes::AcquireTarget, this, &GUIDemo::TargetAcquire, Qt::DirectConnection);
}

GUIDemo::~GUIDemo()
{
    // The command port reads these pointers from its own thread: nothing may
    // find the client or the panel there once they start to go.
    {
        QMutexLocker locker(&tRadarStatus::lock());
        tRadarStatus& status = tRadarStatus::instance();
        // Cleared only if it is still this window's pointer. One that belongs to anything else is
        // left alone.
        if (status.imageClient == m_ImageClient)
            status.imageClient = nullptr;
        if (status.scannerPanel == m_ScannerInfo)
            status.scannerPanel = nullptr;
    }
    // Own ship and AIS reach the pages through these: they go before the pages.
    m_OwnShipTimer->stop();
    delete m_TabAis;
    m_TabAis = nullptr;
    delete m_AisWatch;
    // Set to null because UpdateTargetAlarmSetup_slot, UpdateTargetTarget_slot and
    // ForgetRadarAlarmsAndTracks test this pointer before they use it.
    m_AisWatch = nullptr;
    delete m_Gpsd;
    m_Gpsd = nullptr;
    // The player calls the pages from its thread: it goes before they do.
    delete m_Playback;
    m_Playback = nullptr;
    disconnect(m_MultiRadar, &tMultiRadar::ConnectChanged, this, &GUIDemo::MultiRadar_ConnectChanged);
    for (tTabBaseSpokes* picture : {static_cast<tTabBaseSpokes*>(m_TabBScan), static_cast<tTabBaseSpokes*>(m_TabPPI),
                                    static_cast<tTabBaseSpokes*>(m_TabPPITM)})
        disconnect(picture, &tTabBaseSpokes::AcquireTarget, this, &GUIDemo::TargetAcquire);
    // From here on a report no longer queues a call to its slot, although the library may go on
    // calling the callbacks until the observers are removed further down.
    ConnectSignals(false);
    // The console gives its picture back to its page before the pages go.
    delete m_Console;
    m_Console = nullptr;

    RemoveTrackingObservers();
    // The report store is a singleton that outlives this window, so it must let go of the client
    // before the client is deleted. Its records, and those of the target board, are emptied below
    // for the same reason.
    tRadarReports::instance().setTrackingClient(nullptr);
    m_TrackingClient->Disconnect();
    m_ImageClient->Disconnect();
    RemoveImageObservers();
    tTargetBoard::instance().clear();
    tRadarReports::instance().clear();

    // Nothing can call the capture any more: every observer is gone.
    delete m_Image;
    m_Image = nullptr;
    // Nor the recorder: it writes its index and closes its file.
    delete m_Recorder;
    m_Recorder = nullptr;

    // The pages go before ui and the two clients, because they hold pointers to these.
    delete m_TabUpgrader;
    delete m_TabPerfMonitor;
    delete m_TabSimulation;
    delete m_TabErrors;
    delete m_TabFeatures;
    delete m_TabFiltered;
    delete m_TabTracking;
    delete m_TabNavigation;
    delete m_TabPPITM;
    delete m_TabPPI;
    delete m_TabBScan;
    delete m_TabTargets;
    delete m_TabSectorBlanking;
    delete m_TabGuardZone;
    delete m_TabAdvanced;
    delete m_TabInstallation;
    delete m_TabImage;
    delete m_ScannerInfo;
    delete m_MultiRadar;
    delete ui;
    delete m_TrackingClient;
    delete m_ImageClient;
}

// One list serves both directions, so a signal added to it is also disconnected again by the
// destructor. A report whose signal is not listed here would be kept but would never reach a page.
void GUIDemo::ConnectSignals(bool on)
{
    // Every report signal reaches its slot queued, so each slot runs on the
    // user-interface thread whichever library thread emitted it.
    auto link = [this, on](auto signal, auto slot) {
        if (on)
            connect(this, signal, this, slot, Qt::QueuedConnection);
        else
            disconnect(this, signal, this, slot);
    };
    link(&GUIDemo::UpdateMode_signal, &GUIDemo::UpdateMode_slot);
    link(&GUIDemo::UpdateInstall_signal, &GUIDemo::UpdateInstall_slot);
    link(&GUIDemo::UpdateProperties_signal, &GUIDemo::UpdateProperties_slot);
    link(&GUIDemo::UpdateSetup_signal, &GUIDemo::UpdateSetup_slot);
    link(&GUIDemo::UpdateSetupExtended_signal, &GUIDemo::UpdateSetupExtended_slot);
    link(&GUIDemo::UpdateAdvancedState_signal, &GUIDemo::UpdateAdvancedState_slot);
    link(&GUIDemo::SimulatorReplayList_signal, &GUIDemo::SimulatorReplayList_slot);
    link(&GUIDemo::SimulatorReplayStatus_signal, &GUIDemo::SimulatorReplayStatus_slot);
    link(&GUIDemo::UpdateGuardZoneAlarm_signal, &GUIDemo::UpdateGuardZoneAlarm_slot);
    link(&GUIDemo::UpdateRadarError_signal, &GUIDemo::UpdateRadarError_slot);
    link(&GUIDemo::UpdateActiveErrors_signal, &GUIDemo::UpdateActiveErrors_slot);
    link(&GUIDemo::UpdateFeature_signal, &GUIDemo::UpdateFeature_slot);
    link(&GUIDemo::UpdateTrackingZonesEnabled_signal, &GUIDemo::UpdateTrackingZonesEnabled_slot);
    link(&GUIDemo::UpdateFilteredTargetsEnabled_signal, &GUIDemo::UpdateFilteredTargetsEnabled_slot);
    link(&GUIDemo::UpdateTrackingZones_signal, &GUIDemo::UpdateTrackingZones_slot);
    link(&GUIDemo::UpdateFilteredTargets_signal, &GUIDemo::UpdateFilteredTargets_slot);
    link(&GUIDemo::UpdatePerformanceMonitorState_signal, &GUIDemo::UpdatePerformanceMonitorState_slot);
    link(&GUIDemo::UpdateSafetyFlags_signal, &GUIDemo::UpdateSafetyFlags_slot);
    link(&GUIDemo::UpdateAntennaConfiguration_signal, &GUIDemo::UpdateAntennaConfiguration_slot);
    link(&GUIDemo::UpdatePositionConfiguration_signal, &GUIDemo::UpdatePositionConfiguration_slot);
    link(&GUIDemo::UpdatePulseConfiguration_signal, &GUIDemo::UpdatePulseConfiguration_slot);
    link(&GUIDemo::UpdateBlankingConfiguration_signal, &GUIDemo::UpdateBlankingConfiguration_slot);
    link(&GUIDemo::UpdateHSCraftConfiguration_signal, &GUIDemo::UpdateHSCraftConfiguration_slot);
    link(&GUIDemo::UpdateLedConfiguration_signal, &GUIDemo::UpdateLedConfiguration_slot);
    link(&GUIDemo::UpdateSRTConfiguration_signal, &GUIDemo::UpdateSRTConfiguration_slot);
    link(&GUIDemo::UpdateTargetAlarmSetup_signal, &GUIDemo::UpdateTargetAlarmSetup_slot);
    link(&GUIDemo::UpdateTargetProperties_signal, &GUIDemo::UpdateTargetProperties_slot);
    link(&GUIDemo::UpdateTargetTarget_signal, &GUIDemo::UpdateTargetTarget_slot);
}

// ---------------------------------------------------------------------------
// Library callbacks: compare, copy, emit. Never a widget here.

void GUIDemo::UpdateMode(const tMode* mode)
{
    // Told of every report, also one that equals the kept copy and goes no further, since a repeat
    // still proves that the link is alive.
    m_LinkWatch->ReportArrived();
    // The signal below is emitted with this lock held, as in the other callbacks that keep a copy.
    // That works only because ConnectSignals queues it: a direct connection would run the slot
    // right here, inside the lock that the slot takes itself.
    QMutexLocker locker(&m_ReportLock);
    // Lets Connect know that a mode came in while it was still connecting, so that it can announce
    // the kept copy itself.
    m_ModeReported = true;
    // The first report after a connection goes on even when it equals the
    // zeroed copy: a radar that is off must read "off", not stay unknown.
    if (KeepIfChangedOrForced(m_Mode, *mode, m_ForceMode))
        emit UpdateMode_signal();
}

void GUIDemo::UpdateSetup(const tSetup* setup)
{
    QMutexLocker locker(&m_ReportLock);
    if (KeepIfChangedOrForced(m_Setup, *setup, m_ForceSetup))
        emit UpdateSetup_signal();
}

void GUIDemo::UpdateSetupExtended(const tSetupExtended* setup, int32_t level)
{
    QMutexLocker locker(&m_ReportLock);
    const bool recordChanged = KeepIfChanged(m_SetupExtended, *setup);
    // The level travels beside the record, not in it, so it is compared separately: the same
    // record at a new level must still reach the pages.
    const bool levelChanged = level != m_SetupExtendedLevel;
    m_SetupExtendedLevel = level;
    if (recordChanged || levelChanged)
        emit UpdateSetupExtended_signal();
}

void GUIDemo::UpdateProperties(const tProperties* properties)
{
    QMutexLocker locker(&m_ReportLock);
    // There is no force flag for this report. Disconnect zeroes the kept copy, so the next radar's
    // properties go on unless they equal a zeroed record.
    if (KeepIfChanged(m_Properties, *properties))
        emit UpdateProperties_signal();
}

void GUIDemo::UpdateLedConfiguration(uint8_t level)
{
    QMutexLocker locker(&m_ReportLock);
    if (KeepIfChangedOrForced(m_LedLevel, level, m_ForceLed)) {
        emit UpdateLedConfiguration_signal();
    }
}

void GUIDemo::UpdateGuardZoneAlarm(const tGuardZoneAlarm* alarm)
{
    const unsigned zone = alarm->zone;
    // The kept alarms, and the overlays that the slot writes, have entries for zones 0 and 1 only.
    // Any other number would index past them.
    if (zone > 1)
        return;
    QMutexLocker locker(&m_ReportLock);
    // Kept without a comparison, so a repeated alarm is signalled again. The signal carries just
    // the zone number, and the slot reads the copy when it runs: of two alarms in quick succession
    // both calls may see the second.
    m_GuardZoneAlarm[zone] = *alarm;
    emit UpdateGuardZoneAlarm_signal(zone);
}

void GUIDemo::UpdateRadarError(const tRadarError* error)
{
    QMutexLocker locker(&m_ReportLock);
    m_RadarError = *error;
    emit UpdateRadarError_signal();
}

void GUIDemo::UpdateActiveErrors(uint8_t count, const uint32_t* errorTypes)
{
    // The list is copied because the slot runs after this call has returned to the library. Each
    // signal carries a list of its own, so no lock is needed and no report overwrites an earlier
    // one still waiting in the queue.
    tActiveErrorsData::tPtr data(new tActiveErrorsData);
    for (unsigned i = 0; i < count; ++i)
        data->errorTypes.append(errorTypes[i]);
    emit UpdateActiveErrors_signal(data);
}

void GUIDemo::UpdateAdvancedState(const tAdvancedState* state)
{
    QMutexLocker locker(&m_ReportLock);
    if (KeepIfChangedOrForced(m_AdvancedState, *state, m_ForceAdvancedState))
        emit UpdateAdvancedState_signal();
}

void GUIDemo::UpdateReplayList(uint32_t count, const tReplayListEntry* entries)
{
    tSimulatorReplayListData::tPtr data(new tSimulatorReplayListData);
    for (uint32_t i = 0; i < count; ++i) {
        tSimulatorReplayListData::tEntry entry;
        // The length is bounded by the size of the field, so a name that fills it completely, with
        // no terminating zero, is still read within its bounds.
        entry.name = QString::fromUtf8(entries[i].name, int(qstrnlen(entries[i].name, kReplayNameBytes)));
        entry.size_kB = entries[i].size_kB;
        entry.duration_s = entries[i].duration_s;
        entry.revolutions = entries[i].revolutions;
        data->entries.append(entry);
    }
    emit SimulatorReplayList_signal(data);
}

void GUIDemo::UpdateReplayStatus(const tReplayStatus* status)
{
    tSimulatorReplayStatusData::tPtr data(new tSimulatorReplayStatusData);
    data->name = QString::fromUtf8(status->name, int(qstrnlen(status->name, kReplayNameBytes)));
    data->state = status->state;
    data->progress = status->progress;
    emit SimulatorReplayStatus_signal(data);
}

void GUIDemo::UpdatePerformanceMonitorState(const tPerformanceMonitorState* state)
{
    QMutexLocker locker(&m_ReportLock);
    if (KeepIfChangedOrForced(m_PerformanceMonitorState, *state, m_ForcePerformanceMonitor))
        emit UpdatePerformanceMonitorState_signal();
}

void GUIDemo::UpdateSafetyFlags(tTransmitSafety flags)
{
    emit UpdateSafetyFlags_signal(flags);
}

void GUIDemo::UpdateSpoke(const Spoke::t9174Spoke* spoke)
{
    // A spoke of fewer than two samples has no cell size: the last good value
    // stays, and the spoke still reaches the pictures and the capture.
    bool valid = false;
    const uint32_t cell = SpokeReader::cellSize_mm(*spoke, &valid);
    if (valid)
        m_PixelCellSize_mm.store(cell);
    // No signal is used for spokes. The calls from here on run on the thread that delivered the
    // spoke, so slow work in any of them holds up the caller.
    m_TabBScan->ProcessSpoke(spoke);
    m_TabPPI->ProcessSpoke(spoke);
    m_TabPPITM->ProcessSpoke(spoke);
    m_VideoState->SpokeArrived(uint32_t(SpokeReader::azimuthStep(*spoke)));
    m_LinkWatch->ReportArrived();
    // A relaxed read is enough, since the flag guards no other data. At worst a spoke that arrives
    // during the change is handled under the old setting. The capture gets the stored cell size,
    // which for a spoke without one is the last good value.
    if (m_CaptureSpokes.load(std::memory_order_relaxed))
        m_Image->processSpoke_slot(spoke, m_PixelCellSize_mm.load());
    tSpokeFeed::instance().publish(*spoke);
}

void GUIDemo::UpdateAntennaConfiguration(const tAntennaConfiguration* configuration)
{
    QMutexLocker locker(&m_ReportLock);
    if (KeepIfChangedOrForced(m_AntennaConfiguration, *configuration, m_ForceAntenna))
        emit UpdateAntennaConfiguration_signal();
}

void GUIDemo::UpdatePositionConfiguration(const tPositionConfiguration* configuration)
{
    QMutexLocker locker(&m_ReportLock);
    if (KeepIfChangedOrForced(m_PositionConfiguration, *configuration, m_ForcePosition))
        emit UpdatePositionConfiguration_signal();
}

void GUIDemo::UpdatePulseConfiguration(const tPulseConfiguration* configuration)
{
    QMutexLocker locker(&m_ReportLock);
    if (KeepIfChangedOrForced(m_PulseConfiguration, *configuration, m_ForcePulse))
        emit UpdatePulseConfiguration_signal();
}

void GUIDemo::UpdateBlankingConfiguration(uint8_t count, const tBlankingSector* sectors)
{
    QMutexLocker locker(&m_ReportLock);
    // The sizes are compared first, which keeps the loop within both lists: with 4 sectors kept
    // and 2 reported, changed is already true and no element is read. An empty report against an
    // empty list counts as no change.
    bool changed = m_BlankingSectors.size() != int(count);
    for (int i = 0; !changed && i < int(count); ++i)
        changed = !RecordEquals(m_BlankingSectors[i], sectors[i]);
    if (!changed)
        return;
    m_BlankingSectors.resize(count);
    for (int i = 0; i < int(count); ++i)
        m_BlankingSectors[i] = sectors[i];
    emit UpdateBlankingConfiguration_signal();
}

void GUIDemo::UpdateHSCraftConfiguration(const tHSCraftConfiguration* configuration)
{
    QMutexLocker locker(&m_ReportLock);
    if (KeepIfChangedOrForced(m_HSCraftConfiguration, *configuration, m_ForceHSCraft))
        emit UpdateHSCraftConfiguration_signal();
}

void GUIDemo::UpdateSRTConfiguration(uint32_t value)
{
    tSRTData::tPtr data(new tSRTData);
    data->value = value;
    emit UpdateSRTConfiguration_signal(data);
}

void GUIDemo::UpdateFeature(eFeature feature)
{
    emit UpdateFeature_signal(feature);
}

void GUIDemo::UpdateTarget(const tTarget* target)
{
    // The web's board is brought up to date directly on the calling thread, so it does not wait
    // for the user interface. The pages get a heap copy of their own, since the queued slot runs
    // after the library's pointer may have gone.
    tTargetBoard::instance().update(*target);
    emit UpdateTargetTarget_signal(tTargetPtr(new tTarget(*target)));
}

void GUIDemo::UpdateInstall(const tTTStateInstall* install)
{
    emit UpdateInstall_signal(*install);
}

void GUIDemo::UpdateAlarmSetup(const tTTAlarmSetup* setup)
{
    QMutexLocker locker(&m_ReportLock);
    if (KeepIfChangedOrForced(m_AlarmSetup, *setup, m_ForceAlarmSetup))
        emit UpdateTargetAlarmSetup_signal();
}

void GUIDemo::UpdateTargetProperties(const tTTTargetProperties* properties)
{
    QMutexLocker locker(&m_ReportLock);
    if (KeepIfChangedOrForced(m_TargetProperties, *properties, m_ForceTargetProperties))
        emit UpdateTargetProperties_signal();
}

void GUIDemo::UpdateAlarmState(const tTTAlarmState*)
{
    // The station shows alarms from the targets themselves; this report has no reader.
}

void GUIDemo::UpdateTrackingZonesEnabled(bool enabled)
{
    emit UpdateTrackingZonesEnabled_signal(enabled ? 1u : 0u);
}

void GUIDemo::UpdateFilteredTargetsEnabled(bool enabled)
{
    emit UpdateFilteredTargetsEnabled_signal(enabled ? 1u : 0u);
}

void GUIDemo::UpdateTrackingZones(uint8_t count, const tTTrackingZone* zones)
{
    tTargetTrackingZonesData::tPtr data(new tTargetTrackingZonesData);
    for (unsigned i = 0; i < count; ++i)
        data->zones.append(zones[i]);
    emit UpdateTrackingZones_signal(data);
}

void GUIDemo::UpdateFilteredTargets(const tTTFilteredTargets& targets)
{
    emit UpdateFilteredTargets_signal(targets);
}

// ---------------------------------------------------------------------------
// Slots, on the user-interface thread: take a copy under the lock, then hand
// it on without the lock.

void GUIDemo::UpdateMode_slot()
{
    tMode mode;
    {
        QMutexLocker locker(&m_ReportLock);
        mode = m_Mode;
    }
    m_ScannerInfo->UpdateMode(mode);
    m_VideoState->UpdateMode(mode.state);
    tRadarReports::instance().updateMode(mode);

    int power = 0;
    // The status record numbers its states differently from the mode report. Mode 1 becomes power
    // 2, mode 2 becomes power 3 and is the only one to set transmit, modes 3 and 5 share power 1,
    // and a mode not listed reads as 0.
    switch (mode.state) {
    case 1: power = 2; break;
    case 2: power = 3; break;
    case 3:
    case 5: power = 1; break;
    default: power = 0; break;
    }
    // Taken only after m_ReportLock has been released above. Keeping the two locks apart means
    // that no order between them has to be observed.
    QMutexLocker locker(&tRadarStatus::lock());
    tRadarStatus::instance().power = power;
    tRadarStatus::instance().transmit = mode.state == 2 ? 1 : 0;
}

void GUIDemo::UpdateInstall_slot(const tTTStateInstall& install)
{
    m_TabTracking->UpdateInstall(install);
}

void GUIDemo::UpdateProperties_slot()
{
    tProperties properties;
    {
        QMutexLocker locker(&m_ReportLock);
        properties = m_Properties;
    }
    m_ScannerInfo->UpdateProperties(properties);
    m_TabImage->UpdateProperties(properties);
    tRadarReports::instance().updateProperties(properties);
}

void GUIDemo::UpdateSetup_slot()
{
    tSetup setup;
    {
        QMutexLocker locker(&m_ReportLock);
        setup = m_Setup;
    }
    m_ScannerInfo->UpdateSetup(setup);
    m_TabImage->UpdateSetup(setup);
    m_TabGuardZone->UpdateSetup(setup);
    m_TabPPITM->SetRange(setup.range_dm);
    m_AlarmMonitor->GuardZonesEnabled(setup.guardZoneEnabled[0] != 0, setup.guardZoneEnabled[1] != 0);
    // Rounds to the nearest percent in whole numbers, 127 being half of 255 rounded down: level
    // 127 gives 12827 / 255 = 50, and 255 gives exactly 100. Simple truncation would turn 127 into
    // 49.
    auto percent = [](uint8_t level) { return (int(level) * 100 + 127) / 255; };
    m_Console->SetRadarSettings(setup.range_dm / 10, percent(setup.gainLevel), percent(setup.seaLevel),
                                percent(setup.rainLevel));

    {
        QMutexLocker locker(&tRadarStatus::lock());
        tRadarStatus& status = tRadarStatus::instance();
        // The radar reports its range in decimetres and the status record holds metres.
        status.range = int(setup.range_dm / 10);
        status.gain = (setup.gainLevel * 100 + 127) / 255;
        status.rain = (setup.rainLevel * 100 + 127) / 255;
        status.ftc = (setup.ftcLevel * 100 + 127) / 255;
    }
    // After the status record, so the API's readers find both new.
    tRadarReports::instance().updateSetup(setup);
}

void GUIDemo::UpdateSetupExtended_slot()
{
    tSetupExtended setup;
    int32_t level = 0;
    {
        QMutexLocker locker(&m_ReportLock);
        setup = m_SetupExtended;
        level = m_SetupExtendedLevel;
    }
    m_TabImage->UpdateSetupExtended(setup, level);
    m_TabAdvanced->UpdateSetupExtended(setup, level);
    // The Doppler mode is passed on only from level 2 up. With a lower level the pictures keep the
    // mode they had, whatever the field holds.
    if (level >= 2) {
        m_TabPPI->SetDoppler(setup.dopplerMode);
        m_TabPPITM->SetDoppler(setup.dopplerMode);
    }
    {
        QMutexLocker locker(&tRadarStatus::lock());
        tRadarStatus::instance().sea = setup.seaLevel;
        // The speed comes in tenths of a revolution per minute, and the division drops the rest:
        // 356 is stored as 35.
        tRadarStatus::instance().rpm = setup.rotationSpeed_drpm / 10;
    }
    tRadarReports::instance().updateSetupExtended(setup);
}

void GUIDemo::UpdateAdvancedState_slot()
{
    tAdvancedState state;
    {
        QMutexLocker locker(&m_ReportLock);
        state = m_AdvancedState;
    }
    m_TabAdvanced->UpdateAdvancedState(state);
    QMutexLocker locker(&tRadarStatus::lock());
    tRadarStatus::instance().ftc = 0;
}

void GUIDemo::SimulatorReplayList_slot(tSimulatorReplayListData::tPtr list)
{
    m_TabSimulation->UpdateReplayList(list);
}

void GUIDemo::SimulatorReplayStatus_slot(tSimulatorReplayStatusData::tPtr status)
{
    m_TabSimulation->UpdateReplayStatus(status);
    m_VideoState->UpdateReplay(status->state);
}

void GUIDemo::UpdateGuardZoneAlarm_slot(unsigned zone)
{
    if (zone > 1)
        return;
    tGuardZoneAlarm alarm;
    {
        QMutexLocker locker(&m_ReportLock);
        alarm = m_GuardZoneAlarm[zone];
    }
    m_TabGuardZone->UpdateGuardZoneAlarm(zone, alarm);
    m_AlarmMonitor->GuardZoneAlarm(zone, alarm);
    // The pictures hold a pointer to these overlays, so writing the flag here is enough to pass it
    // to them. Any alarm state other than the active one clears it.
    m_ZoneOverlays[zone].alarm = alarm.alarmState == EGZAlarmActive ? 1 : 0;
}

void GUIDemo::UpdateRadarError_slot()
{
    tRadarError error;
    {
        QMutexLocker locker(&m_ReportLock);
        error = m_RadarError;
    }
    m_ScannerInfo->UpdateRadarError(error);
    m_AlarmMonitor->RadarError(error);
}

void GUIDemo::UpdateActiveErrors_slot(tActiveErrorsData::tPtr errors)
{
    m_TabErrors->UpdateActiveErrors(errors);
    m_AlarmMonitor->ActiveErrors(errors->errorTypes);
}

void GUIDemo::UpdateFeature_slot(eFeature feature)
{
    m_TabAdvanced->UpdateFeature(feature);
    m_TabImage->UpdateFeature(feature);
    m_TabFeatures->UpdateFeature(feature);
    m_TabSectorBlanking->UpdateFeature(feature);
    m_TabGuardZone->UpdateFeature(feature);
    m_TabInstallation->UpdateFeature(feature);
    m_TabSimulation->UpdateFeature(feature);
    m_TabPerfMonitor->UpdateFeature(feature);
    m_TabTracking->UpdateFeature(&m_ImageClient->GetFeatureManager(), feature);
}

void GUIDemo::UpdatePerformanceMonitorState_slot()
{
    tPerformanceMonitorState state;
    {
        QMutexLocker locker(&m_ReportLock);
        state = m_PerformanceMonitorState;
    }
    m_TabPerfMonitor->UpdatePerformanceMonitorState(state);
}

void GUIDemo::UpdateTrackingZonesEnabled_slot(unsigned enabled)
{
    m_TabTracking->UpdateTrackingZonesEnabled(enabled);
}

void GUIDemo::UpdateFilteredTargetsEnabled_slot(unsigned enabled)
{
    m_TabTracking->UpdateFilteredTargetsEnabled(enabled);
}

void GUIDemo::UpdateTrackingZones_slot(tTargetTrackingZonesData::tPtr zones)
{
    m_TabTracking->UpdateTrackingZones(zones->zones);
}

void GUIDemo::UpdateFilteredTargets_slot(const tTTFilteredTargets& targets)
{
    m_TabFiltered->UpdateFilteredTargets(targets);
}

QColor GUIDemo::SafetyColour(uint8_t flags)
{
    // The order of the tests decides between flags that are set together. 0x0C holds both 0x04 and
    // 0x08 and comes out red, since 0x06 is tested before 0x08, while 0x09 is gray because of its
    // lowest bit. A flag not named here, such as 0x20 alone, also gives gray, so that green is
    // left for no flags at all.
    if (flags & 0x01)
        return QColor(Qt::gray);
    if (flags & 0x06)
        return QColor(Qt::red);
    if (flags & 0x08)
        return QColor(255, 165, 0);
    if (flags & 0x10)
        return QColor(Qt::yellow);
    if (flags)
        return QColor(Qt::gray);
    return QColor(Qt::green);
}

void GUIDemo::SetTransmitColour(const QColor& colour)
{
    ui->checkScannerTransmit->setStyleSheet(QStringLiteral("QCheckBox { background-color: %1; }").arg(colour.name()));
}

void GUIDemo::UpdateSafetyFlags_slot(tTransmitSafety flags)
{
    SetTransmitColour(SafetyColour(flags.flags));
}

// Each installation slot hands its tab a copy of the kept record taken under
// the report lock.
template <typename Record, typename Tab, typename Handler>
static void HandCopy(QMutex& lock, const Record& kept, Tab* tab, Handler handler)
{
    // The handler is called after the inner block has released the lock. A library thread with a
    // new report therefore never waits for the page to finish with its widgets.
    Record copy;
    {
        QMutexLocker locker(&lock);
        copy = kept;
    }
    (tab->*handler)(copy);
}

void GUIDemo::UpdateAntennaConfiguration_slot()
{
    HandCopy(m_ReportLock, m_AntennaConfiguration, m_TabInstallation, &tTabInstallation::UpdateAntennaConfiguration);
}

void GUIDemo::UpdatePositionConfiguration_slot()
{
    HandCopy(m_ReportLock, m_PositionConfiguration, m_TabInstallation, &tTabInstallation::UpdatePositionConfiguration);
}

void GUIDemo::UpdatePulseConfiguration_slot()
{
    HandCopy(m_ReportLock, m_PulseConfiguration, m_TabInstallation, &tTabInstallation::UpdatePulseConfiguration);
}

void GUIDemo::UpdateBlankingConfiguration_slot()
{
    HandCopy(m_ReportLock, m_BlankingSectors, m_TabSectorBlanking, &tTabSectorBlanking::UpdateBlankingConfiguration);
    // The list is read a second time here, so it may already be newer than the one the page has
    // just received. In that case the newer report has queued another call of this slot, and the
    // page catches up then.
    QMutexLocker locker(&m_ReportLock);
    tRadarReports::instance().updateBlanking(m_BlankingSectors);
}

void GUIDemo::UpdateHSCraftConfiguration_slot()
{
    HandCopy(m_ReportLock, m_HSCraftConfiguration, m_TabInstallation, &tTabInstallation::UpdateHSCraftConfiguration);
}

void GUIDemo::UpdateLedConfiguration_slot()
{
    uint8_t level = 0;
    {
        QMutexLocker locker(&m_ReportLock);
        level = m_LedLevel;
    }
    m_TabImage->UpdateLedConfiguration(level);
}

void GUIDemo::UpdateSRTConfiguration_slot(tSRTData::tPtr srt)
{
    m_TabAdvanced->UpdateSRTConfiguration(srt);
}

void GUIDemo::TargetAcquire(double sample, double degrees)
{
    // Zero means that no spoke with a usable cell size has arrived yet, so a click on the picture
    // cannot be turned into a range and is dropped.
    const uint32_t cell = m_PixelCellSize_mm.load();
    if (cell == 0)
        return;
    // Millimetres per sample times the sample number, divided by 1000, gives metres, and the added
    // half rounds to the nearest one. With cells of 1500 mm, sample 200.5 lies at 300.75 m and is
    // sent as 301. The bearing is rounded to whole degrees in the same way.
    const auto range_m = uint32_t(cell * sample / 1000.0 + 0.5);
    const auto bearing = uint16_t(int(degrees + 0.5));
    m_TrackingClient->Acquire(0, range_m, bearing, eBearingReference(0));
}

void GUIDemo::UpdateTargetAlarmSetup_slot()
{
    tTTAlarmSetup setup;
    {
        QMutexLocker locker(&m_ReportLock);
        setup = m_AlarmSetup;
    }
    m_TabTargets->UpdateAlarmSetup(setup.dangerDistance_m, setup.dangerTime_s);
    m_TabTracking->UpdateAlarmSetup(setup);
    m_Console->SetLimits(setup.dangerDistance_m, setup.dangerTime_s);
    if (m_AisWatch)
        m_AisWatch->SetLimits(setup.dangerDistance_m, setup.dangerTime_s);
}

void GUIDemo::UpdateTargetProperties_slot() {}

void GUIDemo::UpdateTargetTarget_slot(tTargetPtr target)
{
    m_TabTargets->UpdateTarget(target);
    m_TabPPI->UpdateTarget(target);
    m_TabPPITM->UpdateTarget(target);
    m_TabBScan->UpdateTarget(target);
    m_Console->UpdateTarget(target);
    m_AlarmMonitor->Target(*target);
    if (m_AisWatch)
        m_AisWatch->Track(*target);
}

// ---------------------------------------------------------------------------
// Connection.

void GUIDemo::MultiRadar_ConnectChanged(bool connect)
{
    if (connect && m_Connected) {
        // Already connected (by hand or automatically): nothing to do, and the
        // button keeps showing the connection.
        m_MultiRadar->SetConnectChecked(true);
        return;
    }
    // A request to disconnect is not tested against m_Connected, so Disconnect also runs when
    // nothing is connected and has to cope with that.
    if (connect)
        Connect();
    else
        Disconnect();
}

// The counterpart of the additions in Connect; an observer added there must be removed here as
// well. Disconnect and the destructor call this in any case, also after a playback, for which no
// observer was added.
void GUIDemo::RemoveImageObservers()
{
    m_ImageClient->RemoveStateObserver(this);
    m_ImageClient->RemoveSpokeObserver(this);
    m_ImageClient->RemoveInstallationObserver(this);
    m_ImageClient->GetFeatureManager().RemoveObserver(this);
    m_ImageClient->RemoveStateObserver(m_Recorder);
    m_ImageClient->RemoveSpokeObserver(m_Recorder);
}

void GUIDemo::RemoveTrackingObservers()
{
    m_TrackingClient->RemoveStateObserver(this);
    m_TrackingClient->RemoveTargetTrackingObserver(this);
    m_TrackingClient->RemoveStateObserver(m_Recorder);
    m_TrackingClient->RemoveTargetTrackingObserver(m_Recorder);
}

// Adds the window and the recorder as observers, arms the force flags and then connects the image
// client and the tracking client in turn. Only when both succeed do the pages receive their
// clients. If just one succeeds it is disconnected again, and the operator is told which client
// failed and with what error. A recording takes the separate path of ConnectPlayback.
void GUIDemo::Connect()
{
    SetTransmitColour(QColor(Qt::gray));
    const QString serial = m_MultiRadar->SelectedSerial();
    if (tPlaybackRadar::IsPlaybackSerial(serial)) {
        ConnectPlayback(serial);
        return;
    }
    const unsigned instance = m_MultiRadar->SelectedInstance();
    // Held in a variable because both Connect calls below are given a pointer into it, which a
    // temporary would not keep valid that long.
    const QByteArray serialUtf8 = serial.toUtf8();

    // The observers are added before the client connects, so that reports sent while the
    // connection is being made are not missed.
    m_ImageClient->AddStateObserver(this);
    m_ImageClient->AddSpokeObserver(this);
    m_ImageClient->AddInstallationObserver(this);
    m_ImageClient->GetFeatureManager().AddObserver(this);
    m_ImageClient->AddStateObserver(m_Recorder);
    m_ImageClient->AddSpokeObserver(m_Recorder);
    {
        // Also done before the connection, for the same reason. The kept copies may hold values
        // that the new radar repeats; each flag lets the first such report through to the pages,
        // which would otherwise stay unfilled.
        QMutexLocker locker(&m_ReportLock);
        m_ModeReported = false;
        m_ForceSetup = true;
        m_ForceAdvancedState = true;
        m_ForceAntenna = m_ForcePosition = m_ForcePulse = m_ForceHSCraft = m_ForceLed = true;
        m_ForcePerformanceMonitor = true;
    }
    const int32_t imageResult = m_ImageClient->Connect(serialUtf8.constData(), instance);

    m_TrackingClient->AddStateObserver(this);
    m_TrackingClient->AddTargetTrackingObserver(this);
    m_TrackingClient->AddStateObserver(m_Recorder);
    m_TrackingClient->AddTargetTrackingObserver(m_Recorder);
    {
        QMutexLocker locker(&m_ReportLock);
        m_ForceAlarmSetup = true;
        m_ForceTargetProperties = true;
    }
    const int32_t trackingResult = m_TrackingClient->Connect(serialUtf8.constData(), instance);

    if (imageResult == EOK && trackingResult == EOK) {
        // Runs before the pages are given their clients, so that the overlays, alarms and targets
        // of an earlier radar are gone when the first signals of this one are handled.
        StartFreshConnection(serial);
        m_ScannerInfo->SetClient(m_ImageClient);
        m_TabFeatures->SetClient(m_ImageClient);
        m_TabErrors->SetClient(m_ImageClient);
        m_TabSimulation->SetClient(m_ImageClient);
        m_TabPerfMonitor->SetClient(m_ImageClient);
        m_TabUpgrader->SetSerial(serial);
        m_TabNavigation->OnConnected(m_TrackingClient);
        m_TabTracking->OnConnected(m_TrackingClient);
        m_TabFiltered->OnConnected(m_TrackingClient);
        m_TabTargets->OnConnected(m_TrackingClient);
        // Whatever the pictures held came from another connection.
        m_TabBScan->ClearPicture();
        m_TabPPI->ClearPicture();
        m_TabPPITM->ClearPicture();
        m_VideoState->SetConnected(true);
        m_LinkWatch->SetConnected(true);
        m_TabBScan->Activate();
        m_TabPPI->Activate();
        m_TabPPITM->Activate();
        {
            // Not armed before both clients are in: a failed attempt must
            // leave the status record as it was.
            QMutexLocker locker(&m_ReportLock);
            // A mode that came during the two connects is already in m_Mode, but it may have
            // equalled the zeroed copy and gone unannounced, so the signal is sent from here. If
            // none has come, the flag lets the next one through. The lock keeps a report from
            // slipping in between the test and the flag.
            if (m_ModeReported)
                emit UpdateMode_signal();
            else
                m_ForceMode = true;
        }
        m_Connected = true;
        m_MultiRadar->SetConnectChecked(true);
        m_TabImage->OnConnected(m_ImageClient);
        m_TabInstallation->OnConnected(m_ImageClient);
        m_TabAdvanced->OnConnected(m_ImageClient);
        m_TabGuardZone->OnConnected(m_ImageClient);
        m_TabSectorBlanking->OnConnected(m_ImageClient);
        ui->pushMultiRadarRecord->setEnabled(true);
        m_Recorder->SetRadar(serial);
        // Asked for last, when every page has its client and the pictures are active. The answers
        // then find receivers that are ready for them.
        m_ImageClient->QueryAll();
        return;
    }

    if (imageResult == EOK) {
        m_ImageClient->Disconnect();
        RemoveImageObservers();
    }
    if (trackingResult == EOK) {
        RemoveTrackingObservers();
        m_TrackingClient->Disconnect();
    }

    QString phrase;
    QString detail;
    // The case where both clients connected has returned above, so the last branch is reached only
    // when the image client connected and the tracking client did not.
    if (imageResult != EOK && trackingResult != EOK) {
        phrase = QStringLiteral("Image and Target-Tracking Clients");
        detail = QStringLiteral("errors ") + ClientErrorName(imageResult) + QStringLiteral(" and ")
                 + ClientErrorName(trackingResult) + QStringLiteral(" resp");
    } else if (imageResult != EOK) {
        phrase = QStringLiteral("Image Client");
        detail = QStringLiteral("error ") + ClientErrorName(imageResult);
    } else {
        phrase = QStringLiteral("Target-Tracking Client");
        detail = QStringLiteral("error ") + ClientErrorName(trackingResult);
    }
    const QString text = QStringLiteral("Initialisation of ") + phrase + QStringLiteral(" for Radar ")
                         + QLatin1Char('"') + m_MultiRadar->SelectedText() + QLatin1Char('"')
                         + QStringLiteral(" failed with ") + detail;
    QMessageBox::critical(this, QStringLiteral("Error"), text, QMessageBox::Ok);
    // The message box returns only after the operator has closed it. Until then the button still
    // shows the connection that was asked for.
    m_MultiRadar->SetConnectChecked(false);
}

void GUIDemo::ConnectPlayback(const QString& serial)
{
    // A played-back sea goes into the captures only when asked.
    m_CaptureSpokes = readConfigValue(configFilePath(), QStringLiteral("radar_playback_captures")) == QLatin1String("1");
    if (!m_Playback->Open(serial)) {
        // Back to the setting for a live radar. Otherwise a recording that could not be opened
        // would leave the spokes of the next real connection out of the captures.
        m_CaptureSpokes = true;
        QMessageBox::critical(this, QStringLiteral("Error"),
                              QStringLiteral("Cannot play the recording ") + serial + QStringLiteral(": ") + m_Playback->Error(),
                              QMessageBox::Ok);
        m_MultiRadar->SetConnectChecked(false);
        return;
    }
    StartFreshConnection(serial);
    {
        // The player calls the same callbacks as the library, so its first mode, setup and
        // advanced state must also go on when they equal what is kept.
        QMutexLocker locker(&m_ReportLock);
        m_ForceMode = true;
        m_ForceSetup = true;
        m_ForceAdvancedState = true;
    }
    // No page gets a client: nothing that would change a radar can be used.
    m_TabTargets->OnPlayback();
    m_TabBScan->ClearPicture();
    m_TabPPI->ClearPicture();
    m_TabPPITM->ClearPicture();
    m_VideoState->SetConnected(true);
    m_TabBScan->Activate();
    m_TabPPI->Activate();
    m_TabPPITM->Activate();
    m_Connected = true;
    m_MultiRadar->SetConnectChecked(true);
    // What is played back comes from a recording already, so the Record button is not offered.
    // Connect enables it again for a radar.
    ui->pushMultiRadarRecord->setEnabled(false);
    // The unattended service plays the recording it is configured for over
    // and over.
    m_Playback->Player()->setLoop(serial == m_AutoConnect.configuredSerial);
    // Playing starts only after the flags are armed and the pictures are cleared and active, so
    // the first records fall on a window that is ready for them.
    m_Playback->Player()->play();
    m_PlaybackBar->Attach(true);
}

void GUIDemo::Disconnect()
{
    // The player's thread ends here: no record of it comes after.
    m_Playback->Close();
    m_PlaybackBar->Attach(false);
    // ConnectPlayback may have switched the capture off; a later connection to a radar needs it
    // on.
    m_CaptureSpokes = true;
    m_Connected = false;
    m_MultiRadar->SetConnectChecked(false);
    {
        // The record is reset in one go under its lock, so a reader on the command port's thread
        // does not find the old serial beside a power of 0.
        QMutexLocker locker(&tRadarStatus::lock());
        tRadarStatus& status = tRadarStatus::instance();
        status.power = 0;
        status.transmit = 0;
        status.kick = 0;
        status.rpm = 0;
        status.health = false;
        status.serial.clear();
    }
    RemoveTrackingObservers();
    m_TrackingClient->Disconnect();
    m_ImageClient->Disconnect();
    RemoveImageObservers();
    // Called when neither the player nor the image client can deliver a spoke any more, so none is
    // added to the capture after its end.
    m_Image->connectionEnded();
    m_Recorder->SetRadar(QString());
    ui->pushMultiRadarRecord->setEnabled(false);

    m_ScannerInfo->ClearClient();
    m_TabFeatures->ClearClient();
    m_TabErrors->ClearClient();
    m_TabSimulation->ClearClient();
    m_TabPerfMonitor->ClearClient();
    m_TabUpgrader->ClearSerial();
    m_TabNavigation->OnDisconnected();
    m_TabTracking->OnDisconnected();
    m_TabFiltered->OnDisconnected();
    m_TabTargets->OnDisconnected();
    m_TabBScan->Deactivate();
    m_TabPPI->Deactivate();
    m_TabPPITM->Deactivate();
    m_VideoState->SetConnected(false);
    m_LinkWatch->SetConnected(false);
    m_TabImage->ClearClient();
    m_TabInstallation->ClearClient();
    m_TabAdvanced->ClearClient();
    m_TabGuardZone->ClearClient();
    m_TabSectorBlanking->OnDisconnected();
    // Reports already queued by the library were handled or are still waiting at this point; what
    // the pages and the alarm monitor hold now is dropped whichever radar it came from.
    ForgetRadarAlarmsAndTracks();
    m_ZoneOverlays[0].alarm = m_ZoneOverlays[1].alarm = 0;

    {
        QMutexLocker locker(&m_ReportLock);
        // Zeroed only after the observers are gone, so no late report can fill the copies again.
        // The antenna, position, pulse, HSCraft and LED records are not zeroed: the force flags
        // that Connect arms send them to the pages anew.
        Zero(m_Mode);
        // A flag still armed because no mode ever came would let a report through during the next
        // attempt. Connect arms it only once both clients are in.
        m_ForceMode = false;
        Zero(m_Setup);
        Zero(m_SetupExtended);
        Zero(m_Properties);
        Zero(m_AdvancedState);
        Zero(m_GuardZoneAlarm[0]);
        Zero(m_GuardZoneAlarm[1]);
        Zero(m_RadarError);
        Zero(m_PerformanceMonitorState);
        Zero(m_AlarmSetup);
        Zero(m_TargetProperties);
        m_BlankingSectors.clear();
        m_SetupExtendedLevel = 0;
    }
    SetTransmitColour(QColor(Qt::gray));
}

void GUIDemo::ShowConsole()
{
    // Choosing the picture that is already chosen is not idle: LeaveConsole gave that picture back
    // to its page, and the console has to take it again.
    m_Console->ChoosePicture(m_Console->Picture());
    // Handed over now so that the console opens with current values instead of waiting for the
    // next refresh.
    m_Console->SetOwnShip(m_TabPPITM->OwnShip());
    // The whole screen the main window is on, also where no window manager
    // makes a window full screen.
    QScreen* screen = windowHandle() && windowHandle()->screen() ? windowHandle()->screen() : QGuiApplication::primaryScreen();
    if (screen)
        m_Console->setGeometry(screen->geometry());
    m_Console->showFullScreen();
    m_Console->raise();
    m_Console->activateWindow();
    ApplyPicturePalette(true);
    // Hidden only when the console is already up. Hiding stops nothing: the callbacks, the queued
    // slots and the timers of this window go on feeding the console.
    hide();
}

void GUIDemo::ApplyPicturePalette(bool console)
{
    // The console's palette covers its pictures' video (the console sets
    // their layer's colours itself); the pages' pictures keep the colours
    // chosen on them.
    const int palette = ConsolePalette::PicturePalette(m_Console->Palette());
    // On leaving, the palette is taken from each picture's own frame, so no copy of the operator's
    // choice has to be kept here. The B-Scan is left out, as the console is given only the other
    // two pictures.
    m_TabPPI->SetPalette(console ? palette : m_TabPPI->PPIFrame()->Palette());
    m_TabPPITM->SetPalette(console ? palette : m_TabPPITM->TMFrame()->Palette());
}

void GUIDemo::LeaveConsole()
{
    m_Console->ReturnPicture();
    m_Console->hide();
    ApplyPicturePalette(false);
    show();
    raise();
    activateWindow();
}

void GUIDemo::VideoStateChanged(eVideoState state)
{
    // An empty reason doubles as the flag for zones that are watched. Live and Replay leave it
    // empty. A state added to the enumeration without a case here would therefore count as
    // watched.
    QString why;
    switch (state) {
    case eVideoState::Live:
    case eVideoState::Replay: break;
    case eVideoState::Standby: why = QStringLiteral("radar in standby"); break;
    case eVideoState::Off: why = QStringLiteral("radar off"); break;
    case eVideoState::NoVideo: why = QStringLiteral("no video"); break;
    case eVideoState::Disconnected: why = QStringLiteral("no radar connection"); break;
    }
    m_AlarmMonitor->SetZonesWatched(why.isEmpty(), why);
}

void GUIDemo::StartFreshConnection(const QString& serial)
{
    ClearZoneOverlays(m_ZoneOverlays);
    ForgetRadarAlarmsAndTracks();
    QMutexLocker locker(&tRadarStatus::lock());
    tRadarStatus& status = tRadarStatus::instance();
    // Values to start with, until the radar reports its own: UpdateMode_slot then overwrites power
    // and transmit, and UpdateSetupExtended_slot the rpm.
    status.power = 1;
    status.transmit = 0;
    status.kick = 0;
    status.rpm = 35;
    status.health = true;
    status.serial = serial;
}

void GUIDemo::ForgetRadarAlarmsAndTracks()
{
    // Shared by a new connection, a disconnection and a seek in a recording. In each case the
    // alarms and tracks shown belong to another radar or another time.
    m_AlarmMonitor->Reset();
    // Only the radar's tracks are dropped here. The AIS targets come from the ship's sensors and
    // stay valid when the radar changes.
    if (m_AisWatch)
        m_AisWatch->ClearTracks();
    m_Console->ForgetTargets();
    for (tTabBaseSpokes* picture : {static_cast<tTabBaseSpokes*>(m_TabBScan), static_cast<tTabBaseSpokes*>(m_TabPPI),
                                    static_cast<tTabBaseSpokes*>(m_TabPPITM)})
        if (tQCustomFrame* frame = picture->Frame())
            frame->ClearTrackedTargets();
}

void GUIDemo::autoConnectTick()
{
    // The timer keeps running, so this line is logged again each second until a connection made by
    // hand would be found.
    if (m_AutoConnect.configuredSerial.isEmpty()) {
        logLine(QStringLiteral("[AUTO]   Config invalid, skip"), true);
        return;
    }
    if (m_Connected) {
        // A connection made by hand is the operator's: the automatic one
        // must not act on it, now or after the operator lets the radar go.
        autoConnectTimer->stop();
        logLine(QStringLiteral("[AUTO]   already connected, skip"), true);
        return;
    }
    if (tPlaybackRadar::IsPlaybackSerial(m_AutoConnect.configuredSerial)) {
        // A recording named in the configuration plays as the radar.
        m_MultiRadar->MultiRadar_UpdateRadarList();
        // The list was refreshed just above, so a recording that is added later is found on a
        // following tick.
        if (!m_MultiRadar->SelectSerial(m_AutoConnect.configuredSerial)) {
            logLine(QStringLiteral("[AUTO]   no recording ") + m_AutoConnect.configuredSerial + QStringLiteral(", waiting..."), true);
            return;
        }
    }
    const QString selected = m_MultiRadar->SelectedSerial();
    if (selected.isEmpty()) {
        logLine(QStringLiteral("[AUTO]   waiting radar..."), true);
        return;
    }
    logLine(QStringLiteral("[AUTO]   detected radar = ") + selected, true);
    if (selected == m_AutoConnect.configuredSerial) {
        // Stopped before the attempt, because a failure opens a message box that runs its own
        // event loop. A timer still ticking would start another attempt behind that box. It also
        // means that there is one automatic attempt only, whether it succeeds or not.
        autoConnectTimer->stop();
        MultiRadar_ConnectChanged(true);
        return;
    }
    // The timer runs on, so the connection is still made once the configured radar becomes the
    // selected one.
    logLine(QStringLiteral("[AUTO]   Radar mismatch \u2192 skip"), true);
}

void GUIDemo::OwnShipRefresh()
{
    const tOwnShipView view = tOwnShipSource::instance().View(SteadyClock()());
    const bool sensors = view.source == tOwnShipView::eSource::Gpsd;
    tOwnShipMotion& own = m_TabPPITM->OwnShip();
    // Converts knots to metres per second. An empty value withdraws the sensor's reading, so that
    // the speed or course entered on the navigation page can take its place in the same record.
    own.SetSensor(sensors && view.sog_kn ? std::optional<double>(*view.sog_kn / GpsdJson::kKnotsPerMps) : std::nullopt,
                  sensors ? view.cog_deg : std::nullopt);
    m_TabPPI->SetOwnShip(own);
    // The pictures turn by the sensors' heading while it is fresh, else by the radar's.
    m_TabPPI->SetSensorHeading(view.heading_deg);
    m_TabPPITM->SetSensorHeading(view.heading_deg);
    if (m_Console)
        m_Console->SetOwnShip(own);
    // The recorder takes plain doubles, so a missing value is written as NaN. Zero would not do,
    // since it is a valid heading, position or speed.
    const double unknown = std::numeric_limits<double>::quiet_NaN();
    auto value = [unknown](const std::optional<double>& v) { return v ? *v : unknown; };
    // Heading and position come straight from the sensors' view, but course and speed are read
    // back from own. They are thus the values that the pictures use, including any entered by
    // hand.
    const std::array<double, 5> record = {value(view.heading_deg), value(view.lat_deg), value(view.lon_deg),
                                          own.CourseKnown() ? own.Course_deg() : unknown,
                                          own.SpeedKnown() ? own.Speed_mps() * GpsdJson::kKnotsPerMps : unknown};
    // Recorded when it changes (compared bit for bit, so that unknown equals unknown).
    if (std::memcmp(record.data(), m_RecordedOwnShip.data(), sizeof record) != 0) {
        m_RecordedOwnShip = record;
        m_Recorder->OwnShipChanged(record[0], record[1], record[2], record[3], record[4]);
    }
}
