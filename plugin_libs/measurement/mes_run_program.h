// plugin_libs/measurement/mes_run_program.h
#pragma once
#include <vector>

#include "platform/string.h"
#include "plugin_framework/write_tuning_log.h"

class CMatrix;

namespace measure {

// Result of Run for settings that cannot be used.
constexpr int kMesBadSettings = 259;
// Result of Run when the NC reported a sampling error.
constexpr int kMesSamplingError = -1;

// Result of a measurement's sampling when the NC was stopped by an emergency
// stop or a reset while it ran.
constexpr int kMesStoppedDuringRun = 516;
// What the library's run answers for a stop and for a reset during the run.
constexpr int kRunEmergencyStop = -2;
constexpr int kRunReset = -4;
// What the library's program loader answers when the NC has no room left.
constexpr int kRunNoProgramArea = -6;

// Measurement items as the runner numbers them.
enum MeasurementItem : int {
    kItemTimeSeries = 1,
    kItemCircleError = 2,
    kItemSynchronousTap = 3,
    kItemAnySample = 4,
};

// The launcher's settings section of a measurement item; empty for any other
// item.
const char* MeasurementSection(int item);

// An integer key of the launcher's settings file (ProbeHub.ini), taken only
// when it is all digits; 0 otherwise.
int ReadLauncherDigitsKey(const char* section, const char* key);

// The launcher's SendPrg value that has the measurement program sent to the
// NC (and deleted there after the run); with any other the operator runs a
// program the NC holds already.
constexpr int kSendProgram = 1;
// Whether the launcher sends the measurement program of an item section.
bool LauncherSendsProgram(const char* section);

class CCheckedProgramFile;

// Loads a measurement program into the NC with the plain program loader after
// arming the sampling, polls the sampling status until the NC has finished,
// and fetches the sampled data. Used on the worker thread of a measurement;
// its progress goes to the tuning log. Unlike the tunings' runner it passes
// every failure back unchanged and leaves the library's status timer alone.
class CMesRunProgram : public framework::CWriteTuningLog {
public:
    CMesRunProgram() = default;
    virtual ~CMesRunProgram();

    // Setters answer 1 when the value was taken, 0 when refused.
    int SetTargets(int count, const int* systems, const int* axes, const int* dataTypes, const int* flags);
    int SetSamplingLength(const double& seconds);
    int SetSamplingMode(int mode);
    int SetDebugMessages(int show);
    int SetProgramPath(const char* path);
    // The condition dialog's trigger (TriggerChoice) as the library's kind:
    // manual 0, common variable 1, anything else (cycle, device) 2.
    int SetStartTrigger(const int& choice);
    int SetEndTrigger(const int& choice);
    int SetCommonNo(const int& number);
    int SetSamplingCycle(const double& milliseconds);
    int SetSamplingTimeSetting(const int& index);
    int SetFormProcess(const int& form);
    int SetPlcDevice(const char* device);

    int GetStartTriggerKind() const { return m_iStartKind; }
    int GetEndTriggerKind() const { return m_iEndKind; }
    int GetNumberOfTarget() const { return m_iNumberOfTarget; }
    // The part system of the first target, where the program runs; -1 without one.
    int FirstSystem() const { return m_iSystemNum.empty() ? -1 : m_iSystemNum.front(); }

    // 1 when the settings can be used; each fault found is logged.
    int CheckSettings();
    // 0 once the NC has finished the program, 259 for unusable settings, -1
    // for a sampling error the NC reported, else the first failing call's code.
    virtual int Run(int item);
    // The sampled channels, one row each, under a time row in seconds; 0 or
    // the library's code.
    virtual int GetData(CMatrix& raw);

protected:
    // Sets the NC's sampling up for the channels (in sampling mode; arm also
    // writes the start command) or only selects the target: 0 or the code.
    int SetUpTargets(int item, int configurationMode, bool arm);
    // The item's SendPrg setting.
    int SendProgramSetting(int item) const;
    // A program to be sent is read and checked here, once: `sent` keeps it as
    // checked for the load. 0 when it was refused (the user was told why).
    int TakeProgram(int sendProgram, CCheckedProgramFile& sent);
    // Shows the debug box of the program start.
    void ShowProgramStart() const;
    // What the library loads: the checked copy of a program sent, else the
    // path as set (the library does not read it).
    const char* ProgramToLoad(const CCheckedProgramFile& sent) const;
    // Fetches the sampled channels under a time row with the library's
    // fetch mode: 0 or the library's code.
    int FetchData(CMatrix& raw, int fetchMode);

    double m_dSmpCycle = 0.0;  // milliseconds
    int m_iSmpTimeSetting = 0;
    int m_iFormProcess = 0;
    CString m_sProgramPath;
    int m_iDebugMessages = 0;
    int m_iSamplingMode = 0;
    double m_dSamplingLength = 0.0;  // seconds
    int m_iNumberOfTarget = 0;
    std::vector<int> m_iTargetFlags;
    std::vector<int> m_iDataTypes;
    std::vector<int> m_iAxisNum;
    std::vector<int> m_iSystemNum;
    int m_iStartKind = 0;
    int m_iEndKind = 0;
    int m_iCommonNo = 0;
    CString m_sPlcDevice;
};

// The sampling step of a measurement: runs the program with the configured
// runner and fetches the data into raw. A stop or a reset during the run
// becomes kMesStoppedDuringRun, with the NC alarm that stopped it kept as the
// run's failure reason; every other code comes back unchanged.
int SampleMeasurement(CMesRunProgram& run, int item, CMatrix& raw);

}  // namespace measure
