// plugin_libs/velocity_loop/msig_gain_tuning.cpp
#include "plugin_libs/velocity_loop/msig_gain_tuning.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "graph/draw_graph.h"
#include "graph/view_pattern.h"
#include "platform/clock.h"
#include "plugin_framework/kvtif.h"
#include "plugin_libs/freq_response/adjust_info_ary_freq.h"
#include "plugin_libs/freq_response/conv_msig_gain_unit.h"
#include "plugin_libs/freq_response/engine_log.h"
#include "plugin_libs/freq_response/tandem.h"
#include "plugin_libs/velocity_loop/result_graphs.h"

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

// The KVT.ini section from which GetMsigInt and GetMsigDouble read.
constexpr char kSection[] = "MsigGain";
// Used both as the number of excitation points and as the number of samples expected back;
// ExciteAndAcquire rejects any other count.
constexpr int kPoints = 2048;
// An M-sequence from 11 register stages repeats after 2^11 - 1 = 2047 steps, so 2048 points at
// equal generation and sampling periods cover one whole period.
constexpr int kRegNum = 11;
// Must not be 0: a shift register that starts with all zeros stays there and produces no signal.
constexpr int kInitialRegState = 1;
constexpr int kSpeedInjection = 1;
// The order fixes the order of the buffers in ExciteAndAcquire: the first signal ends up in
// kSpeedRow, the second in kCurrentRow.
constexpr int kSampledAddresses[2] = {16, 0};  // speed feedback, current feedback
constexpr int kIntType = 2;
constexpr int kDoubleType = 5;
constexpr auto kPollInterval = std::chrono::milliseconds(500);
// A return status of SamplingGetStatus, unlike the states below, which the same call delivers
// through its argument. StartAndPoll reports it as an emergency stop.
constexpr int kStatusNcBusy = -4;
constexpr int kStateBusy = 1, kStateDone = 0, kStateAbnormal = 5, kStateTransferError = -2;
// Counted over one whole StartAndPoll call, restarts included; the fourth transfer error gives up.
constexpr int kTransferErrorsTolerated = 3;
// After the one tolerated abnormal end, an excitation is started again at most this often.
constexpr int kMaxRestarts = 3;
// Upper limit for both counts read from KVT.ini, the trials and the small feedback results in a
// row.
constexpr int kMaxCount = 50;
// Range accepted for both the current feedback coefficient and the resonance threshold.
constexpr double kMinCoefficient = 0.001, kMaxCoefficient = 2.0;
// Rows of m_mSamples; row 0 holds the time.
constexpr int kSpeedRow = 1, kCurrentRow = 2;

// Opens a call line and leaves it open, so the caller has to close it, as Run does with runEnd.
// The format must take six integers, from the year to the second.
void log_date_call(const char* format) {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    LogCall(format, t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
}

// Closes the call line opened before it on every way out of its scope.
class CallEndOnExit {
public:
    CallEndOnExit() = default;
    ~CallEndOnExit() { LogEnd(); }
    // A copy would close the same call line a second time and upset the nesting of the log.
    CallEndOnExit(const CallEndOnExit&) = delete;
    CallEndOnExit& operator=(const CallEndOnExit&) = delete;
};

// An integer answer read into a buffer with room for a double.
int as_int(const double& buffer) {
    int value = 0;
    std::memcpy(&value, &buffer, sizeof value);
    return value;
}

}  // namespace

CMSigGainTuning::CMSigGainTuning() = default;
CMSigGainTuning::~CMSigGainTuning() = default;

// Zero means that the key was not read, as CheckIniParameters uses it. The Kvtif calls in this
// class work the other way round, with 0 for success.
int CMSigGainTuning::GetMsigInt(const char* key, int& value) const {
    return freqrsps::CFreqIniAccessor().GetInt(kSection, key, value);
}

int CMSigGainTuning::GetMsigDouble(const char* key, double& value) const {
    return freqrsps::CFreqIniAccessor().GetDouble(kSection, key, value);
}

// Turns the excitation in percent into the whole number the NC takes. The velocity constant
// cancels out, as CalcConversionFactor divided by it, leaving amount / (prop * current): an amount
// of 5 with a product of 0.5 gives 10. An amount of 0.3 gives 0.6, cut to 0 and raised to 1, so
// that there is always some excitation.
int CMSigGainTuning::NoiseAmplitude() const {
    const double scale = m_dVelocityConst * m_dConversionFactor;
    const int gain = scale > 0.0 ? static_cast<int>(m_dAmount / scale) : 0;
    return std::max(gain, 1);
}

// Reads the settings into the members and checks them in the same pass. It carries on after a
// fault so that the log lists every bad setting at once, and returns kSettingsCheckFailed if there
// was at least one. Run relies on this check before it divides by m_dVelocityConst.
int CMSigGainTuning::CheckIniParameters() {
    LogCall(Utf8(u8"設定前のパラメータ(KVT.ini)の確認"));
    int errors = CountDisplaySettingErrors();
    const auto error = [&errors](const char* text) {
        LogResult(kLogError, "%s", text);
        ++errors;
    };
    if (!GetMsigDouble("DeltaMSignalGain", m_dAmountStep)) {
        error(Utf8(u8"DeltaMSignalGain(調整時の振幅変動量)がKVT.iniに存在しません."));
    } else if (!(m_dAmountStep > 0.0)) {
        // The negated comparison also refuses NaN, which a plain "<= 0.0" would let through. A
        // step of 0 would repeat the same trial until a limit stops it.
        error(Utf8(u8"→0超でなければいけません."));
    } else {
        // The log shows the whole part only: a step of 2.5 appears as 2, while the tuning adds
        // 2.5.
        LogResult(kLogInfo, Utf8(u8"DeltaMSignalGain(調整時の振幅変動量) = %d"), static_cast<int>(m_dAmountStep));
    }
    if (!GetMsigDouble("InitialMSignalGain", m_dInitialAmount)) {
        error(Utf8(u8"InitialMSignalGain(調整開始時のM系列信号の振幅)がKVT.iniに存在しません."));
    } else if (!(m_dInitialAmount >= 0.0)) {
        error(Utf8(u8"→0以上でなければいけません."));
    } else {
        LogResult(kLogInfo, Utf8(u8"InitialMSignalGain(調整開始時のM系列信号の振幅) = %d"), static_cast<int>(m_dInitialAmount));
    }
    if (m_nMinAmplitude < 0) {
        error(Utf8(u8"→0以上でなければいけません."));
    } else {
        LogResult(kLogInfo, Utf8(u8"振幅最小値 = %d"), m_nMinAmplitude);
    }
    // This call reports success with 1, so a test against 0 would be wrong here.
    if (freqrsps::GetVelocityConversionConst(m_nSystem, m_nAxis, &m_dVelocityConst) != 1) {
        error(Utf8(u8"速度[m/s]⇒速度[内部単位]への変換係数を取得できません."));
    } else if (!(m_dVelocityConst > 0.0)) {
        error(Utf8(u8"→0超でなければいけません."));
    } else {
        LogResult(kLogInfo, Utf8(u8"速度[m/s]⇒速度[内部単位]への変換係数 = %f"), m_dVelocityConst);
    }
    if (!GetMsigDouble("CoefficientOfCurrentFB", m_dCurrentFbCoefficient) ||
        m_dCurrentFbCoefficient < kMinCoefficient || m_dCurrentFbCoefficient > kMaxCoefficient) {
        error(Utf8(u8"電流FBの波高が加振量(電流指令)より小さいか比較するときの係数がKVT.iniに存在しません."));
    } else {
        LogResult(kLogInfo,
                  Utf8(u8"CoefficientOfCurrentFB(電流FBの波高が加振量(電流指令)より小さいか比較するときの係数) = %f"),
                  m_dCurrentFbCoefficient);
    }
    if (!GetMsigInt("MaxJudgeCountOfCurrentFB", m_nMaxSmallCount) || m_nMaxSmallCount < 1 ||
        m_nMaxSmallCount > kMaxCount) {
        error(Utf8(u8"電流FB波高小カウント最大数がKVT.iniに存在しません."));
    } else {
        LogResult(kLogInfo, Utf8(u8"MaxJudgeCountOfCurrentFB(電流FB波高小カウント最大数) = %d"), m_nMaxSmallCount);
    }
    if (!GetMsigInt("MaxMeasureCount", m_nMaxTrials) || m_nMaxTrials < 1 || m_nMaxTrials > kMaxCount) {
        error(Utf8(u8"調整ループカウント最大数がKVT.iniに存在しません."));
    } else {
        LogResult(kLogInfo, Utf8(u8"MaxMeasureCount(調整ループカウント最大数) = %d"), m_nMaxTrials);
    }
    // The only optional setting: a missing or out-of-range value is a warning and no error. The
    // threshold is then set to 0.0, which Run takes as a sign to skip the resonance check.
    if (!GetMsigDouble("VibrationCheckValue", m_dResonanceThreshold) || m_dResonanceThreshold < kMinCoefficient ||
        m_dResonanceThreshold > kMaxCoefficient) {
        LogResult(kLogWarning, Utf8(u8"共振判定用定数がKVT.iniに存在しません.共振確認をおこないません."));
        m_dResonanceThreshold = 0.0;
    } else {
        LogResult(kLogInfo, Utf8(u8"VibrationCheckValue(共振判定用定数) = %f"), m_dResonanceThreshold);
    }
    LogResult(errors == 0 ? kLogInfo : kLogError, errors == 0 ? Utf8(u8"確認OKでした.") : Utf8(u8"確認NGでした."));
    LogEnd();
    return errors == 0 ? 0 : kSettingsCheckFailed;
}

// The two periods read here go to the log, and a failed read ends the tuning with its status. On
// success the exponent handed back is 0, and it is used for both generation and sampling, which
// keeps the two in step.
int CMSigGainTuning::GetSamplingExponent(int* exponent) {
    // Room for either form of the answer.
    double smp = 0.0, cmd = 0.0;
    int status = Kvtif().GetInformation(m_nSystem, m_nAxis, "VLOOP_SMP_T", &smp, kIntType);
    if (status != 0) return status;
    LogResult(kLogInfo, Utf8(u8"最高の速度制御サンプリング周期指数を取得しました. %dです."), as_int(smp));
    status = Kvtif().GetInformation(m_nSystem, m_nAxis, "VLOOP_CMD_T", &cmd, kIntType);
    if (status != 0) return status;
    LogResult(kLogInfo, Utf8(u8"最高の速度制御指令周期指数を取得しました. %dです."), as_int(cmd));
    LogResult(kLogWarning, Utf8(u8"高域側のサンプリングレートを0固定とします、いづれは検証して直さねばなりません.(2008/4/10)"));
    *exponent = 0;
    return 0;
}

// Chooses the axis whose constants and gains are used. The outputs are first set to the tuned
// axis, so they are already valid when m_nSlaveData is not 1 or when the axis turns out to have no
// tandem partner; only a failed lookup is an error.
int CMSigGainTuning::DataAxis(int* system, int* axis) const {
    *system = m_nSystem;
    *axis = m_nAxis;
    if (m_nSlaveData != 1) return 0;
    int serial = 0, partner = 0, partnerSystem = 0, partnerAxis = 0;
    int status = Kvtif().ConvertSystemAxisToSerialAxis(m_nSystem, m_nAxis, &serial);
    if (status == 0) status = freqrsps::LookUpTandemPartner(serial, &partner, &partnerSystem, &partnerAxis);
    if (status != 0) {
        LogResult(kLogError, Utf8(u8"タンデム軸の相手軸を取得できませんでした.(%d)"), status);
        return status;
    }
    // A serial number of 0 means no partner. The tuning then goes on with the tuned axis's own
    // values.
    if (partner == 0) {
        LogResult(kLogWarning, Utf8(u8"タンデム軸の相手軸がありません.この軸の値で計算します."));
        return 0;
    }
    *system = partnerSystem;
    *axis = partnerAxis;
    return 0;
}

// Needs m_dVelocityConst to be positive, so it must run after CheckIniParameters. Gain and current
// constant come from the axis chosen by DataAxis. For example 2 * 0.5 / 100 gives 0.01, and
// NoiseAmplitude multiplies by the 100 again.
int CMSigGainTuning::CalcConversionFactor() {
    int system = 0, axis = 0;
    int status = DataAxis(&system, &axis);
    if (status != 0) return status;
    double current = 0.0, prop = 0.0;
    status = Kvtif().GetInformation(system, axis, "CURRENT_CONVERSION_CONST", &current, kDoubleType);
    if (status != 0) return status;
    status = Kvtif().GetInformation(system, axis, "VLOOP_PROP_GAIN", &prop, kDoubleType);
    if (status != 0) return status;
    m_dConversionFactor = prop * current / m_dVelocityConst;
    LogResult(kLogInfo, Utf8(u8"変換係数は%f(= %f × %f / %f)です"), m_dConversionFactor, prop, current, m_dVelocityConst);
    return 0;
}

// Repeats excitation and measurement with a growing amount until the current feedback's
// peak-to-peak value exceeds m_nMinAmplitude. It returns 0 then, and otherwise a code for
// resonance, too small feedback, too many trials or the failed step. The results stay in the
// members, where SaveAmplitude and DrawGraphs pick them up.
int CMSigGainTuning::Run() {
    log_date_call(Utf8(u8"加振信号設定(%d年%d月%d日%d時%d分%d秒実施)"));
    // Closes the line opened by log_date_call on each of the many returns below.
    const CallEndOnExit runEnd;
    int status = CheckIniParameters();
    if (status != 0) return status;
    int dataSystem = 0, dataAxis = 0;
    status = DataAxis(&dataSystem, &dataAxis);
    if (status != 0) return status;
    status = Kvtif().ServoGetParameter(dataSystem, dataAxis, "VGN1", &m_nVgn1);
    if (status != 0) return status;
    int exponent = 0;
    status = GetSamplingExponent(&exponent);
    if (status != 0) return status;
    status = CalcConversionFactor();
    if (status != 0) return status;
    // The counters and the amount are members, so they are reset here; otherwise a second run
    // would go on from the last amount of the first.
    m_dAmount = m_dInitialAmount;
    m_nSmallCount = 0;
    m_nTrial = 0;
    LogResult(kLogInfo, Utf8(u8"測定で得られる振幅が振幅最小値より大きくなるまで繰り返します."));
    while (true) {
        LogCall(Utf8(u8"%d回目:加振量(電流指令)は%f"), m_nTrial + 1, m_dAmount);
        // Lives for one pass of the loop, so each trial's log line is closed before the next
        // opens, and before runEnd closes the outer one.
        const CallEndOnExit trialEnd;
        status = ExciteAndAcquire(exponent);
        if (status != 0) return status;
        const double cmax = m_mSamples.GetMax(kCurrentRow), cmin = m_mSamples.GetMin(kCurrentRow);
        const double smax = m_mSamples.GetMax(kSpeedRow), smin = m_mSamples.GetMin(kSpeedRow);
        // Cut to a whole number before the comparisons: 12.9 becomes 12 and does not pass a
        // minimum of 12.
        m_nCurrentPP = static_cast<int>(cmax - cmin);
        m_dSpeedPP = smax - smin;
        LogResult(kLogInfo, Utf8(u8"電流FBのPeak-Peakは%d(最大値=%f、最小値=%f)"), m_nCurrentPP, cmax, cmin);
        LogResult(kLogInfo, Utf8(u8"速度FBのPeak-Peakは%f(最大値=%f、最小値=%f)"), m_dSpeedPP, smax, smin);
        // Drawn before the result is judged, so that the curves of a trial that ends in an error
        // can be seen as well.
        DrawGraphs();
        if (m_dResonanceThreshold > 0.0) {
            // Half the peak-to-peak value is the feedback's amplitude, here related to the
            // commanded one. A peak-to-peak value of 12 at an amount of 5 gives 1.2, which counts
            // as resonance for a threshold of 1.0. This check comes before the success check, as a
            // resonating axis would easily exceed the minimum amplitude.
            const double value = m_nCurrentPP / m_dAmount * 0.5;
            LogResult(kLogInfo, Utf8(u8"共振判定値(%f) = 電流FB(%d) / 電流指令(%f) / 2"), value, m_nCurrentPP, m_dAmount);
            if (value >= m_dResonanceThreshold) {
                LogResult(kLogError, Utf8(u8"共振判定閾値(%f)より大きいです.共振状態と判断します."), m_dResonanceThreshold);
                return kResonance;
            }
        } else {
            LogResult(kLogWarning, Utf8(u8"共振判定閾値の設定がありませんので、共振確認をおこないません."));
        }
        if (m_nCurrentPP > m_nMinAmplitude) {
            LogResult(kLogInfo, Utf8(u8"測定で得られた振幅(%d)は振幅最小値(%d)より大きいです.調整完了です."), m_nCurrentPP,
                      m_nMinAmplitude);
            // Set only on success, at the amount that worked, and stored by SaveAmplitude. An
            // amplitude of 10 with VGN1 at 200 gives 2000.
            m_nAmplitudeProduct = NoiseAmplitude() * m_nVgn1;
            LogResult(kLogInfo, Utf8(u8"%d回の試行で完了しました"), m_nTrial + 1);
            return 0;
        }
        LogResult(kLogInfo, Utf8(u8"測定で得られた振幅(%d)は振幅最小値(%d)よりまだ小さいです.加振量を増加させて調整を繰り返します."),
                  m_nCurrentPP, m_nMinAmplitude);
        // A signal swinging between plus and minus the amount has a peak-to-peak value of twice
        // the amount, which the coefficient scales. With an amount of 10 and a coefficient of 0.5
        // the limit is 10, so a measured 8 counts as small.
        if (m_nCurrentPP < 2.0 * m_dAmount * m_dCurrentFbCoefficient) {
            ++m_nSmallCount;
            LogResult(kLogInfo, Utf8(u8"電流FB波高小カウントをプラス1して%dにします."), m_nSmallCount);
        } else if (m_nSmallCount > 0) {
            // Only small results in a row count; a single sufficient one starts the count afresh.
            m_nSmallCount = 0;
            LogResult(kLogInfo, Utf8(u8"電流FB波高小カウントを初期値(0)に戻します."));
        }
        if (m_nSmallCount >= m_nMaxSmallCount) {
            LogResult(kLogError, Utf8(u8"電流FB波高小カウントが最大値%dに達しました.  調整を中断します."), m_nMaxSmallCount);
            return kFeedbackTooSmall;
        }
        // Incremented before the comparison, so with a maximum of 3 the third unsuccessful trial
        // ends the tuning and the logged number is the number of trials made.
        if (++m_nTrial >= m_nMaxTrials) {
            LogResult(kLogError, Utf8(u8"試行回数が最大値%dに達しました. 調整を中断します."), m_nTrial);
            return kTooManyTrials;
        }
        // Raised only when another trial follows, so after any return m_dAmount is still the
        // amount last used.
        m_dAmount += m_dAmountStep;
    }
}

// Gives both motors of a tandem pair the same velocity amplitude: the percentage is converted once
// to a velocity, and that velocity is then converted to each axis's own internal unit. The two
// results may therefore differ although the motion is the same.
int CMSigGainTuning::CalcTandemGains(int partnerSystem, int partnerAxis, int* master, int* partner) const {
    int serial = 0, partnerSerial = 0;
    Kvtif().ConvertSystemAxisToSerialAxis(m_nSystem, m_nAxis, &serial);
    Kvtif().ConvertSystemAxisToSerialAxis(partnerSystem, partnerAxis, &partnerSerial);
    // The amount keeps its fraction: a whole-percent cut would change small excitations noticeably.
    double velocity = 0.0;
    // The percentage refers to the current of the axis whose data is measured, hence the partner's
    // serial number when m_nSlaveData is 1.
    int status = freqrsps::CConvMsigGainUnit::CurrentPercentToVelocity(m_nSlaveData == 1 ? partnerSerial : serial,
                                                                       m_dAmount, &velocity);
    // 1 means success. A 0 must not be passed on as it is, since the callers would read it as
    // success.
    if (status != 1) return status == 0 ? kSettingsCheckFailed : status;
    if (freqrsps::CConvMsigGainUnit::VelocityToInternalUnit(serial, velocity, master) != 1) return kSettingsCheckFailed;
    if (freqrsps::CConvMsigGainUnit::VelocityToInternalUnit(partnerSerial, velocity, partner) != 1) {
        return kSettingsCheckFailed;
    }
    return 0;
}

// Carries out one trial: sets up the signal generator, the amplitude and the sampled signals,
// starts the excitation through StartAndPoll, and copies the samples into m_mSamples. Each step
// runs only if those before it succeeded, so no excitation starts with incomplete settings.
int CMSigGainTuning::ExciteAndAcquire(int exponent) {
    int serial = 0;
    Kvtif().ConvertSystemAxisToSerialAxis(m_nSystem, m_nAxis, &serial);
    int partnerSystem = 0, partnerAxis = 0;
    const int partner = freqrsps::FindTandemPartner(serial, &partnerSystem, &partnerAxis);
    // Applies one setting to the tuned axis and, if there is a tandem partner, to that as well, so
    // the pair runs with equal settings. The partner is left alone when the first call fails, and
    // the log line is closed in either case.
    const auto both = [&](const char* step, auto&& set) {
        LogCall("%s", step);
        int status = set(m_nSystem, m_nAxis);
        if (status == 0 && partner != 0) status = set(partnerSystem, partnerAxis);
        LogEnd();
        return status;
    };
    int status = both(Utf8(u8"レジスタ数を設定"), [](int s, int a) { return Kvtif().MsigSetRegNum(s, a, kRegNum); });
    if (status == 0) {
        status = both(Utf8(u8"レジスタ初期値を設定"),
                      [](int s, int a) { return Kvtif().MsigSetInitialRegState(s, a, kInitialRegState); });
    }
    if (status == 0) {
        status = both(Utf8(u8"発生周期を設定"), [&](int s, int a) { return Kvtif().MsigSetGenTimeExponent(s, a, exponent); });
    }
    if (status == 0) {
        status = both(Utf8(u8"サンプリング周期を設定"),
                      [&](int s, int a) { return Kvtif().MsigSetSamplingTimeExponent(s, a, exponent); });
    }
    if (status == 0) {
        status = both(Utf8(u8"加振点数を設定"), [](int s, int a) { return Kvtif().MsigSetNumberOfData(s, a, kPoints); });
    }
    if (status != 0) return status;

    LogCall(Utf8(u8"加振量を設定"));
    int master = NoiseAmplitude(), slave = 0;
    if (partner == 0) {
        status = Kvtif().MsigSetGain(m_nSystem, m_nAxis, master);
    } else {
        // Replaces the single-axis amplitude in master, as both gains have to come from the same
        // velocity.
        status = CalcTandemGains(partnerSystem, partnerAxis, &master, &slave);
        if (status == 0) status = Kvtif().MsigSetGain(m_nSystem, m_nAxis, master);
        int system = m_nSystem, axis = m_nAxis, other = partnerAxis, equal = 1;
        if (status == 0) status = Kvtif().IsEqualCCW(&system, &axis, &other, &equal);
        // If the two motors do not count rotation the same way, the partner gets the negated
        // amplitude, 12 becoming -12. With equal signs they would work against each other.
        if (status == 0) status = Kvtif().MsigSetGain(partnerSystem, partnerAxis, equal != 0 ? slave : -slave);
    }
    LogEnd();
    if (status != 0) return status;
    status = both(Utf8(u8"M系列信号を印加する場所を速度に設定"),
                  [](int s, int a) { return Kvtif().MsigSetAddingPosition(s, a, kSpeedInjection); });
    if (status != 0) return status;
    LogCall(Utf8(u8"サンプリング対象データを設定(電流指令、電流FB)"));
    status = Kvtif().MsigSetSamplingAddress(m_nSystem, m_nAxis, kSampledAddresses, 2, 0);
    // The partner's signals are registered too, with its serial number as the last argument where
    // the tuned axis passes 0.
    if (status == 0 && partner != 0) {
        status = Kvtif().MsigSetSamplingAddress(partnerSystem, partnerAxis, kSampledAddresses, 2, partner);
    }
    LogEnd();
    if (status != 0) return status;
    if (partner != 0) {
        LogResult(kLogInfo, "Add random noise Amplitude Master=%d, Slave=%d", master, slave);
    } else {
        LogResult(kLogInfo, "Add random noise Amplitude %d", master);
    }
    status = StartAndPoll(partner);
    if (status != 0) return status;

    LogResult(kLogInfo, Utf8(u8"データ取得"));
    std::vector<double> speed(kPoints), current(kPoints);
    double* buffers[2] = {speed.data(), current.data()};
    // Passed by address and checked after the call, so they carry the expected counts in and the
    // actual ones out. m_nSlaveData goes in through a local copy, so the member cannot be changed
    // by the call.
    int signals = 2, samples = kPoints, slaveFlag = m_nSlaveData;
    double period = 0.0;
    if (Kvtif().SamplingGetSampledData(buffers, &signals, &samples, &period, &slaveFlag) != 0) return kFetchFailed;
    // The copy loop below reads exactly kPoints values of two signals, so any other answer ends
    // the trial before incomplete data is judged.
    if (samples != kPoints || signals != 2) {
        LogResult(kLogError, Utf8(u8"データ取得エラー(SamplingNoが2048でないかNumberOfDataが2でない"));
        return kWrongDataSize;
    }
    m_mSamples.New(3, kPoints);
    for (int i = 0; i < kPoints; ++i) {
        // Time in seconds from the first sample: with a period of 0.001 the last of the 2048
        // samples lies at 2.047.
        m_mSamples[0][i] = i * period;
        m_mSamples[kSpeedRow][i] = speed[static_cast<std::size_t>(i)];
        m_mSamples[kCurrentRow][i] = current[static_cast<std::size_t>(i)];
    }
    return 0;
}

// The outer loop is one excitation, the inner one waits for its end. Both counters live outside
// the loops, so a restart does not renew the allowance for errors.
int CMSigGainTuning::StartAndPoll(int partnerSerial) {
    int transferErrors = 0, restarts = 0;
    while (true) {
        LogResult(kLogInfo, Utf8(u8"サンプリングトリガオン(M系列信号印加開始とともにサンプリング開始)"));
        // Sampling is armed first, because it begins together with the signal; started the other
        // way round, it would miss the beginning.
        int status = Kvtif().SamplingReadyToStart(0.0);
        if (status != 0) return status;
        LogResult(kLogInfo, Utf8(u8"加振スタート"));
        status = Kvtif().MsigAddStart(m_nSystem, m_nAxis, partnerSerial);
        if (status != 0) return status;
        bool restart = false;
        int state = kStateBusy;
        while (!restart) {
            // Waits before the first query too, so that a new excitation has time to report itself
            // busy.
            platform::clock::current().sleep_for(kPollInterval);
            status = Kvtif().SamplingGetStatus(&state);
            if (status == kStatusNcBusy) {
                LogResult(kLogError, Utf8(u8"非常停止"));
                return kEmergencyStop;
            }
            if (status != 0) return status;
            if (state == kStateBusy) continue;
            if (state == kStateDone) {
                LogResult(kLogInfo, Utf8(u8"サンプリング正常終了"));
                return 0;
            }
            if (state == kStateAbnormal) {
                LogResult(kLogError, Utf8(u8"サンプリング異常終了"));
                // The tolerated abnormal end leads to another query, not to a restart. The flag is
                // a member and is cleared here, so later trials of the same run do not get this
                // allowance again.
                if (m_nStatus5Tolerance == 1) {
                    m_nStatus5Tolerance = 0;
                    continue;
                }
                // Three restarts are made; the abnormal end after the third gives up.
                if (++restarts > kMaxRestarts) return kSamplingAbnormal;
                restart = true;
            } else if (state == kStateTransferError) {
                LogResult(kLogError, Utf8(u8"データ転送エラー"));
                // Below the limit the inner loop simply queries again, without starting a new
                // excitation.
                if (++transferErrors > kTransferErrorsTolerated) return kSamplingAbnormal;
            } else {
                LogResult(kLogError, Utf8(u8"サンプリング異常終了(データ転送エラー以外)"));
                return kSamplingAbnormal;
            }
        }
    }
}

// Call it only after Run has returned 0, since the amplitude product is set on success alone. The
// same key, such as Axis3, is used in three sections, one for each value.
int CMSigGainTuning::SaveAmplitude() const {
    LogCall(Utf8(u8"調整の結果決定した振幅値とVGN1の積をKVT.iniに保存します"));
    int serial = 0;
    const int status = Kvtif().ConvertSystemAxisToSerialAxis(m_nSystem, m_nAxis, &serial);
    CString key, value;
    key.Format("Axis%d", serial);
    const freqrsps::CFreqIniAccessor ini;
    value.Format("%d", m_nAmplitudeProduct);
    ini.WriteString("MSignalAmplitude", key, value);
    value.Format("%d", m_nCurrentPP);
    ini.WriteString("CurrentFB_PP", key, value);
    LogResult(kLogInfo, Utf8(u8"KVT.iniの[CurrentFB_PP]に%s=%dを保存しました."), key.GetString(), m_nCurrentPP);
    // Written in exponent form, as a small speed in m/s would lose its digits in a fixed format.
    value.Format("%e", m_dSpeedPP);
    ini.WriteString("VelocityFB_PP", key, value);
    LogResult(kLogInfo, Utf8(u8"KVT.iniの[VelocityFB_PP]に%s=%eを保存しました."), key.GetString(), m_dSpeedPP);
    LogEnd();
    return status;
}

// Does nothing unless graphs are switched on and a drawing target exists, so Run can call it in
// every trial. It needs the samples that ExciteAndAcquire has just stored.
void CMSigGainTuning::DrawGraphs() {
    if (m_nShowGraph != 1 || m_pDrawGraph == nullptr) return;
    m_pDrawGraph->ClearGraph();
    m_pDrawGraph->SetViewPattern(2, 1);
    const int last = m_mSamples.Col() - 1;
    const AxisRange time{m_mSamples[0][0], m_mSamples[0][last], 5, 5, 0, "[sec]"};
    // Adds a tenth of the span above and below, so the peaks do not touch the frame: values from
    // -10 to 10 are shown on a scale from -12 to 12.
    const auto range = [&](int row, const char* title) {
        const double lo = m_mSamples.GetMin(row), hi = m_mSamples.GetMax(row), margin = (hi - lo) * 0.1;
        return AxisRange{lo - margin, hi + margin, 10, 10, 1, title};
    };
    const CMatrix* data[1] = {&m_mSamples};
    // Plots the speed row against row 0, the time; the current graph below does the same with its
    // own row of the same matrix.
    const PlotRows speed[1] = {{0, kSpeedRow, RGB(0, 0, 255)}};
    const PlotRows current[1] = {{0, kCurrentRow, RGB(0, 0, 255)}};
    m_pDrawGraph->AddGraphInfo(
        MakeRegion(graph::kGraphStandard, graph::kKindGeneral, "Speed FeedBack", time, range(kSpeedRow, "[m/s]"),
                   data, speed, 1),
        0);
    m_pDrawGraph->AddGraphInfo(MakeRegion(graph::kGraphStandard, graph::kKindGeneral, "Current FeedBack", time,
                                          range(kCurrentRow, "[%]"), data, current, 1),
                               1);
    CTextInfo text;
    text.SetLogFontHeight(ResultFontHeight());
    text.SetColor(0);
    AddDateLine(text);
    text.AddSTR(" ");
    text.AddFMT("Axis : %s", m_strAxisName.GetString());
    // Recomputed from m_dAmount, which Run has not yet raised at this point, so it belongs to the
    // trial being shown.
    text.AddFMT("Noise amplitude      :%5d", NoiseAmplitude());
    text.AddFMT("Required amplitude   :%5d", m_nMinAmplitude);
    text.AddFMT("Max output amplitude :%5d", m_nCurrentPP);
    m_pDrawGraph->SetTextInfo(text);
    m_pDrawGraph->DrawGraph();
    m_pDrawGraph->DrawTextData(text);
}

}  // namespace speedgain
