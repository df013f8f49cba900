// plugins/placegain/position_sheet.cpp
#include "plugins/placegain/position_sheet.h"

#include <algorithm>
#include <cstdlib>

#include "platform/message_box.h"
#include "platform/uikit/wait_cursor.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/nc_info.h"
#include "plugin_framework/parameter_restore.h"
#include "plugin_framework/plugin_frame.h"
#include "plugin_framework/program_files.h"
#include "plugin_framework/strings.h"
#include "plugin_framework/user_folder.h"
#include "plugins/placegain/select_info_dlg.h"
#include "plugins/placegain/strings.h"
#include "plugin_libs/position_loop_result/wizard_start.h"

namespace placegain {

namespace {

using framework::Kvtif;

// Drives the position tuning wizard from its start to the final comparison. Setup reads targets
// and settings and adds the pages; OnNextPage then loops over the selected targets, going from
// program page to execution page for each. BuildTargetTuning turns one target's choices into a job
// whose results land in m_aResult, and ApplyMinimumGains writes one set of gains from them. Servo
// parameters are kept in three sets, before tuning, after tuning for editing, and as last read
// from the NC, so that WriteParameterSet can put back either of the first two.
constexpr int kInfoDouble = 5;

// The program page's order: G0Pos, G1Pos, G0a, G1aa, G1ab, G0b, G1b.
enum Program { kG0Pos, kG1Pos, kG0a, kG1aa, kG1ab, kG0b, kG1b };
// In the order of the Program enum, because BuildTargetTuning uses the same index for the file
// name and for its sampling time.
constexpr const char* kProgramFiles[framework::kPositionPrograms] = {"G0Pos.eia", "G1Pos.eia", "G0a.eia",
                                                                     "G1aa.eia",  "G1ab.eia",  "G0b.eia",
                                                                     "G1b.eia"};

}  // namespace

CPositionSheet::CPositionSheet(UINT nIDCaption, CDialogLogic* pParentWnd, UINT iSelectPage, CBitmap* hbmWatermark,
                               void* hpalWatermark, CBitmap* hbmHeader)
    : CPositionLoopSheet(nIDCaption, pParentWnd, iSelectPage, hbmWatermark, hpalWatermark, hbmHeader) {}

CPositionSheet::~CPositionSheet() = default;

// --- start ------------------------------------------------------------------------

int CPositionSheet::Setup() {
    // Nothing is sized or added when this fails, so a 0 leaves the sheet without pages.
    if (!ReadTargetsAndNames()) return 0;
    const auto n = static_cast<std::size_t>(AxisCount());
    for (int g = 0; g < 2; ++g) {
        // Has to come before LoadSettings, which assigns to these lists by index and does not grow
        // them.
        m_adDecLimit[g].assign(n, 0.0);
        m_adAccLimit[g].assign(n, 0.0);
    }
    LoadSettings();
    for (framework::CWizardBasePage* page : std::initializer_list<framework::CWizardBasePage*>{
             &m_ProjectPage, &m_SelectPage, &m_SetPage, &m_ProgramPage, &m_ExecutePage, &m_DiffPage})
        AddPage(page);
    return 1;
}

// --- page flow ----------------------------------------------------------------------

int CPositionSheet::OnNextPage() {
    // In the steps below, 0 leaves the move to the wizard. A -1 holds it back, either because a
    // check failed or because SetActivePage has already chosen the page.
    CPropertyPageLogic* page = GetActivePage();
    if (page == &m_ProjectPage) {
        // The same table and count are given to the tuning job later, so the page offers the gains
        // the job works with.
        m_SelectPage.SetChoiceTable(kGainTable);
        m_SelectPage.SetChoiceCount(kGainTableCount);
        framework::ReadAccelerationModes(m_aTarget, AxisCount());
        return 0;
    }
    if (page == &m_SelectPage) {
        return framework::CheckFeedModesChosen(m_aTarget, AxisCount(), IDS_NO_FEED_MODE) != 0 ? 0 : -1;
    }
    if (page == &m_SetPage) {
        CWaitCursor wait;
        SaveSettings();
        // Must happen before the first job runs: these readings are what WriteParameterSet
        // restores with set 0, and a later reading would already contain tuned gains.
        KeepBeforeTuning();
        // The search starts from -1 so that target 0 can be found as well.
        m_ProgramPage.m_nTargetIndex = NextTarget(-1);
        SetActivePage(&m_ProgramPage);
        return -1;
    }
    if (page == &m_ProgramPage) {
        CWaitCursor wait;
        // A failed check leaves the user on the program page, and no job is built.
        if (CheckMemoryMode(AxisCount(), true) == 0) return -1;
        const int i = m_ProgramPage.m_nTargetIndex;
        // Each target gets a new job, and its ownership passes to the execution page.
        m_ExecutePage.SetTuning(BuildTargetTuning(i));
        m_ExecutePage.m_nTargetIndex = i;
        SetActivePage(&m_ExecutePage);
        return -1;
    }
    if (page == &m_ExecutePage) {
        {
            CWaitCursor wait;
            // Done before moving on, because building the next target's job clears the records
            // these gains come from.
            ApplyMinimumGains(m_ExecutePage.m_nTargetIndex);
        }
        return NextTargetOrFinish(m_aTarget, AxisCount(), m_ExecutePage.m_nTargetIndex, m_ProgramPage,
                                  m_ProgramPage.m_nTargetIndex, [this] {
                                      // Comes before the reading, so that the kept after-tuning
                                      // set holds the equalized gains and not those of the single
                                      // axes.
                                      EqualizeInterpolatedAxes();
                                      KeepAfterTuning();
                                  });
    }
    return 0;
}

int CPositionSheet::OnFinishPage() {
    return FinishOnComparison(m_DiffPage, [this] { ReadAll(m_aParamNow); });
}

// --- kept parameters ----------------------------------------------------------------

void CPositionSheet::ReadAll(KeptParams& set) {
    // The parameters and their read flags are parallel lists: they are emptied together and grow
    // together, so one index is valid in both.
    set.params.RemoveAll();
    set.read.clear();
    for (INT_PTR n = 0; n < m_asParamName.GetSize(); ++n) {
        framework::CServoParam param;
        param.SetSize(AxisCount());
        int number = 0;
        // A failed lookup only leaves the number at its initial value; the parameter is still read
        // by name.
        if (Kvtif().ParameterNameToNum(0, 0, 0, m_asParamName[n], &number) == 0) param.m_nNumber = number;
        const bool read = param.ReadFromNc(m_asParamName[n]) == 0;
        // Added even when the read failed. The flag records the failure, and WriteParameterSet
        // then leaves that parameter alone.
        set.params.Add(param);
        set.read.push_back(read);
    }
}

void CPositionSheet::KeepBeforeTuning() {
    ReadAll(m_aParamBefore);
    // Until the tuning has finished, the editable set is a copy of the values before it.
    m_aParamEdit = m_aParamBefore;
    m_TimeConstant2.KeepBefore(AxisCount());
    m_adMaxCurrent.assign(static_cast<std::size_t>(AxisCount()), 0.0);
    for (int i = 0; i < AxisCount(); ++i) ReadMaxCurrent(i);
}

void CPositionSheet::ReadMaxCurrent(int i) {
    int system = 0, axis = 0;
    double value = 0;
    // Kept by index: a failed read leaves this axis's reference at 0, which
    // its tuning refuses; the axes after it keep their own.
    if (ToSystemAxis(i, system, axis) && Kvtif().GetInformation(system, axis, "MAX_CURRENT_ORG", &value, kInfoDouble) == 0)
        m_adMaxCurrent[static_cast<std::size_t>(i)] = value;
}

void CPositionSheet::KeepAfterTuning() {
    ReadAll(m_aParamNow);
    // The editable set now starts from the tuned values, while m_aParamBefore stays untouched as
    // the way back.
    m_aParamEdit = m_aParamNow;
    m_TimeConstant2.ReadAfter();
}

int CPositionSheet::WriteParameterSet(int refresh, int set) {
    // Any other argument returns 0 with nothing read or written.
    if ((refresh != 0 && refresh != 1) || (set != 0 && set != 1)) return 0;
    // A link that is not open is waited for by the checked writes below.
    if (refresh == 0 && framework::IsNcIfReady()) ReadAll(m_aParamNow);
    int result = 1;
    const KeptParams& chosen = set == 0 ? m_aParamBefore : m_aParamEdit;
    for (INT_PTR j = 0; j < chosen.params.GetSize(); ++j) {
        // Only values that were read are written, and only where they differ
        // from what the NC holds now.
        if (!chosen.read[static_cast<std::size_t>(j)]) continue;
        const framework::CServoParam& want = chosen.params[j];
        const int now = m_aParamNow.params.FindByName(want.m_strName);
        // Skipped only when the current value is known and equal. A parameter missing from the
        // current set, or whose reading failed there, is written.
        if (now >= 0 && m_aParamNow.read[static_cast<std::size_t>(now)] && !(want != m_aParamNow.params[now]))
            continue;
        // Every axis is tried: one that does not take is told, the others still go back.
        for (int i = 0; i < AxisCount() && i < want.GetSize(); ++i) {
            int system = 0, axis = 0;
            if (!ToSystemAxis(i, system, axis)) {
                result = 0;
                continue;
            }
            if (!framework::CheckedWrite(framework::ServoParameter(system, axis, want.m_strName), want[i])) result = 0;
        }
    }
    return result;
}

int CPositionSheet::WriteTimeConstant2(int set) { return m_TimeConstant2.Write(m_aTarget, set) ? 1 : 0; }

framework::CServoParamAry& CPositionSheet::GetServoParams(int after) {
    // A reference to the kept list itself: what a caller changes with a nonzero after is what
    // WriteParameterSet writes for set 1.
    return after != 0 ? m_aParamEdit.params : m_aParamBefore.params;
}

bool CPositionSheet::WasServoParamRead(int after, const CString& name) const {
    const KeptParams& set = after != 0 ? m_aParamEdit : m_aParamBefore;
    const int at = set.params.FindByName(name);
    // A parameter the set lacks is shown from the other set, as it was read there.
    if (at < 0) return true;
    return static_cast<std::size_t>(at) < set.read.size() && set.read[static_cast<std::size_t>(at)];
}

framework::CNCServoParamAry& CPositionSheet::GetTimeConstants(int after, int mode) {
    return m_TimeConstant2.Records(after, mode);
}

// --- gains across feed modes and axes -------------------------------------------------

void CPositionSheet::ApplyMinimumGains(int i) {
    GainRecord least{0, 0, 0};
    bool any = false;
    for (const GainRecord& r : m_aResult) {
        // BuildTargetTuning clears all records, so a PGN1 of 0 marks a mode that left no result.
        // Counting it would pull the minimum down to 0.
        if (r.PGN1 == 0) continue;
        // Each gain is minimized by itself, so the outcome may mix modes. Records of 40, 60, 100
        // and 50, 30, 120 for PGN1, PGN2 and VQJC give 40, 30, 100.
        least = any ? GainRecord{std::min(least.PGN1, r.PGN1), std::min(least.PGN2, r.PGN2),
                                 std::min(least.VQJC, r.VQJC)}
                    : r;
        any = true;
    }
    int system = 0, axis = 0;
    // Without a result or a valid axis the NC keeps its present gains.
    if (!any || !ToSystemAxis(i, system, axis)) return;
    framework::CParameterRestore written(framework::CParameterRestore::Purpose::Write);
    written.Write(framework::ServoParameter(system, axis, "PGN1"), least.PGN1);
    written.Write(framework::ServoParameter(system, axis, "PGN2"), least.PGN2);
    written.Write(framework::ServoParameter(system, axis, "VQJC"), least.VQJC);
}

void CPositionSheet::EqualizeInterpolatedAxes() {
    auto interpolated = [&](int i) { return m_aTarget[i].m_nSelected != 0 && m_aTarget[i].m_nInterpolation != 0; };
    bool anyAxis = false;
    for (int i = 0; i < AxisCount(); ++i) anyAxis = anyAxis || interpolated(i);
    // With no interpolated axis selected, the NC is not read at all.
    if (!anyAxis) return;
    for (const char* name : {"PGN1", "PGN2", "VQJC"}) {
        framework::CServoParam param;
        param.SetSize(AxisCount());
        // A parameter that cannot be read is left as it is, and the other names are still
        // equalized.
        if (param.ReadFromNc(name) != 0) continue;
        int least = 0;
        bool first = true;
        for (int i = 0; i < AxisCount(); ++i) {
            if (!interpolated(i)) continue;
            // The first interpolated axis sets the start value, so the initial 0 never enters the
            // minimum. With PGN1 at 30, 45 and 40 and only the first and third axes interpolated,
            // both of these end at 30 and the second keeps 45.
            least = first ? param[i] : std::min(least, param[i]);
            first = false;
        }
        bool changed = false;
        for (int i = 0; i < AxisCount(); ++i) {
            if (!interpolated(i) || param[i] == least) continue;
            param[i] = least;
            changed = true;
        }
        // The write passes the whole parameter, in which the other axes still hold the values just
        // read. It is left out when the axes already agree.
        if (changed) param.WriteToNc();
    }
}

// --- the job of one target -------------------------------------------------------------

std::unique_ptr<CPosOvershootTuning> CPositionSheet::BuildTargetTuning(int i) {
    auto job = std::make_unique<CPosOvershootTuning>();
    // Clears what the previous target left, so that a mode not run this time reads as 0. The job
    // gets pointers into this array and therefore must not outlive the sheet.
    for (GainRecord& r : m_aResult) r = GainRecord{};
    CPosOvershootTuning& t = *job;
    int ok = 1;
    // Once ok is 0 it stays 0. The setter is called as the argument, so every setting is still
    // handed over after an earlier refusal.
    auto need = [&](int taken) { ok = ok && taken != 0; };
    const framework::CAdjustInfo& e = m_aTarget[i];
    const PositionSettings& s = m_Settings;

    t.SetDrawGraphAll(&framework::PluginFrame().GetDrawGraph());
    need(t.SetShowGraphAll(s.showGraph));
    need(t.SetShowWarningDialogAll(s.showWarningDialog));
    need(t.SetFontHeightAll(s.fontHeight));
    t.SetDroopReturn(s.droopReturn);
    need(t.SetDroopReturnWidth(s.droopReturnWidth));
    int system = -1, axis = -1;
    // On failure the job is already marked as bad, whatever SetTarget makes of the values passed
    // next.
    need(ToSystemAxis(i, system, axis) ? 1 : 0);
    need(t.SetTarget(system, axis));
    need(t.SetOvershootTolerance(s.overshootTolerance));
    need(t.SetGainTable(kGainTable));
    need(t.SetGainTableCount(kGainTableCount));
    need(t.SetAdjustBasis(e.m_anSetting8[1]));
    // atoi yields 0 for a text without a leading number, and the members then decide whether they
    // take it.
    need(t.SetPosGainLimit(std::atoi(e.GetLimitVal())));
    need(t.SetPosGainMin(s.posGainMin));
    need(t.SetPosGainMax(s.posGainMax));
    need(t.SetCurrentReference(static_cast<std::size_t>(i) < m_adMaxCurrent.size()
                                   ? m_adMaxCurrent[static_cast<std::size_t>(i)]
                                   : 0.0));
    t.SetResultRecords(m_aResult);

    const CString folder =
        framework::FindKindFolder(m_ProjectPage.GetProjectFolder() + "/" + e.m_strName + "/", "Position");
    const auto limit = [&](const std::vector<double>* list, int g) {
        // The lists hold micrometres and the job takes metres: a limit of 4.0 becomes 0.000004. A
        // target beyond the end of the list gets 0.
        return static_cast<std::size_t>(i) < list[g].size() ? list[g][static_cast<std::size_t>(i)] / 1000000.0 : 0.0;
    };
    struct Mode {
        int interp, feed;
        int on, sw;
        CString value;
        int first, second;
    };
    // Two orders meet here: the entry's feed modes list after-interpolation first, the result
    // records before-interpolation first. Each row ties interpolation and feed to the matching
    // entry index. For G1 after interpolation, a dwell of 1 selects G1aa and any other value G1ab.
    const Mode modes[] = {
        {0, 0, e.m_anFeedMode[2], e.m_nBeforeFastSw, e.GetBeforeFastVal(), kG0Pos, kG0b},
        {0, 1, e.m_anFeedMode[3], e.m_nBeforeCutSw, e.GetBeforeCutVal(), kG1Pos, kG1b},
        {1, 0, e.m_anFeedMode[0], e.m_nAfterFastSw, e.GetAfterFastVal(), kG0Pos, kG0a},
        {1, 1, e.m_anFeedMode[1], e.m_nAfterCutSw, e.GetAfterCutVal(), kG1Pos, Dwell(e) == 1 ? kG1aa : kG1ab},
    };
    // Modes that are switched off are set up too, so a value refused for one of them refuses the
    // whole job.
    for (const Mode& m : modes) {
        need(t.SetDecelerateOvershootLimit(m.interp, m.feed, limit(m_adDecLimit, m.feed)));
        need(t.SetAccelerateOvershootLimit(m.interp, m.feed, limit(m_adAccLimit, m.feed)));
        need(t.SetFeedMode(m.interp, m.feed));
        // Cannot be null here, as the table holds only 0 and 1 for both selectors.
        COvershootTuning* member = t.Member(m.interp, m.feed);
        member->SetTimeConstant2Switch(m.sw);
        need(member->SetTimeConstant2Value(std::atoi(m.value)));
        CStringArray programs;
        programs.Add(folder + kProgramFiles[m.first]);
        programs.Add(folder + kProgramFiles[m.second]);
        // Taken by the same two indexes as the files, so each program keeps its own sampling time.
        const double seconds[2] = {m_adSamplingTime[m.first], m_adSamplingTime[m.second]};
        need(t.SetPrograms(m.interp, m.feed, programs, seconds));
    }
    t.m_bBeforeFast = e.m_anFeedMode[2];
    t.m_bBeforeCut = e.m_anFeedMode[3];
    t.m_bAfterFast = e.m_anFeedMode[0];
    t.m_bAfterCut = e.m_anFeedMode[1];
    // The dwell reaches only the member for G1 after interpolation, in step with the program
    // chosen for it in the table.
    t.SetEvaluationVariant(Dwell(e));
    // The job is returned even when a setting was refused; its Run then reports the bad settings,
    // so the caller needs no separate error path.
    if (ok == 0) t.RefuseSettings();
    return job;
}

// --- the framework pages' other hooks ------------------------------------------------

int CPositionSheet::EditEntry(framework::CAdjustInfoAry& targets, int machineType, const double* values, int count,
                              int index) {
    CSelectInfoDlg dialog;
    return dialog.EditEntry(targets, machineType, values, count, index);
}

}  // namespace placegain
