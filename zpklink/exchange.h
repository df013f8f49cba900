// zpklink/exchange.h
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "zpklink/frame.h"
#include "zpklink/machine_table.h"
#include "zpklink/zpklink.h"

// The pattern every blocking export follows: lock the machine, send one
// request (through the caller's channel, or the machine's TCP connection) and
// read the reply; the lock is released on every path.
namespace zpklink {

// Builds the request from Frame::Begin (which clears the request area); a
// non-zero result is returned before anything is sent.
using FillRequest = std::function<int(frame::Frame& request)>;
// Reads the reply's payload (only the first size bytes hold the reply); the result is the call's.
using ReadReply = std::function<int(const frame::Frame& reply, std::size_t size)>;

struct CallCodes {
    int not_found;         // the address word's machine is not configured
    int not_tcp;           // it is configured, but not as a TCP machine
    bool changes = false;  // the command changes NC data: cached values wait for the next poll
};

// One request of reply_size bytes at most over the caller's channel.
int ChannelExchange(ZpkChannel* channel, const frame::Frame& request, frame::Frame& reply,
                    std::size_t reply_size);

// The road of one call to its machine: the caller's channel, a connection of
// TcpOpen, or the machine's own TCP connection (lent by the table for as long
// as the link lives). The caller holds the machine's lock.
class Link {
public:
    Link() = default;
    explicit Link(ZpkChannel* channel);
    explicit Link(ZpkConnection* connection) : m_connection(connection) {}
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    // The TCP connection of a table entry, created on first use; false when it
    // cannot be had (not TCP, or no memory).
    bool OpenEntry(int index);
    // The machine of an address word, described in *info, and its TCP
    // connection, created on first use, when it is a TCP machine; false when
    // there is no connection (see info for why).
    bool OpenAddress(unsigned address, MachineInfo* info);
    // The road to a machine by number: the caller's channel when there is one,
    // else the machine's TCP connection. 0, not_tcp for a machine that is not
    // a configured TCP machine, or kNoConnection.
    int Attach(ZpkChannel* channel, int machine, int not_tcp);

    bool HasChannel() const { return m_channel != nullptr; }
    ZpkConnection* Connection() const { return m_connection; }

    // The request area, with the reply area cleared; a request is built from
    // Frame::Begin, which clears the request area.
    frame::Frame Request();
    // Sends the request and collects its reply: 0, or the transport's failure
    // (kLockOrTransport, or the channel's codes).
    int Exchange(std::size_t reply_size = frame::kReplyArea);
    frame::Frame Reply();
    std::size_t ReplySize() const;

private:
    ZpkChannel* m_channel = nullptr;
    ZpkConnection* m_connection = nullptr;
    ConnectionLease m_lease;
    std::vector<std::uint8_t> m_request;
    std::vector<std::uint8_t> m_reply;
    std::size_t m_nReplySize = 0;
};

// The whole call; a negative reply status is returned as it is, unless
// accept_status says it counts as success.
int CallMachine(ZpkChannel* channel, unsigned address, const CallCodes& codes, std::size_t reply_size,
                const FillRequest& fill, const ReadReply& read, int accept_status = 0);
// One request and its reply over a link the caller has made (and locked for).
int CallOnLink(Link& link, std::size_t reply_size, const FillRequest& fill, const ReadReply& read, int accept_status = 0);
// The same over the machine's own connection, without taking the machine's lock.
int CallMachineUnlocked(unsigned address, const CallCodes& codes, const FillRequest& fill, const ReadReply& read);

// Bits of the address word.
inline int SystemOf(unsigned address) { return static_cast<int>((address >> 8) & 0xFF); }
inline int AxisOf(unsigned address) { return static_cast<int>(address & 0xFF); }
inline int SelectorOf(unsigned address) { return static_cast<int>((address >> 16) & 0xFF); }
inline int MachineOf(unsigned address) { return static_cast<int>(address >> 24); }

}  // namespace zpklink
