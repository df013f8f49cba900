// commfunc/common_calc.h
#pragma once
#include "commfunc/dpoint.h"
#include "commfunc/export.h"

namespace CommFunc {

// Scale and sampling arithmetic shared by the data classes, the document and
// the views. No state; the class exists so that it can be exported whole.
class COMMFUNC_API CCommonCalc {
public:
    CCommonCalc() = default;
    CCommonCalc(const CCommonCalc&) = default;
    CCommonCalc& operator=(const CCommonCalc&) = default;
    virtual ~CCommonCalc();

    // Seconds of m sampling ticks of 2^n x 125/9 microseconds.
    static double CalcSamplingCycle(short n, short m);
    static double Calc2PointSpeed(const tagDPOINT& p1, const tagDPOINT& p2, const double& dt);
    static double CalcAcceleration(const tagDPOINT& p1, const tagDPOINT& p2, const tagDPOINT& p3,
                                   const double& dt);
    // One of the ten divisions between a and b.
    static double CalcOneDivVal(const double& a, const double& b);
    static double CalcMaxValFromOneDiv(const double& minimum, const double& oneDiv);
    static double CalcMaxValFromStdInfo(const double& oneDiv, const double& stdPos,
                                        const double& stdVal);
    static double CalcMinValFromStdInfo(const double& oneDiv, const double& stdPos,
                                        const double& stdVal);
    // |x| raised to the next step of its n-th significant digit, sign kept;
    // a value that already has n digits is raised too (1.0 -> 1.1).
    static double CalcValidDigit(const double& x, int n);
    // Half up to n decimals (tens, hundreds ... for negative n).
    static double CalcFloatRound(const double& x, int n);
};

}  // namespace CommFunc
