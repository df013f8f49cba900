// plugin_libs/measurement/mes_run_program.cpp
#include "plugin_libs/measurement/mes_run_program.h"

#include "commfunc/file_ctrl.h"
#include "matwrap/matrix.h"
#include "platform/message_box.h"
#include "platform/profile.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/run_program.h"
#include "plugin_libs/measurement/checked_program.h"
#include "plugin_libs/measurement/mes_sampling_info.h"

namespace measure {

namespace {

// Has the NC run a measurement program while its channels are sampled, then fetches the samples.
// The setters fill the fields; Run checks them, takes the program file, sets up and arms the
// sampling, loads the program and waits for the end. GetData comes after a successful Run, with
// the same target count, and SampleMeasurement keeps that order for its caller. The launcher's
// SendPrg key steers the run: it decides whether the program file is read and checked, and it is
// passed on to the loader. A step that fails ends the run with a nonzero code.
constexpr int kTriggerKindManual = 0;
constexpr int kTriggerKindCommonVariable = 1;
constexpr int kTriggerKindDevice = 2;
constexpr int kConfigurationMode = 0;  // the plain loader's sampling set-up
constexpr int kFetchMode = 1;

// The arguments go to a printf-style Format, so a CString must be passed as GetString(), as
// CheckSettings does.
void log_line(framework::CWriteTuningLog& log, const char* format, auto... args) {
    CString text;
    text.Format(format, args...);
    log.Write(text);
}

int trigger_kind(int choice) {
    if (choice == kTriggerManual) return kTriggerKindManual;
    if (choice == kTriggerCommonVariable) return kTriggerKindCommonVariable;
    return kTriggerKindDevice;
}

}  // namespace

// An integer key of the launcher's settings, taken only when it is all digits.
int ReadLauncherDigitsKey(const char* section, const char* key) {
    const CString file = CommFunc::CFileCtrl::GetLocalDirPath() + "ProbeHub.ini";
    char buffer[64] = {};
    GetPrivateProfileString(section, key, "", buffer, sizeof buffer, file);
    if (buffer[0] == '\0') return 0;
    int value = 0;
    for (const char* p = buffer; *p != '\0'; ++p) {
        // A sign, blank or decimal point anywhere voids the whole value, so "-1" reads as 0, not
        // as -1 or 1.
        if (*p < '0' || *p > '9') return 0;
        // Keeps the next step within int: the limit is 214748363, so "2147483640" is given up at
        // its last digit, when value is 214748364, and reads as 0.
        if (value > (0x7fffffff - 9) / 10) return 0;
        value = value * 10 + (*p - '0');
    }
    return value;
}

bool LauncherSendsProgram(const char* section) { return ReadLauncherDigitsKey(section, "SendPrg") == kSendProgram; }

const char* MeasurementSection(int item) {
    switch (item) {
        case kItemTimeSeries: return "TimeSeries_Pre";
        case kItemCircleError: return "CircleError_Pre";
        case kItemSynchronousTap: return "SynchronousTap_Pre";
        case kItemAnySample: return "AnySample_Pre";
        default: return "";
    }
}

CMesRunProgram::~CMesRunProgram() = default;

int CMesRunProgram::SetTargets(int count, const int* systems, const int* axes, const int* dataTypes,
                               const int* flags) {
    if (count < 1 || systems == nullptr || axes == nullptr || dataTypes == nullptr || flags == nullptr) return 0;
    const auto n = static_cast<std::size_t>(count);
    // The arrays are copied, so the caller's may go out of scope before Run, but each must hold at
    // least count entries. The vectors and m_iNumberOfTarget change together, which lets
    // CheckSettings index by the count.
    m_iSystemNum.assign(systems, systems + n);
    m_iAxisNum.assign(axes, axes + n);
    m_iDataTypes.assign(dataTypes, dataTypes + n);
    m_iTargetFlags.assign(flags, flags + n);
    m_iNumberOfTarget = count;
    return 1;
}

int CMesRunProgram::SetSamplingLength(const double& seconds) {
    if (!(seconds > 0.0)) return 0;
    m_dSamplingLength = seconds;
    return 1;
}

int CMesRunProgram::SetSamplingMode(int mode) {
    m_iSamplingMode = mode;
    return 1;
}

int CMesRunProgram::SetDebugMessages(int show) {
    m_iDebugMessages = show;
    return 1;
}

int CMesRunProgram::SetProgramPath(const char* path) {
    if (path == nullptr || *path == '\0') return 0;
    m_sProgramPath = path;
    return 1;
}

int CMesRunProgram::SetStartTrigger(const int& choice) {
    m_iStartKind = trigger_kind(choice);
    return 1;
}

int CMesRunProgram::SetEndTrigger(const int& choice) {
    m_iEndKind = trigger_kind(choice);
    return 1;
}

int CMesRunProgram::SetCommonNo(const int& number) {
    m_iCommonNo = number;
    return 1;
}

int CMesRunProgram::SetSamplingCycle(const double& milliseconds) {
    m_dSmpCycle = milliseconds;
    return 1;
}

int CMesRunProgram::SetSamplingTimeSetting(const int& index) {
    m_iSmpTimeSetting = index;
    return 1;
}

int CMesRunProgram::SetFormProcess(const int& form) {
    m_iFormProcess = form;
    return 1;
}

int CMesRunProgram::SetPlcDevice(const char* device) {
    if (device == nullptr || *device == '\0') return 0;
    m_sPlcDevice = device;
    return 1;
}

int CMesRunProgram::CheckSettings() {
    int usable = 1;
    // Targets matter to this check in sampling mode 1 alone; in another mode a program path is
    // enough.
    if (m_iSamplingMode == 1) {
        if (m_iNumberOfTarget < 1) {
            log_line(*this, "m_iNumberOfTarget=%d\n", m_iNumberOfTarget);
            usable = 0;
        }
        for (int i = 0; i < m_iNumberOfTarget; ++i) {
            const auto at = static_cast<std::size_t>(i);
            if (m_iSystemNum[at] < 0) {
                log_line(*this, "m_iSystemNum[%d]=%d\n", i, m_iSystemNum[at]);
                usable = 0;
            }
            if (m_iAxisNum[at] < 0) {
                log_line(*this, "m_iAxisNum[%d]=%d\n", i, m_iAxisNum[at]);
                usable = 0;
            }
        }
    }
    if (m_sProgramPath.IsEmpty()) {
        log_line(*this, "m_sProgramPath=%s\n", m_sProgramPath.GetString());
        return 0;
    }
    return usable;
}

int CMesRunProgram::SetUpTargets(int item, int configurationMode, bool arm) {
    framework::CKVTIF& kvtif = framework::Kvtif();
    // Outside sampling mode nothing is configured and arm has no effect: the target is selected
    // and that result returned.
    if (m_iSamplingMode != 1) return framework::SetTargetWithoutSampling(m_iSystemNum, m_iAxisNum);
    int movedAxis = 0;
    if (item == 0) {
        // Item 0 has no settings section to read an axis from; after the message the set-up goes
        // on with axis 0.
        AfxMessageBox("Error! Not Set Axis");
    } else {
        movedAxis = ReadLauncherDigitsKey(MeasurementSection(item), "Axis1");
    }
    // The library takes the sampling length only as a whole-second spare word.
    const int result = kvtif.SamplingSetSamplingConfigurationForMes(
        m_iSystemNum.data(), m_iAxisNum.data(), m_iDataTypes.data(), m_iTargetFlags.data(), m_iNumberOfTarget,
        static_cast<int>(m_dSamplingLength), &m_dSmpCycle, m_iSmpTimeSetting, m_iFormProcess, movedAxis,
        configurationMode);
    // Arming waits for an accepted configuration; a failed one returns its code without the start
    // command.
    if (result != 0 || !arm) return result;
    return kvtif.SamplingReadyToStart(0.0);
}

int CMesRunProgram::SendProgramSetting(int item) const {
    // Item 0 has no section of its own, so its program is sent; for others a missing or non-digit
    // SendPrg gives 0, which means not sent.
    return item == 0 ? kSendProgram : ReadLauncherDigitsKey(MeasurementSection(item), "SendPrg");
}

int CMesRunProgram::TakeProgram(int sendProgram, CCheckedProgramFile& sent) {
    // A program the launcher does not send is not read: the NC runs its own.
    if (sendProgram != kSendProgram || sent.Take(m_sProgramPath) != 0) return 1;
    Write("Program file refused: " + m_sProgramPath + "\n");
    return 0;
}

void CMesRunProgram::ShowProgramStart() const {
    if (m_iDebugMessages == 1) AfxMessageBox(CString("MesRunProgram:Executing progarm\n") + m_sProgramPath);
}

const char* CMesRunProgram::ProgramToLoad(const CCheckedProgramFile& sent) const {
    return sent.Path().IsEmpty() ? m_sProgramPath.GetString() : sent.Path().GetString();
}

int CMesRunProgram::Run(int item) {
    Write("<CMesRunProgram::Run>\n");
    if (CheckSettings() == 0) {
        Write("Ilegal parameter\n");
        return kMesBadSettings;
    }
    // Read once, so the file check and the load act on the same value even if the settings file
    // changes in between.
    const int sendProgram = SendProgramSetting(item);
    CCheckedProgramFile sent;
    if (TakeProgram(sendProgram, sent) == 0) return kMesBadSettings;
    // The sampling has to be armed before the load, or the program could start with nothing
    // recording it.
    if (const int result = SetUpTargets(item, kConfigurationMode, true); result != 0) return result;
    ShowProgramStart();
    Write(m_sProgramPath + "\n");
    if (const int result = framework::Kvtif().NcLoadProgram(ProgramToLoad(sent), sendProgram); result != 0)
        return result;
    if (const int result = framework::WaitForSamplingEnd(); result != 0) return result;
    if (m_iDebugMessages == 1) AfxMessageBox("MesRunProgram:Done");
    Write("</CMesRunProgram::Run>\n");
    return 0;
}

int CMesRunProgram::FetchData(CMatrix& raw, int fetchMode) {
    Write("<CMesRunProgram::GetData>\n");
    // FetchSampledData supplies the buffers and the lambda has the library fill them; with 2
    // targets raw gets 3 rows, the time row first.
    const int result = framework::FetchSampledData(
        m_iNumberOfTarget,
        [this, fetchMode](double** buffers, int& channels, int& samples, double& period) {
            if (m_iDebugMessages == 1) AfxMessageBox("MesRunProgram:Getting Data");
            const int r = framework::Kvtif().SamplingGetSampledDataForMes(buffers, &channels, &samples, &period,
                                                                          fetchMode);
            if (r == 0 && m_iDebugMessages == 1) AfxMessageBox("MesRunProgram:Done");
            return r;
        },
        raw);
    if (result != 0) return result;
    Write("</CMesRunProgram::GetData>\n");
    return 0;
}

int CMesRunProgram::GetData(CMatrix& raw) { return FetchData(raw, kFetchMode); }

int SampleMeasurement(CMesRunProgram& run, int item, CMatrix& raw) {
    // Clears the reason of an earlier run, so a failure without an alarm does not show an old one.
    framework::SetRunFailureReason(CString());
    const int result = run.Run(item);
    if (result == 0) return run.GetData(raw);
    // A reset, -4, comes back as 516, whereas -6 for a lack of program room passes through and
    // lets CMesMeasurement::Run show its message.
    if (result == kRunEmergencyStop || result == kRunReset) {
        // The alarm is looked up in the first target's part system, where the program runs; a
        // reason that is empty is stored but not logged.
        const CString reason = framework::NcAlarmReason(run.FirstSystem());
        if (!reason.IsEmpty()) run.Write(reason + "\n");
        framework::SetRunFailureReason(reason);
        return kMesStoppedDuringRun;
    }
    return result;
}

}  // namespace measure
