// plugin_libs/velocity_loop/msig_gain_tuning.h
#pragma once
#include "matwrap/matrix.h"
#include "plugin_libs/velocity_loop/tuning.h"

// The first procedure of a SpeedGain run: raises the M-sequence excitation
// at the speed command until the current feedback's peak to peak exceeds
// the required amplitude, stopping on resonance, on too small a feedback
// too often, or after too many trials.
namespace speedgain {

constexpr int kSettingsCheckFailed = 0x103;
constexpr int kTooManyTrials = 0xa0001;
constexpr int kFeedbackTooSmall = 0xa0002;
constexpr int kResonance = 0xa0003;
constexpr int kSamplingAbnormal = 0x10000;
constexpr int kEmergencyStop = 516;
constexpr int kWrongDataSize = 0x10402;
constexpr int kFetchFailed = 0x10403;

class CMSigGainTuning : public CTuning {
public:
    CMSigGainTuning();
    ~CMSigGainTuning() override;
    int Run() override;

    int GetMsigInt(const char* key, int& value) const;
    int GetMsigDouble(const char* key, double& value) const;
    // Stores the amplitude product and both peaks to peaks for the velocity-loop tuning.
    int SaveAmplitude() const;
    // The integer gain sent to the NC for the current amount, at least 1.
    int NoiseAmplitude() const;

    double m_dConversionFactor = 0.0;
    double m_dAmount = 0.0;  // % of the stall current
    int m_nMinAmplitude = 0;
    double m_dInitialAmount = 0.0;
    double m_dAmountStep = 0.0;
    double m_dVelocityConst = 0.0;
    CMatrix m_mSamples{3, 2048};
    int m_nVgn1 = 0;
    int m_nCurrentPP = 0;
    double m_dSpeedPP = 0.0;
    int m_nAmplitudeProduct = 0;
    int m_nStatus5Tolerance = 1;
    int m_nSmallCount = 0;
    int m_nTrial = 0;
    double m_dCurrentFbCoefficient = 0.0;
    int m_nMaxSmallCount = 0;
    int m_nMaxTrials = 0;
    double m_dResonanceThreshold = 0.0;

private:
    int CheckIniParameters();
    int GetSamplingExponent(int* exponent);
    // The axis whose gains and constants the amounts are reckoned with: its
    // tandem partner when the sampled data are the partner's (the slave-data
    // flag), else the axis itself. 0, or the result of the read that failed
    // (the amounts are then not reckoned with the wrong axis's values).
    int DataAxis(int* system, int* axis) const;
    int CalcConversionFactor();
    int ExciteAndAcquire(int exponent);
    int CalcTandemGains(int partnerSystem, int partnerAxis, int* master, int* partner) const;
    int StartAndPoll(int partnerSerial);
    void DrawGraphs();
};

}  // namespace speedgain
