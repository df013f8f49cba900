// plugin_libs/lost_motion_pages/lostmotion_program_page.h
#pragma once
#include <vector>

#include "platform/string.h"
#include "platform/types.h"
#include "platform/uikit/dialog_logic.h"
#include "plugin_framework/position_loop/disp_program_page.h"
#include "plugin_framework/test_run_watch.h"
#include "plugin_framework/wizard_base_page.h"
#include "plugin_libs/lost_motion_pages/lostmotion_variant.h"

namespace backlash {

// What the lost-motion program pages need of their sheet besides the
// framework's program hooks: the project the programs belong to.
class CLostMotionProgramHooks : public framework::CProgramSheetHooks {
public:
    virtual CString GetProjectName() const = 0;
};

// The programs of one target as the page and its editor handle them.
struct LostMotionPrograms {
    std::vector<CString> paths;
    std::vector<int> enabled;
};

// The test programs of the target about to be tuned, shown read-only. Each
// program's sampling time goes to the sheet; the sheet's times are cleared
// first, so a program without a "(smptime=" line leaves its time unset
// rather than the previous target's.
class CLostMotionProgramPage : public framework::CWizardBasePage {
public:
    CLostMotionProgramPage(CLostMotionProgramHooks& hooks, const LostMotionVariant& variant);

    BOOL OnSetActive() override;
    // A test run is followed only while its page is shown: what runs later is another's.
    BOOL OnKillActive() override;
    // The tuning does not start on a program that its readers refuse; the
    // editor mends it.
    LRESULT OnWizardNext() override;
    BOOL OnQueryCancel() override;
    void OnClicked(UINT id) override;

    // Reads the programs in order into the edits until one cannot be read;
    // a program whose first line gives no sampling time is not shown.
    void LoadTexts();
    const LostMotionPrograms& GetPrograms() const { return m_Programs; }
    CString GetTitle() const { return m_strTitle; }

    int m_nTargetIndex = -1;

protected:
    // The target's folder name below the project, the title and the serial
    // axis a program test runs on; by default the axis m_nTargetIndex.
    virtual CString TargetFolder() const;
    virtual CString TitleText() const;
    virtual int TestAxis() const { return m_nTargetIndex; }

    CLostMotionProgramHooks& m_Hooks;
    const LostMotionVariant& m_Variant;

private:
    LostMotionPrograms m_Programs;
    CString m_strTitle;
    framework::CTestRunWatch m_TestRun;  // the run of the program the editor's Test sent
};

// Editing the programs of a target and trying each one on the NC.
class CLostMotionEditProgramDlg : public CDialogLogic {
public:
    // testRun follows the run of a program Test sends; the page keeps it, so
    // that the run is followed after the editor closes.
    CLostMotionEditProgramDlg(const LostMotionVariant& variant, const LostMotionPrograms& programs,
                              const CString& title, int testAxis, framework::CProgramSheetHooks& hooks,
                              framework::CTestRunWatch& testRun, CDialogLogic* pParentWnd = nullptr);

    BOOL OnInitDialog() override;
    void OnChange(UINT id) override;
    void OnClicked(UINT id) override;
    void OnOK() override;
    void OnCancel() override;

    CString GetProgramText(std::size_t index) const;
    bool IsAnyProgramChanged() const;

private:
    // OK and Cancel alike: unsaved changes are saved, dropped or kept on screen.
    void Close();

    const LostMotionVariant& m_Variant;
    LostMotionPrograms m_Programs;
    CString m_strTitle;
    int m_nTestAxis;
    framework::CTestRunWatch& m_TestRun;
    framework::CProgramSheetHooks& m_Hooks;
    std::vector<CString> m_strLoaded;
    std::vector<int> m_anChanged;
};

}  // namespace backlash
