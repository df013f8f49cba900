// plugins/placegain/overshoot_tuning.h
#pragma once
#include "matwrap/matrix.h"
#include "platform/containers.h"
#include "platform/string.h"
#include "plugin_framework/tuning.h"
#include "plugin_libs/position_loop_result/axis_programs.h"
#include "plugin_libs/position_loop_result/result_drawing.h"

class CTextInfo;

namespace placegain {

// Result codes of the position-loop tuning.
constexpr int kResultBadSettings = 259;
constexpr int kResultLowerLimit = 514;
constexpr int kResultGainOutOfRange = 0x90001;
constexpr int kResultGainAtLimit = 0x90002;
constexpr int kResultCurrentCancelled = 0x90003;
constexpr int kResultMeasurementFailed = -1;
constexpr int kResultNoProgramArea = -6;

// An overshoot figure that could not be measured.
constexpr double kNotMeasurable = -2.0;

// The gains one feed mode ended with.
struct GainRecord {
    int PGN1 = 0;
    int PGN2 = 0;
    int VQJC = 0;
};

// The lead and the velocity-loop pole follow the position gain.
inline int Pgn2Of(int pgn1) { return pgn1 * 8 / 3; }
inline int VqjcOf(int pgn1) { return pgn1 * 6; }

// The overshoot tuning of one axis in one feed mode: runs a positioning
// program and a sampled test program, evaluates the overshoot of the
// position droop after acceleration and deceleration, and steps the
// position-loop gain PGN1 (with PGN2 and VQJC) through the gain table until
// the overshoot meets its limits. With the gain fixed it may first try the
// S-curve time constant TIME_CONST2 of the feed mode.
class COvershootTuning : public framework::CTuning {
public:
    COvershootTuning();
    ~COvershootTuning() override;

    int Run() override;

    // Setters: 1 taken, 0 refused (the rules in the .cpp).
    int SetTarget(int system, int axis);
    int SetAccelerateOvershootLimit(const double& limit);
    int SetDecelerateOvershootLimit(const double& limit);
    int SetOvershootTolerance(const double& tolerance);
    int SetAdjustBasis(int basis);
    int SetTimeConstant2Switch(int on);
    int SetEvaluationVariant(int variant);
    int SetGainTable(const double* table);
    int SetGainTableCount(int count);
    int SetDroopReturn(int on);
    int SetTimeConstant2Value(const double& ms);
    int SetPosGainLimit(const double& limit);
    int SetPosGainMin(const double& minimum);
    int SetPosGainMax(const double& maximum);
    int SetFeedMode(int interp, int feed);
    int SetCurrentReference(const double& reference);
    void SetResultRecord(GainRecord* record) { m_pResult = record; }
    int SetDroopReturnWidth(double width);
    int SetPrograms(const CStringArray& programs, const double* seconds);

    int CheckParameter();
    int Measure();
    int FixedGainStep(int& done, int iteration);
    int TuneStep(int& done, int iteration);
    int SetPositionGains(int& capped, int iteration);
    int LowerPositionGains(int& clamped, int iteration);
    double NextGainStep(int iteration, const double& current, int down);
    double GetCurrentPeakPercent() const;
    int GetInterpAccelParameter(int interp, int feed, const char* name, double& value);
    int SetInterpAccelParameter(int interp, int feed, const char* name, const double* value);

    // The four figures of the last measurement (Part of the evaluation).
    void EvaluateOvershoot();

    void DrawResult();
    void BuildResultText(CTextInfo& text);

    // For the evaluation and its tests.
    void SetData(const CMatrix& data) { m_mtxData = data; }
    const double* GetOvershoot() const { return m_dOvershoot; }
    int GetGainIndex() const { return m_iGainIndex; }

    static void FreeSamplingArrays(int* codes, int* axes, int* systems, int* flags);

private:
    int ReadGains();
    int WriteGains(int pgn1);
    // The lowest gain the procedure writes: PosGainMin, but never below the
    // table's first entry.
    int LowestGain() const;
    void EvaluateTwoMoves(int s1, int e1, int d1, int s2, int e2, int d2, int mid, int decEnd,
                          double vmax, double vmin);
    void EvaluateFourMoves(int s1, int e1, int s2, int e2, double vmax, double vmin);
    int StepStart(int& done, bool& within);

public:
    double m_dAccelerateOvershootLimit = 0;
    double m_dDecelerateOvershootLimit = 0;
    int m_iTargetSystemNum = 0;
    int m_iTargetAxisNum = 0;
    double m_dOvershootTolerance = 0;
    int m_iVQJC = 0, m_iPGN2 = 0, m_iPGN1 = 0;
    int m_iOrgTimeConstant2 = 0;
    int m_bOrgTimeConstant2Read = 0;
    int m_bResultDrawn = 0;
    double m_dOvershoot[4] = {0, 0, 0, 0};  // acc+, acc-, dec+, dec-
    CString m_sGraphTitle;
    CMatrix m_mtxData;
    int m_iGainIndex = 0;
    int m_iAdjustBasis = -1;
    int m_bTimeConstant2 = 0;
    double m_dTimeConstant2 = 0;
    double m_dPosGainLimit = 0;
    int m_iFeed = -1;
    int m_iInterp = -1;
    int m_iEvaluation = 0;
    double m_dPosGainMin = 0;
    double m_dPosGainMax = 0;
    const double* m_pGainTable = nullptr;
    int m_iGainTableCount = 0;
    double m_dCurrentReference = 0;
    int m_bExceeded = 0;
    GainRecord* m_pResult = nullptr;
    int m_bDroopReturn = 0;
    double m_dDroopReturnWidth = 0;
    TestProgramPair m_Programs;
};

// Indexes of the four overshoot figures.
enum OvershootFigure { kAccPlus = 0, kAccMinus = 1, kDecPlus = 2, kDecMinus = 3 };

}  // namespace placegain
