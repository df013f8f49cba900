// plugins/backlash/lostmotion_project_page.cpp
#include "plugins/backlash/lostmotion_project_page.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/message_box.h"
#include "plugin_framework/adjust_info.h"
#include "plugin_framework/kvt_ini_accessor.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/nc_info.h"
#include "plugin_framework/program_files.h"
#include "plugin_framework/strings.h"

namespace backlash {

namespace {

constexpr UINT IDS_NC_LINK_FAILED = 800;
constexpr UINT IDS_LIBRARY_INIT_FAILED = 831;
constexpr UINT IDS_PROJECT_MISMATCH = 839;
constexpr int kLibraryInitFailed = -3;
constexpr int kLinkFailed = -2;

}  // namespace

CLostMotionProjectPage::CLostMotionProjectPage(framework::CProjectSheetHooks& hooks, const LostMotionVariant& variant)
    : CProjectPage(hooks), m_Sheet(hooks), m_Variant(variant) {}

int CLostMotionProjectPage::TargetCount() {
    const framework::CAdjustInfoAry& targets = m_Sheet.GetTargetTable();
    return std::max(0, std::min(targets.m_nNcAxisCount, static_cast<int>(targets.GetSize())));
}

CString CLostMotionProjectPage::TargetFolder(int target) { return m_Sheet.GetTargetTable()[target].m_strName; }

void CLostMotionProjectPage::TargetSystemAxis(int target, int& system, int& axis) {
    framework::Kvtif().ConvertSerialAxisToSystemAxis(target, &system, &axis);
}

int CLostMotionProjectPage::ProgramsComplete(const CString& targetFolder, int machineType) const {
    int count = 0;
    const framework::ProgramEntry* programs = framework::GetProgramCatalogue(m_Variant.tuningKind, machineType, count);
    if (programs == nullptr) return 0;
    const CString kindFolder = targetFolder + framework::GetTuningKindName(m_Variant.tuningKind) + "/";
    for (int i = 0; i < count; ++i) {
        std::error_code error;
        if (!std::filesystem::is_regular_file(framework::ResolveProgramPath(kindFolder + programs[i].file), error))
            return 0;
    }
    return 1;
}

LRESULT CLostMotionProjectPage::OnWizardNext() {
    int machineType = -1;
    framework::ReadProjectMachineType(m_strProjectName, machineType);
    m_Sheet.SetMachineType(machineType);
    const CString projectFile = GetProjectFolder() + "/Project.dat";
    bool anyComplete = false;
    UINT error = 0;
    for (int t = 0; error == 0 && t < TargetCount(); ++t) {
        const int complete = ProgramsComplete(GetProjectFolder() + "/" + TargetFolder(t) + "/", machineType);
        m_Sheet.SetProgramExists(t, static_cast<BYTE>(complete));
        if (complete == 0) continue;
        anyComplete = true;
        int system = 0;
        int axis = 0;
        TargetSystemAxis(t, system, axis);
        int matches = 0;
        const int r = framework::CheckProjectMatchesNc(projectFile, system, axis, matches);
        if (r == kLibraryInitFailed) {
            error = IDS_LIBRARY_INIT_FAILED;
        } else if (r == kLinkFailed) {
            error = IDS_NC_LINK_FAILED;
        } else if (r != 0 || matches == 0) {
            error = IDS_PROJECT_MISMATCH;
        }
    }
    if (error == 0 && !anyComplete) error = m_Variant.noProgramsText;
    if (error != 0) {
        AfxMessageBox(framework::LoadText(error), MB_ICONERROR);
        return -1;
    }
    return framework::CWizardBasePage::OnWizardNext();
}

}  // namespace backlash
