// plugin_libs/lost_motion/lmc3_model_fit.h
#pragma once
#include "plugin_libs/lost_motion/friction_fit.h"
#include "plugin_libs/lost_motion/lmc3_optimization.h"

// The model search of the lost-motion-3 tuning for the two axes of a plane:
// the least-squares results per axis seed two optimisers, which are run
// from nine start points; the best model of each axis becomes its LMC1,
// LMCk, LMCc and TOF, limited by the servo's own limits.
namespace backlash {

constexpr int kBadSettings = 259;

constexpr int kPlaneAxes = 2;
constexpr int kModelValues = 3;  // Kp, Kv, Fc
constexpr int kModelStarts = 9;

struct Lmc3Parameters {
    int LMC1 = 0;
    int LMCk = 0;
    int LMCc = 0;
    int TOF = 0;
};

class CLmc3ModelFit {
public:
    static constexpr int kDefaultMaxIterationNum = 5000;
    static constexpr double kDefaultConvergenceTol = 0.01;

    // The optimiser of plane axis k (0 or 1).
    CLmc3Optimization& Optimizer(int k) { return m_optimizer[k]; }
    void SetIdentification(int k, const FrictionFit& fit) { m_fit[k] = fit; }
    const FrictionFit& Identification(int k) const { return m_fit[k]; }

    void SetMaxIterationNum(int count) { m_lMaxIterationNum = count; }
    void SetConvergenceTol(double tol) { m_dConvergenceTol = tol; }

    // Rows of a circle's raw data: time, then position, speed and current of
    // plane axis 1, then the same of axis 2.
    static constexpr int kRawRowTime = 0;
    static constexpr int kRawRowsPerAxis = 3;
    static constexpr int kRawSpeedOffset = 2;
    static constexpr int kRawCurrentOffset = 3;

    // The least-squares friction of both axes, each from the circle in which
    // it ran fastest (the first on a tie), on every fourth sample. 0 or the
    // fit's code.
    int IdentifyFriction(const CMatrix raw[2], const double peakSpeed[2][kPlaneAxes]);
    // Stores a reversal window (the five columns of a data set) as data set
    // `set` of axis k's optimiser: positions from the reversal row, and a
    // window that starts at a negative speed negated but for its time. The
    // result is the optimiser's (1 taken, 0 refused).
    int PrepareDataSet(CMatrix window, int revIndex, int k, unsigned set);
    // Settings, inertia and offset on both optimisers, and the start point of
    // row s of the start table per axis. 0, or kBadSettings when an optimiser
    // refuses its evaluation limit or tolerance.
    int SetupOptimizers(int s, double start[kPlaneAxes][kModelValues]);
    // The best (Kp, Kv, Fc) per axis over the nine starts; 0 or the code of
    // the first failing setup or minimisation.
    int SearchModel(double best[kPlaneAxes][kModelValues]);
    // The parameter values of one axis's model, clamped to the limits of the
    // servo of (system, axis); 0 or the code of a failing limit read.
    static int ConvertToParameters(int system, int axis, const double model[kModelValues], double offset,
                                   Lmc3Parameters* out);

private:
    CLmc3Optimization m_optimizer[kPlaneAxes];
    FrictionFit m_fit[kPlaneAxes];
    int m_lMaxIterationNum = kDefaultMaxIterationNum;
    double m_dConvergenceTol = kDefaultConvergenceTol;
};

}  // namespace backlash
