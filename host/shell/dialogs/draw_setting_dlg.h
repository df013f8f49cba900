// host/shell/dialogs/draw_setting_dlg.h
#pragma once
#include "host/model/export.h"
#include "platform/containers.h"
#include "platform/string.h"
#include "platform/uikit/dialog_logic.h"
#include "platform/uikit/edit_ex.h"

class CKVTDrawSettingData;
class CQVDrawSettingMng;
class CSamplingDataConvType;
class CSamplingDataItem;

// The draw settings of the time graph: title, detailed text-view values and,
// for each of the 32 plot slots (4 pages of 8 rows), whether it is shown, its
// sampled wave (Data1), its conversion and the conversion's second wave
// (Data2). Rows edit a private copy; Apply, OK and the graph-setting button
// hand the copy to the draw-setting manager. Exported for the measurement
// plug-ins, which open it on the host's draw settings.
class AXIOTUNE_API CDrawSettingDlg : public CDialogLogic {
public:
    static constexpr UINT kTemplate = 185;
    static constexpr UINT kOpenWaveData = 1132;
    static constexpr UINT kTitle = 1227;
    static constexpr UINT kPageBar = 1115;
    static constexpr UINT kShow = 1273;   // + row
    static constexpr UINT kData1 = 1257;  // + row
    static constexpr UINT kData2 = 1265;  // + row
    static constexpr UINT kConv = 1249;   // + row
    static constexpr UINT kConfirm = 1120;
    static constexpr UINT kSetDefault = 1131;
    static constexpr UINT kDetail = 1316;
    static constexpr UINT kGraphSetting = 1133;
    static constexpr UINT kApply = 1080;
    static constexpr int kRows = 8;

    // The four controls of one row.
    struct dispDdxMap {
        UINT m_nShow = 0;
        UINT m_nWave1 = 0;
        UINT m_nWave2 = 0;
        UINT m_nConv = 0;
    };

    CDrawSettingDlg(const long& page, CQVDrawSettingMng& manager, const int& enableGraphSetting,
                    const CString& samplingCycleText, const CString& samplingTimeText,
                    CDialogLogic* parent = nullptr);
    ~CDrawSettingDlg() override;

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnClicked(UINT id) override;
    void OnSelChange(UINT id) override;
    BOOL OnDeltaPos(UINT id, int pos, int delta) override;

    void OnApply();
    void OnDrawSettingOpenWaveDataButton();
    void OnDrawSettingGraphSettingButton();
    void OnDrawSettingConfirmButton();
    void OnDrawSettingSetDefaultButton();
    void OnVScroll(UINT code, int position);
    void OnWaveShowCheck(UINT id);
    void OnChangeCombWave1(UINT id);
    void OnChangeCombWave2(UINT id);
    void OnChangeCombConv(UINT id);

    void InitDisp();
    void ResetWave1Comb(const long& row);
    void ResetConvTypeComb(const long& row);
    void ResetWave2Comb(const long& row);
    void SaveTempData(const long& row);
    void SaveAmpSample();
    void _UpdateDispBtn();
    int _GetWaveItem(const long& row, const long& which, CSamplingDataItem& out) const;
    int _GetCurrentWave1Item(const long& row, CSamplingDataItem& out) const;
    int _GetCurrentWave2Item(const long& row, CSamplingDataItem& out) const;
    int _GetConvTypeItem(const long& row, const CSamplingDataConvType** out) const;
    long GetDrawSetIndex(const long& row) const;

    const CKVTDrawSettingData& GetWorkingCopy() const { return *m_pDrawSetData; }

private:
    // The row of a control id in a column starting at base; -1 outside the rows.
    static long RowOf(UINT id, UINT base);

    CEditEx m_TitleEdit;
    CArray<dispDdxMap, const dispDdxMap&> m_DispDdxMap;
    CQVDrawSettingMng& m_DrawSetMng;
    CKVTDrawSettingData* m_pDrawSetData;
    long m_lPage;
    int m_iEnableGraphSetting;
    CString m_strSamplingCycle;
    CString m_strSamplingTime;
};
