// graph/graph_info_scale.cpp
// Automatic choice of axis ranges for a region.
#include <algorithm>
#include <cmath>

#include "graph/graph_info.h"
#include "platform/exceptions.h"

namespace {

// Derives a graph's axis limits from the points of its plots. UpdateScale picks the circle or the
// general calculation and lets it write straight into the graph's own axes. The general path
// merges the plots' rectangles, asks the two zero searches whether y should be symmetric, and uses
// ValidDigit where limits are rounded. The circle path gets an error scale and a magnification
// from radial deviations, and its limits from those two.
constexpr double kMicro = 1e-6;

}  // namespace

void CGraphInfo::UpdateScale() {
    if (m_bAutoScale != 1) {
        return;
    }
    const int result =
        m_iGraphType == graph::kGraphCircle
            ? GetAutoCircleScale(&m_stCircleData.m_dCircleScale, &m_stCircleData.m_dMagVal,
                                 &m_AxisX, &m_AxisY)
            : GetAutoScaleAxis(&m_AxisX, &m_AxisY, &m_AxisZ);
    if (result == 0) {
        m_bAutoScale = 0;
    }
}

// Scales the magnitude so that the wanted digits stand before the decimal point, then rounds. With
// 347 and two digits, m is 0.1 and 34.7 becomes 35 or 34, giving 350 or 340. The sign returns
// last, so up means away from zero: -347 gives -350. Zero has no finite logarithm, hence the early
// return.
double CGraphInfo::ValidDigit(const double& v, int digits, int up) {
    if (v == 0.0 || !std::isfinite(v)) {
        return v;
    }
    const double magnitude = std::fabs(v);
    const double m = std::pow(10.0, digits - std::floor(std::log10(magnitude)) - 1.0);
    const double scaled = up == 1 ? std::ceil(m * magnitude) : std::floor(m * magnitude);
    const double result = scaled / m;
    return v < 0.0 ? -result : result;
}

int CGraphInfo::GetAutoScaleAxis(CAxisInfo* x, CAxisInfo* y, CAxisInfo* z) const {
    *x = m_AxisX;
    *y = m_AxisY;
    double xmin = 0.0, xmax = 0.0, ymin = 0.0, ymax = 0.0;
    bool first = true;
    for (int p = 0; p < m_GraphData.GetPlotCount(); ++p) {
        tagDPOINT upper{};
        tagDPOINT lower{};
        if (m_GraphData.GetAt(p).GetPlotRect(&upper, &lower) == 0) {
            continue;
        }
        if (first) {
            xmin = lower.x, xmax = upper.x, ymin = lower.y, ymax = upper.y;
            first = false;
        } else {
            xmin = std::min(xmin, lower.x), xmax = std::max(xmax, upper.x);
            ymin = std::min(ymin, lower.y), ymax = std::max(ymax, upper.y);
        }
    }
    if (ymin == 0.0 && ymax == 0.0) {
        ymin = -10.0;
        ymax = 10.0;
    }

    bool symmetric = false;
    if (m_iGraphKind != graph::kKindMargins) {
        for (int p = 0; p < m_GraphData.GetPlotCount() && !symmetric; ++p) {
            symmetric = SearchZeroPoint(p, 0) >= 0 || SearchZeroCross(p, 0) >= 0;
        }
    }
    // A range of -3 to 8.2 gives 8.61, rounded up to 8.7, so y runs from -8.7 to 8.7 with zero in
    // the middle.
    if (symmetric) {
        const double largest = std::max(std::fabs(ymin), std::fabs(ymax));
        ymax = ValidDigit(largest * 1.05, 2, 1);
        ymin = -ymax;
    } else if (m_iGraphKind == graph::kKindMargins) {
        const double margin = 0.1 * (ymax - ymin);
        ymax += margin;
        ymin -= margin;
    } else if (ymin > 0.0) {
        ymax = ValidDigit(ymax * 1.05, 2, 1);
        ymin = ValidDigit(ymin * 0.95, 2, 0);
    } else if (ymax < 0.0) {
        ymax = ValidDigit(ymax * 0.95, 2, 0);
        ymin = ValidDigit(ymin * 1.05, 2, 1);
    }

    if (m_iGraphType == graph::kGraphLog) {
        if (m_iGraphKind == graph::kKindGain) {
            ymin = -50.0;
            ymax = 50.0;
        } else if (m_iGraphKind == graph::kKindPhase) {
            ymin = -360.0;
            ymax = 90.0;
        }
        xmin = 10.0;
        xmax = xmax >= 2000.0 && xmax <= 2250.0 ? 2250.0 : ValidDigit(xmax, 2, 1);
    } else if (m_iGraphKind == graph::kKindMargins) {
        const double margin = 0.1 * (xmax - xmin);
        xmax += margin;
        xmin -= margin;
    } else {
        xmin = ValidDigit(xmin, 2, xmin < 0.0 ? 1 : 0);
        xmax = ValidDigit(xmax, 2, xmax >= 0.0 ? 1 : 0);
    }

    x->SetMinValue(xmin);
    x->SetMaxValue(xmax);
    y->SetMinValue(ymin);
    y->SetMaxValue(ymax);
    if (z != nullptr) {
        *z = m_AxisZ;
    }
    return 1;
}

int CGraphInfo::GetAutoCircleScale(double* scale, double* mag, CAxisInfo* x,
                                   CAxisInfo* y) const {
    const double r = m_stCircleData.m_dRefRadius;
    const auto& radii = m_stCircleData.m_MeasuredRadius;
    const auto measured = [&radii](int i) { return i < radii.GetSize() ? radii.GetAt(i) : 0.0; };

    double h = 0.0;
    for (int p = 0; p < m_GraphData.GetPlotCount(); ++p) {
        const CPlot& plot = m_GraphData.GetAt(p);
        const double ri = measured(p);
        for (LONG i = 0; i < plot.GetDPointArraySize(); ++i) {
            const tagDPOINT& pt = plot.GetDPointAryElementAt(i);
            // Each point is measured against its own plot's radius, and h keeps the largest
            // deviation.
            h = std::max(h, std::fabs(std::hypot(pt.x, pt.y) - ri));
        }
    }

    double e = 0.0;
    if (m_stCircleData.m_bRadiusCompensation != 0) {
        e = std::ceil(h / 3.0 / kMicro) * kMicro;
    } else {
        const double d = std::fabs(r - measured(0));
        // Half the radius difference, rounded up to a whole 1e-6: 5e-6 gives 3e-6. The floor of
        // 1e-6 keeps the divisor below from being zero.
        e = d == 0.0 ? kMicro : std::ceil(d / kMicro * 0.5) * kMicro;
    }

    double f = 0.0;
    if (e != 0.0) {
        // Chooses the magnification that makes three scale units fill about a quarter of the
        // radius. With r = 25 and e = 4e-6, m is about 520833 and f becomes 520500, a multiple of
        // 500. Below 500 that would give 0, so m is rounded up to a whole number instead.
        const double m = r * 0.25 / (e * 3.0);
        f = std::floor(m / 500.0) * 500.0;
        if (f == 0.0) {
            f = std::ceil(m);
        }
    }
    const double limit = (f * e * 3.0 + r) * 1.1;
    x->SetMinValue(-limit);
    x->SetMaxValue(limit);
    y->SetMinValue(-limit);
    y->SetMaxValue(limit);
    *scale = e;
    *mag = f;
    return 1;
}

void CGraphInfo::GetCircleScale(const double& err, double* out) const {
    if (err == 0.0) {
        return;
    }
    const double q = m_stCircleData.m_dRefRadius * 0.25 / (err * 3.0);
    *out = std::floor(q);
    if (*out == 0.0) {
        *out = std::ceil(q);
    }
}

// The counterpart of the overload above, told apart by argument order. Rounding up means the two
// are not exact inverses: radius 25 and magnification 520500 give 5e-6. A zero magnification
// leaves the output untouched.
void CGraphInfo::GetCircleScale(double* out, const double& mag) const {
    if (mag == 0.0) {
        return;
    }
    *out = std::ceil(m_stCircleData.m_dRefRadius * 0.25 / 3.0 / mag / kMicro) * kMicro;
}

int CGraphInfo::SearchZeroPoint(int plot, int from) const {
    const CPlot& p = m_GraphData.GetAt(plot);
    for (LONG i = std::max(from, 0); i < p.GetDPointArraySize(); ++i) {
        if (p.GetDPointAryElementAt(i).y == 0.0) {
            return i;
        }
    }
    return -1;
}

// Finds the first sign change at or after from. For y values 2, 0, 0, -1 it returns 1, the start
// of the zero run; for 2, -1 it returns 0, the point before the change. Zeros that only touch the
// axis, or that lead the data, do not count.
int CGraphInfo::SearchZeroCross(int plot, int from) const {
    if (from < 0) {
        throw CInvalidArgException();
    }
    const CPlot& p = m_GraphData.GetAt(plot);
    const LONG n = p.GetDPointArraySize();
    if (from >= n) {
        return -1;
    }
    double previous = p.GetDPointAryElementAt(from).y;
    bool havePrevious = previous != 0.0;
    int zeroRun = havePrevious ? -1 : from;
    for (LONG i = from + 1; i < n; ++i) {
        const double v = p.GetDPointAryElementAt(i).y;
        if (v == 0.0) {
            if (zeroRun < 0) {
                zeroRun = i;
            }
            continue;
        }
        const bool crosses = havePrevious && ((previous > 0.0) != (v > 0.0));
        if (crosses) {
            return zeroRun >= 0 ? zeroRun : i - 1;
        }
        zeroRun = -1;
        previous = v;
        havePrevious = true;
    }
    return -1;
}
