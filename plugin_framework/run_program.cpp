// plugin_framework/run_program.cpp
#include "plugin_framework/run_program.h"

#include <chrono>
#include <cstring>
#include <memory>

#include "matwrap/matrix.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/nc_info.h"

namespace framework {

namespace {

constexpr int kSamplingBusy = 1;
constexpr int kSamplingError = -1;
constexpr auto kPollInterval = std::chrono::milliseconds(500);
constexpr int kFullCapacity = 1310720;
constexpr int kHalfCapacity = 655360;  // NC models 11 and 14 sample into half the room

void log_line(CWriteTuningLog& log, const char* format, auto... args) {
    CString text;
    text.Format(format, args...);
    log.Write(text);
}

}  // namespace

CRunProgram::~CRunProgram() = default;

int CRunProgram::SetProgramPath(const char* path) {
    if (path == nullptr || *path == '\0') return 0;
    m_strProgramPath = path;
    return 1;
}

int CRunProgram::SetDebugMessages(int show) {
    m_nDebugMessages = show;
    return 1;
}

int CRunProgram::SetSamplingMode(int mode) {
    m_nSamplingMode = mode;
    return 1;
}

int CRunProgram::SetSamplingLength(double seconds) {
    if (!(seconds > 0)) return 0;
    m_dSamplingLength = seconds;
    return 1;
}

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
    if (CheckSettings() == 0) {
        m_Log.Write("Ilegal parameter\n");
        return kRunBadSettings;
    }
    CKVTIF& kvtif = Kvtif();
    if (m_nSamplingMode == 1) {
        if (m_nTargets == 0 || !(m_dSamplingLength > 0)) return kRunBadSettings;
        int result = kvtif.SamplingSetSamplingConfiguration(m_Systems.data(), m_Axes.data(), m_Signals.data(),
                                                            m_Flags.data(), m_nTargets, &m_dSamplingLength,
                                                            m_nOption);
        if (result != 0) return result;
        result = kvtif.SamplingReadyToStart(0.0);
        if (result != 0) return result;
    } else {
        // Without sampling the library still needs the axis the program moves.
        int system = m_Systems.empty() ? 0 : m_Systems.front();
        int axis = m_Axes.empty() ? 0 : m_Axes.front();
        const int result = kvtif.NonSamplingSetTarget(&system, &axis);
        if (result != 0) return result;
    }
    if (m_nDebugMessages == 1) AfxMessageBox(CString("Executing progarm\n") + m_strProgramPath);
    m_Log.Write(m_strProgramPath + "\n");
    int result = kvtif.NcLoadProgram(m_strProgramPath, 1);
    if (result != 0) return result;
    int status = kSamplingBusy;
    while (status == kSamplingBusy) {
        platform::clock::current().sleep_for(kPollInterval);
        result = kvtif.SamplingGetStatus(&status);
        if (result != 0) return result;
        if (status == kSamplingError) return kSamplingError;
    }
    if (m_nDebugMessages == 1) AfxMessageBox("Done");
    m_Log.Write("</CRunProgram::Run>\n");
    return 0;
}

int CRunProgram::GetData(CMatrix& data) {
    m_Log.Write("<CRunProgram::GetData>\n");
    int model = -1;
    GetNcModelCode(model);
    const int capacity = model == 11 || model == 14 ? kHalfCapacity : kFullCapacity;
    const auto signals = static_cast<std::size_t>(m_nTargets > 0 ? m_nTargets : 0);
    std::vector<std::unique_ptr<double[]>> storage(signals);
    std::vector<double*> buffers(signals);
    for (std::size_t j = 0; j < signals; ++j) {
        storage[j] = std::make_unique<double[]>(static_cast<std::size_t>(capacity));
        buffers[j] = storage[j].get();
    }
    if (m_nDebugMessages == 1) AfxMessageBox("Getting Data");
    int signalCount = m_nTargets;
    int samples = capacity;
    double period = 0.0;
    int layout = 0;
    const int result = Kvtif().SamplingGetSampledData(buffers.data(), &signalCount, &samples, &period, &layout);
    if (result != 0) return result;
    if (m_nDebugMessages == 1) AfxMessageBox("Done");
    // A count beyond the room offered cannot have been written.
    if (samples > capacity) samples = capacity;
    if (samples < 0) samples = 0;
    data.ReNew(m_nTargets + 1, samples);
    for (int i = 0; i < samples; ++i) data[0][i] = i * period;
    for (std::size_t j = 0; j < signals; ++j) {
        double* row = data.ValPtr(static_cast<int>(j) + 1);
        if (row != nullptr) std::memcpy(row, buffers[j], static_cast<std::size_t>(samples) * sizeof(double));
    }
    m_Log.Write("</CRunProgram::GetData>\n");
    return 0;
}

}  // namespace framework
