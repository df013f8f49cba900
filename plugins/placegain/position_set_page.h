// plugins/placegain/position_set_page.h
#pragma once
#include "platform/types.h"
#include "plugin_framework/wizard_base_page.h"

class CGridModel;

namespace placegain {

class CPositionSheet;

constexpr UINT IDD_POSITION_SET = 502;
constexpr UINT IDC_LIMIT_GRID = 1004;
constexpr UINT IDC_TOP_ONLY = 1016;

// The overshoot limits of every target in um, deceleration and acceleration
// for G0 and G1, in an editable grid; optionally the first target's limits
// for all.
class CPositionSetPage : public framework::CWizardBasePage {
public:
    explicit CPositionSetPage(CPositionSheet& sheet);
    ~CPositionSetPage() override;

    BOOL OnSetActive() override;
    void OnClicked(UINT id) override;
    BOOL OnGridEndEdit(UINT id, int row, int column) override;

    void FillGrid();
    void OnTopOnly();
    void CopyTopRow();

    int m_bTopOnly = 0;

private:
    // The sheet's list a value column stands for, at the entry of a row.
    double& Limit(int column, int entry);
    // The box of a refused edit: the cell named, and the range it takes.
    void ShowRefusal(const CGridModel& grid, int row, int column) const;
    CPositionSheet& m_Sheet;
};

}  // namespace placegain
