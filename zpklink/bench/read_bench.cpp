// zpklink/bench/read_bench.cpp
// zpkReadData against the loopback test NC: with the read cache kept out,
// every read is one request and one reply on the machine's single connection;
// with it, a registered item is answered from memory.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstring>

#include "zpklink/testnc/test_nc.h"
#include "zpklink/zpklink.h"

namespace {

void Reads(benchmark::State& state, bool cached) {
    zpklink::testnc::TestNc nc;
    nc.SetItem(1, 2, 1, 1, ZPK_TYPE_I32, zpklink::testnc::I32Value(42));
    ZpkProtocol record{};
    record.kind = ZPK_KIND_TCP;
    std::strcpy(record.address, "127.0.0.1");
    record.port = nc.DataPort() - 2;
    const unsigned machine = 0xFE000000u;   // a machine number no settings file uses
    if (SetProtocol(machine, &record) != 0) {
        state.SkipWithError("machine not configured");
        return;
    }
    int unused = 0;
    zpkIoctl(nullptr, 0, ZPK_IOCTL_START_SOCKETS, &unused);
    // A cache age of 0 never sees a repeated read, so the reader never starts.
    int cache_age = cached ? 2000 : 0;
    zpkIoctl(nullptr, machine, ZPK_IOCTL_SET_CACHE_AGE, &cache_age);
    std::int32_t value = 0;
    if (cached) {
        // Registered and answered once the reader's registration and first poll went by.
        for (int i = 0; i < 200; ++i) {
            zpkReadData(nullptr, machine | 0x0101u, 1, 2, &value, ZPK_TYPE_I32);
            usleep(5000);
        }
    }
    for (auto _ : state) {
        if (zpkReadData(nullptr, machine | 0x0101u, 1, 2, &value, ZPK_TYPE_I32) != 0) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(value);
    }
    kezCommActivate(0, machine, 4);
    zpkIoctl(nullptr, 0, ZPK_IOCTL_STOP_SOCKETS, &unused);
    state.counters["reads/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["connections"] = nc.Connections();
}
void ItemReads(benchmark::State& state) { Reads(state, false); }
void CachedItemReads(benchmark::State& state) { Reads(state, true); }
BENCHMARK(ItemReads)->UseRealTime()->MinTime(1.0);
BENCHMARK(CachedItemReads)->UseRealTime()->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
