#include "web/tWebServer.h"

#include "app/Config.h"
#include "app/LogFile.h"
#include "web/CaptureFiles.h"
#include "web/WebDocuments.h"
#include "web/tSpokeFeed.h"
#include "web/tTargetBoard.h"

#include <civetweb.h>

#include <QDate>
#include <QFile>
#include <QStringList>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

static void loadWebResources()
{
    // The page's files are compiled into the station's static library.
    Q_INIT_RESOURCE(web);
}

namespace {

// A connection that sends nothing for this long, or a write that cannot
// proceed for this long, is given up.
const char* const kRequestTimeoutMs = "10000";
// CivetWeb serves each connection on a thread of its own; live viewers keep
// theirs, so there are enough for all of them and the API besides.
const char* const kThreads = "32";

// One live viewer: its queue in the spoke feed and the thread that empties it
// onto the WebSocket.
struct ViewerSession
{
    std::shared_ptr<tSpokeFeed::Viewer> viewer;
    std::thread sender;
};

std::atomic<int> connectingViewers{0};

void sendBody(mg_connection* conn, const char* mime, const QByteArray& body)
{
    mg_response_header_start(conn, 200);
    mg_response_header_add(conn, "Content-Type", mime, -1);
    mg_response_header_add(conn, "Cache-Control", "no-store", -1);
    mg_response_header_add(conn, "Content-Length", QByteArray::number(body.size()).constData(), -1);
    mg_response_header_add(conn, "X-Content-Type-Options", "nosniff", -1);
    mg_response_header_send(conn);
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
                                     QStringLiteral("radar.css"), QStringLiteral("favicon.svg")};
    if (!shipped.contains(name))
        return notFound(conn);
    QFile file(QStringLiteral(":/web/static/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return notFound(conn);
    sendBody(conn, mimeFor(name), file.readAll());
    return 200;
}

QString queryValue(const mg_request_info* info, const char* name)
{
    if (!info->query_string)
        return QString();
    char value[64];
    const int n = mg_get_var(info->query_string, std::strlen(info->query_string), name, value, sizeof value);
    return n < 0 ? QString() : QString::fromUtf8(value, n);
}

int sendCaptures(mg_connection* conn, const mg_request_info* info)
{
    const QString dateText = queryValue(info, "date");
    const QDate day = dateText.isEmpty() ? QDate::currentDate() : CaptureFiles::parseDay(dateText);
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
    mg_send_mime_file(conn, QFile::encodeName(path).constData(), "image/png");
    return 200;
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
    return start(configWebBind(), port);
}

bool tWebServer::start(const QString& bind, int port)
{
    stop();
    static const unsigned features = mg_init_library(MG_FEATURES_WEBSOCKET | MG_FEATURES_IPV6);
    if (!(features & MG_FEATURES_WEBSOCKET)) {
        logLine(QStringLiteral("[Web]    web view off: this CivetWeb has no WebSocket support"), true);
        return false;
    }
    const QString host = bind.contains(QLatin1Char(':')) ? QLatin1Char('[') + bind + QLatin1Char(']') : bind;
    const QString address = host + QLatin1Char(':') + QString::number(port);
    if (port < 0 || port > 65535 || bind.isEmpty()) {
        logLine(QStringLiteral("[Web]    web view off: cannot listen on %1: not a valid address").arg(address), true);
        return false;
    }
    const QByteArray listening = address.toUtf8();
    const char* options[] = {
        "listening_ports", listening.constData(),
        "num_threads", kThreads,
        "request_timeout_ms", kRequestTimeoutMs,
        "enable_directory_listing", "no",
        "enable_keep_alive", "yes",
        "enable_websocket_ping_pong", "yes",
        "websocket_timeout_ms", "30000",
        nullptr,
    };
    mg_callbacks callbacks;
    std::memset(&callbacks, 0, sizeof callbacks);
    // CivetWeb's own messages (a client gone mid-request and the like) stay
    // out of the service's console.
    callbacks.log_message = [](const mg_connection*, const char*) { return 1; };
    mg_init_data init{&callbacks, this, options};
    char errorText[256] = {0};
    unsigned errorCode = 0;
    mg_error_data error{&errorCode, errorText, sizeof errorText};
    m_context = mg_start2(&init, &error);
    if (!m_context) {
        logLine(QStringLiteral("[Web]    web view off: cannot listen on %1: %2")
                    .arg(address, QString::fromUtf8(errorText).trimmed()),
                true);
        return false;
    }
    mg_set_websocket_handler(m_context, "/api/spokes$", &tWebServer::viewerConnecting, &tWebServer::viewerReady,
                             &tWebServer::viewerData, &tWebServer::viewerClosed, this);
    mg_set_request_handler(m_context, "/", &tWebServer::handleRequest, this);
    logLine(QStringLiteral("[Web]    web view on http://%1/").arg(address), true);
    return true;
}

void tWebServer::stop()
{
    if (!m_context)
        return;
    // Returns once every connection is closed, each viewer's sender joined
    // in its close handler.
    mg_stop(m_context);
    m_context = nullptr;
}

int tWebServer::port() const
{
    if (!m_context)
        return 0;
    mg_server_port ports[4];
    const int n = mg_get_server_ports(m_context, 4, ports);
    return n > 0 ? ports[0].port : 0;
}

int tWebServer::handleRequest(mg_connection* conn, void*)
{
    const mg_request_info* info = mg_get_request_info(conn);
    if (std::strcmp(info->request_method, "GET") != 0) {
        mg_response_header_start(conn, 405);
        mg_response_header_add(conn, "Allow", "GET", -1);
        mg_response_header_add(conn, "Content-Length", "0", -1);
        mg_response_header_send(conn);
        return 405;
    }
    // The path as sent, once decoded; anything that climbs is refused before
    // it is looked at.
    const QString path = QString::fromUtf8(info->local_uri_raw ? info->local_uri_raw : "");
    if (path.contains(QLatin1String("..")) || path.contains(QLatin1Char('\\')) || path.contains(QChar(0)))
        return notFound(conn);

    if (path == QLatin1String("/") || path == QLatin1String("/index.html"))
        return sendStatic(conn, QStringLiteral("index.html"));
    if (path.startsWith(QLatin1String("/static/")))
        return sendStatic(conn, path.mid(8));
    if (path == QLatin1String("/favicon.ico"))
        return sendStatic(conn, QStringLiteral("favicon.svg"));
    if (path == QLatin1String("/api/state")) {
        sendBody(conn, "application/json", WebDocuments::stateJson());
        return 200;
    }
    if (path == QLatin1String("/api/alarms")) {
        sendBody(conn, "application/json", WebDocuments::alarmsJson());
        return 200;
    }
    if (path == QLatin1String("/api/targets")) {
        sendBody(conn, "application/json", WebDocuments::targetsJson(tTargetBoard::instance().snapshot()));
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

int tWebServer::viewerConnecting(const mg_connection*, void*)
{
    // Counted from the handshake on, so a burst of browsers cannot pass the limit.
    if (connectingViewers.fetch_add(1) >= kMaxViewers) {
        --connectingViewers;
        return 1; // refused
    }
    return 0;
}

void tWebServer::viewerReady(mg_connection* conn, void*)
{
    auto* session = new ViewerSession;
    session->viewer = tSpokeFeed::instance().addViewer();
    std::shared_ptr<tSpokeFeed::Viewer> viewer = session->viewer;
    session->sender = std::thread([conn, viewer] {
        QVector<QByteArray> spokes;
        while (viewer->take(&spokes)) {
            if (spokes.isEmpty())
                continue;
            const QByteArray frame = tSpokeFeed::frame(spokes);
            // Blocks while the browser's socket is full; the feed drops this
            // viewer's spokes meanwhile. A write that fails or times out ends
            // the viewer: its queue goes, and so does its connection.
            if (mg_websocket_write(conn, MG_WEBSOCKET_OPCODE_BINARY, frame.constData(), size_t(frame.size())) <= 0) {
                tSpokeFeed::instance().removeViewer(viewer);
                return;
            }
        }
    });
    mg_set_user_connection_data(conn, session);
}

int tWebServer::viewerData(mg_connection*, int bits, char*, size_t, void*)
{
    // Viewers only listen; a close frame ends the connection.
    return (bits & 0x0F) == MG_WEBSOCKET_OPCODE_CONNECTION_CLOSE ? 0 : 1;
}

void tWebServer::viewerClosed(const mg_connection* conn, void*)
{
    auto* session = static_cast<ViewerSession*>(mg_get_user_connection_data(conn));
    if (session) {
        tSpokeFeed::instance().removeViewer(session->viewer);
        if (session->sender.joinable())
            session->sender.join();
        delete session;
    }
    --connectingViewers;
}
