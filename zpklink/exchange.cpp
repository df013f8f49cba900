// zpklink/exchange.cpp
#include "zpklink/exchange.h"

#include <cstring>
#include <vector>

#include "zpklink/connection.h"
#include "zpklink/last_error.h"
#include "zpklink/machine_lock.h"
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

Link::Link(ZpkChannel* channel)
    : m_channel(channel), m_request(frame::kRequestArea, 0), m_reply(frame::kReplyArea, 0) {}

bool Link::OpenEntry(int index) {
    m_lease = MachineTable::Instance().Lease(index);
    m_connection = m_lease.get();
    return m_connection != nullptr;
}

bool Link::OpenAddress(unsigned address, MachineInfo* info) {
    m_lease = MachineTable::Instance().LeaseByAddress(address, info);
    m_connection = m_lease.get();
    return m_connection != nullptr;
}

int Link::Attach(ZpkChannel* channel, int machine, int not_tcp) {
    if (channel != nullptr) {
        m_channel = channel;
        m_request.assign(frame::kRequestArea, 0);
        m_reply.assign(frame::kReplyArea, 0);
        return code::kOk;
    }
    MachineTable& table = MachineTable::Instance();
    const int index = table.FindByMachine(machine);
    if (index <= 0 || table.Entry(index).m_nKind != ZPK_KIND_TCP) return not_tcp;
    return OpenEntry(index) ? code::kOk : code::kNoConnection;
}

frame::Frame Link::Request() {
    if (m_channel != nullptr) {
        std::fill(m_request.begin(), m_request.end(), 0);
        std::fill(m_reply.begin(), m_reply.end(), 0);
        m_nReplySize = 0;
        return frame::Frame(m_request);
    }
    m_connection->m_transport.ClearReply();
    return m_connection->m_transport.Request();
}

int Link::Exchange(std::size_t reply_size) {
    if (m_channel != nullptr) {
        frame::Frame reply(m_reply);
        const int rc = ChannelExchange(m_channel, frame::Frame(m_request), reply, reply_size);
        m_nReplySize = rc == code::kOk ? reply_size : 0;
        return rc;
    }
    return m_connection->m_transport.Exchange();
}

frame::Frame Link::Reply() {
    if (m_channel != nullptr) return frame::Frame(m_reply);
    return m_connection->m_transport.Reply();
}

std::size_t Link::ReplySize() const {
    if (m_channel != nullptr) return m_nReplySize;
    return m_connection->m_transport.ReplySize();
}

namespace {

int Call(ZpkChannel* channel, unsigned address, const CallCodes& codes, std::size_t reply_size,
         const FillRequest& fill, const ReadReply& read, int accept_status) {
    Link link(channel);
    if (channel == nullptr) {
        MachineInfo info;
        const bool open = link.OpenAddress(address, &info);
        if (info.index < 0) return codes.not_found;
        if (info.kind != ZPK_KIND_TCP) return codes.not_tcp;
        if (!open) return code::kNoConnection;
        if (codes.changes) link.Connection()->m_reader.Invalidate();
    }
    return CallOnLink(link, reply_size, fill, read, accept_status);
}

}  // namespace

int CallOnLink(Link& link, std::size_t reply_size, const FillRequest& fill, const ReadReply& read, int accept_status) {
    frame::Frame request = link.Request();
    if (const int rc = fill(request); rc != code::kOk) return rc;
    if (const int rc = link.Exchange(reply_size); rc != code::kOk) return rc;
    return ReplyResult(link.Reply(), link.ReplySize(), read, accept_status);
}

int CallMachine(ZpkChannel* channel, unsigned address, const CallCodes& codes, std::size_t reply_size,
                const FillRequest& fill, const ReadReply& read, int accept_status) {
    const MachineLock lock(MachineOf(address));
    if (lock.Result() != code::kOk) return lock.Result();
    return Call(channel, address, codes, reply_size, fill, read, accept_status);
}

int CallMachineUnlocked(unsigned address, const CallCodes& codes, const FillRequest& fill, const ReadReply& read) {
    return Call(nullptr, address, codes, frame::kReplyArea, fill, read, 0);
}

}  // namespace zpklink
