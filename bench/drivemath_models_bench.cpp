// bench/drivemath_models_bench.cpp
// Identification cost on a short and a long record at order 20, and how fast
// the servo-axis simulation runs against the time it simulates.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "drivemath/drivemath.h"

namespace {

// A second-order system driven by a rich input, its output measured with
// noise: order 20 then fits a full-rank normal matrix, as on real records.
void ArxOrder20(benchmark::State& state) {
    const std::size_t n = std::size_t(state.range(0));
    std::vector<double> u(n + 2), y(n + 2);
    u[0] = y[0] = 1;
    u[1] = y[1] = double(n);
    std::mt19937_64 random(20);
    std::normal_distribution<double> noise(0.0, 0.01);
    double y1 = 0, y2 = 0;
    for (std::size_t k = 0; k < n; ++k) {
        u[2 + k] = std::sin(0.37 * double(k)) + std::cos(1.91 * double(k * k % 1009));
        const double v = 1.2 * y1 - 0.5 * y2 + 0.3 * u[2 + k];
        y[2 + k] = v + noise(random);
        y2 = y1;
        y1 = v;
    }
    std::vector<double> out(2 * 21 + 2);
    for (auto _ : state) {
        const int status = arx(out.data(), y.data(), u.data(), 20, 20);
        benchmark::DoNotOptimize(status);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(n));
}

BENCHMARK(ArxOrder20)->Arg(2048)->Arg(131072)->Unit(benchmark::kMillisecond);

void Simulation(benchmark::State& state) {
    const double p = 0.00011;
    const double e = 1.0;  // simulated seconds per run
    std::vector<double> profile(2 + 120, 0.0);
    const double row[6] = {300, 0, 0.05, 0.6, 0.05, 0.1};
    std::copy(row, row + 6, profile.begin() + 2);
    const double motor[7] = {0.002, 0.005, 0.5, 0.8, 0.5, 300, 5};
    const double mechanism[4] = {20000, 0.1, 1, 1};
    const double gains[4] = {60, 40, 300, 20};
    const double filter[7] = {4, 8, 16, 0, 0, 0, 0};
    std::vector<std::vector<double>> o(11, std::vector<double>(std::size_t(e / p) + 10));
    double record[2];
    for (auto _ : state) {
        const int status = rmfc1_kx7(o[0].data(), o[1].data(), o[2].data(), profile.data(),
                                     o[3].data(), o[4].data(), o[5].data(), o[6].data(),
                                     o[7].data(), o[8].data(), o[9].data(), p, motor, mechanism,
                                     gains, filter, e, 1e6, record);
        benchmark::DoNotOptimize(status);
    }
    // Simulated seconds per wall-clock second.
    state.counters["simulated_s_per_s"] =
        benchmark::Counter(double(state.iterations()) * e, benchmark::Counter::kIsRate);
}

BENCHMARK(Simulation)->Unit(benchmark::kMillisecond);

}  // namespace
