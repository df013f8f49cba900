// plugin_libs/position_loop_result/axis_programs.h
#pragma once
#include "platform/containers.h"
#include "platform/string.h"

class CMatrix;

namespace placegain {

// Result of a measurement that the runner refused or that brought too few samples.
constexpr int kAxisProgramsFailed = -1;

// Droop-return widths a result drawing takes [um].
constexpr double kMinDroopReturnWidth = 0.001;
constexpr double kMaxDroopReturnWidth = 100000.0;
inline bool IsDroopReturnWidth(double width) {
    return width >= kMinDroopReturnWidth && width <= kMaxDroopReturnWidth;
}

// The two test programs of an acceleration mode, the positioning program
// and the measuring program, with their sampling lengths [s].
struct TestProgramPair {
    CString path[2];
    double length[2] = {0, 0};
    // 1 stored; 0 for a list that does not hold exactly two programs.
    int Set(const CStringArray& programs, const double* lengths);
    // Whether the measuring program has a length to sample for: one its
    // "(smptime=" line gave, not a program without one (0).
    bool HasSamplingLength() const { return length[1] > 0; }
};

// The signals sampled on one axis (codes, with flag 1 each).
struct AxisSignals {
    const int* systems;
    const int* axes;
    const int* codes;
    const int* flags;
    int count;
};

// Through one program runner: the positioning program without sampling
// (when positioning), then the measuring program sampling the signals for
// its length, and the sampled record (row 0 time, then one row a signal).
// The runner's code of a failing run or fetch, -1 when the runner refuses a
// value or fewer than two samples of a signal came.
int RunAxisPrograms(const AxisSignals& signals, const TestProgramPair& programs, int debugMessages, bool positioning,
                    CMatrix& data);

// The NC parameter of an acceleration mode: "AFTER_INTERP_" (interp 1) or
// "BEFORE_INTERP_", "G1_" (feed 1) or "G0_", then item ("TIME_CONST1", ...).
CString AccelParameterName(int interp, int feed, const char* item);

}  // namespace placegain
