// Feeds arbitrary bytes to the server as one connection's stream: header
// check, message read and dispatch, down to a servant reading arguments.
#include "gstatesvc/orb/pelaro_adapter.h"
#include "gstatesvc/orb/pelaro_buffer.h"
#include "gstatesvc/orb/pelaro_env.h"
#include "gstatesvc/orb/pelaro_server.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// Reads a string, a struct sequence and an octet sequence, as the modal
// operations do, and answers with a long.
class ReadingServant : public PelaroServant {
public:
    void Dispatch(const std::string& operation, PelaroBuffer& request, PelaroBuffer* reply, PelaroEnv& env) override {
        std::string name;
        std::uint32_t count = 0;
        std::vector<std::uint8_t> data;
        request.ReadString(name);
        // 24 is the encoded size of one element: a long (4), a short (2), 2 bytes of padding to
        // realign, then four longs (16).
        if (request.ReadSequenceLength(count, 24)) {
            // Testing ReadFailed on each pass ends the loop soon after the data runs out, however
            // large the announced count.
            for (std::uint32_t i = 0; i < count && !request.ReadFailed(); ++i) {
                std::int32_t v = 0;
                std::int16_t s = 0;
                request.ReadLong(v);
                request.ReadShort(s);
                request.ReadLong(v);
                request.ReadLong(v);
                request.ReadLong(v);
                request.ReadLong(v);
            }
        }
        request.ReadOctetSeq(data);
        if (request.ReadFailed()) {
            request.RaiseReadError(env);
            return;
        }
        if (operation == "oneway") {
            return;
        }
        if (reply != nullptr) {
            reply->WriteULong(0);
            reply->WriteLong(static_cast<std::int32_t>(data.size()));
        }
    }
};

// Built once and shared by all inputs, so server state carries over from one to the next. The 100
// ms limits keep a single input from holding up the run.
struct Fixture {
    Fixture() {
        PelaroServerSettings& s = adapter.Server().m_settings;
        s.m_read.m_nMessageDeadlineMs = 100;
        s.m_nSendTimeoutMs = 100;
        PelaroEnv env;
        adapter.ActivateObject(&servant, "IDL:ncModal:1.0", env);
    }
    PelaroAdapter adapter;
    ReadingServant servant;
};

// Discards the replies without blocking; it stops when nothing is queued, at end of stream or on
// an error.
void drain(int fd) {
    std::uint8_t sink[4096];
    while (::recv(fd, sink, sizeof sink, MSG_DONTWAIT) > 0) {
    }
}

}  // namespace

// One thread plays both ends: it writes the whole input, closes its sending side so that the
// server meets an end of stream, then runs the server's receive and dispatch steps itself.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Fixture fixture;
    if (size > 65536) {
        return 0;
    }
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
        return 0;
    }
    // Nothing reads while the input is being sent, so the buffers have to take all of it, at most
    // 65536 bytes; otherwise the blocking send would hang.
    const int buffer = 1 << 20;
    ::setsockopt(fds[0], SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    ::setsockopt(fds[1], SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    ::send(fds[0], data, size, MSG_NOSIGNAL);
    ::shutdown(fds[0], SHUT_WR);
    PelaroConnection connection(fds[1], "127.0.0.1", false);
    std::vector<std::uint8_t> staging(4096);   // small: messages arrive in pieces
    const PelaroReadLimits limits = fixture.adapter.Server().m_settings.m_read;
    // The largest input needs at least 16 receives of 4096 bytes; the cap of 1000 bounds the loop
    // whatever Receive returns.
    for (int i = 0; i < 1000 && !connection.m_bCloseWanted; ++i) {
        PelaroEnv receive_env;
        const PelaroReceive result = connection.Receive(staging.data(), staging.size(), limits, receive_env);
        // One receive may complete several messages. They are handled before the result is tested,
        // so those that arrived ahead of the close are still dispatched.
        while (!connection.m_pending.empty() && !connection.m_bCloseWanted) {
            PelaroEnv env;
            fixture.adapter.Server().HandleMessage(connection, env);
            drain(fds[0]);
        }
        if (result == PelaroReceive::kClosed || result == PelaroReceive::kFailed) {
            break;
        }
    }
    ::close(fds[0]);
    return 0;
}
