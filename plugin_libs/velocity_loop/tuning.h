// plugin_libs/velocity_loop/tuning.h
#pragma once
#include <cstdint>

#include "platform/string.h"

class CDrawGraph;

// SpeedGain's own procedure base (not the framework's): the target, the
// display and warning switches the plug-in frame writes directly, the
// tuning log's paths and settings, and a start time from which the log
// counts.
namespace speedgain {

class CTuning {
public:
    CTuning();
    virtual ~CTuning();
    // Runs the procedure: 0 or its result code.
    virtual int Run() = 0;

    void DebugMessage(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    // 1 to go on, 2 when the user stops the tuning.
    int ConfirmContinue(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    std::uint32_t GetElapsedMs() const;
    void FormatElapsedTime(CString& text) const;
    void WriteTuningLog(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    // Errors of the display settings: a missing graph container and a display value that is not positive.
    int CountDisplaySettingErrors() const;

    int m_nShowGraph = 0;
    int m_nShowWarningDialog = 0;
    int m_nSlaveData = 0;
    CDrawGraph* m_pDrawGraph = nullptr;
    int m_nDisplayValue = 18;
    int m_nSystem = 0;
    int m_nAxis = 0;
    CString m_strAxisName;
    CString m_strLogFolder;
    CString m_strLogFile;
    struct Timer {
        int nInterval = 1000;
        std::uint32_t dwStart = 0;
        std::uint32_t dwNext = 0;
    } m_timer;
    int m_nMaxLogLines = 15000;
    int m_nOutputLog = 1;

private:
    void LoadLogSettings();
};

}  // namespace speedgain
