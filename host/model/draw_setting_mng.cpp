// host/model/draw_setting_mng.cpp
#include "host/model/draw_setting_mng.h"

#include "graph/graph_data.h"
#include "host/model/graph_setting_info.h"
#include "host/model/host_hooks.h"

// Answers questions about the current draw settings and pushes changed ones on to the graph. The
// single-slot queries copy the slot's data out of m_CurData and ask the copy. The apply and
// restore methods pass m_CurData a list with one changed flag per slot, and it carries out the
// update. m_SaveData is only read here, as the baseline of a restore.
CQVDrawSettingMng CQVDrawSettingMng::m_DrawSetMng;

CQVDrawSettingMng::~CQVDrawSettingMng() = default;

CString CQVDrawSettingMng::GetWaveName(int slot, int which) const {
    COneDrawSettingItem item;
    return m_CurData.GetSettingItem(slot, item) ? item.GetWaveDispName(which) : CString();
}

CString CQVDrawSettingMng::GetUnitStr(int slot) const {
    CWaveBaseInfo info;
    m_CurData.GetWaveBaseInfo(slot, info);
    return info.GetUnitStr();
}

bool CQVDrawSettingMng::IsCtrlInOutType(int slot) const {
    COneDrawSettingItem item;
    return m_CurData.GetSettingItem(slot, item) && item.IsCtrlInOutType();
}

bool CQVDrawSettingMng::GetTempFileReadGraphData(CGraphData& data) const {
    const CSamplingDataList& waves = m_CurData.GetOrgSamplDataList();
    if (waves.IsEmpty()) {
        return true;
    }
    // Resizes only when there are fewer plots than waves, since the loop takes plot i for wave i:
    // 3 waves leave a container of 8 plots at 8.
    if (data.GetPlotCount() < waves.GetSize()) {
        data.ResizeDPointAry(static_cast<LONG>(waves.GetSize()));
    }
    for (int i = 0; i < waves.GetSize(); ++i) {
        // The first failing wave ends the read. Plots filled before it are not rolled back, so
        // false does not mean that data is unchanged.
        if (!waves[i].ReadLocalTempFile(data.GetAt(i))) {
            return false;
        }
    }
    return true;
}

void CQVDrawSettingMng::ApplyAxisSetting(const CArray<int>& changed) { m_CurData.ApplyDrawSetting(changed, 0, 0, 1); }

void CQVDrawSettingMng::ApplyDrawSetting(const CKVTDrawSettingData& data, int all) {
    CArray<int> changed;
    m_CurData.UpdateData(data, changed);
    // The new settings are stored even when the plug-in has no plot data; only applying them to
    // the graph is skipped.
    if (model::host_hooks().PluginHasPlotData()) {
        m_CurData.ApplyDrawSetting(changed, 1, all, 1);
    }
}

bool CQVDrawSettingMng::RestoreWaveData(int autoScale, int all, int refresh) {
    CArray<int> changed;
    changed.SetSize(model::kPlotSlots);
    for (int s = 0; s < model::kPlotSlots; ++s) {
        // The slot comparison leaves out the Y setting, so with autoScale 0 a slot whose axis
        // range alone differs gets 0.
        changed[s] = autoScale == 1 || m_CurData.GetSettingItemAt(s) != m_SaveData.GetSettingItemAt(s) ? 1 : 0;
    }
    return m_CurData.RestoreWaveData(changed, all, refresh);
}
