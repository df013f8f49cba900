// plugin_libs/lost_motion_pages/sheet_support.h
#pragma once
#include <vector>

#include "platform/containers.h"
#include "platform/types.h"
#include "plugin_framework/kvt_ini_accessor.h"
#include "plugin_framework/servo_param.h"

// What both lost-motion wizards' sheets share besides their pages: their
// settings, read so that KVT.ini completes itself, and the servo parameters
// kept from before the tuning, which a failed run or Restore writes back.
namespace backlash {

// A setting's value, its default written back when the key is missing (a
// switch other than "1" or "0" counts as missing).
int ReadSettingInt(const framework::CKvtIniAccessor& ini, const char* section, const char* key, int fallback);
int ReadSettingBool(const framework::CKvtIniAccessor& ini, const char* section, const char* key, int fallback);
double ReadSettingDouble(const framework::CKvtIniAccessor& ini, const char* section, const char* key,
                         double fallback);

// Every servo parameter of every NC axis as it stood before the tuning, as
// the NC holds it after, and the after set as the before/after page last
// showed it.
class CKeptServoParameters {
public:
    // The before set from the NC (the after sets start equal to it); false,
    // with nothing kept, when any parameter could not be read.
    bool ReadBefore(const CStringArray& names);
    // The after set read again; kept as it was when the NC cannot be read,
    // but then marked as not read, so that it is neither shown nor written.
    void ReadAfter(const CStringArray& names);
    // Writes set 0 (before) or 1 (after) to the first axisCount NC axes,
    // only the parameters that differ from what the NC was last known to
    // hold (set 0 against the after set, set 1 against the one shown); the
    // after set is read first unless refresh is 1. TOF moves one unit at a
    // time. Every write is checked (framework::CheckedWrite) and every axis
    // tried; 1 when all stand; 0 for bad arguments, a write that did not
    // take, or a set that was never read whole.
    int Write(const CStringArray& names, int axisCount, int refresh, int which);
    framework::CServoParamAry& Set(int after) { return after != 0 ? m_aAfter : m_aBefore; }
    void KeepShownAfter() { m_aShownAfter = m_aAfter; }
    bool BeforeKept() const { return m_bBeforeKept; }
    // Whether set 0 (before) or 1 (after) holds what its last read took from the NC.
    bool WasRead(int after) const { return after != 0 ? m_bAfterRead : m_bBeforeKept; }

private:
    framework::CServoParamAry m_aBefore;
    framework::CServoParamAry m_aAfter;
    framework::CServoParamAry m_aShownAfter;
    bool m_bBeforeKept = false;
    bool m_bAfterRead = false;
};

// Moves TOF of an axis to value in unit steps, going on from what the NC
// holds after a step that failed; true once there, else told (never a jump).
bool PutTorqueOffset(int system, int axis, int value);

// Whether the programs of each entry (an axis, a plane) exist, as the
// program page found them; an entry outside the list reads 0 and is not set.
class CProgramExistsFlags {
public:
    void Reset(int count) { m_aFlags.assign(count > 0 ? static_cast<std::size_t>(count) : 0, 0); }
    void Set(int entry, BYTE exists);
    BYTE Get(int entry) const;

private:
    std::vector<BYTE> m_aFlags;
};

}  // namespace backlash
