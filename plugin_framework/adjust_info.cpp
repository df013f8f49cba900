// plugin_framework/adjust_info.cpp
#include "plugin_framework/adjust_info.h"

#include <cstdlib>

#include "platform/message_box.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/nc_info.h"

namespace framework {

// Builds the table of tuning targets from what the NC reports and finds entries by name. Entries
// lie in three blocks, NC axes, PLC axes and spindles, so an index follows from the counts.
CAdjustInfo::~CAdjustInfo() = default;

int CAdjustInfoAry::LoadFromNc() {
    char text[32] = {};
    const int axes = Kvtif().NcGetInformation("AXISNUM", text, 0) == 0 ? std::atoi(text) : 0;
    if (axes <= 0) return 0;
    int controller = -1;
    // Only success matters here; the type itself is not used. Both early returns come before any
    // member changes.
    if (GetNcControllerType(controller) != 0) {
        AfxMessageBox("NCType Not Found", MB_OK);
        return 0;
    }
    m_nNcAxisCount = axes;
    m_nPlcAxisCount = Kvtif().GetPlcAxisCount();
    m_nSpindleCount = Kvtif().GetSpindleCount();
    // Emptied first so that no choices from an earlier load survive.
    RemoveAll();
    SetSize(m_nNcAxisCount + m_nPlcAxisCount + m_nSpindleCount);
    int result = 1;
    for (int axis = 0; axis < m_nNcAxisCount; ++axis) {
        if (Kvtif().GetAxisDisplayName(axis, GetAt(axis).m_strName) != 0) {
            // The rest keep empty names.
            GetAt(axis).m_strName.Empty();
            result = 0;
            break;
        }
    }
    // With 3 NC axes, 1 PLC axis and 2 spindles, PLC1 is entry 3, SP-1 entry 4 and SP-2 entry 5.
    for (int i = 0; i < m_nPlcAxisCount; ++i) GetAt(m_nNcAxisCount + i).m_strName.Format("%s%d", "PLC", i + 1);
    for (int i = 0; i < m_nSpindleCount; ++i) {
        GetAt(m_nNcAxisCount + m_nPlcAxisCount + i).m_strName.Format("%s%d", "SP-", i + 1);
    }
    return result;
}

int CAdjustInfoAry::FindByName(const char* name) const {
    for (INT_PTR i = 0; i < GetSize(); ++i) {
        if (GetAt(i).m_strName == name) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace framework
