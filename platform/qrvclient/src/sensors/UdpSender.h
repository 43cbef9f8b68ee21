// Sends datagrams to one UDP port of one IPv4 address: how a ship's sensors
// reach a multiplexer or gpsd. Winsock on Windows, BSD sockets elsewhere.
#pragma once

#include <cstdint>
#include <string>

namespace QRVSim {

class tUdpSender
{
public:
    tUdpSender(const std::string& host, uint16_t port);
    ~tUdpSender();
    tUdpSender(const tUdpSender&) = delete;
    tUdpSender& operator=(const tUdpSender&) = delete;

    bool Valid() const { return m_socket != kNoSocket; }
    // False when the datagram could not be handed to the network (nobody
    // listening is not an error of UDP's).
    bool Send(const std::string& datagram);

private:
#ifdef _WIN32
    using tSocket = uintptr_t;
    static constexpr tSocket kNoSocket = ~tSocket(0);
#else
    using tSocket = int;
    static constexpr tSocket kNoSocket = -1;
#endif
    tSocket m_socket = kNoSocket;
    uint32_t m_address = 0; // network order
    uint16_t m_port = 0;    // network order
};

} // namespace QRVSim
