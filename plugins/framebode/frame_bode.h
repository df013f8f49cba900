// plugins/framebode/frame_bode.h
#pragma once
#include "matwrap/matrix.h"
#include "plugin_framework/tuning.h"
#include "plugin_libs/freq_response/freq_rsps.h"

class CTextInfo;

// FrameBode's measurement: the mechanical response of one axis (torque in,
// speed out) with the position loop held, its resonances and 0 dB crossing
// fc, and the inertia 1 / (2 pi fc) beside the motor's.
namespace framebode {

// The inertia lines of the result text: motor inertia [kg m2] and the crossing [Hz] (0 for none).
void AddInertiaLines(CTextInfo& text, double motorInertia, double crossing);

class CFrameBode : public framework::CTuning {
public:
    CFrameBode();
    ~CFrameBode() override;
    // 0, 259 for bad settings, or the engine's code.
    int Run() override;

    void Clear();
    int SetMSignalGain(int gain);
    int SetMSignalGains(int master, int slave, int tandem);
    int SetTarget(int system, int axis, int slaveFlag);
    int SetFrequencyBand(double minimum, double maximum);
    int SetSamplingNumber(int n);
    int SetVelocityConversionConst(double k);
    int SetShowWarningDialog(int show);
    int SetPeakThreshold(double threshold);

    int CheckSetting();
    // The crossing moved below the first deep anti-resonance; -1 for a missing matrix.
    int GetResponseFeatures(CMatrix* resonances, CMatrix* antiResonances, CMatrix* gainMargins,
                            CMatrix* phaseMargins, CMatrix* crossovers);
    void DrawResult();
    void WriteResultText(CTextInfo& text);

    const CMatrix& GetResponse() const { return m_mResponse; }
    int GetMSignalGain() const { return m_iMSignalGain; }
    int GetSlaveMSignalGain() const { return m_nSlaveGain; }
    int GetTandemExcitation() const { return m_nTandemExcitation; }
    freqrsps::CFreqRsps& Engine() { return m_FreqRsps; }

private:
    int m_iMSignalGain = 0;
    int m_nSlaveGain = 0;
    int m_iTargetAxisNum = 0;
    double m_dBandMin = 0.0;
    double m_dBandMax = 0.0;
    int m_iTargetSystemNum = 0;
    double m_dPeakThreshold = 0.0;
    CMatrix m_mResponse{0, 0};
    freqrsps::CFreqRsps m_FreqRsps;
    int m_nTandemExcitation = 0;
    int m_nSlaveData = 0;
};

// What the wizard hands to its execution page: one measurement, owned, with
// the procedure's setters; it runs the procedure and returns its result.
class CWrapFrameBode : public framework::CTuning {
public:
    CWrapFrameBode();
    ~CWrapFrameBode() override;
    int Run() override { return m_FrameBode.Run(); }

    int SetMSignalGain(int gain) { return m_FrameBode.SetMSignalGain(gain); }
    int SetMSignalGains(int master, int slave, int tandem) { return m_FrameBode.SetMSignalGains(master, slave, tandem); }
    int SetTarget(int system, int axis, int slaveFlag) { return m_FrameBode.SetTarget(system, axis, slaveFlag); }
    int SetFrequencyBand(double minimum, double maximum) { return m_FrameBode.SetFrequencyBand(minimum, maximum); }
    int SetSamplingNumber(int n) { return m_FrameBode.SetSamplingNumber(n); }
    int SetVelocityConversionConst(double k) { return m_FrameBode.SetVelocityConversionConst(k); }
    int SetShowWarningDialog(int show) { return m_FrameBode.SetShowWarningDialog(show); }
    int SetPeakThreshold(double threshold) { return m_FrameBode.SetPeakThreshold(threshold); }
    int SetShowGraph(int show) { return m_FrameBode.SetShowGraph(show); }
    void SetDrawGraph(CDrawGraph* graphs) { m_FrameBode.SetDrawGraph(graphs); }
    int SetFontHeight(int height) { return height < 1 ? 0 : m_FrameBode.SetFontHeight(height); }

    CFrameBode& Procedure() { return m_FrameBode; }

private:
    CFrameBode m_FrameBode;
};

}  // namespace framebode
