// plugins/backlash3/lostmotion3_sheet.cpp
#include "plugins/backlash3/lostmotion3_sheet.h"

#include <initializer_list>

#include "platform/message_box.h"
#include "platform/uikit/wait_cursor.h"
#include "plugin_framework/kvt_ini_accessor.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/nc_info.h"
#include "plugin_framework/parameter_restore.h"
#include "plugin_framework/plugin_frame.h"
#include "plugin_framework/program_files.h"
#include "plugin_framework/strings.h"
#include "plugin_framework/user_folder.h"
#include "plugin_framework/wizard_start.h"
#include "plugin_libs/lost_motion_pages/lostmotion_select_info_dlg.h"
#include "plugin_libs/lost_motion/lostmotion_tuning.h"
#include "plugins/backlash3/circle_program.h"
#include "plugins/backlash3/compensation_apart.h"
#include "plugins/backlash3/strings.h"

namespace backlash3 {

namespace {

constexpr int kKindLostMotion3 = 8;

// LoadSettings reads six values from this section, but SaveSettings writes back Level alone, so
// the wizard leaves the other five entries as it found them.
constexpr const char* kAdjustSection = "Backlash3_Adjust";

constexpr int kBeforeSet = 0;
// The machine compensation's states as the library's switch takes them.
constexpr int kCompensationOff = 0;
constexpr int kCompensationOn = 1;

void Box(UINT id) { AfxMessageBox(framework::LoadText(id), MB_OK | MB_ICONERROR); }

}  // namespace

CLostMotion3Sheet::CLostMotion3Sheet(UINT nIDCaption, CDialogLogic* pParentWnd, UINT iSelectPage,
                                     CBitmap* hbmWatermark, void* hpalWatermark, CBitmap* hbmHeader)
    : CLostMotionSheetBase(nIDCaption, pParentWnd, iSelectPage, hbmWatermark, hpalWatermark, hbmHeader,
                           {"Backlash3_Project", "Backlash3_Axis"}) {}

CLostMotion3Sheet::~CLostMotion3Sheet() = default;

// --- start ------------------------------------------------------------------------

int CLostMotion3Sheet::Setup() {
    // The targets have to be read first, because the plane list below is built from their names. A
    // failed read ends Setup with 0 before a page is added.
    if (!ReadTargetsAndNames()) return 0;
    CStringArray names;
    for (int i = 0; i < AxisCount() && i < m_aTarget.GetSize(); ++i) names.Add(m_aTarget[i].m_strName);
    BuildPlaneList(names, m_Planes.names);
    // Takes the number of planes, so it has to follow BuildPlaneList, which fills the names.
    m_ProgramExists.Reset(static_cast<int>(m_Planes.names.GetSize()));
    LoadSettings();
    // The pages are members of this sheet and are handed over by address, so they live as long as
    // the sheet does. The order of the list is the order of the wizard.
    for (framework::CWizardBasePage* page : std::initializer_list<framework::CWizardBasePage*>{
             &m_ProjectPage, &m_SelectPage, &m_LevelPage, &m_ProgramPage, &m_ExecutePage, &m_DiffPage})
        AddPage(page);
    return 1;
}

void CLostMotion3Sheet::LoadSettings() {
    const framework::CKvtIniAccessor ini;
    m_ProjectPage.m_strProjectName = LoadProjectAndAxes(ini);
    Lmc3Settings& s = m_Settings;
    // A default-constructed object supplies the fallback of each key, so the defaults stand in the
    // header alone: without a MaxIterationNum entry the value is 5000.
    const Lmc3Settings defaults;
    s.level = backlash::ReadSettingInt(ini, kAdjustSection, "Level", defaults.level);
    s.examAreaAngle = backlash::ReadSettingDouble(ini, kAdjustSection, "ExamAreaAngle", defaults.examAreaAngle);
    s.doEfficiencyCheck =
        backlash::ReadSettingBool(ini, kAdjustSection, "DoEfficiencyCheck", defaults.doEfficiencyCheck);
    s.maxIterationNum = backlash::ReadSettingInt(ini, kAdjustSection, "MaxIterationNum", defaults.maxIterationNum);
    s.convergenceTol = backlash::ReadSettingDouble(ini, kAdjustSection, "ConvergenceTol", defaults.convergenceTol);
    // The cast limits the assignment to the base part of Lmc3Settings, so the level and the other
    // values read above stay untouched.
    static_cast<backlash::LostMotionSettings&>(s) = LoadDisplaySettings(ini);
    // Replaces the page's own initial index. Both sides count from 0, so nothing is converted
    // here; BuildTuning adds the one.
    m_LevelPage.m_nLevel = s.level;
}

void CLostMotion3Sheet::SaveSettings() {
    const framework::CKvtIniAccessor ini;
    SaveProjectAndAxes(ini, m_ProjectPage.m_strProjectName);
    ini.WriteInt(kAdjustSection, "Level", m_Settings.level);
}

// --- page flow ----------------------------------------------------------------------

int CLostMotion3Sheet::SelectedEntry(int after) const {
    // The search begins behind the given entry, so -1 scans from the start and the last result
    // finds the next one. With entries 0 and 2 selected, the arguments -1, 0 and 2 give 0, 2 and
    // -1.
    for (int i = after + 1; i < AxisCount() && i < static_cast<int>(m_aTarget.GetSize()); ++i)
        if (m_aTarget[i].m_nSelected != 0) return i;
    return -1;
}

// Decides by the active page. A result of 0 leaves the step to the wizard's page order, while -1
// means that the page was already set here or that the wizard stays where it is.
int CLostMotion3Sheet::OnNextPage() {
    CPropertyPageLogic* page = GetActivePage();
    if (page == &m_LevelPage) {
        CWaitCursor wait;
        m_Settings.level = m_LevelPage.m_nLevel;
        // Saved before the NC is read, so the project, axes and level are kept even when
        // ReadBeforeSet fails.
        SaveSettings();
        // No tuning runs without every parameter kept to write back.
        if (!ReadBeforeSet()) {
            Box(framework::IDS_NC_LINK_FAILED);
            return -1;
        }
        // The first two selected entries in list order make the plane; a third one has no
        // influence.
        const int first = SelectedEntry(-1);
        const int second = first >= 0 ? SelectedEntry(first) : -1;
        m_ProgramPage.m_nTargetIndex = first;
        m_ProgramPage.m_nSecondIndex = second;
        if (second < 0) return 0;
        SetActivePage(&m_ProgramPage);
        return -1;
    }
    if (page == &m_ProgramPage) {
        // A 0 from this check keeps the wizard on the program page, before a tuning is built.
        if (framework::CheckMemoryMode(AxisCount(), true) == 0) return -1;
        const int first = m_ProgramPage.m_nTargetIndex;
        const int second = m_ProgramPage.m_nSecondIndex;
        std::vector<framework::CExecuteStatusPage::Step> steps;
        // One step covers the whole plane, since a single tuning works on both axes. Their joined
        // names, such as "$1-X,$1-Y", are the text for the plane caption.
        steps.push_back({BuildTuning(first, second),
                         m_aTarget[first].m_strName + "," + m_aTarget[second].m_strName, IDS_PLANE_CAPTION});
        m_ExecutePage.SetJob(std::move(steps));
        // PutBackMachineCompensation later reads this index to find the part system it names in
        // its messages.
        m_ExecutePage.m_nTargetIndex = first;
        SetActivePage(&m_ExecutePage);
        return -1;
    }
    if (page == &m_ExecutePage) {
        CWaitCursor wait;
        // Read on leaving the run page, so that the comparison page finds the after set beside the
        // before set kept at the level page.
        ReadAfterSet();
        return 0;
    }
    return 0;
}

int CLostMotion3Sheet::OnFinishPage() {
    return FinishOnComparison(m_DiffPage, [this] { ReadAfterSet(); });
}

// --- the tuning of the plane --------------------------------------------------------

std::unique_ptr<backlash::CLmc3Tuning> CLostMotion3Sheet::BuildTuning(int first, int second) {
    // Gathers the tuning's input from three places: the two target entries, the circle programs of
    // the chosen plane on disk, and m_Settings.
    auto tuning = std::make_unique<backlash::CLmc3Tuning>();
    const int entries[2] = {first, second};
    int systems[2] = {-1, -1};
    int axes[2] = {-1, -1};
    int torqueOffset[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
        // A failed conversion leaves -1, which the tuning refuses.
        framework::ToSystemAxis(entries[k], systems[k], axes[k]);
        // The flags follow the two chosen axes, wherever they stand in the list.
        if (entries[k] >= 0 && entries[k] < m_aTarget.GetSize())
            torqueOffset[k] = backlash::TorqueOffsetItem(m_aTarget[entries[k]]);
    }
    // The selection is -1 until a plane is chosen, and an index outside the list gives an empty
    // plane name instead of a read past its end.
    const int p = m_Planes.selected;
    const CString plane = p >= 0 && p < m_Planes.names.GetSize() ? m_Planes.names[p] : CString();
    // For project "Lmc3" and plane "$1-IJ" the search starts in "Program/Lmc3/$1-IJ/" below the
    // user data folder.
    const CString folder = framework::FindKindFolder(
        framework::GetUserDataFolder() + "Program/" + GetProjectName() + "/" + plane + "/",
        Backlash3Variant().programs.kindFolder);
    int count = 0;
    const framework::ProgramEntry* catalogue = framework::GetProgramCatalogue(kKindLostMotion3, m_nMachineType, count);
    CStringArray paths;
    double lengths[backlash::kLmc3Programs] = {0, 0, 0, 0};
    std::vector<double> radii[2], feeds[2];
    // A missing or short catalogue ends the loop early; programs not reached then have length 0
    // and no path.
    for (int j = 0; j < backlash::kLmc3Programs && catalogue != nullptr && j < count; ++j) {
        paths.Add(folder + catalogue[j].file);
        CProgramData program;
        CProgramInfo info;
        // The path is already in the list at this point, so paths and lengths stay in step even
        // when a file cannot be loaded. Such a file is not parsed, and its info keeps its initial
        // values.
        if (program.Load(paths[j].GetString()) != 0) info.Parse(program.GetText());
        lengths[j] = info.m_dSamplingTime;
        // Only the second program of each pair supplies radii and feeds: j = 1 fills element 0 and
        // j = 3 fills element 1.
        if (j % 2 == 1) {
            radii[j / 2] = info.m_Radii;
            feeds[j / 2] = info.m_Feeds;
        }
    }
    tuning->SetShowWarningDialog(m_Settings.showWarningDialog);
    tuning->SetShowGraph(m_Settings.showGraph);
    tuning->SetDrawGraph(&framework::PluginFrame().GetDrawGraph());
    tuning->SetFontHeight(m_Settings.fontHeight);
    // The setting counts from 0 and the tuning from 1, so combo index 2 becomes level 3.
    tuning->SetTuningLevel(m_Settings.level + 1);
    tuning->SetTargets(systems, axes);
    tuning->SetTorqueOffsetFlags(torqueOffset);
    tuning->SetExamAreaAngle(m_Settings.examAreaAngle);
    tuning->SetEfficiencyCheck(m_Settings.doEfficiencyCheck);
    tuning->SetMaxIterationNum(m_Settings.maxIterationNum);
    tuning->SetConvergenceTol(m_Settings.convergenceTol);
    tuning->SetTestPrograms(paths, lengths);
    tuning->SetRadii(radii[0], radii[1]);
    tuning->SetFeeds(feeds[0], feeds[1]);
    return tuning;
}

// --- the pages' other hooks ---------------------------------------------------------

int CLostMotion3Sheet::WriteParameterSet(int refresh, int set) {
    // For a set other than the before set the left side is already true, and the compensation is
    // not touched.
    const bool compensation = set != kBeforeSet || PutBackMachineCompensation();
    // Runs even when the compensation could not be put back, so that one failure does not keep the
    // servo parameters from being written. The result is 1 only when both succeeded.
    const int servo = CLostMotionSheetBase::WriteParameterSet(refresh, set);
    return compensation && servo == 1 ? 1 : 0;
}

bool CLostMotion3Sheet::PutBackMachineCompensation() {
    // The library answers at once when it keeps nothing; the box names each
    // word it could not put back, those of the whole NC by the tuned plane's
    // part system.
    int system = 0, axis = 0;
    framework::ToSystemAxis(m_ExecutePage.m_nTargetIndex, system, axis);
    CString systemText;
    // Part systems count from 0 in the code and from 1 in the text: 1 reads "$2", and a negative
    // number falls back to "$1".
    systemText.Format("$%d", (system >= 0 ? system : 0) + 1);
    // Taken before the attempt, because ForgetCompensationApart needs the words that stood apart
    // then, including those the attempt puts back.
    const std::vector<CompensationWordApart> before = CompensationApart();
    std::vector<CompensationWordApart> apart;
    const bool back = framework::CheckedPutBack(
        [] { return framework::Kvtif().NcSetMachineCompensationStatus(kCompensationOn); },
        [&] {
            // Fills the outer list by reference, so that KeepCompensationApart saves the same
            // words that this check reported.
            apart = CompensationApart();
            return CompensationLeftOver(apart, systemText);
        });
    // The file keeps what still stands apart: a word put back leaves it.
    ForgetCompensationApart(before, systemText);
    // The order of the two conditions matters: saving is tried only after a failed put-back, and
    // the note follows only when saving fails as well.
    if (!back && !KeepCompensationApart(apart, systemText)) {
        // The values then live only in the restore's box, which says so.
        CString note;
        note.Format(framework::LoadText(IDS_COMPENSATION_NOT_KEPT).GetString(), CompensationSaveFilePath().GetString());
        // The note gets a box of its own only when it could not be added to a report.
        if (!framework::AddNoteToReport(note)) AfxMessageBox(note, MB_ICONERROR);
    }
    // Words saved to the file do not count as success; the result tells only whether the
    // compensation is back.
    return back;
}

void CLostMotion3Sheet::SetProgramSamplingTime(int program, double seconds) {
    // Numbers outside the four programs are ignored, which keeps the write inside the array.
    if (program >= 0 && program < backlash::kLmc3Programs) m_adProgramLength[program] = seconds;
}

int CLostMotion3Sheet::EditEntry(framework::CAdjustInfoAry& targets, int, const double*, int, int index) {
    backlash::CLostMotionSelectInfoDlg dialog(Backlash3Variant());
    return dialog.EditEntry(targets, index);
}

}  // namespace backlash3
