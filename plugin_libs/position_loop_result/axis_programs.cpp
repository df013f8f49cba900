// plugin_libs/position_loop_result/axis_programs.cpp
#include "plugin_libs/position_loop_result/axis_programs.h"

#include "matwrap/matrix.h"
#include "plugin_framework/run_program.h"

namespace placegain {

namespace {

// Runs the test programs of one axis through a single runner and hands back the sampled record.
// RunAxisPrograms takes the pair stored by Set, whose array indices are the program numbers below,
// so slot 0 positions and slot 1 measures. Setup, runs and fetch follow in that order, and the
// first failure ends the sequence.
constexpr int kFewestSamples = 2;
constexpr int kPositioning = 0;
constexpr int kMeasuring = 1;

}  // namespace

// The list is checked before anything is stored, so a refused one leaves the earlier pair intact;
// lengths must hold two values.
int TestProgramPair::Set(const CStringArray& programs, const double* lengths) {
    if (programs.GetSize() != 2 || lengths == nullptr) return 0;
    for (int i = 0; i < 2; ++i) {
        path[i] = programs[i];
        length[i] = lengths[i];
    }
    return 1;
}

int RunAxisPrograms(const AxisSignals& signals, const TestProgramPair& programs, int debugMessages, bool positioning,
                    CMatrix& data) {
    framework::CRunProgram runner;
    if (runner.SetTargets(signals.count, signals.systems, signals.axes, signals.codes, signals.flags) == 0)
        return kAxisProgramsFailed;
    auto run = [&](int program) -> int {
        const int sampling = program == kMeasuring ? 1 : 0;
        if (runner.SetSamplingMode(sampling) == 0 || runner.SetDebugMessages(debugMessages) == 0 ||
            runner.SetProgramPath(programs.path[program].GetString()) == 0)
            return kAxisProgramsFailed;
        // Only the sampling run gets a length, so the positioning program's length is never used
        // here.
        if (sampling == 1 && runner.SetSamplingLength(programs.length[program]) == 0) return kAxisProgramsFailed;
        return runner.Run();
    };
    if (positioning) {
        if (const int r = run(kPositioning); r != 0) return r;
    }
    if (const int r = run(kMeasuring); r != 0) return r;
    if (const int r = runner.GetData(data); r != 0) return r;
    // Row 0 is time, so three signals need at least four rows.
    if (data.Row() < 1 + signals.count || data.Col() < kFewestSamples) return kAxisProgramsFailed;
    return 0;
}

CString AccelParameterName(int interp, int feed, const char* item) {
    CString name = interp == 1 ? "AFTER_INTERP_" : "BEFORE_INTERP_";
    name += feed == 1 ? "G1_" : "G0_";
    name += item;
    return name;
}

}  // namespace placegain
