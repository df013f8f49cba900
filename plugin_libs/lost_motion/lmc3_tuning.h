// plugin_libs/lost_motion/lmc3_tuning.h
#pragma once
#include <vector>

#include "matwrap/matrix.h"
#include "platform/containers.h"
#include "plugin_framework/tuning.h"
#include "plugin_libs/lost_motion/lmc3_model_fit.h"

// The lost-motion-3 tuning of the two axes of one plane: with the machine
// compensation and the lost-motion compensation off it runs two circles,
// takes the steady part of each and the direction reversals of each axis in
// it, fits a friction model per axis, writes LMC1, LMCk, LMCc (and TOF where
// asked), refines LMC1 by the quadrant error of further circles and puts the
// machine compensation back on. A failed run leaves every parameter it
// touched as it found it.
namespace backlash {

constexpr int kLmc3Programs = 4;  // start move 1, circle 1, start move 2, circle 2
constexpr int kCircles = 2;
constexpr int kWindows = 8;       // 4 k + 2 c + r: axis k, circle c, reversal r
constexpr int kBadData = kFitTooFewSamples;
constexpr int kProgramAreaFull = -6;

class CLmc3Tuning : public framework::CTuning {
public:
    CLmc3Tuning();
    ~CLmc3Tuning() override;

    int Run() override;

    // Setters: 1 when taken, 0 when refused (nothing stored).
    int SetTargets(const int systems[kPlaneAxes], const int axes[kPlaneAxes]);
    int SetTorqueOffsetFlags(const int flags[kPlaneAxes]);
    int SetExamAreaAngle(double degrees);
    int SetEfficiencyCheck(int check);
    int SetMaxIterationNum(int count);
    int SetConvergenceTol(double tol);
    int SetTestPrograms(const CStringArray& paths, const double lengths[kLmc3Programs]);
    // Program radii in millimetres, kept as their absolute values in metres.
    int SetRadii(const std::vector<double>& circle1, const std::vector<double>& circle2);
    // Program feeds in mm/min.
    int SetFeeds(const std::vector<double>& circle1, const std::vector<double>& circle2);
    int SetTuningLevel(int level);

    // What a run found, for the wizard and the tests.
    const Lmc3Parameters& Result(int k) const { return m_Result[k]; }
    double MeasuredRadius(int c) const { return m_dMeasuredRadius[c]; }
    double GraphScale(int c) const { return m_dGraphScale[c]; }
    int RefinementPasses() const { return m_iRefinementPasses; }
    double ExamAreaAngle() const { return m_dExamAreaAngle; }
    const std::vector<double>& Radii(int c) const { return m_Radii[c]; }
    const std::vector<double>& Feeds(int c) const { return m_Feeds[c]; }
    int TuningLevel() const { return m_iTuningLevel; }
    int TorqueOffsetFlag(int k) const { return m_iTorqueOffset[k]; }
    int TargetSystem(int k) const { return m_iTargetSystemNum[k]; }
    int TargetAxis(int k) const { return m_iTargetAxisNum[k]; }
    double ProgramLength(int j) const { return m_dProgramLength[j]; }

    // --- the steps of a run on measured data, open for the tests
    void SetRawData(int c, const CMatrix& raw) { m_mRaw[c] = raw; }
    int ComputePeakSpeeds();
    // The steady part of each circle, its centred positions and radius,
    // and the axes' accelerations; 0 or kBadData.
    int ProcessCircles();
    // The two reversals of each axis in each circle and their windows; with
    // data sets they become the optimisers' data. 0 or kBadData.
    int FindReversalWindows(bool withDataSets);
    // The larger radial spread of an axis's two windows, averaged over the circles.
    double QuadrantError(int k) const;
    const CMatrix& CircleData(int c) const { return m_mCircle[c]; }
    const CMatrix& Window(int index) const { return m_mWindow[index]; }

    // The circle graph's division and magnification (auto-scaled from the
    // deviation s, or the kept division), as the graph shows them.
    struct CircleScale {
        double division = 0.0;
        double magnification = 0.0;
    };
    static CircleScale ScaleFor(double deviation, double radius, bool autoScale, double kept);

private:
    int CheckParameter();
    // Clears the lost-motion type bits of both axes; 0 or the first failing
    // read's or write's code.
    int ClearCompensationBits();
    int MeasureCircles();
    int MeasureAndProcess();
    int IdentifyAndProcess();
    int Tune();
    int WriteParameters();
    int RefineLmc1();
    void DrawCircles(bool autoScale);
    // Keeps the values of every parameter the run may write, before its
    // first write; 0 or the read's code.
    int SaveTouchedParameters();
    // Writes the kept values back; logs what could not be written.
    void RestoreTouchedParameters();
    // Ends a run that failed after the machine compensation went off.
    int FailWithCompensationOn(int code);

    CStringArray m_saTestProgramPath;
    double m_dProgramLength[kLmc3Programs] = {0.0, 0.0, 0.0, 0.0};
    int m_iTuningLevel = 0;
    int m_iRefinementPasses = 0;
    int m_iTargetAxisNum[kPlaneAxes] = {-1, -1};
    int m_iTargetSystemNum[kPlaneAxes] = {-1, -1};
    int m_iTorqueOffset[kPlaneAxes] = {0, 0};
    double m_dExamAreaAngle = 0.0;
    int m_lMaxIterationNum = CLmc3ModelFit::kDefaultMaxIterationNum;
    double m_dConvergenceTol = CLmc3ModelFit::kDefaultConvergenceTol;
    int m_iEfficiencyCheck = 0;
    std::vector<double> m_Radii[kCircles];
    std::vector<double> m_Feeds[kCircles];
    double m_dMeasuredRadius[kCircles] = {0.0, 0.0};
    double m_dPeakSpeed[kCircles][kPlaneAxes] = {{0.0, 0.0}, {0.0, 0.0}};
    Lmc3Parameters m_Result[kPlaneAxes];
    double m_dGraphScale[kCircles] = {0.0, 0.0};
    CMatrix m_mRaw[kCircles] = {CMatrix(0, 0), CMatrix(0, 0)};
    CMatrix m_mCircle[kCircles] = {CMatrix(0, 0), CMatrix(0, 0)};
    CMatrix m_mAcceleration[kCircles] = {CMatrix(0, 0), CMatrix(0, 0)};
    CMatrix m_mWindow[kWindows] = {CMatrix(0, 0), CMatrix(0, 0), CMatrix(0, 0), CMatrix(0, 0),
                                   CMatrix(0, 0), CMatrix(0, 0), CMatrix(0, 0), CMatrix(0, 0)};
    CLmc3ModelFit m_Fit;

    struct Touched {
        const char* name;
        int value;
    };
    std::vector<Touched> m_Saved[kPlaneAxes];
};

}  // namespace backlash
