// host/model/sampling_data_type.h
#pragma once
#include "commfunc/dpoint.h"
#include "host/model/export.h"
#include "platform/object.h"
#include "platform/string.h"
#include "platform/types.h"

// Signal groups of a sampled wave.
namespace model {
constexpr LONG kGroupPosition = 0;
constexpr LONG kGroupSpeed = 1;
constexpr LONG kGroupCurrent = 2;
constexpr LONG kGroupControl = 3;
// The NC data-type id of a position droop wave.
constexpr LONG kDataTypePosDroop = 34;
}  // namespace model

// One kind of sampled signal. The nine kinds are shared, immutable objects
// built once by CreateSamplingDataType and compared by identity; callers never
// create or free them.
class AXIOTUNE_API CSamplingDataType : public CObject {
public:
    CSamplingDataType(const CSamplingDataType&) = delete;
    CSamplingDataType& operator=(const CSamplingDataType&) = delete;

    // Display name of the kind for a wave whose axis has unitId and whose
    // control number is ctrlNo.
    virtual CString GetName(LONG unitId, LONG ctrlNo) const;
    // The step in which a Y axis's standard line moves.
    virtual double GetOneDivUnit() const;
    // The value a Y axis is scaled to for a wave whose largest and smallest
    // points are given.
    virtual double GetAutoScaleVal(const tagDPOINT& upper, const tagDPOINT& lower) const;

    LONG GetGroup() const { return m_lGroup; }
    LONG GetNcDataTypeID() const { return m_lNcDataTypeID; }
    LONG GetDefConvTypeID() const { return m_lDefConvTypeID; }
    DWORD GetEnableConvMask() const { return m_dwEnableConvMask; }

protected:
    CSamplingDataType(LONG group, LONG ncId, LONG defConv, DWORD mask, UINT nameStrId)
        : m_lGroup(group), m_lNcDataTypeID(ncId), m_lDefConvTypeID(defConv),
          m_dwEnableConvMask(mask), m_nNameStrID(nameStrId) {}
    UINT GetNameStrID() const { return m_nNameStrID; }

private:
    LONG m_lGroup;
    LONG m_lNcDataTypeID;
    LONG m_lDefConvTypeID;
    DWORD m_dwEnableConvMask;
    UINT m_nNameStrID;
};

// The shared kind of NC data-type id, with the control number it implies
// (id - 63 for control inputs 64 to 69, id - 71 for control outputs 72 to 77,
// else 0); null and 0 for an id outside the kind table.
AXIOTUNE_API const CSamplingDataType* CreateSamplingDataType(LONG ncDataTypeId, LONG& ctrlNo);
