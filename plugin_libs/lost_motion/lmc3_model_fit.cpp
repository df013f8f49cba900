// plugin_libs/lost_motion/lmc3_model_fit.cpp
#include "plugin_libs/lost_motion/lmc3_model_fit.h"

#include <cmath>
#include <cstdio>

#include "plugin_framework/kvtif.h"
#include "plugin_framework/write_tuning_log.h"

namespace backlash {

namespace {

// Start points (Kp, Kv) in order of trial: stiff and soft ramps at falling
// speed coefficients, then a last, neutral one.
constexpr double kStartTable[kModelStarts][2] = {
    {1e8, 1e5}, {1e4, 1e5}, {1e8, 5e4}, {1e4, 5e4}, {1e8, 2.5e4}, {1e4, 2.5e4}, {1e8, 10.0}, {1e4, 10.0}, {1.0, 1.0},
};

// From the model's units to the parameters' units.
constexpr double kLmc1PerFc = 2.0;
constexpr double kLmckPerKp = 0.0001;
constexpr double kLmccPerKv = 0.1;

constexpr std::size_t kLogLineSize = 200;

// The identification keeps one sample in this many.
constexpr int kDecimation = 4;

// Every kDecimation-th element of one row, from the first, as a column.
CMatrix decimated_column(const CMatrix& raw, int row) {
    // The division rounds up to the samples the loop can reach: 9 columns give 3 rows from
    // elements 0, 4 and 8, and 8 columns give 2 from elements 0 and 4. A row without elements
    // gives a column without rows.
    const int count = raw.Col() > 0 ? (raw.Col() - 1) / kDecimation + 1 : 0;
    CMatrix out(count, 1);
    for (int i = 0; i < count; ++i) out[i][0] = raw[row][i * kDecimation];
    return out;
}

void write_log(framework::CWriteTuningLog& log, const char* format, auto... args) {
    char line[kLogLineSize];
    std::snprintf(line, sizeof line, format, args...);
    log.Write(line);
}

// The truncated value limited to the servo's range of `name`, in doubles so
// that a model far out of range cannot overflow the integer; 0 or the read's
// code.
int clamp_to_limit(int system, int axis, const char* name, double raw, int& value) {
    int lower = 0;
    int upper = 0;
    int attribute = 0;
    const int code = framework::Kvtif().ServoGetLimit(system, axis, name, &lower, &upper, &attribute);
    if (code != 0) return code;
    double v = std::trunc(raw);
    if (v < lower) v = lower;
    if (v > upper) v = upper;
    value = static_cast<int>(v);
    return 0;
}

}  // namespace

int CLmc3ModelFit::IdentifyFriction(const CMatrix raw[2], const double peakSpeed[2][kPlaneAxes]) {
    for (int k = 0; k < kPlaneAxes; ++k) {
        const CMatrix& circle = peakSpeed[0][k] < peakSpeed[1][k] ? raw[1] : raw[0];
        const CMatrix time = decimated_column(circle, kRawRowTime);
        // base is the row before the axis's own three, so the offsets count from 1: axis 0 has
        // speed and current in rows 2 and 3, axis 1 in rows 5 and 6.
        const int base = kRawRowTime + k * kRawRowsPerAxis;
        const CMatrix speed = decimated_column(circle, base + kRawSpeedOffset);
        const CMatrix current = decimated_column(circle, base + kRawCurrentOffset);
        // The step between kept samples, four raw sampling steps, is taken from the first two
        // alone, so the fit relies on evenly spaced times. With fewer than two samples the fit is
        // given 0.
        const double dt = time.Row() > 1 ? time[1][0] - time[0][0] : 0.0;
        FrictionFit fit;
        if (const int code = FitFriction(speed, current, dt, &fit); code != 0) return code;
        m_fit[k] = fit;
    }
    return 0;
}

int CLmc3ModelFit::PrepareDataSet(CMatrix window, int revIndex, int k, unsigned set) {
    if (revIndex < 0 || revIndex >= window.Row() || window.Col() != CLmc3Optimization::kColumns) return 0;
    // p0 is read before the loop, which turns this very row into 0. With revIndex 1, positions
    // 5.0, 5.2, 5.1 become -0.2, 0, -0.1, the travel from the reversal that Residual multiplies by
    // Kp.
    const double p0 = window[revIndex][CLmc3Optimization::kColPosition];
    for (int i = 0; i < window.Row(); ++i) window[i][CLmc3Optimization::kColPosition] -= p0;
    // Negating a window that starts backwards lets Residual use one friction path, from -Fc up to
    // +Fc, for both directions. The constant offset does not turn with the motion, so the flag
    // passed to SetData gives it the opposite sign there.
    const bool negative = window[0][CLmc3Optimization::kColSpeed] < 0.0;
    if (negative) {
        for (int i = 0; i < window.Row(); ++i)
            for (int c = CLmc3Optimization::kColPosition; c < CLmc3Optimization::kColumns; ++c) window[i][c] = -window[i][c];
    }
    return m_optimizer[k].SetData(window, revIndex, negative ? 1 : 0, set);
}

int CLmc3ModelFit::SetupOptimizers(int s, double start[kPlaneAxes][kModelValues]) {
    for (int k = 0; k < kPlaneAxes; ++k) {
        CLmc3Optimization& opt = m_optimizer[k];
        if (opt.SetMaxEvaluations(m_lMaxIterationNum) == 0 || opt.SetTolerance(m_dConvergenceTol) == 0)
            return kBadSettings;
        opt.SetInertia(m_fit[k].J);  // a J not above 0 keeps the previous one
        opt.SetOffset(m_fit[k].C);
        start[k][0] = kStartTable[s][0];
        start[k][1] = kStartTable[s][1];
        start[k][2] = m_fit[k].Fc;
    }
    return 0;
}

int CLmc3ModelFit::SearchModel(double best[kPlaneAxes][kModelValues]) {
    framework::CWriteTuningLog log;
    double bestValue[kPlaneAxes] = {0.0, 0.0};
    for (int s = 0; s < kModelStarts; ++s) {
        double x[kPlaneAxes][kModelValues];
        if (const int code = SetupOptimizers(s, x); code != 0) return code;
        write_log(log, "Init Kp = %e, Init Kv = %e,Init Fc = %e\n", x[0][0], x[0][1], x[0][2]);
        for (int a = 1; a <= kPlaneAxes; ++a) {
            double* point = x[a - 1];
            int evaluations = 0;
            double value = 0.0;
            int code = m_optimizer[a - 1].Minimize(point, kModelValues, &evaluations, &value);
            if (code != 0) return code;
            write_log(log, "Ax.%d 1st Time: Evaluation Count = %d , Function Value = %f\n", a, evaluations, value);
            // The second run is handed the same array, so it starts from whatever point the first
            // left in it. The value of this run is the one compared below.
            code = m_optimizer[a - 1].Minimize(point, kModelValues, &evaluations, &value);
            if (code != 0) return code;
            write_log(log, "Ax.%d 2nd Time: Evaluation Count = %d , Function Value = %f\n", a, evaluations, value);
            write_log(log, "Kp = %e, Kv = %e, Fc = %e\n", point[0], point[1], point[2]);
            // The first start fills bestValue, whose initial 0 is no real error value; after that
            // a strictly smaller value is needed, so a tie keeps the earlier start. The two axes
            // may take their best from different starts.
            if (s == 0 || value < bestValue[a - 1]) {
                bestValue[a - 1] = value;
                for (int j = 0; j < kModelValues; ++j) best[a - 1][j] = point[j];
            }
        }
    }
    return 0;
}

int CLmc3ModelFit::ConvertToParameters(int system, int axis, const double model[kModelValues], double offset,
                                       Lmc3Parameters* out) {
    Lmc3Parameters p;
    struct Item {
        const char* name;
        double raw;
        int& value;
    };
    // Residual uses magnitudes, so a search may end on a negative value that means the same model;
    // fabs removes the sign. LMC1 takes twice Fc, the full height of the ramp from -Fc to +Fc: an
    // Fc of 12.4 gives 24.8 and is stored as 24, limits permitting.
    const Item items[] = {
        {"LMC1", std::fabs(model[2]) * kLmc1PerFc, p.LMC1},
        {"LMCk", std::fabs(model[0]) * kLmckPerKp, p.LMCk},
        {"LMCc", std::fabs(model[1]) * kLmccPerKv, p.LMCc},
        {"TOF", offset, p.TOF},  // keeps its sign
    };
    // Each value refers to a field of p, so the loop fills p directly; out is written after the
    // last limit read and stays unchanged on an error.
    for (const Item& item : items) {
        if (const int code = clamp_to_limit(system, axis, item.name, item.raw, item.value); code != 0) return code;
    }
    *out = p;
    return 0;
}

}  // namespace backlash
