/*
 * Carries one WebSocket over a CivetWeb connection, writing through mg_write and reading the
 * socket through PeerSocket. handshake() has to succeed before serve() or any sender starts, since
 * it writes the 101 reply and decides whether a Deflater exists. One thread then runs serve(),
 * which takes in each frame with readExactly() and answers pings and closes, while other threads
 * may send. Outgoing frames all pass through sendFrame(), where m_writeLock keeps them whole and
 * in order. m_broken, set by a failed write or by end(), stops both directions.
 */
#include "web/tViewerSocket.h"

#include "web/PeerSocket.h"

#include <civetweb.h>

#include <QCryptographicHash>

#include <zlib.h>
#include <QList>

#include <chrono>
#include <cstring>

namespace {

// The steady clock, so that setting the system's time can neither close a quiet viewer nor keep a
// dead one.
qint64 nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

constexpr int kOpContinuation = 0x0;
constexpr int kOpText = 0x1;
constexpr int kOpBinary = 0x2;
constexpr int kOpClose = 0x8;
constexpr int kOpPing = 0x9;
constexpr int kOpPong = 0xA;

// How long one wait for the peer lasts before the loop looks at the clock and
// the server's state again.
constexpr int kPollMs = 250;

// A missing header comes back empty, which then fails the handshake's checks like a wrong value.
QByteArray header(const mg_request_info* info, const char* name)
{
    for (int i = 0; i < info->num_headers; ++i) {
        if (qstricmp(info->http_headers[i].name, name) == 0)
            return QByteArray(info->http_headers[i].value).trimmed();
    }
    return QByteArray();
}

// `token` must be lower case, as only the list's parts are lowered: "keep-alive, Upgrade" lists
// "upgrade".
bool listsToken(const QByteArray& value, const QByteArray& token)
{
    for (const QByteArray& part : value.split(',')) {
        if (part.trimmed().toLower() == token)
            return true;
    }
    return false;
}

} // namespace

// One compressor for the connection's messages: raw deflate, run-length
// matching only (radar samples are runs; it costs a third of full matching
// and compresses them better), its context
// kept from message to message (as RFC 7692 allows unless told otherwise).
struct tViewerSocket::Deflater
{
    z_stream stream{};
    bool ready = false;
    // Negative window bits give raw deflate without the zlib header, with the full 32 KB window.
    Deflater() { ready = deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, -15, 8, Z_RLE) == Z_OK; }
    ~Deflater()
    {
        if (ready)
            deflateEnd(&stream);
    }
    // The message compressed and flushed, without the flush's final
    // 00 00 FF FF; empty on failure.
    QByteArray compress(const QByteArray& message)
    {
        QByteArray out(int(deflateBound(&stream, uLong(message.size()))) + 16, Qt::Uninitialized);
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(message.constData()));
        stream.avail_in = uInt(message.size());
        int produced = 0;
        // A call that fills the buffer may leave output inside zlib, so it runs again with twice
        // the room: 100 bytes full of 100 grow to 200, and the next call writes from byte 100 on.
        do {
            if (produced == out.size())
                out.resize(out.size() * 2);
            stream.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
            stream.avail_out = uInt(out.size() - produced);
            if (deflate(&stream, Z_SYNC_FLUSH) == Z_STREAM_ERROR)
                return QByteArray();
            produced = out.size() - int(stream.avail_out);
        } while (stream.avail_out == 0);
        out.resize(produced);
        // RFC 7692 has the sender strip this tail and the receiver put it back. The explicit
        // length is needed because the bytes include NULs.
        if (out.endsWith(QByteArray("\x00\x00\xff\xff", 4)))
            out.chop(4);
        return out;
    }
};

tViewerSocket::tViewerSocket(mg_connection* conn, int socket, const std::atomic<bool>* stopping)
    : m_conn(conn), m_socket(socket), m_stopping(stopping)
{
    m_lastHeardMs = nowMs();
    m_lastPingMs = m_lastHeardMs;
}

// Defined here because Deflater is incomplete in the header, where unique_ptr could not delete it.
tViewerSocket::~tViewerSocket() = default;

// The key is hashed as the text it arrived in, not decoded; the 20-byte digest becomes 28 base64
// characters.
QByteArray tViewerSocket::acceptKey(const QByteArray& key)
{
    return QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1).toBase64();
}

bool tViewerSocket::handshake(bool offerCompression)
{
    const mg_request_info* info = mg_get_request_info(m_conn);
    const QByteArray key = header(info, "Sec-WebSocket-Key");
    if (!listsToken(header(info, "Upgrade"), "websocket") || !listsToken(header(info, "Connection"), "upgrade") ||
        header(info, "Sec-WebSocket-Version") != "13" || QByteArray::fromBase64(key).size() != 16) {
        mg_send_http_error(m_conn, 400, "%s", "a WebSocket handshake is expected here");
        return false;
    }
    // After the 101 the connection carries frames, so it must not be kept for another HTTP
    // request.
    mg_disable_connection_keep_alive(m_conn);
    QByteArray extension;
    if (offerCompression) {
        // The first offer of permessage-deflate, taken when it asks for
        // nothing this compressor does not do (a smaller window).
        for (const QByteArray& offer : header(info, "Sec-WebSocket-Extensions").split(',')) {
            const QList<QByteArray> parameters = offer.split(';');
            if (parameters.first().trimmed() != "permessage-deflate")
                continue;
            bool acceptable = true;
            // "client_max_window_bits" limits only what the browser sends, so it is accepted;
            // "server_max_window_bits=10" would bind this compressor, so the next offer is tried.
            for (int i = 1; i < parameters.size(); ++i)
                acceptable = acceptable && parameters[i].trimmed().startsWith("client_");
            if (!acceptable)
                continue;
            auto deflater = std::make_unique<Deflater>();
            // If zlib cannot start, the reply names no extension and messages go out uncompressed.
            if (deflater->ready) {
                m_deflater = std::move(deflater);
                extension = "Sec-WebSocket-Extensions: permessage-deflate\r\n";
            }
            break;
        }
    }
    const QByteArray reply = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                             "Sec-WebSocket-Accept: " + acceptKey(key) + "\r\n" + extension + "\r\n";
    std::lock_guard<std::mutex> hold(m_writeLock);
    if (mg_write(m_conn, reply.constData(), size_t(reply.size())) != reply.size()) {
        m_broken = true;
        return false;
    }
    return true;
}

bool tViewerSocket::sendFrame(int opcode, const QByteArray& message)
{
    // Compression keeps its context from message to message, so messages
    // are compressed in the order they are written.
    std::unique_lock<std::mutex> hold(m_writeLock, std::defer_lock);
    QByteArray payload = message;
    bool compressed = false;
    // Control frames are never compressed (RFC 7692), so they leave the compressor's context
    // alone.
    if (m_deflater && (opcode == kOpBinary || opcode == kOpText)) {
        hold.lock();
        payload = m_deflater->compress(message);
        compressed = true;
    }
    QByteArray frame;
    frame.reserve(payload.size() + 10);
    // FIN is always set, as messages go out unfragmented; RSV1 (0x40) marks a compressed one. A
    // compressed binary message starts with 0xC2, a ping with 0x89.
    frame.append(char(0x80 | (compressed ? 0x40 : 0) | opcode));
    const qint64 n = payload.size();
    if (n < 126) {
        frame.append(char(n));
    } else if (n <= 0xFFFF) {
        // Big-endian length: 300 bytes are written as 126, 0x01, 0x2C.
        frame.append(char(126));
        frame.append(char(n >> 8));
        frame.append(char(n & 0xFF));
    } else {
        frame.append(char(127));
        for (int shift = 56; shift >= 0; shift -= 8)
            frame.append(char((n >> shift) & 0xFF));
    }
    frame.append(payload);
    // A compressed message has held the lock since before compression; the others take it only
    // now.
    if (!hold.owns_lock())
        hold.lock();
    // Tested under the lock, so that no frame can follow the close frame, and a second close is
    // not sent.
    if (m_broken || m_closeSent)
        return false;
    if (opcode == kOpClose)
        m_closeSent = true;
    // A short write leaves a cut frame on the wire, after which the browser could not find the
    // next frame's start.
    if (mg_write(m_conn, frame.constData(), size_t(frame.size())) != frame.size()) {
        m_broken = true;
        return false;
    }
    return true;
}

bool tViewerSocket::sendBinary(const QByteArray& payload)
{
    return sendFrame(kOpBinary, payload);
}

bool tViewerSocket::sendText(const QByteArray& payload)
{
    return sendFrame(kOpText, payload);
}

void tViewerSocket::sendClose(int code, const QByteArray& reason)
{
    QByteArray payload;
    payload.append(char(code >> 8));
    payload.append(char(code & 0xFF));
    // A control frame holds at most 125 bytes, two of them the code.
    payload.append(reason.left(123));
    sendFrame(kOpClose, payload);
}

void tViewerSocket::end()
{
    // Set without m_writeLock: a sender blocked in mg_write holds it, and waiting for it here
    // would keep that sender from being woken.
    m_broken = true;
    PeerSocket::shutdownSending(m_socket);
}

void tViewerSocket::finish()
{
    end();
    const qint64 until = nowMs() + kDrainMs;
    char scratch[4096];
    while (nowMs() < until && !m_stopping->load()) {
        if (PeerSocket::receive(m_socket, scratch, int(sizeof scratch), kPollMs) < 0)
            break;
    }
}

bool tViewerSocket::readExactly(char* data, int length)
{
    int have = 0;
    while (have < length) {
        if (m_broken || m_stopping->load())
            return false;
        const qint64 now = nowMs();
        // Counts from the last whole frame, so a peer trickling single bytes does not extend its
        // time.
        if (now - m_lastHeardMs > kSilenceLimitMs)
            return false;
        // Runs from the last ping, so a talkative viewer is pinged too. A failed write sets
        // m_broken, which the next pass sees.
        if (now - m_lastPingMs >= kPingIntervalMs) {
            m_lastPingMs = now;
            sendFrame(kOpPing, QByteArray());
        }
        const int n = PeerSocket::receive(m_socket, data + have, length - have, kPollMs);
        if (n < 0)
            return false;
        have += n;
    }
    return true;
}

int tViewerSocket::fail(int code, const char* reason)
{
    sendClose(code, reason);
    return code;
}

int tViewerSocket::serve()
{
    int messageBytes = -1; // bytes of the fragmented message under way; -1 when none
    QByteArray message;    // its bytes, when someone listens
    char head[2];
    while (readExactly(head, 2)) {
        const unsigned char b0 = static_cast<unsigned char>(head[0]);
        const unsigned char b1 = static_cast<unsigned char>(head[1]);
        const bool fin = b0 & 0x80;
        const int opcode = b0 & 0x0F;
        const bool control = opcode & 0x08;
        // A compressed message (RSV1) only where compression was agreed; it
        // is one a viewer never needs to say, so it is dropped unread.
        if ((b0 & 0x30) || ((b0 & 0x40) && (!m_deflater || m_onMessage || control)))
            return fail(kCloseProtocolError, "reserved bits set");
        if (!(b1 & 0x80))
            return fail(kCloseProtocolError, "frames from a browser must be masked");
        if (opcode != kOpContinuation && opcode != kOpText && opcode != kOpBinary && opcode != kOpClose &&
            opcode != kOpPing && opcode != kOpPong)
            return fail(kCloseProtocolError, "unknown opcode");
        quint64 length = b1 & 0x7F;
        if (control && (!fin || length > 125))
            return fail(kCloseProtocolError, "control frames are short and never fragmented");
        // Control frames skip these two checks because they may arrive between the fragments of a
        // message.
        if (!control && opcode == kOpContinuation && messageBytes < 0)
            return fail(kCloseProtocolError, "continuation without a message");
        if (!control && opcode != kOpContinuation && messageBytes >= 0)
            return fail(kCloseProtocolError, "new message inside a fragmented one");
        if (length >= 126) {
            char extended[8];
            const int size = length == 126 ? 2 : 8;
            if (!readExactly(extended, size))
                return kCloseGoingAway;
            length = 0;
            for (int i = 0; i < size; ++i)
                length = (length << 8) | static_cast<unsigned char>(extended[i]);
        }
        const quint64 sofar = messageBytes < 0 ? 0 : quint64(messageBytes);
        // `length` is tested alone first because a huge one could wrap the sum. With 3000 bytes so
        // far, 1096 more pass and 1097 do not. Nothing is allocated before this.
        if (!control && (length > quint64(kMaxMessageBytes) || sofar + length > quint64(kMaxMessageBytes)))
            return fail(kCloseTooBig, "a viewer sends nothing this large");
        char mask[4];
        QByteArray payload(int(length), '\0');
        if (!readExactly(mask, 4) || !readExactly(payload.data(), int(length)))
            return kCloseGoingAway;
        // Each frame brings its own mask, so the index restarts at 0 even for a continuation.
        for (int i = 0; i < payload.size(); ++i)
            payload[i] = char(payload[i] ^ mask[i & 3]);
        m_lastHeardMs = nowMs();
        if (!control) {
            // An empty first fragment leaves 0, not -1, so its continuation is still accepted.
            messageBytes = fin ? -1 : int(sofar + length);
            // A viewer of the picture has nothing to say; its messages are
            // read and dropped.
            if (m_onMessage) {
                message += payload;
                if (fin) {
                    // Runs on the reading thread: until the handler returns, no frame is read and
                    // no ping is sent.
                    m_onMessage(message);
                    message.clear();
                }
            }
            continue;
        }
        if (opcode == kOpPing) {
            sendFrame(kOpPong, payload);
        } else if (opcode == kOpClose) {
            // The casts keep bytes above 0x7F from going negative where char is signed: 0x03, 0xE8
            // gives 1000.
            const int code = payload.size() >= 2
                                 ? (static_cast<unsigned char>(payload[0]) << 8) | static_cast<unsigned char>(payload[1])
                                 : kCloseNormal;
            // The reply is 1000 whatever the peer sent; the caller gets the peer's own code.
            sendClose(kCloseNormal, QByteArray());
            return code;
        }
    }
    if (m_stopping->load())
        sendClose(kCloseGoingAway, "the station is shutting down");
    return kCloseGoingAway;
}
