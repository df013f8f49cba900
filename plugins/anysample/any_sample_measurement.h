// plugins/anysample/any_sample_measurement.h
#pragma once
#include "matwrap/matrix.h"
#include "platform/string.h"
#include "plugin_libs/measurement/mes_measurement.h"

class CGraphInfo;

namespace anysample {

// The arbitrary-trajectory measurement: while the NC runs any program, the
// position command and feedback of two axes are sampled and drawn as the
// commanded and the actual path in one XY graph, in millimetres; the first
// axis is the horizontal, the second the vertical coordinate.
class CAnySampleMeasurement : public measure::CMesMeasurement {
public:
    CAnySampleMeasurement();
    ~CAnySampleMeasurement() override;

    // The four channels: first axis command and feedback, second axis command
    // and feedback; their data codes are fixed. 1, or 0 at the first channel
    // with a negative value (the channels before it are kept).
    int SetTargets(const int* systems, const int* axes);
    int SetAutoScale(int on);
    // The sheet's stored range (millimetres); 1 when it is ordered, 0 when a
    // minimum lies above its maximum (the pointers are kept either way).
    int SetRangePointers(double* xMax, double* xMin, double* yMax, double* yMin);

    // The XY region of the sampled tracks; positions turn into millimetres.
    void DrawTrack(CGraphInfo& graph);

protected:
    int CheckOwnParameters() override;
    int TargetCount() const override { return kChannels; }
    int Evaluate() override { return 0; }
    void DrawResult() override;

private:
    static constexpr int kChannels = 4;

    int m_iAutoScale = 1;
    double* m_pdMinX = nullptr;
    double* m_pdMinY = nullptr;
    double* m_pdMaxX = nullptr;
    double* m_pdMaxY = nullptr;
};

}  // namespace anysample
