// plugin_framework/position_loop/param_diff_page.h
#pragma once
#include <vector>

#include "platform/string.h"
#include "platform/types.h"
#include "plugin_framework/wizard_base_page.h"

namespace framework {

class CAdjustInfoAry;
class CNCServoParamAry;
class CServoParam;
class CServoParamAry;

// The acceleration modes of the kept TIME_CONSTANT2 values, in the order
// the page shows and writes them.
constexpr int kAccelModes = 4;  // after G0, after G1, before G1, before G0

// One kept list of acceleration time constants: its interpolation stage
// (1 after, 0 before interpolation), feed kind (0 G0, 1 G1), the library's
// name of the time constant, and whether the page shows it as a row (two
// lists may name one NC parameter; one row shows it).
struct TimeConstantList {
    int stage;
    int feed;
    const char* name;
    bool shown;
};

// What the before/after page needs of the plug-in's sheet.
class CParamDiffSheetHooks {
public:
    virtual ~CParamDiffSheetHooks();
    virtual CAdjustInfoAry& GetTargetTable() = 0;
    virtual CServoParamAry& GetServoParams(int after) = 0;
    // Whether the kept servo parameter `name` of a set holds what was read
    // from the NC; one whose read failed shows as unknown, not as its 0. By
    // default every kept parameter was read.
    virtual bool WasServoParamRead(int after, const CString& name) const;
    // The kept time constants of each axis (by serial axis) of list `list`.
    virtual CNCServoParamAry& GetTimeConstants(int after, int list) = 0;
    virtual int WriteParameterSet(int refresh, int set) = 0;
    // The kept lists, by default TIME_CONSTANT2 of the four acceleration modes.
    virtual const std::vector<TimeConstantList>& GetTimeConstantLists() const;
};

// Which servo parameters the page lists: the always-listed ones (by default
// the position-loop gains), those whose value differs on a tuned axis, every
// one, or those that differ together with the always-listed ones.
enum class DiffRowRule { PositionGains, Differing, Always, DifferingOrListed };

// How a variant of the page opens its grid: the cell of row 1 that takes the
// focus, its parameter's description shown at once (-1: no cell), and what
// the description says of a parameter the caption table has no text for.
struct DiffGridStyle {
    int focusColumn = -1;
    bool nameWithoutDescription = true;  // its name; else nothing
};

constexpr UINT IDD_PARAM_DIFF = 503;
constexpr UINT IDC_DIFF_GRID = 1004;
constexpr UINT IDC_DIFF_TEXT = 1018;
constexpr UINT IDC_DIFF_RESTORE = 1009;
constexpr UINT IDC_DIFF_APPLY = 1010;

// The last page of a tuning: the servo and NC parameters of every tuned axis
// before and after the tuning, after-values correctable within their limits,
// and either applied to the NC or put back to their values from before.
class CParamDiffPage : public CWizardBasePage {
public:
    // The sheet's hooks, handed over when the page is made; they outlive it.
    explicit CParamDiffPage(CParamDiffSheetHooks& hooks, DiffRowRule rule = DiffRowRule::PositionGains,
                            DiffGridStyle style = {});
    ~CParamDiffPage() override;

    // The servo parameters the position-gain rule shows.
    virtual int IsPositionGainName(const char* name) const;
    // The servo parameters listed whatever their values (the position gains
    // unless a plug-in lists others).
    virtual int IsAlwaysListedName(const char* name) const { return IsPositionGainName(name); }

    BOOL OnSetActive() override;
    void OnClicked(UINT id) override;
    BOOL OnGridEndEdit(UINT id, int row, int column) override;
    void OnGridSelChanged(UINT id) override;
    BOOL OnQueryCancel() override;

    void FillGrid();
    int IsChanged() const { return m_nChanged; }

protected:
    CParamDiffSheetHooks* Hooks() const { return &m_Hooks; }
    // Writes the grid's after values (Apply) or the kept values from before
    // (Restore), after the user confirmed.
    virtual void Apply();
    virtual void Restore();
    // The parameter a grid row names, without its star.
    CString RowName(int row) const;
    // The time-constant list of a grid row; -1 for a servo parameter.
    int RowList(int row) const;
    void SetChanged(int changed) { m_nChanged = changed; }

private:
    // Limits and number form of the parameter named in a row; false when unknown.
    bool LimitsOf(const CString& name, int& lower, int& upper, bool& hex) const;
    // Whether the row rule lists a servo parameter (after: its tuned record,
    // null when there is none), over the tuned axes.
    bool Lists(const CServoParam& before, const CServoParam* after, const std::vector<int>& axes) const;
    // The text 1018 shows for the parameter of a row.
    CString DescriptionOf(int row) const;

    int m_nChanged = 0;
    std::vector<int> m_RowModes;  // per grid row: its time-constant list, -1 for a servo parameter
    CParamDiffSheetHooks& m_Hooks;
    DiffRowRule m_RowRule;
    DiffGridStyle m_Style;
};

}  // namespace framework
