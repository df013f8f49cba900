// plugins/linkconfig/version_disp_dlg.h
#pragma once
#include "platform/types.h"
#include "platform/uikit/dialog_logic.h"

namespace linkconfig {

constexpr UINT IDD_VERSION_DISP = 1002;
constexpr UINT IDC_SYSTEM_VERSION = 1006;
constexpr UINT IDC_SERVO_NAMES = 1016;
constexpr UINT IDC_SERVO_VERSIONS = 1017;
constexpr UINT IDC_SPINDLE_VERSIONS = 1018;
constexpr UINT IDC_SPINDLE_NAMES = 1023;

// The NC's system version and the software versions of its servo, PLC-axis
// and spindle units; it fills itself shortly after it opens, so that it is
// on screen while the NC is asked.
class CVersionDispDlg : public CDialogLogic {
public:
    explicit CVersionDispDlg(CDialogLogic* pParentWnd = nullptr);
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnTimer(UINT_PTR id);
};

}  // namespace linkconfig
