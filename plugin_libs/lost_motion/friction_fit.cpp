// plugin_libs/lost_motion/friction_fit.cpp
#include "plugin_libs/lost_motion/friction_fit.h"

#include <cmath>

#include "matwrap/mat_wrap.h"

namespace backlash {

namespace {

// A step smaller than this counts as zero, as the acceleration is divided by it.
constexpr double kZeroStep = 1e-16;
constexpr int kUnknowns = 4;

// The signal-processing object with its life cycle in the caller's hands.
class FitMatWrap : public CMatWrap {
public:
    // Tying Init and End to the object's lifetime lets FitFriction return early without skipping
    // End; with copying deleted, one Init cannot be followed by two Ends.
    FitMatWrap() { Init(); }
    FitMatWrap(const FitMatWrap&) = delete;
    FitMatWrap& operator=(const FitMatWrap&) = delete;
    ~FitMatWrap() override { End(); }
};

double sign_of(double v) { return v > 0.0 ? 1.0 : (v < 0.0 ? -1.0 : 0.0); }

}  // namespace

int FitFriction(const CMatrix& speed, const CMatrix& current, double dt, FrictionFit* fit) {
    const int n = speed.Row();
    if (n <= 1 || current.Row() < n || std::fabs(dt) < kZeroStep) return kFitTooFewSamples;
    const int m = n - 1;
    CMatrix a(m, kUnknowns);
    CMatrix b(m, 1);
    if (!a.IsValid() || !b.IsValid()) return kFitTooFewSamples;
    for (int h = 0; h < m; ++h) {
        const double v = speed[h][0];
        // The forward difference needs the next sample, hence n - 1 rows: speeds 1.0 and 1.5 with
        // dt 0.5 give 1.0.
        a[h][0] = (speed[h + 1][0] - v) / dt;
        a[h][1] = sign_of(v);
        a[h][2] = 1.0;
        a[h][3] = v;
        b[h][0] = current[h][0];
    }
    const CMatrix at = ~a;
    // Starting at 0 by 0 lets an inverse that was not produced be recognised by its row count.
    CMatrix inverse(0, 0);
    FitMatWrap wrap;
    wrap.Inv(&inverse, at * a);
    if (inverse.Row() == 0) return kFitSingular;
    const CMatrix theta = inverse * at * b;
    if (theta.Row() != kUnknowns) return kFitSingular;
    // The order follows the columns of a; on an error return fit is left untouched.
    fit->J = theta[0][0];
    fit->Fc = theta[1][0];
    fit->C = theta[2][0];
    fit->B = theta[3][0];
    return 0;
}

}  // namespace backlash
