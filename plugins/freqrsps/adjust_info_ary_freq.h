// plugins/freqrsps/adjust_info_ary_freq.h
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

// One target per servo axis of the NC, named "$<system>-<axis letter>".
// The record's plug-in settings: m_nSetting1 holds the M-signal amplitude,
// m_anSetting2[0] the no-servo flag.
class CAdjustInfoAryFreq : public CArray<framework::CAdjustInfo> {
public:
    virtual ~CAdjustInfoAryFreq();
    int InitAxes();
    int FindByName(const char* name) const;
};

}  // namespace freqrsps
