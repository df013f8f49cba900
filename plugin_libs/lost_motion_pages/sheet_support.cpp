// plugin_libs/lost_motion_pages/sheet_support.cpp
#include "plugin_libs/lost_motion_pages/sheet_support.h"

#include "plugin_framework/kvtif.h"
#include "plugin_framework/nc_info.h"
#include "plugin_framework/parameter_restore.h"
#include "plugin_framework/wizard_start.h"
#include "plugin_libs/lost_motion/lostmotion_tuning.h"

namespace backlash {

int ReadSettingInt(const framework::CKvtIniAccessor& ini, const char* section, const char* key, int fallback) {
    int value = 0;
    if (ini.GetInt(section, key, value) != 0) return value;
    ini.WriteInt(section, key, fallback);
    return fallback;
}

int ReadSettingBool(const framework::CKvtIniAccessor& ini, const char* section, const char* key, int fallback) {
    int value = 0;
    if (ini.GetBool(section, key, value) != 0) return value;
    ini.WriteBool(section, key, fallback);
    return fallback;
}

double ReadSettingDouble(const framework::CKvtIniAccessor& ini, const char* section, const char* key,
                         double fallback) {
    double value = 0;
    if (ini.GetDouble(section, key, value) != 0) return value;
    ini.WriteDouble(section, key, fallback);
    return fallback;
}

bool CKeptServoParameters::ReadBefore(const CStringArray& names) {
    m_bBeforeKept = m_aBefore.LoadFromNc(names) == 1;
    if (!m_bBeforeKept) m_aBefore.RemoveAll();
    m_aAfter = m_aBefore;
    m_aShownAfter = m_aBefore;
    m_bAfterRead = m_bBeforeKept;
    return m_bBeforeKept;
}

void CKeptServoParameters::ReadAfter(const CStringArray& names) {
    framework::CServoParamAry now;
    m_bAfterRead = now.LoadFromNc(names) == 1;
    if (m_bAfterRead) m_aAfter = now;
}

int CKeptServoParameters::Write(const CStringArray& names, int axisCount, int refresh, int which) {
    if ((refresh != 0 && refresh != 1) || (which != 0 && which != 1)) return 0;
    // A link that is not open is waited for by the checked writes below.
    bool afterKnown = true;
    if (refresh == 0) {
        framework::CServoParamAry now;
        afterKnown = framework::IsNcIfReady() && now.LoadFromNc(names) == 1;
        if (afterKnown) {
            m_aAfter = now;
            m_bAfterRead = true;
        }
    }
    // A set that was never read completely is never written.
    if (!WasRead(which)) return 0;
    const framework::CServoParamAry& chosen = which == 0 ? m_aBefore : m_aAfter;
    const framework::CServoParamAry& compared = which == 0 ? m_aAfter : m_aShownAfter;
    // What the NC holds now unknown (the NC gone), the way back puts every
    // parameter back: each write checked, and skipped where the NC holds the
    // value already.
    const bool writeAll = which == 0 && !afterKnown;
    int result = 1;
    for (INT_PTR j = 0; j < chosen.GetSize(); ++j) {
        const framework::CServoParam& want = chosen[j];
        const int k = compared.FindByName(want.m_strName);
        if (!writeAll && k >= 0 && !(want != compared[k])) continue;
        // Every axis is tried: one that does not take is told, the others still go.
        for (int i = 0; i < axisCount && i < want.GetSize(); ++i) {
            int system = 0, axis = 0;
            if (!framework::ToSystemAxis(i, system, axis)) {
                result = 0;
                continue;
            }
            const framework::ParameterPlace place = framework::ServoParameter(system, axis, want.m_strName);
            if (want.m_strName == "TOF") {
                if (!PutTorqueOffset(system, axis, want[i])) result = 0;
            } else if (!framework::CheckedWrite(place, want[i])) {
                result = 0;
            }
        }
    }
    return result;
}

bool PutTorqueOffset(int system, int axis, int value) {
    constexpr int kAttempts = 3;
    const framework::ParameterPlace place = framework::ServoParameter(system, axis, "TOF");
    // The offset moves in unit steps; after a step that failed it goes on
    // from what the NC holds, and never jumps.
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const std::optional<int> now = framework::CheckedRead(place);
        if (!now) break;
        if (MoveTorqueOffset(system, axis, *now, value) == 0) return true;
    }
    framework::ReportNotTaken(place, value);
    return false;
}

void CProgramExistsFlags::Set(int entry, BYTE exists) {
    if (entry >= 0 && static_cast<std::size_t>(entry) < m_aFlags.size())
        m_aFlags[static_cast<std::size_t>(entry)] = exists;
}

BYTE CProgramExistsFlags::Get(int entry) const {
    if (entry < 0 || static_cast<std::size_t>(entry) >= m_aFlags.size()) return 0;
    return m_aFlags[static_cast<std::size_t>(entry)];
}

}  // namespace backlash
