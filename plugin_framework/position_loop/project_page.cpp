// plugin_framework/position_loop/project_page.cpp
#include "plugin_framework/position_loop/project_page.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/message_box.h"
#include "plugin_framework/adjust_info.h"
#include "plugin_framework/kvt_ini_accessor.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/nc_info.h"
#include "plugin_framework/program_files.h"
#include "plugin_framework/strings.h"
#include "plugin_framework/user_folder.h"
#include "plugin_framework/wizard_base_sheet.h"

namespace framework {

// Offers the projects in a combo box and decides on Next whether the chosen one can be used. A
// selection stores the project name, from which GetProjectFolder builds the path. OnWizardNext
// then reads the machine type, looks for each target's programs on disk and compares the project
// with the NC, handing the machine type and the program flags to the sheet through the hooks.
// Derived pages change what is checked by overriding the three target methods.
CProjectSheetHooks::~CProjectSheetHooks() = default;

CProjectPage::CProjectPage(CProjectSheetHooks& hooks, std::vector<int> kinds, UINT noPrograms)
    : CWizardBasePage(IDD_PROJECT, 0, IDS_PROJECT_TITLE, 0),
      m_Hooks(hooks),
      m_Kinds(std::move(kinds)),
      m_nNoPrograms(noPrograms) {
    AddControls({{IDC_PROJECT_COMBO, platform::uikit::Kind::Combo}});
    m_nProjectCombo = IDC_PROJECT_COMBO;
}

CProjectPage::~CProjectPage() = default;

void CProjectPage::SetNextEnabled(int enable) {
    if (auto* sheet = dynamic_cast<CWizardBaseSheet*>(GetParentSheet())) sheet->SetNextEnabled(enable);
}

CString CProjectPage::GetProjectFolder() const { return GetUserDataFolder() + "Program/" + m_strProjectName; }

BOOL CProjectPage::OnSetActive() {
    const BOOL result = CWizardBasePage::OnSetActive();
    if (FillProjectList() == 0) SetNextEnabled(0);
    return result;
}

void CProjectPage::OnSelChange(UINT id) {
    if (id != IDC_PROJECT_COMBO) return;
    // Without a selection the earlier name stays in m_strProjectName, so Next is locked to keep it
    // from being used.
    if (Controls().GetCurSel(IDC_PROJECT_COMBO) < 0) {
        SetNextEnabled(0);
        return;
    }
    m_strProjectName = Controls().GetText(IDC_PROJECT_COMBO);
    SetNextEnabled(1);
}

int CProjectPage::TargetCount() {
    const CAdjustInfoAry& targets = m_Hooks.GetTargetTable();
    // The smaller of axis count and table size keeps each target index inside the table: 8 axes
    // with 6 entries give 6, and a negative count gives 0.
    return std::max(0, std::min(targets.m_nNcAxisCount, static_cast<int>(targets.GetSize())));
}

CString CProjectPage::TargetFolder(int target) { return m_Hooks.GetTargetTable()[target].m_strName; }

void CProjectPage::TargetSystemAxis(int target, int& system, int& axis) {
    Kvtif().ConvertSerialAxisToSystemAxis(target, &system, &axis);
}

int CProjectPage::TargetProgramsExist(const CString& targetFolder, int machineType) const {
    for (const int kind : m_Kinds) {
        int count = 0;
        const ProgramEntry* programs = GetProgramCatalogue(kind, machineType, count);
        // A project without a known machine has no programs to run.
        if (programs == nullptr) return 0;
        // Kinds 0 and 1 share the folder name POSITION, so with the default kinds a machine of
        // type 0 needs 2 + 3 = 5 files there and one of type 1 needs 3 + 4 = 7.
        const CString kindFolder = targetFolder + GetTuningKindName(kind) + "/";
        for (int i = 0; i < count; ++i) {
            std::error_code error;
            if (!std::filesystem::is_regular_file(ResolveProgramPath(kindFolder + programs[i].file), error)) return 0;
        }
    }
    return 1;
}

LRESULT CProjectPage::OnWizardNext() {
    CProjectSheetHooks* hooks = Hooks();
    if (hooks == nullptr) return CWizardBasePage::OnWizardNext();
    // If this stays -1, the default kinds have no catalogue, no target counts as having programs,
    // and Next ends with m_nNoPrograms.
    int machineType = -1;
    ReadProjectMachineType(m_strProjectName, machineType);
    hooks->SetMachineType(machineType);

    const CString projectFile = GetProjectFolder() + "/Project.dat";
    bool anyPrograms = false;
    UINT error = 0;
    for (int t = 0; error == 0 && t < TargetCount(); ++t) {
        const int exists = TargetProgramsExist(GetProjectFolder() + "/" + TargetFolder(t) + "/", machineType);
        hooks->SetProgramExists(t, static_cast<BYTE>(exists));
        // A target without programs is no error as long as another has them; the select page
        // refuses it if it is chosen.
        if (exists == 0) continue;
        anyPrograms = true;
        int system = 0;
        int axis = 0;
        TargetSystemAxis(t, system, axis);
        int matches = 0;
        switch (CheckProjectMatchesNc(projectFile, system, axis, matches)) {
        case 0:
            if (matches == 0) error = IDS_PROJECT_MISMATCH;
            break;
        case -2:
            error = IDS_NC_LINK_FAILED;
            break;
        case -3:
            error = IDS_LIBRARY_INIT_FAILED;
            break;
        default:
            error = IDS_PROJECT_MISMATCH;
            break;
        }
    }
    if (error == 0 && !anyPrograms) error = m_nNoPrograms;
    if (error != 0) {
        AfxMessageBox(LoadText(error), MB_ICONERROR);
        return -1;
    }
    return CWizardBasePage::OnWizardNext();
}

}  // namespace framework
