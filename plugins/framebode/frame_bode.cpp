// plugins/framebode/frame_bode.cpp
#include "plugins/framebode/frame_bode.h"

#include <cfloat>
#include <cmath>

#include "platform/message_box.h"
#include "plugin_framework/kvtif.h"
#include "plugin_libs/freq_response/tandem.h"
#include "plugin_libs/velocity_loop/result_graphs.h"

namespace framebode {
namespace {

using framework::Kvtif;

// Blue and black in RGB order, for the response curve and the result text.
constexpr COLORREF kResponseColour = RGB(0, 0, 255);
constexpr COLORREF kTextColour = RGB(0, 0, 0);
// One square metre is 10000 square centimetres, so 0.001 kg m2 is shown as 10.00 kgcm2.
constexpr double kKgm2ToKgcm2 = 10000.0;
constexpr double kPi = 3.141592653589793;
// Run passes these two signals in this order, torque first and speed feedback second. The unit
// list there must keep the same order, because the two arrays are matched by index.
constexpr int kTorqueSignal = 1;
constexpr int kSpeedFeedbackSignal = 16;
constexpr int kAddToCurrent = 0;
constexpr int kInformationDouble = 3;
constexpr int kMissingMatrix = -1;

}  // namespace

// Both inertias are converted to kgcm2 before they are printed and compared. A crossing of 0
// stands for "none found" and must leave early, since the formula below divides by it.
void AddInertiaLines(CTextInfo& text, double motorInertia, double crossing) {
    const double motor = motorInertia * kKgm2ToKgcm2;
    text.AddFMT("Motor Inertia: %-5.2f[kgcm2]", motor);
    if (crossing == 0.0) {
        text.AddSTR("Load Inertia: N/A[kgcm2]");
        text.AddSTR("Inertia Rate: N/A[%]");
        return;
    }
    // The whole inertia the motor sees, as the crossing of a pure inertia gives it.
    const double load = 1.0 / (2.0 * crossing * kPi) * kKgm2ToKgcm2;
    text.AddFMT("Load Inertia: %-5.2f[kgcm2]", load);
    if (motor != 0.0) {
        // Adding 0.5 before truncating rounds to the nearest percent. With a crossing of 50 Hz the
        // inertia is 31.83 kgcm2; against a motor of 10 kgcm2 that is 318.3, plus 0.5 is 318.8,
        // shown as 318.
        text.AddFMT("Inertia Ratio: %d[%%]", static_cast<int>(std::trunc(load / motor * 100.0 + 0.5)));
    } else {
        text.AddSTR("Inertia Rate: N/A[%]");
    }
}

CFrameBode::CFrameBode() { Clear(); }

CWrapFrameBode::CWrapFrameBode() = default;
CWrapFrameBode::~CWrapFrameBode() = default;
CFrameBode::~CFrameBode() = default;

// Puts the gains, the target and the graph link back to zero; the band, the peak threshold, the
// stored response and the engine keep their values. While a graph is to be shown, CheckSetting
// refuses to run until a graph and a font height of at least 1 have been set again.
void CFrameBode::Clear() {
    m_nFontHeight = 0;
    m_iMSignalGain = 0;
    m_nSlaveGain = 0;
    m_iTargetAxisNum = 0;
    m_iTargetSystemNum = 0;
    m_pDrawGraph = nullptr;
    m_nTandemExcitation = 0;
    m_nSlaveData = 0;
}

// Like the other checking setters here, answers 1 when the value is taken and 0 when it is
// refused, in which case the old value stays.
int CFrameBode::SetMSignalGain(int gain) {
    if (gain < 1) return 0;
    m_iMSignalGain = gain;
    return 1;
}

// Both gains are checked before either is stored, so a refused call never leaves a mixed pair. Run
// passes the slave gain on only when tandem is 1.
int CFrameBode::SetMSignalGains(int master, int slave, int tandem) {
    if (master < 1 || slave < 1) return 0;
    m_iMSignalGain = master;
    m_nSlaveGain = slave;
    m_nTandemExcitation = tandem;
    return 1;
}

// System and axis count from 0; the result text adds 1 to each. The target is kept here for that
// text and also given to the engine for the measurement.
int CFrameBode::SetTarget(int system, int axis, int slaveFlag) {
    if (system < 0 || axis < 0) return 0;
    m_iTargetSystemNum = system;
    m_iTargetAxisNum = axis;
    m_nSlaveData = slaveFlag;
    m_FreqRsps.SetTarget(system, axis, slaveFlag);
    return 1;
}

// The lower limit must be above 0 and strictly below the upper one. The band is kept here as well
// because DrawResult scales the graphs with it after the engine has measured.
int CFrameBode::SetFrequencyBand(double minimum, double maximum) {
    if (minimum <= 0.0 || minimum >= maximum) return 0;
    m_FreqRsps.SetFrequencyBand(minimum, maximum);
    m_dBandMin = minimum;
    m_dBandMax = maximum;
    return 1;
}

int CFrameBode::SetSamplingNumber(int n) {
    if (n < 1) return 0;
    return m_FreqRsps.SetSamplingNumber(n);
}

int CFrameBode::SetVelocityConversionConst(double k) { return m_FreqRsps.SetVelocityConversionConst(k); }

// A value of 1 makes Run open a message box before it measures; the engine receives the same value
// as its debug switch.
int CFrameBode::SetShowWarningDialog(int show) {
    m_nShowWarningDialog = show;
    m_FreqRsps.SetDebug(show);
    return 1;
}

// The threshold is a level in dB. With -15, an anti-resonance at -20 dB counts as deep in
// GetResponseFeatures and one at -10 dB is passed over.
int CFrameBode::SetPeakThreshold(double threshold) {
    m_dPeakThreshold = threshold;
    return 1;
}

// Goes through all the conditions instead of stopping at the first, so one run writes a line for
// each bad setting. The graph and font conditions apply only when a graph is to be shown.
int CFrameBode::CheckSetting() {
    bool ok = true;
    CString line;
    auto fail = [&](const CString& text) {
        Write(text);
        ok = false;
    };
    if (m_nShowGraph == 1 && m_pDrawGraph == nullptr) fail("m_pDrawGraph=NULL, m_bShowGraph=TRUE\n");
    // The comma expression formats the line first and then passes it on, so the one buffer serves
    // each message in turn.
    if (m_nShowGraph == 1 && m_nFontHeight < 1) fail((line.Format("m_iFontHeight = %d\n", m_nFontHeight), line));
    if (m_iMSignalGain < 0) fail((line.Format("m_iMSignalGain = %d\n", m_iMSignalGain), line));
    if (m_iTargetSystemNum < 0) fail((line.Format("m_iTargetSystemNum = %d\n", m_iTargetSystemNum), line));
    if (m_iTargetAxisNum < 0) fail((line.Format("m_iTargetAxisNum = %d\n", m_iTargetAxisNum), line));
    return ok ? 1 : 0;
}

int CFrameBode::Run() {
    Write("\n<BodeScan>\n");
    if (CheckSetting() != 1) {
        Write("Ilegal parameter\n");
        return freqrsps::kInvalidSetting;
    }
    // All engine settings have to be in place before MeasureMachineResponse is called below.
    m_FreqRsps.SetMsigGain(m_iMSignalGain);
    if (m_nTandemExcitation == 1) m_FreqRsps.SetSlaveMsigGain(m_nSlaveGain);
    m_FreqRsps.SetAddingPosition(kAddToCurrent);
    const int signals[2] = {kTorqueSignal, kSpeedFeedbackSignal};
    m_FreqRsps.SetSamplingAddresses(signals);
    const int units[2] = {freqrsps::kUnitTorque, freqrsps::kUnitPitch};
    m_FreqRsps.SetChannelUnits(units);
    if (m_nShowWarningDialog == 1) AfxMessageBox("Get Frequency Response", MB_OK);
    const int result = m_FreqRsps.MeasureMachineResponse(&m_mResponse);
    // An engine failure is returned unchanged and skips the drawing, so DrawResult runs only after
    // a successful measurement.
    if (result != 0) return result;
    if (m_nShowGraph == 1) DrawResult();
    return 0;
}

int CFrameBode::GetResponseFeatures(CMatrix* resonances, CMatrix* antiResonances, CMatrix* gainMargins,
                                    CMatrix* phaseMargins, CMatrix* crossovers) {
    // Every output is required, and the check comes before anything is written, so a call with a
    // missing matrix changes none of the others.
    if (!resonances || !antiResonances || !gainMargins || !phaseMargins || !crossovers) return kMissingMatrix;
    CMatrix engine(0, 0);
    const int status = m_FreqRsps.GetFeatures(resonances, antiResonances, gainMargins, phaseMargins, &engine);
    if (status != 0) return status;
    crossovers->ReNew(engine.Row(), engine.Col());
    if (engine.Row() == 0 || engine.Col() == 0) return 0;
    // With no anti-resonance to compare against, the engine's first crossing is the answer.
    if (antiResonances->Col() == 0) {
        (*crossovers)[0][0] = engine[0][0];
        return 0;
    }
    // Starting from the lowest double lets the first crossing below an anti-resonance win; later
    // ones must be higher to replace it.
    double best = -DBL_MAX, bestMargin = 0.0, previous = 0.0;
    int k = 0, start = 0;
    bool anyBelow = false;
    // Writes the crossing kept so far as the next output.
    auto keep = [&] {
        // The phase margin in column 0 is overwritten to belong to the crossing just kept, so the
        // caller's margins change along with the crossings.
        if (k < crossovers->Col()) (*crossovers)[0][k++] = best;
        if (phaseMargins->Row() > 0 && phaseMargins->Col() > 0) (*phaseMargins)[0][0] = bestMargin;
    };
    // Looks for the highest crossing below a deep anti-resonance. With crossings at 20, 60 and 150
    // Hz and a deep one at 50 Hz, 20 is kept, 60 ends the inner search, and 20 becomes the first
    // output.
    for (int i = 0; i < antiResonances->Col(); ++i) {
        if (!((*antiResonances)[1][i] < m_dPeakThreshold)) continue;
        anyBelow = true;
        // Once one deep anti-resonance has been handled, the search ends if the response begins
        // below it; a further one is tried only when the response starts at or above the earlier
        // frequency.
        if (previous != 0.0 && m_mResponse.Col() > 0 && m_mResponse[0][0] < previous) break;
        const double fa = (*antiResonances)[0][i];
        previous = fa;
        bool found = false, passed = false;
        for (int j = start; j < engine.Col(); ++j) {
            const double c = engine[0][j];
            if (c < fa && c > best && j < phaseMargins->Col()) {
                best = c;
                bestMargin = (*phaseMargins)[0][j];
                found = true;
            } else if (c > fa) {
                // The next anti-resonance resumes at this crossing, so those already passed are
                // not looked at again.
                start = j;
                passed = true;
                break;
            }
        }
        if (!passed) start = engine.Col();
        if (found) keep();
    }
    // No anti-resonance was deep enough, so the engine's first crossing is used as if there were
    // none.
    if (!anyBelow) (*crossovers)[0][0] = engine[0][0];
    return 0;
}

// Uses the response stored by the last Run and the band from SetFrequencyBand, and does nothing
// without a graph.
void CFrameBode::DrawResult() {
    if (m_pDrawGraph == nullptr) return;
    CTextInfo text;
    WriteResultText(text);
    const speedgain::BodePlot plot{&m_mResponse, kResponseColour};
    speedgain::ShowBodeGraphs(*m_pDrawGraph, m_dBandMin, m_dBandMax, &plot, 1, text);
}

void CFrameBode::WriteResultText(CTextInfo& text) {
    CMatrix res(0, 0), anti(0, 0), gm(0, 0), pm(0, 0), cross(0, 0);
    GetResponseFeatures(&res, &anti, &gm, &pm, &cross);
    text.SetLogFontHeight(m_nFontHeight);
    text.SetColor(kTextColour);
    int system = m_iTargetSystemNum, axis = m_iTargetAxisNum;
    // For a slave measurement the heading, VGN1, VIA and motor inertia come from the tandem
    // partner of the target. If the partner cannot be found, the target itself is shown.
    if (m_nSlaveData == 1) {
        // The partner's number is a serial one: it may lie in another part system.
        int serial = 0, partnerSystem = 0, partnerAxis = 0;
        if (Kvtif().ConvertSystemAxisToSerialAxis(system, axis, &serial) == 0 &&
            freqrsps::FindTandemPartner(serial, &partnerSystem, &partnerAxis) > 0) {
            system = partnerSystem;
            axis = partnerAxis;
        }
    }
    text.AddFMT("Target Sys. %d / Axis %d", system + 1, axis + 1);
    int vgn1 = 0, via = 0;
    Kvtif().ServoGetParameter(system, axis, "VGN1", &vgn1);
    Kvtif().ServoGetParameter(system, axis, "VIA", &via);
    text.AddFMT("VGN1 : %d", vgn1);
    text.AddFMT("VIA : %d", via);
    // The matrix may be empty, so its size is checked before reading; 0 then means "N/A" both here
    // and in AddInertiaLines.
    const double crossing = cross.Row() > 0 && cross.Col() > 0 ? cross[0][0] : 0.0;
    if (crossing == 0.0) {
        text.AddSTR("Cross Frequency : N/A");
    } else {
        text.AddFMT("Cross Frequency : %-5.2f[Hz]", crossing);
    }
    text.AddSTR("Anti Vib. Peaks :");
    for (int k = 0; k < anti.Col(); ++k) text.AddFMT("%-5.2f[Hz], %-5.2f[dB]", anti[0][k], anti[1][k]);
    text.AddSTR("Vib. Peaks :");
    for (int k = 0; k < res.Col(); ++k) text.AddFMT("%-5.2f[Hz], %-5.2f[dB], %-5.2f[dB]", res[0][k], res[1][k], res[2][k]);
    double motor = 0.0;
    Kvtif().GetInformation(system, axis, "MOTOR_INERTIA", &motor, kInformationDouble);
    AddInertiaLines(text, motor, crossing);
}

}  // namespace framebode
