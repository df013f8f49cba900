// plugins/ampsample/amp_sample_measurement.h
#pragma once
#include <atomic>
#include <memory>

#include "matwrap/matrix.h"
#include "platform/containers.h"
#include "platform/string.h"
#include "plugin_framework/tuning.h"
#include "plugins/ampsample/time_series_result.h"
#include "plugin_libs/measurement/mes_sampling_info.h"

namespace ampsample {

// Result of a measurement whose settings cannot be used.
constexpr int kAmpBadParameters = 259;
// Result of a measurement the library timed out on (after box 800).
constexpr int kAmpTimedOut = -1;
// Result of a measurement refused before its program was sent: the run's
// start could not start the sampling of its channels (after the box saying so).
constexpr int kAmpRunCannotStartSampling = 260;
// The execution page's cancel flag, one for the process: set by the user's
// cancel and Back, read by the measurement on the worker, as the library
// clears its own flag when its data fetch gives up.
std::atomic<int>& PageCancelFlag();

// The NC's base sampling period: 2^code x 125/9 microseconds.
double BaseCycleMs(int baseCode);
// The NC's base-period exponent ("MCP_CYCLE"); -1 when it cannot be read.
int ReadBaseCycleCode();

// The time-series measurement: up to eight channels (an axis and a signal
// each) sampled by the NC between a start and an end trigger while it runs
// the measurement program, each converted into its display unit. The result
// goes to the CTimeSeriesResult the sheet hands in, for the host's time
// graph; nothing of the NC's parameters changes.
class CAmpSampleMeasurement : public framework::CTuning {
public:
    explicit CAmpSampleMeasurement(std::shared_ptr<CTimeSeriesResult> result);
    ~CAmpSampleMeasurement() override;

    int Run() override { return Execute(); }
    // 0 on success (and for a cancelled measurement), 259 for unusable
    // settings, else the library's code.
    int Execute();

    // Setters; 1 when the value was taken, 0 when refused.
    int SetTargets(const int* systems, const int* axes, const int* dataCodes, int count, const int* items);
    int SetTwoTargetFlags(const int* flags);
    int SetCnvUnitTypes(const int* numbers);
    int SetSamplingTimeSetting(int index);
    int SetFormProcess(int form);
    int SetStartTrigger(int trigger);
    int SetEndTrigger(int trigger);
    int SetCommonNo(int number);
    int SetPlcDevice(const char* device);
    int SetSamplingLength(const double& seconds);
    int SetDroopReturnWidth(double width);
    // The cycle as a multiple (1 to 255) of the NC's base period; refused
    // too when the base period cannot be read.
    int SetSamplingCycle(int multiple);
    int SetTestProgramPath(const char* path);
    int SetInch(int inch);
    int SetChannelRange(int channel, double* xMax, double* xMin, double* yMax, double* yMin);

    double GetSamplingCycleMs() const { return m_dSmpCycle; }
    double GetSamplingLength() const { return m_dSamplingLength; }
    const CMatrix& RawData() const { return m_mtxRawData; }

    // Converts result row c + 1 of channel c into its display unit.
    void ConvertChannel(CMatrix& rows, int c) const;

private:
    int CheckParameters();
    int SampleData();
    void BuildResult();
    // The part system the launcher's program runs in (that of the axis it
    // moves); -1 when it cannot be told.
    int ProgramSystem() const;
    // A start by the run's start samples only when the first channel lies in
    // the part system of the program the launcher sends; otherwise that
    // program would run unsampled.
    bool RunCanStartSampling();
    // Tells the user that a run ended without a sample, and why where the
    // settings show it.
    void ReportNothingSampled();
    // Says that an emergency stop, a reset or an NC alarm stopped the run,
    // naming the alarm.
    void ReportStoppedRun();
    void LogFinding(const char* format, auto... args);
    void DebugBox(const char* text) const;

    int m_iTargetAxisNum[measure::kMaxChannels];
    int m_iTargetSystemNum[measure::kMaxChannels];
    int m_iTarget[measure::kMaxChannels];
    int m_iChannelCount = 0;
    int m_iItemIndex[measure::kMaxChannels];
    const int* m_pTwoTargetFlag = nullptr;
    const int* m_pCnvUnitType = nullptr;
    double m_dSmpCycle = -1.0;  // milliseconds
    int m_iCycleMultiple = 1;
    int m_iBaseCode = -1;
    int m_iSmpBuff = 0;
    int m_iSampFormPrc = measure::kFormOneShot;
    double m_dSamplingLength = -1.0;  // seconds
    int m_iInch = 0;
    int m_iSampleCount = 0;
    double m_dDroopReturnWidth = 0.0;
    CMatrix m_mtxRawData;
    int m_iStartTrigger = 0;
    int m_iEndTrigger = 0;
    int m_iCommonNo = 0;
    CString m_sPlcDevice;
    int m_iCancelled = 0;
    CStringArray m_saTestProgramPath;
    struct Range {
        double* xMax = nullptr;
        double* xMin = nullptr;
        double* yMax = nullptr;
        double* yMin = nullptr;
    } m_Ranges[measure::kMaxChannels];
    std::shared_ptr<CTimeSeriesResult> m_pResult;
};

}  // namespace ampsample
