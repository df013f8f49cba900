// plugins/pathwriter/project_page.cpp
#include "plugins/pathwriter/project_page.h"

#include "plugin_framework/wizard_base_sheet.h"
#include "plugin_libs/test_program_model/program_files.h"
#include "plugin_libs/test_program_model/strings.h"

namespace pathwriter {

CProjectPage::CProjectPage()
    : CWizardBasePage(IDD_PW_PROJECT, 0, IDS_PROJECT_CAPTION, IDS_PROJECT_SUBTITLE) {
    AddControls({{0, platform::uikit::Kind::Label, u8"ﾌﾟﾛｼﾞｪｸﾄ名：", 0, 0},
                 {IDC_PW_PROJECT_COMBO, platform::uikit::Kind::Combo, "", 0, 1, 1,
                  platform::uikit::kStyleEditable}});
    // The combo is registered by its id after AddControls has created it, so the id here and in
    // the list above must stay the same.
    m_nProjectCombo = IDC_PW_PROJECT_COMBO;
}

CProjectPage::~CProjectPage() = default;

void CProjectPage::UpdateNext() {
    // Outside a wizard sheet there is no Next button to switch, so the call does nothing then.
    if (auto* sheet = GetWizardSheet()) sheet->SetNextEnabled(IsValidProjectName(m_strProjectName) ? 1 : 0);
}

BOOL CProjectPage::OnSetActive() {
    const BOOL result = CWizardBasePage::OnSetActive();
    if (framework::HasProjectFolder() != 0) FillProjectList();
    // The name may still be held from an earlier visit, so Next is worked out again on entry and
    // not only on a change.
    UpdateNext();
    return result;
}

void CProjectPage::OnSelChange(UINT id) {
    if (id != IDC_PW_PROJECT_COMBO) return;
    const int index = Controls().GetCurSel(IDC_PW_PROJECT_COMBO);
    // A negative index means no selection; the name is then emptied, which IsValidProjectName
    // refuses, so Next goes off.
    m_strProjectName = index < 0 ? CString() : Controls().GetText(IDC_PW_PROJECT_COMBO);
    UpdateNext();
}

void CProjectPage::OnChange(UINT id) {
    if (id != IDC_PW_PROJECT_COMBO) return;
    m_strProjectName = Controls().GetText(IDC_PW_PROJECT_COMBO);
    UpdateNext();
}

}  // namespace pathwriter
