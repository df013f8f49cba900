// plugins/pathwriter/program_sheet.h
#pragma once
#include "platform/string.h"
#include "platform/types.h"
#include "plugin_framework/wizard_base_sheet.h"
#include "plugins/pathwriter/make_info_page.h"
#include "plugins/pathwriter/plane.h"
#include "plugins/pathwriter/program_info_ary.h"
#include "plugins/pathwriter/project_page.h"

namespace pathwriter {

constexpr int kTuningKindCount = 11;

// The program wizard: project, machine, the program sets, and on Finish the
// program files and the project file.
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
    // Next (with Back after the first page) on every page but the last;
    // the wizard's last page is the confirmation page, with Back and Finish.
    void SetNextEnabled(int enable) override;
    void UpdateWizardButtons() override;

    // Adds the pages and reads what the machine page needs from the NC, with
    // the message of a failed read; false after that message.
    bool Prepare();
    // The controller checks before the wizard opens (messages only).
    void CheckController();

    // <data folder>Program/<project name>
    CString GetProjectFolder() const;

    CProjectPage m_ProjectPage;
    CMakeInfoPage m_MakeInfoPage;
    CProgramInfoAry m_ProgramInfo[kTuningKindCount];
    CPlaneArray m_Planes;

private:
    void ReadAxisLimits();
    void FillPlanes();
    bool m_bPagesAdded = false;
};

}  // namespace pathwriter
