// plugin_libs/lost_motion/lmc3_optimization.cpp
#include "plugin_libs/lost_motion/lmc3_optimization.h"

#include <cmath>
#include <cstdio>

namespace backlash {

namespace {

constexpr int kRefused = 0;
constexpr int kAccepted = 1;
constexpr std::size_t kLogLineSize = 160;

}  // namespace

int CLmc3Optimization::SetData(const CMatrix& data, int revIndex, int negative, unsigned set) {
    if (set >= kDataSets || data.Row() <= 0 || data.Col() != kColumns || revIndex < 0 || revIndex >= data.Row())
        return kRefused;
    m_mOptimData[set] = data;
    if (m_mOptimData[set].ErrCode() != 0) return kRefused;
    m_iRevIndex[set] = revIndex;
    m_dSign[set] = negative != 0 ? -1.0 : 1.0;
    // One residual row per sample: Objective takes its row count from this vector, so it must be
    // resized with each new window.
    return m_mErrData[set].ReNew(data.Row(), 1) == 1 ? kAccepted : kRefused;
}

int CLmc3Optimization::SetInertia(const double& J) {
    if (!(J > 0.0)) return kRefused;
    m_dInertia = J;
    return kAccepted;
}

int CLmc3Optimization::SetOffset(const double& C) {
    m_dOffset = C;
    return kAccepted;
}

void CLmc3Optimization::Residual(const double* x, int set) {
    const double kp = std::fabs(x[0]);
    const double kv = std::fabs(x[1]);
    const double fc = std::fabs(x[2]);
    const CMatrix& data = m_mOptimData[set];
    CMatrix& err = m_mErrData[set];
    bool saturated = false;
    for (int i = 0; i < data.Row(); ++i) {
        const double* row = data.ValPtr(i);
        double g = -fc;
        // The ramp starts one row before revIndex; earlier rows hold -Fc. With Fc = 10, Kp = 1000
        // and Kv = 0, a distance of 0.005 gives 5 - 10 = -5, and 0.02 gives 20 - 10 = 10, which
        // saturates.
        if (i >= m_iRevIndex[set] - 1) {
            if (saturated) {
                g = fc;
            } else {
                g = kv * std::fabs(row[kColSpeed]) + kp * std::fabs(row[kColPosition]) - fc;
                if (g >= fc) {
                    g = fc;
                    // Saturation is latched: a later drop in speed or distance must not bring the
                    // ramp back down, so the remaining rows stay at Fc.
                    saturated = true;
                }
            }
        }
        // The current predicted from inertia, offset and friction, minus the measured one. g is
        // subtracted, so friction adds Fc to the prediction before the reversal and takes Fc from
        // it once the ramp has saturated.
        err[i][0] = m_dInertia * row[kColAcceleration] + m_dOffset * m_dSign[set] - g - row[kColCurrent];
    }
}

double CLmc3Optimization::Objective(const double* x) {
    double total = 0.0;
    for (int k = 0; k < kDataSets; ++k) {
        Residual(x, k);
        const CMatrix& err = m_mErrData[k];
        double squares = 0.0;
        for (int i = 0; i < err.Row(); ++i) squares += err[i][0] * err[i][0];
        // Each window is averaged over its own rows, so a long window weighs no more than a short
        // one. The division needs at least one row, which SetData demands.
        total += std::sqrt(squares / err.Row());
    }
    return total;
}

int CLmc3Optimization::CheckData() {
    // The checks run on after a failure, so one call logs the mismatches of all four sets. A set
    // that was never stored fails on its 0 by 0 size.
    int ok = 1;
    char line[kLogLineSize];
    for (int k = 0; k < kDataSets; ++k) {
        const CMatrix& data = m_mOptimData[k];
        const CMatrix& err = m_mErrData[k];
        if (data.Col() != kColumns || data.Row() < 1) {
            std::snprintf(line, sizeof line, "m_mOptimData[%d].Col()=%d, m_mOptimData[%d].Row()=%d\n", k, data.Col(), k,
                          data.Row());
            TuningLog().Write(line);
            ok = 0;
        }
        if (err.Col() != 1 || err.Row() != data.Row()) {
            std::snprintf(line, sizeof line, "m_mErrData[%d].Col()=%d, m_mErrData[%d].Row()=%d\n", k, err.Col(), k,
                          err.Row());
            TuningLog().Write(line);
            ok = 0;
        }
        if (m_iRevIndex[k] < 0 || m_iRevIndex[k] >= data.Row()) {
            std::snprintf(line, sizeof line, "m_iRevIndex[%d]=%d, m_mOptimData[%d].Row()=%d\n", k, m_iRevIndex[k], k,
                          data.Row());
            TuningLog().Write(line);
            ok = 0;
        }
    }
    return ok;
}

}  // namespace backlash
