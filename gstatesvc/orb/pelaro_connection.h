// gstatesvc/orb/pelaro_connection.h
#pragma once
#include "gstatesvc/orb/export.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

class PelaroBuffer;
class PelaroEnv;

// Bounds on one received message: its announced size, checked on the header
// before anything is allocated, and the time it may take to arrive whole once
// it has started.
struct PelaroReadLimits {
    std::size_t m_nMaxMessageSize = 2u * 1024u * 1024u;
    int m_nMessageDeadlineMs = 10000;
    int m_nCancelFd = -1;   // readable: give up at once (shutdown)
};

// One socket of the server: a listening socket or an accepted connection.
class GSTATEORB_API PelaroConnection {
public:
    PelaroConnection(int socket, std::string peer_address, bool listening);
    ~PelaroConnection();
    PelaroConnection(const PelaroConnection&) = delete;
    PelaroConnection& operator=(const PelaroConnection&) = delete;

    // The message type, or 6 when no message could be read (the exception
    // is then in env) or the peer sent MessageError.
    static int ReadMessage(int socket, PelaroBuffer& buffer, PelaroEnv& env, const PelaroReadLimits& limits);
    // Checks the 12 header bytes at the buffer's start, sets its byte order
    // and makes room for the body; false with the exception in env.
    static bool CheckHeader(PelaroBuffer& buffer, PelaroEnv& env, const PelaroReadLimits& limits);
    // Sends the fixed MessageError message.
    static bool SendMessageError(int socket, int timeout_ms, int cancel_fd);

    void Close();

    int m_nSocket = -1;            // -1 once closed
    std::string m_sPeerAddress;
    bool m_bListening = false;
    int m_nBusy = 0;               // messages queued or being handled
    bool m_bCloseWanted = false;   // set by a worker; the loop closes the socket
    std::mutex m_lock;             // guards m_nBusy and m_bCloseWanted
};
