// plugin_libs/velocity_loop/velocity_loop_tuning.h
#pragma once
#include <vector>

#include "graph/graph_info.h"
#include "graph/text_info.h"
#include "matwrap/matrix.h"
#include "plugin_libs/freq_response/freq_rsps.h"
#include "plugin_libs/velocity_loop/notch_tables.h"
#include "plugin_libs/velocity_loop/tuning.h"

// The second procedure of a SpeedGain run: tunes VGN1 and the notch filters
// of an axis from velocity-loop responses the engine measures. Notches go
// against resonance peaks, VGN1 rises while the peak, the margins and the
// level's response band allow, one shallow notch goes below the phase
// crossover, and VGN1 falls until every limit holds. Each change is
// written to the NC at once; restoring after a failed run is the frame's.
namespace speedgain {

constexpr int kNcValueOutOfRange = 1;
constexpr int kVelocitySettingsFailed = 259;
constexpr int kTooHigh = 513;  // VGN1 at its upper limit and the user declined
constexpr int kTooLow = 514;   // VGN1 at its lower limit and the user declined
constexpr int kNotchCleared = 0x20001;
constexpr int kNoShallowCrossover = 0x20002;
constexpr int kDepthAtEnd = 0x20003;
constexpr int kNoGainMarginInNotch = 66818;
constexpr int kCrossoverAboveBand = 66819;
constexpr double kNoPeak = -100.0;

// A band of frequencies [Hz], bounds included.
struct FrequencyBand {
    double dMin = 0.0, dMax = 0.0;
};

class CVelocityLoopTuning : public CTuning {
public:
    CVelocityLoopTuning();
    ~CVelocityLoopTuning() override;
    int Run() override;

    // Settings the plug-in frame copies in before each run.
    int m_nBaseVgn1 = 40;
    double m_dBandMin = 0.0, m_dBandMax = 2250.0;
    double m_dIncreaseRate = 0.0;
    int m_nIncreaseOffset = 0;
    int m_nDecreaseOffset = 0;
    std::vector<FrequencyBand> m_aOverlapBands;
    std::vector<FrequencyBand> m_aDepthBands;
    int m_anBandDepthAddition[2] = {};
    double m_dAntiResonanceThreshold = 0.0;
    double m_dShallowMin = 0.0, m_dShallowLimit = 0.0;
    int m_nTableRange = 0;
    double m_dFrequencyCoefficient = 0.0;
    double m_adResponseBandLimit[8] = {};
    double m_dPeakFrequencyFloor = 0.0;
    int m_nDepthStep = 0;
    double m_dPeakHeightFloor = 0.0;
    int m_nTuningLevel = 0;
    int m_nShallowDepth = 5;
    int m_nShortMode = 0;
    int m_nPreparedBefore = 0;

    // Read by the settings check.
    double m_dGainMarginRef = 0.0, m_dPhaseMarginRef = 0.0, m_dPeakLimit = 0.0;
    int m_nMsigAmplitude = 0;

    // NC parameter state, kept in step with every write.
    int m_nVgn1 = 0;
    int m_nChanged = 1;
    int m_anFilterHz[kFilterCount] = {};
    int m_anDepthParam[2] = {};  // SSF2, SSF6
    int m_anFilterDepth[kFilterCount] = {};

    double m_dResponseBand = -1.0;  // negative: no limit
    int m_nPass = 0;

    CMatrix m_mClosed{0, 0}, m_mOpen{0, 0};
    CMatrix m_mResonances{0, 0}, m_mAntiResonances{0, 0};
    CMatrix m_mGainMargins{0, 0}, m_mPhaseMargins{0, 0}, m_mCrossovers{0, 0};
    freqrsps::CFreqRsps m_FreqRsps;

    // Lookups of the notch tables, logged.
    NotchLookup LookupNotchFrequency(double frequency, int range) const;
    int LookupShallowNotchFrequency(double frequency, int* result) const;
    int DepthFromPeakHeight(double height) const;
    // VGN1's limits for the base VGN1, from [SpeedGain] of KVT.ini.
    void GetVgn1Limits(int* lower, int* upper) const;
    double GetResponseBand();
    int ExtractTargetPeak(CMatrix* peak) const;
    // The features of the last response, the crossover moved below the first deep anti-resonance.
    int GetResponseFeatures();

private:
    int CheckIniParameters();
    int GetNcParameters();
    int SetVgn1(int value);
    int ChangeVgn1(int value, int* done, int* atLimit);
    int StepSize(double peak, double gm, double pm) const;
    double TargetPeakGain() const;
    double FirstOf(const CMatrix& m) const;

protected:
    // One step of a gain phase on the features held (a step after no change measures nothing).
    int GainIncreaseStep(int trial, int* done, int* atLimit);
    int GainDecreaseStep(int trial, int* done, int* atLimit);

private:
    int RunPhase(int kind, int* bandReached, int* atLimit);

    int SetFilterFrequency(int filter, int hz);
    int SetDepthParameter(int filter, int value);
    int SetFilterDepth(int filter, int depth);
    int ClearFilter(int filter);
    int SetNotchAtFrequency(int filter, double frequency, double height, double objectFrequency);
    int TryNotchFrequencies(int filter, double peakGain, double peakFrequency, double peakHeight);
    bool CanChangeDepth(int filter, double peakFrequency) const;
    int ChangeDepth(int filter);
    bool IsShallowNotchBandTaken(double frequency) const;
    int GetMargins(double* gm, double* pm) const;
    int NotchFilterStep(int trial, int* done, int* bandReached, int* atLimit);
    int SetShallowNotch(int atLimit);

    int MeasureAndGetFeatures();
    int MeasureResponse();
    void DrawResponse();
    CGraphInfo DrawGainGraph() const;
    CGraphInfo DrawPhaseGraph() const;
    void WriteResultText(CTextInfo* text);
    void LogTrial(int trial) const;
};

}  // namespace speedgain
