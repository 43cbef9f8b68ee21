/*
 * Answers Signal K's HTTP requests and WebSocket connections from copies of the radar's state. A
 * request goes from handleRequest to serveRadars, which reads documents out of one Context or
 * passes changes to changeControl, acquireTarget and cancelTarget, and those ask refused() before
 * they act. serveWebSocket leads to serveSpokes or serveStream: each runs a sender thread beside
 * channel.serve() and must join it before its locals go. The delta stream sleeps on tRadarReports'
 * revision, so whatever it should show at once has to go through an update or touch() there. Both
 * sockets count their clients in members shared by the connections.
 */
#include "signalk/tSignalKApi.h"

#include "alarms/MonotonicClock.h"
#include "alarms/tAlarmRecord.h"
#include "app/Config.h"
#include "app/LogFile.h"
#include "cmdport/MyRadarCommandThread.h"
#include "signalk/SignalKControls.h"
#include "signalk/SignalKDocuments.h"
#include "signalk/SpokeMessage.h"
#include "signalk/tRadarReports.h"
#include "web/tSpokeFeed.h"
#include "web/tTargetBoard.h"
#include "web/tViewerSocket.h"

#include <civetweb.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <QtMath>

#include <QRVClient/tTargetTrackingClient.h>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

namespace {

QString method(mg_connection* conn)
{
    return QString::fromLatin1(mg_get_request_info(conn)->request_method);
}

QString remoteAddress(const mg_connection* conn)
{
    QHostAddress address(QString::fromLatin1(mg_get_request_info(conn)->remote_addr));
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString() : address.toString();
}

// Sends the whole answer with its exact length.
void sendJson(mg_connection* conn, int status, const QByteArray& body)
{
    mg_response_header_start(conn, status);
    mg_response_header_add(conn, "Content-Type", "application/json", -1);
    mg_response_header_add(conn, "Cache-Control", "no-cache", -1);
    mg_response_header_add(conn, "Content-Length", QByteArray::number(body.size()).constData(), -1);
    mg_response_header_add(conn, "X-Content-Type-Options", "nosniff", -1);
    mg_response_header_send(conn);
    // HEAD gets the same headers as GET, Content-Length included, but no body may follow them.
    if (std::strcmp(mg_get_request_info(conn)->request_method, "HEAD") != 0)
        mg_write(conn, body.constData(), size_t(body.size()));
}

// Returns the status it sent, as the other senders here do, so a handler can send and return in
// one statement.
int sendObject(mg_connection* conn, const QJsonObject& object)
{
    sendJson(conn, 200, SignalKDocuments::compact(object));
    return 200;
}

// Signal K's error form.
QJsonObject errorObject(int status, const QString& message)
{
    return QJsonObject{{QStringLiteral("state"), QStringLiteral("FAILED")},
                       {QStringLiteral("statusCode"), status},
                       {QStringLiteral("message"), message}};
}

int sendError(mg_connection* conn, int status, const QString& message)
{
    sendJson(conn, status, SignalKDocuments::compact(errorObject(status, message)));
    return status;
}

// A 405 answer has to name the methods that do work in its Allow header; `allow` is that list as
// it goes out, for example "GET, HEAD".
int notAllowed(mg_connection* conn, const char* allow)
{
    mg_response_header_start(conn, 405);
    mg_response_header_add(conn, "Allow", allow, -1);
    mg_response_header_add(conn, "Content-Length", "0", -1);
    mg_response_header_send(conn);
    return 405;
}

// The request's body, at most tSignalKApi::kMaxBodyBytes; false when longer.
bool readBody(mg_connection* conn, QByteArray* body)
{
    // A declared length over the limit is refused before a byte is read. The length is -1 when the
    // request gives none, which passes this test, so the loop below counts as well.
    const long long declared = mg_get_request_info(conn)->content_length;
    if (declared > tSignalKApi::kMaxBodyBytes)
        return false;
    char buffer[4096];
    for (;;) {
        const int n = mg_read(conn, buffer, sizeof buffer);
        if (n <= 0)
            return true;
        body->append(buffer, n);
        // Checked after the append, so on false `body` may hold up to one buffer more than the
        // limit. Callers drop it and answer 413.
        if (body->size() > tSignalKApi::kMaxBodyBytes)
            return false;
    }
}

// The host the client used to reach this server, for the links in the discovery document. Without
// a Host header it falls back to the loopback address with the port this request came in on.
QString hostOf(mg_connection* conn)
{
    if (const char* host = mg_get_header(conn, "Host"))
        return QString::fromUtf8(host);
    const mg_request_info* info = mg_get_request_info(conn);
    return QStringLiteral("127.0.0.1:%1").arg(info->server_port);
}

// The gate in front of every change: the switch first, then the address against the allow list.
// True means refused, with `reason` filled for the answer and the refusal logged; on false
// `reason` is left untouched.
bool refused(const QString& address, const QString& what, QString* reason)
{
    if (!tSignalKApi::controlEnabled()) {
        *reason = QStringLiteral("changing the radar through the web is off (radar_web_control)");
    } else if (!MyRadarCommandThread::allowed(QHostAddress(address), tSignalKApi::controlAllowList())) {
        *reason = QStringLiteral("address %1 may not change the radar (radar_web_control_allow)").arg(address);
    } else {
        return false;
    }
    logLine(QStringLiteral("[SignalK] refused %1 from %2: %3").arg(what, address, *reason), true);
    return true;
}

// '*' in a subscription path stands for anything.
bool pathMatches(const QString& pattern, const QString& path)
{
    if (pattern == QLatin1String("*") || pattern == path)
        return true;
    // The pattern is escaped first so that its dots match only dots, then each escaped star is
    // turned into ".*". "radars.*.controls.gain" becomes "^radars\..*\.controls\.gain$". A star
    // also runs across dots, so "radars.*" takes in every path below radars.
    QString expression = QRegularExpression::escape(pattern);
    expression.replace(QLatin1String("\\*"), QLatin1String(".*"));
    return QRegularExpression(QLatin1Char('^') + expression + QLatin1Char('$')).match(path).hasMatch();
}

QString isoNow()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

// Everything the delta stream carries now, path to value.
QMap<QString, QJsonValue> streamValues(const SignalKControls::Context& context, QMap<QString, QJsonValue>* meta)
{
    // Alarms go in before the radar is looked at, so a client still gets its notifications while
    // no radar is known. Controls and targets need the id for their paths and are left out without
    // one.
    QMap<QString, QJsonValue> values;
    const QString id = SignalKDocuments::radarId(context.status.serial);
    const QMap<QString, QJsonObject> alarms = SignalKDocuments::notifications(id, tAlarmRecord::instance().Snapshot());
    for (auto it = alarms.begin(); it != alarms.end(); ++it)
        values.insert(it.key(), it.value());
    if (id.isEmpty())
        return values;
    const QString base = QStringLiteral("radars.%1.").arg(id);
    const QJsonObject controls = SignalKControls::values(context);
    for (auto it = controls.begin(); it != controls.end(); ++it)
        values.insert(base + QStringLiteral("controls.") + it.key(), it.value());
    // `meta` may be null when the caller has no use for the definitions. They are stored under the
    // same paths as the control values they describe.
    if (meta) {
        const QJsonObject definitions = SignalKControls::definitions(context);
        for (auto it = definitions.begin(); it != definitions.end(); ++it)
            meta->insert(base + QStringLiteral("controls.") + it.key(), it.value());
    }
    // Taken once, so all targets of this pass are worked out against the same own-ship position
    // and motion.
    const tOwnShipView own = tOwnShipSource::instance().View(SteadyClock()());
    for (const Vesmar::RadarSDK::tTarget& t : tTargetBoard::instance().snapshot())
        values.insert(base + QStringLiteral("targets.%1").arg(t.serverID), SignalKDocuments::target(t, own));
    return values;
}

QByteArray delta(const QJsonArray& values, const QJsonArray& meta)
{
    // One update holds both kinds of entry, and an empty array is left out altogether rather than
    // sent as an empty list.
    QJsonObject update{{QStringLiteral("$source"), QStringLiteral("radarstation")},
                       {QStringLiteral("timestamp"), isoNow()}};
    if (!values.isEmpty())
        update.insert(QStringLiteral("values"), values);
    if (!meta.isEmpty())
        update.insert(QStringLiteral("meta"), meta);
    return SignalKDocuments::compact(QJsonObject{{QStringLiteral("context"), QStringLiteral("vessels.self")},
                                                 {QStringLiteral("updates"), QJsonArray{update}}});
}

// One client of the delta stream: what it subscribed to, and what it was sent.
struct StreamSession
{
    // Guards `patterns` and `resend`: the message handler changes them while the sender thread
    // reads them. subscribed() takes no lock itself, so its caller must already hold this one.
    std::mutex lock;
    QStringList patterns;
    bool resend = true; // send everything subscribed to, meta first
    bool subscribed(const QString& path) const
    {
        for (const QString& p : patterns)
            if (pathMatches(p, path))
                return true;
        return false;
    }
};

} // namespace

// The connection has no receiver object, so the lambda runs directly on the thread that emits the
// signal. It captures nothing and therefore does not depend on this object's lifetime.
tSignalKApi::tSignalKApi()
{
    // Alarms change on the user-interface thread; the stream hears of it at once.
    QObject::connect(&tAlarmRecord::instance(), &tAlarmRecord::Changed, [] { tRadarReports::instance().touch(); });
}

tSignalKApi::~tSignalKApi() = default;

// Off unless the setting says 1, true or yes, in upper or lower case; any other text, an empty
// value included, leaves the radar read-only through the web.
bool tSignalKApi::controlEnabled()
{
    const QString value = readConfigValue(configFilePath(), QStringLiteral("radar_web_control")).toLower();
    return value == QLatin1String("1") || value == QLatin1String("true") || value == QLatin1String("yes");
}

QStringList tSignalKApi::controlAllowList()
{
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    const QStringList list = readConfigValue(configFilePath(), QStringLiteral("radar_web_control_allow"))
                                 .split(separators, Qt::SkipEmptyParts);
    if (list.isEmpty())
        return {QStringLiteral("127.0.0.1/32"), QStringLiteral("::1/128")};
    return list;
}

// The one path by which a control is changed, shared by the HTTP PUT and the stream's put message.
// The steps run from permission to radar id to value to connection, and the first that fails
// decides the status: 403, 404, the parser's own, or 503. Nothing reaches the radar before all
// four have passed.
tSignalKApi::Outcome tSignalKApi::changeControl(const QString& address, const QString& radarId,
                                                const QString& controlId, const QJsonValue& body)
{
    QString reason;
    // The PUT handler has asked this already, before reading the body, but a put over the stream
    // comes here with no earlier check.
    if (refused(address, QStringLiteral("change of %1").arg(controlId), &reason))
        return {403, reason};
    const SignalKControls::Context context = SignalKControls::current();
    const QString id = SignalKDocuments::radarId(context.status.serial);
    // "_default" stands for whichever radar is there, so a client need not know the serial. With
    // no id known even "_default" finds nothing.
    if (id.isEmpty() || (radarId != id && radarId != QLatin1String("_default")))
        return {404, QStringLiteral("no radar \"%1\"").arg(radarId)};
    const SignalKControls::Parsed parsed = SignalKControls::parse(controlId, body, context);
    if (!parsed.ok) {
        logLine(QStringLiteral("[SignalK] refused change of %1 from %2: %3").arg(controlId, address, parsed.error), true);
        return {parsed.status, parsed.error};
    }
    Vesmar::RadarSDK::tImageClient* client = nullptr;
    {
        // imageClient belongs to the shared status record and is read under that record's lock.
        // The lock is released before the change is applied.
        QMutexLocker locker(&tRadarStatus::lock());
        client = tRadarStatus::instance().imageClient;
    }
    if (!client)
        return {503, QStringLiteral("no radar is connected")};
    logLine(QStringLiteral("[SignalK] %1: %2").arg(address, parsed.change.text), true);
    SignalKControls::apply(parsed.change, client);
    return {200, QString()};
}

// Picks the document by path and returns the HTTP status that was sent. Paths are compared whole,
// with a closing slash allowed on some, and only the radars branch hands on a remainder: for
// ".../radars/_default/controls/gain" serveRadars gets "_default/controls/gain".
int tSignalKApi::handleRequest(mg_connection* conn, const QString& path)
{
    const QString verb = method(conn);
    if (path == QLatin1String(kPrefix) || path == QLatin1String("/signalk/")) {
        if (verb != QLatin1String("GET") && verb != QLatin1String("HEAD"))
            return notAllowed(conn, "GET, HEAD");
        return sendObject(conn, SignalKDocuments::discovery(hostOf(conn)));
    }
    const QString radars = QLatin1String(kRadarsPath);
    if (path == radars || path == radars + QLatin1Char('/'))
        return serveRadars(conn, QString());
    // The slash is part of the test so that a longer name which merely begins with the radars path
    // does not land here.
    if (path.startsWith(radars + QLatin1Char('/')))
        return serveRadars(conn, path.mid(radars.size() + 1));
    if (path == QLatin1String(kNotificationsPath) || path == QLatin1String(kNotificationsPath) + QLatin1Char('/')) {
        if (verb != QLatin1String("GET") && verb != QLatin1String("HEAD"))
            return notAllowed(conn, "GET, HEAD");
        const QString id = SignalKDocuments::radarId(tRadarStatus::snapshot().serial);
        return sendObject(conn, SignalKDocuments::notificationList(id, tAlarmRecord::instance().Snapshot()));
    }
    if (path == QLatin1String(kFeaturesPath) || path == QLatin1String(kSelfVesselPath)) {
        if (verb != QLatin1String("GET") && verb != QLatin1String("HEAD"))
            return notAllowed(conn, "GET, HEAD");
        if (path == QLatin1String(kSelfVesselPath))
            return sendObject(conn, SignalKDocuments::selfVessel(tOwnShipSource::instance().View(SteadyClock()())));
        // ?enabled=0 or false asks for the APIs that are off.
        const mg_request_info* info = mg_get_request_info(conn);
        // Room for "false" and its closing zero. A missing, empty or overlong value makes
        // mg_get_var return 0 or less, and the answer then lists the enabled APIs.
        char value[8] = {};
        bool enabled = true;
        if (info->query_string &&
            mg_get_var(info->query_string, std::strlen(info->query_string), "enabled", value, sizeof value) > 0)
            enabled = !(qstrcmp(value, "0") == 0 || qstricmp(value, "false") == 0);
        return sendObject(conn, SignalKDocuments::features(enabled));
    }
    // A plain HTTP request on the stream's path: it exists, but only as a WebSocket, hence 400 and
    // not 404.
    if (path == QLatin1String(kStreamPath))
        return sendError(conn, 400, QStringLiteral("a WebSocket handshake is expected here"));
    return sendError(conn, 404, QStringLiteral("not found"));
}

// `rest` is what follows the radars path, without the leading slash; empty asks for the list of
// radars. One Context is read at the start, so the id check and the documents built from it agree
// even if the radar reports in between.
int tSignalKApi::serveRadars(mg_connection* conn, const QString& rest)
{
    const QString verb = method(conn);
    const bool reading = verb == QLatin1String("GET") || verb == QLatin1String("HEAD");
    const SignalKControls::Context context = SignalKControls::current();
    if (rest.isEmpty()) {
        if (!reading)
            return notAllowed(conn, "GET, HEAD");
        return sendObject(conn, SignalKDocuments::radars(context));
    }
    const QStringList parts = rest.split(QLatin1Char('/'));
    const QString id = SignalKDocuments::radarId(context.status.serial);
    const QString asked = parts.at(0);
    // The list above is served without a radar, but everything below needs one: a health record, a
    // known id, and a request for that id or "_default".
    if (!context.status.health || id.isEmpty() || (asked != id && asked != QLatin1String("_default")))
        return sendError(conn, 404, QStringLiteral("no radar \"%1\"").arg(asked));
    // value() gives an empty string when the part is absent, where at() would be out of range; the
    // same holds for the control's name further down.
    const QString what = parts.value(1);
    if (parts.size() == 1) {
        if (!reading)
            return notAllowed(conn, "GET, HEAD");
        QJsonObject entry = SignalKDocuments::radarEntry(context);
        entry.insert(QStringLiteral("id"), id);
        return sendObject(conn, entry);
    }
    if (parts.size() == 2 && what == QLatin1String("capabilities")) {
        if (!reading)
            return notAllowed(conn, "GET, HEAD");
        return sendObject(conn, SignalKDocuments::capabilities(context));
    }
    if (what == QLatin1String("controls") && parts.size() <= 3) {
        const QJsonObject values = SignalKControls::values(context);
        // Empty for both "controls" and "controls/", which read as the full set of values. A PUT
        // needs a name, so the Allow header offers it only when there is one.
        const QString control = parts.value(2);
        if (reading) {
            if (control.isEmpty())
                return sendObject(conn, values);
            if (!values.contains(control))
                return sendError(conn, 404, QStringLiteral("unknown control \"%1\"").arg(control));
            return sendObject(conn, values.value(control).toObject());
        }
        if (verb != QLatin1String("PUT") || control.isEmpty())
            return notAllowed(conn, control.isEmpty() ? "GET, HEAD" : "GET, HEAD, PUT");
        const QString address = remoteAddress(conn);
        QString reason;
        // Asked before the body is read, so an address that may not change anything gets its 403
        // without the server taking in its data. changeControl asks again for its own callers.
        if (refused(address, QStringLiteral("change of %1").arg(control), &reason))
            return sendError(conn, 403, reason);
        QByteArray body;
        if (!readBody(conn, &body))
            return sendError(conn, 413, QStringLiteral("the body is longer than %1 bytes").arg(kMaxBodyBytes));
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(body, &error);
        if (error.error != QJsonParseError::NoError) {
            logLine(QStringLiteral("[SignalK] refused change of %1 from %2: body is not JSON").arg(control, address), true);
            return sendError(conn, 400, QStringLiteral("the body is not JSON: %1").arg(error.errorString()));
        }
        // A QJsonDocument holds an object or an array; both are passed on, and the parser of the
        // control decides whether the form suits it.
        const QJsonValue value = document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
        // The id goes on as the client wrote it, "_default" included, because changeControl
        // resolves it against a Context it reads afresh.
        const Outcome outcome = changeControl(address, asked, control, value);
        if (outcome.status != 200)
            return sendError(conn, outcome.status, outcome.message);
        return sendObject(conn, QJsonObject{{QStringLiteral("state"), QStringLiteral("COMPLETED")},
                                            {QStringLiteral("statusCode"), 200}});
    }
    if (what == QLatin1String("targets") && parts.size() <= 3) {
        if (parts.size() == 2 && reading)
            return sendObject(conn, SignalKDocuments::targets(id, tTargetBoard::instance().snapshot(),
                                                                   tOwnShipSource::instance().View(SteadyClock()())));
        if (parts.size() == 2 && verb == QLatin1String("POST"))
            return acquireTarget(conn);
        if (parts.size() == 3 && verb == QLatin1String("DELETE"))
            return cancelTarget(conn, parts.at(2));
        // The set answers GET, HEAD and POST, while a single target can only be deleted; the Allow
        // header follows from the number of parts.
        return notAllowed(conn, parts.size() == 2 ? "GET, HEAD, POST" : "DELETE");
    }
    if (parts.size() == 2 && what == QLatin1String("spokes"))
        return sendError(conn, 400, QStringLiteral("a WebSocket handshake is expected here"));
    return sendError(conn, 404, QStringLiteral("not found"));
}

// Turns the client's units into whole metres and degrees, sends the request, then waits a short
// while on the target board for the radar's own id. The answer is 200 with that id, or 202 when
// the track has not shown up in time.
int tSignalKApi::acquireTarget(mg_connection* conn)
{
    const QString address = remoteAddress(conn);
    QString reason;
    if (refused(address, QStringLiteral("target acquisition"), &reason))
        return sendError(conn, 403, reason);
    QByteArray body;
    if (!readBody(conn, &body))
        return sendError(conn, 413, QStringLiteral("the body is longer than %1 bytes").arg(kMaxBodyBytes));
    // A body that is not JSON yields an empty object, so it falls into the test for numeric fields
    // below and gets the same 400.
    const QJsonObject object = QJsonDocument::fromJson(body).object();
    const QJsonValue bearingField = object.value(QStringLiteral("bearing"));
    const QJsonValue distanceField = object.value(QStringLiteral("distance"));
    const QString units = object.value(QStringLiteral("units")).toString();
    const QString distanceUnits = object.value(QStringLiteral("distanceUnits")).toString();
    QString error;
    double bearing = bearingField.toDouble();
    double distance = distanceField.toDouble();
    if (!bearingField.isDouble() || !distanceField.isDouble())
        error = QStringLiteral("the body must be JSON with numeric bearing and distance");
    else if (units == QLatin1String("deg"))
        bearing = qDegreesToRadians(bearing);
    else if (!units.isEmpty() && units != QLatin1String("rad"))
        error = QStringLiteral("bearing takes units rad or deg, not \"%1\"").arg(units);
    if (error.isEmpty()) {
        // 2 nm becomes 3704 m. The conversion comes before the range test because the limit is in
        // metres.
        if (distanceUnits == QLatin1String("nm"))
            distance *= 1852.0;
        else if (distanceUnits == QLatin1String("km"))
            distance *= 1000.0;
        else if (!distanceUnits.isEmpty() && distanceUnits != QLatin1String("m"))
            error = QStringLiteral("distance takes units m, km or nm, not \"%1\"").arg(distanceUnits);
    }
    const int maxRange = SignalKControls::supportedRanges(SignalKControls::current()).last();
    if (error.isEmpty() && (distance <= 0 || distance > maxRange))
        error = QStringLiteral("distance %1 m is out of range 0..%2 m").arg(distance).arg(maxRange);
    if (!error.isEmpty()) {
        logLine(QStringLiteral("[SignalK] refused target acquisition from %1: %2").arg(address, error), true);
        return sendError(conn, 400, error);
    }
    // Rounding can reach a full turn and a bearing may be negative: 359.7 becomes 360 and then 0,
    // and -90 leaves the remainder -90 and becomes 270. The result lies in 0..359.
    int degrees = int(std::lround(qRadiansToDegrees(bearing))) % 360;
    if (degrees < 0)
        degrees += 360;
    // Shared by all requests and atomic, because they can run on several threads at once. Each
    // takes its own number, by which it later tells its track from those others asked for.
    static std::atomic<quint32> nextClientId{1};
    const quint32 clientId = nextClientId++;
    const auto metres = uint32_t(std::lround(distance));
    // The call is made inside withTrackingClient so that the client cannot be taken away during
    // it. False means there was none and nothing was sent.
    const bool sent = tRadarReports::instance().withTrackingClient([&](Vesmar::RadarSDK::tTargetTrackingClient* tracking) {
        tracking->Acquire(clientId, metres, uint16_t(degrees), Vesmar::RadarSDK::eBearingReference(0));
    });
    if (!sent)
        return sendError(conn, 503, QStringLiteral("no radar is connected"));
    logLine(QStringLiteral("[SignalK] %1: acquire target at %2 deg %3 m").arg(address).arg(degrees).arg(metres), true);
    // The track's id is the radar's: given once it reports the track.
    QElapsedTimer waited;
    waited.start();
    // The board is filled elsewhere, so it is looked at every 50 ms for a track carrying our
    // clientId. This holds the request's thread for about kAcquireWaitMs at most.
    while (waited.elapsed() < kAcquireWaitMs) {
        for (const Vesmar::RadarSDK::tTarget& t : tTargetBoard::instance().snapshot())
            if (t.clientID == clientId)
                return sendObject(conn, QJsonObject{{QStringLiteral("success"), true},
                                                    {QStringLiteral("targetId"), t.serverID},
                                                    {QStringLiteral("status"), QStringLiteral("acquiring")}});
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The request did go out, so this is no error: 202 says it is under way, and the missing
    // targetId tells the client to find the track in the target list.
    sendJson(conn, 202, SignalKDocuments::compact(QJsonObject{{QStringLiteral("success"), true},
                                                              {QStringLiteral("status"), QStringLiteral("acquiring")}}));
    return 202;
}

int tSignalKApi::cancelTarget(mg_connection* conn, const QString& targetId)
{
    const QString address = remoteAddress(conn);
    QString reason;
    if (refused(address, QStringLiteral("cancel of target %1").arg(targetId), &reason))
        return sendError(conn, 403, reason);
    // Text that is no number leaves `number` false, so no target matches and the answer is 404.
    // Without that test "abc" would be read as 0 and could cancel a target with that id.
    bool number = false;
    const int serverId = targetId.toInt(&number);
    bool known = false;
    for (const Vesmar::RadarSDK::tTarget& t : tTargetBoard::instance().snapshot())
        known = known || (number && t.serverID == serverId);
    if (!known)
        return sendError(conn, 404, QStringLiteral("no target \"%1\"").arg(targetId));
    // The id was found on the board just before; the track may still end in between, and then the
    // cancel simply names a target that is gone.
    const bool sent = tRadarReports::instance().withTrackingClient(
        [&](Vesmar::RadarSDK::tTargetTrackingClient* tracking) { tracking->Cancel(uint32_t(serverId)); });
    if (!sent)
        return sendError(conn, 503, QStringLiteral("no radar is connected"));
    logLine(QStringLiteral("[SignalK] %1: cancel target %2").arg(address).arg(serverId), true);
    return sendObject(conn, QJsonObject{{QStringLiteral("success"), true}});
}

void tSignalKApi::serveWebSocket(mg_connection* conn, const QString& path, int socket,
                                 const std::atomic<bool>* stopping)
{
    if (path == QLatin1String(kStreamPath)) {
        serveStream(conn, socket, stopping);
        return;
    }
    // The id is captured as anything up to the next slash and then compared with the current
    // radar. This path is matched in full, so a closing slash is not accepted.
    static const QRegularExpression spokes(QStringLiteral("^/signalk/v2/api/vessels/self/radars/([^/]+)/spokes$"));
    const QRegularExpressionMatch match = spokes.match(path);
    const SignalKControls::Context context = SignalKControls::current();
    const QString id = SignalKDocuments::radarId(context.status.serial);
    if (!match.hasMatch() || id.isEmpty() ||
        (match.captured(1) != id && match.captured(1) != QLatin1String("_default"))) {
        // No handshake has been made yet, so the refusal can still be an ordinary HTTP answer.
        sendError(conn, 404, QStringLiteral("not found"));
        return;
    }
    serveSpokes(conn, socket, stopping);
}

// Holds the connection's thread until the client leaves. This thread reads from the socket in
// channel.serve() while the sender thread writes, and the order of the closing steps keeps
// `channel` alive until the sender has finished with it.
void tSignalKApi::serveSpokes(mg_connection* conn, int socket, const std::atomic<bool>* stopping)
{
    tViewerSocket channel(conn, socket, stopping);
    // A revolution of byte samples is some 2 MB: compressed where the client
    // offers it, which every browser does.
    if (!channel.handshake(true))
        return;
    // fetch_add returns the count before this viewer: with a limit of 4, viewers seeing 0 to 3
    // stay and the one seeing 4 gives its place back. Counting and testing in one step keeps two
    // simultaneous arrivals from both taking the last place. It follows the handshake because a
    // close code can only be sent on an open WebSocket.
    if (m_spokeViewers.fetch_add(1) >= kMaxSpokeViewers) {
        --m_spokeViewers;
        channel.sendClose(tViewerSocket::kCloseTryAgainLater, QByteArrayLiteral("Too many spokes viewers"));
        channel.finish();
        return;
    }
    std::shared_ptr<tSpokeFeed::Viewer> viewer = tSpokeFeed::instance().addViewer();
    // The protobuf messages are built here, on this viewer's own sender, from
    // what the feed queued: the radar's spoke path only queues.
    std::thread sender([&channel, viewer] {
        QVector<QByteArray> spokes;
        while (viewer->take(&spokes)) {
            // take() can return true with nothing in the list; such a round sends no message.
            if (spokes.isEmpty())
                continue;
            // A negative heading means none is known. It is asked for each batch, so a heading
            // gained or lost during the connection shows in the next message.
            const bool headingKnown = tSpokeFeed::instance().headingDegrees() >= 0;
            const quint64 now = quint64(QDateTime::currentMSecsSinceEpoch());
            // A failed send ends the channel from this side too, so that the reading thread does
            // not go on serving a client that can no longer be written to.
            if (!channel.sendBinary(SpokeMessage::encode(spokes, headingKnown, now))) {
                channel.end();
                return;
            }
        }
    });
    channel.serve();
    // The viewer leaves the feed and the channel is ended before the join, since the sender may be
    // waiting in take() or busy in a send. The place is given back only after the thread has gone.
    tSpokeFeed::instance().removeViewer(viewer);
    channel.end();
    sender.join();
    --m_spokeViewers;
    channel.finish();
}

// Compares a full picture of the values with what this client was last sent and sends the
// differences. The sender thread owns `sent` alone; patterns and the resend flag are shared with
// the message handler through StreamSession.
void tSignalKApi::serveStream(mg_connection* conn, int socket, const std::atomic<bool>* stopping)
{
    const mg_request_info* info = mg_get_request_info(conn);
    QString subscribe = QStringLiteral("self");
    if (info->query_string) {
        char value[16];
        const int n = mg_get_var(info->query_string, std::strlen(info->query_string), "subscribe", value, sizeof value);
        // Negative means the parameter is absent or too long for the buffer, and "self" stays.
        // Only "none" starts without a subscription; any other text, even an empty one, subscribes
        // to everything.
        if (n >= 0)
            subscribe = QString::fromUtf8(value, n);
    }
    const QString address = remoteAddress(conn);
    tViewerSocket channel(conn, socket, stopping);
    if (!channel.handshake())
        return;
    if (m_streamClients.fetch_add(1) >= kMaxStreamClients) {
        --m_streamClients;
        channel.sendClose(tViewerSocket::kCloseTryAgainLater, QByteArrayLiteral("Too many stream clients"));
        channel.finish();
        return;
    }
    StreamSession session;
    if (subscribe != QLatin1String("none"))
        session.patterns = QStringList{QStringLiteral("*")};
    // Sent before the sender thread exists, so the greeting is the first message the client gets.
    channel.sendText(SignalKDocuments::compact(QJsonObject{{QStringLiteral("name"), QStringLiteral("radarstation")},
                                                           {QStringLiteral("version"), QStringLiteral("1.0.0")},
                                                           {QStringLiteral("self"), QStringLiteral("vessels.self")},
                                                           {QStringLiteral("roles"), QJsonArray{QStringLiteral("master"), QStringLiteral("main")}},
                                                           {QStringLiteral("timestamp"), isoNow()}}));

    // Set before serve() is called. A put is answered directly and returns; anything else is
    // treated as a change of subscriptions. Text that is not JSON gives an empty object and
    // changes neither.
    channel.setMessageHandler([&](const QByteArray& text) {
        const QJsonObject message = QJsonDocument::fromJson(text).object();
        if (message.contains(QStringLiteral("put"))) {
            const QJsonObject put = message.value(QStringLiteral("put")).toObject();
            const QStringList path = put.value(QStringLiteral("path")).toString().split(QLatin1Char('.'));
            Outcome outcome{400, QStringLiteral("put.path must be radars.<id>.controls.<control>")};
            // "radars._default.controls.gain" splits into four parts, the second being the radar
            // and the fourth the control. Anything of another shape keeps the 400 prepared above.
            if (path.size() == 4 && path[0] == QLatin1String("radars") && path[2] == QLatin1String("controls")) {
                QJsonObject body{{QStringLiteral("value"), put.value(QStringLiteral("value"))}};
                // Passed on only when given, so that an absent unit does not reach the parser as a
                // null one.
                if (put.contains(QStringLiteral("units")))
                    body.insert(QStringLiteral("units"), put.value(QStringLiteral("units")));
                outcome = changeControl(address, path[1], path[3], body);
            }
            QJsonObject reply{{QStringLiteral("state"), QStringLiteral("COMPLETED")},
                              {QStringLiteral("statusCode"), outcome.status}};
            // Echoed as received, whatever its JSON type, so the client can match the reply to its
            // request.
            if (message.contains(QStringLiteral("requestId")))
                reply.insert(QStringLiteral("requestId"), message.value(QStringLiteral("requestId")));
            if (outcome.status != 200)
                reply.insert(QStringLiteral("message"), outcome.message);
            channel.sendText(SignalKDocuments::compact(reply));
            return;
        }
        std::lock_guard<std::mutex> hold(session.lock);
        for (const QJsonValue& entry : message.value(QStringLiteral("subscribe")).toArray()) {
            const QString p = entry.toObject().value(QStringLiteral("path")).toString();
            // A pattern the client already has is not added twice and causes no resend. A new one
            // does, because the values it covers may be recorded in `sent` although they never
            // went out.
            if (!p.isEmpty() && !session.patterns.contains(p)) {
                session.patterns.append(p);
                session.resend = true;
            }
        }
        // Both spellings are accepted. "*" clears every pattern; any other path removes only a
        // subscription with exactly the same text.
        for (const char* key : {"unsubscribe", "desubscribe"}) {
            for (const QJsonValue& entry : message.value(QLatin1String(key)).toArray()) {
                const QString p = entry.toObject().value(QStringLiteral("path")).toString();
                if (p == QLatin1String("*"))
                    session.patterns.clear();
                else
                    session.patterns.removeAll(p);
            }
        }
        // Wakes the sender, so a new subscription is answered at once instead of after the poll
        // interval.
        tRadarReports::instance().touch();
    });

    std::atomic<bool> done{false};
    std::thread sender([&] {
        QMap<QString, QJsonValue> sent;
        quint64 revision = 0;
        while (!done.load()) {
            // Returns on a new revision or after kStreamPollMs. The values are compared after a
            // timeout as well, which catches those that change without a touch(), such as what is
            // worked out from own ship's motion.
            revision = tRadarReports::instance().waitForChange(revision, kStreamPollMs);
            if (done.load())
                return;
            QMap<QString, QJsonValue> meta;
            // Collected before the session lock is taken, so the message handler does not wait
            // while the documents are built.
            const QMap<QString, QJsonValue> now = streamValues(SignalKControls::current(), &meta);
            QJsonArray values;
            QJsonArray metaList;
            {
                std::lock_guard<std::mutex> hold(session.lock);
                // Forgetting what was sent makes every current value count as changed below. The
                // flag starts out true, so the first pass sends the definitions and all values.
                if (session.resend) {
                    sent.clear();
                    for (auto it = meta.begin(); it != meta.end(); ++it)
                        if (session.subscribed(it.key()))
                            metaList.append(QJsonObject{{QStringLiteral("path"), it.key()}, {QStringLiteral("value"), it.value()}});
                    session.resend = false;
                }
                for (auto it = now.begin(); it != now.end(); ++it) {
                    // A path not in `sent` compares as null, so new values go out and unchanged
                    // ones are passed over.
                    if (sent.value(it.key()) == it.value())
                        continue;
                    // Recorded whether or not the client subscribed to it. The subscription that
                    // later covers it sets `resend`, which clears this record.
                    sent.insert(it.key(), it.value());
                    if (session.subscribed(it.key()))
                        values.append(QJsonObject{{QStringLiteral("path"), it.key()}, {QStringLiteral("value"), it.value()}});
                }
                // Gone since the last message: a target leaves as null, an
                // alarm returns to normal.
                for (auto it = sent.begin(); it != sent.end();) {
                    if (now.contains(it.key())) {
                        ++it;
                        continue;
                    }
                    // A default QJsonValue is null, which is what a vanished target is sent as. An
                    // alarm instead repeats its last object with the state and time replaced, so
                    // the client keeps the rest of it.
                    QJsonValue gone;
                    if (it.key().startsWith(QLatin1String("notifications."))) {
                        QJsonObject normal = it.value().toObject();
                        normal.insert(QStringLiteral("state"), QStringLiteral("normal"));
                        normal.insert(QStringLiteral("timestamp"), isoNow());
                        gone = normal;
                    }
                    if (session.subscribed(it.key()))
                        values.append(QJsonObject{{QStringLiteral("path"), it.key()}, {QStringLiteral("value"), gone}});
                    // erase() returns the next entry; stepping the old iterator after it would be
                    // invalid.
                    it = sent.erase(it);
                }
            }
            // The session lock is released by now, so a slow client holds up only this sender and
            // not the handling of its messages. Nothing is sent when nothing changed.
            if ((!values.isEmpty() || !metaList.isEmpty()) && !channel.sendText(delta(values, metaList))) {
                channel.end();
                return;
            }
        }
    });
    channel.serve();
    // The flag must be set before the touch: the sender then wakes, sees it and leaves, where it
    // would otherwise sleep on until the poll interval ends. The join comes before `session`,
    // `done` and `channel` go out of scope, since the thread uses all three by reference.
    done = true;
    tRadarReports::instance().touch();
    channel.end();
    sender.join();
    --m_streamClients;
    channel.finish();
}
