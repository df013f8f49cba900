// plugins/ramptune/accele_sheet.cpp
#include "plugins/ramptune/accele_sheet.h"

#include <cstdlib>
#include <initializer_list>
#include <iterator>

#include "platform/message_box.h"
#include "platform/uikit/wait_cursor.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/parameter_restore.h"
#include "plugin_framework/plugin_frame.h"
#include "plugin_framework/strings.h"
#include "plugin_libs/position_loop_result/wizard_start.h"
#include "plugins/ramptune/select_info_dlg.h"
#include "plugins/ramptune/strings.h"
#include "plugins/ramptune/target_fields.h"

namespace ramptune {

namespace {

using framework::Kvtif;

// Goes with the address of a double in KeepBeforeTuning; the code and the type of that variable
// must stay in step.
constexpr int kInfoDouble = 5;
// The test-program kinds of the time-constant tuning (rapid, cutting).
constexpr int kTimeConstantKinds[] = {2, 3};
// These are the stages after and before interpolation. The 1 and 0 given to Records,
// GetServoParams and Write mean after and before the tuning instead, so the two pairs must not be
// mixed.
constexpr int kAfter = 1, kBefore = 0;
constexpr int kG0 = 0, kG1 = 1;

// The program page's order: G0Pos, G1Pos, G0a, G1aa, G1ab, G0b, G1b.
enum Program { kG0Pos, kG1Pos, kG0a, kG1aa, kG1ab, kG0b, kG1b };

// The order is relied on by index: AdjustInterpolationAxes takes lists 2 and 4 as first time
// constants and the list after each as its second, and kSharedTimeConstantList names entry 6, the
// one marked false.
std::vector<framework::TimeConstantList> AccelLists() {
    return {{kAfter, kG0, "TIME_CONSTANT1", true},  {kAfter, kG0, "TIME_CONSTANT2", true},
            {kAfter, kG1, "TIME_CONSTANT1", true},  {kAfter, kG1, "TIME_CONSTANT2", true},
            {kBefore, kG1, "TIME_CONSTANT1", true}, {kBefore, kG1, "TIME_CONSTANT2", true},
            {kBefore, kG0, "TIME_CONSTANT1", false}, {kBefore, kG0, "TIME_CONSTANT2", true}};
}

// The result follows the order of Program. With only after cutting chosen and a dwell of 1, G1Pos
// and G1aa are in use and the other five are not; with any other dwell G1ab takes the place of
// G1aa. A positioning program is in use as soon as either stage of its feed is chosen.
std::vector<bool> ProgramsInUse(const framework::CAdjustInfo& t, int dwell) {
    const int* mode = t.m_anFeedMode;  // after rapid, after cutting, before rapid, before cutting
    const bool withDwell = mode[kAfterCut] != 0 && dwell == 1;
    const bool withoutDwell = mode[kAfterCut] != 0 && dwell != 1;
    return {mode[kAfterFast] != 0 || mode[kBeforeFast] != 0,
            mode[kBeforeCut] != 0 || withDwell || withoutDwell,
            mode[kAfterFast] != 0,
            withDwell,
            withoutDwell,
            mode[kBeforeFast] != 0,
            mode[kBeforeCut] != 0};
}

}  // namespace

const framework::CProgramSet& AccelProgramSet() {
    // Every machine has the after-interpolation and the positioning programs;
    // G0b and G1b only machines with before-interpolation acceleration.
    static const framework::CProgramSet set = [] {
        framework::CProgramSet made;
        made.kindFolder = "TimeConstant";
        // The slots must stand in the order of Program, since BuildTargetJob picks the file names
        // by those numbers and ProgramsInUse answers in the same order.
        made.slots = {{"G0Pos.eia", 1071, 1064, 1038, 1009, true, u8"早送り"},
                      {"G1Pos.eia", 1072, 1065, 1036, 1010, true, u8"切削送り"},
                      {"G0a.eia", 1077, 1070, 1032, 1013, true, u8"早送り"},
                      {"G1aa.eia", 1076, 1069, 1034, 1014, true, u8"切削送り　ﾄﾞｳｪﾙ有"},
                      {"G1ab.eia", 1075, 1068, 1039, 1015, true, u8"切削送り　ﾄﾞｳｪﾙ無"},
                      {"G0b.eia", 1073, 1066, 1035, 1011, false, u8"早送り"},
                      {"G1b.eia", 1074, 1067, 1033, 1012, false, u8"切削送り"}};
        // These are slot numbers, so reordering the slots without the enumeration would change
        // which programs are meant here.
        made.readOrder = {kG1Pos, kG1aa, kG1ab, kG1b, kG0Pos, kG0a, kG0b};
        made.inUse = ProgramsInUse;
        made.wizardButtons = PSWIZB_NEXT;
        // The editor changes only the programs the chosen modes run, and
        // saves all of them when asked to save.
        made.unusedReadOnly = true;
        made.saveEveryProgram = true;
        return made;
    }();
    return set;
}

const framework::SelectGridLayout& AccelSelectGrid() {
    static const framework::SelectGridLayout layout{{{framework::IDS_AXIS_COLUMN, 40},
                                                     {framework::IDS_SPEED_GAIN_COLUMN, 0},
                                                     {framework::IDS_INTERPOLATION_COLUMN, 66},
                                                     {framework::IDS_TIME_CONSTANT_COLUMN, 0},
                                                     {IDS_MODES_HEADER, 250},
                                                     {IDS_ACCEL_MODE_HEADER, 80},
                                                     {framework::IDS_POSITION_GAIN_COLUMN, 0},
                                                     {framework::IDS_POSITION_GAIN_MODES_COLUMN, 0}},
                                                    3,
                                                    4,
                                                    5,
                                                    false};
    return layout;
}

// The pages are built before m_TimeConstants, m_Settings and the other members declared after
// them. Their constructors may keep the reference to the sheet but must not use those members yet.
CGAcceleSheet::CGAcceleSheet(UINT nIDCaption, CDialogLogic* pParentWnd, UINT iSelectPage, CBitmap* hbmWatermark,
                             void* hpalWatermark, CBitmap* hbmHeader)
    : CPositionLoopSheet(nIDCaption, pParentWnd, iSelectPage, hbmWatermark, hpalWatermark, hbmHeader),
      m_ProjectPage(*this, std::vector<int>(std::begin(kTimeConstantKinds), std::end(kTimeConstantKinds)),
                    framework::IDS_NO_TIME_CONSTANT_PROGRAMS),
      m_SelectPage(*this, AccelSelectGrid()),
      m_ProgramPage(*this, AccelProgramSet()),
      m_TimeConstants(AccelLists()) {}

CGAcceleSheet::~CGAcceleSheet() = default;

// --- start ------------------------------------------------------------------------

int CGAcceleSheet::Setup() {
    // When the targets cannot be read the wizard gets no pages and 0 is returned. LoadSettings has
    // to come second, because it fills the entries that this call creates.
    if (!ReadTargetsAndNames()) return 0;
    LoadSettings();
    for (framework::CWizardBasePage* page : std::initializer_list<framework::CWizardBasePage*>{
             &m_ProjectPage, &m_SelectPage, &m_ProgramPage, &m_ExecutePage, &m_DiffPage})
        AddPage(page);
    return 1;
}

// --- page flow ----------------------------------------------------------------------

int CGAcceleSheet::OnNextPage() {
    // The result -1 has two uses here: a check failed and the page stays, or SetActivePage has
    // already chosen the next page. Programs and execution alternate once per target, with
    // m_nTargetIndex carrying the target from one page to the other.
    CPropertyPageLogic* page = GetActivePage();
    if (page == &m_ProjectPage) {
        framework::ReadAccelerationModes(m_aTarget, AxisCount());
        return 0;
    }
    if (page == &m_SelectPage) {
        // Checked before anything is saved or kept, so a selection without a mode changes neither
        // the settings file nor the values from before the tuning.
        if (framework::CheckFeedModesChosen(m_aTarget, AxisCount(), IDS_NO_MODE) == 0) return -1;
        CWaitCursor wait;
        SaveSettings();
        // Must run before the first job, because these values are the ones that
        // RestoreTimeConstants and the comparison page's Restore write back.
        KeepBeforeTuning();
        // The search starts ahead of entry 0, so that the first entry can be found too.
        m_ProgramPage.m_nTargetIndex = NextTarget(-1);
        SetActivePage(&m_ProgramPage);
        return -1;
    }
    if (page == &m_ProgramPage) {
        CWaitCursor wait;
        if (placegain::CheckMemoryMode(AxisCount(), true) == 0) return -1;
        const int i = m_ProgramPage.m_nTargetIndex;
        // The job is built afresh for each target from the current settings and sampling times.
        // The execution page gets the same index, from which the step to the next target starts.
        m_ExecutePage.SetJob(BuildTargetJob(i));
        m_ExecutePage.m_nTargetIndex = i;
        SetActivePage(&m_ExecutePage);
        return -1;
    }
    if (page == &m_ExecutePage) {
        return NextTargetOrFinish(m_aTarget, AxisCount(), m_ExecutePage.m_nTargetIndex, m_ProgramPage,
                                  m_ProgramPage.m_nTargetIndex, [this] {
                                      // The adjustment comes first because it writes to the NC;
                                      // values kept before it would lack the time constants that
                                      // the interpolating axes share.
                                      AdjustInterpolationAxes();
                                      KeepAfterTuning();
                                  });
    }
    return 0;
}

int CGAcceleSheet::OnFinishPage() {
    return FinishOnComparison(m_DiffPage, [this] { ReadServoParamsAfter(); });
}

// --- kept values --------------------------------------------------------------------

void CGAcceleSheet::KeepBeforeTuning() {
    // Leaving the target page again replaces everything kept here, so the set is emptied before it
    // is read.
    m_aParamBefore.RemoveAll();
    m_bParamBeforeRead = m_aParamBefore.LoadFromNc(m_asParamName) == 1;
    // Until something is read after the tuning, the after-set equals the before-set, and the
    // comparison finds no difference in the servo parameters.
    m_aParamAfter = m_aParamBefore;
    m_bParamAfterRead = m_bParamBeforeRead;
    m_TimeConstants.KeepBefore(AxisCount());
    // Sets every limit back to 0 first, so that a limit from an earlier pass cannot remain for an
    // axis whose read now fails.
    m_adCurrentLimit.assign(static_cast<std::size_t>(AxisCount()), 0.0);
    for (int i = 0; i < AxisCount(); ++i) {
        int system = 0, axis = 0;
        double value = 0;
        // A failed read leaves this axis's limit at 0, which its tuning refuses.
        if (placegain::ToSystemAxis(i, system, axis) &&
            Kvtif().GetInformation(system, axis, "MAX_CURRENT_ORG", &value, kInfoDouble) == 0)
            m_adCurrentLimit[static_cast<std::size_t>(i)] = value;
    }
}

void CGAcceleSheet::ReadServoParamsAfter() {
    m_aParamAfter.RemoveAll();
    m_bParamAfterRead = m_aParamAfter.LoadFromNc(m_asParamName) == 1;
}

void CGAcceleSheet::KeepAfterTuning() {
    ReadServoParamsAfter();
    m_TimeConstants.ReadAfter();
}

// Set 0 is the one from before the tuning. WriteTimeConstant2 goes the same way with the set
// chosen by its caller.
bool CGAcceleSheet::RestoreTimeConstants() { return m_TimeConstants.Write(m_aTarget, 0); }

int CGAcceleSheet::WriteParameterSet(int, int) { return 1; }

int CGAcceleSheet::WriteTimeConstant2(int set) { return m_TimeConstants.Write(m_aTarget, set) ? 1 : 0; }

framework::CServoParamAry& CGAcceleSheet::GetServoParams(int after) {
    return after != 0 ? m_aParamAfter : m_aParamBefore;
}

// The name is not looked at: each set is read in one go and has one flag, so a single failed read
// makes all its parameters count as unread.
bool CGAcceleSheet::WasServoParamRead(int after, const CString&) const {
    return after != 0 ? m_bParamAfterRead : m_bParamBeforeRead;
}

framework::CNCServoParamAry& CGAcceleSheet::GetTimeConstants(int after, int list) {
    return m_TimeConstants.Records(after, list);
}

const std::vector<framework::TimeConstantList>& CGAcceleSheet::GetTimeConstantLists() const {
    return m_TimeConstants.Lists();
}

// --- interpolating targets ----------------------------------------------------------

void CGAcceleSheet::AdjustInterpolationAxes() {
    auto interpolating = [&](int i) { return m_aTarget[i].m_nSelected != 0 && m_aTarget[i].m_nInterpolation != 0; };
    // The first interpolating target with a cutting mode decides alone which stages are shared. If
    // it was tuned only after interpolation, only lists 2 and 3 are handled, even if a later axis
    // was also tuned before interpolation.
    int first = -1;
    for (int i = 0; i < AxisCount() && first < 0; ++i) {
        const framework::CAdjustInfo& t = m_aTarget[i];
        if (interpolating(i) && (t.m_anFeedMode[kAfterCut] != 0 || t.m_anFeedMode[kBeforeCut] != 0)) first = i;
    }
    if (first < 0) return;
    // Axes that interpolate share the cutting feed's time constants of the
    // stage their first one was tuned in, so that their paths keep their
    // shape; rapid traverse does not interpolate.
    std::vector<int> pairs;
    // Each entry is the index of a first time constant in AccelLists; the second one is read at
    // the index plus one.
    if (m_aTarget[first].m_anFeedMode[kAfterCut] != 0) pairs.push_back(2);   // after G1 TC1, TC2
    if (m_aTarget[first].m_anFeedMode[kBeforeCut] != 0) pairs.push_back(4);  // before G1 TC1, TC2
    const std::vector<framework::TimeConstantList>& lists = m_TimeConstants.Lists();
    // Every write checked; what does not take is told in one box and the tuning log.
    framework::CParameterRestore written(framework::CParameterRestore::Purpose::Write);
    for (const int k : pairs) {
        const framework::TimeConstantList& tc1 = lists[static_cast<std::size_t>(k)];
        const framework::TimeConstantList& tc2 = lists[static_cast<std::size_t>(k + 1)];
        // -1 means that no axis has been read yet, so even an axis with 0 can be the first
        // candidate.
        int longest = -1, longest1 = 0, longest2 = 0;
        // The values come from the NC itself, because the kept after-values are refreshed only
        // once this method is done.
        for (int i = 0; i < AxisCount(); ++i) {
            int system = 0, axis = 0, v1 = 0, v2 = 0;
            if (!interpolating(i) || !placegain::ToSystemAxis(i, system, axis)) continue;
            // An axis whose time constants cannot be read takes no part in the comparison.
            if (Kvtif().NcGetAccelerationParameter(tc1.stage, system, axis, tc1.feed, tc1.name, &v1) != 0 ||
                Kvtif().NcGetAccelerationParameter(tc2.stage, system, axis, tc2.feed, tc2.name, &v2) != 0)
                continue;
            // The second time constant goes along with the axis that has the longest first one and
            // is not compared by itself; on a tie the lower index stays. Axes with 40/10, 60/15
            // and 60/20 give 60 and 15, which are then written to the first and the third axis.
            if (longest < 0 || v1 > longest1) {
                longest = i;
                longest1 = v1;
                longest2 = v2;
            }
        }
        // With no readable axis there is nothing to share for this stage, but the other stage is
        // still tried.
        if (longest < 0) continue;
        for (int i = 0; i < AxisCount(); ++i) {
            int system = 0, axis = 0;
            // The source axis already holds both values. An axis that was left out of the
            // comparison because it could not be read is still written here.
            if (!interpolating(i) || i == longest || !placegain::ToSystemAxis(i, system, axis)) continue;
            written.Write(framework::TimeConstant(tc1.stage, system, axis, tc1.feed, tc1.name), longest1);
            written.Write(framework::TimeConstant(tc2.stage, system, axis, tc2.feed, tc2.name), longest2);
        }
    }
}

// --- the job of one target -------------------------------------------------------------

std::vector<framework::CExecuteStatusPage::Step> CGAcceleSheet::BuildTargetJob(int i) {
    std::vector<framework::CExecuteStatusPage::Step> job;
    const framework::CAdjustInfo& e = m_aTarget[i];
    const AccelSettings& s = m_Settings;
    int system = -1, axis = -1;
    // Without a conversion both numbers stay -1 and `ok` starts at 0 below, so the steps are still
    // made but refuse to run.
    const bool converted = placegain::ToSystemAxis(i, system, axis);
    const double limit =
        static_cast<std::size_t>(i) < m_adCurrentLimit.size() ? m_adCurrentLimit[static_cast<std::size_t>(i)] : 0.0;
    const CString folder = framework::FindKindFolder(m_ProjectPage.GetProjectFolder() + "/" + e.m_strName + "/",
                                                     AccelProgramSet().kindFolder);
    // One row per mode. The last two fields are numbers of Program and index both the program
    // slots and the sampling times, so a file and its length cannot come from different programs.
    struct Mode {
        AccelMode mode;
        int complement, feed;
        int positioning, measuring;
    };
    // The dwell picks the measuring program by the same rule as ProgramsInUse, 1 for G1aa and
    // anything else for G1ab; otherwise a program could be run that the program page shows as
    // unused.
    const Mode modes[] = {
        {kAfterFast, kAfter, kG0, kG0Pos, kG0a},
        {kAfterCut, kAfter, kG1, kG1Pos, Dwell(e) == 1 ? kG1aa : kG1ab},
        {kBeforeFast, kBefore, kG0, kG0Pos, kG0b},
        {kBeforeCut, kBefore, kG1, kG1Pos, kG1b},
    };
    // A mode without the length of its measuring program refuses every mode
    // of the axis, so that none of them moves it.
    std::vector<CAccelerationTuning*> made;
    bool lengthsRead = true;
    for (const Mode& m : modes) {
        if (e.m_anFeedMode[m.mode] == 0) continue;
        auto tuning = std::make_unique<CAccelerationTuning>();
        CAccelerationTuning& t = *tuning;
        int ok = converted ? 1 : 0;
        // The setter runs as the argument, before `ok` is looked at, so one refusal does not keep
        // the later settings from being made. A refusal ends in RefuseSettings, which makes the
        // procedure's own check stop it before it reads or writes the NC.
        auto need = [&](int taken) { ok = ok && taken != 0; };
        t.SetDrawGraph(&framework::PluginFrame().GetDrawGraph());
        need(t.SetShowGraph(s.showGraph));
        need(t.SetShowWarningDialog(s.showWarningDialog));
        need(t.SetFontHeight(s.fontHeight));
        need(t.SetDroopReturn(s.droopReturn));
        need(t.SetDroopReturnWidth(s.droopReturnWidth));
        need(t.SetTarget(system, axis));
        need(t.SetComplementMode(m.complement));
        need(t.SetFeedMode(m.feed));
        need(t.SetAdjustBasis(AdjustBasis(e)));
        // Only the percentages the basis and the switch use must be valid.
        const int fixed = t.SetFixedCurrentPercent(std::atof(FixedPercent(e)));
        const int target = t.SetTargetCurrentPercent(std::atof(TargetPercent(e)));
        // Both shares are handed over, but only the one in use can refuse the step. With the
        // target current as basis, an empty fixed percentage reads as 0 and is refused by its
        // setter without stopping the tuning; an empty target percentage does stop it.
        need(AdjustBasis(e) == kBasisTargetCurrentFixed ? target : fixed);
        const int sCurve = t.SetTimeConst2Percent(std::atof(SCurvePercent(e)));
        need(t.SetTimeConst2Setting(SCurve(e)));
        if (SCurve(e) == 1) need(sCurve);
        need(t.SetCurrentLimit(limit));
        need(t.SetTimeConstCoe(s.timeConstCoe));
        need(t.SetTimeConst1TuningParameters(s.timeConst1TuningParameter1, s.timeConst1TuningParameter2));
        CStringArray programs;
        programs.Add(folder + AccelProgramSet().slots[static_cast<std::size_t>(m.positioning)].file);
        programs.Add(folder + AccelProgramSet().slots[static_cast<std::size_t>(m.measuring)].file);
        // In the order of the programs added above: positioning first, measuring second.
        const double lengths[2] = {m_adSamplingTime[m.positioning], m_adSamplingTime[m.measuring]};
        need(t.SetTestPrograms(programs, lengths));
        if (ok == 0) t.RefuseSettings();
        lengthsRead = lengthsRead && t.Programs().HasSamplingLength();
        // The plain pointer stays good after the move below, since only the ownership passes to
        // the job and the object keeps its address. It is needed until the loop is over, when a
        // missing length of one mode may refuse the earlier ones too.
        made.push_back(&t);
        job.push_back({std::move(tuning), e.m_strName, framework::IDS_AXIS_CAPTION});
    }
    if (!lengthsRead)
        for (CAccelerationTuning* t : made) t->RefuseSettings();
    return job;
}

// --- the framework pages' other hooks ------------------------------------------------

int CGAcceleSheet::EditEntry(framework::CAdjustInfoAry& targets, int machineType, const double*, int, int index) {
    // This dialog works on the target entry alone, so the values and their count are not passed
    // on.
    CSelectInfoDlg dialog;
    return dialog.EditEntry(targets, machineType, index);
}

}  // namespace ramptune
