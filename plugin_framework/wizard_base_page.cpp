// plugin_framework/wizard_base_page.cpp
#include "plugin_framework/wizard_base_page.h"

#include "platform/files.h"
#include "platform/paths.h"
#include "plugin_framework/strings.h"
#include "plugin_framework/user_folder.h"
#include "plugin_framework/wizard_base_sheet.h"

namespace framework {

// Connects a wizard page to its sheet and keeps the list of projects that a page can offer.
// Activating a page makes the sheet set its buttons, and Back, Next and Finish return whatever the
// sheet's hooks answer. Without a wizard sheet as parent, the base class handles them instead. The
// project list is read from disk on each call, so it follows folders added or removed in between.
CWizardBasePage::CWizardBasePage() = default;

CWizardBasePage::CWizardBasePage(UINT nIDTemplate, UINT nIDCaption, UINT nIDHeaderTitle, UINT nIDHeaderSubTitle)
    : CPropertyPageLogic(nIDTemplate), m_strCaption(LoadText(nIDCaption)) {
    m_strHeaderTitle = LoadText(nIDHeaderTitle);
    m_strHeaderSubTitle = LoadText(nIDHeaderSubTitle);
}

CWizardBasePage::~CWizardBasePage() = default;

// Gives null when the page stands alone or its parent is another kind of sheet, so callers must
// test the result.
CWizardBaseSheet* CWizardBasePage::GetWizardSheet() const {
    return dynamic_cast<CWizardBaseSheet*>(GetParentSheet());
}

BOOL CWizardBasePage::OnSetActive() {
    // The button state depends on the active index, so it is worked out again on each activation.
    if (CWizardBaseSheet* sheet = GetWizardSheet()) sheet->UpdateWizardButtons();
    return CPropertyPageLogic::OnSetActive();
}

LRESULT CWizardBasePage::OnWizardBack() {
    CWizardBaseSheet* sheet = GetWizardSheet();
    // The hook's value goes back as it is: 0 moves one page, -1 stays, and a page id jumps there.
    return sheet != nullptr ? sheet->OnBackPage() : CPropertyPageLogic::OnWizardBack();
}

LRESULT CWizardBasePage::OnWizardNext() {
    CWizardBaseSheet* sheet = GetWizardSheet();
    return sheet != nullptr ? sheet->OnNextPage() : CPropertyPageLogic::OnWizardNext();
}

BOOL CWizardBasePage::OnWizardFinish() {
    CWizardBaseSheet* sheet = GetWizardSheet();
    return sheet != nullptr ? sheet->OnFinishPage() : CPropertyPageLogic::OnWizardFinish();
}

int CWizardBasePage::FillProjectList() {
    // Emptied first, so that filling again does not list a project twice.
    Controls().ResetContent(m_nProjectCombo);
    int selected = 0;
    const CStringArray projects = ListProjectFolders();
    for (INT_PTR i = 0; i < projects.GetSize(); ++i) {
        const int position = Controls().AddString(m_nProjectCombo, projects[i]);
        if (projects[i].CompareNoCase(m_strProjectName) == 0) selected = position;
    }
    // Leaves before the name is overwritten, so m_strProjectName keeps its value when there is
    // nothing to select.
    if (projects.GetSize() == 0) return 0;
    Controls().SetCurSel(m_nProjectCombo, selected);
    // The name is read back from the combo, so it takes the folder's own spelling, or the first
    // project's name when none matched.
    m_strProjectName = Controls().GetText(m_nProjectCombo);
    return 1;
}

CStringArray ListProjectFolders() {
    CStringArray names;
    std::error_code error;
    // The data folder's text ends with a separator, so the name can be appended directly. If the
    // folder is missing, the loop has no entries and the list is empty.
    const auto folder = platform::fs::from_system_path((GetUserDataFolder() + "Program/").view());
    for (const auto& entry : platform::fs::list_directory(folder, error)) {
        if (entry.type != platform::fs::EntryType::directory) continue;
        // Hidden folders are the dot folders here; "." and ".." are among them.
        if (entry.name.empty() || entry.name.front() == '.') continue;
        names.Add(CString(platform::fs::to_system_path(entry.name).c_str()));
    }
    return names;
}

int HasProjectFolder() { return ListProjectFolders().GetSize() > 0 ? 1 : 0; }

}  // namespace framework
