// plugins/rigidthread/rigid_thread_measurement.h
#pragma once
#include "matwrap/matrix.h"
#include "platform/string.h"
#include "plugin_libs/measurement/mes_measurement.h"

class CGraphInfo;

namespace rigidthread {

// Result of a tapping measurement on an NC without spindle 1.
constexpr int kNoSpindle = 0x80002;

// The way a tapping cycle turns the spindle as it goes into the hole: +1 for
// the forward cycles (G84, G88), -1 for the reverse ones (G74, G84.1, G88.1),
// 0 when the program holds no tapping cycle. The first cycle word outside
// comments counts.
int TappingRotation(const CString& program);
// The side of the hole of the program's first tapping cycle, along its
// tapping axis (on a machining centre the axis normal to the plane, on a
// lathe the cycle's own: X for G88 and G88.1, Z for the others): +1 when the
// bottom lies above the R point, -1 below. G90 and G91 as the program sets
// them; U, V and W give the depth from the R point; a lathe counts R from the
// initial point. 0 when the program holds no cycle with a word of its tapping
// axis, or the side hangs on where the axis stood before it (a lathe's bottom
// given as a position).
int TappingHoleDirection(const CString& program, bool lathe);

// The synchronous-tapping error measurement: the NC runs a rigid tapping
// cycle while the tapping axis and spindle 1 are sampled; per sample the
// spindle speed, the axis travel as spindle speed through the pitch, and how
// far the spindle angle is from the angle the axis travel demands. Two graphs
// (the error, both speeds) and a short text.
class CRigidThreadMeasurement : public measure::CMesMeasurement {
public:
    CRigidThreadMeasurement();
    ~CRigidThreadMeasurement() override;

    // Each answers 1 when the value was taken, 0 when refused. The targets
    // (SetTargets): [0] the tapping axis, [1] the spindle.
    int SetFeedRate(const double& rpm);
    int SetScrew(const double& pitch);
    // The sheet's stored ranges, [0] the error graph, [1] the speed graph.
    int SetRangePointers(double* xMin, double* xMax, double* yMin, double* yMax);
    int SetAutoScale(int on);
    // 1 shows the pitch in inch.
    int SetInch(int on);
    // The NC's inch input mode: the pitch is then in inch.
    int SetNcInch(int on);
    // 1 when the spindle counts against its command.
    int SetSpindleReverse(int on);
    // The program's cycle (TappingRotation); 0 leaves the spindle's own sense.
    int SetTappingRotation(int rotation);
    // The program's hole side (TappingHoleDirection); 0 takes it from the
    // samples: the axis's travel from where the spindle starts to turn to
    // where it has turned farthest.
    int SetHoleDirection(int direction);

    // The evaluation of the raw data; always 0.
    int ComputeSyncError();

    const CMatrix& SpindleSpeed() const { return m_mtxSpindleSpeed; }
    const CMatrix& TappingSpeed() const { return m_mtxTappingSpeed; }
    const CMatrix& SyncError() const { return m_mtxSyncError; }
    // Milliseconds between two samples, from the time row.
    double SamplePeriodMs() const { return m_dSamplePeriodMs; }

    CGraphInfo BuildErrorGraph();
    CGraphInfo BuildSpeedGraph();

protected:
    int CheckOwnParameters() override;
    int MapSamplingResult(int result) const override;
    bool RefusesZeroCycle() const override { return true; }
    int Evaluate() override { return ComputeSyncError(); }
    void DrawResult() override;

private:
    // The pitch in millimetres.
    double PitchMm() const;
    // +1 or -1: the sense in which the spindle angle follows the axis travel.
    double SpindleSign() const;
    // +1 or -1: the side of the hole as the samples show it.
    int HoleDirectionFromSamples() const;

    int m_iInch = 0;
    int m_iNcInch = 0;
    int m_iAutoScale = 0;
    double m_dFeedRate = -1.0;  // r/min
    double m_dScrew = -1.0;     // mm, or inch in inch mode
    int m_iSpindleReverse = 0;
    int m_iTappingRotation = 0;
    int m_iHoleDirection = 0;
    double* m_pdXmin = nullptr;
    double* m_pdXmax = nullptr;
    double* m_pdYmin = nullptr;
    double* m_pdYmax = nullptr;
    double m_dSamplePeriodMs = 0.0;
    CMatrix m_mtxSpindleSpeed;
    CMatrix m_mtxSyncError;
    CMatrix m_mtxTappingSpeed;
};

}  // namespace rigidthread
