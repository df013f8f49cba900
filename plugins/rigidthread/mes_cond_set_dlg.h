// plugins/rigidthread/mes_cond_set_dlg.h
#pragma once
#include "plugin_libs/measurement/condition_dialog.h"

namespace rigidthread {

constexpr UINT IDD_CONDITIONS = 7000;
constexpr UINT IDC_SAMPLING_CYCLE = 11000;
constexpr UINT IDC_TAP_AXIS = 11001;
constexpr UINT IDC_CH1_DATA = 11002;
constexpr UINT IDC_SPINDLE_DATA = 11003;
constexpr UINT IDC_SPINDLE_REVERSE = 11004;

// The tapping measurement's conditions: the tapping axis, the position
// signal sampled on it and on spindle 1, the sampling cycle and whether the
// spindle counts against its command. Closing with OK needs spindle 1 on the
// NC, an amplifier on the axis and memory mode, and writes the conditions
// into the sheet's sampling conditions (item 0 the axis, item 1 the spindle).
class CMesCondSetDlg : public measure::CConditionDialog {
public:
    explicit CMesCondSetDlg(CDialogLogic* pParentWnd = nullptr);
    ~CMesCondSetDlg() override;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnSelChange(UINT id) override;

    // 0 when spindle 1 answers; otherwise its box was shown and the failing
    // code (or 1 for no spindle) comes back.
    int CheckSpindle();

private:
    void UpdateOkButton();
};

}  // namespace rigidthread
