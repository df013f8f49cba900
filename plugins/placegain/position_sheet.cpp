// plugins/placegain/position_sheet.cpp
#include "plugins/placegain/position_sheet.h"

#include <algorithm>
#include <cstdlib>

#include "platform/message_box.h"
#include "platform/uikit/wait_cursor.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/nc_info.h"
#include "plugin_framework/plugin_frame.h"
#include "plugin_framework/program_files.h"
#include "plugin_framework/strings.h"
#include "plugin_framework/user_folder.h"
#include "plugins/placegain/select_info_dlg.h"
#include "plugins/placegain/strings.h"

namespace placegain {

namespace {

using framework::Kvtif;

constexpr UINT IDS_NC_LINK = 800;
constexpr UINT IDS_NO_PROGRAMS = 816;
constexpr UINT IDS_NOT_MEMORY_MODE = 833;
constexpr int kStateReady = 0;
constexpr int kNcInt16 = 2;
constexpr int kInfoDouble = 5;
constexpr const char* kTimeConstant2 = "TIME_CONSTANT2";

// The acceleration modes in the order the kept time constants use:
// {stage (1 after, 0 before interpolation), feed kind (0 G0, 1 G1)}.
constexpr int kModes[framework::kAccelModes][2] = {{1, 0}, {1, 1}, {0, 1}, {0, 0}};

// The program page's order: G0Pos, G1Pos, G0a, G1aa, G1ab, G0b, G1b.
enum Program { kG0Pos, kG1Pos, kG0a, kG1aa, kG1ab, kG0b, kG1b };
constexpr const char* kProgramFiles[framework::kPositionPrograms] = {"G0Pos.eia", "G1Pos.eia", "G0a.eia",
                                                                     "G1aa.eia",  "G1ab.eia",  "G0b.eia",
                                                                     "G1b.eia"};

void Box(UINT id, UINT icon = MB_ICONERROR) { framework::TextBox(id, MB_OK | icon); }

void BoxWithNumber(UINT id, int number) { framework::TextBox(id, MB_OK | MB_ICONERROR, number); }

bool ToSystemAxis(int serial, int& system, int& axis) {
    return Kvtif().ConvertSerialAxisToSystemAxis(serial, &system, &axis) == 0;
}

}  // namespace

CPositionSheet::CPositionSheet(UINT nIDCaption, CDialogLogic* pParentWnd, UINT iSelectPage, CBitmap* hbmWatermark,
                               void* hpalWatermark, CBitmap* hbmHeader)
    : CWizardBaseSheet(nIDCaption, pParentWnd, iSelectPage, hbmWatermark, hpalWatermark, hbmHeader) {}

CPositionSheet::~CPositionSheet() = default;

// --- start ------------------------------------------------------------------------

int CPositionSheet::Setup() {
    if (m_aTarget.LoadFromNc() == 0) return 0;
    if (Kvtif().GetParamNames(m_asParamName) != 0) return 0;
    const auto n = static_cast<std::size_t>(AxisCount());
    m_aAxisWork.assign(n, 0);
    for (int g = 0; g < 2; ++g) {
        m_adDecLimit[g].assign(n, 0.0);
        m_adAccLimit[g].assign(n, 0.0);
    }
    LoadSettings();
    for (framework::CWizardBasePage* page : std::initializer_list<framework::CWizardBasePage*>{
             &m_ProjectPage, &m_SelectPage, &m_SetPage, &m_ProgramPage, &m_ExecutePage, &m_DiffPage})
        AddPage(page);
    return 1;
}

int CPositionSheet::CheckMemoryMode(bool boxOnFailedCheck) {
    int system = 0, axis = 0;
    if (!framework::IsNcIfReady() || AxisCount() <= 0 || !ToSystemAxis(AxisCount() - 1, system, axis)) return 0;
    for (int s = 0; s <= system; ++s) {
        int state = -1;
        if (Kvtif().CheckTuningExecReady(s, 0, &state) != 0) {
            if (boxOnFailedCheck) Box(IDS_NC_LINK);
            return 0;
        }
        if (state != kStateReady) {
            BoxWithNumber(IDS_NOT_MEMORY_MODE, s + 1);
            return 0;
        }
    }
    return 1;
}

INT_PTR CPositionSheet::RunModal() {
    if (framework::HasProjectFolder() == 0) {
        Box(IDS_NO_PROGRAMS);
        return IDCANCEL;
    }
    if (Setup() == 0) {
        Box(IDS_NC_LINK);
        return IDCANCEL;
    }
    int controller = -1;
    if (framework::GetNcControllerType(controller) != 0) {
        AfxMessageBox("NCType Not Found", MB_OK | MB_ICONERROR);
        return IDCANCEL;
    }
    if (const int off = framework::CheckTuningSwitches(controller); off != 0) {
        Box(static_cast<UINT>(off));
        return IDCANCEL;
    }
    if (CheckMemoryMode(false) == 0) return IDCANCEL;
    return DoModal();
}

// --- page flow ----------------------------------------------------------------------

int CPositionSheet::FirstTarget(int after) const {
    for (int i = after + 1; i < AxisCount() && i < static_cast<int>(m_aTarget.GetSize()); ++i)
        if (m_aTarget[i].m_nSelected != 0) return i;
    return -1;
}

int CPositionSheet::OnNextPage() {
    CPropertyPageLogic* page = GetActivePage();
    if (page == &m_ProjectPage) {
        m_SelectPage.SetChoiceTable(kGainTable);
        m_SelectPage.SetChoiceCount(kGainTableCount);
        for (int i = 0; i < AxisCount(); ++i) {
            int system = 0, axis = 0;
            short mode = 0;
            if (ToSystemAxis(i, system, axis) &&
                Kvtif().NcGetParameter(system, axis, "SMGST", &mode, kNcInt16) == 0)
                m_aTarget[i].m_nAccelMode = mode;
        }
        return 0;
    }
    if (page == &m_SelectPage) {
        for (int i = 0; i < AxisCount(); ++i) {
            const framework::CAdjustInfo& t = m_aTarget[i];
            if (t.m_nSelected == 0) continue;
            if (std::none_of(std::begin(t.m_anFeedMode), std::end(t.m_anFeedMode), [](int m) { return m != 0; })) {
                CString text;
                text.Format(framework::LoadText(IDS_NO_FEED_MODE).GetString(), t.m_strName.GetString());
                AfxMessageBox(text.GetString(), MB_OK | MB_ICONWARNING);
                return -1;
            }
        }
        return 0;
    }
    if (page == &m_SetPage) {
        CWaitCursor wait;
        SaveSettings();
        KeepBeforeTuning();
        m_ProgramPage.m_nTargetIndex = FirstTarget(-1);
        SetActivePage(&m_ProgramPage);
        return -1;
    }
    if (page == &m_ProgramPage) {
        CWaitCursor wait;
        if (CheckMemoryMode(true) == 0) return -1;
        const int i = m_ProgramPage.m_nTargetIndex;
        m_ExecutePage.SetTuning(BuildTargetTuning(i));
        m_ExecutePage.m_nTargetIndex = i;
        SetActivePage(&m_ExecutePage);
        return -1;
    }
    if (page == &m_ExecutePage) {
        CWaitCursor wait;
        ApplyMinimumGains(m_ExecutePage.m_nTargetIndex);
        const int next = FirstTarget(m_ExecutePage.m_nTargetIndex);
        if (next >= 0) {
            m_ProgramPage.m_nTargetIndex = next;
            SetActivePage(&m_ProgramPage);
            return -1;
        }
        EqualizeInterpolatedAxes();
        KeepAfterTuning();
        return 0;
    }
    return 0;
}

int CPositionSheet::OnFinishPage() {
    if (GetActivePage() != &m_DiffPage) {
        CWaitCursor wait;
        ReadAll(m_aParamNow);
        SetActivePage(&m_DiffPage);
    }
    return 0;
}

// --- kept parameters ----------------------------------------------------------------

void CPositionSheet::ReadAll(KeptParams& set) {
    set.params.RemoveAll();
    set.read.clear();
    for (INT_PTR n = 0; n < m_asParamName.GetSize(); ++n) {
        framework::CServoParam param;
        param.SetSize(AxisCount());
        int number = 0;
        if (Kvtif().ParameterNameToNum(0, 0, 0, m_asParamName[n], &number) == 0) param.m_nNumber = number;
        const bool read = param.ReadFromNc(m_asParamName[n]) == 0;
        set.params.Add(param);
        set.read.push_back(read);
    }
}

void CPositionSheet::KeepBeforeTuning() {
    ReadAll(m_aParamBefore);
    m_aParamEdit = m_aParamBefore;
    for (int m = 0; m < framework::kAccelModes; ++m) {
        m_aTimeConstant2[m].RemoveAll();
        m_aTimeConstant2[m].SetSize(AxisCount());
        m_abTimeConstant2Read[m].assign(static_cast<std::size_t>(AxisCount()), false);
    }
    for (int i = 0; i < AxisCount(); ++i) {
        int system = 0, axis = 0;
        if (!ToSystemAxis(i, system, axis)) continue;
        for (int m = 0; m < framework::kAccelModes; ++m) {
            framework::CNCServoParam& p = m_aTimeConstant2[m][i];
            char name[64] = {};
            if (Kvtif().NcGetAccelerationTargetName(kModes[m][0], kModes[m][1], kTimeConstant2, name) == 0)
                p.m_strName = name;
            m_abTimeConstant2Read[m][static_cast<std::size_t>(i)] =
                Kvtif().NcGetAccelerationParameter(kModes[m][0], system, axis, kModes[m][1], kTimeConstant2,
                                                   &p.m_nPluginValue) == 0;
            p.m_nValue = p.m_nPluginValue;
            Kvtif().NcGetLimit(p.m_strName, &p.m_nLower, &p.m_nUpper, &p.m_nAttribute);
        }
    }
    for (int m = 0; m < framework::kAccelModes; ++m) m_aTimeConstant2Edit[m] = m_aTimeConstant2[m];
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
    m_aParamEdit = m_aParamNow;
    for (int i = 0; i < AxisCount(); ++i) {
        int system = 0, axis = 0;
        if (!ToSystemAxis(i, system, axis)) continue;
        for (int m = 0; m < framework::kAccelModes; ++m) {
            framework::CNCServoParam& p = m_aTimeConstant2[m][i];
            int value = 0;
            if (Kvtif().NcGetAccelerationParameter(kModes[m][0], system, axis, kModes[m][1], kTimeConstant2, &value) ==
                0)
                p.m_nValue = value;
        }
    }
    for (int m = 0; m < framework::kAccelModes; ++m) m_aTimeConstant2Edit[m] = m_aTimeConstant2[m];
}

int CPositionSheet::WriteParameterSet(int refresh, int set) {
    if ((refresh != 0 && refresh != 1) || (set != 0 && set != 1)) return 0;
    if (!framework::IsNcIfReady()) return 0;
    if (refresh == 0) ReadAll(m_aParamNow);
    const KeptParams& chosen = set == 0 ? m_aParamBefore : m_aParamEdit;
    for (INT_PTR j = 0; j < chosen.params.GetSize(); ++j) {
        // Only values that were read are written, and only where they differ
        // from what the NC holds now.
        if (!chosen.read[static_cast<std::size_t>(j)]) continue;
        const framework::CServoParam& want = chosen.params[j];
        const int now = m_aParamNow.params.FindByName(want.m_strName);
        if (now >= 0 && m_aParamNow.read[static_cast<std::size_t>(now)] && !(want != m_aParamNow.params[now]))
            continue;
        for (int i = 0; i < AxisCount() && i < want.GetSize(); ++i) {
            int system = 0, axis = 0;
            if (!ToSystemAxis(i, system, axis)) return 0;
            if (Kvtif().ServoSetParameter(system, axis, want.m_strName, want[i]) != 0) return 0;
        }
    }
    return 1;
}

int CPositionSheet::WriteTimeConstant2(int set) {
    for (int i = 0; i < AxisCount(); ++i) {
        if (m_aTarget[i].m_nSelected == 0) continue;
        int system = 0, axis = 0;
        if (!ToSystemAxis(i, system, axis)) continue;
        for (int m = 0; m < framework::kAccelModes; ++m) {
            if (static_cast<std::size_t>(i) >= m_abTimeConstant2Read[m].size() ||
                !m_abTimeConstant2Read[m][static_cast<std::size_t>(i)])
                continue;
            const framework::CNCServoParam& kept = set == 0 ? m_aTimeConstant2[m][i] : m_aTimeConstant2Edit[m][i];
            const int value = set == 0 ? kept.m_nPluginValue : kept.m_nValue;
            int now = 0;
            Kvtif().NcGetAccelerationParameter(kModes[m][0], system, axis, kModes[m][1], kTimeConstant2, &now);
            if (now != value)
                Kvtif().NcSetAccelerationParameter(kModes[m][0], system, axis, kModes[m][1], kTimeConstant2, value);
        }
    }
    return 1;
}

framework::CServoParamAry& CPositionSheet::GetServoParams(int after) {
    return after != 0 ? m_aParamEdit.params : m_aParamBefore.params;
}

framework::CNCServoParamAry& CPositionSheet::GetTimeConstants(int after, int mode) {
    const int m = std::clamp(mode, 0, framework::kAccelModes - 1);
    return after != 0 ? m_aTimeConstant2Edit[m] : m_aTimeConstant2[m];
}

// --- gains across feed modes and axes -------------------------------------------------

void CPositionSheet::ApplyMinimumGains(int i) {
    GainRecord least{0, 0, 0};
    bool any = false;
    for (const GainRecord& r : m_aResult) {
        if (r.PGN1 == 0) continue;
        least = any ? GainRecord{std::min(least.PGN1, r.PGN1), std::min(least.PGN2, r.PGN2),
                                 std::min(least.VQJC, r.VQJC)}
                    : r;
        any = true;
    }
    int system = 0, axis = 0;
    if (!any || !ToSystemAxis(i, system, axis)) return;
    Kvtif().ServoSetParameter(system, axis, "PGN1", least.PGN1);
    Kvtif().ServoSetParameter(system, axis, "PGN2", least.PGN2);
    Kvtif().ServoSetParameter(system, axis, "VQJC", least.VQJC);
}

void CPositionSheet::EqualizeInterpolatedAxes() {
    auto interpolated = [&](int i) { return m_aTarget[i].m_nSelected != 0 && m_aTarget[i].m_nInterpolation != 0; };
    bool anyAxis = false;
    for (int i = 0; i < AxisCount(); ++i) anyAxis = anyAxis || interpolated(i);
    if (!anyAxis) return;
    for (const char* name : {"PGN1", "PGN2", "VQJC"}) {
        framework::CServoParam param;
        param.SetSize(AxisCount());
        if (param.ReadFromNc(name) != 0) continue;
        int least = 0;
        bool first = true;
        for (int i = 0; i < AxisCount(); ++i) {
            if (!interpolated(i)) continue;
            least = first ? param[i] : std::min(least, param[i]);
            first = false;
        }
        bool changed = false;
        for (int i = 0; i < AxisCount(); ++i) {
            if (!interpolated(i) || param[i] == least) continue;
            param[i] = least;
            changed = true;
        }
        if (changed) param.WriteToNc();
    }
}

// --- the job of one target -------------------------------------------------------------

std::unique_ptr<CPosOvershootTuning> CPositionSheet::BuildTargetTuning(int i) {
    auto job = std::make_unique<CPosOvershootTuning>();
    for (GainRecord& r : m_aResult) r = GainRecord{};
    CPosOvershootTuning& t = *job;
    int ok = 1;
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
    need(ToSystemAxis(i, system, axis) ? 1 : 0);
    need(t.SetTarget(system, axis));
    need(t.SetOvershootTolerance(s.overshootTolerance));
    need(t.SetGainTable(kGainTable));
    need(t.SetGainTableCount(kGainTableCount));
    need(t.SetAdjustBasis(e.m_anSetting8[1]));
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
        return static_cast<std::size_t>(i) < list[g].size() ? list[g][static_cast<std::size_t>(i)] / 1000000.0 : 0.0;
    };
    struct Mode {
        int interp, feed;
        int on, sw;
        CString value;
        int first, second;
    };
    const Mode modes[] = {
        {0, 0, e.m_anFeedMode[2], e.m_nBeforeFastSw, e.GetBeforeFastVal(), kG0Pos, kG0b},
        {0, 1, e.m_anFeedMode[3], e.m_nBeforeCutSw, e.GetBeforeCutVal(), kG1Pos, kG1b},
        {1, 0, e.m_anFeedMode[0], e.m_nAfterFastSw, e.GetAfterFastVal(), kG0Pos, kG0a},
        {1, 1, e.m_anFeedMode[1], e.m_nAfterCutSw, e.GetAfterCutVal(), kG1Pos, Dwell(e) == 1 ? kG1aa : kG1ab},
    };
    for (const Mode& m : modes) {
        need(t.SetDecelerateOvershootLimit(m.interp, m.feed, limit(m_adDecLimit, m.feed)));
        need(t.SetAccelerateOvershootLimit(m.interp, m.feed, limit(m_adAccLimit, m.feed)));
        need(t.SetFeedMode(m.interp, m.feed));
        COvershootTuning* member = t.Member(m.interp, m.feed);
        member->SetTimeConstant2Switch(m.sw);
        need(member->SetTimeConstant2Value(std::atoi(m.value)));
        CStringArray programs;
        programs.Add(folder + kProgramFiles[m.first]);
        programs.Add(folder + kProgramFiles[m.second]);
        const double seconds[2] = {m_adSamplingTime[m.first], m_adSamplingTime[m.second]};
        need(t.SetPrograms(m.interp, m.feed, programs, seconds));
    }
    t.m_bBeforeFast = e.m_anFeedMode[2];
    t.m_bBeforeCut = e.m_anFeedMode[3];
    t.m_bAfterFast = e.m_anFeedMode[0];
    t.m_bAfterCut = e.m_anFeedMode[1];
    t.SetEvaluationVariant(Dwell(e));
    if (ok == 0) t.RefuseSettings();
    return job;
}

// --- the framework pages' other hooks ------------------------------------------------

void CPositionSheet::SetProgramExists(int axis, BYTE exists) {
    if (axis >= 0 && static_cast<std::size_t>(axis) < m_aAxisWork.size()) m_aAxisWork[static_cast<std::size_t>(axis)] = exists;
}

BYTE CPositionSheet::GetProgramExists(int axis) const {
    return axis >= 0 && static_cast<std::size_t>(axis) < m_aAxisWork.size() ? m_aAxisWork[static_cast<std::size_t>(axis)]
                                                                             : 0;
}

void CPositionSheet::SetProgramSamplingTime(int program, double seconds) {
    if (program >= 0 && program < framework::kPositionPrograms) m_adSamplingTime[program] = seconds;
}

int CPositionSheet::EditEntry(framework::CAdjustInfoAry& targets, int machineType, const double* values, int count,
                              int index) {
    CSelectInfoDlg dialog;
    return dialog.EditEntry(targets, machineType, values, count, index);
}

}  // namespace placegain
