// plugin_libs/lost_motion/multi_variable_optimization.cpp
#include "plugin_libs/lost_motion/multi_variable_optimization.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace backlash {

namespace {

// A start coordinate this close to 0 cannot be grown by a share of itself;
// its vertex takes a small fixed step instead.
constexpr double kZeroCoordinate = 1e-16;
// An absolute step, because 5 % of a zero coordinate would leave the vertex on the start point and
// the simplex flat in that direction.
constexpr double kZeroCoordinateStep = 0.00025;
constexpr double kStartGrowth = 1.05;

// Each factor places the trial point at centroid + factor * (worst - centroid), where the centroid
// is that of the other vertices. A negative factor crosses to the far side, 2 doubles the distance
// and 0.5 halves it.
constexpr double kReflection = -1.0;
constexpr double kExpansion = 2.0;
constexpr double kContraction = 0.5;

// Adds up all n + 1 vertices, the worst included; TryStep relies on that when it derives the
// centroid from the sum.
void sum_columns(const CMatrix& p, int n, double* psum) {
    for (int j = 0; j < n; ++j) psum[j] = 0.0;
    for (int i = 0; i <= n; ++i) {
        const double* row = p.ValPtr(i);
        for (int j = 0; j < n; ++j) psum[j] += row[j];
    }
}

// Moves the best vertex and its value into row 0.
void bring_best_first(CMatrix& p, double* y, int n, int ilo) {
    if (ilo == 0) return;
    // Value and row are swapped together, so y[i] still belongs to row i afterwards.
    std::swap(y[0], y[ilo]);
    double* first = p.ValPtr(0);
    double* best = p.ValPtr(ilo);
    for (int j = 0; j < n; ++j) std::swap(first[j], best[j]);
}

}  // namespace

CMultiVariableOptimization::~CMultiVariableOptimization() = default;

int CMultiVariableOptimization::SetMaxEvaluations(int count) {
    if (count <= 0) return 0;
    // A count above the limit is reduced, not refused: 10000 stores 5000 and returns 1.
    m_nMaxEvaluations = std::min(count, kMaxEvaluationLimit);
    return 1;
}

int CMultiVariableOptimization::SetTolerance(double tol) {
    // The negated comparison also refuses NaN.
    if (!(tol > 0.0)) return 0;
    m_dTolerance = tol;
    return 1;
}

int CMultiVariableOptimization::Minimize(double* x, int n, int* evaluations, double* fmin) {
    // The size is tested first, so CheckData is not called for a bad n. The caller's x is written
    // only after a successful search.
    if (n <= 0 || CheckData() == 0) return kOptimizationBadData;
    CMatrix p(n + 1, n);
    CMatrix y(1, n + 1);
    if (!p.IsValid() || !y.IsValid()) return kOptimizationNoMemory;

    for (int i = 0; i <= n; ++i) {
        double* vertex = p.ValPtr(i);
        for (int j = 0; j < n; ++j) vertex[j] = x[j];
    }
    // Row 0 stays the start point, and each further row moves one coordinate, which spans all n
    // directions: a start of (2, 0) gives (2.1, 0) and (2, 0.00025).
    for (int i = 0; i < n; ++i) {
        double& xi = p.ValPtr(i + 1)[i];
        xi = std::fabs(x[i]) < kZeroCoordinate ? kZeroCoordinateStep : x[i] * kStartGrowth;
    }

    int counter = 0;
    const int code = RunSimplex(p, y, n, m_dTolerance, counter);
    if (code != 0) return code;

    const double* best = p.ValPtr(0);
    for (int j = 0; j < n; ++j) x[j] = best[j];
    if (evaluations != nullptr) *evaluations = counter;
    if (fmin != nullptr) *fmin = y.ValPtr(0)[0];
    return 0;
}

int CMultiVariableOptimization::RunSimplex(CMatrix& p, CMatrix& y, int n, double tol, int& counter) {
    double* values = y.ValPtr(0);
    for (int i = 0; i <= n; ++i) values[i] = Objective(p.ValPtr(i));

    CMatrix psumMatrix(1, n);
    if (!psumMatrix.IsValid()) return kOptimizationNoMemory;
    double* psum = psumMatrix.ValPtr(0);
    // The n + 1 evaluations of the starting vertices are not part of the count.
    counter = 0;
    sum_columns(p, n, psum);

    for (;;) {
        int ilo = 0;
        int ihi = 1;
        int inhi = 0;
        // Highest and second highest must start as two different vertices; n is at least 1, so
        // values[1] exists.
        if (values[0] > values[1]) {
            ihi = 0;
            inhi = 1;
        }
        for (int i = 0; i <= n; ++i) {
            if (values[i] <= values[ilo]) ilo = i;
            if (values[i] > values[ihi]) {
                inhi = ihi;
                ihi = i;
            } else if (values[i] > values[inhi] && i != ihi) {
                inhi = i;
            }
        }
        // No guard term: with both values 0 the test never holds, and only
        // the evaluation limit ends the search.
        const bool converged =
            (std::fabs(values[ihi]) + std::fabs(values[ilo])) * tol > 2.0 * std::fabs(values[ihi] - values[ilo]);
        // The limit is tested once per pass, so a pass begun just below it can end above it. The
        // best vertex goes to row 0, where Minimize reads it.
        if (converged || counter >= m_nMaxEvaluations) {
            bring_best_first(p, values, n, ilo);
            return 0;
        }

        // Two evaluations are booked in advance, for the reflection and a possible second step;
        // the branch that needs only the reflection takes one back.
        counter += 2;
        double ytry = 0.0;
        int code = TryStep(p, y, psumMatrix, n, ihi, kReflection, ytry);
        if (code == 0 && ytry <= values[ilo]) {
            // The accepted reflection already sits in row ihi, so the factor 2 carries that point
            // further out in the same direction.
            code = TryStep(p, y, psumMatrix, n, ihi, kExpansion, ytry);
        } else if (code == 0 && ytry >= values[inhi]) {
            const double ysave = values[ihi];
            code = TryStep(p, y, psumMatrix, n, ihi, kContraction, ytry);
            // Contraction did not improve on the worst value, so every vertex but the best moves
            // halfway toward the best one.
            if (code == 0 && ytry >= ysave) {
                const double* best = p.ValPtr(ilo);
                for (int i = 0; i <= n; ++i) {
                    if (i == ilo) continue;
                    double* vertex = p.ValPtr(i);
                    // psum serves as scratch space for the new vertex here, which is why the
                    // column sums must be rebuilt before the next step.
                    for (int j = 0; j < n; ++j) vertex[j] = psum[j] = 0.5 * (vertex[j] + best[j]);
                    values[i] = Objective(psum);
                }
                counter += n;
                sum_columns(p, n, psum);
            }
        } else if (code == 0) {
            --counter;
        }
        if (code != 0) return code;
    }
}

int CMultiVariableOptimization::TryStep(CMatrix& p, CMatrix& y, CMatrix& psumMatrix, int n, int ihi, double factor,
                                        double& ytry) {
    CMatrix trial(1, n);
    if (!trial.IsValid()) return kOptimizationNoMemory;
    double* ptry = trial.ValPtr(0);
    double* psum = psumMatrix.ValPtr(0);
    double* worst = p.ValPtr(ihi);
    double* values = y.ValPtr(0);

    // With psum = n * centroid + worst, these factors cancel the worst vertex's share of the sum.
    // For n = 2 and factor -1 they are 1 and 2, so the trial is psum - 2 * worst = 2 * centroid -
    // worst, the mirror point.
    const double fac1 = (1.0 - factor) / n;
    const double fac2 = fac1 - factor;
    for (int j = 0; j < n; ++j) ptry[j] = psum[j] * fac1 - worst[j] * fac2;
    ytry = Objective(ptry);
    // Only a better point replaces the worst vertex, and psum is corrected by the difference so
    // that it stays the sum of the rows. ytry is reported either way, because RunSimplex chooses
    // its next step by it.
    if (ytry < values[ihi]) {
        values[ihi] = ytry;
        for (int j = 0; j < n; ++j) {
            psum[j] += ptry[j] - worst[j];
            worst[j] = ptry[j];
        }
    }
    return 0;
}

}  // namespace backlash
