// plugin_libs/measurement/condition_dialog.h
#pragma once
#include "platform/string.h"
#include "platform/uikit/dialog_logic.h"

namespace framework {
class CAdjustInfoAry;
}

namespace measure {

class CMesSamplingInfo;

// What the condition dialogs of the measurements share: the sheet's axis
// table and sampling conditions they work on, the axis lists of one part
// system with the count of the axes before it, the position-signal lists and
// the sampling-cycle row. Each measurement lays out its own controls and
// decides what OK needs and writes.
class CConditionDialog : public CDialogLogic {
public:
    ~CConditionDialog() override;

    // 1, or 0 when either is missing.
    int SetData(framework::CAdjustInfoAry* axes, CMesSamplingInfo* conditions);

    // The axes of other part systems before the listed ones in the axis table.
    int GetAxisOffset() const { return m_iAxisOffset; }

protected:
    CConditionDialog(UINT nIDTemplate, CDialogLogic* pParentWnd);

    // The sampling-cycle row (its label, the list `id`, its unit) at `row`;
    // OK and Cancel at `row`.
    void AddCycleRow(UINT id, int row);
    void AddOkCancelRow(int row);

    // An axis list of the part system of serial axis `anchor` (FillAxisList);
    // keeps the offset of the axes before it.
    void FillAxisList(UINT id, int anchor);
    // Selects serial axis `serialAxis` in an axis list; the empty entry when
    // it is not listed.
    void SelectAxis(UINT id, int serialAxis);
    // The serial axis of an entry of an axis list.
    int SerialAxisOf(int entry) const { return m_iAxisOffset + entry - 1; }

    // A data list: empty, position command, position feedback; the entry of
    // an axis's position code, the empty one for any other code.
    void FillPositionDataList(UINT id);
    static int PositionDataEntry(int code);
    // The code of the chosen signal: `command` or `feedback`; -1 for none.
    int PositionDataCode(UINT id, int command, int feedback) const;

    // The sampling-cycle list, showing the conditions' cycle; the cycle chosen.
    void FillCycleList(UINT id);
    int ChosenCycle(UINT id) const;

    framework::CAdjustInfoAry* m_pAxes = nullptr;
    CMesSamplingInfo* m_pConditions = nullptr;
    int m_iAxisOffset = 0;
};

}  // namespace measure
