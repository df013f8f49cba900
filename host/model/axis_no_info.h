// host/model/axis_no_info.h
#pragma once
#include "host/model/export.h"
#include "platform/object.h"
#include "platform/string.h"
#include "platform/types.h"

class CAxisUnitType;

// The axis a wave belongs to: number, name and physical unit. The unit is
// always the shared object of its id, so equality compares it by identity.
class AXIOTUNE_API CAxisNoInfo : public CObject {
public:
    CAxisNoInfo() = default;
    CAxisNoInfo(LONG axisNo, LONG unitId, const CString& name);
    CAxisNoInfo(const CAxisNoInfo&) = default;
    CAxisNoInfo& operator=(const CAxisNoInfo&) = default;
    ~CAxisNoInfo() override;

    // A unit id outside the unit table gives an axis without unit.
    void Create(LONG axisNo, LONG unitId, const CString& name);
    void Clear();
    bool operator==(const CAxisNoInfo& other) const;
    bool operator!=(const CAxisNoInfo& other) const { return !(*this == other); }

    LONG GetAxisNo() const { return m_lAxisNo; }
    CString GetName() const { return m_strName; }
    const CAxisUnitType* GetUnitTypeObj() const { return m_pUnitType; }
    LONG GetUnit() const;  // 0 without unit
    CString GetUnitStr() const;  // empty without unit
    // Replace the unit by its speed (acceleration) unit; false, with the unit
    // kept, when there is no unit or no such derived unit.
    bool ConvertUnitOnSpd();
    bool ConvertUnitOnAccel();

private:
    LONG m_lAxisNo = 0;
    CString m_strName;
    const CAxisUnitType* m_pUnitType = nullptr;
};

// Channel and wave identity of a sampled wave. The wave number also selects
// the wave's temporary data file.
class AXIOTUNE_API CWaveBaseInfo : public CObject {
public:
    CWaveBaseInfo() = default;
    CWaveBaseInfo(const CWaveBaseInfo&) = default;
    CWaveBaseInfo& operator=(const CWaveBaseInfo&) = default;
    ~CWaveBaseInfo() override;

    bool operator==(const CWaveBaseInfo& other) const;
    bool operator!=(const CWaveBaseInfo& other) const { return !(*this == other); }
    CString GetUnitStr() const { return m_AxisNoInfo.GetUnitStr(); }

    LONG m_lChannelNo = 0;
    LONG m_lWaveNo = 0;
    CAxisNoInfo m_AxisNoInfo;
};
