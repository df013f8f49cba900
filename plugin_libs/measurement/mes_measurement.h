// plugin_libs/measurement/mes_measurement.h
#pragma once
#include <initializer_list>

#include "matwrap/matrix.h"
#include "platform/containers.h"
#include "platform/string.h"
#include "plugin_framework/tuning.h"

class CDrawGraph;

namespace measure {

// The sampling length of a measurement whose program is not sent to the NC
// (SendPrg missing or 0): the program on the NC is of unknown length.
constexpr double kUnsentProgramSeconds = 10.0;

// The findings every measurement's check begins with: drawing asked without
// a graph container or a font height, no program. Each is logged to log;
// 1 when there is none.
int CheckDrawingAndProgram(framework::CWriteTuningLog& log, int showGraph, const CDrawGraph* graphs, int fontHeight,
                           const CStringArray& programs);

// What every measurement of the plain program loader does, in order: check
// its settings, sample its program's run on the NC through CMesRunProgram,
// evaluate the data, draw the result. Each measurement supplies its own
// checks, evaluation and drawing; the names in its debug boxes and log are
// its own ("RoundnessMeasurement", ...). Changes no parameter of the NC.
class CMesMeasurement : public framework::CTuning {
public:
    ~CMesMeasurement() override;

    int Run() override;

    // Common setters; 1 when the value was taken, 0 when refused.
    int SetTestProgramPath(const char* path);
    int SetSamplingLength(const double& seconds);
    // n base sampling periods, kFewestCycles to kMostCycles.
    int SetSamplingCycle(int n);
    // The first two channels, [0] and [1]: refused as a whole when any value
    // is negative.
    int SetTargets(const int* systems, const int* axes, const int* dataCodes);

    const CMatrix& RawData() const { return m_mtxRawData; }

protected:
    static constexpr int kTargets = 2;
    // The most channels a measurement samples (two positions of two axes).
    static constexpr int kMostTargets = 4;

    CMesMeasurement(const char* name, int item);

    // The measurement's own findings after the common ones; each is logged
    // and makes the check fail. 1 when nothing was found.
    virtual int CheckOwnParameters() = 0;
    // The number of sampled targets (the first of m_iTargetAxisNum ...).
    virtual int TargetCount() const { return kTargets; }
    // A sampling result the measurement names itself (an NC without spindle);
    // others come back unchanged.
    virtual int MapSamplingResult(int result) const { return result; }
    // Whether a sampling cycle of 0 is a finding too (a negative one always is).
    virtual bool RefusesZeroCycle() const { return false; }
    virtual int Evaluate() = 0;
    virtual void DrawResult() = 0;

    // Logs one finding of the parameter check.
    void LogFinding(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Logs each pointer the measurement needs that was not set ("name =
    // NULL"); 1 when all were.
    struct NamedPointer {
        const char* name;
        const void* pointer;
    };
    int CheckPointersSet(std::initializer_list<NamedPointer> pointers);
    void DebugBox(const char* step) const;

    int m_iTargetAxisNum[kMostTargets] = {-1, -1, -1, -1};
    int m_iTargetSystemNum[kMostTargets] = {-1, -1, -1, -1};
    int m_iDataType[kMostTargets] = {-1, -1, -1, -1};
    double m_dSmpCycle = -1.0;  // milliseconds
    double m_dSmpTime = -1.0;   // seconds, from the program's "(smptime=" comment
    CStringArray m_saTestProgramPath;
    CMatrix m_mtxRawData;

private:
    int CheckParameters();
    int SampleData();

    CString m_sName;
    int m_iItem;
};

}  // namespace measure
