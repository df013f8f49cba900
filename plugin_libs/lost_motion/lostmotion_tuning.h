// plugin_libs/lost_motion/lostmotion_tuning.h
#pragma once
#include "matwrap/matrix.h"
#include "platform/containers.h"
#include "platform/string.h"
#include "plugin_framework/tuning.h"

class CGraphInfo;
class CTextInfo;

namespace backlash {

// Result codes of the lost-motion tuning besides the library's.
constexpr int kLostMotionBadSettings = 259;
// A direction's record held no sample in its middle window: nothing measured,
// nothing written.
constexpr int kLostMotionTooFewSamples = -1;
constexpr int kLostMotionNoProgramArea = -6;

// The lost-motion and torque-offset tuning of one servo axis: runs the
// reference-position move, then the plus- and the minus-direction moves
// while the current feedback is sampled, takes the mean current of the
// middle of each move as the friction of that direction, and sets TOF (the
// mean of both, when asked), LMC1 (their difference) and the lost-motion
// compensation type in SSF1 (bit 9 on, bit 8 off).
class CLostmotionTuning : public framework::CTuning {
public:
    static constexpr int kPrograms = 3;  // reference-position move, plus, minus

    CLostmotionTuning();
    ~CLostmotionTuning() override;

    int Run() override;

    // 0 without storing when either is negative, else 1.
    int SetTarget(int system, int axis);
    int SetTorqueOffsetTuning(int on);
    // Exactly three paths (reference move, plus, minus) with their sampling
    // lengths [s]; 0 and nothing changed otherwise.
    int SetTestPrograms(const CStringArray& paths, const double* lengths);

    // The steps of Run, public for the tests of each.
    int CheckParameter();
    int ExecuteProgram();
    int CalculateParameter();
    void DrawResult();

    // The mean current feedback [%] over samples trunc(0.3 n) to
    // trunc(0.7 n) - 1 of row 1; false when that window is empty.
    static bool MeanOfMiddle(const CMatrix& data, double& mean);
    // SSF1 with lost-motion compensation type 2: bit 8 off, bit 9 on.
    static int LostMotionType(int ssf1) { return (ssf1 & 0xFCFF) | 0x0200; }
    // LMC1 from the two frictions: |trunc(plus - minus)|.
    static int CompensationAmount(double plus, double minus);
    // TOF from the two frictions: trunc of their mean.
    static int TorqueOffset(double plus, double minus);

    // For tests of the calculation on given records.
    void SetData(const CMatrix& plus, const CMatrix& minus) {
        m_mtxPlusData = plus;
        m_mtxMinusData = minus;
    }

    double PlusFriction() const { return m_dPlusFriction; }
    double MinusFriction() const { return m_dMinusFriction; }
    int ResultLMC1() const { return m_iLMC1; }
    int ResultTOF() const { return m_iTOF; }
    int ResultSSF1() const { return m_iSSF1; }

    int m_iTuningLevel = 0;  // never set by the Backlash wizard
    int m_iTargetAxisNum = 0;
    int m_iTargetSystemNum = 0;

private:
    void BuildRegion(CGraphInfo& region, const CMatrix& data, int number) const;
    void BuildText(CTextInfo& text) const;

    CStringArray m_asTestProgram;
    int m_iTorqueOffsetTuning = 0;
    double m_adProgramLength[kPrograms] = {0, 0, 0};
    CMatrix m_mtxPlusData;
    CMatrix m_mtxMinusData;
    double m_dPlusFriction = 0;
    double m_dMinusFriction = 0;
    int m_iLMC1 = 0;
    int m_iTOF = 0;
    int m_iSSF1 = 0;
};

// Moves TOF of an axis from `from` to `to` one unit per write (from, from +- 1,
// ..., to) with 100 ms on the platform clock after every write, as the
// amplifier takes a torque offset only in small steps; nothing is written
// when the two are equal. 0 or the failed write's code.
int MoveTorqueOffset(int system, int axis, int from, int to);

}  // namespace backlash
