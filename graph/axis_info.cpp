// graph/axis_info.cpp
#include "graph/axis_info.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "graph/host_services.h"
#include "graph/int_cast.h"
#include "platform/number_text.h"

namespace {

// Turns an axis's range, label and grid counts and exponent flag into tick labels and grid lines.
// A generator empties its array and refills it through AddLabelArray or AddGridArray, so range,
// counts and flags must be set before it runs. MakeEvenLabels serves the three evenly spaced label
// modes and hands formatting to GetFormatedLabel unless the mode is negative. Logarithmic axes
// have their own two generators, which work with powers of ten.
constexpr int kMaxDecades = 1000;
constexpr int kMaxDecimals = 8;
constexpr const char* kExpFormat = "%3.2e";
constexpr const char* kFixedFormat = "%.3f";
// A label position this small against the axis span is the rounding residue
// of min + i x span / count where the tick stands on 0.
constexpr double kZeroResidue = 1e-9;

// Labels show the C run time's three-digit exponents until LabelCheck.
CString crt_text(const char* format, double value) {
    return CString(platform::numtext::crt_format(format, value));
}

}  // namespace

CAxisInfo::~CAxisInfo() = default;

// Runs from the constructors and can be called again to reuse an axis. It drops all labels and
// grid lines and puts the range back to 0 to 0, so a new range has to follow before anything is
// generated.
void CAxisInfo::Init(AxisStyle::Dim dim) {
    m_dMin = 0.0;
    m_dMax = 0.0;
    m_Label.Init(90);
    m_GridArray.RemoveAll();
    m_iExponent = 0;
    m_LabelArray.RemoveAll();
    m_iLabelNum = 5;
    m_iGridNum = 10;
    m_bMakeLabel = 1;
    m_crGrid = graph::kDefaultGridColor;
    m_Dim = dim;
}

// Since m_Dim stays as it was, a copy-constructed axis has dimension X whatever its source had.
// GetFormatedLabel tests for Y, so the dimension can change how labels are written.
CAxisInfo& CAxisInfo::operator=(const CAxisInfo& other) {
    if (this == &other) {
        return *this;
    }
    m_dMin = other.m_dMin;
    m_dMax = other.m_dMax;
    m_Label = other.m_Label;
    m_GridArray.Copy(other.m_GridArray);
    m_LabelArray.Copy(other.m_LabelArray);
    m_iExponent = other.m_iExponent;
    m_iLabelNum = other.m_iLabelNum;
    m_iGridNum = other.m_iGridNum;
    m_bMakeLabel = other.m_bMakeLabel;
    m_crGrid = other.m_crGrid;
    return *this;
}

void CAxisInfo::SetAxisInfo(const CAxisInfo& src) {
    if (this == &src) {
        return;
    }
    m_bMakeLabel = src.m_bMakeLabel;
    m_dMin = src.m_dMin;
    m_dMax = src.m_dMax;
    m_Label = src.m_Label;
    m_GridArray.Copy(src.m_GridArray);
    // When the source has no labels the present ones survive, although range and counts are
    // already replaced. They match the new range only once a generator has run.
    if (!src.m_LabelArray.IsEmpty()) {
        m_LabelArray.Copy(src.m_LabelArray);
    }
    m_iExponent = src.m_iExponent;
    m_iLabelNum = src.m_iLabelNum;
    m_iGridNum = src.m_iGridNum;
    m_crGrid = src.m_crGrid;
}

// Keeps the array in ascending order by inserting before the first line at or beyond the new
// position. Equal positions are not merged: both lines stay and the newer one comes first.
void CAxisInfo::AddGridArray(const CGridPoint& point) {
    const INT_PTR n = m_GridArray.GetSize();
    for (INT_PTR i = 0; i < n; ++i) {
        if (m_GridArray.GetAt(i).m_dPos >= point.m_dPos) {
            m_GridArray.InsertAt(i, point);
            return;
        }
    }
    m_GridArray.Add(point);
}

// Overwrites the pen of lines already present, including the decade lines of a logarithmic grid.
// Lines generated afterwards have their own pens again, so call this after the generator.
void CAxisInfo::SetGridColor(const LOGPEN& pen) {
    const INT_PTR n = m_GridArray.GetSize();
    for (INT_PTR i = 0; i < n; ++i) {
        m_GridArray.ElementAt(i).SetLogPen(pen);
    }
}

void CAxisInfo::SetGridArray() {
    m_GridArray.RemoveAll();
    // Starts at 1 and stops short of the count because the ends of the axis get no grid line: 0 to
    // 50 with a count of 10 gives 5, 10, up to 45. A count of 1 or less adds nothing and never
    // reaches the division.
    for (int i = 1; i < m_iGridNum; ++i) {
        AddGridArray(CGridPoint(m_dMin + i * (m_dMax - m_dMin) / m_iGridNum));
    }
}

void CAxisInfo::SetLogGridArray() {
    m_GridArray.RemoveAll();
    if (m_dMax < 10.0) {
        // Below 10 there is no decade to mark, so lines are one unit apart, counted from the
        // minimum. A range of 1 to 8 gives 7 steps and lines at 2 to 7.
        const int steps = graph::truncate_to_int(m_dMax - m_dMin);
        for (int k = 1; k < steps; ++k) {
            AddGridArray(CGridPoint(m_dMin + k));
        }
        return;
    }
    // Decades are whole numbers; 64 bits keep them exact far beyond any
    // axis a drawing can show, and the walk stops before they could overflow.
    long long last = 0;
    bool firstAboveMin = true;
    long long g = 10;
    for (int round = 0; round < kMaxDecades && static_cast<double>(g) <= m_dMax; ++round) {
        last = g;
        // Decades at or below the minimum add no lines but still update last. For 1 to 500, g = 10
        // gives lines at 2 to 10 and g = 100 gives 20 to 100, in steps of g / 10.
        if (static_cast<double>(g) > m_dMin) {
            const long long m = g / 10;
            const int n = graph::truncate_to_int((static_cast<double>(g) - m_dMin) / m);
            for (int k = 1; k <= n; ++k) {
                // In the first visible decade the lines count from the minimum, which may lie
                // inside it: a minimum of 20 gives 30, 40, up to 100. Later decades use plain
                // multiples of m, starting at 2 x m.
                const double pos = firstAboveMin ? m_dMin + static_cast<double>(k) * m
                                                 : static_cast<double>((k + 1) * m);
                AddGridArray(CGridPoint(pos));
            }
            firstAboveMin = false;
            CGridPoint decade(static_cast<double>(g));
            decade.m_LogPen.lopnColor = graph::kDecadeGridColor;
            AddGridArray(decade);
        }
        if (g > std::numeric_limits<long long>::max() / 10) {
            break;
        }
        g *= 10;
    }
    // With a maximum of 10 or more the loop ran at least once, so last is not 0 and can divide.
    // The lines left above the last decade are its multiples: for a maximum of 500, last is 100
    // and the lines are 200 to 500.
    const double top = static_cast<double>(last);
    const int multiples = 1 + graph::truncate_to_int((m_dMax - top) / top);
    for (int k = 2; k <= multiples; ++k) {
        AddGridArray(CGridPoint(k * top));
    }
}

// A negative flag writes the plain fixed or exponent format directly; 0 and 1 go through
// GetFormatedLabel. The count is one of intervals, so there is one label more: -10 to 10 with 5
// gives -10, -6, -2, 2, 6 and 10.
void CAxisInfo::MakeEvenLabels(int flag) {
    m_LabelArray.RemoveAll();
    const auto add = [this, flag](double pos) {
        CLabel label;
        if (flag < 0) {
            label.SetText(crt_text(m_iExponent == 1 ? kExpFormat : kFixedFormat, pos));
        } else {
            label = GetFormatedLabel(label, pos, flag);
        }
        label.SetPos(pos);
        AddLabelArray(label);
    };
    const double span = m_dMax - m_dMin;
    for (int i = 0; i < m_iLabelNum; ++i) {
        const double pos = m_dMin + i * span / m_iLabelNum;
        // Without this an exponent label at the origin would show the residue as a tiny power of
        // ten instead of 0. For a span of 20, positions closer to 0 than 2e-8 become 0.
        add(std::fabs(pos) < std::fabs(span) * kZeroResidue ? 0.0 : pos);
    }
    // The last label takes the maximum itself, free of rounding from the division. It is also the
    // only label when the count is 0.
    add(m_dMax);
}

void CAxisInfo::SetLabelArray() {
    if (m_bMakeLabel == 1) {
        MakeEvenLabels(-1);
    }
}

void CAxisInfo::SetLabelArrayTimeMode() {
    if (m_bMakeLabel == 1) {
        // Flag 1 gives the span-dependent format only to a Y axis while the host is in time mode;
        // other axes get the same text as from SetLabelArray.
        MakeEvenLabels(1);
    }
}

void CAxisInfo::SetStdLabelArrayXYMode() {
    if (m_bMakeLabel == 1) {
        MakeEvenLabels(0);
    }
}

void CAxisInfo::SetLogLabelArray() {
    if (m_bMakeLabel != 1) {
        return;
    }
    m_LabelArray.RemoveAll();
    const bool exponent = m_iExponent == 1;
    const auto add = [this](double pos, const CString& text) {
        CLabel label;
        label.SetText(text);
        label.SetPos(pos);
        AddLabelArray(label);
    };
    double lowest = m_dMin;
    if (exponent) {
        add(m_dMin, crt_text(kExpFormat, m_dMin));
    } else {
        // The first label stands at the true minimum but shows it rounded up. Comparing decades
        // with the rounded value avoids a repeated text: a minimum of 9.5 shows 10, so the decade
        // 10 gets no second label.
        lowest = std::ceil(m_dMin);
        add(m_dMin, crt_text("%.f", lowest));
    }
    for (double decade = 10.0; decade < m_dMax; decade *= 10.0) {
        if (decade > lowest) {
            add(decade, crt_text(exponent ? kExpFormat : "%.f", exponent ? decade : std::floor(decade)));
        }
    }
    // The format alone would round to nearest, so 999.7 would read 1000; the floor makes it 999.
    // The loop above stops before the maximum, so a maximum that is itself a decade is labelled
    // once.
    add(m_dMax, crt_text(exponent ? kExpFormat : "%.f", exponent ? m_dMax : std::floor(m_dMax)));
}

void CAxisInfo::SetLabelArraySig() {
    m_LabelArray.RemoveAll();
    for (int v = 0; v <= 1; ++v) {
        CLabel label;
        label.FmtText(" %d", v);
        label.SetPos(static_cast<double>(v));
        AddLabelArray(label);
    }
}

// Works on a copy of the label and replaces only its text; the caller sets the position.
CLabel CAxisInfo::GetFormatedLabel(const CLabel& label, double value, int flag) const {
    CLabel out(label);
    const bool timeModeY = m_Dim == AxisStyle::Y && graph::host_services().IsTimeMode();
    if (flag != 0 && !timeModeY) {
        out.SetText(crt_text(m_iExponent == 1 ? kExpFormat : kFixedFormat, value));
        return out;
    }
    if (m_iExponent == 1) {
        double v = value;
        // Zero has no logarithm, so it skips the rounding. Otherwise p scales the value to a few
        // leading digits: 1234.56 gives t = 3 and p = 10, hence 1234.6. For extremely small values
        // the power overflows, the result is not finite and the value stays unrounded.
        if (v != 0.0 && std::isfinite(v)) {
            const double t = std::trunc(std::log10(std::fabs(v)));
            const double p = std::pow(10.0, 4.0 - t);
            const double rounded = std::floor(p * v + 0.5) / p;
            if (std::isfinite(rounded)) {
                v = rounded;
            }
        }
        CString text = crt_text(" %3.2e", v);
        const double magnitude = std::fabs(v);
        if (v == 0.0 || (magnitude >= 1.0 && magnitude < 10.0)) {
            text = text.SpanIncluding("-+0123456789. ") + "e+00";
        }
        out.SetText(text);
        return out;
    }
    // Decimals by the span; clamped as a double, so a zero or reversed span
    // never reaches an integer conversion.
    double decimals = 2.0 - std::floor(std::log10(m_dMax - m_dMin));
    // A reversed range makes the logarithm NaN, which clamp would pass on to the cast. A zero span
    // gives infinity instead and ends at the upper limit of 8.
    if (std::isnan(decimals)) {
        decimals = 0.0;
    }
    // Narrower spans get more decimals: a span of 0.5 gives 3, 50 gives 1, and 5000 gives -1,
    // which is raised to 0.
    const int d = static_cast<int>(std::clamp(decimals, 0.0, static_cast<double>(kMaxDecimals)));
    const double p = std::pow(10.0, d);
    double v = value;
    // Rounds halves upward before formatting: with no decimals 2.5 becomes 3 and -2.5 becomes -2.
    // If the scaling overflows, the value is kept as it is.
    const double rounded = std::floor(p * v + 0.5) / p;
    if (std::isfinite(rounded)) {
        v = rounded;
    }
    const std::string format = " %." + std::to_string(d) + "f";
    out.SetText(CString(platform::numtext::crt_format(format.c_str(), v)));
    return out;
}

// Marks the set valid, whereas a default-constructed set starts with m_bValid at 0; assignment
// carries the mark along with the axes.
CAxisInfoSet::CAxisInfoSet(const CAxisInfo& x, const CAxisInfo& y, const CAxisInfo& z)
    : m_bValid(1) {
    m_AxisX = x;
    m_AxisY = y;
    m_AxisZ = z;
}

CAxisInfoSet::CAxisInfoSet(const CAxisInfoSet& other) { *this = other; }

CAxisInfoSet& CAxisInfoSet::operator=(const CAxisInfoSet& other) {
    if (this != &other) {
        m_bValid = other.m_bValid;
        m_AxisY = other.m_AxisY;
        m_AxisX = other.m_AxisX;
        m_AxisZ = other.m_AxisZ;
    }
    return *this;
}

CAxisInfoSet::~CAxisInfoSet() = default;
