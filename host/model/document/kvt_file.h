// host/model/document/kvt_file.h
#pragma once
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "graph/graph_info.h"
#include "host/model/export.h"
#include "platform/containers.h"
#include "platform/string.h"

class CKVTDoc;

namespace document {

// What the file needs of the common data: the graph mode, the time-mode
// blocks at the end of a graph, the time graph's waves and the two-point
// cursor. The common data implements it; tests give their own.
class AXIOTUNE_API KvtFileHost {
public:
    virtual ~KvtFileHost();
    virtual bool IsTimeMode() const = 0;
    // 0 XY, 1 time.
    virtual void ChangeGraphMode(int mode) = 0;
    virtual BOOL WriteKvtFile(FILE* file) = 0;
    virtual BOOL ReadKvtFile(FILE* file) = 0;
    // A 32-plot graph of the sampled waves; false when they cannot be read.
    virtual bool GetTempFileReadGraphData(CGraphInfo& graph) = 0;
    // The sample indexes of the two cursors (lower first) while the
    // two-point cursor is shown; false otherwise.
    virtual bool GetCursorRange(int& lower, int& higher) = 0;
    // How many plots a table of `plots` columns makes; -1 without a
    // graph-mode state.
    virtual int GetReadPlotNum(int plots) = 0;
};

// Reads one line; the line end (LF, CR LF, or CR CR LF from a CR LF file
// written again in text mode) is given back as a single "\n" when it was
// there. False at the end of the file with nothing read.
AXIOTUNE_API bool read_text_line(FILE* file, std::string& line);
// The same without a copy: the line stays in a buffer of the calling
// thread, valid until its next line is read.
AXIOTUNE_API bool read_text_line_view(FILE* file, std::string_view& line);

// The lines of a long run (a table's rows) read as read_text_line_view gives
// them, but taken from blocks of the file read whole: one read a block rather
// than one every few kilobytes. Only a stream that can tell its position and
// seek is read this way (usable()); Finish leaves it where reading line by
// line would have, just after the last line taken, or at its end with the
// end-of-file mark once a line ran into the end or no line was left.
class AXIOTUNE_API BlockLines {
public:
    explicit BlockLines(FILE* file);
    BlockLines(const BlockLines&) = delete;
    BlockLines& operator=(const BlockLines&) = delete;

    bool usable() const { return m_nStart >= 0; }
    // The next line, valid until the next call; false at the end of the file.
    bool Next(std::string_view& line);
    void Finish();

private:
    FILE* m_pFile;
    long m_nStart;                  // the stream's position at the first line
    std::vector<char> m_block;
    std::size_t m_nBegin = 0;       // the block's bytes not yet given out
    std::size_t m_nEnd = 0;
    long m_nTaken = 0;              // bytes given out as lines since m_nStart
    bool m_bEndRead = false;        // a read came short: the file ends in the block
    bool m_bExhausted = false;      // Next found no line left
    bool m_bLastEndedByFeed = true;
};

// The tokens of a line split at "," and line feed; what follows the last
// separator is dropped. Bytes of CP932 double-byte characters never equal
// either separator, so a byte split is safe.
AXIOTUNE_API std::vector<std::string_view> split_tokens(std::string_view line);
// The same into a vector kept by the caller, for reading many lines.
AXIOTUNE_API void split_tokens(std::string_view line, std::vector<std::string_view>& tokens);

// A document file's text (all of it but its plot table, which holds numbers
// alone) is CP932. One whose text is not CP932 but is UTF-8, as an editor
// that writes UTF-8 saves it, is given back as a copy with its text in CP932
// (a character CP932 lacks as '?'), in a temporary file the caller closes.
// nullptr when the text is CP932, or neither (read as CP932, as ever), or the
// table's bytes [tableBegin, tableEnd) are not known.
AXIOTUNE_API FILE* cp932_copy_of_utf8_document(FILE* file, long tableBegin, long tableEnd);

// At the start of a file, moves past the UTF-8 byte-order mark that a
// spreadsheet's or an editor's UTF-8 text begins with, so that the first
// line reads as the program's own; anywhere else, and on a file without
// the mark, does nothing.
AXIOTUNE_API void skip_byte_order_mark(FILE* file);

}  // namespace document

// Writes and reads one graph of the document as a document file, and one
// graph's plots as CSV plot data. The caller opens and closes the stream.
class AXIOTUNE_API CKVTFile {
public:
    CKVTFile(CKVTDoc* doc, FILE* file, document::KvtFileHost* host);
    virtual ~CKVTFile();
    CKVTFile(const CKVTFile&) = delete;
    CKVTFile& operator=(const CKVTFile&) = delete;

    int WriteGraphToFile(const CGraphInfo& graph, int betweenCursors);
    int ReadGraphFromFile(CGraphInfo& graph, CStringArray& memo);
    int WriteMemoInfo(const CStringArray& memo);
    int WritePlotType(const CGraphInfo& graph);
    // asDocument: the document file's lines 1 to 12; else the CSV body.
    int WriteGraph(const CGraphInfo& graph, int asDocument, int betweenCursors);
    // The plot tables alone (CSV plot data and the document's table).
    int ReadPlotTable(CGraphData& data);
    int ReadPlotTable3D(CGraphData& data);
    int WritePlotTable(const CGraphInfo& graph, int betweenCursors);
    int WritePlotTable3D(const CGraphInfo& graph);
    static int IsTimeModeFile(const CString& path);
    // Checking only: the plot table's rows are read past as the reading
    // takes them, and its plots are made without points, so that a file can
    // be judged whole before it is read without holding its points twice.
    void SetCheckOnly(bool checkOnly) { m_bCheckOnly = checkOnly; }

    // A field of the last table read that holds no number (a value edited to
    // "abc") refuses the table: its line in the file, from 1, and its text.
    // Line 0 when the read refused nothing.
    struct RefusedValue {
        long line = 0;
        std::string text;
    };
    const RefusedValue& GetRefusedValue() const { return m_refused; }
    // A document's table row that holds another number of fields than the
    // rows before it (a value typed "1,5") refuses the document: its line,
    // from 1, its fields and those of the rows before it. Line 0 when the
    // read refused nothing for it.
    struct RefusedRow {
        long line = 0;
        std::size_t fields = 0;
        std::size_t expected = 0;
    };
    const RefusedRow& GetRefusedRow() const { return m_refusedRow; }
    // The bytes of the last table read, from its first row up to the line
    // after the row that ended it; -1 where the stream could not tell.
    long GetTableBegin() const { return m_nTableBegin; }
    long GetTableEnd() const { return m_nTableEnd; }

private:
    bool Write(const CString& line);
    bool WriteLogPen(const LOGPEN& pen);
    bool WriteAxis(const CAxisInfo& axis);
    bool WriteCircleBlock(const CGraphInfo& graph);
    bool WritePlotAttributes(const CGraphData& data);
    bool ReadLine(std::string& line);
    void ReadCircleBlock(CGraphInfo& graph);
    void ReadPlotAttributes(CGraphData& data);
    void ReadAxis(CAxisInfo& axis);
    // False when the line was missing or empty (the pen is left).
    bool ReadLogPen(LOGPEN& pen);
    void ReadFourValues(tagLINEDT& line);
    // Each false when its block begins with its tag but ends before the
    // lines the block announces (the memo's count, the kind's own line) are
    // there whole.
    bool ReadMemo(CStringArray& memo);
    bool ReadPlotType(CGraphInfo& graph);
    // Bytes from the read position to the end: no count in the file can
    // announce more items than that.
    long Remaining();
    // Hands the file's bytes from offset `at` on to `block`, a block at a
    // time, read on the file's descriptor without moving the stream, until
    // `block` answers false. True when the file's end was reached.
    bool ScanAhead(long at, const std::function<bool(std::string_view)>& block);
    int ReadTable(CGraphData& data, int width);
    // The lines of the file before offset `at` (its line feeds).
    long LinesBefore(long at);
    // Notes the row that ended the table, when it is a whole line and no
    // end-of-table tag: its number from the table's first row and its
    // fields.
    void NoteTableEndRow(std::string_view row, long rowNumber, std::size_t fields);

    [[maybe_unused]] CKVTDoc* m_pDoc;  // the document being read; no step of the reader needs it yet
    FILE* m_pFile;
    document::KvtFileHost* m_pHost;
    bool m_bCheckOnly = false;
    RefusedValue m_refused;
    RefusedRow m_refusedRow;
    // The row that ended the last table when it is a whole line and no
    // end-of-table tag, from the table's first row (0: none), with its
    // fields and those of the table's rows: a document refuses it, while a
    // CSV file's table ends there.
    long m_nStrayRow = 0;
    std::size_t m_nStrayFields = 0;
    std::size_t m_nTableFields = 0;
    long m_nTableBegin = -1;
    long m_nTableEnd = -1;
};
