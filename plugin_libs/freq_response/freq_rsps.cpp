// plugin_libs/freq_response/freq_rsps.cpp
// The engine's settings: defaults, setters, the bands' timing from the
// axis's base frequency, and the validity rules.
#include "plugin_libs/freq_response/freq_rsps.h"

#include <cstdarg>

#include "platform/message_box.h"
#include "plugin_framework/user_folder.h"
#include "plugin_framework/write_tuning_log.h"

namespace freqrsps {
namespace {

// SetDefaults gives these to both bands. Gains, sampling counts, the frequency band and the timing
// have no default here and come from their own setters.
constexpr int kDefaultBandCount = 2;
constexpr int kDefaultSamplingAddress[2] = {17, 16};
constexpr int kDefaultRegNum = 11;
constexpr int kDefaultInitialRegState = 1;
constexpr int kDefaultAddingPosition = 1;  // the speed command
constexpr int kDefaultArxOrder = 20;
constexpr double kDefaultMergeWeight = 0.5;
// Indexed by stage: stage 0 keeps every sample, stage 1 every second and stage 2 every fourth.
constexpr int kDecimation[kMaxStages] = {1, 2, 4};
// Band 1 is excited and sampled 2^3 times slower than band 0.
constexpr int kSlowBandExponent = 3;
// Must stay 2 to the power kSlowBandExponent: SetTiming gives the exponent to the generator and
// sampler but computes the period from this factor.
constexpr double kSlowBandFactor = 8.0;

// The decimation low-pass filters, coefficients in order of ascending delay.
constexpr double kStage1Num[] = {0.01447798, 0.04198009, 0.08183998, 0.1098267,
                                 0.1098267,  0.08183998, 0.04198009, 0.01447798};
// Numerator and denominator both sum to about 0.49625, so the filter passes a constant signal with
// a gain of 1. A changed coefficient must keep the two sums equal.
constexpr double kStage1Den[] = {1.0, -1.802373, 2.273462, -1.5846, 0.8052566, -0.2383892, 0.0463539, -0.003459998};
constexpr double kStage2Num[] = {0.002522944,  -0.004047837, 0.005520361, -0.001415263,
                                 -0.001415263, 0.005520361,  -0.004047837, 0.002522944};
// Both sums are about 0.00516 here, again a gain of 1 at 0 Hz; they are small differences of large
// terms, so the digits matter.
constexpr double kStage2Den[] = {1.0, -4.635224, 9.503496, -11.08917, 7.920984, -3.453347, 0.8490822, -0.09066032};

// The column count comes from the array's own size, so a filter of another length needs no change
// here.
template <std::size_t N>
CMatrix row_of(const double (&values)[N]) {
    CMatrix m(1, static_cast<int>(N));
    for (std::size_t i = 0; i < N; ++i) m[0][static_cast<int>(i)] = values[i];
    return m;
}

// As numerator and denominator this makes a filter that returns its input, which stage 0 needs
// because it is not decimated.
CMatrix one() {
    CMatrix m(1, 1);
    m[0][0] = 1.0;
    return m;
}

}  // namespace

// The defaults are set first; the log file's path is built from the folder stored just before it.
CFreqRsps::CFreqRsps() {
    ClearSettings();
    m_strLogFolder = framework::GetUserDataFolder() + "log\\";
    m_strLogFile = m_strLogFolder + "UILog.txt";
    framework::CWriteTuningLog settings;
    m_nOutputLog = settings.GetOutputSwitch();
    m_nOutputLine = settings.GetLineLimit();
}

CFreqRsps::~CFreqRsps() = default;

// Puts the settings back to zero and then applies the defaults. The velocity constant, the log
// settings and the measured responses are not touched. Stage counts, sampling periods and merge
// frequencies remain 0 until SetTiming fills them, so no merge record is valid before that.
void CFreqRsps::ClearSettings() {
    m_nSystem = 0;
    m_nAxis = 0;
    m_nBandNum = 0;
    m_dMinFreq = 0.0;
    m_dMaxFreq = 0.0;
    m_nDebug = 0;
    m_nLayout = 0;
    m_anChannelUnit[0] = m_anChannelUnit[1] = 0;
    for (int b = 0; b < kMaxBands; ++b) {
        m_aBand[b] = BandSetting{};
        CFreqBandData& data = m_aBandData[b];
        data.nStageNum = 0;
        for (int k = 0; k < kMaxStages; ++k) {
            data.anArxOrder[k] = 0;
            data.anDecimation[k] = 0;
            data.aMerge[k] = MergeRecord{};
        }
        m_aBandJoin[b] = MergeRecord{};
    }
    SetDefaults();
}

// Also drops the cancel callback, so a caller sets its callback after this or ClearSettings. The
// result is that of SetMergeWeight, which accepts the default weight.
int CFreqRsps::SetDefaults() {
    m_nBandNum = kDefaultBandCount;
    m_nMode = kModeOpenLoop;
    m_anSamplingAddress[0] = kDefaultSamplingAddress[0];
    m_anSamplingAddress[1] = kDefaultSamplingAddress[1];
    m_anChannelUnit[0] = m_anChannelUnit[1] = 0;
    m_pfnCancel = nullptr;
    for (int b = 0; b < kMaxBands; ++b) {
        m_aBand[b].nRegNum = kDefaultRegNum;
        m_aBand[b].nInitialRegState = kDefaultInitialRegState;
        m_aBand[b].nAddingPosition = kDefaultAddingPosition;
        for (int k = 0; k < kMaxStages; ++k) m_aBandData[b].anDecimation[k] = kDecimation[k];
    }
    SetDefaultFilters();
    SetArxOrder(kDefaultArxOrder);
    return SetMergeWeight(kDefaultMergeWeight);
}

void CFreqRsps::SetDefaultFilters() {
    for (CFreqBandData& data : m_aBandData) {
        data.amNumerator[0] = one();
        data.amDenominator[0] = one();
        data.amNumerator[1] = row_of(kStage1Num);
        data.amDenominator[1] = row_of(kStage1Den);
        data.amNumerator[2] = row_of(kStage2Num);
        data.amDenominator[2] = row_of(kStage2Den);
    }
}

// Changes only how many bands count as in use; the settings of both bands are kept.
int CFreqRsps::SetBandCount(int n) {
    if (n != 1 && n != 2) return 0;
    m_nBandNum = n;
    return 1;
}

// All counts are checked before the first is stored: {2, 4} is rejected for its second value and
// band 0 keeps its old count. With n = 1 band 1 is unchanged. SetTiming sets the counts back to
// kMaxStages, so it has to come before this call.
int CFreqRsps::SetStageCounts(const int* counts, int n) {
    if (counts == nullptr || (n != 1 && n != 2)) return 0;
    for (int b = 0; b < n; ++b) {
        if (counts[b] < 1 || counts[b] > kMaxStages) return 0;
    }
    for (int b = 0; b < n; ++b) m_aBandData[b].nStageNum = counts[b];
    return 1;
}

int CFreqRsps::SetStageCount(int n) {
    if (n < 1 || n > kMaxStages) return 0;
    for (CFreqBandData& data : m_aBandData) data.nStageNum = n;
    return 1;
}

int CFreqRsps::SetMergeWeight(const double& w) {
    // The negated test also rejects a weight that is not a number; 0 is accepted.
    if (!(w >= 0.0)) return 0;
    for (int b = 0; b < kMaxBands; ++b) {
        for (MergeRecord& record : m_aBandData[b].aMerge) record.dLowerWeight = record.dUpperWeight = w;
        m_aBandJoin[b].dLowerWeight = m_aBandJoin[b].dUpperWeight = w;
    }
    return 1;
}

// Checks every count before storing, as SetStageCounts does, so a bad second value leaves band 0
// unchanged.
int CFreqRsps::SetSamplingNumbers(const int* points, int n) {
    if (points == nullptr || (n != 1 && n != 2)) return 0;
    for (int b = 0; b < n; ++b) {
        if (points[b] <= 0) return 0;
    }
    for (int b = 0; b < n; ++b) m_aBand[b].nSamplingNumber = points[b];
    return 1;
}

int CFreqRsps::SetSamplingNumber(int points) {
    if (points <= 0) return 0;
    for (BandSetting& band : m_aBand) band.nSamplingNumber = points;
    return 1;
}

// Gives both bands the same gain whatever the band count; the tandem partner's gain is held
// separately by SetSlaveMsigGain.
int CFreqRsps::SetMsigGain(int gain) {
    if (gain <= 0) return 0;
    for (BandSetting& band : m_aBand) band.nMsigGain = gain;
    return 1;
}

int CFreqRsps::SetSlaveMsigGain(int gain) {
    if (gain <= 0) return 0;
    for (BandSetting& band : m_aBand) band.nSlaveMsigGain = gain;
    return 1;
}

// The orders lie band by band: with 3 stages, band 1 stage 2 is read from index 1 x 3 + 2 = 5. The
// array must hold bands x stages values; stages and bands beyond those keep their orders.
int CFreqRsps::SetArxOrders(const int* orders, int bands, int stages) {
    if (orders == nullptr || (bands != 1 && bands != 2) || stages < 1 || stages > kMaxStages) return 0;
    for (int i = 0; i < bands * stages; ++i) {
        if (orders[i] <= 0) return 0;
    }
    for (int b = 0; b < bands; ++b) {
        for (int k = 0; k < stages; ++k) m_aBandData[b].anArxOrder[k] = orders[b * stages + k];
    }
    return 1;
}

int CFreqRsps::SetArxOrder(int order) {
    if (order <= 0) return 0;
    for (CFreqBandData& data : m_aBandData) {
        for (int& o : data.anArxOrder) o = order;
    }
    return 1;
}

int CFreqRsps::SetFrequencyBand(const double& minimum, const double& maximum) {
    // Both limits must be above 0 and differ; a value that is not a number fails a comparison and
    // is rejected too.
    if (!(0.0 < minimum && minimum < maximum)) return 0;
    m_dMinFreq = minimum;
    m_dMaxFreq = maximum;
    return 1;
}

int CFreqRsps::SetMinAmplitude(const double& amplitude) {
    // Zero is allowed here, unlike for the velocity constant below, which must be above 0.
    if (!(amplitude >= 0.0)) return 0;
    for (BandSetting& band : m_aBand) band.dMinAmplitude = amplitude;
    return 1;
}

int CFreqRsps::SetVelocityConversionConst(const double& k) {
    if (!(k > 0.0)) return 0;
    m_dVelocityConst = k;
    return 1;
}

void CFreqRsps::SetSamplingAddresses(const int addresses[2]) {
    m_anSamplingAddress[0] = addresses[0];
    m_anSamplingAddress[1] = addresses[1];
}

// Returns n rather than the 1 of the other setters. Entries past kMaxBands are ignored, and the
// positions are stored without a range check.
int CFreqRsps::SetAddingPositions(const int* positions, int n) {
    for (int b = 0; b < n && b < kMaxBands; ++b) m_aBand[b].nAddingPosition = positions[b];
    return n;
}

void CFreqRsps::SetAddingPosition(int position) {
    for (BandSetting& band : m_aBand) band.nAddingPosition = position;
}

void CFreqRsps::SetChannelUnits(const int units[2]) {
    m_anChannelUnit[0] = units[0];
    m_anChannelUnit[1] = units[1];
}

// The rate r must be above 0. With r = 8000 Hz band 0 samples every 0.125 ms and band 1 every 1
// ms, so o is 1000 Hz.
void CFreqRsps::SetTiming(double r) {
    const double o = r / kSlowBandFactor;
    m_aBand[0].nGenTimeExponent = m_aBand[0].nSmpTimeExponent = 0;
    m_aBand[0].dSamplingPeriod = 1.0 / r;
    m_aBand[1].nGenTimeExponent = m_aBand[1].nSmpTimeExponent = kSlowBandExponent;
    m_aBand[1].dSamplingPeriod = kSlowBandFactor / r;
    const double rates[kMaxBands] = {r, o};
    for (int b = 0; b < kMaxBands; ++b) {
        CFreqBandData& data = m_aBandData[b];
        // Overwrites counts set earlier by SetStageCount or SetStageCounts.
        data.nStageNum = kMaxStages;
        const double f = rates[b];
        // For r = 8000 Hz band 0 joins stage 0 around 500 Hz (250 to 1000) and stage 1 around 250
        // Hz (125 to 500); band 1 has the same at an eighth. Only the frequencies are written, so
        // weights may be set before or after.
        MergeRecord& stage0 = data.aMerge[0];
        stage0.dCenter = f / 16;
        stage0.dLower = f / 32;
        stage0.dUpper = f / 8;
        MergeRecord& stage1 = data.aMerge[1];
        stage1.dCenter = f / 32;
        stage1.dLower = f / 64;
        stage1.dUpper = f / 16;
    }
    // The bands meet around 125 Hz (62.5 to 250) for r = 8000 Hz, taken from the slow band's rate
    // because that band supplies the part below.
    m_aBandJoin[0].dCenter = o / 8;
    m_aBandJoin[0].dLower = o / 16;
    m_aBandJoin[0].dUpper = o / 4;
}

void CFreqRsps::DebugBox(const char* format, ...) const {
    // Only the value 1 shows boxes; other debug values stay silent. A shown box holds up the
    // caller until it is closed.
    if (m_nDebug != 1) return;
    va_list args;
    va_start(args, format);
    CString text;
    text.FormatV(format, args);
    va_end(args);
    AfxMessageBox(text, MB_OK);
}

}  // namespace freqrsps
