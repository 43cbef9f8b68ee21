// The station's side of systemd's notify protocol while the event loop runs:
// ready once the command port has tried to listen, a status line that follows
// the radar and the captures, and the watchdog fed from the user-interface
// thread's event loop, so that a hung loop gets the station restarted.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class tServiceHeartbeat : public QObject
{
    Q_OBJECT
public:
    explicit tServiceHeartbeat(QObject* parent = nullptr);

    // The status line as systemd shows it: the radar, its state, the captures.
    static QString statusText();

public slots:
    // The command port has listened, or failed to: the station is as ready as
    // it will get. Said once.
    void commandPortStarted(bool listening);

private:
    void sendStatusIfChanged();

    QTimer m_watchdog;
    QTimer m_status;
    QString m_lastStatus;
    bool m_ready = false;
};
