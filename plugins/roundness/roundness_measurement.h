// plugins/roundness/roundness_measurement.h
#pragma once
#include "matwrap/matrix.h"
#include "platform/string.h"
#include "plugin_libs/measurement/mes_measurement.h"

class CGraphInfo;

namespace roundness {

// The scale of a circle region: one scale step (metres), the magnification
// of the deviations and the axis limit (metres), by the rule the graph
// library rescales a circle region with itself.
struct CircleScale {
    double step = 0.0;
    double magnification = 0.0;
    double limit = 0.0;
};

// autoScale 1 computes the step: from the largest deviation from the measured
// radius (autoRadius 1) or from the set radius's difference to it; autoScale
// 0 takes the stored step (2 um when none is stored).
CircleScale ComputeCircleScale(int autoScale, int autoRadius, double largestDeviation, double setRadius,
                               double measuredRadius, double storedStep);

// The circular-arc error measurement: the NC runs a circle on two axes of one
// part system while their positions are sampled; the one complete circle of
// the track, its centre and radius, and the radial deviation drawn magnified
// in a circle region with a short text.
class CRoundnessMeasurement : public measure::CMesMeasurement {
public:
    CRoundnessMeasurement();
    ~CRoundnessMeasurement() override;

    // Each answers 1 when the value was taken, 0 when refused (the member
    // keeps its value).
    // The programmed radius in millimetres; kept in metres, as positions come.
    int SetRadius(const double& millimetres);
    int SetFeedRate(const double& feed);
    int SetAxisNames(const CString& first, const CString& second);
    // The sheet's stored scale step: read when auto-scale is off, always
    // overwritten with the step used.
    int SetCircleScale(double* scale);
    int SetCircleAngle(const double& angle);
    int SetAutoScale(int on);
    int SetAutoRadius(int on);

    double GetMeasuredRadius() const { return m_dMeasuredRadius; }
    const CMatrix& GetCircleData() const { return m_mtxCircleData; }

    // The circle region of the extracted circle.
    void BuildCircleGraph(CGraphInfo& graph);

protected:
    int CheckOwnParameters() override;
    int Evaluate() override;
    void DrawResult() override;

private:
    int m_iAutoScale = 1;
    int m_iAutoRadius = 1;
    double m_dCircleAngle = 30.0;
    double m_dRadius = -1.0;  // metres
    double m_dFeedRate = -1.0;
    double m_dMeasuredRadius = 0.0;
    double* m_pdCircleScale = nullptr;
    CString m_sAxisName[kTargets];
    CMatrix m_mtxCircleData;
};

}  // namespace roundness
