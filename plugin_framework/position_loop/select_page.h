// plugin_framework/position_loop/select_page.h
#pragma once
#include <vector>

#include "platform/types.h"
#include "plugin_framework/wizard_base_page.h"

namespace framework {

class CProjectSheetHooks;

constexpr UINT IDD_SELECT = 505;
constexpr UINT IDC_SELECT_GRID = 1020;
constexpr UINT IDC_SELECT_ADD = 1010;
constexpr UINT IDC_SELECT_CHANGE = 1011;
constexpr UINT IDC_SELECT_DELETE = 1012;

// How the target grid shows a target: the header text and width of each
// column (width 0 hides it), the columns of the "run" mark, of the four
// feed modes and of the acceleration mode word, and whether a lathe's
// before-interpolation modes show as off.
struct SelectGridLayout {
    struct Column {
        UINT header;
        int width;
    };
    std::vector<Column> columns;
    int runColumn;
    int feedModeColumn;
    int accelModeColumn;
    bool latheHidesBefore;
};

// The position-loop tuning's grid, the layout the page shows by default.
const SelectGridLayout& PositionSelectGrid();

// The axes chosen for the tuning, one grid row per selected target, added,
// changed and removed through the plug-in's target dialog.
class CSelectPage : public CWizardBasePage {
public:
    // The sheet's hooks, handed over when the page is made; they outlive it.
    // The grid's layout outlives the page.
    explicit CSelectPage(CProjectSheetHooks& hooks, const SelectGridLayout& layout = PositionSelectGrid());
    ~CSelectPage() override;

    void SetChoiceTable(const double* values) { m_pdChoices = values; }
    void SetChoiceCount(int count) { m_nChoices = count; }

    BOOL OnSetActive() override;
    void OnClicked(UINT id) override;
    LRESULT OnWizardNext() override;

    // Rebuilds the grid from the target table and the buttons from the rows.
    void FillGrid();

private:
    CProjectSheetHooks* Hooks() const { return &m_Hooks; }
    int ProjectMachineType() const;
    // The table index of the focused row's target; -1 on the header or none.
    int FocusedEntry() const;

    const double* m_pdChoices = nullptr;
    int m_nChoices = 0;
    CProjectSheetHooks& m_Hooks;
    const SelectGridLayout& m_Layout;
};

}  // namespace framework
