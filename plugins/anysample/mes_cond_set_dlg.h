// plugins/anysample/mes_cond_set_dlg.h
#pragma once
#include "plugin_libs/measurement/condition_dialog.h"

namespace anysample {

constexpr UINT IDD_CONDITIONS = 7000;
constexpr UINT IDC_CH1_AXIS = 1011;
constexpr UINT IDC_CH2_AXIS = 1013;
constexpr UINT IDC_SAMPLING_CYCLE = 7023;

// The trajectory measurement's conditions: the two axes of one part system
// whose positions are drawn against each other, and the sampling cycle. OK
// needs both axes, two different ones with amplifiers, and memory mode; it
// writes two items per axis (command and feedback) into the sheet's sampling
// conditions.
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

}  // namespace anysample
