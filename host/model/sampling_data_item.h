// host/model/sampling_data_item.h
#pragma once
#include <cstdio>

#include "host/model/axis_no_info.h"
#include "host/model/export.h"
#include "platform/containers.h"
#include "platform/object.h"
#include "platform/string.h"
#include "platform/types.h"

class CPlot;
class CSamplingDataType;
class CSamplingDataConvType;

// One sampled wave: where it came from, its axis and its signal kind. An item
// without kind is no wave: every query then answers as for an empty slot.
class AXIOTUNE_API CSamplingDataItem : public CObject {
public:
    CSamplingDataItem() = default;
    CSamplingDataItem(const CSamplingDataItem& other) : CObject(other) { _Copy(other); }
    CSamplingDataItem& operator=(const CSamplingDataItem& other);
    ~CSamplingDataItem() override;

    bool operator==(const CSamplingDataItem& other) const;
    bool operator!=(const CSamplingDataItem& other) const { return !(*this == other); }

    void Clear();
    // False, with the item left cleared, when ncDataTypeId is not a kind.
    bool Create(LONG channelNo, LONG waveNo, const CAxisNoInfo& axis, LONG ncDataTypeId);

    LONG GetChannelNo() const { return m_WaveBaseInfo.m_lChannelNo; }
    LONG GetWaveNo() const { return m_WaveBaseInfo.m_lWaveNo; }
    CAxisNoInfo GetAxisNoInfo() const { return m_WaveBaseInfo.m_AxisNoInfo; }
    LONG GetAxisUnitID() const { return m_WaveBaseInfo.m_AxisNoInfo.GetUnit(); }
    const CSamplingDataType* GetSamplingDataType() const { return m_pSamplingDataType; }
    LONG GetCtrlNo() const { return m_lCtrlNo; }
    CWaveBaseInfo GetWaveBaseInfo() const { return m_WaveBaseInfo; }
    // The NC data-type id (a control signal's own id); -1 without kind.
    LONG GetSamplingDataTypeID() const;
    bool IsCtrlInOutType() const;
    bool IsEqualGroupType(const CSamplingDataItem& other) const;

    const CSamplingDataConvType* GetDefConvType() const;
    CString GetDefConvTypeName() const;
    bool CheckEnableConvType(const CSamplingDataConvType* conv) const;
    // Axis name, a blank and the kind's name; empty without kind.
    CString GetDispName() const;
    // Loads the wave's raw points from its temporary file.
    bool ReadLocalTempFile(CPlot& plot) const;

    // One wave line of the document file.
    BOOL WriteKvtFile(FILE* file) const;
    // Reads one wave line; false only when the file has ended before it.
    BOOL ReadKvtFile(int index, FILE* file);

private:
    void _Copy(const CSamplingDataItem& other);

    CWaveBaseInfo m_WaveBaseInfo;
    const CSamplingDataType* m_pSamplingDataType = nullptr;
    LONG m_lCtrlNo = 0;
};

// The measured waves in measurement order; a wave's position is its number.
using CSamplingDataList = CArray<CSamplingDataItem, const CSamplingDataItem&>;
