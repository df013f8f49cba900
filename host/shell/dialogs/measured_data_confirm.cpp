// host/shell/dialogs/measured_data_confirm.cpp
#include "host/shell/dialogs/measured_data_confirm.h"

#include "host/model/common_data.h"
#include "host/model/draw_setting_data.h"
#include "host/shell/dialogs/dialog_support.h"

using dialogs::cp932;
using platform::uikit::Kind;

// Builds a panel of labels and fills it in when it opens. The constructor lays out the captions,
// leaves the value labels empty and keeps the caller's texts and data pointer. OnInitDialog then
// settles the file name, timing texts and channel names and writes them to those labels by control
// id.
CMeasuredDataConfirm::CMeasuredDataConfirm(CKVTDrawSettingData* data, const CString& samplingCycleText,
                                           const CString& samplingTimeText, CDialogLogic* parent)
    : CDialogLogic(kTemplate, parent),
      m_pDrawSetData(data),
      m_strSamplingCycle(samplingCycleText),
      m_strSamplingTime(samplingTimeText) {
    SetWindowText(CString(u8"測定ﾃﾞｰﾀ確認"));
    AddControls({
        {1159, Kind::Label, u8"ﾌｧｲﾙ名", 0, 0},
        {kFileName, Kind::Label, "", 0, 1},
        {1161, Kind::Label, u8"ｻﾝﾌﾟﾘﾝｸﾞ周期", 1, 0},
        {kCycle, Kind::Label, "", 1, 1},
        {1163, Kind::Label, u8"ｻﾝﾌﾟﾘﾝｸﾞ時間", 2, 0},
        {kTime, Kind::Label, "", 2, 1},
    });
    for (int k = 0; k < kChannels; ++k) {
        // Ids go up in steps of two and rows follow the three fixed ones: k = 6 gives id 1166 + 12
        // = 1178 in row 9.
        AddControl({static_cast<UINT>(kFirstChannel + 2 * k), Kind::Label, "", 3 + k, 0, 2});
    }
    AddControl({IDOK, Kind::Button, "OK", 3 + kChannels, 0, 1, platform::uikit::kStyleDefault});
}

BOOL CMeasuredDataConfirm::OnInitDialog() {
    CDialogLogic::OnInitDialog();
    CKVTCommonData& common = CKVTCommonData::m_lpcKvtCommData;
    m_strFileName = common.GetGraphFileName();
    // A text given by the opener wins; an empty one is replaced from the common data.
    if (m_strSamplingCycle.IsEmpty()) m_strSamplingCycle = common.GetSamplTimeData().GetSamplingCycleStr();
    if (m_strSamplingTime.IsEmpty()) m_strSamplingTime = common.GetSamplTimeData().GetSamplingTimeStr();
    for (CString& channel : m_strChannel) channel.Empty();
    if (m_pDrawSetData != nullptr) {
        const CSamplingDataList& waves = m_pDrawSetData->GetOrgSamplDataList();
        // Ends at the shorter of the eight labels and the list, so further waves are not shown and
        // labels without a wave stay blank.
        for (int k = 0; k < kChannels && k < waves.GetSize(); ++k) {
            const CSamplingDataItem& wave = waves.GetAt(k);
            // Channel numbers are shown one higher than stored, so number 0 appears as CH1 before
            // the wave's name.
            m_strChannel[k] = dialogs::format_text(61538, static_cast<int>(wave.GetChannelNo() + 1),
                                                   wave.GetDispName().GetString());
        }
    }
    SetDlgItemText(kFileName, m_strFileName);
    SetDlgItemText(kCycle, m_strSamplingCycle);
    SetDlgItemText(kTime, m_strSamplingTime);
    for (int k = 0; k < kChannels; ++k) SetDlgItemText(kFirstChannel + 2 * k, m_strChannel[k]);
    return TRUE;
}
