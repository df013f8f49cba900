// zpklink/exchange.h
#pragma once
#include <cstddef>
#include <functional>

#include "zpklink/frame.h"
#include "zpklink/zpklink.h"

// The pattern every blocking export follows: lock the machine, send one
// request (through the caller's channel, or the machine's TCP connection) and
// read the reply; the lock is released on every path.
namespace zpklink {

// Fills the cleared request area; a non-zero result is returned before anything is sent.
using FillRequest = std::function<int(frame::Frame& request)>;
// Reads the reply's payload (only the first size bytes hold the reply); the result is the call's.
using ReadReply = std::function<int(const frame::Frame& reply, std::size_t size)>;

struct CallCodes {
    int not_found;   // the address word's machine is not configured
    int not_tcp;     // it is configured, but not as a TCP machine
};

// One request of reply_size bytes at most over the caller's channel.
int ChannelExchange(ZpkChannel* channel, const frame::Frame& request, frame::Frame& reply,
                    std::size_t reply_size);

// The whole call; a negative reply status is returned as it is, unless
// accept_status says it counts as success.
int CallMachine(ZpkChannel* channel, unsigned address, const CallCodes& codes, std::size_t reply_size,
                const FillRequest& fill, const ReadReply& read, int accept_status = 0);

}  // namespace zpklink
