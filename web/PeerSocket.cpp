/*
 * Picks out connections the process already holds by the address and port of their two ends, then
 * lets callers read from them, write to them or end them by descriptor. Both lookups walk the open
 * descriptors and ask the system for the ends of each, so nothing is registered beforehand and no
 * state is kept between calls. No socket is closed here, and a descriptor found is good only while
 * its owner keeps it open.
 */
#include "web/PeerSocket.h"

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <QDir>
#include <QStringList>
#include <QVector>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace PeerSocket {

#ifdef Q_OS_UNIX

namespace {

// The numeric address and port of one end of `socket`.
bool endOf(int socket, bool peer, QByteArray* address, int* port)
{
    sockaddr_storage storage;
    std::memset(&storage, 0, sizeof storage);
    socklen_t length = sizeof storage;
    auto* any = reinterpret_cast<sockaddr*>(&storage);
    // This call is also the filter for the descriptor walk: it fails for plain files, closed
    // numbers and, when the peer is asked for, a listening socket. The outputs are then left
    // untouched.
    if ((peer ? getpeername(socket, any, &length) : getsockname(socket, any, &length)) != 0)
        return false;
    char text[INET6_ADDRSTRLEN + 1] = {0};
    if (storage.ss_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(&storage);
        inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
        *port = ntohs(v4->sin_port);
    } else if (storage.ss_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&storage);
        inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
        *port = ntohs(v6->sin6_port);
    } else {
        return false;
    }
    *address = QByteArray(text);
    return true;
}

QVector<int> openDescriptors()
{
    QVector<int> found;
    // The entries are links whose targets, such as "socket:[123]", are no real paths; QDir lists
    // such links only with the System flag.
    const QStringList names = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System);
    if (!names.isEmpty()) {
        for (const QString& name : names) {
            bool ok = false;
            const int fd = name.toInt(&ok);
            if (ok)
                found.append(fd);
        }
        return found;
    }
    // Without /proc each possible number is tried, capped because the descriptor limit can be
    // huge. Unused numbers drop out in endOf.
    const long limit = qMin(sysconf(_SC_OPEN_MAX), 65536L);
    for (int fd = 0; fd < limit; ++fd)
        found.append(fd);
    return found;
}

} // namespace

int find(const char* remoteAddress, int remotePort, int localPort)
{
    const QByteArray wanted(remoteAddress);
    for (const int fd : openDescriptors()) {
        QByteArray address;
        int port = 0;
        // Addresses are compared as text, so the caller's must be spelled as inet_ntop spells it.
        if (!endOf(fd, true, &address, &port) || port != remotePort || address != wanted)
            continue;
        if (endOf(fd, false, &address, &port) && port == localPort)
            return fd;
    }
    return kNone;
}

QVector<Accepted> accepted(int localPort)
{
    QVector<Accepted> found;
    for (const int fd : openDescriptors()) {
        Accepted connection;
        int port = 0;
        QByteArray local;
        if (!endOf(fd, false, &local, &port) || port != localPort)
            continue;
        if (!endOf(fd, true, &connection.address, &connection.port))
            continue;
        connection.socket = fd;
        found.append(connection);
    }
    return found;
}

void shutdownBoth(int socket)
{
    if (socket != kNone)
        ::shutdown(socket, SHUT_RDWR);
}

void shutdownSending(int socket)
{
    if (socket != kNone)
        ::shutdown(socket, SHUT_WR);
}

int receive(int socket, char* data, int length, int timeoutMs)
{
    // An interrupted wait counts as one that ran out, so the caller simply asks again. A hang-up
    // also ends the wait, and recv then reports it.
    pollfd pfd{socket, POLLIN, 0};
    const int ready = ::poll(&pfd, 1, timeoutMs);
    if (ready == 0 || (ready < 0 && errno == EINTR))
        return 0;
    if (ready < 0)
        return -1;
    const ssize_t n = ::recv(socket, data, size_t(length), 0);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return 0;
    // recv gives 0 at the peer's orderly end, which becomes -1 because 0 already means "nothing
    // yet". The length must therefore be above 0.
    return n > 0 ? int(n) : -1;
}

void sendNow(int socket, const QByteArray& data)
{
    if (socket != kNone)
    {
#ifdef MSG_NOSIGNAL
        // With a full send buffer the text is cut short or lost rather than holding up the caller.
        // MSG_NOSIGNAL keeps a peer that has gone from raising SIGPIPE, which by default ends the
        // process.
        const int flags = MSG_DONTWAIT | MSG_NOSIGNAL;
#else
        const int flags = MSG_DONTWAIT;
#endif
        (void)::send(socket, data.constData(), size_t(data.size()), flags);
    }
}

#else

int find(const char*, int, int)
{
    return kNone;
}

QVector<Accepted> accepted(int)
{
    return {};
}

void shutdownBoth(int) {}

void shutdownSending(int) {}

int receive(int, char*, int, int)
{
    return -1;
}

void sendNow(int, const QByteArray&) {}

#endif

} // namespace PeerSocket
