// plugin_libs/bode_measurement/bode_scan.h
#pragma once
#include "matwrap/matrix.h"
#include "plugin_libs/freq_response/freq_rsps.h"
#include "plugin_libs/velocity_loop/tuning.h"

class CTextInfo;

// BodeScan's measurement: the open- and closed-loop response of one axis's
// velocity loop through the M-sequence engine, its resonances, margins and
// crossover, and the Bode graphs with a result text. It changes no parameter
// itself; the run block around it holds the position loop.
namespace bodescan {

class CBodeScan : public speedgain::CTuning {
public:
    CBodeScan();
    ~CBodeScan() override;

    // 0, 259 for bad settings, or the engine's code.
    int Run() override;
    // 1 when the settings allow a run.
    int CheckSetting() const;
    // Features of the last response, the crossover moved below the first deep anti-resonance.
    int GetResponseFeatures();
    void DrawResult();
    void WriteResultText(CTextInfo& text);

    int m_nMasterGain = 0;
    int m_nSlaveGain = 0;
    double m_dMinAmplitude = 0.0;
    double m_dBandMin = 0.0;
    double m_dBandMax = 0.0;
    double m_dPeakThreshold = 0.0;
    int m_nTandemExcitation = 0;
    CMatrix m_mOpen{0, 0};
    CMatrix m_mClosed{0, 0};
    freqrsps::CFreqRsps m_FreqRsps;
    CMatrix m_mResonances{0, 0};
    CMatrix m_mAntiResonances{0, 0};
    CMatrix m_mGainMargins{0, 0};
    CMatrix m_mPhaseMargins{0, 0};
    CMatrix m_mCrossovers{0, 0};
    int m_nVgn1 = 0;
    int m_nSsf2 = 0;
    int m_nSsf6 = 0;
    int m_nFhz1 = 0;
    int m_nFhz2 = 0;
    int m_nFhz4 = 0;
    int m_nFhz5 = 0;
    int m_nVia = 0;

private:
    // The axis whose parameters the text shows: the one the user chose.
    void ParameterAxis(int* system, int* axis) const;
    void ReadServoParameters();
};

}  // namespace bodescan
