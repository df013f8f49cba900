// zpklink/connection.cpp
#include "zpklink/connection.h"

#include <cstring>

// Builds and frees the connection object of one machine, and works out neighbouring port numbers.
ZpkConnection::ZpkConnection(const char* address, std::uint16_t port)
    : m_nPort(port), m_transport(address, port) {
    std::strncpy(m_szAddress, address, sizeof m_szAddress - 1);
}

namespace zpklink {

void DestroyConnection(ZpkConnection* connection) {
    delete connection;   // the transport closes its socket
}

int OffsetPort(int port, int offset) {
    // Comparing with 65535 - offset avoids overflow: offset 2 accepts 65533 and refuses 65534.
    if (port < 0 || port > 65535 - offset) return -1;
    return port + offset;
}

}  // namespace zpklink
