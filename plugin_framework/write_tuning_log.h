// plugin_framework/write_tuning_log.h
#pragma once

namespace framework {

// The tuning log, log/UILog.txt in the per-user data folder, shared by every
// plug-in: a fixed-width count line ("#line  00042") and one numbered,
// time-stamped entry per Write. A file that holds the line limit is renamed
// to UILog_<date>_<time>.txt and a new one begun.
class CWriteTuningLog {
public:
    CWriteTuningLog();

    // [LogSetting] OutputLog (on unless "0") and Outputline (1 to 30000,
    // 15000 otherwise) of KVT.ini; nothing is written back.
    void LoadSettings();
    // Appends one entry; the text carries its own line end. Dropped silently
    // when the log is switched off or the file cannot be opened.
    void Write(const char* text);
    // Write of a printf-formatted text.
    void WriteFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));

    int GetOutputSwitch() const { return m_nOutput; }
    int GetLineLimit() const { return m_nLineLimit; }

private:
    int m_nOutput = 1;
    int m_nLineLimit = 15000;
};

}  // namespace framework
