// Document files and CSV plot data: golden files, round trips and damaged input.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <regex>
#include <sstream>
#include <string>

#include "graph/graph_info.h"
#include "commfunc/file_ctrl.h"
#include "host/model/document/kvt_file.h"
#include "host/model/document/tests/test_data.h"
#include "platform/codec.h"
#include "platform/message_box.h"
#include "platform/number_text.h"

namespace {

using document::testing::read_data_file;
using platform::message_box::ScopedResponder;

// The common data as the file sees it: the graph mode, a stand-in for the
// time-mode blocks, the sampled waves and the two-point cursor.
class FakeHost : public document::KvtFileHost {
public:
    bool IsTimeMode() const override { return time; }
    void ChangeGraphMode(int mode) override {
        time = mode == 1;
        modes.push_back(mode);
    }
    BOOL WriteKvtFile(FILE* file) override {
        return CommFunc::CFileCtrl::ExecWriteFile(file, "<TimeBlocks>\n");
    }
    BOOL ReadKvtFile(FILE* file) override {
        std::string line;
        document::read_text_line(file, line);
        blocks = line;
        return TRUE;
    }
    bool GetTempFileReadGraphData(CGraphInfo& graph) override {
        if (!wavesReadable) {
            return false;
        }
        graph.m_GraphData = waves.m_GraphData;
        return true;
    }
    bool GetCursorRange(int& lower, int& higher) override {
        lower = cursorLow;
        higher = cursorHigh;
        return cursorShown;
    }
    int GetReadPlotNum(int plots) override { return time ? 32 : plots; }

    bool time = false;
    std::vector<int> modes;
    std::string blocks;
    CGraphInfo waves;
    bool wavesReadable = true;
    bool cursorShown = false;
    int cursorLow = 0;
    int cursorHigh = 0;
};

std::string cp932(const char* utf8) { return platform::codec::to_cp932(utf8); }

// Runs the writer on a memory stream and returns the bytes.
std::string write_bytes(const std::function<void(FILE*)>& write) {
    char* buffer = nullptr;
    std::size_t size = 0;
    FILE* file = open_memstream(&buffer, &size);
    write(file);
    std::fclose(file);
    std::string bytes(buffer, size);
    std::free(buffer);
    return bytes;
}

// A file holding the bytes, positioned at its start.
FILE* file_of(const std::string& bytes) {
    FILE* file = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::rewind(file);
    return file;
}

void add_points(CGraphData& data, int plot, std::initializer_list<tagDPOINT> points) {
    for (const tagDPOINT& p : points) {
        data.AddDPointArray(plot, p);
    }
}

void add_points3(CGraphData& data, int plot, std::initializer_list<tagDPOINT3> points) {
    for (const tagDPOINT3& p : points) {
        data.AddD3PointArray(plot, p);
    }
}

void set_common(CGraphInfo& g, int type) {
    g.m_iGraphType = type;
    g.m_iGraphKind = 1;
    g.m_iRgnNo = 0;
    g.m_Title.SetText(CString(cp932("速度ゲイン")));
    g.m_Title.SetColor(0x112233);
    g.m_AxisX.SetMinValue(0.0);
    g.m_AxisX.SetMaxValue(2.0);
    g.m_AxisX.SetLabelText(CString(cp932("時間[s]")));
    CLabel tick;
    tick.SetText("1.0");
    tick.SetPos(1.0);
    g.m_AxisX.AddLabelArray(tick);
    CGridPoint grid(0.5);
    grid.SetLogPen(LOGPEN{PS_DOT, POINT{1, 1}, 0xC0C0C0});
    g.m_AxisX.AddGridArray(grid);
    g.m_AxisY.SetMinValue(-5.0);
    g.m_AxisY.SetMaxValue(5.0);
}

void two_plots(CGraphData& data) {
    data.MakePlotData(2);
    add_points(data, 0, {{0.0, 1.0}, {1.0, 2.5}, {2.0, -3.0}});
    add_points(data, 1, {{0.0, 0.5}, {1e-7, 1e6}});
    data.SetLogPen(0, LOGPEN{PS_SOLID, POINT{2, 0}, 0x0000FF});
    data.SetLogPen(1, LOGPEN{PS_DASH, POINT{1, 0}, 0xFF0000});
    data.SetPlotLine(1, 0);
    data.SetFiguType(1, 3);
    data.SetFigureCol(1, 0x00FF00);
}

CGraphInfo standard_graph() {
    CGraphInfo g;
    set_common(g, graph::kGraphStandard);
    two_plots(g.m_GraphData);
    g.m_iFftCycle = 8;
    return g;
}

// The time graph: its 32 slots, the first two with the plots' points, pens,
// line flags and markers.
CGraphInfo time_graph() {
    CGraphInfo g = standard_graph();
    CGraphData slots;
    slots.MakePlotData(32);
    for (int p = 0; p < 2; ++p) {
        slots.GetAt(p) = g.m_GraphData.GetAt(p);
    }
    g.m_GraphData = slots;
    return g;
}

CGraphInfo semilog_graph() {
    CGraphInfo g;
    set_common(g, graph::kGraphLog);
    g.m_GraphData.MakePlotData(1);
    add_points(g.m_GraphData, 0, {{10.0, -3.0}, {100.0, -20.0}});
    return g;
}

CGraphInfo circle_graph() {
    CGraphInfo g;
    set_common(g, graph::kGraphCircle);
    g.m_GraphData.MakePlotData(1);
    add_points(g.m_GraphData, 0, {{10.0, 0.0}, {0.0, 10.0}, {-10.0, 0.0}, {0.0, -10.0}});
    tagCIRCLE_ES& c = g.m_stCircleData;
    c.m_ptCenterPos = tagDPOINT{12.5, -3.25};
    c.m_dRefRadius = 10.0;
    c.m_dMagVal = 100.0;
    c.m_dCircleScale = 0.01;
    c.m_dFeed = 1000.0;
    c.m_bAutoCenterPos = 1;
    c.m_dWindowAngle = 45.0;
    c.m_bShowMeasuredRadius = 1;
    g.m_SubLabel.SetText("10um/div");
    g.MakeCircleMem(2);
    g.m_stCircleMem.stAxisLine = tagLINEDT{0.0, 0.0, 100.0, 0.0};
    g.m_stCircleMem.stTop = tagLINEDT{0.0, -5.0, 0.0, 5.0};
    g.m_stCircleMem.stBottom = tagLINEDT{100.0, -5.0, 100.0, 5.0};
    for (int i = 0; i < g.m_stCircleMem.MidNum; ++i) {
        g.m_stCircleMem.pstMidLine[i] = tagLINEDT{25.0 * (i + 1), -2.0, 25.0 * (i + 1), 2.0};
    }
    return g;
}

CGraphInfo three_d_graph() {
    CGraphInfo g;
    set_common(g, graph::kGraph3D);
    g.m_GraphData.MakePlotData(2);
    add_points3(g.m_GraphData, 0, {{0, 0, 0}, {1, 2, 3}});
    add_points3(g.m_GraphData, 1, {{-1, -2, -3}});
    g.m_AxisZ.SetMinValue(-3.0);
    g.m_AxisZ.SetMaxValue(3.0);
    g.m_CameraPos = tagDPOINT3{1.5, -2.0, 10.0};
    return g;
}

std::string write_document(const CGraphInfo& g, FakeHost& host, const CStringArray& memo) {
    return write_bytes([&](FILE* f) {
        CKVTFile file(nullptr, f, &host);
        ASSERT_EQ(file.WriteGraph(g, 1, 0), 1);
        ASSERT_EQ(file.WriteMemoInfo(memo), 1);
        ASSERT_EQ(file.WritePlotType(g), 1);
    });
}

struct GoldenCase {
    const char* file;
    std::function<CGraphInfo()> make;
    bool time;
};

class GoldenDocument : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenDocument, IsWrittenByteForByteAndReadsBackToTheSameBytes) {
    const GoldenCase& c = GetParam();
    FakeHost host;
    host.time = c.time;
    // The sampled waves always come as the time graph's 32 slots, points
    // only: the pens and markers in the file are the time graph's.
    host.waves.m_GraphData.MakePlotData(32);
    CGraphData sampled;
    two_plots(sampled);
    for (int p = 0; p < 2; ++p) {
        for (LONG i = 0; i < sampled.GetDPointArraySize(p); ++i) {
            host.waves.m_GraphData.AddDPointArray(p, sampled.GetDPointArray(p, static_cast<int>(i)));
        }
    }
    CStringArray memo;
    memo.Add(CString(cp932("ﾒﾓ: 調整前")));
    memo.Add("");
    memo.Add("second, with a comma");

    const std::string written = write_document(c.make(), host, memo);
    const std::string golden = read_data_file(c.file);
    if (written != golden) {
        std::ofstream(::testing::TempDir() + "document-actual-" + c.file, std::ios::binary)
            << written;
    }
    ASSERT_EQ(written, golden) << "actual bytes in " << ::testing::TempDir();

    FakeHost reader;
    reader.time = !c.time;  // the file decides the mode
    CGraphInfo back;
    CStringArray memoBack;
    FILE* in = file_of(golden);
    {
        ScopedResponder boxes;
        CKVTFile file(nullptr, in, &reader);
        EXPECT_NE(file.ReadGraphFromFile(back, memoBack), 0);
        EXPECT_TRUE(boxes.responder.boxes().empty());
    }
    std::fclose(in);
    EXPECT_EQ(reader.time, c.time);
    ASSERT_EQ(memoBack.GetSize(), 3);
    EXPECT_EQ(memoBack[2], CString("second, with a comma"));
    if (c.time) {
        EXPECT_EQ(reader.blocks, "<TimeBlocks>\n");
        EXPECT_EQ(back.m_GraphData.GetPlotCount(), 32);
        reader.waves.m_GraphData = back.m_GraphData;
    }
    EXPECT_EQ(write_document(back, reader, memoBack), golden);
}

INSTANTIATE_TEST_SUITE_P(GraphTypes, GoldenDocument,
                         ::testing::Values(GoldenCase{"standard.kvt", standard_graph, false},
                                           GoldenCase{"semilog.kvt", semilog_graph, false},
                                           GoldenCase{"circle.kvt", circle_graph, false},
                                           GoldenCase{"three_d.kvt", three_d_graph, false},
                                           GoldenCase{"time.kvt", time_graph, true}),
                         [](const auto& info) {
                             std::string name = info.param.file;
                             return name.substr(0, name.find('.'));
                         });

int read_document(const std::string& bytes, CGraphInfo& graph, CStringArray& memo,
                  FakeHost& host) {
    FILE* in = file_of(bytes);
    CKVTFile file(nullptr, in, &host);
    const int result = file.ReadGraphFromFile(graph, memo);
    std::fclose(in);
    return result;
}

TEST(DocumentRead, KeepsWhatTheFileStoresAndRepairsAnEmptyYRange) {
    CGraphInfo g = circle_graph();
    g.m_AxisY.SetMinValue(0.0);
    g.m_AxisY.SetMaxValue(0.0);
    FakeHost host;
    const std::string bytes = write_document(g, host, CStringArray());

    CGraphInfo back;
    CStringArray memo;
    ASSERT_EQ(read_document(bytes, back, memo, host), 1);
    EXPECT_EQ(back.m_iGraphType, graph::kGraphCircle);
    EXPECT_EQ(back.m_iGraphKind, 1);
    EXPECT_DOUBLE_EQ(back.m_stCircleData.m_ptCenterPos.x, 12.5);
    EXPECT_DOUBLE_EQ(back.m_stCircleKeep.m_ptCenterPos.y, -3.25);
    EXPECT_DOUBLE_EQ(back.m_stCircleData.m_dWindowAngle, 45.0);
    EXPECT_EQ(back.m_stCircleMem.MidNum, 3);
    EXPECT_DOUBLE_EQ(back.m_stCircleMem.pstMidLine[2].x1, 75.0);
    ASSERT_EQ(back.m_stCircleData.m_MeasuredRadius.GetSize(), 1);
    EXPECT_DOUBLE_EQ(back.m_stCircleData.m_MeasuredRadius[0], 10.0);
    EXPECT_DOUBLE_EQ(back.m_AxisY.GetMinValue(), -10.0);
    EXPECT_DOUBLE_EQ(back.m_AxisY.GetMaxValue(), 10.0);
    EXPECT_EQ(back.m_AxisX.GetLabelText(), CString(cp932("時間[s]")));
    EXPECT_EQ(back.m_AxisX.GetGridArraySize(), 1);
    EXPECT_EQ(back.m_SubLabel.GetText(), CString("10um/div"));
}

// The exponent display of each axis comes back as it was saved; a file
// without it (every axis in fixed notation) keeps the tag line of old.
TEST(DocumentRead, ExponentDisplayOfEachAxisReadsBack) {
    FakeHost host;
    for (const auto& [x, y] : {std::pair{0, 1}, std::pair{1, 0}, std::pair{1, 1}, std::pair{0, 0}}) {
        CGraphInfo g = standard_graph();
        g.m_AxisX.SetExponent(x);
        g.m_AxisY.SetExponent(y);
        const std::string bytes = write_document(g, host, CStringArray());
        int tagged = 0;
        for (std::size_t at = bytes.find("[AxisInfo],1,(m_iExponent)"); at != std::string::npos;
             at = bytes.find("[AxisInfo],1,(m_iExponent)", at + 1)) {
            ++tagged;
        }
        EXPECT_EQ(tagged, x + y);

        CGraphInfo back;
        back.m_AxisX.SetExponent(1 - x);  // the file decides, not what the graph had
        back.m_AxisY.SetExponent(1 - y);
        CStringArray memo;
        ScopedResponder boxes;
        ASSERT_EQ(read_document(bytes, back, memo, host), 1);
        EXPECT_TRUE(boxes.responder.boxes().empty());
        EXPECT_EQ(back.m_AxisX.GetExponent(), x);
        EXPECT_EQ(back.m_AxisY.GetExponent(), y);
        EXPECT_DOUBLE_EQ(back.m_AxisY.GetMaxValue(), 5.0);
    }
}

struct DamagedCase {
    const char* name;
    std::string bytes;
    int result;
    std::vector<std::string> messages;
};

class DamagedDocument : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedDocument, IsRefusedOrReadPastWithItsMessage) {
    const DamagedCase& c = GetParam();
    ScopedResponder boxes;
    FakeHost host;
    CGraphInfo graph;
    CStringArray memo;
    EXPECT_EQ(read_document(c.bytes, graph, memo, host), c.result);
    std::vector<std::string> shown;
    for (const auto& box : boxes.responder.boxes()) {
        shown.push_back(box.text);
    }
    EXPECT_EQ(shown, c.messages);
}

const std::string kLabel = "t,(LabelName)\r\n0,(LabelColor)\r\n0.0,(LabelPos)\r\nA,0,0,0,0,0,0,0,0,0,0,0,0,0,(LOGFONT_Data)\r\n";
const std::string kHeader = "[GraphInfo],0,x\r\n0,(m_iRgnNo)\r\n" + kLabel + "[PlotStart]\r\n";
const std::string kAxis = "[AxisInfo]\r\n0,1,(MinMax)\r\n" + kLabel + "0,(m_LabelArray)\r\n0,(m_GridArray)\r\n";

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedDocument,
    ::testing::Values(
        DamagedCase{"Empty", "", 0, {"ReadData Error! :ReadGraphInfo()"}},
        DamagedCase{"VersionAbove100", "[KVTFileTimeVersion],101\r\n" + kHeader, 0,
                    {"ReadData Error! :ReadGraphInfo()"}},
        DamagedCase{"VersionNotANumber", "[KVTFileTimeVersion],1x\r\n" + kHeader, 0,
                    {"ReadData Error! :ReadGraphInfo()"}},
        DamagedCase{"NoHeader", "[Graph],0\r\n", 0, {"ReadData Error! :ReadGraphInfo()"}},
        DamagedCase{"TableWithoutSeparators", kHeader + "garbage", 0, {}},
        DamagedCase{"TableCutAtItsStart", kHeader, 0, {}},
        DamagedCase{"BadAttributeAndAxisTags",
                    kHeader + "1,2\r\n[PlotEnd]\r\n[Graph]\r\n[Plot]\r\n[Axis]\r\n" + kAxis +
                        "[GraphInfo],8\r\n",
                    1,
                    {"ReadData Error! :ReadGraphData()", "ReadData Error! :ReadAxisInfo()"}},
        // Counts far beyond what the file holds end at its end, and a file
        // that ends before its last axis is cut: the read fails.
        DamagedCase{"HugeCounts",
                    kHeader + "1,2\r\n[PlotEnd]\r\n[GraphData],2000000000\r\n0,1,1,0,(LOGPEN)\r\n"
                              "[AxisInfo]\r\n0,1,(MinMax)\r\n" + kLabel +
                              "2000000000,(m_LabelArray)\r\n" + kLabel,
                    0, {"ReadData Error! :ReadAxisInfo()", "ReadData Error! :ReadAxisInfo()"}},
        DamagedCase{"HugeGridAndMemoCounts",
                    kHeader + "1,2\r\n[PlotEnd]\r\n[GraphData],0\r\n[Plot]\r\n" + kAxis +
                        "[AxisInfo]\r\n0,1,(MinMax)\r\n" + kLabel +
                        "0,(m_LabelArray)\r\n2000000000,(m_GridArray)\r\n0.5\r\n",
                    0, {}},
        DamagedCase{"HugeTickCount",
                    "[GraphInfo],2,x\r\n0\r\n" + kLabel + "0,0\r\n1\r\n1\r\n1\r\n1\r\n0\r\n" +
                        kLabel + "[CIRCLEMEM],1\r\n1,1,1,1\r\n1,1,1,1\r\n1,1,1,1\r\n2147483647\r\n1,2,3,4\r\n",
                    0, {}},
        DamagedCase{"WrongRulerTag",
                    "[GraphInfo],2,x\r\n0\r\n" + kLabel + "0,0\r\n1\r\n1\r\n1\r\n1\r\n0\r\n" +
                        kLabel + "[CIRCLE],1\r\n[MesValRad],1\r\n[PlotStart]\r\n1,2\r\n",
                    0,
                    {"ReadData Error! :ReadCircleMem()", "ReadData Error! :ReadGraphData()",
                     "ReadData Error! :ReadAxisInfo()", "ReadData Error! :ReadAxisInfo()"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A sample document cut after every byte. Up to the end of the type's own
// line (where the memo starts) the graph is not whole and the read fails.
// From there on a block that has begun with its tag must be whole: the memo
// with every line its count announces, the graph kind with its number (the
// file's last line may lose its line end alone). A cut inside a tag's own
// word leaves a line that is no tag, which the format reads past. Results
// are gathered as runs of cut lengths.
struct CutRun {
    std::size_t from;
    std::size_t to;  // last cut length of the run
    int result;
    std::string graph;  // the graph read, written back without memo
    int memoLines;

    bool operator==(const CutRun&) const = default;
};

std::ostream& operator<<(std::ostream& out, const CutRun& r) {
    return out << "[" << r.from << ".." << r.to << "] result " << r.result << ", graph of "
               << r.graph.size() << " bytes, " << r.memoLines << " memo lines";
}

class CutDocument : public ::testing::TestWithParam<const char*> {};

TEST_P(CutDocument, FailsUntilTheGraphIsWholeAndThenReadsTheWholeGraph) {
    const std::string whole = read_data_file(GetParam());
    ASSERT_FALSE(whole.empty());
    const std::size_t memoAt = whole.find("[MemoInfo]");
    const std::size_t kindAt = whole.find("[PlotType]");
    ASSERT_NE(memoAt, std::string::npos);
    ASSERT_NE(kindAt, std::string::npos);

    auto graph_of = [](const CGraphInfo& g) {
        FakeHost host;
        return write_bytes([&](FILE* f) {
            CKVTFile file(nullptr, f, &host);
            ASSERT_EQ(file.WriteGraph(g, 1, 0), 1);
        });
    };
    std::vector<CutRun> runs;
    for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
        ScopedResponder boxes;
        FakeHost host;
        CGraphInfo graph;
        CStringArray memo;
        const int result = read_document(whole.substr(0, cut), graph, memo, host);
        // A refused file's graph and memo are not looked at.
        const CutRun run{cut, cut, result, result != 0 ? graph_of(graph) : std::string(),
                         result != 0 ? static_cast<int>(memo.GetSize()) : 0};
        if (!runs.empty() && runs.back().result == run.result && runs.back().graph == run.graph &&
            runs.back().memoLines == run.memoLines) {
            runs.back().to = cut;
        } else {
            runs.push_back(run);
        }
    }
    CGraphInfo full;
    {
        ScopedResponder boxes;
        FakeHost host;
        CStringArray memo;
        ASSERT_EQ(read_document(whole, full, memo, host), 1);
    }
    const std::string wholeGraph = graph_of(full);
    // The memo: "[MemoInfo], 3", a line, an empty line and a last line, which
    // ends where the graph kind begins; the kind is "[PlotType], 1" and its
    // line end.
    const std::size_t memoTag = std::string_view("[MemoInfo]").size();
    const std::size_t kindTag = std::string_view("[PlotType]").size();
    const std::vector<CutRun> expected{
        {0, memoAt - 1, 0, "", 0},
        {memoAt, memoAt + memoTag - 1, 1, wholeGraph, 0},
        {memoAt + memoTag, kindAt - 1, 0, "", 0},
        {kindAt, kindAt + kindTag - 1, 1, wholeGraph, 3},
        {kindAt + kindTag, whole.size() - 3, 0, "", 0},
        {whole.size() - 2, whole.size(), 1, wholeGraph, 3},
    };
    EXPECT_EQ(runs, expected);
}

INSTANTIATE_TEST_SUITE_P(Samples, CutDocument,
                         ::testing::Values("standard.kvt", "semilog.kvt", "circle.kvt", "three_d.kvt"),
                         [](const auto& info) {
                             const std::string name = info.param;
                             return name.substr(0, name.find('.'));
                         });

// A file is judged once before it is opened, by a read that makes the
// table's plots without points. That read must answer as the full read does
// and stop on the same byte, on every sample cut after every byte and on
// the rows of damaged tables.
class CheckOnlyRead : public ::testing::TestWithParam<const char*> {};

struct ReadEnd {
    int result;
    long position;
    int plots;
    int memoLines;
    int kind;
    std::string blocks;

    bool operator==(const ReadEnd&) const = default;
};

ReadEnd read_to_end(const std::string& bytes, bool checkOnly, LONG& points) {
    ScopedResponder boxes;
    FakeHost host;
    FILE* in = file_of(bytes);
    CKVTFile file(nullptr, in, &host);
    file.SetCheckOnly(checkOnly);
    CGraphInfo graph;
    CStringArray memo;
    const int result = file.ReadGraphFromFile(graph, memo);
    const ReadEnd end{result,
                      std::ftell(in),
                      graph.m_GraphData.GetPlotCount(),
                      static_cast<int>(memo.GetSize()),
                      graph.m_iGraphKind,
                      host.blocks};
    std::fclose(in);
    points = 0;
    for (int p = 0; p < graph.m_GraphData.GetPlotCount(); ++p) {
        points += graph.m_GraphData.GetDPointArraySize(p) + graph.m_GraphData.GetD3PointArraySize(p);
    }
    return end;
}

TEST_P(CheckOnlyRead, AnswersAndStopsAsTheFullReadOnEveryCut) {
    const std::string whole = read_data_file(GetParam());
    ASSERT_FALSE(whole.empty());
    LONG wholePoints = 0;
    ASSERT_EQ(read_to_end(whole, false, wholePoints).result, 1);
    ASSERT_GT(wholePoints, 0);
    // Tables whose rows change their width, or lose their line end, part
    // way: the read ends on another row.
    std::vector<std::string> files;
    for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
        files.push_back(whole.substr(0, cut));
    }
    const std::size_t table = whole.find("[PlotStart]");
    ASSERT_NE(table, std::string::npos);
    const std::size_t second = whole.find('\n', whole.find('\n', table) + 1) + 1;
    for (const char* change : {",", ",,", "\n", "1"}) {
        std::string damaged = whole;
        damaged.insert(second, change);
        files.push_back(damaged);
    }
    for (const std::string& bytes : files) {
        LONG fullPoints = 0;
        LONG checkedPoints = 0;
        const ReadEnd full = read_to_end(bytes, false, fullPoints);
        const ReadEnd checked = read_to_end(bytes, true, checkedPoints);
        ASSERT_EQ(checked, full) << bytes.size() << " bytes:\n" << bytes;
        ASSERT_EQ(checkedPoints, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Samples, CheckOnlyRead,
                         ::testing::Values("standard.kvt", "semilog.kvt", "circle.kvt", "three_d.kvt", "time.kvt"),
                         [](const auto& info) {
                             const std::string name = info.param;
                             return name.substr(0, name.find('.'));
                         });

// A table read from a stream without a descriptor, where its rows cannot be
// counted ahead, reads the same points as one from a file.
TEST(PlotTable, StreamWithoutDescriptorReadsTheSamePoints) {
    std::string bytes;
    for (int row = 0; row < 300; ++row) {
        bytes += platform::numtext::crt_format("%.12e,%.12e,", 0.5 * row, -1.0 * row);
        bytes += row % 3 == 0 ? std::string(",\r\n") : platform::numtext::crt_format("%.12e,%.12e\r\n", 1.0, 2.0 * row);
    }
    bytes += "[PlotEnd]\r\n";
    FakeHost host;
    FILE* file = file_of(bytes);
    FILE* memory = fmemopen(bytes.data(), bytes.size(), "r");
    ASSERT_NE(memory, nullptr);
    CGraphData fromFile;
    CGraphData fromMemory;
    ASSERT_EQ(CKVTFile(nullptr, file, &host).ReadPlotTable(fromFile), 1);
    ASSERT_EQ(CKVTFile(nullptr, memory, &host).ReadPlotTable(fromMemory), 1);
    std::fclose(file);
    std::fclose(memory);
    ASSERT_EQ(fromFile.GetPlotCount(), 2);
    ASSERT_EQ(fromMemory.GetPlotCount(), 2);
    EXPECT_EQ(fromFile.GetDPointArraySize(0), 300);
    EXPECT_EQ(fromFile.GetDPointArraySize(1), 200);
    for (int p = 0; p < 2; ++p) {
        ASSERT_EQ(fromMemory.GetDPointArraySize(p), fromFile.GetDPointArraySize(p));
        for (int i = 0; i < fromFile.GetDPointArraySize(p); ++i) {
            const tagDPOINT a = fromFile.GetDPointArray(p, i);
            const tagDPOINT b = fromMemory.GetDPointArray(p, i);
            ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0);
        }
    }
    EXPECT_DOUBLE_EQ(fromFile.GetDPointArray(1, 199).y, 2.0 * 299);
}

// Lines taken from blocks read whole are the lines read one by one, and the
// stream is left as reading one by one leaves it: its position, its end mark
// and the line that follows, after every number of lines taken.
TEST(BlockLines, GiveTheLinesAndLeaveTheStreamAsReadingLineByLine) {
    const std::string longLine = std::string(1536 * 1024, '7') + "\r\n";  // longer than a block
    const std::vector<std::string> texts = {
        "",
        "a,b\n",
        "a,b\r\nc,d\r\n[End]\r\n",
        "1,2\n3,4\n5,6",              // the last line without its end
        "\n\r\n\r\rx\n",              // empty lines and a lone CR
        "a,b\r\r\n\r\r\r\nc\r\r",     // CRs before line ends, and at the end without one
        std::string("p\0q\nr\n", 6),  // a NUL inside a line
        "x\n" + longLine + "y,z\n",
    };
    for (std::size_t t = 0; t < texts.size(); ++t) {
        const std::string& text = texts[t];
        const auto feeds = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
        for (int taken = 0; taken <= feeds + 2; ++taken) {
            SCOPED_TRACE(::testing::Message() << "text " << t << ", " << taken << " lines taken");
            FILE* byLine = file_of(text);
            FILE* byBlock = file_of(text);
            document::BlockLines lines(byBlock);
            ASSERT_TRUE(lines.usable());
            for (int i = 0; i < taken; ++i) {
                std::string_view expected;
                std::string_view got;
                const bool one = document::read_text_line_view(byLine, expected);
                const std::string kept(expected);
                ASSERT_EQ(lines.Next(got), one);
                EXPECT_EQ(std::string(got), kept);
                if (!one) {
                    break;
                }
            }
            lines.Finish();
            EXPECT_EQ(std::ftell(byBlock), std::ftell(byLine));
            EXPECT_EQ(std::feof(byBlock) != 0, std::feof(byLine) != 0);
            std::string after;
            std::string afterByLine;
            EXPECT_EQ(document::read_text_line(byBlock, after), document::read_text_line(byLine, afterByLine));
            EXPECT_EQ(after, afterByLine);
            std::fclose(byLine);
            std::fclose(byBlock);
        }
    }
}

// Table values read back as from_chars reads their text, whatever the
// writer's precision or the value's decade, ties and signs included.
TEST(DocumentTable, ValuesReadBackAsFromCharsReadsTheirText) {
    std::vector<double> values = {0.0, -0.0, 1.0, -2.5, 9.999999999999e22, 1e-22, 1e23, 1e-23,
                                  std::ldexp(1.0, -20), 123456789012345.0, 5e-324, 1e308};
    std::mt19937_64 random(7);
    for (int i = 0; i < 4000; ++i) {
        const int decade = static_cast<int>(random() % 60) - 30;
        const double mantissa = std::ldexp(static_cast<double>(random() >> 11), -53) * 10.0;
        values.push_back((random() % 2 == 0 ? 1 : -1) * mantissa * std::pow(10.0, decade));
    }
    for (const int precision : {12, 3, 14, 15, 17}) {
        std::string text;
        for (std::size_t i = 0; i + 1 < values.size(); i += 2) {
            text += platform::numtext::crt_format("%.*e,%.*e\r\n", precision, values[i], precision,
                                                   values[i + 1]);
        }
        FakeHost host;
        FILE* in = file_of(text);
        CGraphData data;
        ASSERT_EQ(CKVTFile(nullptr, in, &host).ReadPlotTable(data), 1);
        std::fclose(in);
        ASSERT_EQ(data.GetPlotCount(), 1);
        ASSERT_EQ(data.GetDPointArraySize(0), static_cast<LONG>(values.size() / 2));
        std::size_t at = 0;
        for (LONG i = 0; i < data.GetDPointArraySize(0); ++i) {
            const tagDPOINT p = data.GetDPointArray(0, static_cast<int>(i));
            for (const double got : {p.x, p.y}) {
                const std::size_t stop = text.find_first_of(",\r", at);
                double expected = 0.0;
                std::from_chars(text.data() + at, text.data() + stop, expected);
                ASSERT_EQ(std::signbit(got), std::signbit(expected)) << text.substr(at, stop - at);
                ASSERT_EQ(got, expected) << text.substr(at, stop - at) << " precision " << precision;
                at = text[stop] == ',' ? stop + 1 : stop + 2;
            }
        }
    }
}

TEST(DocumentRead, ReadsAttributeLinesOfPlotsTheTableDoesNotHavePast) {
    const std::string bytes = kHeader + "1,2\r\n[PlotEnd]\r\n[GraphData],3\r\n" +
                              "255,1,1,0,(LOGPEN)\r\n0\r\n2\r\n99\r\n" + "7,1,1,0,(LOGPEN)\r\n1\r\n1\r\n1\r\n" +
                              "8,1,1,0,(LOGPEN)\r\n1\r\n1\r\n1\r\n[Plot]\r\n" + kAxis + kAxis +
                              "[GraphInfo],16\r\n[MemoInfo], 1\r\nonly line\r\n";
    FakeHost host;
    CGraphInfo graph;
    CStringArray memo;
    ASSERT_EQ(read_document(bytes, graph, memo, host), 1);
    ASSERT_EQ(graph.m_GraphData.GetPlotCount(), 1);
    EXPECT_EQ(graph.m_GraphData.GetPenCol(0), 255u);
    EXPECT_EQ(graph.m_GraphData.GetPlotLine(0), 0);
    EXPECT_EQ(graph.m_GraphData.GetFiguType(0), 2);
    EXPECT_EQ(graph.m_iFftCycle, 16);
    ASSERT_EQ(memo.GetSize(), 1);
    EXPECT_EQ(memo[0], CString("only line"));
}

TEST(DocumentRead, EvenTickCountStoresOnlyTheTicksMadeAndReadsThePastLine) {
    const std::string bytes = "[GraphInfo],2,x\r\n0\r\n" + kLabel +
                              "0,0\r\n1\r\n1\r\n1\r\n1\r\n0\r\n" + kLabel +
                              "[CIRCLEMEM],1\r\n1,1,1,1\r\n1,1,1,1\r\n1,1,1,1\r\n4,(MidNum)\r\n"
                              "1,0,0,0\r\n2,0,0,0\r\n3,0,0,0\r\n4,0,0,0\r\n[MesValRad],1\r\n"
                              "[PlotStart]\r\n1,2\r\n[PlotEnd]\r\n[GraphData],0\r\n[Plot]\r\n" +
                              kAxis + kAxis + "[GraphInfo],30.000000,m_dCirAngle\r\n";
    FakeHost host;
    CGraphInfo graph;
    CStringArray memo;
    ASSERT_EQ(read_document(bytes, graph, memo, host), 1);
    ASSERT_EQ(graph.m_stCircleMem.MidNum, 3);
    EXPECT_DOUBLE_EQ(graph.m_stCircleMem.pstMidLine[2].x1, 3.0);
    EXPECT_EQ(graph.m_stCircleData.m_bShowMeasuredRadius, 1);
}

TEST(PlotTable, LastRowWithoutLineEndAndRowsOfAnotherWidthEndTheTable) {
    FakeHost host;
    struct Case {
        std::string bytes;
        std::vector<LONG> sizes;
    } cases[] = {
        {"1,2,3,4\n5,6,7,8", {1, 1}},
        {"1,2,3,4\r\n5,6,,\r\n,,9,10\r\n1,2\r\n3,4,5,6\r\n", {2, 2}},
        {"1,2,3,4,5,6\n", {1, 1, 1}},
    };
    for (const Case& c : cases) {
        FILE* in = file_of(c.bytes);
        CKVTFile file(nullptr, in, &host);
        CGraphData data;
        ASSERT_EQ(file.ReadPlotTable(data), 1) << c.bytes;
        ASSERT_EQ(data.GetPlotCount(), static_cast<int>(c.sizes.size()));
        for (std::size_t p = 0; p < c.sizes.size(); ++p) {
            EXPECT_EQ(data.GetDPointArraySize(static_cast<int>(p)), c.sizes[p]) << c.bytes;
        }
        std::fclose(in);
    }
}

// A non-empty field the table takes as a value: a decimal number, blanks
// around it aside, or a value that is no finite number as the writers give
// it ("inf", "-nan", "1.#INF00000000e+000").
bool model_number(const std::string& field) {
    static const std::regex decimal(R"(^\s*[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?\s*$)");
    static const std::regex nonFinite(R"(^\s*[+-]?(inf|infinity|nan|\d\.#[0-9a-z+-]+)\s*$)", std::regex::icase);
    return std::regex_match(field, decimal) || std::regex_match(field, nonFinite);
}

// The table as the format defines it, for comparison with the reader: lines
// end at a line feed (CR LF read as one), fields are split at "," and line
// feed with what follows the last separator dropped, the first row's
// separators s give s / 2 plots, a point stands where both of its fields are
// there (each read by atof), and the first row of another count ends it. A
// field of a point whose fields are all there that holds no number refuses
// the table at its row; beside an empty field nothing is a value.
struct ModelTable {
    std::vector<std::vector<tagDPOINT>> plots;
    long refusedLine = 0;
    std::string refusedText;
};

ModelTable table_model(const std::string& bytes) {
    std::vector<std::string> rows;
    for (std::size_t at = 0; at < bytes.size();) {
        std::size_t feed = bytes.find('\n', at);
        std::string row = bytes.substr(at, feed == std::string::npos ? std::string::npos : feed + 1 - at);
        // The CRs before a line feed are part of the line end.
        if (!row.empty() && row.back() == '\n') {
            const std::size_t feed = row.size() - 1;
            std::size_t crs = feed;
            while (crs > 0 && row[crs - 1] == '\r') --crs;
            row.erase(crs, feed - crs);
        }
        rows.push_back(row);
        at = feed == std::string::npos ? bytes.size() : feed + 1;
    }
    auto fields = [](const std::string& row) {
        std::vector<std::string> out;
        std::string field;
        for (const char c : row) {
            if (c == ',' || c == '\n') {
                out.push_back(field);
                field.clear();
            } else {
                field += c;
            }
        }
        return out;
    };
    ModelTable table;
    if (rows.empty()) return table;
    const std::size_t separators = fields(rows[0]).size();
    table.plots.resize(separators / 2);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const std::vector<std::string> f = fields(rows[r]);
        if (f.size() != separators) break;
        for (std::size_t j = 0; j < table.plots.size(); ++j) {
            if (f[2 * j].empty() || f[2 * j + 1].empty()) continue;
            for (const std::string& value : {f[2 * j], f[2 * j + 1]}) {
                if (!model_number(value)) {
                    table.refusedLine = static_cast<long>(r + 1);
                    table.refusedText = value;
                    return table;
                }
            }
            table.plots[j].push_back({platform::numtext::atof(f[2 * j]), platform::numtext::atof(f[2 * j + 1])});
        }
    }
    return table;
}

// One field of a row: mostly the writer's own form, else one of the forms
// around it that the reader must take as atof takes them.
std::string random_field(std::mt19937_64& random) {
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    auto value = [&]() {
        switch (pick(6)) {
        case 0: return 0.0 * (pick(2) == 0 ? 1.0 : -1.0);
        case 1: return std::ldexp(static_cast<double>(random() >> 11), -1074 - static_cast<int>(pick(20)));
        case 2: return std::ldexp(static_cast<double>(random() >> 11), 960);
        default: {
            const double mantissa = std::ldexp(static_cast<double>(random() >> 11), -53) * 10.0;
            return (pick(2) == 0 ? 1 : -1) * mantissa * std::pow(10.0, static_cast<int>(pick(80)) - 40);
        }
        }
    };
    // The writer's twelve decimals most of the time, and others around the
    // digits a double holds exactly.
    static const int kPrecisions[] = {12, 12, 12, 12, 0, 3, 13, 14, 15, 16, 17};
    const std::string written =
        platform::numtext::crt_format("%.*e", kPrecisions[pick(std::size(kPrecisions))], value());
    static const char* const kOdd[] = {"",           " ",
                                       "-",          "+",
                                       ".",          "e5",
                                       "-.5",        ".5e-3",
                                       "5.",         "1e5",
                                       "1E+5",       "0x1p3",
                                       "inf",        "nan",
                                       "1e400",      "-1e-400",
                                       "4.9e-324",   "1.5e+0000000000000003",
                                       "2.5e-00400", "1.2345678901234567890e+001",
                                       "--1",        "1.0e+000e+000",
                                       "\r"};
    static const char* const kAround[] = {" ", "\r", "x", "+", "e", ".", "0", "e+", "\t", ",,"};
    switch (pick(10)) {
    case 0: return kOdd[pick(std::size(kOdd))];
    case 1: return written + kAround[pick(std::size(kAround))];
    case 2: return kAround[pick(std::size(kAround))] + written;
    case 3: return "+" + written;
    case 4: {
        // The exponent with more or fewer digits.
        std::string longer = written;
        longer.insert(longer.find_first_of("eE") + 2, pick(2) == 0 ? "0" : "00000");
        return pick(3) == 0 ? longer.substr(0, longer.size() - 1) : longer;
    }
    default: return written;
    }
}

// The table read from bytes holds, plot by plot, the model's points, or is
// refused where the model refuses it.
void expect_table_as_model(const std::string& bytes, FakeHost& host) {
    const ModelTable model = table_model(bytes);
    FILE* in = file_of(bytes);
    CGraphData data;
    CKVTFile file(nullptr, in, &host);
    const int read = file.ReadPlotTable(data);
    std::fclose(in);
    if (model.refusedLine != 0) {
        EXPECT_EQ(read, 0) << bytes;
        EXPECT_EQ(file.GetRefusedValue().line, model.refusedLine) << bytes;
        EXPECT_EQ(file.GetRefusedValue().text, model.refusedText) << bytes;
        return;
    }
    ASSERT_EQ(read, 1) << bytes;
    EXPECT_EQ(file.GetRefusedValue().line, 0);
    const auto& expected = model.plots;
    ASSERT_EQ(data.GetPlotCount(), static_cast<int>(expected.size()));
    for (int p = 0; p < data.GetPlotCount(); ++p) {
        const std::vector<tagDPOINT>& want = expected[static_cast<std::size_t>(p)];
        ASSERT_EQ(data.GetDPointArraySize(p), static_cast<LONG>(want.size())) << bytes;
        for (std::size_t i = 0; i < want.size(); ++i) {
            const tagDPOINT got = data.GetDPointArray(p, static_cast<int>(i));
            // Bit for bit: the sign of a zero and a NaN's payload count.
            ASSERT_EQ(std::memcmp(&got, &want[i], sizeof got), 0)
                << "plot " << p << " point " << i << ": " << got.x << "," << got.y << " against " << want[i].x << ","
                << want[i].y << " in\n"
                << bytes;
        }
    }
}

// Whether each field of a piece of a row is empty or a number.
bool fields_hold_numbers(const std::string& text) {
    std::stringstream pieces(text + ",");
    std::string field;
    while (std::getline(pieces, field, ',')) {
        if (!field.empty() && !model_number(field)) return false;
    }
    return true;
}

// The reader's quick reading of the writer's rows must give what the
// format's own reading gives, on its rows and on rows that differ from them
// by a character: blanks, CR, signs, exponents of any length, denormals,
// trailing text, fields missing or rows cut short, rows ended by LF, CR LF
// or CR CR LF. One file in four holds a field that is no number, which
// refuses the table at its line.
TEST(PlotTable, EveryRowReadsAsTheFormatReadsIt) {
    std::mt19937_64 random(52);
    FakeHost host;
    for (int file = 0; file < 600; ++file) {
        const int plots = 1 + static_cast<int>(random() % 3);
        bool noNumberLeft = random() % 4 == 0;
        const auto field = [&] {
            for (;;) {
                const std::string text = random_field(random);
                if (fields_hold_numbers(text)) return text;
                if (noNumberLeft) {
                    noNumberLeft = false;
                    return text;
                }
            }
        };
        std::string bytes;
        for (int row = 0; row < 40; ++row) {
            const int fields = 2 * plots + (row > 0 && random() % 50 == 0 ? 1 : 0);
            for (int f = 0; f < fields; ++f) {
                bytes += row == 0 ? platform::numtext::crt_format("%.12e", 1.0 + f) : field();
                static const char* const kLineEnds[] = {"\r\n", "\n", "\r\r\n"};
                bytes += f + 1 < fields ? "," : kLineEnds[random() % 3];
            }
        }
        if (random() % 4 == 0) bytes.resize(bytes.size() - 1 - random() % 8);  // cut inside the last row
        expect_table_as_model(bytes, host);
        if (HasFatalFailure()) return;
    }
}

// The writer's form "d.dddddddddddde-ddd" read as from_chars reads it at
// every power of ten whose quotient a double can round once: thirteen
// digits of every kind (random ones, the first and last of thirteen, powers
// of two, multiples of five to the power) over each such power. And the
// same numbers with any one of their bytes changed read as the format reads
// them.
TEST(DocumentTable, WritersFormReadsAsFromCharsAndAsTheFormatWithAByteChanged) {
    constexpr long long kFirst = 1000000000000LL;  // the least number of thirteen digits
    constexpr long long kLast = 9999999999999LL;
    std::mt19937_64 random(11);
    std::vector<std::string> texts;
    for (int exponent = 11; exponent >= -10; --exponent) {
        const int power = 12 - exponent;  // the digits are divided by 10^power
        std::vector<long long> digits = {kFirst, kLast, 1LL << 40, (1LL << 43) - 1, 1LL << 43};
        long long five = 1;
        for (int i = 0; i < power && five <= kLast / 5; ++i) five *= 5;
        for (long long m = kFirst / five + 1; digits.size() < 40; m += 7) digits.push_back(m * five);
        while (digits.size() < 400) digits.push_back(kFirst + static_cast<long long>(random() % (kLast - kFirst + 1)));
        for (const long long d : digits) {
            if (d < kFirst || d > kLast) continue;
            const std::string number = std::to_string(d);
            char exponentText[8];
            std::snprintf(exponentText, sizeof exponentText, "e%c%03d", exponent < 0 ? '-' : '+', std::abs(exponent));
            texts.push_back((random() % 2 == 0 ? "" : "-") + number.substr(0, 1) + "." + number.substr(1) + exponentText);
        }
    }
    if (texts.size() % 2 != 0) texts.pop_back();
    std::string table;
    for (std::size_t i = 0; i < texts.size(); i += 2) table += texts[i] + "," + texts[i + 1] + "\r\n";
    FakeHost host;
    FILE* in = file_of(table);
    CGraphData data;
    ASSERT_EQ(CKVTFile(nullptr, in, &host).ReadPlotTable(data), 1);
    std::fclose(in);
    ASSERT_EQ(data.GetDPointArraySize(0), static_cast<LONG>(texts.size() / 2));
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const tagDPOINT p = data.GetDPointArray(0, static_cast<int>(i / 2));
        double expected = 0.0;
        std::from_chars(texts[i].data(), texts[i].data() + texts[i].size(), expected);
        ASSERT_EQ(i % 2 == 0 ? p.x : p.y, expected) << texts[i];
    }
    static const char kChanges[] = {'x', '.', ',', '5', '0', 'E', 'e', '+', '-', ' ', '\r', '\n', '/', ':', '\0'};
    const std::size_t longest = 21;  // a sign, the form and its separator
    for (std::size_t at = 0; at < longest; ++at) {
        for (const char change : kChanges) {
            std::string bytes = texts[0] + "," + texts[1] + "\r\n";
            for (std::size_t i = 2; i + 1 < texts.size() && i < 60; i += 2) {
                std::string changed = texts[i * 7 % texts.size()] + ",";
                if (at < changed.size()) changed[at] = change;
                bytes += changed + texts[i + 1] + "\r\n";
            }
            expect_table_as_model(bytes, host);
            if (HasFatalFailure()) return;
        }
    }
}

// Rows as a time document's or a CSV file's plots of different lengths
// leave them: a short plot's pairs empty, runs of empty pairs between and
// after the plots that have points, now and then a pair with only one value.
TEST(PlotTable, SparseRowsOfPlotsOfDifferentLengthsReadAsTheFormatReadsThem) {
    std::mt19937_64 random(7);
    FakeHost host;
    for (int file = 0; file < 300; ++file) {
        const int plots = 1 + static_cast<int>(random() % 32);
        std::vector<int> lengths(static_cast<std::size_t>(plots));
        int rows = 1;
        for (int& length : lengths) {
            length = random() % 3 == 0 ? 0 : static_cast<int>(random() % 60);
            rows = std::max(rows, length);
        }
        std::string bytes;
        for (int row = 0; row < rows; ++row) {
            for (int p = 0; p < plots; ++p) {
                if (row < lengths[static_cast<std::size_t>(p)]) {
                    const int lone = random() % 40 == 0 ? static_cast<int>(1 + random() % 2) : 0;
                    bytes += lone == 1 ? "" : platform::numtext::crt_format("%.12e", 0.0002 * row);
                    bytes += ",";
                    bytes += lone == 2 ? "" : platform::numtext::crt_format("%.12e", 1.0 + p - 0.01 * row);
                } else {
                    bytes += ",";
                }
                bytes += p + 1 < plots ? "," : (file % 2 == 0 ? "\r\n" : "\n");
            }
        }
        if (rows > 1 && random() % 4 == 0) bytes.resize(bytes.size() - 1 - random() % 3);  // the last row cut
        expect_table_as_model(bytes, host);
        if (HasFatalFailure()) return;
    }
}

// A point with an empty field is no point, and what stands beside that
// field is no value: the blank or CR another program leaves in a shorter
// plot's empty pair ("\r\r\n" row ends of a CR LF file written again in
// text mode) neither refuses the table nor makes a point. A point whose
// fields are all there is still refused for one that is no number.
TEST(PlotTable, WhatStandsBesideAnEmptyFieldIsNoValue) {
    FakeHost host;
    const struct {
        const char* name;
        std::string bytes;
        int width;
        std::vector<LONG> sizes;  // empty: refused
        long refusedLine;
        std::string refusedText;
    } cases[] = {
        {"blank beside an empty field", "1.0,2.0,3.0,4.0\n5.0,6.0,, \n", 2, {2, 1}, 0, ""},
        {"CR beside an empty field", "1.0,2.0,3.0,4.0\r\r\n5.0,6.0,,\r\r\n", 2, {2, 1}, 0, ""},
        {"blanks before the empty field", "1,2,3,4\r\n \t,,5,6\r\n", 2, {1, 2}, 0, ""},
        {"text beside an empty field", "1,2\n,abc\n", 2, {1}, 0, ""},
        {"three columns", "1,2,3\r\r\n4,,\r\r\n, ,\r\r\n7,8,9\r\r\n", 3, {2}, 0, ""},
        {"blank in a whole point", "1,2,3,4\n5,6, ,7\n", 2, {}, 2, " "},
        {"text in a whole point", "1,2,3,4\r\r\n5,6,7,abc\r\r\n", 2, {}, 2, "abc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FILE* in = file_of(c.bytes);
        CKVTFile file(nullptr, in, &host);
        CGraphData data;
        const int read = c.width == 3 ? file.ReadPlotTable3D(data) : file.ReadPlotTable(data);
        std::fclose(in);
        EXPECT_EQ(file.GetRefusedValue().line, c.refusedLine);
        EXPECT_EQ(file.GetRefusedValue().text, c.refusedText);
        if (c.sizes.empty()) {
            EXPECT_EQ(read, 0);
            continue;
        }
        ASSERT_EQ(read, 1);
        ASSERT_EQ(data.GetPlotCount(), static_cast<int>(c.sizes.size()));
        for (std::size_t p = 0; p < c.sizes.size(); ++p) {
            EXPECT_EQ(c.width == 3 ? data.GetD3PointArraySize(static_cast<int>(p))
                                   : data.GetDPointArraySize(static_cast<int>(p)),
                      c.sizes[p]);
        }
        if (c.width == 2) expect_table_as_model(c.bytes, host);
    }
}

TEST(PlotTable, TimeModeAlwaysMakesThirtyTwoPlots) {
    FakeHost host;
    host.time = true;
    std::string wide;
    for (int p = 0; p < 40; ++p) {
        wide += "1,2";
        wide += p + 1 < 40 ? "," : "\n";
    }
    for (const std::string& bytes : {std::string("1,2,3,4\n"), wide}) {
        FILE* in = file_of(bytes);
        CKVTFile file(nullptr, in, &host);
        CGraphData data;
        ASSERT_EQ(file.ReadPlotTable(data), 1);
        EXPECT_EQ(data.GetPlotCount(), 32);
        EXPECT_EQ(data.GetDPointArraySize(0), 1);
        EXPECT_EQ(data.GetDPointArraySize(31), bytes == wide ? 1 : 0);
        std::fclose(in);
    }
}

TEST(CsvPlotData, RowsHoldEmptyPairsForShortPlotsAndReadBackEachLength) {
    CGraphInfo g;
    g.m_GraphData.MakePlotData(3);
    for (int i = 0; i < 3; ++i) {
        g.m_GraphData.AddDPointArray(0, tagDPOINT{double(i), 1.0});
    }
    for (int i = 0; i < 5; ++i) {
        g.m_GraphData.AddDPointArray(1, tagDPOINT{double(i), -0.5});
    }
    for (int i = 0; i < 4; ++i) {
        g.m_GraphData.AddDPointArray(2, tagDPOINT{double(i), 1e-300});
    }
    FakeHost host;
    const std::string csv = write_bytes([&](FILE* f) {
        CKVTFile file(nullptr, f, &host);
        EXPECT_EQ(file.WriteGraph(g, 0, 1), 1);
    });
    const std::string row4 =
        ",,3.000000000000e+000,-5.000000000000e-001,3.000000000000e+000,1.000000000000e-300\r\n";
    const std::string row5 = ",,4.000000000000e+000,-5.000000000000e-001,,\r\n";
    EXPECT_EQ(csv.substr(csv.size() - row4.size() - row5.size()), row4 + row5);

    FILE* in = file_of(csv);
    CKVTFile file(nullptr, in, &host);
    CGraphData back;
    ASSERT_EQ(file.ReadPlotTable(back), 1);
    std::fclose(in);
    ASSERT_EQ(back.GetPlotCount(), 3);
    EXPECT_EQ(back.GetDPointArraySize(0), 3);
    EXPECT_EQ(back.GetDPointArraySize(1), 5);
    EXPECT_EQ(back.GetDPointArraySize(2), 4);
    EXPECT_DOUBLE_EQ(back.GetDPointArray(2, 3).y, 1e-300);
}

TEST(CsvPlotData, ThreeDimensionalRowsUseTripleColumns) {
    CGraphInfo g = three_d_graph();
    FakeHost host;
    const std::string csv = write_bytes([&](FILE* f) {
        CKVTFile file(nullptr, f, &host);
        EXPECT_EQ(file.WriteGraph(g, 0, 0), 1);
    });
    EXPECT_EQ(csv,
              "0.000000000000e+000,0.000000000000e+000,0.000000000000e+000,"
              "-1.000000000000e+000,-2.000000000000e+000,-3.000000000000e+000\r\n"
              "1.000000000000e+000,2.000000000000e+000,3.000000000000e+000,,,\r\n");
    FILE* in = file_of(csv);
    CKVTFile file(nullptr, in, &host);
    CGraphData back;
    ASSERT_EQ(file.ReadPlotTable3D(back), 1);
    std::fclose(in);
    EXPECT_EQ(back.GetD3PointArraySize(0), 2);
    EXPECT_EQ(back.GetD3PointArraySize(1), 1);
}

TEST(CsvPlotData, EmptyInputOrAFirstLineWithoutSeparatorsIsNoTable) {
    FakeHost host;
    for (const std::string& bytes : {std::string(""), std::string("12.5"), std::string("x\r")}) {
        FILE* in = file_of(bytes);
        CKVTFile file(nullptr, in, &host);
        CGraphData data;
        EXPECT_EQ(file.ReadPlotTable(data), 0) << bytes;
        EXPECT_EQ(data.GetPlotCount(), 0);
        std::fclose(in);
    }
}

TEST(PlotTable, BetweenCursorsWritesTheRowsFromTheLowerToTheHigherCursorRelativeInTime) {
    CGraphInfo g;
    g.m_GraphData.MakePlotData(2);
    for (int i = 0; i < 6; ++i) {
        g.m_GraphData.AddDPointArray(0, tagDPOINT{0.5 * i, double(i)});
        g.m_GraphData.AddDPointArray(1, tagDPOINT{0.5 * i + 0.25, -double(i)});
    }
    FakeHost host;
    host.cursorShown = true;
    host.cursorLow = 4;
    host.cursorHigh = 2;  // either order
    const std::string rows = write_bytes([&](FILE* f) {
        CKVTFile file(nullptr, f, &host);
        EXPECT_EQ(file.WritePlotTable(g, 1), 1);
    });
    EXPECT_EQ(rows,
              "-2.500000000000e-001,2.000000000000e+000,0.000000000000e+000,-2.000000000000e+000\r\n"
              "2.500000000000e-001,3.000000000000e+000,5.000000000000e-001,-3.000000000000e+000\r\n"
              "7.500000000000e-001,4.000000000000e+000,1.000000000000e+000,-4.000000000000e+000\r\n");
}

TEST(DocumentWrite, FailsWhenTheLineCannotBeWrittenOrTheWavesCannotBeRead) {
    ScopedResponder boxes;
    FakeHost host;
    FILE* readOnly = std::fopen("/dev/null", "r");
    {
        CKVTFile file(nullptr, readOnly, &host);
        EXPECT_EQ(file.WriteGraph(standard_graph(), 1, 0), 0);
    }
    std::fclose(readOnly);
    EXPECT_EQ(boxes.responder.boxes().size(), 1u);

    host.time = true;
    host.wavesReadable = false;
    const std::string partial = write_bytes([&](FILE* f) {
        CKVTFile file(nullptr, f, &host);
        EXPECT_EQ(file.WriteGraph(standard_graph(), 1, 0), 0);
    });
    EXPECT_EQ(partial.find("[PlotEnd]"), std::string::npos);
}

TEST(DocumentFile, TimeModeFileIsKnownByItsFirstToken) {
    const std::string dir = std::getenv("AXIOTUNE_SCRATCH_DIR");
    struct Case {
        const char* content;
        int expected;
    } cases[] = {{"[KVTFileTimeVersion],100\r\n", 1},
                 {"[KVTFileTimeVersion]\n", 1},
                 {"[GraphInfo],0,x\r\n", 0},
                 {"", 0}};
    int n = 0;
    for (const Case& c : cases) {
        const std::string path = dir + "/t" + std::to_string(n++) + ".kvt";
        std::ofstream(path, std::ios::binary) << c.content;
        EXPECT_EQ(CKVTFile::IsTimeModeFile(CString(path.c_str())), c.expected) << c.content;
    }
    EXPECT_EQ(CKVTFile::IsTimeModeFile(CString((dir + "/missing.kvt").c_str())), 0);
}

// The open moves the graph it read into the document: the graph the move
// gives must be the one a copy gives, byte for byte in its file, and the
// graph moved from keeps nothing of the points.
TEST(DocumentFile, GraphMovedIntoPlaceWritesAsItsCopy) {
    for (const auto& make : {standard_graph, semilog_graph, circle_graph, three_d_graph, time_graph}) {
        CGraphInfo source = make();
        CGraphInfo copied;
        copied = source;
        CGraphInfo moved;
        moved.m_GraphData.MakePlotData(3);  // what it held before goes
        moved = std::move(source);
        FakeHost host;
        EXPECT_EQ(write_document(moved, host, CStringArray()), write_document(copied, host, CStringArray()));
        EXPECT_EQ(source.m_GraphData.GetPlotCount(), 0);
        EXPECT_EQ(source.m_GraphData.IsPlot(), 0);
    }
}

TEST(DocumentFile, RandomGraphsAreByteStableThroughReadAndWrite) {
    std::mt19937 random(20261218);
    std::uniform_real_distribution<double> value(-1e6, 1e6);
    for (int round = 0; round < 40; ++round) {
        CGraphInfo g;
        g.m_iGraphType = static_cast<int>(random() % 4);
        g.m_iGraphKind = static_cast<int>(random() % 4);
        const int plots = 1 + static_cast<int>(random() % 5);
        g.m_GraphData.MakePlotData(plots);
        for (int p = 0; p < plots; ++p) {
            const int n = static_cast<int>(random() % 12);
            for (int i = 0; i < n; ++i) {
                if (g.m_iGraphType == graph::kGraph3D) {
                    g.m_GraphData.AddD3PointArray(p, {value(random), value(random), value(random)});
                } else {
                    g.m_GraphData.AddDPointArray(p, {value(random), value(random)});
                }
            }
            g.m_GraphData.SetLogPen(p, LOGPEN{static_cast<UINT>(random() % 5),
                                              POINT{static_cast<LONG>(random() % 4), 0},
                                              static_cast<COLORREF>(random() & 0xFFFFFF)});
        }
        g.m_AxisX.SetMinValue(value(random));
        g.m_AxisX.SetMaxValue(value(random));
        g.m_AxisY.SetMinValue(value(random));
        g.m_AxisY.SetMaxValue(value(random));
        g.m_stCircleData.m_ptCenterPos = {value(random), value(random)};
        g.m_CameraPos = {value(random), value(random), value(random)};
        FakeHost host;
        CStringArray memo;
        memo.Add("m");
        const std::string first = write_document(g, host, memo);
        CGraphInfo back;
        CStringArray memoBack;
        FILE* in = file_of(first);
        CKVTFile reader(nullptr, in, &host);
        const int read = reader.ReadGraphFromFile(back, memoBack);
        std::fclose(in);
        // A table whose every plot is empty has no first row to read.
        if (read == 0) {
            continue;
        }
        CGraphInfo again;
        CStringArray memoAgain;
        const std::string second = write_document(back, host, memoBack);
        in = file_of(second);
        CKVTFile reader2(nullptr, in, &host);
        ASSERT_NE(reader2.ReadGraphFromFile(again, memoAgain), 0);
        std::fclose(in);
        EXPECT_EQ(write_document(again, host, memoAgain), second) << "round " << round;
    }
}

}  // namespace
