// host/shell/dialogs/select_droop_return_dlg.h
#pragma once
#include "host/model/export.h"
#include "platform/uikit/dialog_logic.h"

// The droop-return display on or off and its width in micrometres.
class AXIOTUNE_API CSelectDroopReturnDlg : public CDialogLogic {
public:
    static constexpr UINT kTemplate = 184;
    static constexpr UINT kOn = 1111;
    static constexpr UINT kOff = 1112;
    static constexpr UINT kWidth = 1025;

    explicit CSelectDroopReturnDlg(CDialogLogic* parent = nullptr);
    // Takes the opener's values; a width outside the range becomes the default.
    void SetValues(int flag, double width, double defaultWidth);

    BOOL OnInitDialog() override;
    void OnClicked(UINT id) override;
    void OnOK() override;

    int m_iFlag = 0;
    double m_dWidth = 0.0;
    double m_dDefaultWidth = 0.0;
};
