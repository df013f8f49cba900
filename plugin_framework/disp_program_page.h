// plugin_framework/disp_program_page.h
#pragma once
#include "platform/string.h"
#include "platform/types.h"
#include "platform/uikit/dialog_logic.h"
#include "plugin_framework/wizard_base_page.h"

namespace framework {

class CAdjustInfo;
class CAdjustInfoAry;

// The seven position-loop test programs of a target, in this order.
constexpr int kPositionPrograms = 7;  // G0Pos, G1Pos, G0a, G1aa, G1ab, G0b, G1b

// What the program pages need of the plug-in's sheet.
class CProgramSheetHooks {
public:
    virtual ~CProgramSheetHooks();
    virtual CAdjustInfoAry& GetTargetTable() = 0;
    virtual int GetMachineType() const = 0;
    // The target's choice of the after-interpolation cutting feed with dwell.
    virtual int IsDwellSelected(const CAdjustInfo& target) const = 0;
    // The sampling time of a program (index in the order above), from its first line.
    virtual void SetProgramSamplingTime(int program, double seconds) = 0;
};

constexpr UINT IDD_DISP_PROGRAM = 507;
constexpr UINT IDC_DISP_CAPTION = 1031;
constexpr UINT IDC_DISP_EDIT_BUTTON = 1010;
constexpr UINT IDC_BEFORE_GROUP = 1027;
constexpr UINT IDD_EDIT_PROGRAM = 1009;

// Paths and in-use flags of a target's seven programs.
struct PositionPrograms {
    CString paths[kPositionPrograms];
    bool inUse[kPositionPrograms] = {};
};

// The test programs of the target about to be tuned, shown read-only, with
// their sampling times handed to the sheet.
class CDispProgramPage : public CWizardBasePage {
public:
    // The sheet's hooks, handed over when the page is made; they outlive it.
    explicit CDispProgramPage(CProgramSheetHooks& hooks);
    ~CDispProgramPage() override;

    BOOL OnSetActive() override;
    BOOL OnQueryCancel() override;
    void OnClicked(UINT id) override;

    int m_nTargetIndex = -1;
    const PositionPrograms& GetPrograms() const { return m_Programs; }

private:
    CProgramSheetHooks* Hooks() const { return &m_Hooks; }
    // Reads the programs into the edits; false when a program every machine has is missing.
    bool ShowPrograms();
    int SerialAxis() const { return m_nTargetIndex; }

    PositionPrograms m_Programs;
    CProgramSheetHooks& m_Hooks;
};

// Editing and trying the seven programs on the NC.
class CEditProgramDlg : public CDialogLogic {
public:
    CEditProgramDlg(const PositionPrograms& programs, int serialAxis, int machineType,
                    CDialogLogic* pParentWnd = nullptr);

    BOOL OnInitDialog() override;
    void OnChange(UINT id) override;
    void OnClicked(UINT id) override;
    void OnOK() override;

    CString GetProgramText(int index) const;
    int IsAnyProgramModified() const;

private:
    PositionPrograms m_Programs;
    int m_nSerialAxis;
    int m_nMachineType;
    CString m_strLoaded[kPositionPrograms];
    int m_anModified[kPositionPrograms] = {};
};

}  // namespace framework
