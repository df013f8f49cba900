// graph/graph_info_search.cpp
// The search read-outs: a red cross-hair on one point of a plot and its
// values written as lines of the owning container's text.
#include <cmath>
#include <cstdlib>
#include <optional>

#include "graph/draw_graph.h"
#include "graph/draw_tools.h"
#include "graph/graph_info.h"
#include "platform/exceptions.h"

using graph::draw::kNoPixel;
using graph::draw::PenScope;

namespace {

// Keeps one selected point of a plot, moves it by a pending step, converts it to a pixel, and
// shows it as crossing lines and as text in the owner. The plot, point and step are shared through
// m_stMag, and a step is used up by the call that handles it. GetSearchLineBmp replaces the
// owner's text, GetPlSearchLineBmp can append to it, and GetSearchLineBmp2 keeps two graphs on the
// same point index. The plot rectangle and axes must already be set, because visibility is judged
// from the computed pixels.
constexpr COLORREF kSearchColour = 0x0000FF;
constexpr int kSearchPenWidth = 2;
constexpr double kPeakFloor = 200.0;   // peaks at or below this frequency are not kept
constexpr int kFallbackFrequency = 100;
const char* const kPeaksLine = "Vib. Peaks :";
const char* const kCursorLine = "Cursor :";

// PtInRect leaves out the right and bottom edges; this test includes them, so a point exactly on
// the axis maximum still counts as visible.
bool inside_with_edges(const CRect& r, const POINT& p) {
    return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

CString trimmed(CString text) {
    text.Trim();
    return text;
}

// The returned reference points into the graph's data, so it is valid only while the plots are
// left unchanged.
const CPlot& checked_plot(const CGraphData& data, int plot) {
    if (plot < 0 || plot >= data.GetPlotCount()) {
        throw CInvalidArgException();
    }
    return data.GetAt(plot);
}

// The peak the frequency-response cursor starts on: the lines after
// "Vib. Peaks :" up to an empty line, each "<frequency>[Hz], <level>[dB]".
std::optional<CString> kept_peak(const CTextInfo& text) {
    INT_PTR i = 0;
    while (i < text.GetSize() && trimmed(text[i].GetText()) != kPeaksLine) {
        ++i;
    }
    std::optional<CString> kept;
    double keptLevel = 0.0;
    bool firstLine = true;
    // Stepping past the heading also covers a missing one: i is then already at the end, the loop
    // does not run, and no peak is returned.
    for (++i; i < text.GetSize(); ++i) {
        const CString& line = text[i].GetText();
        if (trimmed(line).IsEmpty()) {
            break;
        }
        // For "312.50[Hz], -4.20[dB]" the frequency text is "312.50" and the level -4.2. The text
        // is kept beside the number because the caller later compares it with formatted
        // frequencies. A line without a comma has level 0.
        const int bracket = line.Find('[');
        const CString frequencyText = bracket >= 0 ? line.Left(bracket) : line;
        const double frequency = std::atof(frequencyText);
        double level = 0.0;
        const int comma = line.Find(',');
        if (comma >= 0) {
            CString rest = line.Mid(comma + 1);
            const int unit = rest.Find("[dB]");
            if (unit >= 0) rest = rest.Left(unit);
            rest.TrimLeft();
            level = std::atof(rest);
        }
        if (firstLine) {
            firstLine = false;
            // A first line at exactly 200 is accepted, while the branches for later lines need a
            // frequency above 200.
            if (frequency >= kPeakFloor) {
                kept = frequencyText;
                keptLevel = level;
            }
        } else if (!kept) {
            if (frequency > kPeakFloor) {
                kept = frequencyText;
                keptLevel = level;
            }
        } else if (level > keptLevel && frequency > kPeakFloor) {
            kept = frequencyText;
        }
    }
    return kept;
}

}  // namespace

// Throws through checked_plot when the selected plot does not exist, so callers that start here
// need no check of their own.
long CGraphInfo::SearchPointCount() const {
    const CPlot& plot = checked_plot(m_GraphData, m_stMag.m_iSearchPlot);
    return m_iGraphType == graph::kGraph3D ? static_cast<long>(plot.m_D3PointAry.GetSize())
                                           : static_cast<long>(plot.GetDPointArraySize());
}

POINT CGraphInfo::LogPixel(const tagDPOINT& p) const {
    const CRect& r = m_rcPlot;
    const double xMin = m_AxisX.GetMinValue();
    const double xMax = m_AxisX.GetMaxValue();
    // Both limits need a logarithm. Written as a negated test, it also turns away NaN limits, for
    // which each comparison is false.
    if (!(xMin > 0.0 && xMax > 0.0)) {
        return kNoPixel;
    }
    const auto xs = graph::draw::scale_of(r.Width(), std::log10(xMax) - std::log10(xMin));
    const auto ys = graph::draw::scale_of(r.Height(), m_AxisY.GetData());
    if (!xs || !ys) {
        return kNoPixel;
    }
    // Only x is logarithmic. On an axis starting at 10 with 200 pixels per decade, x = 100 lies
    // 200 pixels right of the left edge. Y is measured down from the maximum because pixel rows
    // grow downwards.
    return graph::draw::pixel_of(r.left + (std::log10(p.x) - std::log10(xMin)) * *xs,
                                 r.top + *ys * (m_AxisY.GetMaxValue() - p.y))
        .value_or(kNoPixel);
}

POINT CGraphInfo::SearchPixel(long index) const {
    const CPlot& plot = checked_plot(m_GraphData, m_stMag.m_iSearchPlot);
    const CRect& r = m_rcPlot;
    switch (m_iGraphType) {
        case graph::kGraphLog:
            return LogPixel(plot.GetDPointAryElementAt(index));
        case graph::kGraphCircle: {
            tagDPOINT shifted{};
            // The point is shifted by its plot's radius compensation first, and the shifted point
            // is what gets expanded into a pixel.
            CalcCircleRadiusCompensation(plot.GetDPointAryElementAt(index),
                                         CircleCompensation(m_stMag.m_iSearchPlot), shifted);
            return ErroExpansionCalc(shifted, r);
        }
        case graph::kGraph3D: {
            const tagDPOINT q = Project3D(plot.m_D3PointAry.GetAt(index), r);
            return graph::draw::pixel_of(q.x, q.y).value_or(kNoPixel);
        }
        default: {
            const tagDPOINT& p = plot.GetDPointAryElementAt(index);
            const auto xs = graph::draw::scale_of(r.Width(), m_AxisX.GetData());
            const auto ys = graph::draw::scale_of(r.Height(), m_AxisY.GetData());
            if (!xs || !ys) {
                return kNoPixel;
            }
            return graph::draw::pixel_of(r.left + *xs * (p.x - m_AxisX.GetMinValue()),
                                         r.top + *ys * (m_AxisY.GetMaxValue() - p.y))
                .value_or(kNoPixel);
        }
    }
}

// Without a step, this only makes sure that the selection is usable; with one, it looks for the
// next visible point in that direction. If nothing visible is found, the old selection stays, so
// callers must still check the index and its pixel.
void CGraphInfo::MoveSearchPoint() {
    const long n = SearchPointCount();
    const int step = m_stMag.m_iSearchStep;
    // Cleared before any return, so that a later redraw does not repeat the move.
    m_stMag.m_iSearchStep = 0;
    if (n <= 0) {
        return;
    }
    auto inside = [&](long i) { return m_rcPlot.PtInRect(SearchPixel(i)); };
    long index = m_stMag.m_iSearchPoint;
    if (step != 0) {
        // The clamp makes an overshooting first step land on the end point: with 100 points, index
        // 98 and step 5, point 99 is tested and then the loop ends. Hidden points are skipped in
        // strides of the same step.
        for (long i = std::clamp<long>(index + step, 0, n - 1); i >= 0 && i < n; i += step) {
            if (inside(i)) {
                m_stMag.m_iSearchPoint = static_cast<int>(i);
                return;
            }
        }
        return;
    }
    const bool valid = index >= 0 && index < n;
    if (valid) {
        const POINT p = SearchPixel(index);
        // Only x is tested, so a point above or below the plot area stays selected. The scan below
        // runs forward from it and needs both coordinates inside.
        if (p.x >= m_rcPlot.left && p.x < m_rcPlot.right) {
            return;
        }
    }
    for (long i = valid ? index : 0; i < n; ++i) {
        if (inside(i)) {
            m_stMag.m_iSearchPoint = static_cast<int>(i);
            return;
        }
    }
}

void CGraphInfo::DrawSearchPoint(CDC* dc, const POINT& p) const {
    PenScope pen(dc, PS_SOLID, kSearchPenWidth, kSearchColour);
    const CRect& r = m_rcPlot;
    // A line exactly on an edge would fall on the plot's border, so it is left out.
    if (p.y != r.top && p.y != r.bottom) {
        graph::draw::segment(dc, POINT{r.left, p.y}, POINT{r.right, p.y});
    }
    if (p.x != r.left && p.x != r.right) {
        graph::draw::segment(dc, POINT{p.x, r.top}, POINT{p.x, r.bottom});
    }
}

// Draws in the other graph's rectangle and tests each line separately. If the phase value is out
// of range, the vertical line still marks the frequency.
void CGraphInfo::DrawSearchPoint2(CDC* dc, const POINT& p, const CGraphInfo& phase) const {
    PenScope pen(dc, PS_SOLID, kSearchPenWidth, kSearchColour);
    const CRect& r = phase.m_rcPlot;
    if (p.y >= r.top && p.y <= r.bottom) {
        graph::draw::segment(dc, POINT{r.left, p.y}, POINT{r.right, p.y});
    }
    if (p.x >= r.left && p.x <= r.right) {
        graph::draw::segment(dc, POINT{p.x, r.top}, POINT{p.x, r.bottom});
    }
}

int CGraphInfo::GetSearchLineBmp(CDC* dc) {
    MoveSearchPoint();
    const long index = m_stMag.m_iSearchPoint;
    // Nothing has been written or drawn yet, so an unusable selection leaves the owner's text as
    // it was.
    if (index < 0 || index >= SearchPointCount()) {
        return 1;
    }
    const POINT pixel = SearchPixel(index);
    if (!m_rcPlot.PtInRect(pixel)) {
        return 1;
    }
    CTextInfo text;
    const CPlot& plot = checked_plot(m_GraphData, m_stMag.m_iSearchPlot);
    if (m_iGraphType == graph::kGraph3D) {
        const tagDPOINT3& p = plot.m_D3PointAry.GetAt(index);
        text.AddFMT("X: %.10f", p.x);
        text.AddFMT("Y: %.10f", p.y);
        text.AddFMT("Z: %.10f", p.z);
    } else {
        const tagDPOINT& p = plot.GetDPointAryElementAt(index);
        text.AddFMT("X: %.10f", p.x);
        text.AddFMT("Y: %.10f", p.y);
    }
    if (m_pOwner != nullptr) {
        m_pOwner->SetTextInfo(text);
        m_pOwner->RedrawText();
    }
    DrawSearchPoint(dc, pixel);
    return 1;
}

void CGraphInfo::GetPlSearchLineBmp(CDC* dc, int first) {
    MoveSearchPoint();
    const long index = m_stMag.m_iSearchPoint;
    const bool valid = index >= 0 && index < SearchPointCount();
    // The pixel is computed only for a valid index, because SearchPixel reads that point.
    const POINT pixel = valid ? SearchPixel(index) : kNoPixel;
    const bool inside = valid && m_rcPlot.PtInRect(pixel);
    const bool threeD = m_iGraphType == graph::kGraph3D;

    CTextInfo text;
    // With first equal to 1 the text starts empty; any other value continues the owner's present
    // text, so calls for several graphs in turn build one list.
    if (first != 1 && m_pOwner != nullptr) {
        m_pOwner->GetTextInfo(&text);
    }
    text.AddSTR(m_Title.GetText());
    const CPlot& plot = checked_plot(m_GraphData, m_stMag.m_iSearchPlot);
    if (inside && threeD) {
        const tagDPOINT3& p = plot.m_D3PointAry.GetAt(index);
        text.AddFMT("X: %.10f", p.x);
        text.AddFMT("Y: %.10f", p.y);
        text.AddFMT("Z: %.10f", p.z);
    } else if (inside) {
        const tagDPOINT& p = plot.GetDPointAryElementAt(index);
        text.AddFMT("X: %.10f", p.x);
        text.AddFMT("Y: %.10f", p.y);
        // The blank entry stands where a 3D graph has its Z value. Each graph thus adds four
        // entries, whether or not its point is visible.
        text.AddSTR(" ");
    } else {
        text.AddSTR("X:");
        text.AddSTR("Y:");
        text.AddSTR(threeD ? "Z:" : " ");
    }
    if (m_pOwner != nullptr) {
        m_pOwner->SetTextInfo(text);
        m_pOwner->RedrawText();
    }
    if (inside) {
        DrawSearchPoint(dc, pixel);
    }
}

int CGraphInfo::GetSearchLineBmp2(CDC* dc, CGraphInfo* phase, int source) {
    if (phase == nullptr) {
        return 1;
    }
    CTextInfo text;
    if (m_pOwner != nullptr) {
        m_pOwner->GetTextInfo(&text);
    }
    const bool showCursor = m_pOwner != nullptr && m_pOwner->GetShowCursorFlag() == 1;
    const bool firstTime = m_pOwner != nullptr && m_pOwner->GetFirstTimeFlag() == 1;
    // The peak must be read before the first-time flag is cleared and before the text is changed
    // below.
    const std::optional<CString> peak =
        showCursor && firstTime ? kept_peak(text) : std::optional<CString>();

    const int plotIndex = m_stMag.m_iSearchPlot;
    const CPlot& gain = checked_plot(m_GraphData, plotIndex);
    const CPlot& phasePlot = checked_plot(phase->m_GraphData, plotIndex);
    // The count comes from this graph's plot, yet the phase plot is read at the same index, so the
    // two need matching points.
    const long n = static_cast<long>(gain.GetDPointArraySize());
    const int step = m_stMag.m_iSearchStep;
    if (step != 0) {
        long index = m_stMag.m_iSearchPoint;
        // The first step does not move by its amount; it jumps to the starting frequency. If no
        // point matches, the selection stays where it was.
        if (firstTime) {
            m_pOwner->SetFirstTimeFlag(0);
            const CString wanted = peak ? trimmed(*peak) : CString();
            for (long i = 0; i < n; ++i) {
                const double f = gain.GetDPointAryElementAt(i).x;
                CString formatted;
                formatted.Format("%-5.2f", f);
                // Peaks are matched as text with two decimals, so 312.5 matches "312.50"; trimming
                // removes the padding of short numbers. Without a peak, the first frequency from
                // 100 up to but not including 101 is taken.
                const bool match = peak ? trimmed(formatted) == wanted
                                        : graph::truncate_to_int(f) == kFallbackFrequency;
                if (match) {
                    index = i;
                    break;
                }
            }
        } else if (n > 0) {
            for (long i = std::clamp<long>(index + step, 0, n - 1); i >= 0 && i < n; i += step) {
                if (inside_with_edges(m_rcPlot, LogPixel(gain.GetDPointAryElementAt(i)))) {
                    index = i;
                    break;
                }
            }
        }
        // Both graphs get the same index and a cleared step, which keeps them together and stops
        // either from moving again on the next redraw.
        m_stMag.m_iSearchStep = 0;
        phase->m_stMag.m_iSearchStep = 0;
        m_stMag.m_iSearchPoint = static_cast<int>(index);
        phase->m_stMag.m_iSearchPoint = static_cast<int>(index);
    }

    const long index = m_stMag.m_iSearchPoint;
    if (index < 0 || index >= n) {
        return 1;
    }
    const POINT gainPixel = LogPixel(gain.GetDPointAryElementAt(index));
    if (!inside_with_edges(m_rcPlot, gainPixel)) {
        return 1;
    }
    const POINT phasePixel = phase->LogPixel(phasePlot.GetDPointAryElementAt(index));
    if (showCursor) {
        // A source of 1 swaps where the printed values come from; the pixels of both cursors are
        // not affected.
        const CPlot& valuesFrom = source == 1 ? phasePlot : gain;
        const CPlot& phaseFrom = source == 1 ? gain : phasePlot;
        const tagDPOINT& fg = valuesFrom.GetDPointAryElementAt(index);
        const double degrees = phaseFrom.GetDPointAryElementAt(index).y;
        INT_PTR cursor = -1;
        for (INT_PTR i = 0; i < text.GetSize(); ++i) {
            // There is no break, so the last matching line wins and older text above it survives
            // the cut below.
            if (text[i].GetText() == kCursorLine) cursor = i;
        }
        // firstTime still holds the value read on entry, so the call that cleared the flag adds a
        // fresh heading even if one exists.
        if (firstTime || cursor < 0) {
            text.AddSTR(kCursorLine);
        } else {
            // The read-out under an existing "Cursor :" line is replaced, not
            // repeated at every step.
            text.SetSize(cursor + 1);
        }
        text.AddFMT("Frequency : %-5.2f[Hz]", fg.x);
        text.AddFMT("Gain : %-5.2f[dB]", fg.y);
        text.AddFMT("Phase : %-5.2f[deg]", degrees);
    }
    if (m_pOwner != nullptr) {
        m_pOwner->SetTextInfo(text);
        m_pOwner->RedrawText();
    }
    DrawSearchPoint(dc, gainPixel);
    DrawSearchPoint2(dc, phasePixel, *phase);
    return 1;
}
