// plugins/speedgain/save_file.cpp
#include "plugins/speedgain/save_file.h"

#include <filesystem>
#include <system_error>

#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/parameter_restore.h"
#include "plugin_framework/strings.h"
#include "plugin_framework/user_folder.h"
#include "plugin_libs/freq_response/engine_log.h"
#include "plugins/speedgain/frame.h"

namespace speedgain {
namespace {

using freqrsps::Utf8;

using framework::Kvtif;
using freqrsps::kLogError;
using freqrsps::LogCall;
using freqrsps::LogEnd;
using freqrsps::LogResult;

constexpr char kSaveFileName[] = "SpeedGain_Save.ini";

// The parameters the file keeps, in the order they are written, and how.
struct SavedParameter {
    int number;
    bool hexadecimal;
};
constexpr SavedParameter kSavedParameters[] = {
    {3, false},  {4, false},  {5, false},  {15, false}, {17, true},  {25, true}, {33, true},
    {38, false}, {46, false}, {57, false}, {83, false}, {87, true},  {88, true},
};

}  // namespace

CString SaveFilePath() { return framework::GetUserDataFolder() + kSaveFileName; }

void DeleteSaveFile() {
    std::error_code ignored;
    std::filesystem::remove(platform::fs::from_system_path(SaveFilePath().GetString()), ignored);
}

void WriteSaveFile(const CArray<framework::CAdjustInfo>& targets, const framework::CServoParamAry& before) {
    DeleteSaveFile();
    const CString file = SaveFilePath();
    SYSTEMTIME now{};
    GetLocalTime(&now);
    CString text;
    text.Format("%04d%02d%02d", now.wYear, now.wMonth, now.wDay);
    WritePrivateProfileString("DateTime", "Date", text, file);
    text.Format("%02d%02d%02d", now.wHour, now.wMinute, now.wSecond);
    WritePrivateProfileString("DateTime", "Time", text, file);
    for (int i = 0; i < targets.GetSize(); ++i) {
        if (targets[i].m_nSelected != 1) continue;
        const CString& section = targets[i].m_strName;
        text.Format("%d", i);
        WritePrivateProfileString(section, "Axis", text, file);
        for (const SavedParameter& saved : kSavedParameters) {
            for (int j = 0; j < before.GetSize(); ++j) {
                const framework::CServoParam& record = before[j];
                if (record.m_nNumber != saved.number || i >= record.GetSize()) continue;
                CString key;
                key.Format("SV%03d", saved.number);
                text.Format(saved.hexadecimal ? "0x%04X" : "%d", record[i]);
                WritePrivateProfileString(section, key, text, file);
                break;
            }
        }
        WritePrivateProfileString(section, "MSG", framework::LoadText(IDS_SAVE_NOT_RUN), file);
    }
    WritePrivateProfileString(nullptr, nullptr, nullptr, file);
}

void WriteSaveFileMessage(const char* targetName, UINT stringId) {
    const CString file = SaveFilePath();
    WritePrivateProfileString(targetName, "MSG", framework::LoadText(stringId), file);
    WritePrivateProfileString(nullptr, nullptr, nullptr, file);
}

int SetServoParameters(CPluginFrame& frame, int readCurrent, int toAfter) {
    LogCall(Utf8(u8"サーボパラを%sの状態に設定します"), toAfter == 1 ? u8"調整後" : u8"調整前");
    framework::CServoParamAry& before = frame.BeforeList();
    framework::CServoParamAry& after = frame.AfterList();
    int result = 1;
    // An after list that cannot be read now (the NC gone) does not stop the
    // way back: every parameter is then put back, each write checked and
    // skipped where the NC holds the value already.
    bool afterKnown = true;
    if (readCurrent == 0) {
        framework::CServoParamAry now;
        afterKnown = now.LoadFromNc(frame.m_ParamNames) == 1;
        if (afterKnown) after = now;
    }
    const bool sameLists = afterKnown && before.GetSize() == after.GetSize();
    const bool writeAll = !afterKnown && toAfter == 0;
    // Written all, the outcome is the writes': each waits for an NC gone.
    if (!sameLists && !writeAll) result = 0;
    // One parameter that does not take stops none of the others.
    for (int j = 0; j < before.GetSize() && (sameLists || writeAll); ++j) {
        // Back to before: what the run changed. To after: what the result page's edits changed.
        const framework::CServoParamAry& changedFrom = toAfter == 1 ? frame.m_EditedList : before;
        if (!writeAll && (j >= changedFrom.GetSize() || !(changedFrom[j] != after[j]))) continue;
        const framework::CServoParam& source = toAfter == 1 ? after[j] : before[j];
        // Every axis is tried: one that does not take is told, the others still go.
        for (int i = 0; i < source.GetSize(); ++i) {
            int system = 0, axis = 0;
            if (Kvtif().ConvertSerialAxisToSystemAxis(i, &system, &axis) != 0 ||
                !framework::CheckedWrite(framework::ServoParameter(system, axis, source.m_strName), source[i]))
                result = 0;
        }
    }
    if (result == 1) {
        DeleteSaveFile();
    } else {
        LogResult(kLogError, Utf8(u8"サーボパラを%sの状態に設定できませんでした. %sを残します."), toAfter == 1 ? u8"調整後" : u8"調整前",
                  kSaveFileName);
    }
    LogEnd();
    return result;
}

}  // namespace speedgain
