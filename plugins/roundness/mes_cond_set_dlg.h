// plugins/roundness/mes_cond_set_dlg.h
#pragma once
#include "plugin_libs/measurement/condition_dialog.h"

namespace roundness {

constexpr UINT IDD_CONDITIONS = 7000;
constexpr UINT IDC_SAMPLING_CYCLE = 11000;
constexpr UINT IDC_CH1_AXIS = 7022;
constexpr UINT IDC_CH2_AXIS = 7023;
constexpr UINT IDC_CH1_DATA = 7024;
constexpr UINT IDC_CH2_DATA = 7025;
constexpr UINT IDC_MEASURED_RADIUS = 11002;

// The circular-arc measurement's conditions: the two axes of one part system,
// the position signal sampled on both, the sampling cycle and whether the
// scale follows the measured radius. Closing with OK writes them into the
// sheet's sampling conditions (items 0 and 1) once the axes are usable.
class CMesCondSetDlg : public measure::CConditionDialog {
public:
    explicit CMesCondSetDlg(CDialogLogic* pParentWnd = nullptr);
    ~CMesCondSetDlg() override;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnSelChange(UINT id) override;

private:
    void UpdateOkButton();
};

}  // namespace roundness
