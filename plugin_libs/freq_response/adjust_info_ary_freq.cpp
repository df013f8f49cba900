// plugin_libs/freq_response/adjust_info_ary_freq.cpp
#include "plugin_libs/freq_response/adjust_info_ary_freq.h"

#include <cstdlib>
#include <cstring>

#include "platform/profile.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/parameter_ledger.h"
#include "plugin_framework/user_folder.h"
#include "plugin_libs/freq_response/engine_log.h"

namespace freqrsps {
namespace {

using framework::Kvtif;

// Reads settings from KVT.ini and builds the list of axes from the NC. The typed readers go
// through GetString, which logs each read and tells a missing key by a marker text; the
// excitation-level functions put numbered keys on top of them. InitAxes has to fill the axis array
// before FindByName and FindSystemNotReady can search it. Functions that report failure leave it
// to the caller to stop or to use a fallback.
constexpr char kNotFound[] = "NotFound";
constexpr int kValueRoom = 128;
constexpr int kItemRoom = 32;
constexpr int kTextType = 4;

}  // namespace

// Digits only: "2048" passes, while "-5", "+5", " 5", "1.5", an empty text and null do not. GetInt
// relies on this to tell a bad entry from a real 0, which atoi alone cannot.
bool IsPlainDecimal(const char* text) {
    if (text == nullptr || *text == '\0') return false;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return false;
    }
    return true;
}

CFreqIniAccessor::CFreqIniAccessor() : m_strFile(framework::GetUserDataFolder() + "KVT.ini") {}

int CFreqIniAccessor::GetString(const char* section, const char* key, CString& value) const {
    char text[kValueRoom] = {};
    GetPrivateProfileString(section, key, kNotFound, text, kValueRoom, m_strFile);
    // Assigned before the check, so on a result of 0 the caller's string holds "NotFound" and not
    // its former text.
    value = text;
    if (std::strcmp(text, kNotFound) == 0) {
        LogResult(kLogError, "%s [%s] %s=", ToUtf8(m_strFile).c_str(), section, key);
        return 0;
    }
    LogResult(kLogInfo, "%s [%s] %s=%s", ToUtf8(m_strFile).c_str(), section, key, ToUtf8(text).c_str());
    return 1;
}

int CFreqIniAccessor::GetInt(const char* section, const char* key, int& value) const {
    CString text;
    // On failure the value is left untouched, so a caller can preset its default.
    if (!GetString(section, key, text) || !IsPlainDecimal(text)) return 0;
    value = std::atoi(text);
    return 1;
}

int CFreqIniAccessor::GetIntOr(const char* section, const char* key, int fallback) const {
    int value = fallback;
    return GetInt(section, key, value) ? value : fallback;
}

// Only a missing key gives 0. The text is not checked as GetInt does it: atof reads "abc" as 0.0,
// and the result is still 1.
int CFreqIniAccessor::GetDouble(const char* section, const char* key, double& value) const {
    CString text;
    if (!GetString(section, key, text)) return 0;
    value = std::atof(text);
    return 1;
}

void CFreqIniAccessor::WriteString(const char* section, const char* key, const char* value) const {
    WritePrivateProfileString(section, key, value, m_strFile);
}

int DefaultMsigAmplitude() { return CFreqIniAccessor().GetIntOr("MsigGain", "MinAmplitude.Default", 0); }

// Keys are numbered from 1 to the total. A level without a name is skipped but keeps its number:
// with names for 1 and 3 only, the list holds levels 1 and 3 at indexes 0 and 1. True means that
// the total was usable; the list may still be empty.
bool ListMsigLevels(CArray<MsigLevelEntry>& levels) {
    levels.RemoveAll();
    CFreqIniAccessor ini;
    int total = 0;
    if (!ini.GetInt("MsigGain", "MinAmplitude.Total", total) || total <= 0) return false;
    for (int n = 1; n <= total; ++n) {
        CString key, name;
        key.Format("MinAmplitude%d.Name", n);
        if (!ini.GetString("MsigGain", key, name) || name.IsEmpty()) continue;
        key.Format("MinAmplitude%d.Value", n);
        int value = 0;
        // A named level without a usable value ends the list; the levels before it stay.
        if (!ini.GetInt("MsigGain", key, value)) break;
        levels.Add(MsigLevelEntry{n, name});
    }
    return true;
}

// Gives an index into the list, not a level number. An unknown level falls back to index 0, also
// for an empty list, so the size has to be checked before the index is used.
int FindMsigLevelEntry(const CArray<MsigLevelEntry>& levels, int level) {
    for (int i = 0; i < levels.GetSize(); ++i) {
        if (levels[i].nLevel == level) return i;
    }
    return 0;
}

bool IsRegisteredMsigLevel(int level) {
    CFreqIniAccessor ini;
    int total = 0;
    if (!ini.GetInt("MsigGain", "MinAmplitude.Total", total)) {
        LogResult(kLogError, Utf8(u8"目標値の登録数取得エラー"));
        return false;
    }
    // Levels count from 1, so the total itself is still valid.
    if (level <= 0 || level > total) {
        LogResult(kLogError, Utf8(u8"レベル値エラー"));
        return false;
    }
    return true;
}

// The range check comes first, so a value key left in the file beyond the total is not used. The
// output is written only on success.
bool ReadMsigLevelAmplitude(int level, int& value) {
    if (!IsRegisteredMsigLevel(level)) return false;
    CFreqIniAccessor ini;
    CString key;
    key.Format("MinAmplitude%d.Value", level);
    int amplitude = 0;
    if (!ini.GetInt("MsigGain", key, amplitude)) {
        LogResult(kLogError, Utf8(u8"目標値の名称取得エラー"));
        return false;
    }
    LogResult(kLogInfo, Utf8(u8"振動係数=%d"), amplitude);
    value = amplitude;
    return true;
}

CAdjustInfoAryFreq::~CAdjustInfoAryFreq() = default;

// The result is 1 only when each axis gave its name. The array is sized before the loop, so after
// a failure it has its full length, with the records from the failing axis on not filled in.
int CAdjustInfoAryFreq::InitAxes() {
    LogCall(Utf8(u8"軸数と軸名の初期化を行います"));
    char text[kItemRoom] = {};
    int result = 0;
    if (Kvtif().NcGetInformation("AXISNUM", text, 0) == 0 && std::atoi(text) > 0) {
        const int count = std::atoi(text);
        SetSize(count);
        const int amplitude = DefaultMsigAmplitude();
        result = 1;
        for (int i = 0; i < count; ++i) {
            int system = 0, axis = 0;
            if (Kvtif().IsReady()) Kvtif().ConvertSerialAxisToSystemAxis(i, &system, &axis);
            char name[kItemRoom] = {};
            if (Kvtif().GetInformation(system, axis, "AXISNAME", name, kTextType) != 0) {
                result = 0;
                break;
            }
            framework::CAdjustInfo& record = ElementAt(i);
            // The system is shown counted from 1 and only the first letter of the name is used:
            // system 0 with "X" becomes "$1-X", the form FindByName compares with.
            record.m_strName.Format("$%d-%c", system + 1, name[0]);
            // A restore that meets the NC gone names the axis as the wizard does.
            framework::NoteAxisName(system, axis, record.m_strName);
            record.m_anSetting2[0] = Kvtif().IsNoServo(system, axis);
            record.m_nSetting1 = amplitude;
            record.m_nSetting3 = 0;
            record.m_nInterpolation = 0;
        }
    }
    LogEnd();
    return result;
}

int CAdjustInfoAryFreq::FindByName(const char* name) const {
    for (int i = 0; i < GetSize(); ++i) {
        if (GetAt(i).m_strName == name) return i;
    }
    return -1;
}

// The first loop finds the highest part system that has an axis, the second asks each system from
// 0 up and stops at the first that is not ready. The result is that system's number counted from
// 0, or -1 when none reports a state other than 0. With an empty array system 0 is still asked.
int CAdjustInfoAryFreq::FindSystemNotReady() const {
    LogCall(Utf8(u8"全系統に対して運転モードのチェックを行います"));
    int lastSystem = 0;
    for (int i = 0; i < GetSize(); ++i) {
        int system = 0, axis = 0;
        if (Kvtif().ConvertSerialAxisToSystemAxis(i, &system, &axis) == 0 && system > lastSystem) lastSystem = system;
    }
    int notReady = -1;
    for (int system = 0; system <= lastSystem && notReady < 0; ++system) {
        int state = 0;
        Kvtif().CheckTuningExecReady(system, 0, &state);
        if (state != 0) notReady = system;
    }
    LogEnd();
    return notReady;
}

}  // namespace freqrsps
