// bench/graph_bench.cpp
// Time-graph drawing of one region with 10^4 to 10^7 points: points per
// second through the pixel de-duplication and the pixel-point cache, and
// against them the rate at which the same points can merely be read.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "graph/global_info.h"
#include "graph/graph_info.h"
#include "graph/host_services.h"
#include "platform/gdi.h"

namespace {

class TimeHost : public graph::HostServices {
public:
    long entries = 0;
    CRect GetClientRect(const CWnd*) override { return {0, 0, 800, 400}; }
    bool IsXYMode() override { return false; }
    bool IsTimeMode() override { return true; }
    bool GetAxisXSetInfo(graph::AxisDisplaySetting& out) override {
        out.minimum = 0.0;
        out.maximum = 1.0;
        return true;
    }
    bool GetAxisYSetInfo(int, graph::AxisDisplaySetting& out) override {
        out.minimum = -1.5;
        out.maximum = 1.5;
        return true;
    }
    void PixelCacheAdd(int, int, const POINT&, long) override { ++entries; }
};

void TimeRegion(benchmark::State& state) {
    const long n = state.range(0);
    TimeHost host;
    graph::set_host_services(&host);
    // A memory DC that draws nothing and keeps no log: the figure is that of
    // the drawing code, as a recording DC would add the text of every call.
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CGlobalInfo& info = graph::global_info();
    char window = 0;
    info.m_pGraphWnd = reinterpret_cast<CWnd*>(&window);
    info.m_pImageDC = &dc;
    info.SetViewPattern(1, 1);

    CGraphInfo region;
    std::vector<double> x(static_cast<std::size_t>(n)), y(static_cast<std::size_t>(n));
    for (long i = 0; i < n; ++i) {
        x[static_cast<std::size_t>(i)] = static_cast<double>(i) / n;
        y[static_cast<std::size_t>(i)] = std::sin(40.0 * x[static_cast<std::size_t>(i)]);
    }
    region.m_GraphData.MakePlotData(1);
    region.m_GraphData.SetDPointArray(0, x.data(), y.data(), static_cast<int>(n));
    for (auto _ : state) {
        region.OnDraw(0);
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["cache_entries"] = static_cast<double>(host.entries) / state.iterations();

    dc.DeleteDC();
    info.m_pImageDC = nullptr;
    info.m_pGraphWnd = nullptr;
    info.SetViewPattern(0, 0);
    graph::set_host_services(nullptr);
}

// The memory-read bound of drawing: every byte of the same points read once,
// in a loop nothing but the memory holds up.
void PointRead(benchmark::State& state) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    std::vector<tagDPOINT> points(n);
    for (std::size_t i = 0; i < n; ++i) {
        points[i] = {static_cast<double>(i) / static_cast<double>(n),
                     std::sin(40.0 * static_cast<double>(i) / static_cast<double>(n))};
    }
    const auto* words = reinterpret_cast<const std::uint64_t*>(points.data());
    const std::size_t count = 2 * n;
    for (auto _ : state) {
        std::uint64_t a = 0, b = 0, c = 0, d = 0;
        for (std::size_t i = 0; i + 4 <= count; i += 4) {
            a ^= words[i];
            b ^= words[i + 1];
            c ^= words[i + 2];
            d ^= words[i + 3];
        }
        benchmark::DoNotOptimize(a ^ b ^ c ^ d);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
}

}  // namespace

BENCHMARK(PointRead)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);
BENCHMARK(TimeRegion)->Arg(10000)->Arg(100000)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
