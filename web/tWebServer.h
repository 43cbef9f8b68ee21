// The station's read-only web view: an HTTP and WebSocket server (CivetWeb)
// beside the command port. It reads the status record, the target board, the
// spoke feed and the capture folders through their own interfaces and never
// the window; its threads are CivetWeb's and one sender per live viewer, so a
// slow browser costs only its own frames.
#pragma once

#include <QByteArray>
#include <QString>

struct mg_context;
struct mg_connection;

class tWebServer
{
public:
    // Browsers that may watch the live picture at once; a further one is refused.
    static constexpr int kMaxViewers = 16;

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
    bool running() const { return m_context != nullptr; }
    // The port listened on, 0 when not running.
    int port() const;

    // Starts the web view the configuration asks for, or nothing when its port
    // is 0 (the default).
    bool startFromConfig();

private:
    static int handleRequest(mg_connection* conn, void* self);
    static int viewerConnecting(const mg_connection* conn, void* self);
    static void viewerReady(mg_connection* conn, void* self);
    static int viewerData(mg_connection* conn, int bits, char* data, size_t length, void* self);
    static void viewerClosed(const mg_connection* conn, void* self);

    mg_context* m_context = nullptr;
};
