// plugins/firstnotch/param_set_dlg.h
#pragma once
#include <vector>

#include "platform/types.h"
#include "platform/uikit/dialog_logic.h"
#include "plugin_framework/parameter_restore.h"
#include "plugin_framework/servo_param.h"
#include "plugins/firstnotch/notch_settings.h"
#include "plugin_libs/servo_info/servo_info.h"

namespace firstnotch {

constexpr UINT IDD_FIRST_NOTCH = 158;
constexpr UINT IDC_PARAM_GRID = 1004;
constexpr UINT IDC_AXIS_GRID = 1005;
constexpr UINT IDC_GET = 1008;
constexpr UINT IDC_SET = 1009;
constexpr UINT IDC_RESTORE = 1010;
constexpr UINT IDC_APPLY = 1011;
constexpr UINT IDC_CLOSE = 10000;

// The first notch filters of every axis from the frequency its amplifier's
// adaptive filter reports: got (averaged), edited, set into the first free
// notch with its depth, applied after editing, restored to the values the
// dialog opened with.
class CParamSetDlg : public CDialogLogic {
public:
    explicit CParamSetDlg(CDialogLogic* pParentWnd = nullptr);

    // -1 without showing the dialog when the NC cannot take the setting.
    INT_PTR DoModalChecked();

    BOOL OnInitDialog() override;
    void OnClicked(UINT id) override;
    void OnCancel() override;
    BOOL OnGridEndEdit(UINT id, int row, int column) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    void OnGet();
    void OnSet();
    void OnRestore();
    void OnApply();

    const NotchSettings& GetSettings() const { return m_settings; }
    const std::vector<int>& GetFrequencies() const { return m_frequencies; }
    const framework::CServoParamAry& GetBefore() const { return m_before; }
    const framework::CServoParamAry& GetAfter() const { return m_after; }
    bool IsChanged() const { return m_bChanged; }

private:
    enum class WriteMode { Restore, Apply };
    bool LoadParams(framework::CServoParamAry* before, framework::CServoParamAry* after);
    // Reads the after set again parameter by parameter, keeping what cannot be read.
    void RereadAfter();
    bool WriteParams(WriteMode mode);
    // Shows a failed write and what the NC holds now; Restore stays possible.
    // The write error, then which parameters stand apart (what writes collected).
    void WriteFailed(framework::CParameterRestore& writes);
    void BuildAxisGrid();
    void BuildParamGrid();
    void RefreshAfterCells();
    void UpdateSetButton();
    bool MeasureFilterFrequencies();
    // The frequency of an axis cell: a whole number, the empty cell 0; false
    // for any other text or a number outside 0 and the band.
    bool ReadFrequency(int axis, int& frequency) const;
    // Refuses the frequency cell of the axis, naming it and the band.
    void ShowRangeError(int axis);
    // The parameter cell of an axis, named as the boxes name it.
    CString ParamCellName(int param, int axis, int value) const;
    int AxisCount() const { return static_cast<int>(m_axes.GetSize()); }

    NotchSettings m_settings;
    servoinfo::CServoInfoAry m_axes;
    framework::CServoParamAry m_before;
    framework::CServoParamAry m_after;
    framework::CServoParamAry m_work;
    std::vector<int> m_frequencies;
    // The cells the last write could not reach because their axis did not
    // convert, named for the write error.
    CString m_strUnconverted;
    bool m_bChanged = false;
};

}  // namespace firstnotch
