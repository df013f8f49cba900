// plugin_libs/lost_motion/multi_variable_optimization.h
#pragma once
#include "matwrap/matrix.h"
#include "plugin_framework/write_tuning_log.h"

// Minimiser of a function of several real variables by the downhill-simplex
// method (Nelder and Mead) in its classic form: reflection, expansion,
// one-sided contraction and shrink toward the best vertex. A subclass
// supplies the objective and a check of its data; nothing here knows about
// servo axes.
namespace backlash {

constexpr int kOptimizationBadData = 0x41000;
constexpr int kOptimizationNoMemory = 0x42000;

class CMultiVariableOptimization {
public:
    static constexpr int kMaxEvaluationLimit = 5000;
    static constexpr double kDefaultTolerance = 1e-15;

    CMultiVariableOptimization() = default;
    CMultiVariableOptimization(const CMultiVariableOptimization&) = delete;
    CMultiVariableOptimization& operator=(const CMultiVariableOptimization&) = delete;
    virtual ~CMultiVariableOptimization();

    // The value to minimise at point x.
    virtual double Objective(const double* x) = 0;
    // 1 when the subclass's data allow a minimisation, else 0.
    virtual int CheckData() = 0;

    // 1 and the limit min(count, 5000); 0 for a count not above 0 (unchanged).
    int SetMaxEvaluations(int count);
    // 1 and stored; 0 for a tolerance not above 0 (unchanged).
    int SetTolerance(double tol);
    int GetMaxEvaluations() const { return m_nMaxEvaluations; }
    double GetTolerance() const { return m_dTolerance; }

    // x holds the start point and receives the best point found; reaching
    // the evaluation limit is no error. 0, kOptimizationBadData for n not
    // above 0 or data the subclass refuses, kOptimizationNoMemory when a work
    // matrix cannot be created.
    int Minimize(double* x, int n, int* evaluations, double* fmin);

protected:
    framework::CWriteTuningLog& TuningLog() { return m_tuningLog; }

private:
    int RunSimplex(CMatrix& p, CMatrix& y, int n, double tol, int& counter);
    int TryStep(CMatrix& p, CMatrix& y, CMatrix& psum, int n, int ihi, double factor, double& ytry);

    framework::CWriteTuningLog m_tuningLog;
    int m_nMaxEvaluations = kMaxEvaluationLimit;
    double m_dTolerance = kDefaultTolerance;
};

}  // namespace backlash
