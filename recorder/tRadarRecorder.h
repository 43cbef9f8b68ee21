// Records the connected radar into the recordings folder: every spoke as it
// arrives, the state, settings and error reports, tracked-target reports,
// own ship and the alarms raised and cleared, each with its receive time.
//
// It is an observer of the radar's client library like the window is, and
// reads the alarm record; it knows nothing of the window. Library callbacks
// only copy into the recorder's chunk (tRecorder); the writer thread does
// the disk. What is in force (the last report of each kind, the live
// targets, own ship, the active alarms) is kept by the recorder, so a
// recording started mid-watch opens with it and every chunk begins with it.
//
// Started and stopped on the user-interface thread (the Record control, the
// command port through SetRecording); `radar_record=1` records from every
// connection; `radar_record_max_mb` caps the folder, oldest files first.
#pragma once

#include "recording/tRecorder.h"

#include <QRVClient/iImageClientObservers.h>
#include <QRVClient/iTargetTrackingObservers.h>

#include <QDateTime>
#include <QObject>
#include <QMap>
#include <QString>
#include <QTimer>

#include <atomic>
#include <vector>

class tAlarmRecord;

class tRadarRecorder : public QObject,
                       public Vesmar::RadarSDK::iImageClientStateObserver,
                       public Vesmar::RadarSDK::iImageClientSpokeObserver,
                       public Vesmar::RadarSDK::iTargetTrackingObserver,
                       public Vesmar::RadarSDK::iTargetTrackingStateObserver
{
    Q_OBJECT
public:
    // Always-on recordings start a new file after this long, so that the cap
    // can delete old watches while the station keeps recording.
    static constexpr qint64 kRollAfter_ms = 3600 * 1000;
    static constexpr qint64 kDefaultMaxMB = 10240;

    explicit tRadarRecorder(tAlarmRecord& alarms, QObject* parent = nullptr);
    ~tRadarRecorder() override;

    // data root + "/data/radar/recordings/".
    static QString RecordingsDirectory();
    // "<serial>_<yyyyMMdd-HHmmss>.rrec" (UTC), the serial made safe for a file name.
    static QString FileNameFor(const QString& serial, const QDateTime& startUtc);
    // Deletes the oldest recordings in `directory` until the rest add up to
    // at most `maxBytes`; never `keep`, nor a file written in the last
    // `busy_s` seconds (another station's recording under way). Returns the
    // names deleted.
    static QStringList EnforceCap(const QString& directory, qint64 maxBytes, const QString& keep, int busy_s = 10);

    // The radar now connected (its serial), or none (empty): a recording in
    // progress ends; with radar_record=1 a new one starts.
    void SetRadar(const QString& serial);
    bool Recording() const;
    QString CurrentFile() const;
    const RecordingFormat::tRecorder& Writer() const { return m_Recorder; }

    // Own ship as the station knows it; NaN for what it does not. Any thread.
    void OwnShipChanged(double heading_deg, double latitude_deg, double longitude_deg, double cog_deg, double sog_kn);

    // Image client state observer (library threads).
    void UpdateMode(const Vesmar::RadarSDK::tMode* mode) override;
    void UpdateSetup(const Vesmar::RadarSDK::tSetup* setup) override;
    void UpdateSetupExtended(const Vesmar::RadarSDK::tSetupExtended* setup, int32_t level) override;
    void UpdateProperties(const Vesmar::RadarSDK::tProperties* properties) override;
    void UpdateLedConfiguration(uint8_t) override {}
    void UpdateGuardZoneAlarm(const Vesmar::RadarSDK::tGuardZoneAlarm* alarm) override;
    void UpdateRadarError(const Vesmar::RadarSDK::tRadarError* error) override;
    void UpdateActiveErrors(uint8_t count, const uint32_t* errorTypes) override;
    void UpdateAdvancedState(const Vesmar::RadarSDK::tAdvancedState* state) override;
    void UpdateReplayList(uint32_t, const Vesmar::RadarSDK::tReplayListEntry*) override {}
    void UpdateReplayStatus(const Vesmar::RadarSDK::tReplayStatus*) override {}
    void UpdatePerformanceMonitorState(const Vesmar::RadarSDK::tPerformanceMonitorState*) override {}
    void UpdateSafetyFlags(Vesmar::RadarSDK::tTransmitSafety) override {}
    void UpdateSpoke(const Vesmar::RadarSDK::Spoke::t9174Spoke* spoke) override;
    // Target tracking observers.
    void UpdateTarget(const Vesmar::RadarSDK::tTarget* target) override;
    void UpdateInstall(const Vesmar::RadarSDK::tTTStateInstall*) override {}
    void UpdateAlarmSetup(const Vesmar::RadarSDK::tTTAlarmSetup*) override {}
    void UpdateTargetProperties(const Vesmar::RadarSDK::tTTTargetProperties*) override {}
    void UpdateAlarmState(const Vesmar::RadarSDK::tTTAlarmState* state) override;
    void UpdateTrackingZonesEnabled(bool) override {}
    void UpdateFilteredTargetsEnabled(bool) override {}
    void UpdateTrackingZones(uint8_t, const Vesmar::RadarSDK::tTTrackingZone*) override {}
    void UpdateFilteredTargets(const Vesmar::RadarSDK::tTTFilteredTargets&) override {}

public slots:
    // Starts (a new file) or stops recording the connected radar; false when
    // there is none or the file cannot be created (the log says why).
    bool SetRecording(bool on);

signals:
    void RecordingChanged(bool recording);

private slots:
    void AlarmsChanged();
    void Housekeeping();

private:
    bool Start();
    void Stop();
    void Publish(bool recording);
    // Keeps the last report of a state kind and records it.
    void Report(RecordingFormat::eRecordType type, const void* data, std::size_t size);
    static int64_t Now_us();

    tAlarmRecord& m_Alarms;
    RecordingFormat::tRecorder m_Recorder;
    QString m_Serial;              // user-interface thread
    QDateTime m_StartedUtc;
    bool m_AlwaysOn = false;       // this recording follows radar_record=1
    bool m_Published = false;
    bool m_OperatorStopped = false; // stopped by hand: radar_record=1 waits for the next connection
    int m_Ticks = 0;
    struct tKnownAlarm { uint8_t kind; QString text; };
    QMap<QString, tKnownAlarm> m_ActiveAlarms;  // to tell raised from cleared
    QTimer m_Housekeeping;

};
