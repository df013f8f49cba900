// graph/circle.h
#pragma once
#include "commfunc/dpoint.h"
#include "platform/containers.h"
#include "platform/types.h"

// The circle-mode settings of a graph region; stored in document files.
struct tagCIRCLE_ES {
    tagDPOINT m_ptCenterPos{};
    double m_dRefRadius = 0.0;
    double m_dMagVal = 0.0;       // deviations from the reference radius are drawn this many times larger
    double m_dCircleScale = 0.0;  // one scale division of the error, in data units
    double m_dFeed = 0.0;
    RECT m_rcArea{};              // kept copy: the plot area in overlay coordinates
    int m_bAutoCenterPos = 0;
    double m_dWindowAngle = 30.0;  // half-width in degrees of the quadrant windows
    CArray<double, double> m_MeasuredRadius;  // one per plot
    int m_bRadiusCompensation = 1;
    int m_bShowMeasuredRadius = 0;
};

// The scale ruler of circle mode: an axis line, its two end bars and MidNum
// tick lines (odd). The tick array belongs to the region that holds it.
struct tagCIRCLEMEM {
    tagLINEDT stAxisLine{};
    tagLINEDT stTop{};
    tagLINEDT* pstMidLine = nullptr;
    tagLINEDT stBottom{};
    int MidNum = 0;
};
