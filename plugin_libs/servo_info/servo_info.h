// plugin_libs/servo_info/servo_info.h
#pragma once
#include "platform/containers.h"
#include "platform/string.h"

namespace servoinfo {

// What one axis is: its display name ("$<system>-<letter>") and the
// amplifier, motor and search type its amplifier reports.
class CServoInfo {
public:
    CServoInfo() = default;
    CServoInfo(const CServoInfo&) = default;
    CServoInfo& operator=(const CServoInfo&) = default;
    virtual ~CServoInfo() = default;

    CString m_strName;
    CString m_strAmpType;
    CString m_strMotorType;
    CString m_strSearchType;
};

// Every NC axis in serial order.
class CServoInfoAry : public CArray<CServoInfo> {
public:
    // Fills the list from the NC: 1, or 0 when the axis count is not above
    // 0 or a read fails (the entries read so far stay).
    int LoadFromNc();
};

}  // namespace servoinfo
