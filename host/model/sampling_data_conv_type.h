// host/model/sampling_data_conv_type.h
#pragma once
#include "host/model/export.h"
#include "platform/containers.h"
#include "platform/object.h"
#include "platform/string.h"
#include "platform/types.h"

class CPlot;
class CSamplingDataItem;
class CSamplingDataType;
class CWaveBaseInfo;

// Kind bits of the conversions.
namespace model {
constexpr LONG kConvKindNone = 1;
constexpr LONG kConvKindDiff = 2;
constexpr LONG kConvKindSpd = 4;
constexpr LONG kConvKindAccel = 8;
constexpr LONG kConvKindBit = 16;
constexpr LONG kConvKindDroopReturn = 32;
}  // namespace model

// How a plot slot shows its wave: a shared, immutable object (21 exist for
// the whole run) that turns the raw points of one or two waves, read from
// their temporary files, into the points of a plot.
class AXIOTUNE_API CSamplingDataConvType : public CObject {
public:
    CSamplingDataConvType(LONG kind, UINT nameStrId, LONG bitNo = -1)
        : m_lKind(kind), m_nNameStrID(nameStrId), m_lBitNo(bitNo) {}
    CSamplingDataConvType(const CSamplingDataConvType&) = delete;
    CSamplingDataConvType& operator=(const CSamplingDataConvType&) = delete;

    virtual CString GetName() const;
    // Whether wave2 can be combined with wave1.
    virtual bool CheckTwoWave(const CSamplingDataItem& wave1, const CSamplingDataItem& wave2) const;
    // Fills plot; out is the slot's own wave information, whose unit the
    // speed and acceleration conversions change.
    virtual bool Convert(CWaveBaseInfo& out, const CSamplingDataItem& wave1,
                         const CSamplingDataItem& wave2, CPlot& plot, double returnWidth) const = 0;

    // Kind bit plus bit number (the kind alone when there is no bit number).
    LONG GetID() const { return m_lBitNo == -1 ? m_lKind : m_lKind + m_lBitNo; }
    LONG GetKind() const { return m_lKind; }
    LONG GetBitNo() const { return m_lBitNo; }
    bool IsEnable(const CSamplingDataType* type) const;

protected:
    UINT GetNameStrID() const { return m_nNameStrID; }

private:
    LONG m_lKind;
    mutable CString m_strName;  // loaded on first use
    UINT m_nNameStrID;
    LONG m_lBitNo;
};

using CSamplingDataConvTypeList = CArray<const CSamplingDataConvType*>;

// The 21 conversions in table order, null-terminated.
AXIOTUNE_API const CSamplingDataConvType* const* GetSamplingDataConvTypeTable();
// The conversion list, filled with the table on first use.
AXIOTUNE_API CSamplingDataConvTypeList& GetSamplingDataConvTypeList();
// The first conversion of the table with the id, or null.
AXIOTUNE_API const CSamplingDataConvType* FindSamplingDataConvType(LONG id);
