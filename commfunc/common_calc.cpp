// commfunc/common_calc.cpp
#include "commfunc/common_calc.h"

#include <cmath>

namespace CommFunc {

// Works out sampling periods, difference quotients, the limits of a ten-division axis and decimal
// rounding, each from its arguments alone. The two StdInfo methods belong together: for the same
// arguments their results lie ten divisions apart, with stdPos counted in divisions from stdVal up
// to the maximum.
CCommonCalc::~CCommonCalc() = default;

double CCommonCalc::CalcSamplingCycle(short n, short m) {
    return std::pow(2.0, n) * 125.0 / 9.0 / 1000000.0 * m;
}

double CCommonCalc::Calc2PointSpeed(const tagDPOINT& p1, const tagDPOINT& p2, const double& dt) {
    return (p2.y - p1.y) / dt;
}

double CCommonCalc::CalcAcceleration(const tagDPOINT& p1, const tagDPOINT& p2,
                                     const tagDPOINT& p3, const double& dt) {
    // x is not read, so the points must be dt apart; y of 0, 1, 4 with dt = 1 gives 3 - 1 = 2.
    return (Calc2PointSpeed(p2, p3, dt) - Calc2PointSpeed(p1, p2, dt)) / dt;
}

double CCommonCalc::CalcOneDivVal(const double& a, const double& b) {
    return std::fabs(a - b) * 0.1;
}

double CCommonCalc::CalcMaxValFromOneDiv(const double& minimum, const double& oneDiv) {
    return minimum + 10.0 * oneDiv;
}

double CCommonCalc::CalcMaxValFromStdInfo(const double& oneDiv, const double& stdPos,
                                          const double& stdVal) {
    return oneDiv * stdPos + stdVal;
}

double CCommonCalc::CalcMinValFromStdInfo(const double& oneDiv, const double& stdPos,
                                          const double& stdVal) {
    return (stdPos - 10.0) * oneDiv + stdVal;
}

double CCommonCalc::CalcValidDigit(const double& x, int n) {
    if (x == 0.0) {
        return 0.0;
    }
    const double magnitude = std::fabs(x);
    // For x = 123 and n = 2, k is -1 and s is 0.1: 12.3 floors to 12, is raised to 13 and scales
    // back to 130.
    const double k = n - std::floor(std::log10(magnitude)) - 1.0;
    const double s = std::pow(10.0, k);
    const double raised = (std::floor(magnitude * s) + 1.0) / s;
    return x < 0.0 ? -raised : raised;
}

double CCommonCalc::CalcFloatRound(const double& x, int n) {
    // 10^|n| by repeated squaring; the magnitude is taken unsigned so that the
    // most negative int does not overflow.
    unsigned e = n < 0 ? 0u - static_cast<unsigned>(n) : static_cast<unsigned>(n);
    double p = 1.0;
    double base = 10.0;
    while (e != 0) {
        if (e & 1u) {
            p *= base;
        }
        base *= base;
        e >>= 1;
    }
    if (n < 0) {
        p = 1.0 / p;
    }
    // floor sends halves upward for negatives too: with n = 0, 2.5 gives 3 and -2.5 gives -2.
    return std::floor(x * p + 0.5) / p;
}

}  // namespace CommFunc
