// plugins/backlash/lostmotion_sheet.cpp
#include "plugins/backlash/lostmotion_sheet.h"

#include <initializer_list>

#include "platform/message_box.h"
#include "platform/uikit/wait_cursor.h"
#include "plugin_framework/kvt_ini_accessor.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/nc_info.h"
#include "plugin_framework/plugin_frame.h"
#include "plugin_framework/strings.h"
#include "plugin_framework/wizard_start.h"
#include "plugin_framework/user_folder.h"
#include "plugin_libs/lost_motion_pages/lostmotion_select_info_dlg.h"

namespace backlash {

namespace {

// Runs the wizard from stored choices to finished tunings. Setup reads the targets, loads the
// settings and adds the pages; OnNextPage then decides by the active page where Next leads.
// Leaving the target page saves the choices and reads the parameters to restore, and each selected
// axis then passes through its program page and its run. BuildTuning joins the axis, the display
// settings and the program times that the program page reported through SetProgramSamplingTime. In
// OnNextPage, -1 means the move was refused or already made here, and 0 leaves it to the caller.
void Box(UINT id) { framework::TextBox(id, MB_OK | MB_ICONERROR); }

}  // namespace

// The two names are the INI sections that hold the project and the axis states.
CLostMotionSheet::CLostMotionSheet(UINT nIDCaption, CDialogLogic* pParentWnd, UINT iSelectPage,
                                   CBitmap* hbmWatermark, void* hpalWatermark, CBitmap* hbmHeader)
    : CLostMotionSheetBase(nIDCaption, pParentWnd, iSelectPage, hbmWatermark, hpalWatermark, hbmHeader,
                           {"Backlash_Project", "Backlash_Axis"}) {}

CLostMotionSheet::~CLostMotionSheet() = default;

// --- start ------------------------------------------------------------------------

int CLostMotionSheet::Setup() {
    // The targets come first, because AxisCount sizes the program table and the loaded axis states
    // are put into those targets.
    if (!ReadTargetsAndNames()) return 0;
    m_ProgramExists.Reset(AxisCount());
    LoadSettings();
    // The order of adding is the page order, from project at index 0 to comparison at 4.
    for (framework::CWizardBasePage* page : std::initializer_list<framework::CWizardBasePage*>{
             &m_ProjectPage, &m_SelectPage, &m_ProgramPage, &m_ExecutePage, &m_DiffPage})
        AddPage(page);
    return 1;
}

void CLostMotionSheet::LoadSettings() {
    const framework::CKvtIniAccessor ini;
    m_ProjectPage.m_strProjectName = LoadProjectAndAxes(ini);
    m_Settings = LoadDisplaySettings(ini);
}

// Writes back only the project and axis choices; the display settings are left as loaded.
void CLostMotionSheet::SaveSettings() {
    SaveProjectAndAxes(framework::CKvtIniAccessor(), m_ProjectPage.m_strProjectName);
}

// --- page flow ----------------------------------------------------------------------

int CLostMotionSheet::OnNextPage() {
    CPropertyPageLogic* page = GetActivePage();
    if (page == &m_SelectPage) {
        CWaitCursor wait;
        // Saving precedes the NC read, so the choices are kept even when the link fails.
        SaveSettings();
        // No tuning runs without every parameter kept to write back.
        if (!ReadBeforeSet()) {
            Box(framework::IDS_NC_LINK_FAILED);
            return -1;
        }
        // Starting from -1 lets the search include target 0.
        const int first = framework::NextSelectedTarget(m_aTarget, AxisCount(), -1);
        if (first < 0) return 0;
        m_ProgramPage.m_nTargetIndex = first;
        SetActivePage(&m_ProgramPage);
        return -1;
    }
    if (page == &m_ProgramPage) {
        if (framework::CheckMemoryMode(AxisCount(), true) == 0) return -1;
        const int i = m_ProgramPage.m_nTargetIndex;
        std::vector<framework::CExecuteStatusPage::Step> steps;
        steps.push_back({BuildTuning(i), m_aTarget[i].m_strName, IDS_TARGET_CAPTION});
        // The job must be set before the page is activated, as showing the page starts the run,
        // which may fail at once.
        m_ExecutePage.SetJob(std::move(steps));
        m_ExecutePage.m_nTargetIndex = i;
        SetActivePage(&m_ExecutePage);
        return -1;
    }
    if (page == &m_ExecutePage) {
        // With targets 0 and 2 selected, Next after the run of 0 opens the programs of 2, and
        // after that run the comparison.
        return NextTargetOrFinish(m_aTarget, AxisCount(), m_ExecutePage.m_nTargetIndex, m_ProgramPage,
                                  m_ProgramPage.m_nTargetIndex, [this] { ReadAfterSet(); });
    }
    return 0;
}

int CLostMotionSheet::OnFinishPage() {
    return FinishOnComparison(m_DiffPage, [this] { ReadAfterSet(); });
}

// --- the tuning of one axis ---------------------------------------------------------

std::unique_ptr<CLostmotionTuning> CLostMotionSheet::BuildTuning(int i) {
    auto tuning = std::make_unique<CLostmotionTuning>();
    const framework::CAdjustInfo& e = m_aTarget[i];
    int system = -1, axis = -1;
    framework::ToSystemAxis(i, system, axis);  // a failed conversion leaves -1, which the tuning refuses
    tuning->SetShowWarningDialog(m_Settings.showWarningDialog);
    tuning->SetShowGraph(m_Settings.showGraph);
    tuning->SetDrawGraph(&framework::PluginFrame().GetDrawGraph());
    tuning->SetFontHeight(m_Settings.fontHeight);
    // If SetTarget returns 0, the pair is stored directly, so the tuning holds the converted
    // numbers, -1 included, and not its earlier ones.
    if (tuning->SetTarget(system, axis) == 0) {
        tuning->m_iTargetSystemNum = system;
        tuning->m_iTargetAxisNum = axis;
    }
    // An axis state of 5, for example, gives 0 here: no torque offset tuning.
    tuning->SetTorqueOffsetTuning(TorqueOffsetItem(e));
    const CString folder = framework::FindKindFolder(
        framework::GetUserDataFolder() + "Program/" + GetProjectName() + "/" + e.m_strName + "/",
        BacklashVariant().programs.kindFolder);
    CStringArray paths;
    // Slot order must match the indexes of m_adProgramLength, as paths and times are paired by
    // position. The times belong to the axis last shown on the program page, so that page must
    // have loaded target i first.
    for (const framework::ProgramSlot& slot : BacklashVariant().programs.slots) paths.Add(folder + slot.file);
    tuning->SetTestPrograms(paths, m_adProgramLength);
    return tuning;
}

// --- the pages' other hooks ---------------------------------------------------------

void CLostMotionSheet::SetProgramSamplingTime(int program, double seconds) {
    // An index outside the array is ignored. A time of 0 marks a program without a sampling time,
    // and the tuning's run then ends with a bad-settings result.
    if (program >= 0 && program < CLostmotionTuning::kPrograms) m_adProgramLength[program] = seconds;
}

// The dialog needs only the targets and the index; the machine type and values of the shared hook
// go unused.
int CLostMotionSheet::EditEntry(framework::CAdjustInfoAry& targets, int, const double*, int, int index) {
    CLostMotionSelectInfoDlg dialog(BacklashVariant());
    return dialog.EditEntry(targets, index);
}

}  // namespace backlash
