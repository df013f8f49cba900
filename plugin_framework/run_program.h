// plugin_framework/run_program.h
#pragma once
#include <functional>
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
    // Keeps what the NC tells of why the run failed (RunFailureReason); the result as it came.
    int Failed(int result, bool startWait);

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

// What stopped the last program run of a tuning that failed, in the user's
// words: the NC alarm that stopped it, with the alarm's text, or the cycle
// start that did not come within the library's wait; empty when the NC named
// no reason. Kept from the failure until it is taken or the next run starts;
// the page that shows the run's error takes it.
CString TakeRunFailureReason();
// Keeps the reason of a failed run for the page that shows its error: the
// measurements' runners set it as the tunings' runner does.
void SetRunFailureReason(const CString& reason);

// "運転がNCのｱﾗｰﾑで停止しました｡" with the alarm's text while an NC alarm stands
// on part system `system` (0-based) and stops its run; empty when none does,
// or the NC cannot tell (it stopped answering).
CString NcAlarmReason(int system);

// The error a tuning ends with before its parameters are put back: E011 says
// they go back, or, while the NC does not answer, that they go back once it
// answers again.
UINT TuningErrorTextId();
// The run page's line behind that error: the parameters go back and the
// tuning ends, or, while the NC does not answer, that it waits for the NC
// (the line the restore's waiting shows).
UINT TuningFailedStatusId();

// What the runners of test and measurement programs share.

// Samples per channel the NC's sampling buffer holds for its model.
int SampledDataCapacity();

// Selects the axis a program moves when nothing is sampled: the first
// target's, or axis 0 of part system 0 without targets. 0 or the library's code.
int SetTargetWithoutSampling(const std::vector<int>& systems, const std::vector<int>& axes);

// Polls the sampling status every 500 ms while the NC reports the sampling
// busy. 0 once it has finished, -1 for a sampling error the NC reported, else
// the library's code (a stop or a reset during the run fails the call itself).
int WaitForSamplingEnd();

// Fetches sampled channels from the library: given a buffer of `samples`
// doubles per channel, it fills them and answers how many samples it wrote,
// the channel count and the sampling period in seconds; 0 or its code.
using SampledDataFetch = std::function<int(double** buffers, int& channels, int& samples, double& period)>;

// Fetches `channels` channels into data: one row each under a time row in
// seconds. 0, or the fetch's code with data left as it was.
int FetchSampledData(int channels, const SampledDataFetch& fetch, CMatrix& data);

}  // namespace framework
