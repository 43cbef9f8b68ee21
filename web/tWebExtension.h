// A service that answers part of the web view's paths on the same server
// (the same port, bind address, threads and access log): requests under its
// prefix go to it whatever their method, and so do WebSocket upgrades.
#pragma once

#include <QString>

#include <atomic>

struct mg_connection;

class tWebExtension
{
public:
    virtual ~tWebExtension() = default;
    // Answers one request; returns the HTTP status sent.
    virtual int handleRequest(mg_connection* conn, const QString& path) = 0;
    // Serves a WebSocket upgrade request until the connection ends; `socket`
    // is the descriptor under `conn`, `stopping` turns true at shutdown.
    virtual void serveWebSocket(mg_connection* conn, const QString& path, int socket,
                                const std::atomic<bool>* stopping) = 0;
};
