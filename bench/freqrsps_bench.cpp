// bench/freqrsps_bench.cpp
// One whole computation of a frequency-response measurement: both bands'
// records of 2048 points, every decimation stage identified from both
// records, the stages and bands merged and the closed loop derived.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "matwrap/mat_wrap.h"
#include "platform/dynamic_library.h"
#include "platform/paths.h"
#include "platform/string_table.h"
#include "plugin_framework/strings.h"
#include "plugin_libs/freq_response/tests/engine_support.h"

namespace {


// Threads of the process now.
long threads_now() {
    long count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++count;
    return count;
}

void BM_WholeMeasurementComputation(benchmark::State& state) {
    platform::fs::set_program_dir_override(AXIOTUNE_DIST_DIR);
    const freqrsps_test::LoopModel fast;
    freqrsps_test::LoopModel slow;
    slow.rate = fast.rate / 8;
    const CMatrix records[2] = {fast.record(2048, 0), slow.record(2048, 0)};
    freqrsps::CFreqRsps engine;
    engine.SetTiming(fast.rate);
    engine.SetFrequencyBand(10.0, 2250.0);
    engine.SetMode(freqrsps::kModeOpenLoop);
    { const CMatWrap first; }  // the libraries' first load is not the computation's
    const unsigned long long loadsBefore = platform::dl::objects_loaded();
    for (auto _ : state) {
        const CMatWrap wrap;
        engine.TakeRecord(0, records[0], 1.0 / fast.rate);
        engine.TakeRecord(1, records[1], 1.0 / slow.rate);
        int status = engine.CalcBandResponses(wrap, 0);
        status |= engine.CalcBandResponses(wrap, 1);
        status |= engine.MergeResponses(wrap);
        if (status != 0) state.SkipWithError("the computation failed");
        benchmark::DoNotOptimize(engine.GetOpenLoop().ValPtr(0));
    }
    state.counters["loads"] = static_cast<double>(platform::dl::objects_loaded() - loadsBefore) /
                              static_cast<double>(state.iterations());
    state.counters["threads"] = static_cast<double>(threads_now());
}
BENCHMARK(BM_WholeMeasurementComputation)->Unit(benchmark::kMillisecond);

}  // namespace

AXIOTUNE_STRING_TABLE("FreqRspsBench", framework::Strings())

BENCHMARK_MAIN();
