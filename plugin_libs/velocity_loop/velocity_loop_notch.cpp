// plugin_libs/velocity_loop/velocity_loop_notch.cpp
// The notch-filter half of the velocity-loop tuning: the filters' writes,
// the table lookups, the notch step that the notch phase repeats, and the
// one shallow notch below the phase crossover.
#include <algorithm>
#include <cmath>

#include "plugin_framework/kvtif.h"
#include "plugin_libs/freq_response/engine_log.h"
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

// Codes of a measurement whose responses are new but lack a feature.
constexpr int kFeatureCodes[] = {freqrsps::kNoPhaseMargin, freqrsps::kNoGainMargin, freqrsps::kNoCrossover};
// Bands after the second are ignored by the depth adjustment, even when the list holds more.
constexpr int kMaxDepthBands = 2;
constexpr int kUnconditionalRaise = 10;
constexpr int kCrossoverMin = 20;
constexpr int kCrossoverMax = 2250;
constexpr double kShallowWeightMin = 0.5, kShallowWeightMax = 0.9;

// True for the codes after which NotchFilterStep may still decide, because the response itself is
// new and GetMargins can sort out which feature is absent.
bool tolerated(int code) { return std::find(std::begin(kFeatureCodes), std::end(kFeatureCodes), code) != std::end(kFeatureCodes); }

}  // namespace

// Writes one notch frequency to the drive; 0 marks the filter as unset, which is how the searches
// below find a free one. The remembered value changes just after an accepted write, so a failed
// one is tried again on the next call instead of being skipped as unchanged.
int CVelocityLoopTuning::SetFilterFrequency(int filter, int hz) {
    const NotchFilter& f = kNotchFilters[filter];
    LogCall(Utf8(u8"%sに%dを設定"), f.pszDisplayName, hz);
    int status = 0;
    if (hz < 0 || hz > kMaxFilterHz) {
        // The drive takes no notch above its highest frequency.
        LogResult(kLogError, Utf8(u8"%sの値(%d)が0以上2250以下でありません."), f.pszDisplayName, hz);
        status = kNcValueOutOfRange;
    } else if (hz == m_anFilterHz[filter]) {
        LogResult(kLogInfo, Utf8(u8"前回の設定値と同じです.設定を省略します."));
    } else {
        status = Kvtif().ServoSetParameter(m_nSystem, m_nAxis, f.pszFrequencyParam, hz);
        if (status == 0) {
            LogResult(kLogInfo, Utf8(u8"%dから%dに変更しました."), m_anFilterHz[filter], hz);
            m_anFilterHz[filter] = hz;
            m_nChanged = 1;
        }
    }
    LogEnd();
    return status;
}

// Two neighbouring filters share one depth parameter: filters 0 and 1 use slot 0, filters 2 and 3
// use slot 1. The value must therefore hold the bits of both. The mask with 0xFFFF is for the log,
// so that a negative value prints as four hex digits.
int CVelocityLoopTuning::SetDepthParameter(int filter, int value) {
    const NotchFilter& f = kNotchFilters[filter];
    const int slot = filter / 2;
    LogCall(Utf8(u8"%sに%04Xを設定"), f.pszDepthParam, value & 0xFFFF);
    int status = 0;
    if (value == m_anDepthParam[slot]) {
        LogResult(kLogInfo, Utf8(u8"前回の設定値と同じです.設定を省略します."));
    } else {
        status = Kvtif().ServoSetParameter(m_nSystem, m_nAxis, f.pszDepthParam, value);
        if (status == 0) {
            LogResult(kLogInfo, Utf8(u8"0x%04Xから0x%04Xに変更しました."), m_anDepthParam[slot] & 0xFFFF, value & 0xFFFF);
            m_anDepthParam[slot] = value;
            m_nChanged = 1;
        }
    }
    LogEnd();
    return status;
}

// Puts the depth into the remembered parameter with WithDepth and sends the whole parameter
// through SetDepthParameter. The depth also indexes kDepthNames, so a caller must pass 0 to
// kDepthCount - 1; the callers here clamp it first.
int CVelocityLoopTuning::SetFilterDepth(int filter, int depth) {
    LogCall(Utf8(u8"%sの深さを%sに設定"), kNotchFilters[filter].pszDisplayName, kDepthNames[depth]);
    int status = 0;
    if (depth == m_anFilterDepth[filter]) {
        LogResult(kLogInfo, Utf8(u8"前回の設定値と同じです.設定を省略します."));
    } else {
        status = SetDepthParameter(filter, WithDepth(filter, m_anDepthParam[filter / 2], depth));
        if (status == 0) {
            LogResult(kLogInfo, Utf8(u8"%sから%sに変更しました."), kDepthNames[m_anFilterDepth[filter]], kDepthNames[depth]);
            m_anFilterDepth[filter] = depth;
            // The other filter of the same parameter keeps its bits.
        }
    }
    LogEnd();
    return status;
}

// The frequency goes to 0 first. If that write fails, the depth is left alone and the filter still
// counts as set.
int CVelocityLoopTuning::ClearFilter(int filter) {
    LogCall(Utf8(u8"%sの設定を解除します."), kNotchFilters[filter].pszDisplayName);
    int status = SetFilterFrequency(filter, 0);
    if (status == 0) status = SetFilterDepth(filter, 0);
    LogEnd();
    return status;
}

// A peak outside the table is not an error: the lookup's values are still returned, and just the
// log level rises to a warning.
NotchLookup CVelocityLoopTuning::LookupNotchFrequency(double f, int range) const {
    LogCall(Utf8(u8"ピーク周波数(%d)に対するノッチフィルタの周波数を得る(テーブル前後の範囲は%d)"), static_cast<int>(f), range);
    const NotchLookup l = LookupNotchTable(f, range);
    int level = kLogInfo;
    if (f < kNotchTable[0]) {
        level = kLogWarning;
        LogResult(level, Utf8(u8"ピーク周波数(%d)がテーブル最小値(%d)よりも小さいです."), static_cast<int>(f), kNotchTable[0]);
    } else if (f > kNotchTable[kNotchTableSize - 1]) {
        level = kLogWarning;
        LogResult(level, Utf8(u8"ピーク周波数(%d)がテーブル最大値(%d)よりも大きいです."), static_cast<int>(f),
                  kNotchTable[kNotchTableSize - 1]);
    }
    LogResult(level, Utf8(u8"前値=%d(テーブル%d番目)."), l.nPrevious, l.nPreviousIndex);
    LogResult(level, Utf8(u8"求値=%d(テーブル%d番目)."), l.nFound, l.nFoundIndex);
    LogResult(level, level == kLogInfo ? Utf8(u8"後値=%d(テーブル%d番目).") : Utf8(u8"後値=%d(テーブル%d番目)とします."), l.nNext,
              l.nNextIndex);
    LogEnd();
    return l;
}

// Returns 1 with the frequency in *result, or 0 with *result untouched. The peak has to reach
// m_dShallowLimit, and a table entry also has to reach m_dShallowMin, so a peak that passes the
// first test can still end without a result.
int CVelocityLoopTuning::LookupShallowNotchFrequency(double f, int* result) const {
    LogCall(Utf8(u8"ピーク周波数(%d)に対する浅いノッチフィルタの周波数を取得"), static_cast<int>(f));
    int ok = 0;
    if (f < m_dShallowLimit) {
        LogResult(kLogWarning,
                  Utf8(u8"ピーク周波数(%d)が浅いノッチフィルタ周波数の限界値(%d)未満です.浅いノッチフィルタの周波数を得られませんでした."),
                  static_cast<int>(f), static_cast<int>(m_dShallowLimit));
    } else if (f >= kMaxShallowHz) {
        LogResult(kLogWarning, Utf8(u8"ピーク周波数(%d)がテーブル最大値(%d)よりも大きいです.浅いノッチフィルタの周波数を%dにします."),
                  static_cast<int>(f), kMaxShallowHz, kMaxShallowHz);
        *result = kMaxShallowHz;
        ok = 1;
    } else {
        // The scan runs from the end of the table, so with entries in rising order the first one
        // not above f is the largest that fits.
        for (int i = kShallowTableSize - 1; i >= 0 && !ok; --i) {
            if (kShallowTable[i] <= f && kShallowTable[i] >= m_dShallowMin) {
                *result = kShallowTable[i];
                ok = 1;
                LogResult(kLogInfo, Utf8(u8"浅いノッチフィルタの周波数は%dです."), *result);
            }
        }
    }
    LogEnd();
    return ok;
}

int CVelocityLoopTuning::DepthFromPeakHeight(double height) const {
    LogCall(Utf8(u8"共振ピーク高さ(=%5.2f)から深さを求める"), height);
    const int depth = DepthForPeakHeight(height);
    // The depth picks the text, so the order and the bounds written here must stay in step with
    // DepthForPeakHeight. By these texts a height of 10 has depth 2, and a higher peak has a
    // smaller number.
    static const char* const kTexts[] = {Utf8(u8"18超の場合の深さは%dです."),    Utf8(u8"12超18以下の場合の深さは%dです."),
                                         Utf8(u8"9超12以下の場合の深さは%dです."), Utf8(u8"6超9以下の場合の深さは%dです."),
                                         Utf8(u8"4超6以下の場合の深さは%dです."), Utf8(u8"4以下の場合の深さは%dです.")};
    LogResult(kLogInfo, kTexts[depth], depth);
    LogEnd();
    return depth;
}

// The height gives a base depth, the band around objectFrequency adjusts it, and then depth and
// frequency are written. The frequency to set and the one that selects the band are separate
// arguments, because a trial may place the notch beside the peak it is meant for.
int CVelocityLoopTuning::SetNotchAtFrequency(int filter, double frequency, double height, double objectFrequency) {
    LogCall(Utf8(u8"%sに%dを設定します."), kNotchFilters[filter].pszDisplayName, static_cast<int>(frequency));
    LogCall(Utf8(u8"引数"));
    LogResult(kLogInfo, Utf8(u8"ノッチを設定する周波数 = %d"), static_cast<int>(frequency));
    LogResult(kLogInfo, Utf8(u8"共振ピーク高さ         = %5.2f"), height);
    LogResult(kLogInfo, "dObjectFreq            = %5.2f", objectFrequency);
    LogEnd();
    int depth = DepthFromPeakHeight(height);
    LogCall(Utf8(u8"帯域に応じて深さを加減します."));
    const int bands = std::min(static_cast<int>(m_aDepthBands.size()), kMaxDepthBands);
    for (int b = 0; b < bands; ++b) {
        const FrequencyBand& band = m_aDepthBands[static_cast<std::size_t>(b)];
        // Both ends belong to the band, and the first match wins, so where two bands overlap the
        // earlier one decides.
        if (band.dMin <= objectFrequency && objectFrequency <= band.dMax) {
            const int base = depth;
            depth += m_anBandDepthAddition[b];
            LogResult(kLogInfo, Utf8(u8"深さ(=%d) = 共振ピーク高さ(=%5.2f)に対する深さ(=%d) + 周波数(=%d)の帯域(=%d～%d)に対する加減(=%d)"),
                      depth, height, base, static_cast<int>(objectFrequency), static_cast<int>(band.dMin),
                      static_cast<int>(band.dMax), m_anBandDepthAddition[b]);
            break;
        }
    }
    // The sum can leave the valid range: base depth 1 with an adjustment of -3 gives -2, which
    // becomes 0. Without the clamp, SetFilterDepth would index kDepthNames out of bounds.
    if (depth < 0) {
        LogResult(kLogWarning, Utf8(u8"最小値(%d)未満です.最小値にします."), 0);
        depth = 0;
    } else if (depth > kDepthCount - 1) {
        LogResult(kLogWarning, Utf8(u8"最大値(%d)以上です.最大値にします."), kDepthCount - 1);
        depth = kDepthCount - 1;
    }
    LogEnd();
    // Depth goes first, so that a filter still at 0 Hz gets its frequency with the right depth
    // already in place. A failed depth write leaves the frequency unchanged.
    int status = SetFilterDepth(filter, depth);
    if (status == 0) status = SetFilterFrequency(filter, static_cast<int>(frequency));
    LogEnd();
    return status;
}

// Tries the table frequency found for the peak and its two neighbours on the real machine: each is
// written, the response is measured again, and the remaining peak gain is compared. One call
// therefore costs three measurements.
int CVelocityLoopTuning::TryNotchFrequencies(int filter, double peakGain, double peakFrequency, double peakHeight) {
    LogCall(Utf8(u8"%sを調整"), kNotchFilters[filter].pszDisplayName);
    LogCall(Utf8(u8"引数"));
    LogResult(kLogInfo, Utf8(u8"ノッチフィルタ設定前の共振ピーク値 = %5.2f"), peakGain);
    LogResult(kLogInfo, Utf8(u8"ノッチフィルタ設定前の共振の周波数 = %5.2f"), peakFrequency);
    LogResult(kLogInfo, Utf8(u8"ノッチフィルタ設定前の共振の波高   = %5.2f"), peakHeight);
    LogEnd();
    const NotchLookup l = LookupNotchFrequency(peakFrequency, 1);
    LogCall(Utf8(u8"%sに3種の周波数(=%d, %d, %d)を設定し、それぞれの共振のゲイン求めます."), kNotchFilters[filter].pszDisplayName,
            l.nFound, l.nPrevious, l.nNext);
    const int candidates[3] = {l.nPrevious, l.nFound, l.nNext};
    double gains[3] = {};
    int status = 0;
    // Any non-zero code ends the trials, including the missing-feature codes that NotchFilterStep
    // lets pass, because the comparison below needs all three gains.
    for (int i = 0; i < 3 && status == 0; ++i) {
        // The band is chosen by the peak's frequency for all three candidates, so they get the
        // same depth and their gains differ by the notch frequency alone.
        status = SetNotchAtFrequency(filter, candidates[i], peakHeight, peakFrequency);
        if (status == 0) status = MeasureAndGetFeatures();
        if (status == 0) {
            gains[i] = TargetPeakGain();
            LogResult(kLogInfo, Utf8(u8"%dHzを設定したときの共振のゲインは%5.2fです."), candidates[i], gains[i]);
        }
    }
    LogEnd();
    if (status != 0) {
        LogEnd();
        return status;
    }
    int best = 0;
    for (int i = 1; i < 3; ++i) {
        // The strict comparison keeps the earlier candidate on a tie: gains of 4.0, 2.5 and 2.5
        // select index 1, the found frequency.
        if (gains[i] < gains[best]) best = i;
    }
    LogResult(kLogInfo, Utf8(u8"最も共振のゲインの低い周波数は%dです."), candidates[best]);
    if (gains[best] <= peakGain) {
        status = SetNotchAtFrequency(filter, candidates[best], peakHeight, candidates[best]);
        if (status != 0) {
            LogResult(kLogWarning, Utf8(u8"ノッチフィルタを設定したらピークが下がります.ノッチフィルタ解除します."));
            status = ClearFilter(filter);
            if (status == 0) status = kNotchCleared;
        }
    }
    LogEnd();
    return status;
}

// Decides whether the filter already sits close enough to the peak to be the one acting on it. Its
// frequency must lie between the table neighbours at distance m_nTableRange and also within the
// found frequency divided and multiplied by the coefficient.
bool CVelocityLoopTuning::CanChangeDepth(int filter, double peakFrequency) const {
    LogCall(Utf8(u8"%sの値の範囲を確認して深さを変更するか調べる(dVibPeakFreq=%5.2f)"), kNotchFilters[filter].pszDisplayName,
            peakFrequency);
    bool yes = false;
    // With no table range every filter is refused, so NotchFilterStep is left with unset filters
    // alone.
    if (m_nTableRange <= 0) {
        LogResult(kLogWarning,
                  Utf8(u8"KVT.iniのNochFilterTableRange(ノッチフィルタ設定テーブルの有効範囲)に0が設定されています.深さ変更はできません."));
    } else {
        const NotchLookup l = LookupNotchFrequency(peakFrequency, m_nTableRange);
        const int v = m_anFilterHz[filter];
        // The truncated limits are for the log; the test below compares with the untruncated ones.
        const int low = static_cast<int>(l.nFound / m_dFrequencyCoefficient);
        const int high = static_cast<int>(l.nFound * m_dFrequencyCoefficient);
        const bool inTable = l.nPrevious <= v && v <= l.nNext;
        // With 200 found, neighbours 180 and 220 and a coefficient of 1.25, the limits are 180 to
        // 220 and 160 to 250. A filter at 210 passes, while one at 230 fails the first pair.
        yes = inTable && l.nFound / m_dFrequencyCoefficient <= v && v <= l.nFound * m_dFrequencyCoefficient;
        const char* name = kNotchFilters[filter].pszDisplayName;
        if (yes) {
            LogResult(kLogInfo, Utf8(u8"%sの値(=%d)の範囲確認 : 式(%d≦値≦%d)かつ(%d≦値≦%d)が成立しました.深さ変更できます."), name,
                      v, l.nPrevious, l.nNext, low, high);
        } else if (!inTable) {
            LogResult(kLogWarning, Utf8(u8"%sの値(=%d)の範囲確認 : 式(%d≦値≦%d)が成立しませんでした.深さ変更はできません."), name,
                      v, l.nPrevious, l.nNext);
        } else {
            LogResult(kLogWarning,
                      Utf8(u8"%sの値(=%d)の範囲確認 : 式(%d≦値≦%d)かつ(%d≦値≦%d)が成立しませんでした.深さ変更はできません."), name,
                      v, l.nPrevious, l.nNext, low, high);
        }
    }
    LogEnd();
    return yes;
}

// Moves the depth by m_nDepthStep, where 0 is the deepest and kDepthCount - 1 the shallowest, so a
// negative step deepens. kDepthAtEnd tells NotchFilterStep that no move is left, which it treats
// as the end of the phase and not as a failure.
int CVelocityLoopTuning::ChangeDepth(int filter) {
    LogCall(Utf8(u8"%sの深さを変更します."), kNotchFilters[filter].pszDisplayName);
    const int d = m_anFilterDepth[filter];
    int status = 0;
    if (m_nDepthStep == 0) {
        // A step of 0 would change nothing and the notch phase would choose the same again.
        status = kDepthAtEnd;
    } else if (m_nDepthStep < 0) {
        if (d <= 0) {
            LogResult(kLogWarning, Utf8(u8"最深です. これ以上深くできません."));
            status = kDepthAtEnd;
        } else {
            // A step that would overshoot stops at the end: from 1 with a step of -2 the depth
            // becomes 0, and the next call reports kDepthAtEnd.
            status = SetFilterDepth(filter, std::max(d + m_nDepthStep, 0));
        }
    } else if (d > kDepthCount - 2) {
        LogResult(kLogWarning, Utf8(u8"最浅です. これ以上浅くできません."));
        status = kDepthAtEnd;
    } else {
        status = SetFilterDepth(filter, std::min(d + m_nDepthStep, kDepthCount - 1));
    }
    LogEnd();
    return status;
}

// Looks for a filter anywhere in the band around f, not just at f itself: with a band of 100 to
// 150 and f at 120, a filter at 140 makes it taken. Outside all bands the answer is false.
bool CVelocityLoopTuning::IsShallowNotchBandTaken(double f) const {
    LogCall(Utf8(u8"ノッチ周波数(=%5.2f)が浅いノッチフィルタフェーズで設定済か確認"), f);
    bool taken = false;
    for (std::size_t b = 0; b < m_aOverlapBands.size(); ++b) {
        const FrequencyBand& band = m_aOverlapBands[b];
        if (!(band.dMin <= f && f <= band.dMax)) {
            LogResult(kLogWarning, Utf8(u8"浅いノッチの周波数の下限[%d](=%d)と上限[%d](=%d)の範囲外です"), static_cast<int>(b),
                      static_cast<int>(band.dMin), static_cast<int>(b), static_cast<int>(band.dMax));
            continue;
        }
        const int low = static_cast<int>(band.dMin), high = static_cast<int>(band.dMax);
        for (int filter = 0; filter < kFilterCount && !taken; ++filter) {
            if (m_anFilterHz[filter] >= low && m_anFilterHz[filter] <= high) {
                LogResult(kLogInfo, Utf8(u8"[%s]で設定済です"), kNotchFilters[filter].pszDisplayName);
                taken = true;
            }
        }
        // The first band that contains f settles the question; later ones are not looked at.
        break;
    }
    LogResult(kLogInfo, Utf8(u8"フィルタ周波数(=%d)は浅いノッチフィルタフェーズで%sです."), static_cast<int>(f),
              taken ? Utf8(u8"すでに設定済") : Utf8(u8"まだ未設定"));
    LogEnd();
    return taken;
}

// Separates three cases. With a crossover, both margins are needed, and a missing gain margin is
// an error. With none and a positive gain in the last column, the crossover lies above the
// measured band, also an error. Otherwise it lies below the band, and both margins are set to 0
// with status 0.
int CVelocityLoopTuning::GetMargins(double* gm, double* pm) const {
    LogCall(Utf8(u8"ゲイン余裕と位相余裕を取得"));
    int status = 0;
    const double crossover = FirstOf(m_mCrossovers);
    if (m_mCrossovers.Col() > 0 && crossover > 0.0) {
        *pm = FirstOf(m_mPhaseMargins);
        if (m_mGainMargins.Col() == 0) {
            LogResult(kLogError,
                      Utf8(u8"位相が180°を交差せずゲイン余裕が求められないので調整エラーとします(=交差周波数有 & 位相余裕有(=%d) & "
                           u8"ゲイン余裕無).(FREQUENCYRESPONSE_DATA_INVALID_502)"),
                      static_cast<int>(*pm));
            status = kNoGainMarginInNotch;
        } else {
            *gm = FirstOf(m_mGainMargins);
            LogResult(kLogInfo, Utf8(u8"交差周波数有 & 位相余裕有(=%d) & ゲイン余裕有(=%d)"), static_cast<int>(*pm),
                      static_cast<int>(*gm));
        }
    } else if (m_mOpen.Col() > 0 && m_mOpen[1][m_mOpen.Col() - 1] > 0.0) {
        LogResult(kLogError, Utf8(u8"交差周波数が測定可能帯域よりも高く、位相余裕が求められないので調整エラーとします.(FREQUENCYRESPONSE_DATA_INVALID_503)"));
        LogResult(kLogError, Utf8(u8"(すなわち、開ループゲインが測定帯域ですべて正の場合)"));
        status = kCrossoverAboveBand;
    } else {
        *gm = *pm = 0.0;
        LogResult(kLogWarning, Utf8(u8"交差周波数が測定可能帯域よりも低く、位相余裕が求められないので例外処理をおこないます。"));
        LogResult(kLogWarning, Utf8(u8"この際、余裕を無視するのでとりあえず0をいれておきます.(無条件にVGN1を上げる))"));
        LogResult(kLogWarning, Utf8(u8"(すなわち、開ループゲインが測定帯域ですべて0dB以下の時)"));
    }
    if (status != 0) LogResult(kLogWarning, Utf8(u8"ゲイン余裕と位相余裕を取得できませんでした."));
    LogEnd();
    return status;
}

// One round of the notch phase: measure, then change one thing, either a notch or VGN1, so that
// the next round sees the effect of that change. A normal end of the phase is status 0 with *done
// set to 1; a non-zero status is a failure.
int CVelocityLoopTuning::NotchFilterStep(int trial, int* done, int* bandReached, int* atLimit) {
    LogTrial(trial);
    // Each return after this point goes through here, so that the log section of the trial is
    // closed on every path.
    const auto end = [](int status) {
        LogEnd();
        return status;
    };
    // Returns before *done is cleared, so the caller's value stays as it was.
    if (*atLimit == 1) {
        LogResult(kLogWarning, Utf8(u8"設定したVGN1が上限値に達しています(=%d). ノッチフィルタ調整フェーズをおこないません."), m_nVgn1);
        return end(0);
    }
    *done = 0;
    int status = MeasureAndGetFeatures();
    // Only a fresh response that lacks a feature is decided on; any other failure ends the step.
    if (status != 0 && !tolerated(status)) return end(status);
    double gm = 0.0, pm = 0.0;
    status = GetMargins(&gm, &pm);
    if (status != 0) return end(status);
    // The rows are the peak's frequency, its gain and its height.
    CMatrix peak(3, 1);
    ExtractTargetPeak(&peak);
    const double f = peak[0][0], p = peak[1][0], h = peak[2][0];

    LogCall(Utf8(u8"ノッチフィルタを番号の小さい順から検索して、深さ変更ノッチフィルタを取得します."));
    int depthCandidate = -1, newCandidate = -1;
    // The search stops at the first set filter whose frequency matches the peak, so a
    // lower-numbered filter wins over a later one.
    for (int filter = 0; filter < kFilterCount && depthCandidate < 0; ++filter) {
        if (m_anFilterHz[filter] == 0) continue;
        const char* name = kNotchFilters[filter].pszDisplayName;
        LogResult(kLogInfo, Utf8(u8"[%s]は設定済(=%d)です."), name, m_anFilterHz[filter]);
        if (CanChangeDepth(filter, f)) {
            depthCandidate = filter;
            LogResult(kLogInfo, Utf8(u8"ピーク(=%5.2f)が[%s]のフィルタ値(=%d)の範囲内です.深さ変更できます."), f, name,
                      m_anFilterHz[filter]);
        } else {
            LogResult(kLogWarning, Utf8(u8"ピーク(=%5.2f)が[%s]のフィルタ値(=%d)の範囲外です.深さ変更できません."), f, name,
                      m_anFilterHz[filter]);
        }
    }
    LogEnd();
    // A new filter is considered just when no set filter matches, so at most one of the two
    // candidates is ever valid.
    if (depthCandidate < 0) {
        for (int filter = 0; filter < kFilterCount; ++filter) {
            if (m_anFilterHz[filter] != 0) continue;
            const char* name = kNotchFilters[filter].pszDisplayName;
            LogResult(kLogInfo, Utf8(u8"[%s]は未設定です."), name);
            const NotchLookup l = LookupNotchFrequency(f, 1);
            // The answer depends on the peak's frequency and not on the filter, so the first unset
            // filter is enough and the loop ends after it.
            if (IsShallowNotchBandTaken(l.nFound)) {
                LogResult(kLogWarning, Utf8(u8"[%s]は未設定ですが浅いノッチフィルタ設定済です.フィルタ設定できません."), name);
            } else {
                LogResult(kLogInfo, Utf8(u8"[%s]は浅いノッチフィルタ未設定です.フィルタ設定できます."), name);
                newCandidate = filter;
            }
            break;
        }
    }
    // Also reached when a filter is still unset but the band of the peak is already taken.
    if (depthCandidate < 0 && newCandidate < 0) {
        LogResult(kLogWarning, Utf8(u8"すべてのノッチフィルタは設定済でした."));
        *done = 1;
        return end(0);
    }
    if (p > m_dPeakLimit) {
        const int filter = newCandidate >= 0 ? newCandidate : depthCandidate;
        LogResult(kLogInfo, Utf8(u8"共振ピーク(=%5.2f)が共振ピーク上限値(=%d)を超えています.%sを変更します."), p,
                  static_cast<int>(m_dPeakLimit), kNotchFilters[filter].pszDisplayName);
        if (newCandidate >= 0) {
            status = TryNotchFrequencies(newCandidate, p, f, h);
            if (status == 0) {
                LogResult(kLogInfo, Utf8(u8"新たなノッチフィルタを設定しましたので、ノッチフィルタ調整フェーズを繰り返します."));
            } else if (status == kNotchCleared) {
                LogResult(kLogWarning, Utf8(u8"ノッチフィルタを設定したらピークが下がりました.ノッチフィルタ設定フェーズを終了します."));
                *done = 1;
                // A cleared notch ends the phase but is no failure of the tuning, so the code is
                // turned into 0.
                status = 0;
            }
        } else {
            status = ChangeDepth(depthCandidate);
            if (status == 0) {
                LogResult(kLogInfo, Utf8(u8"深さ変更をしましたので、ノッチフィルタ調整フェーズを繰り返します."));
            } else if (status == kDepthAtEnd) {
                LogResult(kLogWarning, Utf8(u8"深さをMAX値まで設定しましたのでノッチフィルタ設定フェーズを終了します."));
                *done = 1;
                status = 0;
            }
        }
        return end(status);
    }
    LogResult(kLogInfo, Utf8(u8"共振ピーク(=%5.2f)が共振ピーク上限値(=%d)を超えていません.VGN1を増加します."), p,
              static_cast<int>(m_dPeakLimit));
    // The peak is within its limit from here on, so the round tries to raise VGN1 instead.
    int target = 0;
    // Has to come before the margin tests: without a crossover GetMargins left both margins at 0,
    // which could end the phase there instead of raising the gain. A VGN1 of 150 becomes 160.
    if (m_mCrossovers.Col() == 0) {
        LogResult(kLogWarning, Utf8(u8"交差周波数が測定可能帯域より低く交差周波数を求められません. 無条件にVGN1をあげます(+10)."));
        target = m_nVgn1 + kUnconditionalRaise;
    } else if (gm <= m_dGainMarginRef) {
        LogResult(kLogWarning, Utf8(u8"ゲイン余裕(=%5.2f)が下限値(=%d)未満です."), gm, static_cast<int>(m_dGainMarginRef));
        *done = 1;
        return end(0);
    } else if (pm <= m_dPhaseMarginRef) {
        LogResult(kLogWarning, Utf8(u8"位相余裕(=%5.2f)が下限値(=%d)未満です."), pm, static_cast<int>(m_dPhaseMarginRef));
        *done = 1;
        return end(0);
    } else {
        const double crossover = FirstOf(m_mCrossovers);
        // A negative response band switches this check off.
        if (m_dResponseBand >= 0.0) {
            if (crossover < m_dResponseBand) {
                LogResult(kLogInfo, Utf8(u8"交差周波数(=%5.2f)がレベルに応じた応答帯域(=%d)を超えていせん."), crossover,
                          static_cast<int>(m_dResponseBand));
            } else {
                LogResult(kLogInfo, Utf8(u8"交差周波数(=%5.2f)がレベルに応じた応答帯域(=%d)を超えています."), crossover,
                          static_cast<int>(m_dResponseBand));
                // Just the first pass stops at the response band, reporting it through
                // *bandReached. A later pass goes on raising VGN1 until a margin, the peak or the
                // limit ends it.
                if (m_nPass == 1) {
                    LogResult(kLogWarning, Utf8(u8"浅いノッチのためのノッチフィルタ調整フェーズでありません。終了して次フェーズへ移行します."));
                    *bandReached = 1;
                    *done = 1;
                    return end(0);
                }
                LogResult(kLogWarning, Utf8(u8"浅いノッチのためのノッチフィルタ調整フェーズです。続行します."));
            }
        }
        target = m_nVgn1 + StepSize(p, gm, pm) + m_nIncreaseOffset;
    }
    status = ChangeVgn1(target, done, atLimit);
    if (status == 0) LogResult(kLogInfo, Utf8(u8"VGN1を変更しましたので、ノッチフィルタ調整フェーズを繰り返します."));
    return end(status);
}

// Finds where the open-loop phase crosses -180 degrees, takes a share of that frequency based on
// the margins, and places a notch there in the first unset filter. A frequency out of range or a
// band already taken skips the notch and returns 0; a crossing that is not found is an error.
int CVelocityLoopTuning::SetShallowNotch(int atLimit) {
    LogCall(Utf8(u8"(浅いノッチのための)浅いノッチフィルタを設定"));
    const auto finish = [](int status) {
        if (status == 0) {
            LogResult(kLogInfo, Utf8(u8"浅いノッチフィルタ設定が成功しました."));
        } else {
            LogResult(kLogError, Utf8(u8"浅いノッチフィルタ設定が失敗しました.(%d)"), status);
        }
        LogEnd();
        return status;
    };
    if (atLimit == 1) {
        LogResult(kLogWarning, Utf8(u8"設定したVGN1が上限値に達しています(=%d). 浅いノッチフィルタ設定をおこないません."), m_nVgn1);
        return finish(0);
    }
    LogResult(kLogInfo, Utf8(u8"浅いノッチフィルタ設定をおこないます."));
    LogResult(kLogInfo, Utf8(u8"調整後のゲイン余裕、位相余裕、速度開ループの位相が-180°となる周波数を基に算出し、空いているノッチフィルタに対して設定をおこないます."));
    LogResult(kLogInfo, Utf8(u8"設定範囲は70Hz～300Hz。(設定範囲外の場合は浅いノッチフィルタの設定はおこないません)"));
    GetResponseFeatures();
    const double gm = FirstOf(m_mGainMargins), pm = FirstOf(m_mPhaseMargins);

    LogCall(Utf8(u8"調整後の速度開ループの位相が-180°となる周波数を探します."));
    int crossing = -1;
    // Compares neighbouring points, so it starts at 1, and an empty or single-point response finds
    // nothing. A crossing outside the valid range is passed over and the search goes on.
    for (int i = 1; i < m_mOpen.Col() && crossing < 0; ++i) {
        // Phases are compared in whole degrees, cut toward zero, so -180.6 counts as -180.
        const int w = static_cast<int>(m_mOpen[2][i - 1]), v = static_cast<int>(m_mOpen[2][i]);
        const int fw = static_cast<int>(m_mOpen[0][i - 1]), fv = static_cast<int>(m_mOpen[0][i]);
        if (!(std::min(w, v) <= -180 && -180 <= std::max(w, v))) {
            LogResult(kLogWarning, Utf8(u8"%d(=%d°) と %d(=%d°)は、-180°と交差していません."), fw, w, fv, v);
            continue;
        }
        LogResult(kLogInfo, Utf8(u8"%d(=%d°) と %d(==%d°)は、-180°と交差しています."), fw, w, fv, v);
        // Takes the point nearer to -180 degrees: with -170 at 210 Hz and -184 at 220 Hz the
        // distances are 10 and 4, which gives 220. On a tie the later point is used.
        const int fc = std::abs(w + 180) < std::abs(v + 180) ? fw : fv;
        if (fc >= kCrossoverMin && fc <= kCrossoverMax) {
            LogResult(kLogInfo, Utf8(u8"調整後の速度開ループの位相が-180°となる周波数%dHzが、有効範囲%d～%d内です."), fc,
                      kCrossoverMin, kCrossoverMax);
            crossing = fc;
        } else {
            LogResult(kLogWarning, Utf8(u8"調整後の速度開ループの位相が-180°となる周波数%dHzが、有効範囲%d～%d外です."), fc,
                      kCrossoverMin, kCrossoverMax);
        }
    }
    LogEnd();
    if (crossing < 0) {
        LogResult(kLogError,
                  Utf8(u8"調整後の速度開ループの位相が-180°となる周波数が見つからないのでSpeedGainを終了します.(TUNING_CANT_SET_SHALLOW_NOTCH_FILTER)"));
        return finish(kNoShallowCrossover);
    }
    LogResult(kLogInfo, Utf8(u8"ゲイン余裕(%5.2f)とゲイン余裕下限値(%5.2f)と位相余裕(%5.2f)から浅いノッチフィルタ周波数を算出します."), gm,
              m_dGainMarginRef, pm);
    // g turns the gain margin from dB into a ratio: 20 dB gives 0.1, and about 6.02 dB gives 0.5.
    const double hr = m_dGainMarginRef, tr = m_dPhaseMarginRef, g = std::pow(10.0, -gm / 20.0);
    const double a = 0.0010161 * hr * hr - 0.000047057 * hr * hr * hr - 0.0099505 * hr + 0.016302;
    const double b = 0.0032099 * hr * hr * hr - 0.067424 * hr * hr + 0.59776 * hr - 0.61436;
    // With references of 6 dB and 30 degrees, a is about -0.0170 and b about 1.238. A gain margin
    // of 6.02 dB and a phase margin of 50 make the bracket 30 - (50 - 45) = 25, so the weight is
    // about 0.81, and a crossing at 200 Hz gives about 163 Hz. The clamp keeps the notch between
    // half and nine tenths of the crossing, so it stays below it.
    const double weight = std::clamp(a * (tr - (pm - 90.0 * (1.0 - g))) + b, kShallowWeightMin, kShallowWeightMax);
    const double shallow = weight * crossing;
    LogResult(kLogInfo, Utf8(u8"算出した浅いノッチフィルタ周波数は%5.2fです."), shallow);
    LogResult(kLogInfo, Utf8(u8"あらかじめ決められた周波数の列から、与えられた振動の周波数を超えない最も大きい周波数を得ます."));
    int frequency = 0;
    if (!LookupShallowNotchFrequency(shallow, &frequency)) {
        LogResult(kLogWarning, Utf8(u8"ノッチ周波数が設定範囲外なので浅いノッチフィルタを設定せずに終了します."));
        return finish(0);
    }
    // The same band test as in NotchFilterStep, here to avoid a second notch in a band where a
    // filter already sits.
    if (IsShallowNotchBandTaken(frequency)) {
        LogResult(kLogWarning, Utf8(u8"浅いノッチフィルタ終了済なので浅いノッチフィルタを設定せずに終了します."));
        return finish(0);
    }
    LogResult(kLogInfo, Utf8(u8"浅いノッチフィルタ未設定なのでノッチフィルタを設定します."));
    LogCall(Utf8(u8"浅いノッチ周波数を設定するノッチフィルタを探定します."));
    // Stays 0 when no filter is unset, so a full set of filters ends as success without a shallow
    // notch.
    int status = 0;
    for (int filter = 0; filter < kFilterCount; ++filter) {
        if (m_anFilterHz[filter] != 0) {
            LogResult(kLogInfo, Utf8(u8"[%s]は設定済です."), kNotchFilters[filter].pszDisplayName);
            continue;
        }
        LogResult(kLogInfo, Utf8(u8"[%s]は未設定です.浅いノッチとして設定します."), kNotchFilters[filter].pszDisplayName);
        // Depth before frequency, as in SetNotchAtFrequency; the depth is the configured one and
        // does not depend on a peak height.
        status = SetFilterDepth(filter, m_nShallowDepth);
        if (status == 0) status = SetFilterFrequency(filter, frequency);
        break;
    }
    LogEnd();
    return finish(status);
}

}  // namespace speedgain
