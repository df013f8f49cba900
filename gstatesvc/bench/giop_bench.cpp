// Two-way requests per second, latency percentiles and the server's CPU time
// per request over loopback, against our server and against omniORB carrying
// the same servant. Each connection is a thread that sends modalGetConfig and
// waits for its reply. The two servers are measured in interleaved rounds;
// the ratios are of the rounds' medians.
//
// Both servers live in this process, so a server's CPU time in a round is
// the process's less what the client threads used (each measures its own);
// the other server idles meanwhile.
//
//   gstatesvc_giop_bench [round ms = 1000] [rounds = 5] [workers = 0: the service's 3] [only]
//                        [connection counts = 1,8,64]
//
// only = "ours" or "omniORB" runs that server alone (to profile it with
// perf or strace); the ratios then are not printed; "both" runs both. The
// connection counts, comma-separated, let one count be measured over many
// rounds.
//
// A connection the server closes (omniORB closes idle ones after its scan
// period) is connected again and the request repeated: that is what a client
// does, not a failure. Only a request that cannot be answered at all counts as
// failed.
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
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <iterator>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kConnectionCounts[] = {1, 8, 64};
constexpr int kMaxConnections = 4096;
constexpr int kReplyTimeoutMs = 5000;

struct Round {
    double per_second = 0;
    double cpu_us = 0;                   // the server's CPU time per request
    double p50 = 0, p99 = 0, p999 = 0;   // microseconds
    long failures = 0;
    long reconnects = 0;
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

void write_request(PelaroBuffer& request, const PelaroObjectRef& ref, std::uint32_t id) {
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
}

double process_cpu_us() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e6 +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

double thread_cpu_us() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// One connection's loop until end; its latencies in microseconds.
void client(const PelaroObjectRef& ref, Clock::time_point end, std::vector<double>& latencies,
            std::atomic<long>& failures, std::atomic<long>& reconnects, double& cpu_us) {
    const double cpu_start = thread_cpu_us();
    int fd = connect_to(ref);
    PelaroBuffer request;
    PelaroBuffer reply;
    PelaroReadLimits limits;
    limits.m_nMessageDeadlineMs = kReplyTimeoutMs;
    for (std::uint32_t id = 1; fd >= 0 && Clock::now() < end; ++id) {
        write_request(request, ref, id);
        const auto start = Clock::now();
        PelaroEnv env;
        int type = GIOP_MessageError;
        if (request.Send(fd, pelaro::net::Deadline::after_ms(kReplyTimeoutMs))) {
            type = PelaroConnection::ReadMessage(fd, reply, env, limits);
        }
        if (type == GIOP_Reply) {
            latencies.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
            continue;
        }
        // Closed by the server (CloseConnection, or the socket): connect again
        // and repeat the request once; a second failure is a failure.
        ::close(fd);
        fd = connect_to(ref);
        ++reconnects;
        if (fd < 0 || !request.Send(fd, pelaro::net::Deadline::after_ms(kReplyTimeoutMs)) ||
            PelaroConnection::ReadMessage(fd, reply, env, limits) != GIOP_Reply) {
            ++failures;
            break;
        }
        latencies.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    if (fd >= 0) {
        ::close(fd);
    } else {
        ++failures;
    }
    cpu_us = thread_cpu_us() - cpu_start;
}

Round run(const PelaroObjectRef& ref, int connections, std::chrono::milliseconds duration) {
    std::vector<std::vector<double>> latencies(static_cast<std::size_t>(connections));
    std::atomic<long> failures{0};
    std::atomic<long> reconnects{0};
    std::vector<double> client_cpu(static_cast<std::size_t>(connections), 0.0);
    std::vector<std::thread> threads;
    const double cpu_before = process_cpu_us();
    const auto end = Clock::now() + duration;
    for (int c = 0; c < connections; ++c) {
        const auto i = static_cast<std::size_t>(c);
        threads.emplace_back([&, i] { client(ref, end, latencies[i], failures, reconnects, client_cpu[i]); });
    }
    for (auto& t : threads) t.join();
    double server_cpu = process_cpu_us() - cpu_before;
    for (double c : client_cpu) server_cpu -= c;
    std::vector<double> all;
    for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
    std::sort(all.begin(), all.end());
    Round r;
    r.failures = failures;
    r.reconnects = reconnects;
    if (all.empty()) return r;
    auto at = [&](double q) {
        return all[std::min(all.size() - 1, static_cast<std::size_t>(q * static_cast<double>(all.size())))];
    };
    r.per_second = static_cast<double>(all.size()) / std::chrono::duration<double>(duration).count();
    r.cpu_us = std::max(0.0, server_cpu) / static_cast<double>(all.size());
    r.p50 = at(0.5);
    r.p99 = at(0.99);
    r.p999 = at(0.999);
    return r;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double least(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }

struct Summary {
    double per_second, p50, p99, p999;
    long failures, reconnects;
    double min_per_second, cpu_us, min_cpu_us;
};

Summary summarise(const std::vector<Round>& rounds) {
    std::vector<double> rate, p50, p99, p999, cpu;
    Summary s{0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (const Round& r : rounds) {
        rate.push_back(r.per_second);
        cpu.push_back(r.cpu_us);
        p50.push_back(r.p50);
        p99.push_back(r.p99);
        p999.push_back(r.p999);
        s.failures += r.failures;
        s.reconnects += r.reconnects;
    }
    s.per_second = median(rate);
    s.p50 = median(p50);
    s.p99 = median(p99);
    s.p999 = median(p999);
    s.min_per_second = least(rate);
    s.cpu_us = median(cpu);
    s.min_cpu_us = least(cpu);
    return s;
}

void print(const char* server, int connections, const Summary& s) {
    std::printf("%-8s %5d %12.0f %12.0f %9.1f %9.1f %9.1f %8.1f %8.1f %8ld %10ld\n", server, connections,
                s.per_second, s.min_per_second, s.p50, s.p99, s.p999, s.cpu_us, s.min_cpu_us, s.failures,
                s.reconnects);
}

// "1,8" -> {1, 8}; empty when the list holds anything but counts in range.
std::vector<int> parse_counts(const char* text) {
    std::vector<int> counts;
    const char* p = text;
    while (*p != '\0') {
        char* end = nullptr;
        const long n = std::strtol(p, &end, 10);
        if (end == p || n < 1 || n > kMaxConnections || (*end != ',' && *end != '\0')) {
            return {};
        }
        counts.push_back(static_cast<int>(n));
        p = *end == ',' ? end + 1 : end;
    }
    return counts;
}

}  // namespace

int main(int argc, char** argv) {
    const auto duration = std::chrono::milliseconds(argc > 1 ? std::atoi(argv[1]) : 1000);
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;

    PelaroAdapter adapter;
    adapter.Server().m_settings.m_sListenAddress = "127.0.0.1";
    gstatetest::ModalTestServant ours;
    PelaroEnv env;
    const unsigned workers = argc > 3 ? static_cast<unsigned>(std::atoi(argv[3])) : 0;
    const char* only = argc > 4 ? argv[4] : "";
    const bool run_ours = std::strcmp(only, "omniORB") != 0;
    const bool run_omni = std::strcmp(only, "ours") != 0;
    std::vector<int> counts(std::begin(kConnectionCounts), std::end(kConnectionCounts));
    if (argc > 5) {
        counts = parse_counts(argv[5]);
        if (counts.empty()) {
            std::fprintf(stderr, "connection counts: a comma-separated list of 1 to %d\n", kMaxConnections);
            return 2;
        }
    }
    if (adapter.Server().Open(0, "127.0.0.1", workers, env) != 1) {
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

    std::printf("%d interleaved rounds of %lld ms, %d workers of ours; medians of the rounds (and the least)\n",
                rounds, static_cast<long long>(duration.count()), adapter.Server().WorkerCount());
    std::printf("%-8s %5s %12s %12s %9s %9s %9s %8s %8s %8s %10s\n", "server", "conns", "requests/s", "least/s",
                "p50 us", "p99 us", "p999 us", "cpu us", "least", "failed", "reconnects");
    long our_failures = 0;
    for (int connections : counts) {
        std::vector<Round> our_rounds, omni_rounds;
        for (int r = 0; r < rounds; ++r) {
            // The servants' call logs are emptied between runs, so neither
            // run pays for the other's growth.
            ours.m_log.Clear();
            theirs->m_log.Clear();
            // Each server goes first in every other round, so that a load
            // that rises or falls through a round favours neither.
            const bool ours_first = r % 2 == 0;
            if (run_ours && ours_first) our_rounds.push_back(run(our_ref, connections, duration));
            if (run_omni) omni_rounds.push_back(run(omni_ref, connections, duration));
            if (run_ours && !ours_first) our_rounds.push_back(run(our_ref, connections, duration));
        }
        const Summary a = summarise(our_rounds);
        const Summary b = summarise(omni_rounds);
        if (run_ours) print("ours", connections, a);
        if (run_omni) print("omniORB", connections, b);
        if (!run_ours || !run_omni) {
            continue;
        }
        const double ratio = b.per_second > 0 ? a.per_second / b.per_second : 0;
        std::printf("ratio    %5d %11.2fx %12s %8.2fx %8.2fx %9s %7.2fx\n", connections, ratio, "",
                    b.p50 > 0 ? a.p50 / b.p50 : 0, b.p99 > 0 ? a.p99 / b.p99 : 0, "",
                    b.cpu_us > 0 ? a.cpu_us / b.cpu_us : 0);
        our_failures += a.failures;
    }
    if (run_ours && run_omni) {
        // The targets are judged by bench/targets.py.
        std::printf("requests of ours that failed: %ld\n", our_failures);
    }
    adapter.Server().Shutdown(env);
    loop.join();
    return 0;
}
