// plugin_framework/servo_param.cpp
#include "plugin_framework/servo_param.h"

#include <cstdlib>

#include "platform/codec.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/log_viewer_link.h"

namespace framework {

namespace {

// Moves servo parameters between the NC and arrays that hold one value per serial axis. LoadFromNc
// makes a record per name, sizes it to the axis count and lets ReadFromNc fill it; WriteToNc sends
// the values back. Both directions translate each serial axis to a part system and axis first. The
// two FindByName methods share this linear search, which gives the first match or -1.
template <typename Array>
int find_by_name(const Array& records, const char* name) {
    for (INT_PTR i = 0; i < records.GetSize(); ++i) {
        if (records[i].m_strName == name) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

// The array must be sized beforehand: its size decides how many axes are read. The limits come
// from axis 0 of system 0 and stand for all axes.
int CServoParam::ReadFromNc(const char* name) {
    m_strName = name;
    const int limits = Kvtif().ServoGetLimit(0, 0, name, &m_nLimit1, &m_nLimit2, &m_nAttribute);
    if (limits != 0) return limits;
    for (INT_PTR serial = 0; serial < GetSize(); ++serial) {
        int system = 0;
        int axis = 0;
        int result = Kvtif().ConvertSerialAxisToSystemAxis(static_cast<int>(serial), &system, &axis);
        if (result != 0) return result;
        int value = 0;
        result = Kvtif().ServoGetParameter(system, axis, name, &value);
        if (result != 0) return result;
        SetAt(serial, value);
    }
    return 0;
}

// After an error the axes before the failing one already hold the new values.
int CServoParam::WriteToNc() const {
    for (INT_PTR serial = 0; serial < GetSize(); ++serial) {
        int system = 0;
        int axis = 0;
        int result = Kvtif().ConvertSerialAxisToSystemAxis(static_cast<int>(serial), &system, &axis);
        if (result != 0) return result;
        result = Kvtif().ServoSetParameter(system, axis, m_strName, GetAt(serial));
        if (result != 0) return result;
    }
    return 0;
}

bool CServoParam::operator!=(const CServoParam& other) const {
    if (m_nNumber != other.m_nNumber || !(m_strName == other.m_strName) || GetSize() != other.GetSize()) return true;
    for (INT_PTR i = 0; i < GetSize(); ++i) {
        if (GetAt(i) != other.GetAt(i)) return true;
    }
    return false;
}

int CServoParamAry::LoadFromNc(const CStringArray& names) {
    LogViewer().LogCall(0, "%s", CString(u8"NCからパラメータ取得").GetString());
    RemoveAll();
    SetSize(names.GetSize());
    char text[32] = {};
    // The count arrives as text: "3" gives 3, while a failed call or text without a number gives 0
    // and so the result 0.
    const int axes = Kvtif().NcGetInformation("AXISNUM", text, 0) == 0 ? std::atoi(text) : 0;
    int result = axes > 0 ? 1 : 0;
    for (INT_PTR i = 0; result == 1 && i < names.GetSize(); ++i) {
        CServoParam& record = GetAt(i);
        record.SetSize(axes);
        int number = 0;
        // A name without a number keeps m_nNumber at 0 and does not fail the load.
        if (Kvtif().ParameterNameToNum(0, 0, 0, names[i], &number) == 0) record.m_nNumber = number;
        if (record.ReadFromNc(names[i]) != 0) result = 0;
    }
    // The loop stops through result instead of returning, so the logged call is closed on failure
    // too.
    LogViewer().SendCallEnd();
    return result;
}

int CServoParamAry::FindByName(const char* name) const { return find_by_name(*this, name); }

int CNCServoParamAry::FindByName(const char* name) const { return find_by_name(*this, name); }

}  // namespace framework
