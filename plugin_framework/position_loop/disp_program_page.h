// plugin_framework/position_loop/disp_program_page.h
#pragma once
#include <cstddef>
#include <functional>
#include <vector>

#include "platform/string.h"
#include "platform/types.h"
#include "platform/uikit/dialog_logic.h"
#include "plugin_framework/test_run_watch.h"
#include "plugin_framework/wizard_base_page.h"

namespace framework {

class CAdjustInfo;
class CAdjustInfoAry;

// The seven position-loop test programs of a target, in this order.
constexpr int kPositionPrograms = 7;  // G0Pos, G1Pos, G0a, G1aa, G1ab, G0b, G1b

// One test program of a plug-in's list: its file, its caption and edit on
// the page, its edit and test button in the editor, and whether the page
// cannot show the target without it.
struct ProgramSlot {
    const char* file;
    UINT label;
    UINT pageEdit;
    UINT editorEdit;
    UINT testButton;
    bool required;
    // The caption beside the program on the page and in the editor.
    const char8_t* caption = u8"";
};

// A plug-in's test programs as the program page and its editor show them.
struct CProgramSet {
    // The kind folder below the target's folder ("Position", "TimeConstant",
    // "LostMotion", ...), found on disk without regard to case.
    CString kindFolder;
    std::vector<ProgramSlot> slots;
    // The order the page reads the programs in (indexes into slots).
    std::vector<int> readOrder;
    // Which programs the target's choices use (dwell: the sheet's choice of
    // cutting feed with dwell), one flag per slot.
    std::function<std::vector<bool>(const CAdjustInfo& target, int dwell)> inUse;
    // The wizard buttons set on activation (the Back/Next rule); 0 leaves
    // the framework's.
    DWORD wizardButtons = 0;
    // Whether the editor keeps the programs the target does not run from
    // being edited; by default every program can be edited and saved.
    bool unusedReadOnly = false;
    // Whether the editor's Yes saves every program in slot order (those of
    // before-interpolation acceleration only on machines that have it),
    // stopping at the first it cannot save (an unchanged one that its
    // readers refuse is left as it is), and its No closes as its exit does,
    // so that the page reads the programs again. By default Yes saves the
    // changed programs and No closes with IDNO.
    bool saveEveryProgram = false;
};

// Where a program's caption (in the editor with its test button beside it)
// and its edit below it stand on the program page and in the editor: two
// programs a column of two cells, in pairs of rows below the first row, which
// holds the page's caption. Stacking every program in one column makes a
// window taller than the screen.
struct ProgramCell {
    int row;
    int column;
};
ProgramCell ProgramCellOf(std::size_t slot);
// The first row below the programs of a set of slotCount programs.
int ProgramRowsEnd(std::size_t slotCount);

// Where the program page and its editor place a set's programs. The programs
// every machine has stand as ProgramCellOf places them; the ones only machines
// with before-interpolation acceleration have (those not required) stand side
// by side in the rows below, framed by the group 1027 "補間前" on the row
// above them, which the UI kit frames only when those rows hold nothing else.
struct ProgramLayout {
    std::vector<ProgramCell> cells;  // one per slot of the set
    int columns = 0;                 // the grid columns the programs take
    int groupRow = -1;               // -1: the set has no before-interpolation programs
    int groupColumns = 0;
    int rowsEnd = 1;  // the first row below the programs
};
ProgramLayout ProgramLayoutOf(const CProgramSet& set);

// The position-loop programs, the set the pages show by default.
const CProgramSet& PositionProgramSet();

// The kind folder below a target's folder: an existing sub-folder whose name
// equals kind without regard to case, else kind as given; ends in '/'.
CString FindKindFolder(const CString& targetFolder, const CString& kind);

// What the program pages need of the plug-in's sheet.
class CProgramSheetHooks {
public:
    virtual ~CProgramSheetHooks();
    virtual CAdjustInfoAry& GetTargetTable() = 0;
    virtual int GetMachineType() const = 0;
    // The target's choice of the after-interpolation cutting feed with dwell.
    virtual int IsDwellSelected(const CAdjustInfo& target) const = 0;
    // The sampling time of a program (index in the order above), from its
    // first line; 0 for one whose first line gives none.
    virtual void SetProgramSamplingTime(int program, double seconds) = 0;
};

constexpr UINT IDD_DISP_PROGRAM = 507;
constexpr UINT IDC_DISP_CAPTION = 1031;
constexpr UINT IDC_DISP_EDIT_BUTTON = 1010;
constexpr UINT IDC_BEFORE_GROUP = 1027;
constexpr UINT IDD_EDIT_PROGRAM = 1009;

// Paths and in-use flags of a target's programs, one per slot of its set.
struct PositionPrograms {
    std::vector<CString> paths;
    std::vector<bool> inUse;
};

// The test programs of the target about to be tuned, shown read-only, with
// their sampling times handed to the sheet.
class CDispProgramPage : public CWizardBasePage {
public:
    // The sheet's hooks, handed over when the page is made; they outlive it.
    // The programs shown are those of the set (the position-loop ones by
    // default); the set outlives the page.
    explicit CDispProgramPage(CProgramSheetHooks& hooks, const CProgramSet& programs = PositionProgramSet());
    ~CDispProgramPage() override;

    // Shown also when a program is refused as it ends, so that its editor
    // can mend it; not shown when a program every machine has is missing.
    BOOL OnSetActive() override;
    // A test run is followed only while its page is shown: what runs later is another's.
    BOOL OnKillActive() override;
    // The tuning does not start on a program the target runs that is refused.
    LRESULT OnWizardNext() override;
    BOOL OnQueryCancel() override;
    void OnClicked(UINT id) override;

    int m_nTargetIndex = -1;
    const PositionPrograms& GetPrograms() const { return m_Programs; }

private:
    CProgramSheetHooks* Hooks() const { return &m_Hooks; }
    // Reads the programs into the edits; false when a program every machine
    // has is missing. A refused one is left out with the reader's message.
    bool ShowPrograms();
    int SerialAxis() const { return m_nTargetIndex; }

    PositionPrograms m_Programs;
    CProgramSheetHooks& m_Hooks;
    const CProgramSet& m_Set;
    CTestRunWatch m_TestRun;  // the run of the program the editor's Test sent
};

// Editing and trying the seven programs on the NC.
class CEditProgramDlg : public CDialogLogic {
public:
    // testRun follows the run of a program Test sends; the page keeps it, so
    // that the run is followed after the editor closes.
    CEditProgramDlg(const PositionPrograms& programs, int serialAxis, int machineType, CTestRunWatch& testRun,
                    CDialogLogic* pParentWnd = nullptr, const CProgramSet& set = PositionProgramSet());

    BOOL OnInitDialog() override;
    void OnChange(UINT id) override;
    void OnClicked(UINT id) override;
    void OnOK() override;

    CString GetProgramText(int index) const;
    int IsAnyProgramModified() const;
    // Whether any program was saved, however the editor then closed: a save
    // stopped at a refused program has still replaced the ones before it.
    bool SavedAny() const { return m_bSavedAny; }

private:
    const CProgramSet& m_Set;
    PositionPrograms m_Programs;
    int m_nSerialAxis;
    CTestRunWatch& m_TestRun;
    int m_nMachineType;
    std::vector<CString> m_strLoaded;
    std::vector<int> m_anModified;
    std::vector<bool> m_abRefused;  // on disk, but refused by the readers as it ends
    bool m_bSavedAny = false;
};

}  // namespace framework
