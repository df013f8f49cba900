// plugin_libs/lost_motion/lostmotion_tuning.cpp
#include "plugin_libs/lost_motion/lostmotion_tuning.h"

#include <chrono>
#include <cmath>

#include "graph/draw_graph.h"
#include "graph/graph_info.h"
#include "graph/text_info.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/run_program.h"
#include "plugin_framework/strings.h"

namespace backlash {

namespace {

using framework::Kvtif;

// These three index both m_asTestProgram and m_adProgramLength, so they must stay in the order in
// which SetTestPrograms takes its paths and lengths.
constexpr int kReferenceMove = 0;
constexpr int kPlusMove = 1;
constexpr int kMinusMove = 2;
constexpr int kCurrentFeedback = 0;  // sampling signal code
// Row 0 of a record serves as the time axis of the graphs and this row as the measured current, so
// a record with fewer than two rows counts as empty.
constexpr int kCurrentRow = 1;
// Only the middle part of a record enters the friction mean; samples near the start and the end of
// the move are left out.
constexpr double kWindowStart = 0.3;
constexpr double kWindowEnd = 0.7;
constexpr auto kTorqueOffsetStepWait = std::chrono::milliseconds(100);
constexpr COLORREF kGridColour = RGB(255, 255, 100);
constexpr COLORREF kPlotColour = RGB(0, 0, 255);
constexpr double kCurrentStep = 5.0;  // % between the value axis's ends and the data

}  // namespace

CLostmotionTuning::CLostmotionTuning() = default;
CLostmotionTuning::~CLostmotionTuning() = default;

// --- setters -------------------------------------------------------------------

int CLostmotionTuning::SetTarget(int system, int axis) {
    // Both numbers are checked before either is stored, so a refused call keeps the earlier target
    // whole.
    if (system < 0 || axis < 0) return 0;
    m_iTargetSystemNum = system;
    m_iTargetAxisNum = axis;
    return 1;
}

int CLostmotionTuning::SetTorqueOffsetTuning(int on) {
    // Any value is taken, but only exactly 1 makes CalculateParameter work out a new TOF; with
    // others the axis keeps the TOF it has.
    m_iTorqueOffsetTuning = on;
    return 1;
}

int CLostmotionTuning::SetTestPrograms(const CStringArray& paths, const double* lengths) {
    // The checks come before RemoveAll, so a refused call leaves the earlier programs in place.
    // The caller must supply kPrograms readable lengths; their values are judged later, in
    // CheckParameter.
    if (paths.GetSize() != kPrograms || lengths == nullptr) return 0;
    m_asTestProgram.RemoveAll();
    for (int i = 0; i < kPrograms; ++i) {
        m_asTestProgram.Add(paths[i]);
        m_adProgramLength[i] = lengths[i];
    }
    return 1;
}

// --- the procedure ---------------------------------------------------------------

int CLostmotionTuning::Run() {
    Write("<LostmotionTuning>\n");
    if (CheckParameter() == 0) {
        Write("Illeagal parameter.\n");
        return kLostMotionBadSettings;
    }
    Write("ExecuteProgram\n");
    // Each step returns 0 or a code that ends the run, so nothing is calculated from an incomplete
    // pair of records. Only the missing program area gets its own message box here; other codes
    // are left to the caller.
    if (const int r = ExecuteProgram(); r != 0) {
        if (r == kLostMotionNoProgramArea)
            AfxMessageBox(framework::LoadText(framework::IDS_NO_PROGRAM_AREA).GetString(), MB_OK | MB_ICONERROR);
        return r;
    }
    Write("CalicurateParameter\n");
    if (const int r = CalculateParameter(); r != 0) return r;
    if (m_nShowGraph == 1) DrawResult();
    Write("</LostmotionTuning>\n\n");
    return 0;
}

int CLostmotionTuning::CheckParameter() {
    // Failures are collected instead of returned at once, so one run logs every bad setting.
    int ok = 1;
    if (m_nShowGraph == 1 && m_pDrawGraph == nullptr) {
        Write("m_pDrawGraph = NULL\n");
        ok = 0;
    }
    if (m_nShowGraph == 1 && m_nFontHeight <= 0) {
        WriteFormat("m_iFontHeight = %d\n", m_nFontHeight);
        ok = 0;
    }
    if (m_iTargetSystemNum < 0) {
        WriteFormat("m_iTargetSystemNum = %d\n", m_iTargetSystemNum);
        ok = 0;
    }
    if (m_iTargetAxisNum < 0) {
        WriteFormat("m_iTargetAxisNum = %d\n", m_iTargetAxisNum);
        ok = 0;
    }
    // Without its three programs, or without the sampling length of a
    // sampled one (a program whose first line gives no time), the run would
    // sample for another program's length or not at all.
    if (m_asTestProgram.GetSize() != kPrograms) {
        WriteFormat("m_saTestProgram = %d\n", static_cast<int>(m_asTestProgram.GetSize()));
        ok = 0;
    }
    // The reference move is left out because it runs without sampling and its length is never
    // used.
    for (const int i : {kPlusMove, kMinusMove}) {
        // Written as a negated comparison so that a NaN length is refused as well.
        if (!(m_adProgramLength[i] > 0)) {
            WriteFormat("m_dProgramLength[%d] = %f\n", i, m_adProgramLength[i]);
            ok = 0;
        }
    }
    return ok;
}

int CLostmotionTuning::ExecuteProgram() {
    // One runner serves all three moves, so mode, program and length are set anew before each of
    // them.
    framework::CRunProgram runner;
    int system = m_iTargetSystemNum;
    int axis = m_iTargetAxisNum;
    const int signal = kCurrentFeedback;
    const int flag = 1;
    if (runner.SetTargets(1, &system, &axis, &signal, &flag) == 0) return kLostMotionBadSettings;
    runner.SetDebugMessages(m_nShowWarningDialog);
    // The runner's setters report refusal with 0, which here would read as success; the lambda
    // turns it into kLostMotionBadSettings.
    auto run = [&](int program, int sampling) -> int {
        runner.SetSamplingMode(sampling);
        if (runner.SetProgramPath(m_asTestProgram[program].GetString()) == 0) return kLostMotionBadSettings;
        if (sampling == 1 && runner.SetSamplingLength(m_adProgramLength[program]) == 0)
            return kLostMotionBadSettings;
        return runner.Run();
    };
    // The order matters: the reference move comes before the sampled ones, and the plus record is
    // fetched before the same runner starts the minus move.
    if (const int r = run(kReferenceMove, 0); r != 0) return r;
    if (const int r = run(kPlusMove, 1); r != 0) return r;
    if (const int r = runner.GetData(m_mtxPlusData); r != 0) return r;
    if (const int r = run(kMinusMove, 1); r != 0) return r;
    return runner.GetData(m_mtxMinusData);
}

bool CLostmotionTuning::MeanOfMiddle(const CMatrix& data, double& mean) {
    mean = 0;
    // A record without the current row is treated as having no samples, which makes the window
    // empty and keeps ValPtr from being asked for a missing row.
    const int n = data.Row() > kCurrentRow ? data.Col() : 0;
    // Both bounds are truncated and the end is exclusive: 5 samples give 1 and 3, so samples 1 and
    // 2 are averaged. A single sample gives 0 and 0, an empty window.
    const int i0 = static_cast<int>(kWindowStart * n);
    const int i1 = static_cast<int>(kWindowEnd * n);
    if (i1 - i0 <= 0) return false;
    const double* current = data.ValPtr(kCurrentRow);
    double sum = 0;
    for (int i = i0; i < i1; ++i) sum += current[i] / (i1 - i0);
    mean = sum;
    return true;
}

int CLostmotionTuning::CompensationAmount(double plus, double minus) {
    // Frictions of opposite sign add up: plus 15.0 and minus -8.0 give 23. The fraction is dropped
    // before the sign, so the result is a whole number not below 0.
    return std::abs(static_cast<int>(std::trunc(plus - minus)));
}

int CLostmotionTuning::TorqueOffset(double plus, double minus) {
    // Truncation goes toward zero on both sides: 15.0 and -8.0 have the mean 3.5 and give 3, while
    // -15.0 and 8.0 give -3.
    return static_cast<int>(std::trunc((plus + minus) * 0.5));
}

int CLostmotionTuning::CalculateParameter() {
    // An empty or too short record measured no friction: writing offsets of
    // 0 from it would take the axis's compensation away as a success.
    const bool plus = MeanOfMiddle(m_mtxPlusData, m_dPlusFriction);
    // Both means are taken before the test, so each friction member belongs to the present records
    // even when the other record fails.
    const bool minus = MeanOfMiddle(m_mtxMinusData, m_dMinusFriction);
    if (!plus || !minus) {
        WriteFormat("Too few samples: plus %d, minus %d\n", m_mtxPlusData.Col(), m_mtxMinusData.Col());
        return kLostMotionTooFewSamples;
    }

    // The present TOF is needed even when it is not being tuned: it is the start of the stepwise
    // move and the value kept otherwise.
    int oldTof = 0;
    if (const int r = Kvtif().ServoGetParameter(m_iTargetSystemNum, m_iTargetAxisNum, "TOF", &oldTof); r != 0)
        return r;
    m_iTOF = m_iTorqueOffsetTuning == 1 ? TorqueOffset(m_dPlusFriction, m_dMinusFriction) : oldTof;
    m_iLMC1 = CompensationAmount(m_dPlusFriction, m_dMinusFriction);
    int ssf1 = 0;
    if (const int r = Kvtif().ServoGetParameter(m_iTargetSystemNum, m_iTargetAxisNum, "SSF1", &ssf1); r != 0)
        return r;
    // SSF1 is read first so that its other low 16 bits survive: 0x0105 becomes 0x0205.
    m_iSSF1 = LostMotionType(ssf1);

    if (m_nShowWarningDialog == 1) {
        CString text;
        text.Format("+Friction : %f\n-Friction : %f\nTOF : %d\nLMC1 : %d\nSSF1 : %d", m_dPlusFriction,
                    m_dMinusFriction, m_iTOF, m_iLMC1, m_iSSF1);
        // Cancel leaves before the first write: the axis keeps its parameters, the result members
        // hold the calculated values, and the caller sees 0.
        if (AfxMessageBox(text.GetString(), MB_OKCANCEL) == IDCANCEL) return 0;
    }

    // SSF1 is written last, so the new LMC1 is already in place when the compensation type is set.
    // A failed write ends the sequence, and the writes before it stay.
    if (const int r = MoveTorqueOffset(m_iTargetSystemNum, m_iTargetAxisNum, oldTof, m_iTOF); r != 0) return r;
    if (const int r = Kvtif().ServoSetParameter(m_iTargetSystemNum, m_iTargetAxisNum, "LMC1", m_iLMC1); r != 0)
        return r;
    if (const int r = Kvtif().ServoSetParameter(m_iTargetSystemNum, m_iTargetAxisNum, "SSF1", m_iSSF1); r != 0)
        return r;
    WriteFormat("TOF:%d LMC1:%d SSF1:%d\n", m_iTOF, m_iLMC1, m_iSSF1);
    return 0;
}

int MoveTorqueOffset(int system, int axis, int from, int to) {
    if (from == to) return 0;
    const int step = from < to ? 1 : -1;
    // The loop has no end condition because the exit test must follow the write and the wait, so
    // that the target itself is written and settled. From 3 to 1 it writes 3, 2, 1 and waits 300
    // ms in all. After a failed write TOF stays at the last value taken.
    for (int value = from;; value += step) {
        if (const int r = Kvtif().ServoSetParameter(system, axis, "TOF", value); r != 0) return r;
        platform::clock::current().sleep_for(kTorqueOffsetStepWait);
        if (value == to) return 0;
    }
}

// --- the graphs --------------------------------------------------------------------

void CLostmotionTuning::BuildRegion(CGraphInfo& region, const CMatrix& data, int number) const {
    // With no samples the region is still built, with zero time limits and no plot, so the data
    // matrix is never indexed.
    const int samples = data.Row() > kCurrentRow ? data.Col() : 0;
    region.m_iGraphType = graph::kGraphStandard;
    region.m_bAutoScale = 0;
    region.m_AxisX.SetMinValue(samples > 0 ? data[0][0] : 0.0);
    region.m_AxisX.SetMaxValue(samples > 0 ? CGraphInfo::ValidDigit(data[0][samples - 1], 2, 1) : 0.0);
    region.m_AxisX.SetLabelText("[sec]");
    double low = 0;
    double high = 0;
    if (samples > 0) {
        low = data.GetMin(kCurrentRow);
        high = data.GetMax(kCurrentRow);
    }
    // The limits are multiples of 5 strictly outside the data: a low of -12 gives -15, and a high
    // of 10, itself a multiple, gives 15. Even a constant current, or an empty record's 0 to 0,
    // therefore gets an axis of nonzero height.
    region.m_AxisY.SetMinValue((std::ceil(low / kCurrentStep) - 1) * kCurrentStep);
    region.m_AxisY.SetMaxValue((std::floor(high / kCurrentStep) + 1) * kCurrentStep);
    region.m_AxisY.SetLabelText("[%]");
    region.m_crGrid = kGridColour;
    CString title;
    title.Format("Current FeedBack ( Test Program %d )", number);
    region.m_Title.SetText(title);

    CGraphData plots;
    plots.MakePlotData(1);
    if (samples > 0) plots.SetDPointArray(0, data.ValPtr(0), data.ValPtr(kCurrentRow), samples);
    LOGPEN pen;
    pen.lopnStyle = PS_SOLID;
    pen.lopnWidth.x = 1;
    pen.lopnColor = kPlotColour;
    plots.SetLogPen(0, pen);
    region.m_GraphData = plots;
}

void CLostmotionTuning::BuildText(CTextInfo& text) const {
    text.Init();
    text.SetLogFontHeight(m_nFontHeight);
    text.SetColor(0);
    // System and axis are stored from 0 and shown from 1.
    text.AddFMT("Target Sys. %d / Axis %d", m_iTargetSystemNum + 1, m_iTargetAxisNum + 1);
    text.AddSTR(" ");
    text.AddFMT("TOF: %d", m_iTOF);
    text.AddFMT("LMC1: %d", m_iLMC1);
    text.AddSTR(" ");
    text.AddSTR("Friction");
    text.AddFMT("+: %-5.2f", m_dPlusFriction);
    text.AddFMT("-: %-5.2f", m_dMinusFriction);
}

void CLostmotionTuning::DrawResult() {
    // This method is public and can be called without CheckParameter, so it tests the graph
    // pointer itself.
    if (m_pDrawGraph == nullptr) return;
    CGraphInfo regions[2];
    regions[0].SetRgnNo(0);
    regions[1].SetRgnNo(1);
    // The title numbers 1 and 2 match the positions of the plus and minus moves in the program
    // list.
    BuildRegion(regions[0], m_mtxPlusData, 1);
    BuildRegion(regions[1], m_mtxMinusData, 2);
    CTextInfo text;
    BuildText(text);
    m_pDrawGraph->SetViewPattern(2, 1);
    m_pDrawGraph->AddGraphInfo(regions[0], 0);
    m_pDrawGraph->AddGraphInfo(regions[1], 1);
    m_pDrawGraph->SetTextInfo(text);
    m_pDrawGraph->DrawGraph();
    m_pDrawGraph->DrawTextData(text);
}

}  // namespace backlash
