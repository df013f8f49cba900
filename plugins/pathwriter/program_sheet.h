// plugins/pathwriter/program_sheet.h
#pragma once
#include "platform/string.h"
#include "platform/types.h"
#include "plugin_framework/test_run_watch.h"
#include "plugin_framework/wizard_base_sheet.h"
#include "plugins/pathwriter/make_info_page.h"
#include "plugin_libs/test_program_model/plane.h"
#include "plugin_libs/test_program_model/program_catalogue.h"
#include "plugin_libs/test_program_model/program_info_ary.h"
#include "plugins/pathwriter/program_page.h"
#include "plugins/pathwriter/program_req_page.h"
#include "plugins/pathwriter/program_walk.h"
#include "plugins/pathwriter/project_page.h"
#include "plugins/pathwriter/sel_prog_page.h"

namespace pathwriter {

// The program wizard: project, machine, the choice of program sets, one
// program page per chosen set and a confirmation page; Finish writes the
// chosen sets' program files and the project file.
class CProgramSheet : public framework::CWizardBaseSheet {
public:
    CProgramSheet(UINT nIDCaption, CDialogLogic* pParentWnd, UINT iSelectPage, CBitmap* hbmWatermark,
                  void* hpalWatermark, CBitmap* hbmHeader);
    ~CProgramSheet() override;

    // Adds the pages, reads the axes and planes, checks the controller and
    // shows the wizard whatever the checks found.
    INT_PTR RunModal() override;
    int OnNextPage() override;
    int OnBackPage() override;
    int OnFinishPage() override;
    // Back and Finish on the confirmation page; the framework's rule elsewhere.
    void UpdateWizardButtons() override;

    // Adds the pages and reads what the machine page needs from the NC, with
    // the message of a failed read; false after that message.
    bool Prepare();
    // The controller checks before the wizard opens (messages only).
    void CheckController();

    // <data folder>Program/<project name>
    CString GetProjectFolder() const;

    // The program sets of a tuning kind (0 to 10), held by its program page.
    CProgramInfoAry& ProgramInfo(int kind) { return m_ProgramPages[kind].m_aryProgramInfo; }
    CProgramPage& ProgramPage(int kind) { return m_ProgramPages[kind]; }
    // The set at index of a kind; nullptr where there is none.
    const CProgramInfo* FindSet(int kind, int index) const;
    bool IsSetCreated(int kind, int index) const;
    bool IsSetSelected(int kind, int index) const;
    void SetSetSelected(int kind, int index, int selected);
    // A program page changed a set since the sets were last built.
    void NoteProgramEdit() { m_bProgramsEdited = true; }

    // The program pages in the order the wizard walks them.
    CProgramWalk Walk() const;

    CProjectPage m_ProjectPage;
    CMakeInfoPage m_MakeInfoPage;
    CSelProgPage m_SelProgPage{*this};
    CProgramReqPage m_ProgramReqPage{*this};
    CPlaneArray m_Planes;
    // The run of the program a program page's Test sent, followed while the
    // wizard is open, whichever page is shown.
    framework::CTestRunWatch m_TestRun;

private:
    int LeaveMachinePage();
    // Shows the program page of the walk's step at position, carrying the
    // reference move of the set being left; otherwise when position is -1.
    void ShowStep(int position, CProgramPage* leaving, CPropertyPageLogic& otherwise);
    CProgramPage* ActiveProgramPage();
    void ReadAxisLimits();
    void FillPlanes();

    // One program page per tuning kind, indexed by kind.
    CProgramPage m_ProgramPages[kTuningKindCount]{
        {*this, 0}, {*this, 1}, {*this, 2}, {*this, 3}, {*this, 4},  {*this, 5},
        {*this, 6}, {*this, 7}, {*this, 8}, {*this, 9}, {*this, 10},
    };
    bool m_bPagesAdded = false;
    bool m_bProgramsEdited = false;
};

}  // namespace pathwriter
