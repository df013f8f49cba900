// host/model/draw_setting_item.h
#pragma once
#include <cstdio>

#include "commfunc/dpoint.h"
#include "host/model/axis_no_info.h"
#include "host/model/axis_set_info.h"
#include "host/model/export.h"
#include "host/model/sampling_data_item.h"
#include "platform/object.h"
#include "platform/string.h"

class CGraphInfo;
class CSamplingDataConvType;

// One plot slot of the time graph: whether it is shown, which wave (and
// second wave) it shows, through which conversion, on which Y axis. The
// wave information is wave 1's, with the unit the conversion made of it.
class AXIOTUNE_API COneDrawSettingItem : public CObject {
public:
    COneDrawSettingItem() = default;
    COneDrawSettingItem(const COneDrawSettingItem& other) : CObject(other) { Copy(other); }
    COneDrawSettingItem& operator=(const COneDrawSettingItem& other);
    ~COneDrawSettingItem() override;

    // The Y setting is not compared.
    bool operator==(const COneDrawSettingItem& other) const;
    bool operator!=(const COneDrawSettingItem& other) const { return !(*this == other); }

    void Copy(const COneDrawSettingItem& other);
    // Empties the slot; the Y setting stays.
    void Clear();
    // False when the wave has no default conversion (the slot then has the
    // wave but no conversion).
    bool CreateOne(const CSamplingDataItem& wave, int show);
    void Set(int show, const CSamplingDataItem& wave1, const CSamplingDataItem& wave2,
             const CSamplingDataConvType* conv);

    CString GetWaveDispName(int which) const;
    bool GetWaveItem(int which, CSamplingDataItem& wave) const;
    CString GetConvTypeName() const;
    bool IsCtrlInOutType() const { return m_Wave1.IsCtrlInOutType(); }
    // Valid: wave 1 has a kind and a conversion is set.
    bool IsValid() const;
    void GetAxisYSetInfo(CQVAxisYSetInfo& setting);
    // Stores the setting; true when its droop-return part changed.
    bool SetAxisYSetInfo(const CQVAxisYSetInfo& setting);

    // Converts the slot's waves into plot p of the region.
    bool ConvertToPlot(CGraphInfo& region, int p);
    // Shows plot p, converting it first when convert is 1; an invalid,
    // hidden or failed slot leaves the plot empty and hidden.
    void ApplyToGraph(CGraphInfo& region, int p, int convert);
    // Resets the Y axis's full range for the wave's bounding points.
    void ResetAutoScale(const tagDPOINT& upper, const tagDPOINT& lower);
    // Switches the droop-return display on for a position droop shown
    // unprocessed, and off when the slot stopped showing one.
    void SetDroopReturnDefault(LONG previousTypeId);

    BOOL WriteKvtFile(FILE* file, int slot) const;
    BOOL ReadKvtFile(FILE* file, const CSamplingDataList& waves, int slot);

    CWaveBaseInfo m_WaveBaseInfo;
    int m_iShowFlag = 0;
    CSamplingDataItem m_Wave1;
    CSamplingDataItem m_Wave2;
    const CSamplingDataConvType* m_pConvType = nullptr;
    CQVAxisYSetInfo m_AxisYSetInfo;
};
