// plugin_framework/servo_param.h
#pragma once
#include "platform/containers.h"
#include "platform/string.h"

namespace framework {

// One servo parameter on every axis: its values in serial axis order, with
// its number, name and limits.
class CServoParam : public CArray<int, int> {
public:
    CServoParam() = default;
    CServoParam(const CServoParam&) = default;
    CServoParam& operator=(const CServoParam&) = default;

    // Reads the limits and the value on each axis the array is sized to;
    // the first error ends the reading and is returned.
    int ReadFromNc(const char* name);
    // Writes the stored values back; the first error ends it and is returned.
    int WriteToNc() const;
    // Number, name or values differ (the limits and attribute do not count).
    bool operator!=(const CServoParam& other) const;

    int m_nNumber = 0;
    CString m_strName;
    int m_nAttribute = 0;
    int m_nLimit1 = 0;
    int m_nLimit2 = 0;
};

class CServoParamAry : public CArray<CServoParam> {
public:
    // One record per name, each read on every NC axis; 1 when all were read.
    int LoadFromNc(const CStringArray& names);
    int FindByName(const char* name) const;
};

// One NC parameter as the before/after page shows it.
class CNCServoParam {
public:
    // Attribute 1 or 3: shown and entered in hexadecimal (the limits are then
    // bit masks); 2 or 3: the name carries a "*".
    bool IsHexFormat() const { return m_nAttribute == 1 || m_nAttribute == 3; }
    bool IsStarMarked() const { return m_nAttribute == 2 || m_nAttribute == 3; }

    CString m_strName;
    int m_nPluginValue = 0;
    int m_nValue = 0;
    int m_nAttribute = 0;
    int m_nLower = 0;
    int m_nUpper = 0;
};

class CNCServoParamAry : public CArray<CNCServoParam> {
public:
    int FindByName(const char* name) const;
};

}  // namespace framework
