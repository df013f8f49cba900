// plugin_framework/run_program.h
#pragma once
#include <vector>

#include "platform/string.h"
#include "plugin_framework/write_tuning_log.h"

class CMatrix;

namespace framework {

// Result of Run for settings that cannot be used.
constexpr int kRunBadSettings = 259;

// Runs a test program on the NC while the NC samples servo signals, and
// fetches the sampled data. Used on the worker thread of a run; its progress
// goes to the tuning log.
class CRunProgram {
public:
    CRunProgram() = default;
    virtual ~CRunProgram();

    // Setters answer 1 when the value was taken, 0 when refused.
    int SetProgramPath(const char* path);
    int SetDebugMessages(int show);
    int SetSamplingMode(int mode);
    int SetSamplingLength(double seconds);
    int SetTargets(int count, const int* systems, const int* axes, const int* signals, const int* flags);

    // 1 when the settings can be used; each fault found is logged.
    int CheckSettings();
    // 0 when the program ran to its end, 259 for unusable settings, -1 for a
    // sampling error the NC reported, else the library's error.
    int Run();
    // The sampled signals, one row each, under a time row; 0 or the library's error.
    int GetData(CMatrix& data);

    int m_nOption = 0;

private:
    CWriteTuningLog m_Log;
    CString m_strProgramPath;
    int m_nDebugMessages = 0;
    int m_nSamplingMode = 0;
    double m_dSamplingLength = 0.0;
    int m_nTargets = 0;
    std::vector<int> m_Systems;
    std::vector<int> m_Axes;
    std::vector<int> m_Signals;
    std::vector<int> m_Flags;
};

}  // namespace framework
