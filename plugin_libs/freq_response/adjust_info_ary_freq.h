// plugin_libs/freq_response/adjust_info_ary_freq.h
#pragma once
#include "platform/string.h"
#include "plugin_framework/adjust_info.h"

namespace freqrsps {

// The frequency-response plug-ins' reads of KVT.ini: each read tells the
// log viewer what it found ("file [section] key=value") or, at error
// level, that the key is missing.
class CFreqIniAccessor {
public:
    CFreqIniAccessor();
    // 1 found, 0 missing (the value read is "NotFound"); at most 127 characters.
    int GetString(const char* section, const char* key, CString& value) const;
    // 1 when the text is found and is nothing but the digits 0 to 9;
    // otherwise 0 and value unchanged.
    int GetInt(const char* section, const char* key, int& value) const;
    int GetIntOr(const char* section, const char* key, int fallback) const;
    // 1 when found; the text converted as written (non-numeric text gives 0).
    int GetDouble(const char* section, const char* key, double& value) const;
    void WriteString(const char* section, const char* key, const char* value) const;
    const CString& GetFileName() const { return m_strFile; }

private:
    CString m_strFile;
};

// True for a text of one or more digits 0 to 9 and nothing else.
bool IsPlainDecimal(const char* text);

// The [MsigGain] MinAmplitude.Default of every axis, 0 when missing or not a plain number.
int DefaultMsigAmplitude();

// The excitation levels of [MsigGain] that a level combo lists: for L = 1 up
// to MinAmplitude.Total, each MinAmplitude<L>.Name that is not empty, as long
// as its MinAmplitude<L>.Value is a plain number (the first that is not ends
// the list). False, with nothing listed, when no level is registered (Total
// missing, not a plain number or 0).
struct MsigLevelEntry {
    int nLevel;
    CString strName;
};
bool ListMsigLevels(CArray<MsigLevelEntry>& levels);
// The entry of a level in such a list; the first (0) when it is not listed.
int FindMsigLevelEntry(const CArray<MsigLevelEntry>& levels, int level);

// True when level lies in 1 to [MsigGain] MinAmplitude.Total; what is wrong is logged.
bool IsRegisteredMsigLevel(int level);

// The MinAmplitude<L>.Value of a registered level; false, with what is wrong
// logged, when Total is unreadable, the level lies outside 1 to Total or the
// value is not a plain number.
bool ReadMsigLevelAmplitude(int level, int& value);

// One target per servo axis of the NC, named "$<system>-<axis letter>".
// The record's plug-in settings: m_nSetting1 holds the M-signal amplitude,
// m_anSetting2[0] the no-servo flag.
class CAdjustInfoAryFreq : public CArray<framework::CAdjustInfo> {
public:
    virtual ~CAdjustInfoAryFreq();
    int InitAxes();
    int FindByName(const char* name) const;
    // The first part system, up to that of the last axis, that is not in the
    // mode a measurement needs; -1 when all are.
    int FindSystemNotReady() const;
};

}  // namespace freqrsps
