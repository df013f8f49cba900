// graph/calc_func.cpp
#include "graph/calc_func.h"

#include <algorithm>
#include <cmath>

#include "graph/global_info.h"
#include "graph/host_services.h"
#include "graph/view_pattern.h"

namespace {

// Computes where a region of the view pattern lies and offers point helpers for clipping, bounds
// and rotation. GetShiftPoint builds on GetSplitRect, which reads the drawing area from the global
// info and the host on each call, so results follow a resize or a switch to printing. The other
// methods depend on their arguments alone.
constexpr double kPi = 3.141592653589793;

}  // namespace

CCalcFunc::~CCalcFunc() = default;

CRect CCalcFunc::GetSplitRect(const CViewPattern& pattern) const {
    const CGlobalInfo& info = graph::global_info();
    CRect area;
    if (info.m_pPrintDC != nullptr) {
        area = CRect(info.m_rcGraphArea);
    } else {
        area = graph::host_services().GetClientRect(info.m_pGraphWnd);
    }
    // The host always sets a pattern before laying out; an empty one gives
    // an empty region rather than a division by zero.
    if (pattern.GetColumns() <= 0 || pattern.GetRows() <= 0) {
        return {};
    }
    // Integer division drops the remainder: a width of 1000 in 3 columns gives regions of 333 and
    // leaves one unit over at the right.
    return {0, 0, area.Width() / pattern.GetColumns(), area.Height() / pattern.GetRows()};
}

CPoint CCalcFunc::GetShiftPoint(const CViewPattern& pattern) const {
    const CRect split = GetSplitRect(pattern);
    // Multiplies the already truncated size, so neighbouring regions meet without gaps: with a
    // width of 333, column position 2 starts at 666.
    return {split.Width() * pattern.GetColumnPos(), split.Height() * pattern.GetRowPos()};
}

// Points on an edge count as inside, and a corner sets two bits: above and left gives 8 + 1 = 9.
// If the codes of both ends of a segment share a bit, the whole segment lies beyond that side.
int CCalcFunc::GetTerritoryFlg(const POINT& pt, const CRect& rect) const {
    int flags = 0;
    if (pt.y < rect.top) {
        flags |= graph::kOutTop;
    } else if (pt.y > rect.bottom) {
        flags |= graph::kOutBottom;
    }
    if (pt.x > rect.right) {
        flags |= graph::kOutRight;
    } else if (pt.x < rect.left) {
        flags |= graph::kOutLeft;
    }
    return flags;
}

void CCalcFunc::MinDPoint3(tagDPOINT3* a, const tagDPOINT3& b) const {
    a->x = std::min(a->x, b.x);
    a->y = std::min(a->y, b.y);
    a->z = std::min(a->z, b.z);
}

void CCalcFunc::MaxDPoint3(tagDPOINT3* a, const tagDPOINT3& b) const {
    a->x = std::max(a->x, b.x);
    a->y = std::max(a->y, b.y);
    a->z = std::max(a->z, b.z);
}

void CCalcFunc::Kaiten(const double& ax, const double& ay, const double& az, double* x,
                       double* y, double* z) const {
    const double rx = ax * kPi / 180.0;
    const double ry = ay * kPi / 180.0;
    const double rz = az * kPi / 180.0;
    // Each turn uses the results of the one before, so the order matters, and the outputs are
    // written only after all inputs are read. With all angles at 90, (1, 0, 0) goes to (0, 1, 0),
    // then (0, 0, 1), then back to (1, 0, 0), apart from rounding.
    const double x1 = *x * std::cos(rz) - *y * std::sin(rz);
    const double y1 = *x * std::sin(rz) + *y * std::cos(rz);
    const double y2 = y1 * std::cos(rx) - *z * std::sin(rx);
    const double z1 = y1 * std::sin(rx) + *z * std::cos(rx);
    const double z2 = z1 * std::cos(ry) - x1 * std::sin(ry);
    const double x2 = z1 * std::sin(ry) + x1 * std::cos(ry);
    *x = x2;
    *y = y2;
    *z = z2;
}
