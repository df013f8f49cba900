// bench/freqrsps_bench.cpp
// One whole computation of a frequency-response measurement: both bands'
// records of 2048 points, every decimation stage identified from both
// records, the stages and bands merged and the closed loop derived.
#include <benchmark/benchmark.h>

#include "matwrap/mat_wrap.h"
#include "platform/paths.h"
#include "platform/string_table.h"
#include "plugin_framework/strings.h"
#include "plugins/freqrsps/tests/engine_support.h"

namespace {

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
}
BENCHMARK(BM_WholeMeasurementComputation)->Unit(benchmark::kMillisecond);

}  // namespace

AXIOTUNE_STRING_TABLE("FreqRspsBench", framework::Strings())

BENCHMARK_MAIN();
