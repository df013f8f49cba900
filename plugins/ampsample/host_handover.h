// plugins/ampsample/host_handover.h
#pragma once
#include "plugins/ampsample/time_series_result.h"

class CDrawGraph;

namespace ampsample {

// Number of wave slots of the host's time graph.
constexpr int kTimeGraphPlots = 32;

// Hands a time series to the host's time graph: the sampling time record,
// time mode, one region of the waves (graph 0 of the document), the view
// refresh. Must run on the user-interface thread, as it changes the
// document and its views. A result without samples changes nothing.
void HandOverToHost(const CTimeSeriesResult& result, CDrawGraph& graphs);

}  // namespace ampsample
