// plugin_framework/wizard_base_page.h
#pragma once
#include "platform/containers.h"
#include "platform/string.h"
#include "platform/types.h"
#include "platform/uikit/property_sheet.h"

namespace framework {

class CWizardBaseSheet;

// A page of the plug-in's wizard. Back, Next and Finish are answered by the
// sheet's flow hooks; the page also carries the project list several pages show.
class CWizardBasePage : public CPropertyPageLogic {
public:
    CWizardBasePage();
    CWizardBasePage(UINT nIDTemplate, UINT nIDCaption, UINT nIDHeaderTitle, UINT nIDHeaderSubTitle);
    ~CWizardBasePage() override;

    BOOL OnSetActive() override;
    LRESULT OnWizardBack() override;
    LRESULT OnWizardNext() override;
    BOOL OnWizardFinish() override;

    // Fills the project combo box with the project folders of
    // <data folder>Program/ and selects the page's project (letter case
    // aside; the first otherwise). 0 when there is no project.
    int FillProjectList();

    // The control id of the project combo box on the pages that show it.
    UINT m_nProjectCombo = 0;
    CString m_strProjectName;
    CString m_strCaption;

protected:
    CWizardBaseSheet* GetWizardSheet() const;
};

// 1 when <data folder>Program/ holds at least one project folder.
int HasProjectFolder();

// The project folders of <data folder>Program/ in listing order: folders that
// are neither hidden nor temporary, "." and ".." aside.
CStringArray ListProjectFolders();

}  // namespace framework
