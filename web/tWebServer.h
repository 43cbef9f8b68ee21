// The station's read-only web view: an HTTP and WebSocket server (CivetWeb)
// beside the command port. It reads the status record, the target board, the
// spoke feed and the capture folders through their own interfaces and never
// the window; its threads are CivetWeb's and one sender per live viewer, so a
// slow browser costs only its own frames.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QPair>
#include <QString>
#include <QVector>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

struct mg_context;
struct mg_connection;
class tWebExtension;

class tWebServer
{
public:
    // Browsers that may watch the live picture at once; a further one is refused.
    static constexpr int kMaxViewers = 16;
    // Connections one address may hold at once: every viewer and the
    // connections of the browsers showing them (a browser opens up to six to
    // a site), so browsers behind one address fit; a further connection is
    // answered 503 and closed before it may spend a worker thread waiting
    // for slow headers.
    static constexpr int kConnectionsPerAddress = 32;
    // The web access log's files: data/radar/data/Web_Access_<yyyy-MM-dd>_<n>.txt.
    static constexpr const char* kAccessLogStem = "Web_Access";
    // Time a connection has to send a request's headers, in all.
    static constexpr int kHeaderTimeoutMs = 10000;

    tWebServer();
    ~tWebServer();
    tWebServer(const tWebServer&) = delete;
    tWebServer& operator=(const tWebServer&) = delete;

    // Listens on `bind`:`port`. When it cannot (port in use, not permitted,
    // bad address) it says so in one log line and returns false; the station
    // goes on without its web view.
    bool start(const QString& bind, int port);
    // Closes every connection and ends every thread; idempotent.
    void stop();
    bool running() const { return m_context.load() != nullptr; }
    // The port listened on, 0 when not running.
    int port() const;

    // As start(), but when the port is taken it says so once and keeps trying
    // in the background (pauses from kRetryFirstMs doubling to
    // kRetryLongestMs) until it listens, which is logged once, or stop().
    bool startRetrying(const QString& bind, int port);
    static constexpr int kRetryFirstMs = 250;
    static constexpr int kRetryLongestMs = 5000;

    // Starts the web view the configuration asks for (retrying while its port
    // is taken), or nothing when its port is 0 (the default).
    bool startFromConfig();

    // Hands every request and WebSocket under `prefix` (e.g. "/signalk") to
    // `extension`, which outlives the server. Before start().
    void addExtension(const QString& prefix, tWebExtension* extension);

private:
    enum Outcome { Started, Busy, Invalid };
    // One attempt; the line to log in `failure` when it fails.
    Outcome tryStart(const QString& bind, int port, QString* failure);
    static int handleRequest(mg_connection* conn, void* self);
    static int viewerConnecting(const mg_connection* conn, void* self);
    int serveViewer(mg_connection* conn);
    static int connectionOpened(const mg_connection* conn, void** connectionData);
    static int extensionConnecting(const mg_connection* conn, void* self);
    tWebExtension* extensionFor(const QString& path) const;

    QVector<QPair<QString, tWebExtension*>> m_extensions;

    std::atomic<mg_context*> m_context{nullptr};
    std::thread m_retry;
    std::mutex m_retryLock;
    std::condition_variable m_retryWake;
    bool m_retryEnd = false;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_viewers{0};
    // The port listened on, for telling its connections among the sockets.
    std::atomic<int> m_listeningPort{0};
    // Connections let in and refused, by descriptor, with "address port"
    // (a descriptor reused for another connection is another key).
    std::mutex m_peersLock;
    QHash<int, QByteArray> m_admitted;
    QHash<int, QByteArray> m_refused;
};
