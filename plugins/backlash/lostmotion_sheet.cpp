// plugins/backlash/lostmotion_sheet.cpp
#include "plugins/backlash/lostmotion_sheet.h"

#include "platform/message_box.h"
#include "platform/uikit/wait_cursor.h"
#include "plugin_framework/kvt_ini_accessor.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/nc_info.h"
#include "plugin_framework/plugin_frame.h"
#include "plugin_framework/strings.h"
#include "plugin_framework/wizard_start.h"
#include "plugin_framework/user_folder.h"
#include "plugins/backlash/lostmotion_select_info_dlg.h"

namespace backlash {

namespace {

using framework::Kvtif;
using framework::ToSystemAxis;

constexpr UINT IDS_NC_LINK = 800;
constexpr INT_PTR kRefusedStart = 2;

constexpr const char* kProjectSection = "Backlash_Project";
constexpr const char* kAxisSection = "Backlash_Axis";
constexpr const char* kCommonSection = "CommonSetting";
constexpr const char* kGraphSection = "GraphSetting";

// {lost motion, torque offset, third item} of AxisState 1 to 6.
constexpr int kAxisStates[6][3] = {{1, 1, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 1}, {1, 0, 1}, {0, 1, 1}};

void Box(UINT id) { framework::TextBox(id, MB_OK | MB_ICONERROR); }

}  // namespace

CLostMotionSheet::CLostMotionSheet(UINT nIDCaption, CDialogLogic* pParentWnd, UINT iSelectPage,
                                   CBitmap* hbmWatermark, void* hpalWatermark, CBitmap* hbmHeader)
    : CWizardBaseSheet(nIDCaption, pParentWnd, iSelectPage, hbmWatermark, hpalWatermark, hbmHeader) {}

CLostMotionSheet::~CLostMotionSheet() = default;

// --- start ------------------------------------------------------------------------

int CLostMotionSheet::Setup() {
    if (m_aTarget.LoadFromNc() == 0) return 0;
    if (Kvtif().GetParamNames(m_asParamName) != 0) return 0;
    m_ProgramExists.Reset(AxisCount());
    LoadSettings();
    for (framework::CWizardBasePage* page : std::initializer_list<framework::CWizardBasePage*>{
             &m_ProjectPage, &m_SelectPage, &m_ProgramPage, &m_ExecutePage, &m_DiffPage})
        AddPage(page);
    return 1;
}

void CLostMotionSheet::LoadSettings() {
    const framework::CKvtIniAccessor ini;
    CString project;
    if (ini.GetString(kProjectSection, "Project", project) == 0) {
        project.Empty();
        ini.WriteString(kProjectSection, "Project", "");
    }
    m_ProjectPage.m_strProjectName = project;
    for (int i = 0; i < AxisCount() && i < m_aTarget.GetSize(); ++i) {
        CString key;
        key.Format("AxisState%d", i);
        ApplyAxisState(m_aTarget[i], ReadSettingInt(ini, kAxisSection, key, 0));
    }
    m_Settings.showGraph = ReadSettingBool(ini, kCommonSection, "ShowGraph", 1);
    m_Settings.showWarningDialog = ReadSettingBool(ini, kCommonSection, "ShowWarningDialog", 0);
    m_Settings.fontHeight = ReadSettingInt(ini, kGraphSection, "FontHeight", 18);
}

void CLostMotionSheet::SaveSettings() {
    const framework::CKvtIniAccessor ini;
    ini.WriteString(kProjectSection, "Project", m_ProjectPage.m_strProjectName);
    for (int i = 0; i < AxisCount() && i < m_aTarget.GetSize(); ++i) {
        CString key;
        key.Format("AxisState%d", i);
        ini.WriteInt(kAxisSection, key, AxisStateOf(m_aTarget[i]));
    }
}

void CLostMotionSheet::ApplyAxisState(framework::CAdjustInfo& target, int state) {
    if (state < 1 || state > 6) {
        target.m_nSelected = 0;
        return;
    }
    target.m_nSelected = 1;
    LostMotionItem(target) = kAxisStates[state - 1][0];
    TorqueOffsetItem(target) = kAxisStates[state - 1][1];
    ThirdItem(target) = kAxisStates[state - 1][2];
}

int CLostMotionSheet::AxisStateOf(const framework::CAdjustInfo& target) {
    if (target.m_nSelected == 0) return 0;
    const int items[3] = {LostMotionItem(target) != 0, TorqueOffsetItem(target) != 0, ThirdItem(target) != 0};
    for (int state = 1; state <= 6; ++state) {
        const int* row = kAxisStates[state - 1];
        if (row[0] == items[0] && row[1] == items[1] && row[2] == items[2]) return state;
    }
    return 1;  // a selected entry with neither item
}

INT_PTR CLostMotionSheet::RunModal() {
    if (framework::CheckWizardStart([this] { return Setup(); }) == 0) return kRefusedStart;
    if (framework::CheckMemoryMode(AxisCount(), false) == 0) return kRefusedStart;
    return DoModal();
}

// --- page flow ----------------------------------------------------------------------

int CLostMotionSheet::NextTarget(int after) const {
    return framework::NextSelectedTarget(m_aTarget, AxisCount(), after);
}

int CLostMotionSheet::OnNextPage() {
    CPropertyPageLogic* page = GetActivePage();
    if (page == &m_SelectPage) {
        CWaitCursor wait;
        SaveSettings();
        // No tuning runs without every parameter kept to write back.
        if (!ReadBeforeSet()) {
            Box(IDS_NC_LINK);
            return -1;
        }
        const int first = NextTarget(-1);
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
        m_ExecutePage.SetJob(std::move(steps));
        m_ExecutePage.m_nTargetIndex = i;
        SetActivePage(&m_ExecutePage);
        return -1;
    }
    if (page == &m_ExecutePage) {
        const int next = NextTarget(m_ExecutePage.m_nTargetIndex);
        if (next >= 0) {
            m_ProgramPage.m_nTargetIndex = next;
            SetActivePage(&m_ProgramPage);
            return -1;
        }
        CWaitCursor wait;
        ReadAfterSet();
        return 0;
    }
    return 0;
}

int CLostMotionSheet::OnFinishPage() {
    if (GetActivePage() != &m_DiffPage) {
        CWaitCursor wait;
        ReadAfterSet();
        SetActivePage(&m_DiffPage);
    }
    return 0;
}

// --- kept parameters ----------------------------------------------------------------

framework::CNCServoParamAry& CLostMotionSheet::GetTimeConstants(int, int) { return m_aNoTimeConstants; }

// --- the tuning of one axis ---------------------------------------------------------

std::unique_ptr<CLostmotionTuning> CLostMotionSheet::BuildTuning(int i) {
    auto tuning = std::make_unique<CLostmotionTuning>();
    const framework::CAdjustInfo& e = m_aTarget[i];
    int system = -1, axis = -1;
    ToSystemAxis(i, system, axis);  // a failed conversion leaves -1, which the tuning refuses
    tuning->SetShowWarningDialog(m_Settings.showWarningDialog);
    tuning->SetShowGraph(m_Settings.showGraph);
    tuning->SetDrawGraph(&framework::PluginFrame().GetDrawGraph());
    tuning->SetFontHeight(m_Settings.fontHeight);
    if (tuning->SetTarget(system, axis) == 0) {
        tuning->m_iTargetSystemNum = system;
        tuning->m_iTargetAxisNum = axis;
    }
    tuning->SetTorqueOffsetTuning(TorqueOffsetItem(e));
    const CString folder = framework::FindKindFolder(
        framework::GetUserDataFolder() + "Program/" + GetProjectName() + "/" + e.m_strName + "/",
        BacklashVariant().programs.kindFolder);
    CStringArray paths;
    for (const framework::ProgramSlot& slot : BacklashVariant().programs.slots) paths.Add(folder + slot.file);
    tuning->SetTestPrograms(paths, m_adProgramLength);
    return tuning;
}

// --- the pages' other hooks ---------------------------------------------------------

void CLostMotionSheet::SetProgramSamplingTime(int program, double seconds) {
    if (program >= 0 && program < CLostmotionTuning::kPrograms) m_adProgramLength[program] = seconds;
}

int CLostMotionSheet::EditEntry(framework::CAdjustInfoAry& targets, int, const double*, int, int index) {
    CLostMotionSelectInfoDlg dialog(BacklashVariant());
    return dialog.EditEntry(targets, index);
}

}  // namespace backlash
