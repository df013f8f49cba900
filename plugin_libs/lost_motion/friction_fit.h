// plugin_libs/lost_motion/friction_fit.h
#pragma once
#include "matwrap/matrix.h"

// The least-squares identification of one axis's friction from the speed
// and current of a whole circle: current = J * acceleration + Fc * sign(v)
// + C + B * v, solved through the normal equations.
namespace backlash {

constexpr int kFitTooFewSamples = 0x31000;
constexpr int kFitSingular = 0x32000;

struct FrictionFit {
    double J = 0.0;   // coefficient of the acceleration
    double Fc = 0.0;  // Coulomb friction
    double C = 0.0;   // constant offset
    double B = 0.0;   // viscous coefficient
};

// speed and current are columns of equal length n, dt the sampling step.
// 0, kFitTooFewSamples for n below 2 or a zero step, kFitSingular when the
// normal matrix has no inverse.
int FitFriction(const CMatrix& speed, const CMatrix& current, double dt, FrictionFit* fit);

}  // namespace backlash
