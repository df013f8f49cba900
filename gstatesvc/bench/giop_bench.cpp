// Two-way requests per second and latency percentiles over loopback, against
// our server and against omniORB carrying the same servant, side by side.
// Each connection is a thread that sends modalGetConfig and waits for its reply.
#include "gstatesvc/orb/pelaro_adapter.h"
#include "gstatesvc/orb/pelaro_buffer.h"
#include "gstatesvc/orb/pelaro_connection.h"
#include "gstatesvc/orb/pelaro_env.h"
#include "gstatesvc/orb/pelaro_server.h"
#include "gstatesvc/testpeers/modal_test_servant.h"
#include "gstatesvc/testpeers/omni_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Result {
    double per_second = 0;
    double p50 = 0, p99 = 0, p999 = 0;   // microseconds
    long failures = 0;
};

int connect_to(const PelaroObjectRef& ref) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(ref.m_nPort);
    ::inet_pton(AF_INET, ref.m_sHost.c_str(), &addr.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

Result run(const PelaroObjectRef& ref, int connections, std::chrono::milliseconds duration) {
    std::vector<std::vector<double>> latencies(static_cast<std::size_t>(connections));
    std::atomic<long> failures{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int c = 0; c < connections; ++c) {
        threads.emplace_back([&, c] {
            const int fd = connect_to(ref);
            if (fd < 0) { ++failures; return; }
            while (!go) std::this_thread::yield();
            const auto end = Clock::now() + duration;
            PelaroBuffer request;
            PelaroBuffer reply;
            PelaroReadLimits limits;
            for (std::uint32_t id = 1; Clock::now() < end; ++id) {
                request.BeginMessage(GIOP_Request);
                request.WriteULong(0);
                request.WriteULong(id);
                request.WriteBoolean(true);
                request.WriteOctetSeq(ref.m_key);
                request.WriteString("modalGetConfig");
                request.WriteOctetSeq(nullptr, 0);
                request.WriteLong(100);
                request.WriteLong(0);
                request.WriteShort(1);
                const auto start = Clock::now();
                PelaroEnv env;
                if (!request.Send(fd, pelaro::net::Deadline::after_ms(5000)) ||
                    PelaroConnection::ReadMessage(fd, reply, env, limits) != GIOP_Reply) {
                    ++failures;
                    break;
                }
                latencies[static_cast<std::size_t>(c)].push_back(
                    std::chrono::duration<double, std::micro>(Clock::now() - start).count());
            }
            ::close(fd);
        });
    }
    go = true;
    for (auto& t : threads) t.join();
    std::vector<double> all;
    for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
    std::sort(all.begin(), all.end());
    Result r;
    r.failures = failures;
    if (all.empty()) return r;
    auto at = [&](double q) { return all[std::min(all.size() - 1, static_cast<std::size_t>(q * static_cast<double>(all.size())))]; };
    r.per_second = static_cast<double>(all.size()) / std::chrono::duration<double>(duration).count();
    r.p50 = at(0.5);
    r.p99 = at(0.99);
    r.p999 = at(0.999);
    return r;
}

void print(const char* server, int connections, const Result& r) {
    std::printf("%-8s %5d %12.0f %10.1f %10.1f %10.1f %8ld\n", server, connections, r.per_second, r.p50, r.p99,
                r.p999, r.failures);
}

}  // namespace

int main(int argc, char** argv) {
    const auto duration = std::chrono::milliseconds(argc > 1 ? std::atoi(argv[1]) : 2000);

    PelaroAdapter adapter;
    adapter.Server().m_settings.m_sListenAddress = "127.0.0.1";
    gstatetest::ModalTestServant ours;
    PelaroEnv env;
    if (adapter.Server().Open(0, "127.0.0.1", 3, env) != 1) {
        std::fprintf(stderr, "our server cannot be opened\n");
        return 1;
    }
    const PelaroObjectRef our_ref = adapter.ActivateObject(&ours, "IDL:ncModal:1.0", env);
    std::thread loop([&] { PelaroEnv e; adapter.Server().RunEventLoop(e); });

    auto* theirs = new gstatetest::OmniModalServant;
    PelaroObjectRef omni_ref;
    if (!pelaro::string_to_object(gstatetest::OmniPeer::Instance().Serve(theirs), omni_ref, env)) {
        std::fprintf(stderr, "omniORB reference cannot be read\n");
        return 1;
    }

    std::printf("%-8s %5s %12s %10s %10s %10s %8s\n", "server", "conns", "requests/s", "p50 us", "p99 us", "p999 us",
                "failed");
    for (int connections : {1, 8, 64}) {
        print("ours", connections, run(our_ref, connections, duration));
        print("omniORB", connections, run(omni_ref, connections, duration));
    }
    adapter.Server().Shutdown(env);
    loop.join();
    return 0;
}
