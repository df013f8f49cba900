// sim/bench/sim_bench.cpp
// The default machine running a 10 s program: reciprocations on every axis,
// a full circle and a dwell, with every axis and the spindle under servo
// control, with and without a sampling recording, and the same program on
// the tandem machine, whose Y and V step one shared load. Reports simulated
// seconds per wall second. And what a parameter write costs when ncsim saves its
// state before it answers, against the same write kept only in memory.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "ncwire/nc_item_numbers.h"
#include "sim/item_map.h"
#include "sim/machine.h"
#include "sim/motion.h"
#include "sim/nc.h"
#include "sim/sampled_file.h"

namespace {

// X there and back (4.62 s with its dwell), Z (1.84 s), a full circle before
// interpolation (2.0 s) and a closing dwell of 1.5 s: 9.96 s in all.
const char* const kProgram =
    "(smptime=10)\r\nG91G94G64G49G40\r\nG01X100.F3000.\r\nG01X-100.F3000.\r\nG04X0.5\r\n"
    "G01Z-20.F2000.\r\nG01Z20.F2000.\r\nG04X0.5\r\nG91G94G61.1\r\nG17\r\nG02I25.F5000.P1\r\n"
    "G04X1.5\r\nM30\r\n%";

// Ordinary sampling of three signals of two axes over the whole program, as
// the library sets it up.
void arm_sampling(sim::Nc& nc) {
    using sim::Datum;
    auto write = [&](int system, int axis, int item, long long value, int offset = 0) {
        const auto c = sim::item_class(0, sim::Variant::system, item);
        nc.set_data(system, axis, c->major, c->minor + offset, c->type, Datum::of(value));
    };
    constexpr long long kBlocks = 1279, kDurationTicks = 5625, kStart = 1;
    write(0, 0, nc_item::kSamplingSetUp, 0);
    write(0, 0, nc_item::kValuesPerLine, 6);
    write(0, 0, nc_item::kSamplingMultiplier, 1);
    write(0, 0, nc_item::kSamplingBlocks, kBlocks);
    const long long words[6] = {0x1000001, 0x4000001, 0, 0x1000002, 0x4000002, 0};
    for (int q = 0; q < 6; ++q) write(0, 0, nc_item::kSignalSelection, words[q], q);
    write(1, 1, nc_item::kDriveRequest, sim::sampled_file::kModeCurrentSpeed);
    write(1, 2, nc_item::kDriveRequest, sim::sampled_file::kModeCurrentSpeed);
    write(0, 0, nc_item::kSamplingDuration, kDurationTicks);
    write(0, 0, nc_item::kSamplingCommand, kStart);
}

void run_ten_seconds(benchmark::State& state, sim::MachineSpec spec, bool sampling) {
    spec.auto_operator = false;
    double simulated = 0, wall = 0;
    for (auto _ : state) {
        sim::Nc nc(spec);
        nc.put_file("M01:\\PRG\\USER\\1", kProgram);
        nc.select_program(1, "1");
        if (sampling) arm_sampling(nc);
        const auto start = std::chrono::steady_clock::now();
        nc.press_cycle_start();
        const long long t0 = nc.now();
        nc.run_until_idle(60L * sim::kTicksPerSecond);
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        simulated += static_cast<double>(nc.now() - t0) / sim::kTicksPerSecond;
        if (nc.run_item(1) != 2) state.SkipWithError("the program did not end");
    }
    state.counters["simulated_s"] = simulated / static_cast<double>(state.iterations());
    state.counters["realtime_factor"] = wall > 0 ? simulated / wall : 0;
}
void TenSecondProgram(benchmark::State& state) { run_ten_seconds(state, sim::default_machine(), false); }
void TenSecondProgramSampled(benchmark::State& state) { run_ten_seconds(state, sim::default_machine(), true); }
void TenSecondProgramTandemMachine(benchmark::State& state) {
    sim::MachineSpec spec;
    std::string error;
    if (!sim::load_machine(TANDEM_MACHINE, spec, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    run_ten_seconds(state, spec, false);
}
BENCHMARK(TenSecondProgram)->Unit(benchmark::kMillisecond);
BENCHMARK(TenSecondProgramSampled)->Unit(benchmark::kMillisecond);
BENCHMARK(TenSecondProgramTandemMachine)->Unit(benchmark::kMillisecond);

// Writes VGN1 of X over and over, alternating two values so that each write
// changes the parameter; with the state kept, ncsim's keeper saves the whole
// state file (written beside the others, synced, renamed) before each answer.
void write_parameter(benchmark::State& state, bool kept) {
    sim::Nc nc(sim::default_machine());
    const auto servo = sim::item_class(0, sim::Variant::system, nc_item::kServoParameter);
    constexpr int kVgn1Offset = 5 - 1;
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("sim_bench-" + std::to_string(::getpid()) + ".state");
    if (kept) nc.set_state_keeper([&nc, &file] { return nc.save_state(file); });
    long long value = 100;
    for (auto _ : state) {
        value = value == 100 ? 101 : 100;
        if (nc.set_data(0, 1, servo->major, servo->minor + kVgn1Offset, servo->type, sim::Datum::of(value)) != 0)
            state.SkipWithError("the write was refused");
    }
    std::filesystem::remove(file);
}
void ParameterWrite(benchmark::State& state) { write_parameter(state, false); }
void ParameterWriteSavedBeforeTheAnswer(benchmark::State& state) { write_parameter(state, true); }
BENCHMARK(ParameterWrite)->Unit(benchmark::kMicrosecond);
BENCHMARK(ParameterWriteSavedBeforeTheAnswer)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
