// plugin_libs/servo_info/servo_info.cpp
#include "plugin_libs/servo_info/servo_info.h"

#include <cstdlib>

#include "plugin_framework/kvtif.h"

namespace servoinfo {

namespace {
// Fills the axis list from the NC, one entry per axis in serial order, stopping at the first read
// that fails.
constexpr int kTextRoom = 32;  // every text item of the NC fits 31 bytes
}

// The old list is dropped first, so a failed or non-positive count leaves it empty. After that the
// list has its full size at once: if the second of three axes fails, three entries remain, the
// last still blank, and only the result tells.
int CServoInfoAry::LoadFromNc() {
    auto& kvtif = framework::Kvtif();
    RemoveAll();
    char text[kTextRoom] = {};
    if (kvtif.NcGetInformation("AXISNUM", text, 0) != 0) return 0;
    const int count = std::atoi(text);
    if (count <= 0) return 0;
    SetSize(count);
    for (int serial = 0; serial < count; ++serial) {
        CServoInfo& info = GetAt(serial);
        if (kvtif.GetAxisDisplayName(serial, info.m_strName) != 0) return 0;
        struct Item {
            const char* name;
            CString* target;
        };
        for (const Item& item : {Item{"AMP_TYPE", &info.m_strAmpType}, Item{"MOTOR_TYPE", &info.m_strMotorType},
                                 Item{"SEARCH_TYPE", &info.m_strSearchType}}) {
            char value[kTextRoom] = {};
            if (kvtif.ServoGetInformation(item.name, value, serial) != 0) return 0;
            *item.target = value;
        }
    }
    return 1;
}

}  // namespace servoinfo
