// plugin_libs/bode_measurement/bode_scan.cpp
#include "plugin_libs/bode_measurement/bode_scan.h"

#include <ctime>

#include "plugin_framework/kvtif.h"
#include "plugin_libs/freq_response/crossover_search.h"
#include "plugin_libs/freq_response/engine_log.h"
#include "plugin_libs/freq_response/tandem.h"
#include "plugin_libs/velocity_loop/result_graphs.h"

namespace bodescan {
namespace {

using framework::Kvtif;
using freqrsps::kLogError;
using freqrsps::kLogInfo;
using freqrsps::kLogWarning;
using freqrsps::LogCall;
using freqrsps::LogEnd;
using freqrsps::LogResult;
using freqrsps::Utf8;

using speedgain::kClosedLoopColour;
using speedgain::kOpenLoopColour;

// Measures the open- and closed-loop frequency response of one axis, derives its resonances,
// margins and crossover, and shows them as Bode graphs with a text. Run drives it: settings check,
// servo parameters, measurement, then GetResponseFeatures and, if asked for, DrawResult. The steps
// share their results through the members, so features need a measured response and the text needs
// the features. Every LogCall is paired with a LogEnd on each way out, early returns included.
constexpr COLORREF kTextColour = RGB(0, 0, 0);
constexpr int kLow16Bits = 0xFFFF;

// An empty matrix reads as 0.0, which WriteResultText takes as "no crossover".
double first_of(const CMatrix& m) { return m.Row() > 0 && m.Col() > 0 ? m[0][0] : 0.0; }
bool has_values(const CMatrix& m) { return m.Row() > 0 && m.Col() > 0; }

}  // namespace

CBodeScan::CBodeScan() = default;
CBodeScan::~CBodeScan() = default;

// A gain of 0 passes, a negative one does not. The graph and display value matter only when a
// graph is to be shown.
int CBodeScan::CheckSetting() const {
    if (m_nMasterGain < 0) return 0;
    if (m_nShowGraph == 1 && (m_pDrawGraph == nullptr || m_nDisplayValue <= 0)) return 0;
    return 1;
}

void CBodeScan::ParameterAxis(int* system, int* axis) const {
    *system = m_nSystem;
    *axis = m_nAxis;
    // The outputs already hold the measured axis, so without the slave flag, after a failed
    // conversion or with no partner found, that axis's parameters are shown.
    if (m_nSlaveData != 1) return;
    // The measurement targets the master; the user chose its partner. The
    // partner's number is a serial one and may lie in another part system.
    int serial = 0;
    // The partner search takes a serial number, while the members hold system and axis, hence the
    // conversion first.
    if (Kvtif().ConvertSystemAxisToSerialAxis(m_nSystem, m_nAxis, &serial) != 0) return;
    int partnerSystem = 0, partnerAxis = 0;
    if (freqrsps::FindTandemPartner(serial, &partnerSystem, &partnerAxis) > 0) {
        *system = partnerSystem;
        *axis = partnerAxis;
    }
}

void CBodeScan::ReadServoParameters() {
    int system = 0, axis = 0;
    ParameterAxis(&system, &axis);
    LogResult(kLogInfo, Utf8(u8"NCから必要なパラメータを取得"));
    // A parameter the drive does not have keeps its last value: the text only shows it.
    struct Read {
        const char* name;
        int* value;
    };
    // Pairs each parameter name with the member that receives it; a further parameter needs a row
    // here and a line in WriteResultText.
    const Read reads[] = {{"VGN1", &m_nVgn1}, {"SSF2", &m_nSsf2}, {"FHz1", &m_nFhz1}, {"FHz2", &m_nFhz2},
                          {"SSF6", &m_nSsf6}, {"FHz4", &m_nFhz4}, {"FHz5", &m_nFhz5}, {"VIA", &m_nVia}};
    for (const Read& r : reads) {
        // Read into a local, so that a failed call cannot disturb the member.
        int value = 0;
        if (Kvtif().ServoGetParameter(system, axis, r.name, &value) == 0) *r.value = value;
    }
}

int CBodeScan::Run() {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    LogCall(Utf8(u8"BodeScan(%d年%d月%d日%d時%d分%d秒実施)"), t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
            t.tm_min, t.tm_sec);
    // Set before the settings check, so the engine has its target even when the run is refused.
    m_FreqRsps.SetTarget(m_nSystem, m_nAxis, m_nSlaveData);
    if (CheckSetting() != 1) {
        LogEnd();
        return freqrsps::kInvalidSetting;
    }
    ReadServoParameters();
    m_FreqRsps.SetMsigGain(m_nMasterGain);
    // The slave's gain is handed over only when both axes of the tandem are excited; otherwise the
    // engine keeps what it has.
    if (m_nTandemExcitation == 1) m_FreqRsps.SetSlaveMsigGain(m_nSlaveGain);
    int result = m_FreqRsps.MeasureLoopResponse(&m_mOpen, &m_mClosed);
    // Features are derived only from a successful measurement; a failed one returns the engine's
    // code and draws nothing.
    if (result == 0) {
        result = GetResponseFeatures();
        // Drawn even when the features failed, since the curves themselves were measured; Run
        // still returns the failure code.
        if (m_nShowGraph == 1) DrawResult();
    }
    LogEnd();
    return result;
}

int CBodeScan::GetResponseFeatures() {
    LogCall(Utf8(u8"周波数特性の特徴量を取得"));
    LogResult(kLogInfo, Utf8(u8"周波数特性の特徴量を取得します(CFreqRsps)."));
    // In the matrices a column is one feature, so Col() is the number found. Row 0 of the
    // resonances and anti-resonances holds the frequency, row 1 a level in dB.
    const int status =
        m_FreqRsps.GetFeatures(&m_mResonances, &m_mAntiResonances, &m_mGainMargins, &m_mPhaseMargins, &m_mCrossovers);
    if (status != 0) {
        LogResult(kLogError, Utf8(u8"周波数特性の特徴量の取得(CFreqRsps)が失敗しました.(%d)"), status);
        LogEnd();
        return status;
    }
    LogResult(kLogInfo, Utf8(u8"周波数特性の特徴量の取得(CFreqRsps)が成功しました."));
    LogResult(kLogInfo, Utf8(u8"共振行列       = %d個"), m_mResonances.Col());
    LogResult(kLogInfo, Utf8(u8"反共振行列     = %d個"), m_mAntiResonances.Col());
    LogResult(kLogInfo, Utf8(u8"ゲイン余裕行列 = %d個"), m_mGainMargins.Col());
    LogResult(kLogInfo, Utf8(u8"位相余裕行列   = %d個"), m_mPhaseMargins.Col());
    LogResult(kLogInfo, Utf8(u8"交差周波数行列 = %d個"), m_mCrossovers.Col());
    // Without anti-resonances there is nothing to move the crossover below, so the engine's
    // crossovers and margins stay as delivered.
    if (m_mAntiResonances.Col() == 0) {
        LogResult(kLogWarning, Utf8(u8"反共振が存在しません.最初のゼロクロス点をクロス周波数にします."));
    } else {
        LogResult(kLogInfo, Utf8(u8"%d個の反共振点が存在します.反共振ピーク値が閾値を下回る点を検索します."),
                  m_mAntiResonances.Col());
        // Crossovers and phase margins are handed over together, because the text shows the first
        // of each as a pair. The closed-loop response must still be that of the same measurement.
        freqrsps::MoveCrossoverBelowAntiResonance(m_mAntiResonances, m_mClosed, m_dPeakThreshold,
                                                  freqrsps::CrossoverKeep::HighestSoFar, &m_mCrossovers,
                                                  &m_mPhaseMargins);
    }
    LogResult(kLogInfo, Utf8(u8"周波数特性の特徴量の取得が成功しました."));
    LogEnd();
    return 0;
}

void CBodeScan::DrawResult() {
    // CheckSetting makes the same test, but this method is public and can be called without Run.
    if (m_pDrawGraph == nullptr) return;
    CTextInfo text;
    // The text is filled first, as ShowBodeGraphs takes it along with the curves.
    WriteResultText(text);
    const speedgain::BodePlot plots[2] = {{&m_mOpen, kOpenLoopColour}, {&m_mClosed, kClosedLoopColour}};
    speedgain::ShowBodeGraphs(*m_pDrawGraph, m_dBandMin, m_dBandMax, plots, 2, text);
}

void CBodeScan::WriteResultText(CTextInfo& text) {
    text.SetLogFontHeight(speedgain::ResultFontHeight());
    speedgain::AddDateLine(text);
    text.AddSTR(" ");
    // The legend names its colours in words, so a change of either colour constant needs a change
    // of its words too.
    text.SetColor(kClosedLoopColour);
    text.AddSTR("Red:Closed Loop");
    text.SetColor(kOpenLoopColour);
    text.AddSTR("Blue:Open Loop");
    text.AddSTR(" ");
    text.SetColor(kTextColour);
    text.AddFMT("Axis : %s", m_strAxisName.GetString());
    // Keeps the low 16 bits for the four-digit hex below: -1 would otherwise print as FFFFFFFF
    // instead of FFFF. The members themselves are changed; masking them again on a later call
    // alters nothing.
    m_nSsf2 &= kLow16Bits;
    m_nSsf6 &= kLow16Bits;
    text.AddFMT("VGN1 : %d", m_nVgn1);
    text.AddFMT("SSF2 : %04X", m_nSsf2);
    text.AddFMT("FHz1 : %d", m_nFhz1);
    text.AddFMT("FHz2 : %d", m_nFhz2);
    text.AddFMT("SSF6 : %04X", m_nSsf6);
    text.AddFMT("FHz4 : %d", m_nFhz4);
    text.AddFMT("FHz5 : %d", m_nFhz5);
    text.AddFMT("VIA  : %d", m_nVia);
    text.AddSTR(" ");
    if (has_values(m_mGainMargins)) {
        text.AddFMT("Gain Margin     : %-5.2fdB", m_mGainMargins[0][0]);
    } else {
        text.AddSTR("Gain Margin     : N/A");
    }
    const double crossover = first_of(m_mCrossovers);
    // A phase margin has meaning only at a crossover, so it shows N/A without one even if the
    // matrix holds a value.
    if (crossover != 0.0 && has_values(m_mPhaseMargins)) {
        text.AddFMT("Phase Margin    : %-5.2fdeg", m_mPhaseMargins[0][0]);
    } else {
        text.AddSTR("Phase Margin    : N/A");
    }
    if (crossover == 0.0) {
        text.AddSTR("Cross Frequency : N/A");
    } else {
        text.AddFMT("Cross Frequency : %5.2fHz", crossover);
    }
    text.AddSTR(" ");
    text.AddSTR("Anti Vib. Peaks :");
    for (int k = 0; k < m_mAntiResonances.Col(); ++k) {
        // Adding 0.5 before the cast rounds to the nearest hertz: 249.6 shows as 250. With no
        // anti-resonances only the heading appears.
        text.AddFMT(" %4dHz, %6.2fdB", static_cast<int>(m_mAntiResonances[0][k] + 0.5), m_mAntiResonances[1][k]);
    }
    text.AddSTR(" ");
    text.AddSTR("Vib. Peaks :");
    for (int k = 0; k < m_mResonances.Col(); ++k) {
        // Resonances carry a third row, also shown in dB, so their matrix must have three rows.
        text.AddFMT(" %4dHz, %6.2fdB, %5.2fdB", static_cast<int>(m_mResonances[0][k] + 0.5), m_mResonances[1][k],
                    m_mResonances[2][k]);
    }
}

}  // namespace bodescan
