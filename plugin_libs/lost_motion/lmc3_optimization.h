// plugin_libs/lost_motion/lmc3_optimization.h
#pragma once
#include "matwrap/matrix.h"
#include "plugin_libs/lost_motion/multi_variable_optimization.h"

// The objective of the lost-motion-3 model fit: the summed RMS error of a
// ramp friction model over four reversal windows of one axis. The point is
// (Kp, Kv, Fc): after the reversal the friction rises with the distance
// travelled (Kp) and the speed (Kv) from -|Fc| until it saturates at |Fc|.
// The inertia J and the constant offset C come from the least-squares
// identification and stay fixed during the search.
namespace backlash {

class CLmc3Optimization : public CMultiVariableOptimization {
public:
    static constexpr int kDataSets = 4;
    // Columns of a reversal data set.
    static constexpr int kColTime = 0;
    static constexpr int kColPosition = 1;
    static constexpr int kColSpeed = 2;
    static constexpr int kColCurrent = 3;
    static constexpr int kColAcceleration = 4;
    static constexpr int kColumns = 5;

    double Objective(const double* x) override;
    int CheckData() override;

    // 1 when the window (rows of the five columns above, revIndex the row
    // after the reversal) is stored as data set `set`; 0 when refused.
    int SetData(const CMatrix& data, int revIndex, int negative, unsigned set);
    // Stores J and returns 1 when J > 0; else 0, the old value kept.
    int SetInertia(const double& J);
    int SetOffset(const double& C);
    // Fills the residual vector of data set `set` at x = (Kp, Kv, Fc).
    void Residual(const double* x, int set);

    const CMatrix& OptimData(int set) const { return m_mOptimData[set]; }
    const CMatrix& ErrData(int set) const { return m_mErrData[set]; }
    double DirectionSign(int set) const { return m_dSign[set]; }
    double GetInertia() const { return m_dInertia; }
    double GetOffset() const { return m_dOffset; }

private:
    CMatrix m_mOptimData[kDataSets] = {CMatrix(0, 0), CMatrix(0, 0), CMatrix(0, 0), CMatrix(0, 0)};
    CMatrix m_mErrData[kDataSets] = {CMatrix(0, 0), CMatrix(0, 0), CMatrix(0, 0), CMatrix(0, 0)};
    int m_iRevIndex[kDataSets] = {0, 0, 0, 0};
    double m_dSign[kDataSets] = {1.0, 1.0, 1.0, 1.0};
    double m_dInertia = 0.0;  // a refused inertia must not leave it undefined
    double m_dOffset = 0.0;
};

}  // namespace backlash
