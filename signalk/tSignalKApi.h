// The Signal K Radar API on the web view's server: discovery, the radars
// list, capabilities, controls (read, and changed when the configuration
// allows it), targets, the spokes WebSocket (protobuf RadarMessage), the
// Signal K delta stream and the list of notifications (the alarms). It reads the status record, the radar's reports,
// the alarm record, the target board and the spoke feed, never the window;
// a change goes to the radar through the command port's own requests.
#pragma once

#include "web/tWebExtension.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <atomic>

class QHostAddress;

class tSignalKApi : public tWebExtension
{
public:
    static constexpr const char* kPrefix = "/signalk";
    static constexpr const char* kRadarsPath = "/signalk/v2/api/vessels/self/radars";
    static constexpr const char* kStreamPath = "/signalk/v1/stream";
    // The station's alarms, as the Notifications API lists them.
    static constexpr const char* kNotificationsPath = "/signalk/v2/api/notifications";
    static constexpr const char* kFeaturesPath = "/signalk/v2/features";
    static constexpr const char* kSelfVesselPath = "/signalk/v1/api/vessels/self";
    // Spokes viewers and stream clients each, at once; a further one is
    // closed with 1013 (try again later).
    static constexpr int kMaxSpokeViewers = 16;
    static constexpr int kMaxStreamClients = 16;
    // Largest request body taken (a control's value is a few dozen bytes).
    static constexpr int kMaxBodyBytes = 16384;
    // Longest the delta stream waits before it looks for changes the radar's
    // reports do not announce (targets).
    static constexpr int kStreamPollMs = 250;
    // Longest a target acquisition waits for the radar to report the new
    // track, whose id it answers with (202 without one after that).
    static constexpr int kAcquireWaitMs = 3000;

    tSignalKApi();
    ~tSignalKApi() override;

    int handleRequest(mg_connection* conn, const QString& path) override;
    void serveWebSocket(mg_connection* conn, const QString& path, int socket,
                        const std::atomic<bool>* stopping) override;

    // Who may change the radar: radar_web_control (off by default) and
    // radar_web_control_allow (default 127.0.0.1/32,::1/128).
    static bool controlEnabled();
    static QStringList controlAllowList();

    // The outcome of a change asked for by `address`: the HTTP status and,
    // unless 200, the reason. Refusals and changes are logged.
    struct Outcome
    {
        int status = 200;
        QString message;
    };
    static Outcome changeControl(const QString& address, const QString& radarId, const QString& controlId,
                                 const QJsonValue& body);

private:
    int serveRadars(mg_connection* conn, const QString& rest);
    int acquireTarget(mg_connection* conn);
    int cancelTarget(mg_connection* conn, const QString& targetId);
    void serveSpokes(mg_connection* conn, int socket, const std::atomic<bool>* stopping);
    void serveStream(mg_connection* conn, int socket, const std::atomic<bool>* stopping);

    std::atomic<int> m_spokeViewers{0};
    std::atomic<int> m_streamClients{0};
};
