// graph/calc_func.h
#pragma once
#include "commfunc/dpoint.h"
#include "graph/export.h"
#include "platform/types.h"

class CViewPattern;

// Stateless geometry of the graph view: region size and position in the
// shared view pattern, line-clipping outcodes and 3-D helpers. Graph keeps
// one process-wide instance (graph::calc_func()).
class GRAPH_API CCalcFunc {
public:
    CCalcFunc() = default;
    CCalcFunc(const CCalcFunc&) = default;
    CCalcFunc& operator=(const CCalcFunc&) = default;
    virtual ~CCalcFunc();

    // (0, 0, W / columns, H / rows) of the graph area (the print rectangle
    // while printing, else the graph window's client area); empty when the
    // pattern has no rows or columns.
    CRect GetSplitRect(const CViewPattern& pattern) const;
    // Top-left corner of the pattern's current region.
    CPoint GetShiftPoint(const CViewPattern& pattern) const;
    // Outcode of line clipping: 8 above, 4 below, 2 right, 1 left.
    int GetTerritoryFlg(const POINT& pt, const CRect& rect) const;
    void MinDPoint3(tagDPOINT3* a, const tagDPOINT3& b) const;
    void MaxDPoint3(tagDPOINT3* a, const tagDPOINT3& b) const;
    // Turns a point about Z by az, then X by ax, then Y by ay (degrees).
    void Kaiten(const double& ax, const double& ay, const double& az, double* x, double* y,
                double* z) const;
};

namespace graph {

constexpr int kOutLeft = 1;
constexpr int kOutRight = 2;
constexpr int kOutBottom = 4;
constexpr int kOutTop = 8;

}  // namespace graph
