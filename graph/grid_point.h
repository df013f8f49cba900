// graph/grid_point.h
#pragma once
#include "graph/export.h"
#include "platform/types.h"

namespace graph {
// Holds a grid line's position and drawing pen as plain values, with a light grey default colour
// for lines given no pen.
constexpr COLORREF kDefaultGridPenColor = 0xC0C0C0;
}

// A grid line's position on its axis and its pen.
class GRAPH_API CGridPoint {
public:
    CGridPoint() = default;
    explicit CGridPoint(double pos) : m_dPos(pos) {}
    CGridPoint(const CGridPoint&) = default;
    CGridPoint& operator=(const CGridPoint&) = default;
    virtual ~CGridPoint();

    void SetLogPen(const LOGPEN& pen) { m_LogPen = pen; }
    const LOGPEN& GetLogPen() const { return m_LogPen; }
    double GetPos() const { return m_dPos; }
    void SetPos(double pos) { m_dPos = pos; }

    double m_dPos = 0.0;
    // Dotted and one unit wide; LOGPEN takes its width from the point's x and ignores y.
    LOGPEN m_LogPen{PS_DOT, POINT{1, 1}, graph::kDefaultGridPenColor};
};
