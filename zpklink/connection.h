// zpklink/connection.h
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/types.h"
#include "zpklink/frame_transport.h"
#include "zpklink/reader.h"

// The connection object of one TCP machine: the transport all exported calls
// of that machine share, and the settings of its background reader.
struct ZpkConnection {
    ZpkConnection(const char* address, std::uint16_t port);

    char m_szAddress[16] = {};
    std::uint16_t m_nPort = 0;
    zpklink::FrameTransport m_transport;

    // Background reader settings (ms), set by control calls from any thread.
    std::atomic<DWORD> m_dwCacheAge{2000};
    std::atomic<DWORD> m_dwRequestTimeout{4000};
    std::atomic<DWORD> m_dwCycle{20};
    // The read cache and its reader; stopped before the transport goes.
    zpklink::Reader m_reader;

    int m_nLeases = 0;   // calls using the object; guarded by the machine table's lock
};

namespace zpklink {
// Closes and frees a connection object (null is allowed).
void DestroyConnection(ZpkConnection* connection);
// The caller's port plus offset, or -1 when it would leave the port range.
int OffsetPort(int port, int offset);
}  // namespace zpklink
