// host/model/axis_unit_type.h
#pragma once
#include "host/model/export.h"
#include "platform/string.h"
#include "platform/types.h"

// One physical unit of a sampled wave's axis. The fourteen units are shared,
// immutable objects built once by GetAxisUnitType and compared by identity;
// callers never create or free them.
class AXIOTUNE_API CAxisUnitType {
public:
    CAxisUnitType(const CAxisUnitType&) = delete;
    CAxisUnitType& operator=(const CAxisUnitType&) = delete;
    virtual ~CAxisUnitType();

    virtual CString GetUnitStr() const;
    // The id of the matching speed (acceleration) unit and true, or 0 and
    // false when this unit has none.
    virtual bool GetSpeedUnitID(LONG& unitId) const;
    virtual bool GetAccelUnitID(LONG& unitId) const;

    LONG GetUnitID() const { return m_lUnitID; }

protected:
    CAxisUnitType(LONG unitId, UINT nameStrId) : m_lUnitID(unitId), m_nNameStrID(nameStrId) {}

private:
    LONG m_lUnitID;
    UINT m_nNameStrID;
};

// The shared unit object of unitId (1 to 14), or null for any other id.
AXIOTUNE_API const CAxisUnitType* GetAxisUnitType(LONG unitId);
