// plugin_libs/velocity_loop/tuning.cpp
#include "plugin_libs/velocity_loop/tuning.h"

#include <cstdarg>
#include <cstdlib>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/message_box.h"
#include "plugin_framework/user_folder.h"
#include "plugin_libs/freq_response/adjust_info_ary_freq.h"

namespace speedgain {
namespace {

constexpr int kDefaultLines = 15000;
constexpr int kMaxLines = 30000;
constexpr int kFormatRoom = 1024;
constexpr int kConfirmOk = 1;
constexpr int kConfirmStopped = 2;

// Text beyond 1023 characters is cut off by vsnprintf, which still ends it with a null, so a long
// message loses its tail but cannot run past the buffer.
CString format_v(const char* format, va_list args) {
    char text[kFormatRoom];
    std::vsnprintf(text, sizeof text, format, args);
    return CString(text);
}

}  // namespace

CTuning::CTuning() {
    m_strLogFolder = framework::GetUserDataFolder() + "log\\";
    m_strLogFile = m_strLogFolder + "UILog.txt";
    LoadLogSettings();
    m_timer.dwStart = GetTickCount();
    m_timer.dwNext = m_timer.dwStart + m_timer.nInterval;
}

CTuning::~CTuning() = default;

// Reads the settings and repairs them as it goes: a missing or unusable entry is replaced by its
// default, which is also written back. OutputLog accepts just "0" and "1", and anything else turns
// the log on.
void CTuning::LoadLogSettings() {
    const freqrsps::CFreqIniAccessor ini;
    CString text;
    ini.GetString("LogSetting", "OutputLog", text);
    if (text == "1" || text == "0") {
        m_nOutputLog = text == "1" ? 1 : 0;
    } else {
        m_nOutputLog = 1;
        ini.WriteString("LogSetting", "OutputLog", "1");
    }
    // With the log off, the line limit is not read and keeps the default from the class.
    if (m_nOutputLog != 1) return;
    ini.GetString("LogSetting", "Outputline", text);
    const int lines = std::atoi(text);
    // atoi gives 0 for text that is no number, so such an entry falls under the lower bound and
    // becomes 15000.
    if (text == "NotFound" || lines < 1 || lines > kMaxLines) {
        m_nMaxLogLines = kDefaultLines;
        ini.WriteString("LogSetting", "Outputline", "15000");
    } else {
        m_nMaxLogLines = lines;
    }
}

void CTuning::DebugMessage(const char* format, ...) const {
    if (m_nShowWarningDialog != 1) return;
    va_list args;
    va_start(args, format);
    const CString text = format_v(format, args);
    va_end(args);
    AfxMessageBox(text, MB_OK);
}

int CTuning::ConfirmContinue(const char* format, ...) const {
    if (m_nShowWarningDialog != 1) return kConfirmOk;
    va_list args;
    va_start(args, format);
    const CString text = format_v(format, args);
    va_end(args);
    if (AfxMessageBox(text, MB_OKCANCEL | MB_ICONINFORMATION) == IDOK) return kConfirmOk;
    AfxMessageBox("TUNING ABORTED BY USER !", MB_OK);
    return kConfirmStopped;
}

// The unsigned subtraction stays right when the tick count wraps past 2^32 ms, as long as less
// than one full turn has passed.
std::uint32_t CTuning::GetElapsedMs() const { return GetTickCount() - m_timer.dwStart; }

void CTuning::FormatElapsedTime(CString& text) const {
    const std::uint32_t ms = GetElapsedMs();
    // 3725000 ms is 3725 s and gives 01:02:05. The hours are not reduced at 24, so a long run goes
    // on to 25 and more.
    text.Format("%02d:%02d:%02d", static_cast<int>(ms / 3600000), static_cast<int>(ms / 1000 % 3600 / 60),
                static_cast<int>(ms / 1000 % 60));
}

// The file's first line holds the number of the last entry. Each call reads it, overwrites it in
// place with the next number and appends the message, so a restart carries on counting.
void CTuning::WriteTuningLog(const char* format, ...) const {
    if (m_nOutputLog != 1) return;
    va_list args;
    va_start(args, format);
    const CString message = format_v(format, args);
    va_end(args);
    const std::string path = platform::fs::from_system_path(m_strLogFile.GetString()).string();
    // "r+b" keeps the existing lines. "w+b" would empty the file, so it is tried just when the
    // first open fails.
    std::FILE* file = std::fopen(path.c_str(), "r+b");
    if (file == nullptr) file = std::fopen(path.c_str(), "w+b");
    if (file == nullptr) return;
    char first[64] = {};
    int count = 0;
    const bool hasLine = std::fgets(first, sizeof first, file) != nullptr;
    // The digits follow the six characters of "#line ". The buffer starts zeroed, so a shorter
    // line yields 0.
    if (hasLine) count = std::atoi(first + 6);
    if (hasLine && count >= m_nMaxLogLines) {
        std::fclose(file);
        const std::time_t now = std::time(nullptr);
        std::tm t{};
        localtime_r(&now, &t);
        CString moved;
        moved.Format("%s_%d%02d%02d_%02d%02d%02d%s", "UILog", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                     t.tm_min, t.tm_sec, ".txt");
        std::error_code error;
        std::filesystem::rename(path, std::filesystem::path(path).parent_path() / moved.GetString(), error);
        file = std::fopen(path.c_str(), "w+b");
        if (file == nullptr) return;
        count = 0;
    }
    CString elapsed;
    FormatElapsedTime(elapsed);
    std::fseek(file, 0, SEEK_SET);
    // The five-digit width keeps this line's length constant, so the overwrite does not touch the
    // entry after it; the largest limit, 30000, fits.
    std::fprintf(file, "%s %05d\r\n", "#line ", count + 1);
    std::fseek(file, 0, SEEK_END);
    std::fprintf(file, "%05d %s\t%s\r\n", count + 1, elapsed.GetString(), message.GetString());
    std::fclose(file);
}

int CTuning::CountDisplaySettingErrors() const {
    if (m_nShowGraph != 1) return 0;
    return (m_pDrawGraph == nullptr ? 1 : 0) + (m_nDisplayValue <= 0 ? 1 : 0);
}

}  // namespace speedgain
