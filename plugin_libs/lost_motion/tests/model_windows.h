// plugin_libs/lost_motion/tests/model_windows.h
// Reversal windows made from the lost-motion-3 model itself, for the fit
// tests: the current follows the model exactly.
#pragma once
#include <cmath>

#include "plugin_libs/lost_motion/lmc3_optimization.h"

namespace backlash_test {

using backlash::CLmc3Optimization;

struct Model {
    double J, C, Kp, Kv, Fc;
};

// A window around a reversal at constant deceleration a: the speed is
// positive before row r and negative after, the position is measured from
// the reversal, and the current follows the model exactly.
inline CMatrix model_window(const Model& m, double a, int rows, int r, double dt, double sign) {
    CMatrix w(rows, CLmc3Optimization::kColumns);
    bool saturated = false;
    for (int i = 0; i < rows; ++i) {
        const double t = (i - r) * dt;
        const double v = -a * t;
        const double p = -0.5 * a * t * t;
        double g = -std::fabs(m.Fc);
        if (i >= r - 1) {
            if (saturated) {
                g = std::fabs(m.Fc);
            } else {
                g = m.Kv * std::fabs(v) + m.Kp * std::fabs(p) - std::fabs(m.Fc);
                if (g >= std::fabs(m.Fc)) {
                    g = std::fabs(m.Fc);
                    saturated = true;
                }
            }
        }
        w[i][CLmc3Optimization::kColTime] = t;
        w[i][CLmc3Optimization::kColPosition] = p;
        w[i][CLmc3Optimization::kColSpeed] = v;
        w[i][CLmc3Optimization::kColAcceleration] = -a;
        w[i][CLmc3Optimization::kColCurrent] = m.J * (-a) + m.C * sign - g;
    }
    return w;
}

// Four windows at different decelerations, the odd ones of the negative
// direction, stored in the optimiser with the model's inertia and offset.
inline bool load_model_windows(CLmc3Optimization& opt, const Model& m, int rows) {
    constexpr double kStep = 0.0017777777777777779;
    const double decelerations[4] = {0.05, 0.08, 0.03, 0.1};
    for (unsigned k = 0; k < 4; ++k) {
        const double sign = (k % 2 == 0) ? 1.0 : -1.0;
        const int reversal = rows / 2;
        if (opt.SetData(model_window(m, decelerations[k], rows, reversal, kStep, sign), reversal, sign < 0 ? 1 : 0, k) != 1)
            return false;
    }
    return true;
}

}  // namespace backlash_test
