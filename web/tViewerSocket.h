// One live viewer's WebSocket, read and written by the station itself on top
// of the CivetWeb connection that carried the upgrade request. CivetWeb's own
// WebSocket support takes a frame of any declared length into memory before
// its handler may look at it (a browser that declares a gigabyte gets one);
// here a viewer, which only ever sends pongs and its close, may send at most
// kMaxMessageBytes in a message, and a frame that breaks the protocol closes
// the connection at once.
#pragma once

#include <QByteArray>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

struct mg_connection;

class tViewerSocket
{
public:
    // Largest message (all its fragments together) a viewer may send.
    static constexpr int kMaxMessageBytes = 4096;
    // A quiet viewer is pinged this often, and closed when nothing at all has
    // come from it for kSilenceLimitMs (a browser answers every ping).
    static constexpr int kPingIntervalMs = 10000;
    static constexpr int kSilenceLimitMs = 30000;

    // Close codes (RFC 6455, 7.4.1).
    static constexpr int kCloseNormal = 1000;
    static constexpr int kCloseGoingAway = 1001;
    static constexpr int kCloseProtocolError = 1002;
    static constexpr int kCloseTooBig = 1009;
    static constexpr int kCloseTryAgainLater = 1013;

    // `socket` is the descriptor under `conn`; `stopping` turns true when the
    // server shuts down.
    tViewerSocket(mg_connection* conn, int socket, const std::atomic<bool>* stopping);
    ~tViewerSocket();
    tViewerSocket(const tViewerSocket&) = delete;
    tViewerSocket& operator=(const tViewerSocket&) = delete;

    // The Sec-WebSocket-Accept value for a client's key.
    static QByteArray acceptKey(const QByteArray& key);
    // Answers the upgrade request with 101, or with 400 when it is no
    // WebSocket handshake (then false). With `offerCompression`, a browser
    // that offers permessage-deflate (RFC 7692) gets its messages compressed
    // (zlib, fastest level, run-length matching, the context kept from
    // message to message).
    bool handshake(bool offerCompression = false);
    bool compressing() const { return m_deflater != nullptr; }

    // Sends one binary message; false once the connection is gone. Safe from
    // any thread.
    bool sendBinary(const QByteArray& payload);
    // Sends one text message (UTF-8); as sendBinary.
    bool sendText(const QByteArray& payload);
    // Called from serve() with each whole message the peer sends (text or
    // binary); without one, messages are read and dropped.
    void setMessageHandler(std::function<void(const QByteArray&)> handler) { m_onMessage = std::move(handler); }
    // Sends a close frame with `code` and a reason the browser shows its page.
    void sendClose(int code, const QByteArray& reason);

    // Reads the viewer's frames until it closes, breaks the protocol, sends
    // too much, stays silent, the connection fails or the server stops;
    // answers pings and returns the close code it ended with.
    int serve();
    // Ends the sending direction of the connection (a sender blocked on it
    // wakes, the browser reads what was sent and then the end).
    void end();
    // end(), then reads and drops what the browser still sends, for at most
    // kDrainMs, so that closing the socket does not reset the connection
    // before the browser has read the close frame.
    void finish();
    static constexpr int kDrainMs = 1000;

private:
    // Reads exactly `length` bytes; false when the peer went, the server
    // stops, or nothing complete came within the silence limit.
    bool readExactly(char* data, int length);
    bool sendFrame(int opcode, const QByteArray& payload);
    int fail(int code, const char* reason);

    mg_connection* m_conn;
    int m_socket;
    const std::atomic<bool>* m_stopping;
    std::mutex m_writeLock;
    bool m_closeSent = false;
    std::atomic<bool> m_broken{false};
    qint64 m_lastHeardMs = 0;
    qint64 m_lastPingMs = 0;
    std::function<void(const QByteArray&)> m_onMessage;
    struct Deflater;
    std::unique_ptr<Deflater> m_deflater; // written under m_writeLock
};
