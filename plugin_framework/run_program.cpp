// plugin_framework/run_program.cpp
#include "plugin_framework/run_program.h"

#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>

#include "kvtif/kvtif.h"
#include "matwrap/matrix.h"
#include "ncwire/nc_item_table.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/nc_info.h"
#include "plugin_framework/program_files.h"
#include "plugin_framework/string_ids.h"
#include "plugin_framework/strings.h"

namespace framework {

namespace {

// Runs an NC program while servo signals are sampled, then copies the samples into a matrix. The
// setters fill a CRunProgram, Run checks the settings, prepares sampling or selects a plain
// target, loads the program and polls until the sampling ends, and GetData then collects the
// samples. GetData passes its library call to FetchSampledData as a callback, which keeps the
// buffers and the matrix layout apart from the source of the data. Failure reasons cross threads
// through g_reason under g_reasonMutex: Run clears it, Failed sets it, TakeRunFailureReason
// empties it.
constexpr int kSamplingBusy = 1;
constexpr int kSamplingError = -1;
constexpr auto kPollInterval = std::chrono::milliseconds(500);
// Counted in doubles per channel: FetchSampledData allocates 1310720 * 8 bytes, 10 MiB, for each
// one.
constexpr int kFullCapacity = 1310720;
constexpr int kHalfCapacity = 655360;  // NC models 11 and 14 sample into half the room
// The library's result of a program whose cycle start did not come within its wait.
constexpr int kCycleStartTimedOut = -3;

// The reason of the last failed run: set on the run's worker thread, taken
// on the page's thread once the worker has ended.
std::mutex g_reasonMutex;
// One slot shared by all runs: a later reason replaces one that was not taken.
CString g_reason;

// The arguments reach a printf-style Format, so each must match its specifier: strings go in as
// GetString(), and a double needs a cast before %d.
void log_line(CWriteTuningLog& log, const char* format, auto... args) {
    CString text;
    text.Format(format, args...);
    log.Write(text);
}

}  // namespace

CRunProgram::~CRunProgram() = default;

// A reason needs three things at once: the call succeeded, the run state is stopped, and the alarm
// text is not empty.
CString NcAlarmReason(int system) {
    // An NC that stopped answering is not asked again: its silence is the
    // reason, which the error says otherwise.
    if (Kvtif().GetTimeOutFlg() != 0) return {};
    int run = kProgramRunIdle;
    // Zero-filled, so the text tests as empty if the library writes none.
    char alarm[nc_item::kAlarmMessageRoom] = {};
    if (Kvtif().GetNcProgramRunState(system, &run, alarm, sizeof alarm) != 0) return {};
    if (run != kProgramRunStopped || alarm[0] == '\0') return {};
    CString reason;
    reason.Format(LoadText(IDS_RUN_ALARM).GetString(), alarm);
    return reason;
}

namespace {

// Any nonzero flag counts, the wrapper's -1 included. IsLoaded comes first, so an unloaded library
// gives false and the general error texts.
bool NcDoesNotAnswer() {
    // The library's time-out flag stands after an access the NC did not
    // answer; the wrapper answers -1 while the link is down.
    return Kvtif().IsLoaded() && Kvtif().GetTimeOutFlg() != 0;
}

}  // namespace

// The flag is read anew on each call, so this and TuningFailedStatusId can differ if the NC falls
// silent between them.
UINT TuningErrorTextId() { return NcDoesNotAnswer() ? IDS_TUNING_ERROR_NC_GONE : IDS_TUNING_ERROR; }

UINT TuningFailedStatusId() { return NcDoesNotAnswer() ? IDS_WAITING_FOR_NC : IDS_TUNING_FAILED; }

void SetRunFailureReason(const CString& reason) {
    const std::lock_guard lock(g_reasonMutex);
    g_reason = reason;
}

// Copying and emptying under one lock hands each reason out once; a second call gets an empty
// string.
CString TakeRunFailureReason() {
    const std::lock_guard lock(g_reasonMutex);
    CString reason = g_reason;
    g_reason.Empty();
    return reason;
}

int CRunProgram::SetProgramPath(const char* path) {
    if (path == nullptr || *path == '\0') return 0;
    m_strProgramPath = path;
    return 1;
}

int CRunProgram::SetDebugMessages(int show) {
    m_nDebugMessages = show;
    return 1;
}

// Only mode 1 samples; Run treats every other value as a run without sampling.
int CRunProgram::SetSamplingMode(int mode) {
    m_nSamplingMode = mode;
    return 1;
}

// Written as !(seconds > 0) so that NaN is refused too: every ordered comparison with it is false.
int CRunProgram::SetSamplingLength(double seconds) {
    if (!(seconds > 0)) return 0;
    m_dSamplingLength = seconds;
    return 1;
}

// Each array must hold count entries, entry i of all four describing target i. They are copied, so
// the caller may free them afterwards; a refusal keeps the earlier targets.
int CRunProgram::SetTargets(int count, const int* systems, const int* axes, const int* signals, const int* flags) {
    if (count <= 0 || systems == nullptr || axes == nullptr || signals == nullptr || flags == nullptr) return 0;
    const auto n = static_cast<std::size_t>(count);
    m_Systems.assign(systems, systems + n);
    m_Axes.assign(axes, axes + n);
    m_Signals.assign(signals, signals + n);
    m_Flags.assign(flags, flags + n);
    m_nTargets = count;
    return 1;
}

// A missing path ends the check at once, while the sampling faults are all logged before 0 is
// returned. Length and targets matter only in mode 1; signals and flags are not checked.
int CRunProgram::CheckSettings() {
    if (m_strProgramPath.IsEmpty()) {
        log_line(m_Log, "m_sProgramPath=%s\n", m_strProgramPath.GetString());
        return 0;
    }
    if (m_nSamplingMode != 1) return 1;
    int usable = 1;
    if (!(m_dSamplingLength > 0)) {
        log_line(m_Log, "m_dSamplingLength=%d\n", static_cast<int>(m_dSamplingLength));
        usable = 0;
    }
    if (m_nTargets <= 0) {
        log_line(m_Log, "m_iNumberOfTarget=%d\n", m_nTargets);
        usable = 0;
    }
    for (int i = 0; i < m_nTargets; ++i) {
        const auto at = static_cast<std::size_t>(i);
        if (m_Systems[at] < 0) {
            log_line(m_Log, "m_iSystemNum[%d]=%d\n", i, m_Systems[at]);
            usable = 0;
        }
        if (m_Axes[at] < 0) {
            log_line(m_Log, "m_iAxisNum[%d]=%d\n", i, m_Axes[at]);
            usable = 0;
        }
    }
    return usable;
}

int CRunProgram::Run() {
    m_Log.Write("<CRunProgram::Run>\n");
    // Cleared before the checks, because the returns ahead of the load bypass Failed and would
    // leave the former run's reason standing.
    SetRunFailureReason(CString());
    if (CheckSettings() == 0) {
        m_Log.Write("Ilegal parameter\n");
        return kRunBadSettings;
    }
    // A program file cut short is not sent: it would stop the NC anywhere.
    if (IsCutProgramFile(m_strProgramPath)) {
        m_Log.Write("Program file cut short: " + m_strProgramPath + "\n");
        return kRunBadSettings;
    }
    CKVTIF& kvtif = Kvtif();
    if (m_nSamplingMode == 1) {
        if (m_nTargets == 0 || !(m_dSamplingLength > 0)) return kRunBadSettings;
        int result = kvtif.SamplingSetSamplingConfiguration(m_Systems.data(), m_Axes.data(), m_Signals.data(),
                                                            m_Flags.data(), m_nTargets, &m_dSamplingLength,
                                                            m_nOption);
        if (result != 0) return result;
        // Sampling is readied before the load, so a failure here returns with no program sent.
        result = kvtif.SamplingReadyToStart(0.0);
        if (result != 0) return result;
    } else if (const int result = SetTargetWithoutSampling(m_Systems, m_Axes); result != 0) {
        return result;
    }
    if (m_nDebugMessages == 1) AfxMessageBox(CString("Executing progarm\n") + m_strProgramPath);
    m_Log.Write(m_strProgramPath + "\n");
    // true marks the load as the call whose -3 means that the cycle start did not come.
    if (const int result = kvtif.NcLoadProgram(m_strProgramPath, 1); result != 0) return Failed(result, true);
    // Both modes wait here, so a run without sampling also ends by the sampling status.
    if (const int result = WaitForSamplingEnd(); result != 0) return Failed(result, false);
    if (m_nDebugMessages == 1) AfxMessageBox("Done");
    m_Log.Write("</CRunProgram::Run>\n");
    return 0;
}

// Failed(-3, true) keeps the cycle start text; Failed(-3, false) and other codes ask the NC for an
// alarm on the first target's part system, or on 0 without targets.
int CRunProgram::Failed(int result, bool startWait) {
    CString reason;
    if (startWait && result == kCycleStartTimedOut) {
        m_Log.Write("Cycle start did not come within the wait\n");
        reason = LoadText(IDS_CYCLE_START_TIMED_OUT);
    } else {
        reason = NcAlarmReason(m_Systems.empty() ? 0 : m_Systems.front());
        if (!reason.IsEmpty()) m_Log.Write(reason + "\n");
    }
    SetRunFailureReason(reason);
    return result;
}

int CRunProgram::GetData(CMatrix& data) {
    m_Log.Write("<CRunProgram::GetData>\n");
    const int result = FetchSampledData(
        m_nTargets,
        [this](double** buffers, int& channels, int& samples, double& period) {
            if (m_nDebugMessages == 1) AfxMessageBox("Getting Data");
            int layout = 0;
            const int r = Kvtif().SamplingGetSampledData(buffers, &channels, &samples, &period, &layout);
            if (r == 0 && m_nDebugMessages == 1) AfxMessageBox("Done");
            return r;
        },
        data);
    // Returning before the closing tag leaves the opening one unmatched in the log, which marks a
    // failed fetch.
    if (result != 0) return result;
    m_Log.Write("</CRunProgram::GetData>\n");
    return 0;
}

int SampledDataCapacity() {
    // -1 matches neither model, so a call that leaves it untouched selects the full capacity.
    int model = -1;
    GetNcModelCode(model);
    return model == 11 || model == 14 ? kHalfCapacity : kFullCapacity;
}

int SetTargetWithoutSampling(const std::vector<int>& systems, const std::vector<int>& axes) {
    int system = systems.empty() ? 0 : systems.front();
    int axis = axes.empty() ? 0 : axes.front();
    return Kvtif().NonSamplingSetTarget(&system, &axis);
}

int WaitForSamplingEnd() {
    // Starting as busy makes the loop sleep once before its first query: busy, busy, finished
    // takes about 1.5 s.
    int status = kSamplingBusy;
    while (status == kSamplingBusy) {
        platform::clock::current().sleep_for(kPollInterval);
        if (const int result = Kvtif().SamplingGetStatus(&status); result != 0) return result;
        if (status == kSamplingError) return kSamplingError;
    }
    return 0;
}

// Two channels with 3 samples at a period of 0.5 give a 3 x 3 matrix: row 0 holds 0, 0.5, 1.0 and
// rows 1 and 2 the signals.
int FetchSampledData(int channels, const SampledDataFetch& fetch, CMatrix& data) {
    const int capacity = SampledDataCapacity();
    const auto rows = static_cast<std::size_t>(channels > 0 ? channels : 0);
    std::vector<std::unique_ptr<double[]>> storage(rows);
    // storage owns the memory; buffers is only the table of raw pointers that the fetch expects.
    std::vector<double*> buffers(rows);
    for (std::size_t c = 0; c < rows; ++c) {
        storage[c] = std::make_unique<double[]>(static_cast<std::size_t>(capacity));
        buffers[c] = storage[c].get();
    }
    int channelCount = channels;
    // Goes in as the room per channel and comes back as the count written.
    int samples = capacity;
    double period = 0.0;
    if (const int result = fetch(buffers.data(), channelCount, samples, period); result != 0) return result;
    // A count beyond the room offered cannot have been written.
    if (samples > capacity) samples = capacity;
    // A negative count would turn into a huge size in the memcpy below.
    if (samples < 0) samples = 0;
    // Resized only after the fetch succeeded, which is what leaves data untouched on an error.
    data.ReNew(channels + 1, samples);
    for (int i = 0; i < samples; ++i) data[0][i] = i * period;
    for (std::size_t c = 0; c < rows; ++c) {
        double* row = data.ValPtr(static_cast<int>(c) + 1);
        if (row != nullptr) std::memcpy(row, buffers[c], static_cast<std::size_t>(samples) * sizeof(double));
    }
    return 0;
}

}  // namespace framework
