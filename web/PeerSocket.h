// The sockets under CivetWeb's connections, for the two things CivetWeb 1.15
// offers no hook for: refusing a peer that already holds too many
// connections before it may spend a worker on slow headers (CivetWeb tells
// a new connection's callback nothing of its peer), and reading a
// viewer's WebSocket frames with a bound (CivetWeb buffers a whole frame of
// any declared length before its handler sees a byte of it).
//
// The socket is found by its two ends among the process's descriptors. That
// is possible on POSIX systems only; elsewhere nothing is found and the
// callers fall back to what CivetWeb does by itself.
#pragma once

#include <QByteArray>
#include <QVector>

namespace PeerSocket {

constexpr int kNone = -1;

// The descriptor of the accepted connection whose peer is `remoteAddress`
// (numeric, as CivetWeb writes it) : `remotePort` and whose local port is
// `localPort`; kNone when there is none.
int find(const char* remoteAddress, int remotePort, int localPort);

// A connection accepted on a local port: its descriptor and its peer.
struct Accepted
{
    int socket = kNone;
    QByteArray address; // numeric
    int port = 0;
};
// Every connection the process holds whose local port is `localPort` (the
// listening socket itself has no peer and is not one).
QVector<Accepted> accepted(int localPort);

// Ends both directions, or only the sending one (the peer reads what was
// sent, then the end); the owner (CivetWeb) still closes the descriptor.
void shutdownBoth(int socket);
void shutdownSending(int socket);

// Reads up to `length` bytes, waiting at most `timeoutMs`. Returns the bytes
// read, 0 when the wait ran out, -1 when the peer closed or failed.
int receive(int socket, char* data, int length, int timeoutMs);

// Writes a short text straight to the socket, without waiting.
void sendNow(int socket, const QByteArray& data);

} // namespace PeerSocket
