// zpklink/bench/read_bench.cpp
// zpkReadData against the loopback test NC: every read is one request and one
// reply on the machine's single connection.
#include <benchmark/benchmark.h>

#include <cstring>

#include "zpklink/testnc/test_nc.h"
#include "zpklink/zpklink.h"

namespace {

void ItemReads(benchmark::State& state) {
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
    std::int32_t value = 0;
    for (auto _ : state) {
        if (zpkReadData(nullptr, machine | 0x0101u, 1, 2, &value, ZPK_TYPE_I32) != 0) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(value);
    }
    zpkIoctl(nullptr, 0, ZPK_IOCTL_STOP_SOCKETS, &unused);
    state.counters["reads/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["connections"] = nc.Connections();
}
BENCHMARK(ItemReads)->UseRealTime()->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
