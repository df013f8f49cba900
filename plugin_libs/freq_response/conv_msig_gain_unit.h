// plugin_libs/freq_response/conv_msig_gain_unit.h
#pragma once

// The excitation is set on the NC as an integer M-sequence gain; users and
// procedures think of it as a share of the rated current or as a velocity
// amplitude. The conversions rest on the axis's velocity conversion constant
// K [m/s per internal unit] and its loop constant L = VLOOP_PROP_GAIN x
// CURRENT_CONVERSION_CONST / K.
namespace freqrsps {

// K of an axis from PC1, PC2, PIT and the drive's V_F_B_GAIN, V_D_M_RES,
// DRV_TV and BASE_T; 1 and K, or 0 when a read fails. Logged as a wrapper
// member of the frequency-response plug-ins.
int GetVelocityConversionConst(int system, int axis, double* k);

// Integer rounding half away from zero.
int RoundHalfAway(double x);

class CConvMsigGainUnit {
public:
    static int GetLoopConstants(int system, int axis, double* loop, double* k);
    static int CurrentPercentToVelocity(int serialAxis, double percent, double* velocity);
    static int VelocityToInternalUnit(int serialAxis, double velocity, int* units);
    static int VelocityToMsigGain(int serialAxis, double velocity, int* gain);
    static int MsigAmplitudeToCurrentPercent(int serialAxis, int amplitude, int* percent);
    static int CurrentPercentToMsigAmplitude(int serialAxis, int percent, int* amplitude);
};

}  // namespace freqrsps
