// plugins/ramptune/acceleration_tuning.h
#pragma once
#include "matwrap/matrix.h"
#include "platform/containers.h"
#include "platform/string.h"
#include "plugin_framework/tuning.h"
#include "plugin_libs/position_loop_result/axis_programs.h"

class CTextInfo;

namespace ramptune {

// Result codes of the acceleration tuning.
constexpr int kResultBadSettings = 259;
constexpr int kResultConfirmationCancelled = 515;
// TIME_CONST1 reached the largest value the NC takes while the peak current
// was still above the limit.
constexpr int kResultTimeConstantAtMaximum = 517;
constexpr int kResultMeasurementFailed = -1;
constexpr int kResultNoProgramArea = -6;

// Adjustment bases.
constexpr int kBasisTimeConstantFixed = 0;
constexpr int kBasisTargetCurrentFixed = 1;

// The acceleration tuning of one acceleration mode (interpolation stage and
// feed kind) of one axis: runs the mode's measuring program, takes the peak
// of the absolute current command and moves TIME_CONST1 (with the S-curve
// option also TIME_CONST2 as a share of it) until the peak meets the target
// share of the axis's current limit.
class CAccelerationTuning : public framework::CTuning {
public:
    CAccelerationTuning();
    ~CAccelerationTuning() override;

    int Run() override;

    // Setters: 1 taken, 0 refused and nothing changed.
    int SetCurrentLimit(double limit);
    int SetFeedMode(int mode);
    int SetComplementMode(int mode);
    int SetTarget(int system, int axis);
    int SetTimeConst1TuningParameters(int parameter1, int parameter2);
    int SetAdjustBasis(int basis);
    int SetFixedCurrentPercent(double percent);
    int SetTargetCurrentPercent(double percent);
    int SetTimeConst2Setting(int on);
    int SetTimeConst2Percent(double percent);
    int SetTimeConstCoe(double coe);
    int SetDroopReturn(int on);
    int SetDroopReturnWidth(double width);
    int SetTestPrograms(const CStringArray& programs, const double* lengths);
    // A setting the wizard could not hand over: the next run ends with 259
    // before anything reaches the NC.
    void RefuseSettings() { m_bSettingsRefused = true; }

    int CheckParameter();
    int Measure(int firstRun);
    int RoughTuningPhase();
    int PreciseIncreaseTuningPhase(int& done);
    int PreciseDecreaseTuningPhase(int& done);

    // Largest absolute current command of the last measurement.
    double MaxCurrent() const;
    // The share of the current limit that applies to the decrease phase.
    double DecreaseShare() const;

    void DrawResult();
    void BuildResultText(CTextInfo& text) const;

    // For tests of the phases on a given record.
    void SetData(const CMatrix& data) { m_mtxData = data; }
    const CMatrix& Data() const { return m_mtxData; }
    double TimeConst1() const { return m_dTimeConst1; }
    double TimeConst2() const { return m_dTimeConst2; }
    const placegain::TestProgramPair& Programs() const { return m_Programs; }

private:
    // "AFTER_INTERP_G0_TIME_CONST1" and the like.
    CString ModeParameterName(const char* item) const;
    int ReadModeParameter(const char* item, double& value);
    int WriteModeParameter(const char* item, double value);
    // Reads MAX_SPEED, TIME_CONST1 and TIME_CONST2, logging a failing read.
    int ReadModeParameters(bool logFailure);
    // TC2 as the S-curve share of TC1, never below 1.
    double SCurveTimeConst2() const;
    // The confirmation of the new time constants; 0 to go on, else 515.
    int Confirm() const;
    // Writes TC1 and, with the S-curve option, TC2 with the given failure lines.
    int WriteTimeConstants(const char* tc1Error, const char* tc2Error);
    int MeasureStep(int firstRun);
    void LogMaxCurrent();

public:
    double m_dCurrentLimit = 0;
    int m_iFeedMode = 0;
    int m_iComplementMode = 0;
    int m_iTargetSystemNum = 0;
    int m_iTargetAxisNum = 0;
    int m_iTimeConst1TuningParameter1 = 0;
    int m_iTimeConst1TuningParameter2 = 0;
    int m_iDroopReturn = 0;
    double m_dDroopReturnWidth = 0;
    CMatrix m_mtxData;
    double m_dMaxSpeed = 0;
    double m_dTimeConst2 = 0;
    double m_dTimeConst1 = 0;
    int m_iAdjustBasis = -1;
    double m_dFixedShare = 0;
    double m_dTargetShare = 0;
    int m_iTimeConst2Setting = -1;
    double m_dTimeConst2Share = 0;
    CString m_strSignalLabel;
    CString m_strPhaseName;
    double TimeConstCoe = 1.0;

private:
    placegain::TestProgramPair m_Programs;
    bool m_bMeasured = false;
    bool m_bSettingsRefused = false;
    // Largest TIME_CONST1 the NC takes, read at the start of a run.
    int m_iTimeConst1Maximum = 0;
};

}  // namespace ramptune
