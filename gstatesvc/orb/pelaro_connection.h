// gstatesvc/orb/pelaro_connection.h
#pragma once
#include "gstatesvc/orb/export.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

class PelaroBuffer;
class PelaroEnv;
namespace pelaro {
class PartialBudget;
}

// Bounds on one received message: its announced size, checked on the header
// before anything is allocated, and the time it may take to arrive whole once
// it has started.
struct PelaroReadLimits {
    std::size_t m_nMaxMessageSize = 2u * 1024u * 1024u;
    int m_nMessageDeadlineMs = 10000;
    int m_nCancelFd = -1;   // readable: give up at once (shutdown)
    // Shared by the connections of a server: what their partial messages may
    // hold together (none: only the size above bounds them).
    pelaro::PartialBudget* m_pBudget = nullptr;
};

// What one receive step of a server connection came to.
enum class PelaroReceive {
    kMore,       // everything available has been taken; more is to come
    kPaused,     // enough whole messages wait: read no more until they are handled
    kClosed,     // the peer closed its side (messages already whole stay pending)
    kFailed,     // a receive error or a header that is refused (exception in env)
};

// One socket of the server: a listening socket or an accepted connection.
// The network loop receives an accepted connection's bytes without blocking
// and assembles whole messages here; a worker takes them one at a time, so a
// slow sender costs its own connection and never a worker.
class GSTATEORB_API PelaroConnection {
public:
    using Clock = std::chrono::steady_clock;
    // Whole messages that may wait for a worker before reading stops.
    static constexpr std::size_t kMaxPending = 8;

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

    // The network loop's step: takes what the socket has without waiting and
    // appends every message that is now whole to the pending ones. staging
    // is the loop's scratch block.
    PelaroReceive Receive(std::uint8_t* staging, std::size_t staging_size, const PelaroReadLimits& limits,
                          PelaroEnv& env);
    // The next whole message, or nullptr when none waits (under m_lock).
    std::unique_ptr<PelaroBuffer> TakePending();
    // True while part of a message has arrived and the rest has not.
    bool InsideMessage() const { return m_nReceived > 0; }
    // True once the peer has sent one whole message: a client, not a stranger.
    bool SentWholeMessage() const { return m_bSentWhole; }
    Clock::time_point MessageStart() const { return m_messageStart; }
    // Drops the partial message and the room it took (its budget share is
    // the caller's to settle); by whoever owns the connection's reading.
    void DropPartial();

    int m_nSocket = -1;            // -1 once closed
    std::string m_sPeerAddress;
    bool m_bListening = false;
    int m_nBusy = 0;               // messages queued or being handled
    bool m_bCloseWanted = false;   // set by a worker; the loop closes the socket
    bool m_bPeerClosed = false;    // the peer is gone: close once the pending messages are answered
    bool m_bReadPaused = false;    // set by the loop while kMaxPending messages wait
    bool m_bSignalled = false;     // bytes came while a worker held it: that worker reads them
    std::deque<std::unique_ptr<PelaroBuffer>> m_pending;
    std::mutex m_lock;             // guards the fields above from m_nBusy on
    // Last byte in. The connection's bytes are read by the loop while no
    // worker holds it and by its worker while one does (as are the assembly
    // fields below); the hand-over is under m_lock.
    Clock::time_point m_lastActivity = Clock::now();
    bool m_bRemoved = false;       // closed by the loop, freed at the end of its pass (loop only)
    // Its slot among the connections the workers hold, -1 when not held
    // (by the worker that has it claimed).
    std::int64_t m_nHeldSlot = -1;

private:
    // Takes n bytes from data into the message being assembled; false with
    // the exception in env when its header is refused.
    bool Assemble(const std::uint8_t*& data, std::size_t& n, const PelaroReadLimits& limits, PelaroEnv& env);

    std::unique_ptr<PelaroBuffer> m_pInbound;   // the message being assembled (loop only)
    std::size_t m_nReceived = 0;                // its bytes so far
    std::size_t m_nExpected = 0;                // its whole size once the header is in
    bool m_bSentWhole = false;
    Clock::time_point m_messageStart;
    pelaro::PartialBudget* m_pBudget = nullptr;   // where the partial message's room is counted
};
