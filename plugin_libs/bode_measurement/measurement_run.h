// plugin_libs/bode_measurement/measurement_run.h
#pragma once
#include "platform/string.h"
#include "plugin_libs/bode_measurement/bode_scan.h"
#include "plugin_libs/velocity_loop/tuning_run.h"

// What the worker threads of the wizard run: the measurement, or the
// excitation-level search before it, between the fixed position loop and
// its restore.
namespace bodescan {

// The position loop could not be fixed, or not be put back.
constexpr int kPositionLoopFailed = speedgain::kPositionLoopFailed;

class MeasurementRun {
public:
    // Fixes the position loop of the target (and its partner), measures, and
    // always puts back what was changed, also after a fixing that failed part-way;
    // a restore that fails turns a good run into a failure.
    int Run();
    // The excitation-level search between the same fixing and restore.
    int RunLevelSearch();
    // The values a failed restore could not put back, one "SV%03d=%d" line
    // each (the partner's marked); empty when everything went back.
    CString UnrestoredValues() const;
    // Writes again, on the UI thread inside a framework::CParameterRestore
    // (which waits for an NC that does not answer), what the worker could not
    // put back; the values that still stay, as UnrestoredValues().
    CString PutBackLeftOver();

    CBodeScan m_BodeScan;
    // The target's and its partner's position loop, fixed and put back, and
    // the excitation-level search.
    speedgain::TuningRun m_PositionLoop;

private:
    template <typename Procedure>
    int WithFixedPositionLoop(Procedure run);
};

}  // namespace bodescan
