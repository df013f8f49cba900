// host/model/draw_setting_data.h
#pragma once
#include <cstdio>
#include <map>

#include "host/model/draw_setting_item.h"
#include "host/model/export.h"
#include "host/model/graph_setting_info.h"
#include "host/model/sampling_data_item.h"
#include "platform/containers.h"
#include "platform/object.h"
#include "platform/string.h"

// Declares the object that ties the plot slots to a list of measured waves and knows how full each
// page is. It can be copied, so settings can be edited in a copy and handed back through
// UpdateData. The flags this fills are the ones ApplyDrawSetting and RestoreWaveData expect, so
// the calls belong in that order. Slot getters that return a value or a flag check the slot number
// themselves.
class CGraphData;
class CSamplingDataConvType;

using COneDrawSettingItemArray = CArray<COneDrawSettingItem, const COneDrawSettingItem&>;

// The draw settings of the time graph: the measured waves and the 32 plot
// slots (slot s on page s / 8), with the per-page point limit.
class AXIOTUNE_API CKVTDrawSettingData : public CObject {
public:
    CKVTDrawSettingData();
    CKVTDrawSettingData(const CKVTDrawSettingData& other);
    CKVTDrawSettingData& operator=(const CKVTDrawSettingData& other);
    ~CKVTDrawSettingData() override;

    void ClearData();
    void ClearPageData(int graph);
    void Initialize(const CSamplingDataList& waves);
    bool IsInitialized() const { return m_iInitialized != 0; }
    bool IsEqualSamplDataList(const CSamplingDataList& waves) const;
    const CSamplingDataList& GetOrgSamplDataList() const { return m_OrgSamplDataList; }

    int GetSettingItemNum() const { return model::kPlotSlots; }
    // Raises CInvalidArgException for a bad slot.
    COneDrawSettingItem& GetSettingItemAt(int slot);
    const COneDrawSettingItem& GetSettingItemAt(int slot) const;
    // Hands out a copy, so changes to item do not reach the slot. For a bad slot it returns false
    // and leaves item as it was.
    bool GetSettingItem(int slot, COneDrawSettingItem& item) const;
    bool CreateOneSettingData(int slot, const CSamplingDataItem& wave);
    // Changes the settings and the page limit only; the graph shows the result after
    // ApplyDrawSetting.
    void SetOneData(int slot, int show, const CSamplingDataItem& wave1, const CSamplingDataItem& wave2,
                    const CSamplingDataConvType* conv);
    // Takes the slots of a copy over; changed gets one flag per slot.
    void UpdateData(const CKVTDrawSettingData& data, CArray<int>& changed);

    bool GetWaveBoxSettingItem(int slot, int which, CSamplingDataItem& wave) const;
    LONG GetSamplingDataTypeID(int slot, int which) const;
    const CSamplingDataConvType* GetConvType(int slot) const;
    LONG GetConvTypeID(int slot) const;  // 0 for a slot without conversion
    CString GetConvTypeName(int slot) const;
    int GetWaveShowFlag(int slot) const;
    void GetWaveBaseInfo(int slot, CWaveBaseInfo& info) const;
    // Not const, because the slot's axis settings first take on the data type of its current wave.
    bool GetAxisYSetInfo(int slot, CQVAxisYSetInfo& setting);
    bool SetAxisYSetInfo(int slot, const CQVAxisYSetInfo& setting);
    void InitAxisSettingData();
    void InitAxisYSetInfo(int slot);
    void ResetAxisYAutoScaleInfo();
    int IsPointInLimit(int graph) const;

    CString GetGraphTitleStr() const { return m_strGraphTitle; }
    void SetGraphTitleStr(const CString& title) { m_strGraphTitle = title; }
    int IsDispMinMax() const { return m_iDispMinMax; }
    void SetDispMinMax(int flag) { m_iDispMinMax = flag; }

    // A changed flag must be exactly 1 for its slot to be converted. With all at 1 every slot is
    // treated as changed.
    void ApplyDrawSetting(const CArray<int>& changed, int restack, int all, int refresh);
    bool RestoreWaveData(const CArray<int>& changed, int all, int refresh);

    BOOL WriteKvtFile(FILE* file) const;
    BOOL ReadKvtFile(FILE* file);

    // Point counts above which a page shows no further wave.
    static constexpr long long kPointLimit = 1310721;

private:
    void Assign(const CKVTDrawSettingData& other);
    long long _GetTotalPointNum(int graph) const;
    bool CheckTotalPointNum(int graph) const;
    void RecalcPointLimit(int graph);
    bool _WriteTempFile();
    BOOL _WriteKvtOrgWaveData(FILE* file) const;
    BOOL _ReadKvtOrgWaveData(FILE* file);
    void SetDrawSettingDefaultDroopReturn(int slot);
    static bool IsSlot(int slot) { return slot >= 0 && slot < model::kPlotSlots; }

    CString m_strGraphTitle;
    // Measured waves in file order; a slot line in the settings file refers to a position in this
    // list.
    CSamplingDataList m_OrgSamplDataList;
    COneDrawSettingItemArray m_SettingItemAry;
    int m_iInitialized = 0;
    int m_iReserved = 0;
    // One flag per page: 1 while there is room for another wave, 0 once the page is full.
    int m_iPointLimit[model::kPages] = {1, 1, 1, 1};
    // Filled when the waves are stored and emptied by ClearData. Until it is filled, shown waves
    // count as having no points.
    std::map<LONG, LONG> m_PointNumMap;  // channel number -> point count
    // Points held in reserve when a page is checked, taken from the plug-in's graph in
    // RestoreWaveData.
    LONG m_lMaxPointNum = 0;
    int m_iDispMinMax = 0;
};
