// plugin_libs/freq_response/conv_msig_gain_unit.cpp
#include "plugin_libs/freq_response/conv_msig_gain_unit.h"

#include <cmath>

#include "plugin_framework/kvtif.h"
#include "plugin_framework/log_viewer_link.h"
#include "plugin_libs/freq_response/engine_log.h"

namespace freqrsps {
namespace {

using framework::Kvtif;

// The loop constants work on floating-point values, so gains are read with the double code and the
// drive's integer figures with the int code; the code passed must match the variable behind the
// pointer.
constexpr int kIntType = 2;
constexpr int kDoubleType = 3;
constexpr int kNotUsable = -1;
constexpr double kGainShare = 0.5;  // the M-sequence gain drives half the loop's proportional gain

// The part system and axis of a serial axis; -1 when the library is not usable.
int to_system_axis(int serialAxis, int* system, int* axis) {
    // Kvtif's calls give 0 for success while the conversions below give 1, so callers compare this
    // result with 0 and pass any other value on as their own result.
    if (!Kvtif().IsReady()) return kNotUsable;
    return Kvtif().ConvertSerialAxisToSystemAxis(serialAxis, system, axis);
}

// The status of the read is dropped and the value starts at 0.0, so a caller that divides by the
// result has to test for zero itself.
double read_double(int system, int axis, const char* name) {
    double value = 0.0;
    Kvtif().GetInformation(system, axis, name, &value, kDoubleType);
    return value;
}

}  // namespace

int RoundHalfAway(double x) { return static_cast<int>(x >= 0.0 ? x + 0.5 : x - 0.5); }

int GetVelocityConversionConst(int system, int axis, double* k) {
    LogCall("CKVTIF::GetVelocityConversionConst( %d, %d )", system, axis);
    int pc1 = 0, pc2 = 0, pit = 0, vfb = 0, vdm = 0, tv = 0;
    double baseT = 0.0;
    // The reads are chained, so the first that does not return 0 stops the rest and makes the
    // constant unusable.
    const bool read = Kvtif().ServoGetParameter(system, axis, "PC1", &pc1) == 0 &&
                      Kvtif().ServoGetParameter(system, axis, "PC2", &pc2) == 0 &&
                      Kvtif().ServoGetParameter(system, axis, "PIT", &pit) == 0 &&
                      Kvtif().GetInformation(system, axis, "V_F_B_GAIN", &vfb, kIntType) == 0 &&
                      Kvtif().GetInformation(system, axis, "V_D_M_RES", &vdm, kIntType) == 0 &&
                      Kvtif().GetInformation(system, axis, "DRV_TV", &tv, kIntType) == 0 &&
                      Kvtif().GetInformation(system, axis, "BASE_T", &baseT, kIntType) == 0;
    // ldexp multiplies by 2 to the power DRV_TV, so a value of 3 scales the time base by 8. A zero
    // in any factor makes the denominator 0, which is tested before the division.
    const double denominator = std::ldexp(baseT / 1000.0, tv) * vfb * vdm * pc2;
    const bool usable = read && k != nullptr && denominator != 0.0;
    if (usable) {
        *k = pc1 * (pit / 1000.0) / denominator;
        LogResult(framework::kLogSuccess, "CKVTIF::GetVelocityConversionConst( %d, %d ) was succeeded.(%5.2f)", system,
                  axis, *k);
    } else {
        LogResult(framework::kLogFailure, "CKVTIF::GetVelocityConversionConst( %d, %d ) was not succeeded(%d).",
                  system, axis, 0);
    }
    // Runs on success and on failure alike, so that the step opened by LogCall is closed either
    // way.
    LogEnd();
    return usable ? 1 : 0;
}

// Returns 1 with both constants set, the code of a failing gain read, or 0 when K cannot be had or
// is 0. K is written before it is tested, so only a result of 1 makes the two outputs usable
// together.
int CConvMsigGainUnit::GetLoopConstants(int system, int axis, double* loop, double* k) {
    if (loop == nullptr || k == nullptr) return 0;
    double prop = 0.0, current = 0.0;
    int status = Kvtif().GetInformation(system, axis, "VLOOP_PROP_GAIN", &prop, kDoubleType);
    if (status != 0) return status;
    status = Kvtif().GetInformation(system, axis, "CURRENT_CONVERSION_CONST", &current, kDoubleType);
    if (status != 0) return status;
    if (GetVelocityConversionConst(system, axis, k) != 1 || *k == 0.0) return 0;
    *loop = prop * current / *k;
    return 1;
}

// Divides the percentage by L. With a proportional gain of 100, a current constant of 0.5 and K =
// 0.01, L is 100 x 0.5 / 0.01 = 5000, and 10 percent gives 0.002.
int CConvMsigGainUnit::CurrentPercentToVelocity(int serialAxis, double percent, double* velocity) {
    int system = 0, axis = 0;
    const int status = to_system_axis(serialAxis, &system, &axis);
    if (status != 0) return status;
    if (velocity == nullptr) return 0;
    const double current = read_double(system, axis, "CURRENT_CONVERSION_CONST");
    const double prop = read_double(system, axis, "VLOOP_PROP_GAIN");
    double k = 0.0;
    if (GetVelocityConversionConst(system, axis, &k) != 1 || k == 0.0) return 0;
    const double loop = prop * current / k;
    // L is the divisor below; a gain or current constant of 0 ends here with the output untouched.
    if (loop == 0.0) return 0;
    *velocity = percent / loop;
    return 1;
}

int CConvMsigGainUnit::VelocityToInternalUnit(int serialAxis, double velocity, int* units) {
    int system = 0, axis = 0;
    to_system_axis(serialAxis, &system, &axis);
    if (units == nullptr) return 0;
    double k = 0.0;
    // K of 0 passes the check of its own denominator when PC1 or PIT is 0, so it is tested again
    // before dividing by it. A velocity of 0.5 with K = 0.01 gives 50 units.
    if (GetVelocityConversionConst(system, axis, &k) != 1 || k == 0.0) return 0;
    *units = RoundHalfAway(velocity / k);
    return 1;
}

// Turns the velocity into internal units, then multiplies by the proportional gain and kGainShare.
// A velocity of 0.5 with K = 0.01 and a gain of 30 gives 50 x 30 x 0.5 = 750; rounding comes last,
// so the fraction of a unit is not lost on the way.
int CConvMsigGainUnit::VelocityToMsigGain(int serialAxis, double velocity, int* gain) {
    int system = 0, axis = 0;
    const int status = to_system_axis(serialAxis, &system, &axis);
    if (status != 0) return status;
    if (gain == nullptr) return 0;
    const double prop = read_double(system, axis, "VLOOP_PROP_GAIN");
    double k = 0.0;
    if (GetVelocityConversionConst(system, axis, &k) != 1 || k == 0.0) return 0;
    *gain = RoundHalfAway(velocity / k * prop * kGainShare);
    return 1;
}

namespace {

// VGN1 of a serial axis with its loop constants: 1 when all were read and
// usable, 0 when VGN1 is 0 or the constants fail, or the failing call's code.
int amplitude_constants(int serialAxis, int* vgn1, double* loop, double* k) {
    int system = 0, axis = 0;
    int status = to_system_axis(serialAxis, &system, &axis);
    if (status != 0) return status;
    status = Kvtif().ServoGetParameter(system, axis, "VGN1", vgn1);
    if (status != 0) return status;
    // L x K is the divisor of the percent-to-amplitude direction and VGN1 that of the other;
    // testing both here covers the two callers.
    if (*vgn1 == 0 || CConvMsigGainUnit::GetLoopConstants(system, axis, loop, k) != 1 || *loop * *k == 0.0) return 0;
    return 1;
}

}  // namespace

// K cancels out in L x K, which leaves the proportional gain times the current constant. With L x
// K = 50 and VGN1 = 100, an amplitude of 20 gives 20 / 100 x 50 = 10 percent. The cast to double
// keeps 20 / 100 from becoming 0.
int CConvMsigGainUnit::MsigAmplitudeToCurrentPercent(int serialAxis, int amplitude, int* percent) {
    if (percent == nullptr) return 0;
    int vgn1 = 0;
    double loop = 0.0, k = 0.0;
    const int status = amplitude_constants(serialAxis, &vgn1, &loop, &k);
    if (status != 1) return status;
    *percent = RoundHalfAway(static_cast<double>(amplitude) / vgn1 * loop * k);
    return 1;
}

// The inverse of MsigAmplitudeToCurrentPercent: 10 percent with L x K = 50 and VGN1 = 100 gives
// 20. Both directions round, so a round trip can shift the value: 21 gives 10.5, kept as 11
// percent, which comes back as 22.
int CConvMsigGainUnit::CurrentPercentToMsigAmplitude(int serialAxis, int percent, int* amplitude) {
    if (amplitude == nullptr) return 0;
    int vgn1 = 0;
    double loop = 0.0, k = 0.0;
    const int status = amplitude_constants(serialAxis, &vgn1, &loop, &k);
    if (status != 1) return status;
    *amplitude = RoundHalfAway(percent / (loop * k) * vgn1);
    return 1;
}

}  // namespace freqrsps
