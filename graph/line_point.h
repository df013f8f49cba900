// graph/line_point.h
#pragma once
#include "graph/export.h"

// One line segment of a region's annotation overlay, in the overlay's own
// reference frame, and a fifth value that is carried with it.
class GRAPH_API CLinePoint {
public:
    CLinePoint() = default;
    CLinePoint(int startX, int startY, int endX, int endY)
        : m_iStartX(startX), m_iStartY(startY), m_iEndX(endX), m_iEndY(endY) {}
    CLinePoint(const CLinePoint&) = default;
    CLinePoint& operator=(const CLinePoint&) = default;
    virtual ~CLinePoint();

    int m_iStartX = 0;
    int m_iStartY = 0;
    int m_iEndX = 0;
    int m_iEndY = 0;
    int m_iValue = 0;
};
