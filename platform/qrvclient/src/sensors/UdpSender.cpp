/*
 * Opens one IPv4 UDP socket and sends strings through it to a fixed destination. A failed set-up
 * leaves the socket at kNoSocket, which Valid and Send test.
 */
#include "UdpSender.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <cstring>

namespace QRVSim {

tUdpSender::tUdpSender(const std::string& host, uint16_t port)
{
#ifdef _WIN32
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
        return;
#endif
    in_addr address{};
    // Only a numeric IPv4 address parses; a host name is not looked up and leaves the sender
    // without a socket.
    if (inet_pton(AF_INET, host.c_str(), &address) != 1)
        return;
    m_address = address.s_addr;
    m_port = htons(port);
    m_socket = static_cast<tSocket>(socket(AF_INET, SOCK_DGRAM, 0));
}

tUdpSender::~tUdpSender()
{
    if (m_socket == kNoSocket)
        return;
#ifdef _WIN32
    closesocket(m_socket);
    WSACleanup();
#else
    close(m_socket);
#endif
}

bool tUdpSender::Send(const std::string& datagram)
{
    if (m_socket == kNoSocket)
        return false;
    // Address and port were put in network order by the constructor, so they are copied
    // unconverted.
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = m_port;
    to.sin_addr.s_addr = m_address;
    const auto sent = sendto(m_socket, datagram.data(), static_cast<int>(datagram.size()), 0,
                             reinterpret_cast<const sockaddr*>(&to), sizeof to);
    return sent >= 0 && static_cast<std::size_t>(sent) == datagram.size();
}

} // namespace QRVSim
