// host/shell/dialogs/measured_data_confirm.h
#pragma once
#include "host/model/export.h"
#include "platform/string.h"
#include "platform/uikit/dialog_logic.h"

// Declares a dialog that shows a measurement's file name, timing and up to eight channel names,
// and keeps the shown texts as members.
class CKVTDrawSettingData;

// File name, sampling cycle and time and the measured channels of the time graph.
class AXIOTUNE_API CMeasuredDataConfirm : public CDialogLogic {
public:
    static constexpr UINT kTemplate = 190;
    static constexpr UINT kFileName = 1160;
    static constexpr UINT kCycle = 1162;
    static constexpr UINT kTime = 1164;
    static constexpr UINT kFirstChannel = 1166;  // 1166, 1168, .. 1180
    static constexpr int kChannels = 8;

    CMeasuredDataConfirm(CKVTDrawSettingData* data, const CString& samplingCycleText,
                         const CString& samplingTimeText, CDialogLogic* parent = nullptr);
    BOOL OnInitDialog() override;

    // Not deleted by this class. Null leaves the channel labels blank; otherwise it must still be
    // valid when OnInitDialog reads it.
    CKVTDrawSettingData* m_pDrawSetData;
    CString m_strSamplingCycle;
    CString m_strSamplingTime;
    CString m_strFileName;
    CString m_strChannel[kChannels];
};
