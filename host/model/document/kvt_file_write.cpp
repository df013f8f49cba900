// host/model/document/kvt_file_write.cpp
// Writing a graph as a document file or as CSV plot data.
#include "host/model/document/kvt_file.h"

#include <cstdarg>
#include <string>

#include "commfunc/file_ctrl.h"
#include "host/model/document/doc_strings.h"
#include "host/model/document/kvt_file_format.h"
#include "host/model/graph_setting_info.h"
#include "platform/number_text.h"

namespace {

using document::file_format::kTimeFileVersion;
using document::file_format::kTimeVersionTag;

// The separate declaration carries the format attribute, which GCC does not accept on a
// definition. It lets the compiler check the arguments against each literal format, so a field of
// another integer type is cast to int before it meets "%d".
CString fmt(const char* format, ...) __attribute__((format(printf, 1, 2)));
CString fmt(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = platform::numtext::vcrt_format(format, args);
    va_end(args);
    return CString(std::move(text));
}

// A table value as "%.12e" writes it, with its three-digit exponent.
constexpr int kTableDigits = 12;
// Appends in place to the caller's row and adds no separator. For example, 4.0 adds
// "4.000000000000e+000".
void append_value(std::string& row, double value) {
    platform::numtext::append_crt_exponent(row, value, kTableDigits);
}

// A column pair or triple ends with "," or, the last of a row, the line end.
void end_column(std::string& row, bool more) {
    // The callers pass p + 1 < plots. With two plots, plot 0 ends with "," and plot 1 ends the
    // row.
    if (more) {
        row += ',';
    } else {
        // The line end is spelt out as CR LF because rows go out through ExecWriteBytes, while the
        // text lines handed to Write carry a bare "\n".
        row += "\r\n";
    }
}

// Whole rows gathered up to this size go out in one write, which also
// passes by the stream's small buffer.
constexpr std::size_t kWriteBatch = std::size_t(64) << 10;

// Writes the gathered rows when they fill a batch or the table ends; false
// when the write failed (and was reported).
bool flush_rows(FILE* file, std::string& rows, bool last) {
    // Called after each complete row, so a batch never splits one. Below 65536 bytes the rows stay
    // in the buffer, unless this is the last row.
    if (rows.size() < kWriteBatch && !last) {
        return true;
    }
    const bool written = CommFunc::CFileCtrl::ExecWriteBytes(file, rows) != FALSE;
    // The buffer is emptied even after a failed write. The callers stop at once on false, so those
    // rows are not tried again.
    rows.clear();
    return written;
}

}  // namespace

// Puts one pen on one line. A solid red pen of width 1 gives "255,1,0,0,(LOGPEN)".
bool CKVTFile::WriteLogPen(const LOGPEN& pen) {
    // Colour first and style last, the reverse of the structure.
    return Write(fmt("%d,%d,%d,%d,(LOGPEN)\n", static_cast<int>(pen.lopnColor),
                     static_cast<int>(pen.lopnWidth.x), static_cast<int>(pen.lopnWidth.y),
                     static_cast<int>(pen.lopnStyle)));
}

// Writes one axis in a fixed order: tag, range, the axis's own label, then the label and grid
// arrays. Each array is preceded by its count, so the count and the entries written must agree.
// The first failed write ends the method with false.
bool CKVTFile::WriteAxis(const CAxisInfo& axis) {
    // The exponent display rides on the tag line, only when it is on: a file
    // of fixed-notation axes keeps its lines, and a reader that takes only the
    // tag reads either form.
    const CString tag = axis.GetExponent() != 0 ? fmt("[AxisInfo],%d,(m_iExponent)\n", axis.GetExponent())
                                                : CString("[AxisInfo]\n");
    if (!Write(tag) ||
        !Write(fmt("%f,%f,(MinMax)\n", axis.GetMinValue(), axis.GetMaxValue())) ||
        axis.GetLabel().WriteFile(m_pFile) == 0) {
        return false;
    }
    const int labels = axis.GetLabelArraySize();
    if (!Write(fmt("%d,(m_LabelArray)\n", labels))) {
        return false;
    }
    for (int i = 0; i < labels; ++i) {
        if (axis.GetLabelArrayAt(i).WriteFile(m_pFile) == 0) {
            return false;
        }
    }
    const int grids = axis.GetGridArraySize();
    if (!Write(fmt("%d,(m_GridArray)\n", grids))) {
        return false;
    }
    // Each grid line takes two lines in the file, its position and then its pen.
    for (int i = 0; i < grids; ++i) {
        const CGridPoint grid = axis.GetGridArrayAt(i);
        if (!Write(fmt("%f\n", grid.GetPos())) || !WriteLogPen(grid.GetLogPen())) {
            return false;
        }
    }
    return true;
}

// Writes the part that only a circle graph has. WriteGraphToFile calls it after the title and
// before the plot table.
bool CKVTFile::WriteCircleBlock(const CGraphInfo& graph) {
    const tagCIRCLE_ES& c = graph.m_stCircleData;
    if (!Write(fmt("%f,%f,(m_ptCenterPos)\n", c.m_ptCenterPos.x, c.m_ptCenterPos.y)) ||
        !Write(fmt("%f,(m_dRefRadius)\n", c.m_dRefRadius)) ||
        !Write(fmt("%f,(m_dMagVal)\n", c.m_dMagVal)) ||
        !Write(fmt("%f,(m_dCircleScale)\n", c.m_dCircleScale)) ||
        !Write(fmt("%f,(m_dFeed)\n", c.m_dFeed)) ||
        !Write(fmt("%d,(m_bAutoCenterPos)\n", c.m_bAutoCenterPos)) ||
        graph.m_SubLabel.WriteFile(m_pFile) == 0) {
        return false;
    }
    const tagCIRCLEMEM& m = graph.m_stCircleMem;
    // The ruler counts as absent when it has no middle lines, no array for them, or a top line
    // whose four coordinates are all exactly zero. Testing the pointer here is what allows the
    // loop below to index pstMidLine.
    const bool noRuler = m.MidNum <= 0 || m.pstMidLine == nullptr ||
                         (m.stTop.x1 == 0.0 && m.stTop.y1 == 0.0 && m.stTop.x2 == 0.0 &&
                          m.stTop.y2 == 0.0);
    if (noRuler) {
        if (!Write("[CIRCLEMEM],0\n")) {
            return false;
        }
    } else {
        // Every format passed in must take exactly four doubles. It reaches fmt as a variable, so
        // the compiler cannot check it there.
        auto four = [this](const char* format, const tagLINEDT& l) {
            return Write(fmt(format, l.x1, l.y1, l.x2, l.y2));
        };
        if (!Write("[CIRCLEMEM],1\n") || !four("%e,%e,%e,%e,(stAxisLine)\n", m.stAxisLine) ||
            !four("%e,%e,%e,%e,(stTop)\n", m.stTop) ||
            !four("%e,%e,%e,%e,(stBottom)\n", m.stBottom) ||
            !Write(fmt("%d,(MidNum)\n", m.MidNum))) {
            return false;
        }
        // MidNum has just been written as the count, so exactly that many lines must follow, and
        // pstMidLine must hold at least as many entries.
        for (int i = 0; i < m.MidNum; ++i) {
            if (!four("%E,%E,%E,%E\n", m.pstMidLine[i])) {
                return false;
            }
        }
    }
    return Write(fmt("[MesValRad],%d\n", c.m_bShowMeasuredRadius));
}

// Writes the plot count, then four lines for each plot: pen, line flag, figure type and figure
// colour. A graph without plots still gets "[GraphData],0" and the closing "[Plot]".
bool CKVTFile::WritePlotAttributes(const CGraphData& data) {
    const int plots = data.GetPlotCount();
    if (!Write(fmt("[GraphData],%d\n", plots))) {
        return false;
    }
    for (int p = 0; p < plots; ++p) {
        // Zeroed first, so that a pen GetLogPen does not fill is written as zeros and not as
        // indeterminate values.
        LOGPEN pen{};
        data.GetLogPen(p, &pen);
        if (!WriteLogPen(pen) || !Write(fmt("%d,(m_bPlotLine)\n", data.GetPlotLine(p))) ||
            !Write(fmt("%d,(m_iFiguType)\n", data.GetFiguType(p))) ||
            !Write(fmt("%d,(m_stFigureCol)\n", static_cast<int>(data.GetFigureCol(p))))) {
            return false;
        }
    }
    return Write("[Plot]\n");
}

// Writes one x,y pair per plot in each row, with as many rows as the longest plot has points.
// Shorter plots leave their fields empty: with plots of 3 and 2 points the third row reads
// "x,y,,". Returns 1 on success and 0 when a write fails.
int CKVTFile::WritePlotTable(const CGraphInfo& graph, int betweenCursors) {
    const CGraphData& data = graph.m_GraphData;
    const int plots = data.GetPlotCount();
    LONG rows = 0;
    for (int p = 0; p < plots; ++p) {
        rows = std::max(rows, data.GetDPointArraySize(p));
    }
    long first = 0;
    // Without points this is -1, so the loop below does not run and the empty table counts as
    // written.
    long last = rows - 1;
    bool relative = false;
    int lower = 0;
    int higher = 0;
    // Without a host, or when it gives no cursor range, the whole table is written with its x
    // values unchanged.
    if (betweenCursors != 0 && m_pHost != nullptr && m_pHost->GetCursorRange(lower, higher)) {
        // Either cursor may be the left one, and both ends are held to the existing rows. Cursors
        // at 7 and 2 over 6 rows give first 2 and last 5.
        first = std::max(0, std::min(lower, higher));
        last = std::min<long>(rows - 1L, std::max(lower, higher));
        relative = true;
    }
    // Between the cursors x counts from the first written row, measured on
    // the last plot that has a point there.
    double origin = 0.0;
    // One origin serves all plots, so their x values keep their distance from each other. It stays
    // 0 if no plot reaches the first row, and then no row is written either.
    if (relative) {
        for (int p = 0; p < plots; ++p) {
            if (first < data.GetDPointArraySize(p)) {
                origin = data.GetDPointArray(p, static_cast<int>(first)).x;
            }
        }
    }
    // Rows are made in one buffer and written a batch at a time.
    std::string row;
    // The extra 4096 bytes take the row that crosses the batch size without a reallocation. A row
    // of 32 pairs needs at most 64 values of 20 characters with their separators, about 1345
    // bytes.
    row.reserve(kWriteBatch + 4096);
    for (long i = first; i <= last; ++i) {
        for (int p = 0; p < plots; ++p) {
            const CDPointArray& points = data.GetAt(p).m_DPointAry;
            // GetData gives a bare pointer without a range check, so this test is what keeps the
            // index inside a shorter plot.
            if (i < points.GetSize()) {
                const tagDPOINT& pt = points.GetData()[i];
                append_value(row, relative ? pt.x - origin : pt.x);
                row += ',';
                append_value(row, pt.y);
            } else {
                // This comma parts the empty x from the empty y; end_column adds the one after the
                // pair.
                row += ',';
            }
            end_column(row, p + 1 < plots);
        }
        // The last row forces the write. Without that, a table smaller than one batch would never
        // reach the file.
        if (!flush_rows(m_pFile, row, i == last)) {
            return 0;
        }
    }
    return 1;
}

// The same row scheme as WritePlotTable with x,y,z triples from the 3-D point arrays, but without
// a cursor range or a shifted x.
int CKVTFile::WritePlotTable3D(const CGraphInfo& graph) {
    const CGraphData& data = graph.m_GraphData;
    const int plots = data.GetPlotCount();
    LONG rows = 0;
    for (int p = 0; p < plots; ++p) {
        rows = std::max(rows, data.GetD3PointArraySize(p));
    }
    std::string row;
    row.reserve(kWriteBatch + 4096);
    for (long i = 0; i < rows; ++i) {
        for (int p = 0; p < plots; ++p) {
            const CD3PointArray& points = data.GetAt(p).m_D3PointAry;
            if (i < points.GetSize()) {
                const tagDPOINT3& pt = points.GetData()[i];
                append_value(row, pt.x);
                row += ',';
                append_value(row, pt.y);
                row += ',';
                append_value(row, pt.z);
            } else {
                // Two commas keep the three empty fields of a missing point, so later plots stay
                // in their columns.
                row += ",,";
            }
            end_column(row, p + 1 < plots);
        }
        if (!flush_rows(m_pFile, row, i + 1 == rows)) {
            return 0;
        }
    }
    return 1;
}

// Writes the document from its header to its last graph block. The order of the steps is the
// file's layout. A failure at any step returns 0 with the earlier parts already written to the
// stream.
int CKVTFile::WriteGraphToFile(const CGraphInfo& graph, int betweenCursors) {
    const bool timeMode = m_pHost != nullptr && m_pHost->IsTimeMode();
    const int type = graph.m_iGraphType;
    if (timeMode && !Write(fmt("%s,%d\n", kTimeVersionTag, kTimeFileVersion))) {
        return 0;
    }
    CString header = fmt("[GraphInfo],%d,", type);
    header += document::doc_string(document::kIdsGraphTypeComment);
    if (!Write(header) || !Write(fmt("%d,(m_iRgnNo)\n", graph.m_iRgnNo)) ||
        graph.m_Title.WriteFile(m_pFile) == 0) {
        return 0;
    }
    if (type == graph::kGraphCircle && !WriteCircleBlock(graph)) {
        return 0;
    }
    if (!Write("[PlotStart]\n")) {
        return 0;
    }
    int table = 0;
    // Points at the graph whose points fill the table. The scratch graph is declared outside the
    // time-mode block because this pointer is still used after it.
    const CGraphInfo* plotted = &graph;
    CGraphInfo waves;
    if (timeMode) {
        // The time graph's table holds the raw sampled waves, one column
        // pair for each of its 32 plot slots whether a wave fills it or not.
        waves.m_GraphData.MakePlotData(model::kPlotSlots);
        // timeMode is true only with a host, so m_pHost needs no further test here or at the end.
        if (!m_pHost->GetTempFileReadGraphData(waves)) {
            return 0;
        }
        plotted = &waves;
    }
    table = type == graph::kGraph3D ? WritePlotTable3D(*plotted)
                                    : WritePlotTable(*plotted, betweenCursors);
    // The pens, line flags and markers are the graph's own: the scratch
    // graph of the waves only carries the points.
    if (table == 0 || !Write("[PlotEnd]\n") || !WritePlotAttributes(graph.m_GraphData) || !WriteAxis(graph.m_AxisX) ||
        !WriteAxis(graph.m_AxisY)) {
        return 0;
    }
    // Stays true for a type that has no closing lines of its own, such as the semi-logarithmic
    // graph.
    bool own = true;
    if (type == graph::kGraph3D) {
        own = WriteAxis(graph.m_AxisZ) &&
              Write(fmt("%f,%f,%f,(m_CameraPos)\n", graph.m_CameraPos.x, graph.m_CameraPos.y,
                        graph.m_CameraPos.z));
    } else if (type == graph::kGraphCircle) {
        // The header's tag is used again after the axes with another value: the window angle here,
        // the FFT cycle for a standard graph. Its place in the file tells which is meant.
        CString line = fmt("[GraphInfo],%f,", graph.m_stCircleData.m_dWindowAngle);
        line += document::doc_string(document::kIdsCircleAngleName);
        line += "\n";
        own = Write(line);
    } else if (type == graph::kGraphStandard) {
        CString line = fmt("[GraphInfo],%d,", graph.m_iFftCycle);
        line += document::doc_string(document::kIdsFftCycleName);
        line += "\n";
        own = Write(line);
    }
    if (!own) {
        return 0;
    }
    if (timeMode) {
        return m_pHost->WriteKvtFile(m_pFile) != FALSE ? 1 : 0;
    }
    return 1;
}

// The count is the number of array entries, so an entry must not contain a line break. An empty
// memo is written as "[MemoInfo], 0".
int CKVTFile::WriteMemoInfo(const CStringArray& memo) {
    const int lines = static_cast<int>(memo.GetSize());
    if (!Write(fmt("[MemoInfo], %d\n", lines))) {
        return 0;
    }
    for (int i = 0; i < lines; ++i) {
        // A copy, so that adding the line end leaves the caller's memo unchanged.
        CString line = memo.GetAt(i);
        line += "\n";
        if (!Write(line)) {
            return 0;
        }
    }
    return 1;
}

// The value under this tag is m_iGraphKind; the graph type, m_iGraphType, stands in the
// [GraphInfo] header.
int CKVTFile::WritePlotType(const CGraphInfo& graph) {
    return Write(fmt("[PlotType], %d\n", graph.m_iGraphKind)) ? 1 : 0;
}

// Chooses between the full document and bare table rows. Without asDocument there are no tags,
// pens or axes, and betweenCursors is ignored: the whole table is written.
int CKVTFile::WriteGraph(const CGraphInfo& graph, int asDocument, int betweenCursors) {
    if (asDocument != 0) {
        return WriteGraphToFile(graph, betweenCursors);
    }
    return graph.m_iGraphType == graph::kGraph3D ? WritePlotTable3D(graph)
                                                 : WritePlotTable(graph, 0);
}

