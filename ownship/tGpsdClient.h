// The station's client of gpsd, the daemon that reads the ship's NMEA 0183
// sensors and AIS: it connects to gpsd's JSON port (keys `gpsd_host`,
// `gpsd_port`; an empty host keeps it off), asks to be told everything, and
// hands own ship's values to the own-ship source and each AIS report on.
// When gpsd goes away, never answers or restarts, it connects again by
// itself after a growing pause; the log has one line per change of state,
// never one per attempt, and bad lines are counted rather than each logged.
// User-interface thread.
#pragma once

#include "alarms/MonotonicClock.h"
#include "ownship/GpsdJson.h"

#include <QObject>
#include <QString>
#include <QTimer>

class QTcpSocket;
class tOwnShipSource;

class tGpsdClient : public QObject
{
    Q_OBJECT
public:
    enum class eState { Off, Connecting, Connected, Unreachable, Silent };

    static constexpr quint16 kDefaultPort = 2947;
    // The first pause before connecting again, and the longest.
    static constexpr int kFirstRetryMs = 1000;
    static constexpr int kLongestRetryMs = 30000;
    // gpsd answers a new client at once; one that says nothing this long
    // after the connection is taken for hung.
    static constexpr int kGreetingLimitMs = 5000;
    // A line longer than this is not gpsd's: dropped, and the rest of it with it.
    static constexpr int kLongestLine = 65536;
    // Bad lines and values are logged the first time, then counted and
    // summed up at most this often.
    static constexpr int kProblemLogIntervalMs = 60000;

    tGpsdClient(tOwnShipSource& ownShip, tMonotonicClock clock, QObject* parent = nullptr);
    ~tGpsdClient() override;

    // Reads the configuration and connects (or stays off).
    void Start();
    // host:port from the configuration; an empty host when off.
    static QString ConfiguredHost();
    static quint16 ConfiguredPort();

    eState State() const { return m_state; }
    QString Endpoint() const;
    int RetryDelayMs() const { return m_retryMs; }
    qint64 BadLines() const { return m_badLines; }

signals:
    void StateChanged(tGpsdClient::eState state);
    // Own ship's values changed (a fix or a heading taken).
    void OwnShipUpdated();
    void AisReport(const GpsdJson::tAisReport& report);

private:
    void Connect();
    void Connected();
    void ReadLines();
    // The connection ended (`silent`: gpsd never spoke on it).
    void Gone(const QString& why, bool silent = false);
    void SetState(eState state, const QString& logText);
    void TakeLine(const QByteArray& line);
    void Problem(const QString& what);

    tOwnShipSource& m_ownShip;
    tMonotonicClock m_clock;
    QTcpSocket* m_socket = nullptr;
    QTimer m_retryTimer;
    QTimer m_greetingTimer;
    QString m_host;
    quint16 m_port = kDefaultPort;
    eState m_state = eState::Off;
    int m_retryMs = kFirstRetryMs;
    bool m_heardThisConnection = false;
    bool m_discarding = false; // inside a line past kLongestLine
    qint64 m_badLines = 0;
    qint64 m_problemsUnlogged = 0;
    qint64 m_lastProblemLog_ms = -1;
};
