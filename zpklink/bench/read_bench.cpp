// zpklink/bench/read_bench.cpp
// zpkReadData against the loopback test NC: with the read cache kept out,
// every read is one request and one reply on the machine's single connection;
// with it, a registered item is answered from memory. Beside them, the same
// request and reply over a plain blocking socket (one send, one receive): the
// round trip the library adds its work to. ItemReadsBesideRaw takes both in
// alternating runs of reads on one NC, so that both see the same load, each
// kind first in every other iteration.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "zpklink/frame.h"
#include "zpklink/frame_layout.h"
#include "zpklink/testnc/test_nc.h"
#include "zpklink/zpklink.h"

namespace {

namespace frame = zpklink::frame;
namespace layout = zpklink::layout;

constexpr int kMajor = 1, kMinor = 2, kSystem = 1, kAxis = 1;
constexpr unsigned kMachine = 0xFE000000u;  // a machine number no settings file uses
constexpr unsigned kAddress = kMachine | (kSystem << 8) | kAxis;
constexpr std::uint16_t kReadLength = 56;  // what the library's item read request announces
// Reads of one kind before the other kind's turn.
constexpr int kTurn = 64;

void ServeTheItem(zpklink::testnc::TestNc& nc) {
    nc.SetItem(kMajor, kMinor, kSystem, kAxis, ZPK_TYPE_I32, zpklink::testnc::I32Value(42));
}

// The test NC as the library's machine kMachine; false when it cannot be set up.
bool ConfigureMachine(const zpklink::testnc::TestNc& nc, bool cached) {
    ZpkProtocol record{};
    record.kind = ZPK_KIND_TCP;
    std::strcpy(record.address, "127.0.0.1");
    record.port = nc.DataPort() - 2;
    if (SetProtocol(kMachine, &record) != 0) return false;
    int unused = 0;
    zpkIoctl(nullptr, 0, ZPK_IOCTL_START_SOCKETS, &unused);
    // A cache age of 0 never sees a repeated read, so the reader never starts.
    int cache_age = cached ? 2000 : 0;
    zpkIoctl(nullptr, kMachine, ZPK_IOCTL_SET_CACHE_AGE, &cache_age);
    return true;
}

void ReleaseMachine() {
    int unused = 0;
    kezCommActivate(0, kMachine, 4);
    zpkIoctl(nullptr, 0, ZPK_IOCTL_STOP_SOCKETS, &unused);
}

bool LibraryRead(std::int32_t& value) {
    return zpkReadData(nullptr, kAddress, kMajor, kMinor, &value, ZPK_TYPE_I32) == 0;
}

// The library's item read request over a blocking socket of its own, its
// reply read whole.
class RawLink {
public:
    explicit RawLink(const zpklink::testnc::TestNc& nc) : m_request(m_requestArea) {
        m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in peer{};
        peer.sin_family = AF_INET;
        peer.sin_port = htons(nc.DataPort());
        peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (m_socket >= 0 && ::connect(m_socket, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) {
            ::close(m_socket);
            m_socket = -1;
        }
        m_request.Begin(layout::kReadItem, kReadLength);
        m_request.PutI32(layout::kItemMajor, kMajor);
        m_request.PutI32(layout::kItemMinor, kMinor);
        m_request.PutI32(layout::kItemSystem, kSystem);
        m_request.PutI32(layout::kItemAxis, kAxis);
    }
    ~RawLink() {
        if (m_socket >= 0) ::close(m_socket);
    }
    RawLink(const RawLink&) = delete;
    RawLink& operator=(const RawLink&) = delete;

    bool Connected() const { return m_socket >= 0; }

    bool Read() {
        const std::size_t size = m_request.WireSize();
        if (::send(m_socket, m_requestArea, size, MSG_NOSIGNAL) != static_cast<ssize_t>(size)) return false;
        std::size_t received = 0;
        std::size_t wanted = 2;
        while (received < wanted) {
            const ssize_t n = ::recv(m_socket, m_reply + received, sizeof m_reply - received, 0);
            if (n <= 0) return false;
            received += static_cast<std::size_t>(n);
            if (received >= 2) wanted = std::size_t{frame::Frame(m_reply).Length()} + 2;
        }
        benchmark::DoNotOptimize(m_reply);
        return true;
    }

private:
    int m_socket = -1;
    std::uint8_t m_requestArea[frame::kRequestArea] = {};
    frame::Frame m_request;
    std::uint8_t m_reply[frame::kReplyArea] = {};
};

void Reads(benchmark::State& state, bool cached) {
    zpklink::testnc::TestNc nc;
    ServeTheItem(nc);
    if (!ConfigureMachine(nc, cached)) {
        state.SkipWithError("machine not configured");
        return;
    }
    std::int32_t value = 0;
    if (cached) {
        // Registered and answered once the reader's registration and first poll went by.
        for (int i = 0; i < 200; ++i) {
            LibraryRead(value);
            usleep(5000);
        }
    }
    for (auto _ : state) {
        if (!LibraryRead(value)) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(value);
    }
    ReleaseMachine();
    state.counters["reads/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["connections"] = nc.Connections();
}
void ItemReads(benchmark::State& state) { Reads(state, false); }
void CachedItemReads(benchmark::State& state) { Reads(state, true); }

void RawRoundTrips(benchmark::State& state) {
    zpklink::testnc::TestNc nc;
    ServeTheItem(nc);
    RawLink raw(nc);
    if (!raw.Connected()) {
        state.SkipWithError("no connection");
        return;
    }
    for (auto _ : state) {
        if (!raw.Read()) {
            state.SkipWithError("round trip failed");
            break;
        }
    }
    state.counters["reads/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Each iteration: kTurn reads through the library and kTurn raw round trips.
void ItemReadsBesideRaw(benchmark::State& state) {
    zpklink::testnc::TestNc nc;
    ServeTheItem(nc);
    RawLink raw(nc);
    if (!raw.Connected() || !ConfigureMachine(nc, false)) {
        state.SkipWithError("no connection");
        return;
    }
    using Clock = std::chrono::steady_clock;
    Clock::duration library{}, plain{};
    std::int32_t value = 0;
    // The kind that goes first changes every iteration: the run that follows
    // the other finds the caches and the NC's thread as the other left them.
    bool library_first = true;
    for (auto _ : state) {
        bool ok = true;
        for (int kind = 0; kind < 2; ++kind) {
            const bool library_turn = (kind == 0) == library_first;
            const auto start = Clock::now();
            for (int i = 0; i < kTurn && ok; ++i) ok = library_turn ? LibraryRead(value) : raw.Read();
            (library_turn ? library : plain) += Clock::now() - start;
        }
        library_first = !library_first;
        if (!ok) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(value);
    }
    ReleaseMachine();
    const double reads = static_cast<double>(state.iterations()) * kTurn;
    const double library_s = std::chrono::duration<double>(library).count();
    const double plain_s = std::chrono::duration<double>(plain).count();
    if (library_s <= 0.0 || plain_s <= 0.0) return;
    state.counters["reads/s"] = reads / library_s;
    state.counters["raw/s"] = reads / plain_s;
    state.counters["of raw"] = plain_s / library_s;
}

BENCHMARK(ItemReads)->UseRealTime()->MinTime(1.0);
BENCHMARK(CachedItemReads)->UseRealTime()->MinTime(1.0);
BENCHMARK(RawRoundTrips)->UseRealTime()->MinTime(1.0);
BENCHMARK(ItemReadsBesideRaw)->UseRealTime()->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
