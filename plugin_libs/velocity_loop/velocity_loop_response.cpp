// plugin_libs/velocity_loop/velocity_loop_response.cpp
// What every decision of the velocity-loop tuning rests on: the latest
// response (measured only after a change), its features with the crossover
// moved below a deep anti-resonance, the target peak, and the Bode graphs
// and text shown after each measurement.
#include <algorithm>

#include "graph/draw_graph.h"
#include "plugin_framework/kvtif.h"
#include "plugin_libs/freq_response/crossover_search.h"
#include "plugin_libs/freq_response/engine_log.h"
#include "plugin_libs/velocity_loop/result_graphs.h"
#include "plugin_libs/velocity_loop/velocity_loop_tuning.h"

namespace speedgain {
namespace {

using framework::Kvtif;
using freqrsps::kLogError;
using freqrsps::kLogInfo;
using freqrsps::kLogWarning;
using freqrsps::LogCall;
using freqrsps::LogEnd;
using freqrsps::LogResult;
using freqrsps::Utf8;

}  // namespace

// Measures only while m_nChanged is 1. Otherwise it returns 0 and leaves the matrices as they
// were, so the calling step judges the features of the last measurement again. A non-zero status
// from either stage goes straight back to the caller.
int CVelocityLoopTuning::MeasureAndGetFeatures() {
    LogCall(Utf8(u8"周波数応答特性を取得し、周波数応答特性から特徴量を取得"));
    if (m_nChanged != 1) {
        LogResult(kLogWarning, Utf8(u8"前回の周波数応答特性からVGN1、FHz、SSFが変化していません。周波数応答特性の取得を省略します."));
        LogEnd();
        return 0;
    }
    // The product amplitude x VGN1 keeps the injected velocity whatever VGN1 is; the drive needs at least 1.
    const int gain = m_nVgn1 > 0 ? std::max(m_nMsigAmplitude / m_nVgn1, 1) : 1;
    // Cleared before measuring, because MeasureResponse puts it back to 1 on failure. Clearing it
    // afterwards would lose that request for a new measurement. As for the gain, an amplitude of
    // 3000 with VGN1 200 gives 15, while 100 with VGN1 200 divides to 0 and is raised to 1.
    m_nChanged = 0;
    LogResult(kLogInfo, Utf8(u8"印加するM系列信号の振幅を%dに設定します(CFreqRsps)."), gain);
    m_FreqRsps.SetMsigGain(gain);
    int status = MeasureResponse();
    if (status == 0) status = GetResponseFeatures();
    LogEnd();
    return status;
}

// Opens two log levels, one for the step and one for the engine call, and closes both before
// drawing. The graphs are drawn only after a successful measurement, so a failed one leaves the
// display untouched.
int CVelocityLoopTuning::MeasureResponse() {
    LogCall(Utf8(u8"周波数特性を取得"));
    LogCall(Utf8(u8"M系列信号による加振をおこない周波数応答特性を取得します(CFreqRsps)."));
    const int status = m_FreqRsps.MeasureLoopResponse(&m_mOpen, &m_mClosed);
    if (status != 0) {
        // Nothing measured this time: the next step must not reuse the old responses.
        m_nChanged = 1;
        LogResult(kLogError, Utf8(u8"M系列信号による加振をおこない周波数応答特性の取得が失敗しました.(%d)"), status);
    } else {
        LogResult(kLogInfo, Utf8(u8"M系列信号による加振をおこない周波数応答特性の取得が成功しました."));
        LogResult(kLogInfo, Utf8(u8"開ループ周波数応答行列=%d個 閉ループ周波数応答行列=%d個"), m_mOpen.Col(), m_mClosed.Col());
    }
    LogEnd();
    LogEnd();
    if (status == 0) DrawResponse();
    return status;
}

// Fills the five feature matrices from the engine, one column per entry, then adjusts the
// crossovers and phase margins. With graphs on it runs twice per measurement, from WriteResultText
// and from MeasureAndGetFeatures. Both runs ask the engine for the matrices again before anything
// is moved.
int CVelocityLoopTuning::GetResponseFeatures() {
    LogCall(Utf8(u8"周波数特性の特徴量を取得"));
    LogCall(Utf8(u8"周波数特性の特徴量を取得します(CFreqRsps)."));
    const int status =
        m_FreqRsps.GetFeatures(&m_mResonances, &m_mAntiResonances, &m_mGainMargins, &m_mPhaseMargins, &m_mCrossovers);
    // Closes the engine-call level before the status is looked at, so each return path below has
    // just one level left to close.
    LogEnd();
    if (status != 0) {
        LogResult(kLogError, Utf8(u8"周波数特性の特徴量の取得(CFreqRsps)が失敗しました.(%d)"), status);
        LogEnd();
        return status;
    }
    LogResult(kLogInfo, Utf8(u8"共振行列       = %d個"), m_mResonances.Col());
    LogResult(kLogInfo, Utf8(u8"反共振行列     = %d個"), m_mAntiResonances.Col());
    LogResult(kLogInfo, Utf8(u8"ゲイン余裕行列 = %d個"), m_mGainMargins.Col());
    LogResult(kLogInfo, Utf8(u8"位相余裕行列   = %d個"), m_mPhaseMargins.Col());
    LogResult(kLogInfo, Utf8(u8"交差周波数行列 = %d個"), m_mCrossovers.Col());
    if (m_mAntiResonances.Col() == 0) {
        LogResult(kLogWarning, Utf8(u8"反共振が存在しません.最初のゼロクロス点をクロス周波数にします."));
    } else {
        LogCall(Utf8(u8"%d個の反共振点が存在します.反共振ピーク値が閾値を下回る点を検索します."), m_mAntiResonances.Col());
        // Crossovers and phase margins are handed over together because a phase margin is read at
        // a crossover. The tuning steps take column 0 of both through FirstOf, so what this call
        // leaves there decides the margin and bandwidth checks.
        freqrsps::MoveCrossoverBelowAntiResonance(m_mAntiResonances, m_mClosed, m_dAntiResonanceThreshold,
                                                  freqrsps::CrossoverKeep::HighestBelowEach, &m_mCrossovers,
                                                  &m_mPhaseMargins);
        LogEnd();
    }
    LogResult(kLogInfo, Utf8(u8"周波数特性の特徴量の取得が成功しました."));
    LogEnd();
    return 0;
}

// Picks the resonance with the highest gain among those above both floors and returns 1, or
// returns 0 with kNoPeak as the gain. Rows are frequency, gain and height. With floors of 100 Hz
// and 3 dB, {80, 2, 6} is too low in frequency, and of {300, -8, 5} and {700, -5, 4} the second
// wins on gain.
int CVelocityLoopTuning::ExtractTargetPeak(CMatrix* peak) const {
    peak->New(3, 1);
    (*peak)[0][0] = 0.0;
    (*peak)[1][0] = kNoPeak;
    (*peak)[2][0] = 0.0;
    const int n = m_mResonances.Col();
    LogCall(Utf8(u8"共振行列(行列数は%d個)から%dHz以上の領域で波高が%ddB以上の共振の内、共振ピーク値が最も高い共振を抽出"), n,
            static_cast<int>(m_dPeakFrequencyFloor), static_cast<int>(m_dPeakHeightFloor));
    int best = -1;
    for (int i = 0; i < n; ++i) {
        const double f = m_mResonances[0][i], g = m_mResonances[1][i], h = m_mResonances[2][i];
        LogResult(kLogInfo, Utf8(u8"共振行列[%d] = {周波数(=%5.2f)、ゲイン(=%5.2f)、波高(=%5.2f)}"), i, f, g, h);
        // Both floors are strict, so a resonance exactly on one is left out. Testing best < 0
        // first keeps index -1 from being read, and equal gains keep the earlier column.
        if (f > m_dPeakFrequencyFloor && h > m_dPeakHeightFloor && (best < 0 || g > m_mResonances[1][best])) best = i;
    }
    if (best >= 0) {
        for (int r = 0; r < 3; ++r) (*peak)[r][0] = m_mResonances[r][best];
        LogResult(kLogInfo, Utf8(u8"抽出行列 = {周波数(=%5.2f)、ゲイン(=%5.2f)、波高(=%5.2f)}"), (*peak)[0][0], (*peak)[1][0],
                  (*peak)[2][0]);
    } else {
        LogResult(kLogWarning, Utf8(u8"共振ピーク値が存在しませんでした"));
    }
    LogEnd();
    return best >= 0 ? 1 : 0;
}

CGraphInfo CVelocityLoopTuning::DrawGainGraph() const {
    const BodePlot plots[2] = {{&m_mOpen, kOpenLoopColour}, {&m_mClosed, kClosedLoopColour}};
    return MakeBodeGainRegion(m_dBandMin, m_dBandMax, plots, 2);
}

CGraphInfo CVelocityLoopTuning::DrawPhaseGraph() const {
    const BodePlot plots[2] = {{&m_mOpen, kOpenLoopColour}, {&m_mClosed, kClosedLoopColour}};
    return MakeBodePhaseRegion(m_dBandMin, m_dBandMax, plots, 2);
}

// Does nothing unless graphs are switched on and a graph object is set. The gain graph goes to
// view 0 and the phase graph to view 1. Both use the same frequency band.
void CVelocityLoopTuning::DrawResponse() {
    if (m_nShowGraph != 1 || m_pDrawGraph == nullptr) return;
    m_pDrawGraph->ClearGraph();
    m_pDrawGraph->SetViewPattern(2, 1);
    const CGraphInfo gain = DrawGainGraph();
    const CGraphInfo phase = DrawPhaseGraph();
    CTextInfo text;
    WriteResultText(&text);
    m_pDrawGraph->AddGraphInfo(gain, 0);
    m_pDrawGraph->AddGraphInfo(phase, 1);
    m_pDrawGraph->SetTextInfo(text);
    m_pDrawGraph->DrawGraph();
    m_pDrawGraph->DrawTextData(text);
}

void CVelocityLoopTuning::WriteResultText(CTextInfo* text) {
    // Drawing starts inside MeasureResponse, before MeasureAndGetFeatures has extracted anything,
    // so without this call the text would show the features of the previous response.
    GetResponseFeatures();
    text->SetLogFontHeight(ResultFontHeight());
    AddDateLine(*text);
    text->AddSTR(" ");
    text->SetColor(kClosedLoopColour);
    text->AddSTR("Red  : Close Loop Response");
    text->SetColor(kOpenLoopColour);
    text->AddSTR("Blue : Open Loop Response");
    text->AddSTR(" ");
    text->SetColor(RGB(0, 0, 0));
    text->AddFMT("Axis : %s", m_strAxisName.GetString());
    text->AddFMT("VGN1 : %d", m_nVgn1);
    // The mask keeps the low 16 bits, so a negative value still prints as four hex digits: -256
    // becomes FF00.
    text->AddFMT("SSF2 : %04X", m_anDepthParam[0] & 0xFFFF);
    text->AddFMT("FHz1 : %d", m_anFilterHz[0]);
    text->AddFMT("FHz2 : %d", m_anFilterHz[1]);
    text->AddFMT("SSF6 : %04X", m_anDepthParam[1] & 0xFFFF);
    text->AddFMT("FHz4 : %d", m_anFilterHz[2]);
    text->AddFMT("FHz5 : %d", m_anFilterHz[3]);
    int via = 0;
    // VIA is not kept by the tuning, so it is read from the NC for each text. A failed read only
    // changes this line to N/A.
    if (Kvtif().ServoGetParameter(m_nSystem, m_nAxis, "VIA", &via) == 0) {
        text->AddFMT("VIA  : %d", via);
    } else {
        text->AddSTR("VIA  : N/A");
    }
    text->AddSTR(" ");
    if (m_mGainMargins.Col() > 0) {
        text->AddFMT("Gain Margin     : %-5.2fdB", FirstOf(m_mGainMargins));
    } else {
        text->AddSTR("Gain Margin     : N/A");
    }
    // FirstOf gives 0.0 for an empty matrix, so 0.0 stands for no crossover here. The phase margin
    // is then shown as N/A too, even if its matrix has a column.
    const double crossover = FirstOf(m_mCrossovers);
    if (crossover != 0.0 && m_mPhaseMargins.Col() > 0) {
        text->AddFMT("Phase Margin    : %-5.2fdeg", FirstOf(m_mPhaseMargins));
    } else {
        text->AddSTR("Phase Margin    : N/A");
    }
    if (crossover == 0.0) {
        text->AddSTR("Cross Frequency : N/A");
    } else if (m_mCrossovers.Col() > 0) {
        text->AddFMT("Cross Frequency : %5.2fHz", crossover);
    } else {
        text->AddSTR("Corss Frequency : N/A");
    }
    text->AddSTR(" ");
    text->AddSTR("Anti Vib. Peak:");
    for (int k = 0; k < m_mAntiResonances.Col(); ++k) {
        // Adding 0.5 before the cast rounds a positive frequency to the nearest whole number:
        // 249.6 becomes 250.1 and prints as 250.
        text->AddFMT(" %4dHz, %6.2fdB", static_cast<int>(m_mAntiResonances[0][k] + 0.5), m_mAntiResonances[1][k]);
    }
    text->AddSTR(" ");
    text->AddSTR("Vib. Peak:");
    for (int k = 0; k < m_mResonances.Col(); ++k) {
        text->AddFMT(" %4dHz, %6.2fdB, %5.2fdB", static_cast<int>(m_mResonances[0][k] + 0.5), m_mResonances[1][k],
                     m_mResonances[2][k]);
    }
    if (m_nShowWarningDialog == 1) {
        text->AddSTR("Target Peak:");
        CMatrix peak(3, 1);
        // Repeats the selection that TargetPeakGain uses, so the text names the peak the gain
        // steps are judged by. Without a matching peak only the heading appears.
        if (ExtractTargetPeak(&peak)) {
            text->AddFMT(" %4dHz, %6.2fdB, %5.2fdB", static_cast<int>(peak[0][0] + 0.5), peak[1][0], peak[2][0]);
        }
    }
}

}  // namespace speedgain
