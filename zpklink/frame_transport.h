// zpklink/frame_transport.h
#pragma once
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>

#include "platform/clock.h"
#include "platform/types.h"
#include "zpklink/frame.h"

// One TCP link to an NC, carrying one request and its reply at a time. The
// socket never blocks: TransactStep makes one connect attempt, one send or one
// pass of receives and returns, so a caller can interleave steps with other
// work or repeat them until the reply is complete.
namespace zpklink {

constexpr int kStepDone = 0;
constexpr int kStepBusy = 1;
constexpr DWORD kDefaultTimeout = 5000;   // ms
constexpr DWORD kIdleClose = 15000;       // ms without a step closes the link
constexpr std::size_t kMinReply = frame::kHeaderSize;
// A rest of a reply shorter than this is received together with what follows.
constexpr std::size_t kReceiveChunk = 4096;

class FrameTransport {
public:
    enum State { NoSocket = 0, Connecting = 1, Connected = 2, Receiving = 3 };

    FrameTransport(const char* address, std::uint16_t port);
    ~FrameTransport();
    FrameTransport(const FrameTransport&) = delete;
    FrameTransport& operator=(const FrameTransport&) = delete;

    // One step of the exchange of the request in the request area: 0 when the
    // reply is complete, 1 while under way, or a negative transport code.
    int TransactStep();
    // Shuts the socket down (sending side first, then a drain) and closes it.
    void Close();
    // Steps the exchange of the filled request until it ends; a transport
    // failure becomes kLockOrTransport. The reply's status is not looked at.
    int Exchange();

    // The request area. A request is built from Frame::Begin, which clears
    // the whole area first.
    frame::Frame Request() { return frame::Frame(m_request); }
    // The reply area is written only by the transport (its receives and
    // ClearReplyStatus); callers read it.
    frame::Frame Reply() { return frame::Frame(m_reply); }
    // Bytes of the last complete reply (at most its length word plus 2).
    std::size_t ReplySize() const { return m_nReplySize; }
    // Zeroes the reply area before a request. Only the part that was written
    // since the last clearing is cleared again: the rest is still zero.
    void ClearReply();
    // Sets the reply's status word to 0, so that a step's caller never reads
    // the status of an earlier reply as that of the reply under way.
    void ClearReplyStatus();

    DWORD Timeout() const { return m_dwTimeout; }
    void SetTimeout(DWORD milliseconds) { m_dwTimeout = milliseconds; }
    int GetState() const { return m_nState; }
    // Connections made so far: a change tells a caller that the peer now
    // talks to a new connection, which knows nothing of the old one's session.
    std::uint32_t Connects() const { return m_nConnects; }

    // Reply header words of offsets 8, 12, 14, 16, 18 and 20 of the last reply.
    std::int16_t m_nHeader[6] = {-1, 0, 0, 0, 0, 0};
    int m_bHeaderValid = 0;

private:
    // True when the peer has closed or reset the connected socket while it
    // was idle: a request sent there would never be answered.
    bool PeerHasClosed() const;
    // Makes the connected socket's receives wait at most kReceiveWait; false
    // when it stays non-blocking.
    bool TimeReceives();
    int StepConnect();
    // start: the step's tick, from which a send that would block may wait
    // for the time-out.
    int StepSend(DWORD start);
    // step_start: the step's time on the clock, from which its waits for
    // data are counted.
    int StepReceive(platform::clock::Clock& clock, platform::clock::TimePoint step_start);
    // Hands the bytes a receive took beyond the last reply to the reader.
    frame::Reader::State TakeBuffered();
    int Wait(int busy_result, int timeout_code);
    // step_tick: the tick of the step that completed the reply.
    void Complete(DWORD step_tick);
    int Finish(int result);
    // Notes that the reader's received bytes now reach as far as they do.
    void NoteReceived();

    int m_nState = NoSocket;
    int m_socket = -1;
    int m_nConnectRetry = 0;
    std::uint32_t m_nConnects = 0;
    char m_szAddress[16] = {};
    std::uint16_t m_nPort = 0;
    DWORD m_dwWaitStart = 0;
    DWORD m_dwLastActivity = 0;
    std::atomic<DWORD> m_dwTimeout{kDefaultTimeout};   // changed by control calls from any thread
    // Real time the wait for the peer began: the connect's start or the request's sending.
    std::chrono::steady_clock::time_point m_realWaitFrom;
    int m_nResends = 0;           // reconnects of the current request after a reset
    std::size_t m_nReplySize = 0;
    std::uint8_t m_request[frame::kRequestArea] = {};
    std::uint8_t m_reply[frame::kReplyArea] = {};
    // Bytes at the start of the reply area that may be non-zero: everything
    // beyond has stayed zero since the area was last cleared.
    std::size_t m_nReplyWritten = 0;
    frame::Reader m_reader;
    // What the socket gave beyond the reply being read is the start of what
    // the peer sent next; it is read from here before the socket, as it would
    // have been read from the socket, and goes with the connection.
    std::uint8_t m_buffered[kReceiveChunk] = {};
    std::size_t m_nBufferedBegin = 0;
    std::size_t m_nBufferedEnd = 0;
    bool m_bTimedReceive = false;  // the connected socket blocks, its receives ending after kReceiveWait
};

}  // namespace zpklink
