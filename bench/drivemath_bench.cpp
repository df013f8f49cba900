// bench/drivemath_bench.cpp
// The spectrum of a sampled record: powers of two, the sampled record
// length 1,310,720 (5 * 2^18), which must cost about what its neighbours do,
// and the prime 1,048,573, which goes through the chirp-z form.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "drivemath/drivemath.h"

namespace {

void FftWinOffset(benchmark::State& state) {
    const std::size_t n = std::size_t(state.range(0));
    std::vector<double> x(n + 2);
    x[0] = 1;
    x[1] = double(n);
    for (std::size_t i = 0; i < n; ++i) {
        x[2 + i] = std::sin(0.001 * double(i)) + 0.1 * std::cos(0.37 * double(i));
    }
    std::vector<double> out(2 * n + 2);
    for (auto _ : state) {
        const int status = fft_win_offset(out.data(), x.data(), 0.0, 12, 1e-4);
        benchmark::DoNotOptimize(status);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(n));
    // Seconds per point (shown with a unit prefix).
    state.counters["per_point"] = benchmark::Counter(
        double(state.iterations()) * double(n),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(FftWinOffset)->Arg(1 << 16)->Arg(1 << 20)->Arg(1310720)->Arg(1 << 21)->Arg(1048573)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
