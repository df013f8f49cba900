// plugin_libs/position_loop_result/result_drawing.h
#pragma once
#include "platform/string.h"

class CAxisInfo;
class CDrawGraph;
class CGraphInfo;
class CMatrix;
class CTextInfo;

namespace placegain {

// The three signals of a position-loop result, one region each, stacked
// three rows by one column: speed feedback, current feedback and position
// droop of a sampled run (row 0 time [s], rows 1 to 3 the signals, droop in
// metres). The acceleration tuning draws its results with the same regions.
enum ResultSignal { kSignalSpeed = 0, kSignalCurrent = 1, kSignalDroop = 2, kResultSignals = 3 };

// How the droop region is scaled: a fixed return width [um] (the droop is
// folded into +-width) instead of a range from the data.
struct DroopScale {
    int returnOn = 0;
    double returnWidth = 50.0;
};

// Titles of the current region: the position tuning samples the current
// feedback, the acceleration tuning the current command.
inline constexpr const char* kCurrentFeedbackTitle = "Current FeedBack";
inline constexpr const char* kCurrentCommandTitle = "Current Command";

// Rounds a signal's range outward to two significant digits, symmetric about
// 0 when it spans 0 (the grid and label counts then made even).
void CalcAxisRange(double& min, double& max, int& gridNum, int& labelNum);

// The value axis of a signal region; returns the region's title ("Speed
// FeedBack", ...). The droop row is converted in place to um (folded when
// the return is on).
CString SetSignalAxis(CAxisInfo& axis, CMatrix& data, int signal, const DroopScale& droop,
                      const char* currentTitle = kCurrentFeedbackTitle);

// One region: time axis over the record, the signal's value axis, its title
// and the signal plotted against time.
void BuildResultGraph(CGraphInfo& graph, CMatrix& data, int signal, const DroopScale& droop,
                      const char* currentTitle = kCurrentFeedbackTitle);

// Clears the container and draws the three regions and the text.
void DrawResultGraphs(CDrawGraph& graphs, CMatrix& data, const DroopScale& droop, const CTextInfo& text,
                      const char* currentTitle = kCurrentFeedbackTitle);

}  // namespace placegain
