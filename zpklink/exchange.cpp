// zpklink/exchange.cpp
#include "zpklink/exchange.h"

#include <cstring>
#include <vector>

#include "zpklink/connection.h"
#include "zpklink/last_error.h"
#include "zpklink/machine_lock.h"
#include "zpklink/machine_table.h"
#include "zpklink/result_codes.h"

namespace zpklink {
namespace {

// The caller's channel carries the frames behind a prefix of its own.
constexpr std::size_t kChannelPrefix = 6;
constexpr int kChannelControlCode = 14;
constexpr int kChannelControlValue = 3;

int ReplyResult(const frame::Frame& reply, std::size_t size, const ReadReply& read, int accept_status) {
    const std::int32_t status = reply.Status();
    if (status < 0 && (accept_status == 0 || status != accept_status)) return status;
    return read(reply, size);
}

}  // namespace

int ChannelExchange(ZpkChannel* channel, const frame::Frame& request, frame::Frame& reply,
                    std::size_t reply_size) {
    if (channel == nullptr) return code::kChannelNull;
    const std::size_t n = request.WireSize();
    std::vector<std::uint8_t> out(kChannelPrefix + n, 0);
    std::memcpy(out.data() + kChannelPrefix, request.bytes().data(), n);
    std::vector<std::uint8_t> in(kChannelPrefix + reply_size, 0);
    int error = 0;
    if (channel->ops->control(channel, kChannelControlCode, kChannelControlValue, &error) != 0) {
        last_error::Store(error);
        return code::kChannelFailed;
    }
    int info = 0;
    if (channel->ops->transact(channel, static_cast<int>(out.size()), out.data(), static_cast<int>(in.size()),
                               &info, in.data(), &error) != 0) {
        last_error::Store(error);
        return code::kChannelFailed;
    }
    reply.PutBytes(0, in.data() + kChannelPrefix, reply_size);
    return code::kOk;
}

int CallMachine(ZpkChannel* channel, unsigned address, const CallCodes& codes, std::size_t reply_size,
                const FillRequest& fill, const ReadReply& read, int accept_status) {
    const MachineLock lock(static_cast<int>(address >> 24));
    if (lock.Result() != code::kOk) return lock.Result();

    if (channel != nullptr) {
        std::vector<std::uint8_t> request_area(frame::kRequestArea, 0);
        std::vector<std::uint8_t> reply_area(frame::kReplyArea, 0);
        frame::Frame request(request_area);
        frame::Frame reply(reply_area);
        if (const int rc = fill(request); rc != code::kOk) return rc;
        if (const int rc = ChannelExchange(channel, request, reply, reply_size); rc != code::kOk) return rc;
        return ReplyResult(reply, reply_size, read, accept_status);
    }

    MachineTable& table = MachineTable::Instance();
    const MachineInfo info = table.InfoByAddress(address);
    if (info.index < 0) return codes.not_found;
    if (info.kind != ZPK_KIND_TCP) return codes.not_tcp;
    const ConnectionLease lease = table.Lease(info.index);
    if (!lease) return code::kNoConnection;
    FrameTransport& transport = lease.get()->m_transport;
    transport.ClearAreas();
    frame::Frame request = transport.Request();
    if (const int rc = fill(request); rc != code::kOk) return rc;
    if (const int rc = transport.Exchange(); rc != code::kOk) return rc;
    return ReplyResult(transport.Reply(), transport.ReplySize(), read, accept_status);
}

}  // namespace zpklink
