// plugins/bodescan/measurement_run.h
#pragma once
#include "plugins/bodescan/bode_scan.h"
#include "plugins/speedgain/tuning_run.h"

// What the progress page's worker thread runs: the measurement between the
// fixed position loop and its restore.
namespace bodescan {

// The position loop could not be fixed, or not be put back.
constexpr int kPositionLoopFailed = speedgain::kPositionLoopFailed;

class MeasurementRun {
public:
    // Fixes the position loop of the target (and its partner), measures, and
    // always puts back what was changed, also after a fixing that failed part-way;
    // a restore that fails turns a good run into a failure.
    int Run();

    CBodeScan m_BodeScan;
    // The target's and its partner's position loop, fixed and put back.
    speedgain::TuningRun m_PositionLoop;
};

}  // namespace bodescan
