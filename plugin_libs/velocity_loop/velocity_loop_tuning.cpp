// plugin_libs/velocity_loop/velocity_loop_tuning.cpp
// The run of the velocity-loop tuning: its settings check, the NC state it
// starts from, the VGN1 changes with their limits, and the gain phases.
#include "plugin_libs/velocity_loop/velocity_loop_tuning.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>

#include "platform/clock.h"
#include "platform/codec.h"
#include "platform/message_box.h"
#include "plugin_framework/kvtif.h"
#include "plugin_libs/freq_response/adjust_info_ary_freq.h"
#include "plugin_libs/freq_response/engine_log.h"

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

constexpr int kMaxVgn1 = 9999;
// Length of both level tables and the bound for m_nTuningLevel when it indexes them and
// m_adResponseBandLimit. A new level needs an entry in each of them.
constexpr int kLevelCount = 8;
constexpr int kMaxDepthAddition = 5;
constexpr double kMaxShallowLimit = 70.0;
// Exclusive end: a table range of 25 is accepted and 26 is refused.
constexpr int kTableRangeEnd = 26;
// Limits must lie above this value, so -1 is accepted; a negative limit means that the response
// band is unlimited.
constexpr double kResponseBandFloor = -2.0;
constexpr int kMinShallowDepth = 2;
constexpr auto kStepPause = std::chrono::milliseconds(500);
constexpr int kPercent = 100;

// Indexed by the tuning level. The order must match kLevelKeys and m_adResponseBandLimit, or
// messages would name the wrong mode.
const char* const kLevelNames[kLevelCount] = {
    Utf8(u8"標準モード1(短縮)"), Utf8(u8"標準モード2(短縮)"), Utf8(u8"標準モード3(短縮)"), Utf8(u8"標準モード1"),
    Utf8(u8"標準モード2"),       Utf8(u8"標準モード3"),       Utf8(u8"高精度モード1"),     Utf8(u8"高精度モード2"),
};
const char* const kLevelKeys[kLevelCount] = {
    "PeripheralAxis1CrossFreq", "PeripheralAxis2CrossFreq", "PeripheralAxis3CrossFreq", "StandardAxis1CrossFreq",
    "StandardAxis2CrossFreq",   "StandardAxis3CrossFreq",   "AccurateAxis1CrossFreq",   "AccurateAxis2CrossFreq",
};

// The values also index kSuccess and kFailure in RunPhase, so reordering them means reordering
// those texts.
enum Phase { kGainIncrease, kGainDecrease, kNotch };

// A key of [SpeedGain] that holds a plain decimal number, else the fallback.
int speedgain_int(const char* key, int fallback) {
    return freqrsps::CFreqIniAccessor().GetIntOr("SpeedGain", key, fallback);
}

// Yes or No to a question from the worker thread.
bool ask(const char* utf8) {
    // The texts are kept in UTF-8 and converted to code page 932 for the narrow message box. The
    // call blocks the tuning until the operator answers.
    return AfxMessageBox(platform::codec::to_cp932(utf8).c_str(), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

}  // namespace

CVelocityLoopTuning::CVelocityLoopTuning() = default;
CVelocityLoopTuning::~CVelocityLoopTuning() = default;

// Returns the top value of the first column, or 0.0 when there is none. Callers cannot tell that
// from a real 0. Since the margin references may not be negative, a missing margin counts as not
// above its reference and ends the increase phase.
double CVelocityLoopTuning::FirstOf(const CMatrix& m) const {
    return m.Col() > 0 && m.ValPtr(0) != nullptr ? m[0][0] : 0.0;
}

// The return value of ExtractTargetPeak can be ignored because without a peak the gain row already
// holds kNoPeak.
double CVelocityLoopTuning::TargetPeakGain() const {
    CMatrix peak(3, 1);
    ExtractTargetPeak(&peak);
    return peak[1][0];
}

// Opens a log level and leaves it open for the rest of the step, so the caller must reach LogEnd
// on every return path.
void CVelocityLoopTuning::LogTrial(int trial) const {
    LogCall(Utf8(u8"%d回目 VGN1=%d FHz1=%d FHz2=%d FHz4=%d FHz5=%d SSF2=%04X SSF6=%04X"), trial, m_nVgn1, m_anFilterHz[0],
            m_anFilterHz[1], m_anFilterHz[2], m_anFilterHz[3], m_anDepthParam[0] & 0xFFFF, m_anDepthParam[1] & 0xFFFF);
}

// Checks the settings, reads the NC state, then tunes in up to two passes. Pass 0, left out in
// short mode, runs the notch and increase phases to prepare the shallow notch. Pass 1 runs notch,
// increase and decrease. The first non-zero result skips all later phases and is returned.
int CVelocityLoopTuning::Run() {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    LogCall(Utf8(u8"速度ループゲイン(%d年%d月%d日%d時%d分%d秒実施)"), t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
            t.tm_min, t.tm_sec);
    m_FreqRsps.SetTarget(m_nSystem, m_nAxis, 0);
    // The settings check must come first: it also loads the margin references, the peak limit and
    // the excitation amplitude that the phases work with.
    int result = CheckIniParameters();
    if (result == 0) result = GetNcParameters();
    if (result != 0) {
        LogEnd();
        return result;
    }
    // Both flags are shared by the phases of both passes through pointers. An atLimit that is
    // still 1 when an increase phase starts ends that phase at its first trial, without a
    // measurement.
    int bandReached = 0, atLimit = 0;
    m_nPass = 0;
    if (m_nShortMode == 1) {
        LogResult(kLogInfo, Utf8(u8"短縮モードです.浅いノッチフィルタ設定をおこないません."));
    } else {
        result = RunPhase(kNotch, &bandReached, &atLimit);
        if (result == 0) result = RunPhase(kGainIncrease, &bandReached, &atLimit);
        if (result == 0) result = SetShallowNotch(atLimit);
    }
    // From here on the increase step also compares the crossover with the response band, which it
    // leaves out in pass 0.
    m_nPass = 1;
    if (result == 0) {
        result = RunPhase(kNotch, &bandReached, &atLimit);
        // With the band already reached, more gain is not wanted, but the decrease phase still
        // runs because the peak and the margins may be outside their limits.
        if (result == 0 && bandReached == 1) {
            LogResult(kLogWarning, Utf8(u8"レベルに応じた応答帯域に達したので、速度ループゲイン増加フェーズはおこないません."));
            result = RunPhase(kGainDecrease, &bandReached, &atLimit);
        } else if (result == 0) {
            result = RunPhase(kGainIncrease, &bandReached, &atLimit);
            if (result == 0) result = RunPhase(kGainDecrease, &bandReached, &atLimit);
        }
    }
    LogEnd();
    return result;
}

// Repeats the step of one phase until it reports done, an upper limit or an error. There is no cap
// on the trials, so each step has to move towards one of these ends.
int CVelocityLoopTuning::RunPhase(int kind, int* bandReached, int* atLimit) {
    switch (kind) {
        case kGainIncrease:
            LogCall(m_nPass == 1 ? Utf8(u8"速度ループゲイン増加フェーズ") : Utf8(u8"(浅いノッチのための)速度ループゲイン増加フェーズ"));
            break;
        case kGainDecrease:
            LogCall(Utf8(u8"速度ループゲイン減少フェーズ"));
            break;
        default:
            LogCall(m_nPass == 1 ? Utf8(u8"ノッチフィルタ調整フェーズ") : Utf8(u8"(浅いノッチのための)ノッチフィルタ調整フェーズ"));
            break;
    }
    int trial = 0, result = 0;
    while (true) {
        ++trial;
        int done = 0;
        if (kind == kGainIncrease) {
            result = GainIncreaseStep(trial, &done, atLimit);
        } else if (kind == kGainDecrease) {
            result = GainDecreaseStep(trial, &done, atLimit);
        } else {
            result = NotchFilterStep(trial, &done, bandReached, atLimit);
        }
        if (result != 0) break;
        // The decrease phase ignores atLimit. An increase phase that stopped at the upper limit
        // leaves it at 1, and honouring it here would end the decrease after one trial with limits
        // possibly still violated.
        const bool finished = kind == kGainDecrease ? done == 1 : (done == 1 || *atLimit == 1);
        if (finished) break;
        // Reached only when another trial follows, so the last step of a phase adds no delay.
        platform::clock::current().sleep_for(kStepPause);
    }
    static const char* const kSuccess[] = {Utf8(u8"速度ループゲイン増加フェーズが%d回の試行で成功しました."),
                                           Utf8(u8"速度ループゲイン減少フェーズが%d回の試行で成功しました."),
                                           Utf8(u8"ノッチフィルタ調整フェーズが%d回の試行で成功しました.")};
    static const char* const kFailure[] = {Utf8(u8"速度ループゲイン増加フェーズが失敗しました.(%d)"),
                                           Utf8(u8"速度ループゲイン減少フェーズが失敗しました.(%d)"),
                                           Utf8(u8"ノッチフィルタ調整フェーズが失敗しました.(%d)")};
    if (result == 0) {
        LogResult(kLogInfo, kSuccess[kind], trial);
    } else {
        // A failed decrease is logged as a warning and other phases as errors, yet the result is
        // returned unchanged and ends the run either way.
        LogResult(kind == kGainDecrease ? kLogWarning : kLogError, kFailure[kind], result);
    }
    LogEnd();
    return result;
}

// Loads VGN1, the filter frequencies and the depth words, stopping at the first failed read or
// value out of range. The members then mirror the NC, which SetVgn1 relies on when it skips a
// write of an equal value.
int CVelocityLoopTuning::GetNcParameters() {
    LogCall(Utf8(u8"NCから必要なパラメータを取得"));
    // Forces the first measurement of the run; with 0 here MeasureAndGetFeatures would skip it and
    // judge a response that was not taken in this run.
    m_nChanged = 1;
    int status = Kvtif().ServoGetParameter(m_nSystem, m_nAxis, "VGN1", &m_nVgn1);
    if (status == 0 && (m_nVgn1 < 1 || m_nVgn1 > kMaxVgn1)) {
        LogResult(kLogError, Utf8(u8"VGN1の値(%d)が1以上9999以下でありません."), m_nVgn1);
        status = kNcValueOutOfRange;
    }
    bool depthRead[2] = {false, false};
    for (int f = 0; f < kFilterCount && status == 0; ++f) {
        const NotchFilter& filter = kNotchFilters[f];
        status = Kvtif().ServoGetParameter(m_nSystem, m_nAxis, filter.pszFrequencyParam, &m_anFilterHz[f]);
        // Leaves before the range check, which would otherwise judge a frequency that could not be
        // read.
        if (status != 0) break;
        if (m_anFilterHz[f] < 0 || m_anFilterHz[f] > kMaxFilterHz) {
            LogResult(kLogError, Utf8(u8"%sの値(%d)が0以上2250以下でありません."), filter.pszDisplayName, m_anFilterHz[f]);
            status = kNcValueOutOfRange;
            break;
        }
        // Two filters share one depth word: f = 0 and 1 use slot 0 (SSF2), f = 2 and 3 use slot 1
        // (SSF6). The word is read once per pair, and DepthFromParameter takes the depth of filter
        // f from it.
        const int slot = f / 2;
        if (!depthRead[slot]) {
            status = Kvtif().ServoGetParameter(m_nSystem, m_nAxis, filter.pszDepthParam, &m_anDepthParam[slot]);
            if (status != 0) break;
            depthRead[slot] = true;
        }
        m_anFilterDepth[f] = DepthFromParameter(f, m_anDepthParam[slot]);
    }
    LogEnd();
    return status;
}

// Gives the crossover limit for the tuning level. A level outside the table yields -1.0, which
// GainIncreaseStep treats like any negative limit: no upper bound on the band.
double CVelocityLoopTuning::GetResponseBand() {
    LogCall(Utf8(u8"調整レベルに応じた応答帯域を設定"));
    LogResult(kLogInfo, Utf8(u8"調整レベル=%d"), m_nTuningLevel);
    double band = -1.0;
    if (m_nTuningLevel >= 0 && m_nTuningLevel < kLevelCount) {
        band = m_adResponseBandLimit[m_nTuningLevel];
        LogResult(kLogInfo, Utf8(u8"調整レベルが%d(=%s)の場合、応答帯域上限値は%5.2f%sとなります."), m_nTuningLevel,
                  kLevelNames[m_nTuningLevel], band, band >= 0.0 ? "" : Utf8(u8"(0未満の場合は上限無し)"));
    }
    LogEnd();
    return band;
}

// Goes on after a bad setting, so that one run can log several of them, and returns
// kVelocitySettingsFailed if errors is not 0 at the end. It is more than a check: it also stores
// settings in members and passes the smallest accepted amplitude to the engine.
int CVelocityLoopTuning::CheckIniParameters() {
    LogCall(Utf8(u8"調整前のパラメータ(KVT.ini)の確認"));
    const freqrsps::CFreqIniAccessor ini;
    int errors = CountDisplaySettingErrors();
    // The text goes through a %s format, so a percent sign in a message cannot be taken for a
    // format directive.
    const auto error = [&errors](const char* text) {
        LogResult(kLogError, "%s", text);
        ++errors;
    };
    int serial = 0;
    // The per-axis keys use the serial axis number, not the system and axis pair: serial axis 3 is
    // looked up as Axis3.
    Kvtif().ConvertSystemAxisToSerialAxis(m_nSystem, m_nAxis, &serial);
    CString axisKey;
    axisKey.Format("Axis%d", serial);

    if (!ini.GetDouble("SpeedGain", "GainMarginReference", m_dGainMarginRef)) {
        error(Utf8(u8"GainMarginReference(ゲイン余裕の下限値)がKVT.iniに存在しません."));
    } else if (m_dGainMarginRef < 0.0) {
        error(Utf8(u8"→0以上でなければいけません."));
    }
    if (!ini.GetDouble("SpeedGain", "PhaseMarginReference", m_dPhaseMarginRef)) {
        error(Utf8(u8"PhaseMarginReference(位相余裕の下限値)がKVT.iniに存在しません."));
    } else if (m_dPhaseMarginRef < 0.0) {
        error(Utf8(u8"→以上でなければいけません."));
    }
    if (!ini.GetDouble("SpeedGain", "PeakLimit", m_dPeakLimit)) {
        error(Utf8(u8"PeakLimit(共振ピークの上限値)がKVT.iniに存在しません."));
    } else if (m_dPeakLimit > 0.0) {
        error(Utf8(u8"→0以下でなければいけません."));
    }
    // A rate of zero or less would cancel or reverse the distances in StepSize. Writing the test
    // as a negated comparison also rejects NaN.
    if (!(m_dIncreaseRate > 0.0)) error(Utf8(u8"→0より大きくなければいけません."));
    // The offsets must be positive because StepSize can truncate to 0; the offset is then the only
    // thing that still moves VGN1.
    if (m_nIncreaseOffset <= 0) error(Utf8(u8"→0より大きくなければいけません."));
    if (m_nDecreaseOffset <= 0) error(Utf8(u8"→0より大きくなければいけません."));
    LogResult(kLogInfo, "NochBandNum=%d", static_cast<int>(m_aOverlapBands.size()));
    for (int i = 0; i < 2; ++i) {
        if (m_anBandDepthAddition[i] < -kMaxDepthAddition || m_anBandDepthAddition[i] > kMaxDepthAddition) {
            LogResult(kLogError, Utf8(u8"各周波数帯域で加減算する深さ:NochDepthState%d(=%d)は%d以上%d以下でなければなりません."), i,
                      m_anBandDepthAddition[i], -kMaxDepthAddition, kMaxDepthAddition);
        }
    }
    if (m_dShallowLimit > kMaxShallowLimit) {
        LogResult(kLogError, Utf8(u8"浅いノッチフィルタ周波数の限界値:ShallowNochFilterLimit(=%5.2f)は%d以下でなければいけません."),
                  m_dShallowLimit, static_cast<int>(kMaxShallowLimit));
        ++errors;
    }
    // Equal values are refused as well: the minimum has to lie strictly above the limit.
    if (!(m_dShallowMin > m_dShallowLimit)) error("ShallowNochFilterMin > ShallowNochFilterLimit");
    if (m_nTableRange < 0 || m_nTableRange >= kTableRangeEnd) {
        LogResult(kLogError, Utf8(u8"ノッチフィルタ設定テーブルの有効範囲:NochFilterTableRange(=%d)は0以上%d未満でなければいけません."),
                  m_nTableRange, kTableRangeEnd);
        ++errors;
    }
    if (!(m_dFrequencyCoefficient > 0.0)) {
        LogResult(kLogError, Utf8(u8"ノッチフィルタ設定判定係数:NochDecideFreqCoe(=%5.2f)は0より大きくなければいけません."),
                  m_dFrequencyCoefficient);
        ++errors;
    }
    for (int level = 0; level < kLevelCount; ++level) {
        if (!(m_adResponseBandLimit[level] > kResponseBandFloor)) {
            LogResult(kLogError, Utf8(u8"%sの応答帯域の限界値:%s(=%5.2f)は%dより大きくなければいけません."), kLevelNames[level],
                      kLevelKeys[level], m_adResponseBandLimit[level], static_cast<int>(kResponseBandFloor));
        }
    }
    if (!(m_dBandMin > 0.0)) {
        LogResult(kLogError, "FrequencyBandMin(=%5.2f) <= 0", m_dBandMin);
        ++errors;
    }
    if (!(m_dBandMax > 0.0)) {
        LogResult(kLogError, "FrequencyBandMax(=%5.2f) <= 0", m_dBandMax);
        ++errors;
    }
    if (!(m_dBandMin < m_dBandMax)) {
        LogResult(kLogError, "FrequencyBandMin(=%5.2f) >= FrequencyBandMax(=%5.2f)", m_dBandMin, m_dBandMax);
        ++errors;
    }
    // Written by the amplitude search as MSignalAmplitude: profile sections match without regard to case.
    if (!ini.GetInt("MsignalAmplitude", axisKey, m_nMsigAmplitude)) {
        error(Utf8(u8"MsignalAmplitude(周波数特性を測定する際に印可する振動の振幅を計算するための定数)がKVT.iniに存在しません."));
    }
    if (m_nDepthStep < -kMaxDepthAddition || m_nDepthStep > kMaxDepthAddition) {
        LogResult(kLogError, Utf8(u8"NochDepthState(=%d)は%d以上%d以下でなければなりません."), m_nDepthStep, -kMaxDepthAddition,
                  kMaxDepthAddition);
    }
    if (m_nShallowDepth < kMinShallowDepth || m_nShallowDepth > kDepthCount - 1) {
        LogResult(kLogError, Utf8(u8"浅いノッチフィルタの深さ:Depth(=%d)は%d以上%d以下でなければなりません."), m_nShallowDepth,
                  kMinShallowDepth, kDepthCount - 1);
        ++errors;
    }
    LogResult(kLogInfo, m_nShortMode == 1 ? Utf8(u8"短縮モード=はい") : Utf8(u8"短縮モード=いいえ"));
    m_dResponseBand = GetResponseBand();
    double speedPP = 0.0, border = 0.0;
    // Both lookups are made before either is judged, so that a missing first value does not hide a
    // missing second one.
    const bool hasPP = ini.GetDouble("VelocityFB_PP", axisKey, speedPP) != 0;
    const bool hasBorder = ini.GetDouble("MsigGain", "BorderValue", border) != 0;
    // Both come from the amplitude search of the same run: say which one is missing.
    if (!hasPP) error(Utf8(u8"VelocityFB_PP(速度FBの振幅)がKVT.iniに存在しません."));
    if (!hasBorder) error(Utf8(u8"BorderValue(加振データの最小振幅の判定値)がKVT.iniに存在しません."));
    if (hasPP && hasBorder) {
        LogResult(kLogInfo, Utf8(u8"加振データの最小振幅許容値を%f(=%f * %f)に設定します."), speedPP * border, speedPP, border);
        // The threshold is a share of the measured speed amplitude: 0.8 with a border value of
        // 0.05 gives 0.04. It is set only when both factors were found.
        m_FreqRsps.SetMinAmplitude(speedPP * border);
    }
    LogResult(errors == 0 ? kLogInfo : kLogError, errors == 0 ? Utf8(u8"確認OKでした.") : Utf8(u8"確認NGでした."));
    LogEnd();
    return errors == 0 ? 0 : kVelocitySettingsFailed;
}

// Combines fixed bounds with percentages of m_nBaseVgn1 and takes the narrower on each side. With
// the fallback values a base of 200 gives max(10, 60) = 60 and min(600, 1200) = 600, while a base
// of 25 gives max(10, 7) = 10 and min(600, 150) = 150. The integer division drops the fraction.
void CVelocityLoopTuning::GetVgn1Limits(int* lower, int* upper) const {
    const int minimum = speedgain_int("VELOCITYLOOPTUNING_VGN1_MIN", 10);
    const int minimumShare = speedgain_int("VELOCITYLOOPTUNING_VGN1_MIN%", 30);
    const int maximum = speedgain_int("VELOCITYLOOPTUNING_VGN1_MAX", 600);
    const int maximumShare = speedgain_int("VELOCITYLOOPTUNING_VGN1_MAX%", 600);
    *lower = std::max(minimum, m_nBaseVgn1 * minimumShare / kPercent);
    *upper = std::min(maximum, m_nBaseVgn1 * maximumShare / kPercent);
}

// m_nVgn1 and m_nChanged are updated only after the NC has accepted the value, so a failed write
// leaves the old gain on record. An equal value is not written and does not raise m_nChanged, so
// by itself it causes no new measurement.
int CVelocityLoopTuning::SetVgn1(int value) {
    LogCall(Utf8(u8"VGN1に%dを設定"), value);
    int status = 0;
    if (value == m_nVgn1) {
        LogResult(kLogInfo, Utf8(u8"前回の設定値と同じです.設定を省略します."));
    } else {
        status = Kvtif().ServoSetParameter(m_nSystem, m_nAxis, "VGN1", value);
        if (status == 0) {
            LogResult(kLogInfo, Utf8(u8"%dから%dに変更しました."), m_nVgn1, value);
            m_nVgn1 = value;
            m_nChanged = 1;
        }
    }
    LogEnd();
    return status;
}

// Applies a wanted gain within the limits, where a value equal to a limit still counts as inside.
// Outside them the operator chooses between the limit value and giving up. Giving up returns
// kTooHigh or kTooLow, which ends the phase and the run.
int CVelocityLoopTuning::ChangeVgn1(int value, int* done, int* atLimit) {
    LogCall(Utf8(u8"VGN1を%dに変更"), value);
    int lower = 0, upper = 0;
    GetVgn1Limits(&lower, &upper);
    int status = 0;
    if (value > upper) {
        LogResult(kLogWarning, Utf8(u8"VGN1(=%d)が上限値(=%d)に達しました."), value, upper);
        if (ask(Utf8(u8"VGN1が上限値に達しました。\nVGN1を上限値に設定して調整を続けますか?"))) {
            status = SetVgn1(upper);
            // The flags are raised only if the write worked. With an upper limit of 600, a wanted
            // 640 is set as 600, and atLimit then keeps later increase steps from trying again.
            if (status == 0) *done = *atLimit = 1;
        } else {
            LogResult(kLogError, Utf8(u8"VGN1が限界値に達し、かつユーザーの要求により終了しました.(TUNING_PARAMETER_TOO_HIGH)"));
            status = kTooHigh;
        }
    } else if (value < lower) {
        LogResult(kLogWarning, Utf8(u8"VGN1(=%d)が下限値(=%d)に達しました."), value, lower);
        if (ask(Utf8(u8"VGN1が下限値に達しました。\nVGN1を下限値に設定して調整を続けますか?"))) {
            status = SetVgn1(lower);
            // Ends the phase even if a limit is still violated, since the gain may go no lower.
            // atLimit is left alone because it stands for the upper limit only.
            if (status == 0) *done = 1;
        } else {
            LogResult(kLogError, Utf8(u8"VGN1が限界値に達し、かつユーザーの要求により終了しました.(TUNING_PARAMETER_TOO_LOW)"));
            status = kTooLow;
        }
    } else {
        LogResult(kLogInfo, Utf8(u8"範囲OK(下限値(=%d) < VGN1(=%d) < 上限値(=%d))なのでNCに設定できます."), lower, value, upper);
        status = SetVgn1(value);
    }
    LogEnd();
    return status;
}

// Scales the distance to each of the three limits and returns the smallest, so the tightest limit
// sets the pace. With rate 2, gain margin 12 against 10 gives 4, phase margin 50 against 45 gives
// 10, and peak -4.5 against -3 gives 3, so the step is 3. A limit already passed makes the result
// negative, or 0 after truncation.
int CVelocityLoopTuning::StepSize(double peak, double gm, double pm) const {
    const int a = static_cast<int>(m_dIncreaseRate * (gm - m_dGainMarginRef));
    const int b = static_cast<int>(m_dIncreaseRate * (pm - m_dPhaseMarginRef));
    const int c = static_cast<int>(m_dIncreaseRate * (m_dPeakLimit - peak));
    return std::min({a, b, c});
}

// Measures, checks peak and margins, then changes VGN1 even when a check has ended the phase. That
// last value is not measured in this phase; in pass 1 the decrease phase measures it and takes
// back what was too much.
int CVelocityLoopTuning::GainIncreaseStep(int trial, int* done, int* atLimit) {
    LogTrial(trial);
    int status = 0;
    // done is not touched here; RunPhase stops because atLimit is 1.
    if (*atLimit == 1) {
        LogResult(kLogWarning, Utf8(u8"設定したVGN1が上限値に達しています(=%d). 速度ループゲイン増加フェーズをおこないません."),
                  m_nVgn1);
        LogEnd();
        return 0;
    }
    *done = 0;
    status = MeasureAndGetFeatures();
    if (status != 0) {
        LogEnd();
        return status;
    }
    const double peak = TargetPeakGain();
    const double gm = FirstOf(m_mGainMargins), pm = FirstOf(m_mPhaseMargins);
    // The whole-number copies are for the log only; the comparisons use the exact settings. A
    // limit of -2.5 is logged as -2.
    const int limit = static_cast<int>(m_dPeakLimit);
    // Each check that passes is logged before the next is made, so the log shows how far the step got.
    const int gainRef = static_cast<int>(m_dGainMarginRef), phaseRef = static_cast<int>(m_dPhaseMarginRef);
    // Reaching a limit exactly already ends the increase, whereas the decrease step accepts the
    // same value. A peak equal to m_dPeakLimit therefore stops the one phase without making the
    // other lower the gain.
    if (peak >= m_dPeakLimit) {
        LogResult(kLogWarning, Utf8(u8"共振ピーク(=%5.2f)が上限値(=%d)以上です. ゲイン増加フェーズは終了です."), peak, limit);
        *done = 1;
    } else {
        LogResult(kLogInfo, Utf8(u8"共振ピーク(=%5.2f)が上限値(=%d)未満です."), peak, limit);
        if (gm <= m_dGainMarginRef) {
            LogResult(kLogWarning, Utf8(u8"ゲイン余裕(=%5.2f)が下限値(=%d)未満です. ゲイン増加フェーズは終了です."), gm,
                      gainRef);
            *done = 1;
        } else {
            LogResult(kLogInfo, Utf8(u8"ゲイン余裕(=%5.2f)が下限値(=%d)以上です."), gm, gainRef);
            if (pm <= m_dPhaseMarginRef) {
                LogResult(kLogWarning, Utf8(u8"位相余裕(=%5.2f)が下限値(=%d)未満です. ゲイン増加フェーズは終了です."),
                          pm, phaseRef);
                *done = 1;
            } else {
                LogResult(kLogInfo, Utf8(u8"位相余裕(=%5.2f)が下限値(=%d)以上です."), pm, phaseRef);
            }
        }
    }
    // The band check can only add a reason to stop; it never resets a done that the peak or a
    // margin has set.
    if (m_nPass == 1) {
        const double crossover = FirstOf(m_mCrossovers);
        if (m_dResponseBand < 0.0) {
            LogResult(kLogInfo, Utf8(u8"応答帯域が無制限なので、ゲイン増加フェーズ続行です."));
        } else if (crossover >= m_dResponseBand) {
            LogResult(kLogWarning, Utf8(u8"交差周波数(=%5.2f)が応答帯域(=%5.2f)を越えています. ゲイン増加フェーズは終了です."),
                      crossover, m_dResponseBand);
            *done = 1;
        } else {
            LogResult(kLogInfo, Utf8(u8"交差周波数(=%5.2f)が応答帯域(=%5.2f)を越えていません."), crossover, m_dResponseBand);
        }
    }
    // The step is made in every case; a done phase ends after it.
    status = ChangeVgn1(m_nVgn1 + StepSize(peak, gm, pm) + m_nIncreaseOffset, done, atLimit);
    LogEnd();
    return status;
}

// Measures first and changes VGN1 only if a limit is violated, so a phase that ends with all
// limits met keeps the gain it has just judged. All three checks are made each time, which puts
// every violation in the log.
int CVelocityLoopTuning::GainDecreaseStep(int trial, int* done, int* atLimit) {
    LogTrial(trial);
    *done = 0;
    int status = MeasureAndGetFeatures();
    if (status != 0) {
        LogEnd();
        return status;
    }
    const double peak = TargetPeakGain();
    const double gm = FirstOf(m_mGainMargins), pm = FirstOf(m_mPhaseMargins);
    bool violated = false;
    if (peak > m_dPeakLimit) {
        LogResult(kLogInfo, Utf8(u8"共振ピーク(=%5.2f)が上限値(=%d)以上です. 減少フェーズを続行できます."), peak,
                  static_cast<int>(m_dPeakLimit));
        violated = true;
    } else {
        LogResult(kLogInfo, Utf8(u8"共振ピーク(=%5.2f)が上限値(=%d)未満です. "), peak, static_cast<int>(m_dPeakLimit));
    }
    if (pm < m_dPhaseMarginRef) {
        LogResult(kLogInfo, Utf8(u8"位相余裕(=%5.2f)が下限値(=%d)未満です. 減少フェーズを続行できます."), pm,
                  static_cast<int>(m_dPhaseMarginRef));
        violated = true;
    } else {
        LogResult(kLogInfo, Utf8(u8"位相余裕(=%5.2f)が下限値(=%d)以上です."), pm, static_cast<int>(m_dPhaseMarginRef));
    }
    if (gm < m_dGainMarginRef) {
        LogResult(kLogInfo, Utf8(u8"ゲイン余裕(=%5.2f)が下限値(=%d)未満です. 減少フェーズを続行できます."), gm,
                  static_cast<int>(m_dGainMarginRef));
        violated = true;
    } else {
        LogResult(kLogInfo, Utf8(u8"ゲイン余裕(=%5.2f)が下限値(=%d)以上です."), gm, static_cast<int>(m_dGainMarginRef));
    }
    if (!violated) {
        LogResult(kLogInfo, Utf8(u8"共振ピーク、位相余裕、ゲイン余裕が限界値におさまりました."));
        *done = 1;
    } else {
        // A violated limit makes StepSize zero or negative, and the positive offset then
        // guarantees a lower gain. With rate 2, VGN1 300 and offset 5, a gain margin of 9.8
        // against 10 gives -0.4, cut to 0, so the next value is 295. Repeated steps thus end at
        // the lower limit at the latest.
        status = ChangeVgn1(m_nVgn1 + StepSize(peak, gm, pm) - m_nDecreaseOffset, done, atLimit);
    }
    LogEnd();
    return status;
}

}  // namespace speedgain
