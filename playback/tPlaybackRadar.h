// A recording played back as a radar: the records are handed, in their own
// time, to the same observer interfaces a live radar's client library calls,
// on the player's thread as the library would call them on its own. It
// knows those interfaces and the recordings folder, never the window.
//
// A recording is named in the radar list as "REC-" and the file's base name.
#pragma once

#include "recording/tRecordingPlayer.h"

#include <QRVClient/iImageClientObservers.h>
#include <QRVClient/iTargetTrackingObservers.h>

#include <QDateTime>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVector>

#include <atomic>
#include <memory>

class tPlaybackRadar : public QObject, public RecordingFormat::iPlaybackSink
{
    Q_OBJECT
public:
    struct tObservers
    {
        Vesmar::RadarSDK::iImageClientStateObserver* state = nullptr;
        Vesmar::RadarSDK::iImageClientSpokeObserver* spokes = nullptr;
        Vesmar::RadarSDK::iTargetTrackingObserver* targets = nullptr;
        Vesmar::RadarSDK::iTargetTrackingStateObserver* trackingState = nullptr;
    };

    static QString SerialPrefix() { return QStringLiteral("REC-"); }
    static bool IsPlaybackSerial(const QString& serial) { return serial.startsWith(SerialPrefix()); }
    // "REC-<base name>" of every recording in the recordings folder, by name.
    static QStringList AvailableSerials();
    // The recording a serial names, or empty when there is none.
    static QString FileForSerial(const QString& serial);

    tPlaybackRadar(const tObservers& observers, QObject* parent = nullptr);
    ~tPlaybackRadar() override;

    // Opens the recording the serial names, paused at its start; false and
    // Error() when it cannot be played.
    bool Open(const QString& serial);
    void Close();
    bool IsOpen() const { return m_Player && m_Player->isOpen(); }
    QString Error() const { return m_Error; }
    QString Serial() const { return m_Serial; }
    RecordingFormat::tRecordingPlayer* Player() const { return m_Player.get(); }

    // Where the playback stands, in the recording's own time (UTC).
    QDateTime PositionUtc() const;
    QDateTime StartUtc() const;
    QDateTime EndUtc() const;
    // "PLAYBACK 2026-12-17 15:04:05" (UTC): what the pictures show.
    QString MarkText() const;

    void PlayRecord(const RecordingFormat::tRecord& record, bool seeked) override;

    // More spoke observers besides the station's, as the radar's client
    // library allows: each sees every spoke played, in order, after it.
    void AddSpokeObserver(Vesmar::RadarSDK::iImageClientSpokeObserver* observer);
    void RemoveSpokeObserver(Vesmar::RadarSDK::iImageClientSpokeObserver* observer);

signals:
    // MarkText() as it changes (four times a second while open; empty once closed).
    void MarkChanged(const QString& mark);
    // Player thread, before the state in force at a seek (or the loop back
    // to the start) is handed over: what the station shows of targets and
    // alarms is of another time now.
    void Seeked();
    // Player thread: own ship as recorded (course over ground in degrees,
    // speed over ground in knots; NaN where not known).
    void OwnShipPlayed(double cog_deg, double sog_kn);

private slots:
    void Publish();

private:
    tObservers m_Observers;
    QMutex m_ExtraLock;
    QVector<Vesmar::RadarSDK::iImageClientSpokeObserver*> m_ExtraSpokeObservers;
    std::unique_ptr<RecordingFormat::tRecordingPlayer> m_Player;
    QString m_Serial;
    QString m_Error;
    QString m_LastMark;
    QTimer m_PublishTimer;
};
