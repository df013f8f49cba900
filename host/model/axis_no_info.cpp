// host/model/axis_no_info.cpp
#include "host/model/axis_no_info.h"

#include "host/model/axis_unit_type.h"

// Binds an axis number and name to a shared unit object looked up by id, and swaps that object
// when the axis is converted to a speed or acceleration unit. Wave identity builds on it: two
// waves match when channel, wave number and axis all match.
CAxisNoInfo::CAxisNoInfo(LONG axisNo, LONG unitId, const CString& name) {
    Create(axisNo, unitId, name);
}

CAxisNoInfo::~CAxisNoInfo() = default;

void CAxisNoInfo::Create(LONG axisNo, LONG unitId, const CString& name) {
    m_lAxisNo = axisNo;
    m_strName = name;
    m_pUnitType = GetAxisUnitType(unitId);
}

void CAxisNoInfo::Clear() {
    m_lAxisNo = 0;
    m_strName.Empty();
    m_pUnitType = nullptr;
}

bool CAxisNoInfo::operator==(const CAxisNoInfo& other) const {
    return m_lAxisNo == other.m_lAxisNo && m_strName == other.m_strName &&
           m_pUnitType == other.m_pUnitType;
}

LONG CAxisNoInfo::GetUnit() const { return m_pUnitType != nullptr ? m_pUnitType->GetUnitID() : 0; }

CString CAxisNoInfo::GetUnitStr() const {
    return m_pUnitType != nullptr ? m_pUnitType->GetUnitStr() : CString();
}

bool CAxisNoInfo::ConvertUnitOnSpd() {
    LONG id = 0;
    if (m_pUnitType == nullptr || !m_pUnitType->GetSpeedUnitID(id)) {
        return false;
    }
    // The new object comes from the same lookup as in Create, so a converted axis equals one
    // created with that id. A further call starts from the converted unit.
    m_pUnitType = GetAxisUnitType(id);
    return true;
}

bool CAxisNoInfo::ConvertUnitOnAccel() {
    LONG id = 0;
    if (m_pUnitType == nullptr || !m_pUnitType->GetAccelUnitID(id)) {
        return false;
    }
    m_pUnitType = GetAxisUnitType(id);
    return true;
}

CWaveBaseInfo::~CWaveBaseInfo() = default;

bool CWaveBaseInfo::operator==(const CWaveBaseInfo& other) const {
    return m_lChannelNo == other.m_lChannelNo && m_lWaveNo == other.m_lWaveNo &&
           m_AxisNoInfo == other.m_AxisNoInfo;
}
