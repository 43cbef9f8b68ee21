#include "web/tWebServer.h"

#include "app/Config.h"
#include "app/LogFile.h"
#include "alarms/MonotonicClock.h"
#include "cmdport/CommandDispatcher.h"
#include "ownship/tAisTargets.h"
#include "ownship/tOwnShipSource.h"
#include "web/CaptureFiles.h"
#include "web/PeerSocket.h"
#include "web/WebDocuments.h"
#include "web/tSpokeFeed.h"
#include "web/tTargetBoard.h"
#include "web/tViewerSocket.h"
#include "web/tWebExtension.h"

#include <civetweb.h>

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

static void loadWebResources()
{
    // The page's files are compiled into the station's static library.
    Q_INIT_RESOURCE(web);
}

namespace {

// CivetWeb serves each connection on a thread of its own; live viewers keep
// theirs, so there are enough for all of them, for the connections two
// addresses may hold at most, and for the API besides.
const char* const kThreads = "100";
// A kept-alive connection waits this long for its next request.
const char* const kKeepAliveMs = "5000";

// The web access log: address, method, path, status and bytes of every
// request (CivetWeb's common log format), beside the service log and rotated
// the same way. Control characters a peer sent are shown as '?'.
void writeAccessLine(QString line)
{
    for (QChar& c : line) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char('?');
    }
    appendRotatedLine(QString::fromLatin1(tWebServer::kAccessLogStem), line);
}

bool isHead(mg_connection* conn)
{
    return std::strcmp(mg_get_request_info(conn)->request_method, "HEAD") == 0;
}

// A HEAD request gets the same head as a GET, and no body.
void sendBody(mg_connection* conn, const char* mime, const QByteArray& body)
{
    mg_response_header_start(conn, 200);
    mg_response_header_add(conn, "Content-Type", mime, -1);
    mg_response_header_add(conn, "Cache-Control", "no-store", -1);
    mg_response_header_add(conn, "Content-Length", QByteArray::number(body.size()).constData(), -1);
    mg_response_header_add(conn, "X-Content-Type-Options", "nosniff", -1);
    mg_response_header_send(conn);
    if (!isHead(conn))
        mg_write(conn, body.constData(), size_t(body.size()));
}

int notFound(mg_connection* conn)
{
    mg_send_http_error(conn, 404, "%s", "Not found");
    return 404;
}

const char* mimeFor(const QString& name)
{
    if (name.endsWith(QLatin1String(".html")))
        return "text/html; charset=utf-8";
    if (name.endsWith(QLatin1String(".js")))
        return "text/javascript; charset=utf-8";
    if (name.endsWith(QLatin1String(".css")))
        return "text/css; charset=utf-8";
    if (name.endsWith(QLatin1String(".svg")))
        return "image/svg+xml";
    return "application/octet-stream";
}

// The page's own files, shipped inside the station.
int sendStatic(mg_connection* conn, const QString& name)
{
    static const QStringList shipped{QStringLiteral("index.html"), QStringLiteral("radar.js"),
                                     QStringLiteral("radar.css"), QStringLiteral("favicon.svg"),
                                     QStringLiteral("record.js")};
    if (!shipped.contains(name))
        return notFound(conn);
    QFile file(QStringLiteral(":/web/static/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return notFound(conn);
    sendBody(conn, mimeFor(name), file.readAll());
    return 200;
}

// The value of `name` in the query; `*present` false when it is not there. A
// value too long for any valid one comes back as itself cut, so it is invalid.
QString queryValue(const mg_request_info* info, const char* name, bool* present)
{
    *present = false;
    if (!info->query_string)
        return QString();
    char value[64];
    const int n = mg_get_var(info->query_string, std::strlen(info->query_string), name, value, sizeof value);
    if (n == -1)
        return QString();
    *present = true;
    if (n < 0)
        return QStringLiteral("(too long)");
    return QString::fromUtf8(value, n);
}

int sendCaptures(mg_connection* conn, const mg_request_info* info)
{
    bool present = false;
    const QString dateText = queryValue(info, "date", &present);
    // No date (or an empty one) is the station's own day.
    const QDate day = present && !dateText.isEmpty() ? CaptureFiles::parseDay(dateText) : QDate::currentDate();
    if (!day.isValid()) {
        mg_send_http_error(conn, 400, "%s", "date must be YYYY-MM-DD");
        return 400;
    }
    sendBody(conn, "application/json", CaptureFiles::dayJson(day));
    return 200;
}

int sendCaptureFile(mg_connection* conn, const QString& rest)
{
    // "<yyyy-MM-dd>/<name>": nothing else, and the name one path segment.
    const int slash = rest.indexOf(QLatin1Char('/'));
    if (slash < 0)
        return notFound(conn);
    const QString path = CaptureFiles::resolve(CaptureFiles::parseDay(rest.left(slash)), rest.mid(slash + 1));
    if (path.isEmpty())
        return notFound(conn);
    // A range that starts past the end is not satisfiable; CivetWeb would
    // answer it 206 with nothing in it.
    const char* range = mg_get_header(conn, "Range");
    const qint64 size = QFileInfo(path).size();
    if (range) {
        const QByteArray text = QByteArray(range).trimmed();
        if (text.startsWith("bytes=")) {
            const QByteArray first = text.mid(6).split('-').value(0).trimmed();
            bool number = false;
            const qint64 start = first.toLongLong(&number);
            if (number && start >= size) {
                mg_response_header_start(conn, 416);
                mg_response_header_add(conn, "Content-Range", ("bytes */" + QByteArray::number(size)).constData(), -1);
                mg_response_header_add(conn, "Content-Length", "0", -1);
                mg_response_header_send(conn);
                return 416;
            }
        }
    }
    mg_send_mime_file(conn, QFile::encodeName(path).constData(), "image/png");
    return 200;
}

// The page's Record control: POST /api/record/on or /api/record/off, handed
// to the command port's dispatcher as `set radar.record on|off`, so that the
// page, the window and the port start and stop the same recording. A request
// must carry "X-Requested-With: radar-station": a page of another site cannot
// send that header without a preflight this server never grants.
int sendRecord(mg_connection* conn, const char* rawPath)
{
    const QByteArray path(rawPath ? rawPath : "");
    if (path != "/api/record/on" && path != "/api/record/off")
        return notFound(conn);
    const char* requestedWith = mg_get_header(conn, "X-Requested-With");
    if (!requestedWith || std::strcmp(requestedWith, "radar-station") != 0) {
        mg_send_http_error(conn, 403, "%s", "X-Requested-With: radar-station is expected");
        return 403;
    }
    const QString reply = CommandPort::dispatchCommand(
        "set radar.record " + path.mid(int(sizeof "/api/record/") - 1), nullptr, nullptr, nullptr);
    const bool ok = reply.startsWith(QLatin1String("OK "));
    const QByteArray body = "{\"ok\":" + QByteArray(ok ? "true" : "false") + ",\"reply\":\""
        + CommandPort::jsonEscape(reply).toUtf8() + "\"}";
    const int status = ok ? 200 : 409;
    mg_response_header_start(conn, status);
    mg_response_header_add(conn, "Content-Type", "application/json", -1);
    mg_response_header_add(conn, "Cache-Control", "no-store", -1);
    mg_response_header_add(conn, "Content-Length", QByteArray::number(body.size()).constData(), -1);
    mg_response_header_send(conn);
    mg_write(conn, body.constData(), size_t(body.size()));
    return status;
}

} // namespace

tWebServer::tWebServer()
{
    loadWebResources();
}

tWebServer::~tWebServer()
{
    stop();
}

bool tWebServer::startFromConfig()
{
    const int port = configWebPort();
    if (port == 0)
        return false;
    return startRetrying(configWebBind(), port);
}

bool tWebServer::start(const QString& bind, int port)
{
    stop();
    QString failure;
    if (tryStart(bind, port, &failure) == Started)
        return true;
    logLine(failure, true);
    return false;
}

bool tWebServer::startRetrying(const QString& bind, int port)
{
    stop();
    QString failure;
    const Outcome first = tryStart(bind, port, &failure);
    if (first == Started)
        return true;
    if (first == Invalid) {
        logLine(failure, true);
        return false;
    }
    // The port is taken (a station restarted a moment ago still holds it, or
    // anything else): said once, tried again with a growing pause for as long
    // as it takes; the success is logged once when it comes.
    logLine(failure + QStringLiteral("; trying again until it is free"), true);
    m_retryEnd = false;
    m_retry = std::thread([this, bind, port] {
        int pauseMs = kRetryFirstMs;
        std::unique_lock<std::mutex> locker(m_retryLock);
        while (!m_retryWake.wait_for(locker, std::chrono::milliseconds(pauseMs), [this] { return m_retryEnd; })) {
            QString ignored;
            if (tryStart(bind, port, &ignored) != Busy)
                return;
            pauseMs = std::min(pauseMs * 2, kRetryLongestMs);
        }
    });
    return false;
}

tWebServer::Outcome tWebServer::tryStart(const QString& bind, int port, QString* failure)
{
    static const unsigned features = mg_init_library(MG_FEATURES_WEBSOCKET | MG_FEATURES_IPV6);
    if (!(features & MG_FEATURES_WEBSOCKET)) {
        *failure = QStringLiteral("[Web]    web view off: this CivetWeb has no WebSocket support");
        return Invalid;
    }
    const QString host = bind.contains(QLatin1Char(':')) ? QLatin1Char('[') + bind + QLatin1Char(']') : bind;
    const QString address = host + QLatin1Char(':') + QString::number(port);
    if (port < 0 || port > 65535 || bind.isEmpty()) {
        *failure = QStringLiteral("[Web]    web view off: cannot listen on %1: not a valid address").arg(address);
        return Invalid;
    }
    const QByteArray listening = address.toUtf8();
    // The limit on a request's headers is also how long a write may stall
    // before a connection is given up.
    const QByteArray requestTimeout = QByteArray::number(kHeaderTimeoutMs);
    const char* options[] = {
        "listening_ports", listening.constData(),
        "num_threads", kThreads,
        "request_timeout_ms", requestTimeout.constData(),
        "keep_alive_timeout_ms", kKeepAliveMs,
        "enable_directory_listing", "no",
        "enable_keep_alive", "yes",
        "decode_url", "no",
        nullptr,
    };
    mg_callbacks callbacks;
    std::memset(&callbacks, 0, sizeof callbacks);
    // CivetWeb's own messages (a client gone mid-request and the like) stay
    // out of the service's console.
    callbacks.log_message = [](const mg_connection*, const char*) { return 1; };
    // Who asked for what: one line a request in the web access log.
    callbacks.log_access = [](const mg_connection*, const char* message) {
        writeAccessLine(QString::fromUtf8(message));
        return 1;
    };
    callbacks.init_connection = &tWebServer::connectionOpened;
    m_stopping = false;
    mg_init_data init{&callbacks, this, options};
    char errorText[256] = {0};
    unsigned errorCode = 0;
    mg_error_data error{&errorCode, errorText, sizeof errorText};
    m_listeningPort = port;
    mg_context* context = mg_start2(&init, &error);
    if (!context) {
        *failure = QStringLiteral("[Web]    web view off: cannot listen on %1: %2")
                       .arg(address, QString::fromUtf8(errorText).trimmed());
        return Busy;
    }
    // The upgrade request is taken over whole in the connect handler, which
    // then tells CivetWeb not to go on with its own WebSocket.
    mg_set_websocket_handler(context, "/api/spokes$", &tWebServer::viewerConnecting, nullptr, nullptr, nullptr, this);
    for (const auto& extension : qAsConst(m_extensions))
        mg_set_websocket_handler(context, (extension.first + QStringLiteral("/**")).toUtf8().constData(),
                                 &tWebServer::extensionConnecting, nullptr, nullptr, nullptr, this);
    mg_set_request_handler(context, "/", &tWebServer::handleRequest, this);
    m_context = context;
    logLine(QStringLiteral("[Web]    web view on http://%1/").arg(address), true);
    return Started;
}

void tWebServer::stop()
{
    if (m_retry.joinable()) {
        {
            std::lock_guard<std::mutex> locker(m_retryLock);
            m_retryEnd = true;
        }
        m_retryWake.notify_all();
        m_retry.join();
    }
    mg_context* context = m_context.exchange(nullptr);
    if (!context)
        return;
    // Returns once every connection is closed; each viewer's reader sees the
    // flag and joins its sender.
    m_stopping = true;
    mg_stop(context);
}

int tWebServer::port() const
{
    if (!m_context)
        return 0;
    mg_server_port ports[4];
    const int n = mg_get_server_ports(m_context.load(), 4, ports);
    return n > 0 ? ports[0].port : 0;
}

void tWebServer::addExtension(const QString& prefix, tWebExtension* extension)
{
    m_extensions.append(qMakePair(prefix, extension));
}

tWebExtension* tWebServer::extensionFor(const QString& path) const
{
    for (const auto& extension : m_extensions)
        if (path == extension.first || path.startsWith(extension.first + QLatin1Char('/')))
            return extension.second;
    return nullptr;
}

int tWebServer::extensionConnecting(const mg_connection* conn, void* self)
{
    // As viewerConnecting: the connection is this worker's own.
    auto* server = static_cast<tWebServer*>(self);
    auto* writable = const_cast<mg_connection*>(conn);
    const mg_request_info* info = mg_get_request_info(writable);
    const QByteArray decoded = QByteArray::fromPercentEncoding(QByteArray(info->local_uri_raw ? info->local_uri_raw : ""));
    const QString path = QString::fromUtf8(decoded.constData(), decoded.size());
    tWebExtension* extension = server->extensionFor(path);
    const int socket = PeerSocket::find(info->remote_addr, info->remote_port, info->server_port);
    if (!extension || socket == PeerSocket::kNone) {
        mg_send_http_error(writable, extension ? 503 : 404, "%s", "no WebSocket here");
        return 1;
    }
    extension->serveWebSocket(writable, path, socket, &server->m_stopping);
    return 1;
}

int tWebServer::handleRequest(mg_connection* conn, void* self)
{
    const mg_request_info* info = mg_get_request_info(conn);
    if (std::strcmp(info->request_method, "POST") == 0 && info->local_uri_raw
        && std::strncmp(info->local_uri_raw, "/api/record/", 12) == 0)
        return sendRecord(conn, info->local_uri_raw);
    {
        const QByteArray raw = QByteArray::fromPercentEncoding(QByteArray(info->local_uri_raw ? info->local_uri_raw : ""));
        const QString path = QString::fromUtf8(raw.constData(), raw.size());
        if (tWebExtension* extension = static_cast<tWebServer*>(self)->extensionFor(path))
            return extension->handleRequest(conn, path);
    }
    if (std::strcmp(info->request_method, "GET") != 0 && !isHead(conn)) {
        mg_response_header_start(conn, 405);
        mg_response_header_add(conn, "Allow", "GET, HEAD", -1);
        mg_response_header_add(conn, "Content-Length", "0", -1);
        mg_response_header_send(conn);
        return 405;
    }
    // The path as sent, decoded here (CivetWeb is told not to, as it would cut
    // the path at a decoded NUL); anything that climbs is refused before it is
    // looked at.
    const QByteArray decoded = QByteArray::fromPercentEncoding(QByteArray(info->local_uri_raw ? info->local_uri_raw : ""));
    // With its length: converting the array whole would stop at a NUL.
    const QString path = QString::fromUtf8(decoded.constData(), decoded.size());
    if (path.contains(QLatin1String("..")) || path.contains(QLatin1Char('\\')) || path.contains(QChar(0)))
        return notFound(conn);

    if (path == QLatin1String("/") || path == QLatin1String("/index.html"))
        return sendStatic(conn, QStringLiteral("index.html"));
    if (path.startsWith(QLatin1String("/static/")))
        return sendStatic(conn, path.mid(8));
    if (path == QLatin1String("/favicon.ico"))
        return sendStatic(conn, QStringLiteral("favicon.svg"));
    if (path == QLatin1String("/api/spokes")) {
        mg_send_http_error(conn, 400, "%s", "a WebSocket handshake is expected here");
        return 400;
    }
    if (path == QLatin1String("/api/state")) {
        sendBody(conn, "application/json", WebDocuments::stateJson());
        return 200;
    }
    if (path == QLatin1String("/api/alarms")) {
        sendBody(conn, "application/json", WebDocuments::alarmsJson());
        return 200;
    }
    if (path == QLatin1String("/api/ownship")) {
        sendBody(conn, "application/json", tOwnShipSource::instance().View(SteadyClock()()).Json().toUtf8());
        return 200;
    }
    if (path == QLatin1String("/api/ais")) {
        sendBody(conn, "application/json", tAisTargets::instance().Json(SteadyClock()()).toUtf8());
        return 200;
    }
    if (path == QLatin1String("/api/targets")) {
        sendBody(conn, "application/json", WebDocuments::targetsJson(tTargetBoard::instance().snapshot(),
                                                                        tOwnShipSource::instance().View(SteadyClock()())));
        return 200;
    }
    if (path == QLatin1String("/api/captures"))
        return sendCaptures(conn, info);
    if (path.startsWith(QLatin1String("/captures/")))
        return sendCaptureFile(conn, path.mid(10));
    if (path == QLatin1String("/metrics")) {
        sendBody(conn, "text/plain; version=0.0.4; charset=utf-8",
                 WebDocuments::metricsText(WebDocuments::collectMetrics()));
        return 200;
    }
    return notFound(conn);
}

int tWebServer::serveViewer(mg_connection* conn)
{
    const mg_request_info* info = mg_get_request_info(conn);
    const int socket = PeerSocket::find(info->remote_addr, info->remote_port, info->server_port);
    if (socket == PeerSocket::kNone) {
        mg_send_http_error(conn, 503, "%s", "the live picture is not available on this system");
        return 503;
    }
    tViewerSocket channel(conn, socket, &m_stopping);
    if (!channel.handshake())
        return 400;
    // Counted from the handshake on, so a burst of browsers cannot pass the
    // limit; a refused one is told why in the close frame its page shows.
    if (m_viewers.fetch_add(1) >= kMaxViewers) {
        --m_viewers;
        channel.sendClose(tViewerSocket::kCloseTryAgainLater,
                          QByteArrayLiteral("Too many viewers: at most ") + QByteArray::number(kMaxViewers) +
                              QByteArrayLiteral(" watch the live picture at once"));
        channel.finish();
        return 101;
    }
    std::shared_ptr<tSpokeFeed::Viewer> viewer = tSpokeFeed::instance().addViewer();
    std::thread sender([&channel, viewer] {
        QVector<QByteArray> spokes;
        while (viewer->take(&spokes)) {
            if (spokes.isEmpty())
                continue;
            // Blocks while the browser's socket is full; the feed drops this
            // viewer's spokes meanwhile. A write that fails or times out ends
            // the viewer: its queue goes, and so does its connection.
            if (!channel.sendBinary(tSpokeFeed::frame(spokes))) {
                channel.end();
                return;
            }
        }
    });
    channel.serve();
    tSpokeFeed::instance().removeViewer(viewer);
    channel.end();
    sender.join();
    --m_viewers;
    channel.finish();
    return 101;
}

int tWebServer::viewerConnecting(const mg_connection* conn, void* self)
{
    // CivetWeb hands the connection over as const although it is its
    // worker's own, writable connection; the session writes on it and ends it.
    static_cast<tWebServer*>(self)->serveViewer(const_cast<mg_connection*>(conn));
    return 1;
}

int tWebServer::connectionOpened(const mg_connection* conn, void**)
{
    // CivetWeb says nothing of the new connection's peer here, so the
    // connections on the port are looked at whole: the ones seen before keep
    // their place, a new one is let in while its address holds fewer than
    // kConnectionsPerAddress, and refused otherwise.
    auto* self = static_cast<tWebServer*>(mg_get_user_data(mg_get_context(conn)));
    const QVector<PeerSocket::Accepted> connections = PeerSocket::accepted(self->m_listeningPort.load());
    QHash<int, QByteArray> now;
    for (const PeerSocket::Accepted& c : connections)
        now.insert(c.socket, c.address + ' ' + QByteArray::number(c.port));
    std::lock_guard<std::mutex> hold(self->m_peersLock);
    for (QHash<int, QByteArray>* known : {&self->m_admitted, &self->m_refused}) {
        for (auto it = known->begin(); it != known->end();)
            it = now.value(it.key()) == it.value() ? std::next(it) : known->erase(it);
    }
    QHash<QByteArray, int> held;
    for (const PeerSocket::Accepted& c : connections)
        if (self->m_admitted.contains(c.socket))
            ++held[c.address];
    for (const PeerSocket::Accepted& c : connections) {
        const QByteArray key = now.value(c.socket);
        if (self->m_admitted.contains(c.socket) || self->m_refused.contains(c.socket))
            continue;
        if (held[c.address] < kConnectionsPerAddress) {
            ++held[c.address];
            self->m_admitted.insert(c.socket, key);
            continue;
        }
        self->m_refused.insert(c.socket, key);
        static const QByteArray body = "Too many connections from your address.\n";
        static const QByteArray refusal = "HTTP/1.1 503 Service Unavailable\r\nConnection: close\r\n"
                                          "Content-Type: text/plain\r\nContent-Length: " +
                                          QByteArray::number(body.size()) + "\r\n\r\n" + body;
        PeerSocket::sendNow(c.socket, refusal);
        PeerSocket::shutdownBoth(c.socket);
        writeAccessLine(QStringLiteral("%1 - - [%2] \"-\" 503 0 too many connections from this address")
                            .arg(QString::fromLatin1(c.address),
                                 QDateTime::currentDateTime().toString(QStringLiteral("dd/MMM/yyyy:HH:mm:ss"))));
    }
    return 0;
}
