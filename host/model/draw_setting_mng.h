// host/model/draw_setting_mng.h
#pragma once
#include <cstdio>

#include "host/model/draw_setting_data.h"
#include "host/model/export.h"
#include "platform/object.h"

// Keeps two complete sets of draw settings and gives the program one shared access point to them.
// The inline queries and setters forward straight to m_CurData, the live set. SaveAmpSample copies
// the live set over m_SaveData, and RestoreWaveData later compares the two slot by slot, so the
// save has to come first for the comparison to mean anything.
class CGraphData;

// The one draw-setting manager: the current settings and the copy saved at
// the last graph delete, against which a restore finds the changed slots.
class AXIOTUNE_API CQVDrawSettingMng : public CObject {
public:
    CQVDrawSettingMng() = default;
    // Copying is deleted so that nobody changes settings on a stray second manager;
    // GetDrawSetDataCopy gives a separate set to edit.
    CQVDrawSettingMng(const CQVDrawSettingMng&) = delete;
    CQVDrawSettingMng& operator=(const CQVDrawSettingMng&) = delete;
    ~CQVDrawSettingMng() override;

    // The instance is a static data member, not built on first call, so static constructors in
    // other source files must not count on it being ready.
    static CQVDrawSettingMng& GetInstance() { return m_DrawSetMng; }
    static CQVDrawSettingMng m_DrawSetMng;

    bool IsInitialized() const { return m_CurData.IsInitialized(); }
    void Initialize(const CSamplingDataList& waves) { m_CurData.Initialize(waves); }
    void ClearData() { m_CurData.ClearData(); }
    CString GetGraphTitleStr() const { return m_CurData.GetGraphTitleStr(); }
    int IsDispMinMax() const { return m_CurData.IsDispMinMax(); }
    bool IsEqualSamplDataList(const CSamplingDataList& waves) const {
        return m_CurData.IsEqualSamplDataList(waves);
    }
    void ResetAxisYAutoScaleInfo() { m_CurData.ResetAxisYAutoScaleInfo(); }
    int GetWaveShowFlag(int slot) const { return m_CurData.GetWaveShowFlag(slot); }
    BOOL WriteKvtFile(FILE* file) const { return m_CurData.WriteKvtFile(file); }
    BOOL ReadKvtFile(FILE* file) { return m_CurData.ReadKvtFile(file); }
    bool GetAxisYSetInfo(int slot, CQVAxisYSetInfo& setting) { return m_CurData.GetAxisYSetInfo(slot, setting); }
    bool SetAxisYSetInfo(int slot, const CQVAxisYSetInfo& setting) {
        return m_CurData.SetAxisYSetInfo(slot, setting);
    }
    void InitAxisSettingData() { m_CurData.InitAxisSettingData(); }
    void GetWaveBaseInfo(int slot, CWaveBaseInfo& info) const { m_CurData.GetWaveBaseInfo(slot, info); }
    bool GetSettingItem(int slot, COneDrawSettingItem& item) const { return m_CurData.GetSettingItem(slot, item); }
    LONG GetConvTypeID(int slot) const { return m_CurData.GetConvTypeID(slot); }
    CString GetConvTypeName(int slot) const { return m_CurData.GetConvTypeName(slot); }

    // Returned by value: edits to the result reach the manager only when it is handed to
    // ApplyDrawSetting.
    CKVTDrawSettingData GetDrawSetDataCopy() const { return m_CurData; }
    // Gives the live set by reference, so a change made through it skips the changed flags that
    // ApplyDrawSetting collects.
    CKVTDrawSettingData& GetCurrentData() { return m_CurData; }
    // Replaces the previous baseline; a later restore sees only what changed after this call.
    void SaveAmpSample() { m_SaveData = m_CurData; }
    CString GetWaveName(int slot, int which) const;
    // The converted unit of the slot.
    CString GetUnitStr(int slot) const;
    bool IsCtrlInOutType(int slot) const;
    // Reads every measured wave's temporary file into plot i of data.
    bool GetTempFileReadGraphData(CGraphData& data) const;
    // Takes the flags from the caller instead of finding them, which suits Y axis changes, as the
    // slot comparison does not notice those.
    void ApplyAxisSetting(const CArray<int>& changed);
    void ApplyDrawSetting(const CKVTDrawSettingData& data, int all);
    bool RestoreWaveData(int autoScale, int all, int refresh);

private:
    CKVTDrawSettingData m_CurData;
    // Holds a default-constructed set until the first SaveAmpSample, so an earlier restore
    // compares against that.
    CKVTDrawSettingData m_SaveData;
};
