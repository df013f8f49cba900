// plugin_libs/measurement/time_series_run_program.h
#pragma once
#include "plugin_libs/measurement/mes_run_program.h"

namespace measure {

// The time-series runner: sets up the measurement sampling with the caller's
// buffer length and form of processing, then loads the measurement program
// with the time-series loader, which waits through the start and end
// triggers while it keeps the caller's messages flowing; the fetch gives the
// channels under a time row. Every failure of the library stops its status
// timer and, unless the NC stopped the run for an emergency stop or an alarm,
// reports the lost link to the host before its code comes back.
class CTimeSeriesRunProgram : public CMesRunProgram {
public:
    CTimeSeriesRunProgram() = default;
    ~CTimeSeriesRunProgram() override;

    // 0 once the sampling has ended, 259 for unusable settings, else the
    // failing call's code.
    int Run(int item) override;
    // 0 or the library's code; the sample count is kept for GetSampleCount.
    int GetData(CMatrix& raw) override;
    int GetSampleCount() const { return m_iSamplesObtained; }

private:
    int Failed(int result);

    int m_iSamplesObtained = 0;
};

}  // namespace measure
