// The broker's client side against arbitrary peers. The first byte chooses:
//   0: the rest is an object reference as it comes in a message (CDR; its
//      first byte picks the byte order, as an encapsulation's does);
//   1: the rest is a stringified reference ("IOR:...");
//   otherwise: a loopback peer answers one two-way request with the rest,
//      then closes. In it "RQID" stands for the request's id little-endian and
//      "DIQR" big-endian, so replies can match the call. The client reads the
//      reply as a stub does; a forward is taken but not followed, so nothing
//      leaves this machine.
#include "gstatesvc/orb/pelaro_buffer.h"
#include "gstatesvc/orb/pelaro_client.h"
#include "gstatesvc/orb/pelaro_connection.h"
#include "gstatesvc/orb/pelaro_env.h"
#include "gstatesvc/orb/pelaro_exception.h"
#include "gstatesvc/orb/pelaro_object_ref.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kPeerDeadlineMs = 2000;

void put_id(std::vector<std::uint8_t>& bytes, const char* marker, std::uint32_t id, bool big_endian) {
    for (std::size_t i = 0; i + 4 <= bytes.size(); ++i) {
        if (std::memcmp(&bytes[i], marker, 4) != 0) continue;
        for (int b = 0; b < 4; ++b) {
            const int shift = 8 * (big_endian ? 3 - b : b);
            bytes[i + static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(id >> shift);
        }
    }
}

// A peer on 127.0.0.1 that answers the first request of each connection with
// the current input and closes.
class Peer {
public:
    Peer() {
        m_nListener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_nListener, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(m_nListener, 16);
        socklen_t len = sizeof addr;
        ::getsockname(m_nListener, reinterpret_cast<sockaddr*>(&addr), &len);
        m_nPort = ntohs(addr.sin_port);
        std::thread([this] { Serve(); }).detach();
    }
    std::uint16_t Port() const { return m_nPort; }
    void SetAnswer(const std::uint8_t* data, std::size_t size) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_answer.assign(data, data + size);
    }

private:
    void Serve() {
        for (;;) {
            const int fd = ::accept4(m_nListener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            PelaroBuffer request;
            PelaroEnv env;
            PelaroReadLimits limits;
            limits.m_nMessageDeadlineMs = kPeerDeadlineMs;
            if (PelaroConnection::ReadMessage(fd, request, env, limits) == GIOP_Request) {
                std::uint32_t contexts = 1;
                std::uint32_t id = 0;
                request.ReadULong(contexts);
                request.ReadULong(id);
                std::vector<std::uint8_t> answer;
                {
                    std::lock_guard<std::mutex> lock(m_lock);
                    answer = m_answer;
                }
                put_id(answer, "RQID", id, false);
                put_id(answer, "DIQR", id, true);
                pelaro::net::send_all(fd, answer.data(), answer.size(),
                                      pelaro::net::Deadline::after_ms(kPeerDeadlineMs), -1);
            }
            ::shutdown(fd, SHUT_WR);
            ::close(fd);
        }
    }

    int m_nListener = -1;
    std::uint16_t m_nPort = 0;
    std::mutex m_lock;
    std::vector<std::uint8_t> m_answer;
};

void read_reference(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return;
    PelaroBuffer buffer(data, size);
    buffer.SetSwapped(data[0] == 0);
    buffer.SetPosition(1);
    PelaroEnv env;
    PelaroObjectRef ref;
    if (ref.Read(buffer, env) && !ref.IsNil()) {
        std::string text;
        pelaro::object_to_string(ref, text, env);   // what was read can be written again
    }
}

void read_stringified(const std::uint8_t* data, std::size_t size) {
    PelaroEnv env;
    PelaroObjectRef ref;
    pelaro::string_to_object(std::string(reinterpret_cast<const char*>(data), size), ref, env);
}

void call(Peer& peer, const std::uint8_t* data, std::size_t size) {
    peer.SetAnswer(data, size);
    PelaroObjectRef target("IDL:ncModal:1.0", "127.0.0.1", peer.Port(), pelaro::slot_key(1));
    PelaroEnv env;   // no reply time-out: the peer's close ends every wait
    {
        PelaroRequest request(target, "modalGetConfig", true);
        if (PelaroBuffer* args = request.Begin(env)) {
            args->WriteLong(5);
            args->WriteLong(0);
            args->WriteShort(3);
            PelaroBuffer& reply = request.Reply();
            std::string id;
            std::int32_t value = 0;
            std::uint32_t code = 0;
            switch (PelaroClient::Invoke(request, env)) {
            case kInvokeNoException:
                for (int i = 0; i < 3; ++i) reply.ReadLong(value);
                break;
            case kInvokeUserException:
                reply.ReadString(id);
                reply.ReadULong(code);
                break;
            case kInvokeSystemException:
                if (!env.HasException() && reply.ReadString(id)) {
                    PelaroRaiseSystemException(reply, id.c_str(), env);
                }
                break;
            default:
                break;   // forwarded: target now names wherever the reply said
            }
        }
    }
    PelaroClient::CloseAll();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Peer peer;
    if (size == 0 || size > 65536) return 0;
    switch (data[0]) {
    case 0: read_reference(data + 1, size - 1); break;
    case 1: read_stringified(data + 1, size - 1); break;
    default: call(peer, data + 1, size - 1); break;
    }
    return 0;
}
