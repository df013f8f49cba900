// A time-mode document through the real common data: the time-axis name, the
// sampled waves, the slots' draw settings, the graph colours and the sampling
// time are written after the graph, the plot table comes from the temporary
// wave files, and the file reads back into the same bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "commfunc/file_ctrl.h"
#include "host/model/axis_no_info.h"
#include "host/model/common_data.h"
#include "host/model/document/common_data_link.h"
#include "host/model/document/document_hooks.h"
#include "host/model/document/kvt_doc.h"
#include "host/model/document/kvt_file.h"
#include "host/model/document/tests/test_data.h"
#include "host/model/draw_setting_mng.h"
#include "host/model/host_hooks.h"
#include "host/model/local_temp_data.h"
#include "host/model/sampling_data_conv_type.h"
#include "platform/codec.h"
#include "platform/message_box.h"

namespace {

using document::testing::read_data_file;
using platform::message_box::ScopedResponder;

CKVTCommonData& common() { return CKVTCommonData::GetInstatnce(); }
CQVDrawSettingMng& settings() { return CQVDrawSettingMng::GetInstance(); }
std::string cp932(const char* utf8) { return platform::codec::to_cp932(utf8); }

std::string read_path(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

CSamplingDataItem wave(LONG number, LONG axis, const char* name, LONG type) {
    CSamplingDataItem item;
    EXPECT_TRUE(item.Create(number, number, CAxisNoInfo(axis, 5, name), type));
    return item;
}

// The time graph as a measurement leaves it: two sampled waves (a speed
// feedback of X and a control output of Z) shown in three slots, named axes,
// own colours and a sampling time of three points.
void set_up_time_graph() {
    ASSERT_TRUE(common().ChangeGraphMode(1));
    common().InitGraphSettingData();
    CSamplingDataList waves;
    waves.Add(wave(0, 1, "X", 32));
    waves.Add(wave(1, 3, "Z", 74));
    settings().ClearData();
    settings().Initialize(waves);
    CKVTDrawSettingData& data = settings().GetCurrentData();
    data.SetGraphTitleStr(CString(cp932("速度波形")));
    data.SetOneData(2, 1, waves[0], CSamplingDataItem(), FindSamplingDataConvType(model::kConvKindDiff));
    data.SetOneData(3, 0, waves[1], CSamplingDataItem(), FindSamplingDataConvType(model::kConvKindNone));
    CQVAxisYSetInfo y;
    ASSERT_TRUE(data.GetAxisYSetInfo(0, y));
    y.m_strName = cp932("速度").c_str();
    // Stored; not a change of the droop return, so not "changed".
    ASSERT_FALSE(data.SetAxisYSetInfo(0, y));

    CQVAxisXSetInfo x;
    common().GetAxisXSetInfo(x);
    x.m_strName = "Time[ms]";
    common().SetAxisXSetInfo(x);

    CQVGraphSettingInfo colours = common().GetGraphSetInfo();
    colours.SetGridCol(0x808080);
    ASSERT_TRUE(colours.SetOneData(1, 0x00FF00, 0x0000FF, 2));
    common().SetGraphSetInfo(colours);

    CQVSamplingTimeData time;
    time.SetSamplingTimeValue(3, 2, -4);
    common().SetSamplTimeData(time);

    // The raw waves, as the measurement stored them.
    CGraphInfo raw;
    raw.m_GraphData.MakePlotData(2);
    raw.m_GraphData.AddDPointArray(0, {0.0, 1.0});
    raw.m_GraphData.AddDPointArray(0, {0.0002, 2.5});
    raw.m_GraphData.AddDPointArray(0, {0.0004, -3.0});
    raw.m_GraphData.AddDPointArray(1, {0.0, 0.125});
    raw.m_GraphData.AddDPointArray(1, {0.0002, -0.5});
    ASSERT_TRUE(CQVLocalTempData::GetInstance().WriteTempFiles(raw));
}

// Everything the file stores goes back to its defaults, and the program is
// in XY mode, so the read must bring all of it back.
void forget_time_graph() {
    settings().ClearData();
    CQVAxisXSetInfo x;
    common().GetAxisXSetInfo(x);
    x.m_strName.Empty();
    common().SetAxisXSetInfo(x);
    common().InitGraphSettingData();
    CQVSamplingTimeData none;
    common().SetSamplTimeData(none);
    common().ChangeGraphMode(0);
}

CGraphInfo time_graph() {
    CGraphInfo g;
    g.m_iGraphType = graph::kGraphStandard;
    g.m_iGraphKind = 1;
    g.m_Title.SetText(CString(cp932("速度波形")));
    g.m_AxisX.SetMinValue(0.0);
    g.m_AxisX.SetMaxValue(0.0004);
    g.m_AxisY.SetMinValue(-5.0);
    g.m_AxisY.SetMaxValue(5.0);
    g.m_GraphData.MakePlotData(32);
    // The plots carry the slots' colours and markers as the graph setting
    // gave them; a plot's line flag says whether its slot is shown (slots 0
    // to 2 here, slot 3 is hidden).
    for (int s = 0; s < 32; ++s) {
        COLORREF wave = 0;
        COLORREF marker = 0;
        int figure = 0;
        EXPECT_TRUE(common().GetGraphSetInfo().GetOneData(s, wave, marker, figure));
        g.m_GraphData.SetPenCol(s, wave);
        g.m_GraphData.SetFigureCol(s, marker);
        g.m_GraphData.SetFiguType(s, figure);
        g.m_GraphData.SetPlotLine(s, s <= 2 ? 1 : 0);
    }
    return g;
}

std::string write_document(CKVTDoc& doc, const CGraphInfo& g, const CStringArray& memo) {
    char* buffer = nullptr;
    std::size_t size = 0;
    FILE* out = open_memstream(&buffer, &size);
    document::CommonDataFileHost host;
    {
        CKVTFile file(&doc, out, &host);
        EXPECT_EQ(file.WriteGraph(g, 1, 0), 1);
        EXPECT_EQ(file.WriteMemoInfo(memo), 1);
        EXPECT_EQ(file.WritePlotType(g), 1);
    }
    std::fclose(out);
    std::string bytes(buffer, size);
    std::free(buffer);
    return bytes;
}

class TimeDocumentFile : public ::testing::Test {
protected:
    void TearDown() override {
        forget_time_graph();
        CQVLocalTempData::GetInstance().DeleteTempDir();
    }
    document::DocHost host;
    CKVTDoc doc{&host};
};

TEST_F(TimeDocumentFile, IsWrittenAsTheGoldenFileAndReadsBackToTheSameBytes) {
    set_up_time_graph();
    CStringArray memo;
    memo.Add(CString(cp932("ﾒﾓ")));
    const std::string written = write_document(doc, time_graph(), memo);
    const std::string golden = read_data_file("time_common.kvt");
    if (written != golden) {
        std::ofstream(::testing::TempDir() + "document-actual-time_common.kvt", std::ios::binary)
            << written;
    }
    ASSERT_EQ(written, golden) << "actual bytes in " << ::testing::TempDir();
    // The attribute block is the time graph's: slot 0 in its default colour,
    // slot 1 green with markers of figure 2 in 0x0000FF, slot 3 hidden.
    EXPECT_NE(written.find("[PlotEnd]\r\n[GraphData],32\r\n"
                           "16711680,1,1,0,(LOGPEN)\r\n1,(m_bPlotLine)\r\n0,(m_iFiguType)\r\n0,(m_stFigureCol)\r\n"
                           "65280,1,1,0,(LOGPEN)\r\n1,(m_bPlotLine)\r\n2,(m_iFiguType)\r\n255,(m_stFigureCol)\r\n"
                           "32768,1,1,0,(LOGPEN)\r\n1,(m_bPlotLine)\r\n0,(m_iFiguType)\r\n0,(m_stFigureCol)\r\n"
                           "16711935,1,1,0,(LOGPEN)\r\n0,(m_bPlotLine)\r\n0,(m_iFiguType)\r\n0,(m_stFigureCol)\r\n"),
              std::string::npos);

    forget_time_graph();
    // The table alone must give the waves back: the temporary files go.
    ASSERT_TRUE(CQVLocalTempData::GetInstance().DeleteTempDir());
    CGraphInfo back;
    CStringArray memoBack;
    {
        ScopedResponder boxes;
        FILE* in = std::tmpfile();
        std::fwrite(golden.data(), 1, golden.size(), in);
        std::rewind(in);
        document::CommonDataFileHost fileHost;
        CKVTFile file(&doc, in, &fileHost);
        EXPECT_NE(file.ReadGraphFromFile(back, memoBack), 0);
        std::fclose(in);
        EXPECT_TRUE(boxes.responder.boxes().empty());
    }
    ASSERT_TRUE(common().IsTimeMode());

    // What the blocks carry, as the program sees it after the read.
    CQVAxisXSetInfo x;
    common().GetAxisXSetInfo(x);
    EXPECT_EQ(x.m_strName, CString("Time[ms]"));
    const CSamplingDataList& waves = settings().GetCurrentData().GetOrgSamplDataList();
    ASSERT_EQ(waves.GetSize(), 2);
    EXPECT_EQ(waves[1].GetCtrlNo(), 3);  // derived from the control-output id
    EXPECT_EQ(std::string(settings().GetGraphTitleStr()), cp932("速度波形"));
    EXPECT_EQ(settings().GetWaveShowFlag(2), 1);
    EXPECT_EQ(settings().GetWaveShowFlag(3), 0);
    EXPECT_EQ(settings().GetConvTypeID(2), model::kConvKindDiff);
    CQVAxisYSetInfo y;
    ASSERT_TRUE(settings().GetAxisYSetInfo(0, y));
    EXPECT_EQ(std::string(y.m_strName), cp932("速度"));
    EXPECT_EQ(common().GetGraphSetInfo().GetGridCol(), COLORREF(0x808080));
    COLORREF waveColour = 0;
    COLORREF plotColour = 0;
    int figure = 0;
    ASSERT_TRUE(common().GetGraphSetInfo().GetOneData(1, waveColour, plotColour, figure));
    EXPECT_EQ(waveColour, COLORREF(0x00FF00));
    EXPECT_EQ(figure, 2);
    EXPECT_EQ(common().GetSamplTimeData().m_lPointNum, 3);
    EXPECT_EQ(common().GetSamplTimeData().m_sCycleN, -4);
    ASSERT_EQ(back.m_GraphData.GetPlotCount(), 32);
    EXPECT_EQ(back.m_GraphData.GetDPointArraySize(0), 3);
    EXPECT_EQ(back.m_GraphData.GetDPointArraySize(1), 2);
    ASSERT_EQ(memoBack.GetSize(), 1);

    // The waves of the table go back to their temporary files (plot i is
    // wave i), and the next write gives the same bytes.
    ASSERT_TRUE(CQVLocalTempData::GetInstance().WriteTempFiles(back));
    EXPECT_EQ(write_document(doc, back, memoBack), golden);
}

TEST_F(TimeDocumentFile, MissingTemporaryWaveFailsTheWrite) {
    set_up_time_graph();
    ASSERT_TRUE(CQVLocalTempData::GetInstance().DeleteTempDir());
    ScopedResponder boxes;
    char* buffer = nullptr;
    std::size_t size = 0;
    FILE* out = open_memstream(&buffer, &size);
    document::CommonDataFileHost host;
    {
        CKVTFile file(&doc, out, &host);
        EXPECT_EQ(file.WriteGraph(time_graph(), 1, 0), 0);
    }
    std::fclose(out);
    const std::string bytes(buffer, size);
    std::free(buffer);
    EXPECT_EQ(bytes.find("[PlotEnd]"), std::string::npos);
}

// A plug-in holding the time graph, and a save dialog answered with a path.
class SavingHost : public document::testing::OneGraphHost {
public:
    bool AskSavePath(int, const CString&, const CString&, document::SaveChoice& choice) override {
        choice.path = path;
        choice.extension = "kvt";
        choice.filterIndex = 1;
        return true;
    }

    CString path;
};

TEST_F(TimeDocumentFile, SaveWhoseWavesCannotBeReadKeepsTheOldFileAndSaysSo) {
    const std::string path = ::testing::TempDir() + "time-save-kept.kvt";
    std::ofstream(path, std::ios::binary) << "old document";
    SavingHost saving;
    saving.graph = time_graph();
    saving.graph.m_GraphData.AddDPointArray(0, {0.0, 1.0});
    saving.path = CString(path.c_str());
    CKVTDoc timeDoc(&saving);
    ASSERT_TRUE(common().ChangeGraphMode(1));
    timeDoc.StartPluginIntoDocument(32772);
    ASSERT_TRUE(timeDoc.HasPlotData(0));
    set_up_time_graph();
    ASSERT_TRUE(CQVLocalTempData::GetInstance().DeleteTempDir());

    ScopedResponder boxes;
    timeDoc.SaveGraphFile(0, document::kSaveAs);
    ASSERT_EQ(boxes.responder.boxes().size(), 1u);
    EXPECT_EQ(boxes.responder.boxes()[0].text, cp932("ファイルの読み書きに失敗しました。"));
    EXPECT_EQ(read_path(path), "old document");

    // With the waves in place the same save replaces the file.
    set_up_time_graph();
    timeDoc.SaveGraphFile(0, document::kSaveAs);
    EXPECT_EQ(read_path(path).rfind("[KVTFileTimeVersion],100\r\n", 0), 0u);
}

// The axis setting dialog stores the scale the user chose for a shown slot
// and hands the slot over: it is redrawn with that scale, not scaled anew.
TEST_F(TimeDocumentFile, AppliedAxisSettingsKeepTheUsersScale) {
    document::testing::OneGraphHost plugin;
    plugin.graph = time_graph();
    plugin.graph.m_GraphData.AddDPointArray(0, {0.0, 1.0});
    CKVTDoc timeDoc(&plugin);
    ASSERT_TRUE(common().ChangeGraphMode(1));
    timeDoc.StartPluginIntoDocument(32772);
    set_up_time_graph();
    document::DocumentHostHooks hooks(&timeDoc);
    struct Installed {
        explicit Installed(model::HostHooks* h) { model::set_host_hooks(h); }
        ~Installed() { model::set_host_hooks(nullptr); }
    } installed(&hooks);
    CArray<int> slots;
    slots.SetSize(32);
    for (int s = 0; s < 32; ++s) slots[s] = s == 0 ? 1 : 0;
    settings().ApplyAxisSetting(slots);  // slot 0 drawn
    ASSERT_EQ(timeDoc.GetGraph(0).m_GraphData.IsEffectiveWave(0), 1);

    CQVAxisYSetInfo chosen;
    ASSERT_TRUE(common().GetAxisYSetInfo(0, chosen));
    double div = 2.5;
    ASSERT_TRUE(chosen.SetOneDivVal(div, 0));
    ASSERT_TRUE(chosen.SetStdVal(1.0));
    // As the dialog hands it over: the droop return stays, so the slot is
    // not marked as changed.
    slots[0] = common().SetAxisYSetInfo(0, chosen) ? 1 : 0;
    EXPECT_EQ(slots[0], 0);
    settings().ApplyAxisSetting(slots);
    CQVAxisYSetInfo shown;
    ASSERT_TRUE(common().GetAxisYSetInfo(0, shown));
    EXPECT_DOUBLE_EQ(shown.m_dOneDivVal, div);
    EXPECT_DOUBLE_EQ(shown.m_dStdVal, 1.0);
    EXPECT_DOUBLE_EQ(shown.m_dMaxVal, chosen.m_dMaxVal);
}

// The document and the plug-in hold the time graph's waves once, in arrays
// both copies share; a wave the one changes (a plug-in drawing anew, a slot
// converted or marked in the document) stays as it was in the other.
TEST_F(TimeDocumentFile, DocumentAndPluginShareTheWavesUntilOneChangesIts) {
    document::testing::OneGraphHost plugin;
    plugin.graph = time_graph();
    for (int i = 0; i < 4; ++i) {
        plugin.graph.m_GraphData.AddDPointArray(0, {0.001 * i, 1.0 * i});
        plugin.graph.m_GraphData.AddDPointArray(1, {0.001 * i, 10.0 * i});
    }
    CKVTDoc timeDoc(&plugin);
    ASSERT_TRUE(common().ChangeGraphMode(1));
    timeDoc.StartPluginIntoDocument(32772);
    CGraphData& shown = timeDoc.GetGraph(0).m_GraphData;
    CGraphData& drawn = plugin.graph.m_GraphData;
    ASSERT_EQ(shown.GetDPointArraySize(0), 4);
    EXPECT_TRUE(shown.GetAt(0).m_DPointAry.IsShared());
    EXPECT_EQ(std::as_const(shown).GetAt(0).m_DPointAry.GetData(), std::as_const(drawn).GetAt(0).m_DPointAry.GetData());

    shown.GetAt(0).m_DPointAry[2].y = 777.0;
    drawn.GetAt(0).SetDpointAryAt(3, tagDPOINT{0.003, -5.0});
    drawn.AddDPointArray(1, tagDPOINT{0.004, 40.0});
    EXPECT_DOUBLE_EQ(drawn.GetDPointArray(0, 2).y, 2.0);
    EXPECT_DOUBLE_EQ(shown.GetDPointArray(0, 2).y, 777.0);
    EXPECT_DOUBLE_EQ(shown.GetDPointArray(0, 3).y, 3.0);
    EXPECT_DOUBLE_EQ(drawn.GetDPointArray(0, 3).y, -5.0);
    EXPECT_EQ(shown.GetDPointArraySize(1), 4);
    EXPECT_EQ(drawn.GetDPointArraySize(1), 5);

    // Handed to the plug-in again, the document's waves are shared anew.
    timeDoc.SyncGraphsWithPlugin(false);
    EXPECT_DOUBLE_EQ(drawn.GetDPointArray(0, 2).y, 777.0);
    EXPECT_EQ(drawn.GetDPointArraySize(1), 4);
    EXPECT_TRUE(drawn.GetAt(1).m_DPointAry.IsShared());
}

// Droop return switched on in the axis setting dialog: only that slot is
// converted anew, folded into the return width, and scaled to one return
// width per division; the other slot keeps its points and its scale.
TEST_F(TimeDocumentFile, DroopReturnSwitchedOnScalesOnlyItsSlotToTheReturnWidth) {
    document::testing::OneGraphHost plugin;
    plugin.graph = time_graph();
    for (int i = 0; i <= 4; ++i) {
        plugin.graph.m_GraphData.AddDPointArray(0, {0.001 * i, 2250.0 * i});  // 0 .. 9000
        plugin.graph.m_GraphData.AddDPointArray(1, {0.001 * i, 1.0 * i});
    }
    CKVTDoc timeDoc(&plugin);
    ASSERT_TRUE(common().ChangeGraphMode(1));
    timeDoc.StartPluginIntoDocument(32772);
    document::DocumentHostHooks hooks(&timeDoc);
    struct Installed {
        explicit Installed(model::HostHooks* h) { model::set_host_hooks(h); }
        ~Installed() { model::set_host_hooks(nullptr); }
    } installed(&hooks);
    CSamplingDataList waves;
    waves.Add(wave(0, 1, "X", 32));
    waves.Add(wave(1, 2, "Y", 32));
    settings().ClearData();
    settings().Initialize(waves);
    // The raw waves in their temporary files, both slots converted from them.
    ASSERT_TRUE(CQVLocalTempData::GetInstance().WriteTempFiles(plugin.graph));
    CArray<int> both;
    both.SetSize(32);
    for (int s = 0; s < 32; ++s) both[s] = s < 2 ? 1 : 0;
    settings().ApplyAxisSetting(both);
    timeDoc.SetDefaultWaveScales(0);
    CQVAxisYSetInfo before;
    ASSERT_TRUE(common().GetAxisYSetInfo(0, before));
    ASSERT_GT(before.m_dOneDivVal, 1000.0);
    CQVAxisYSetInfo other;
    ASSERT_TRUE(common().GetAxisYSetInfo(1, other));
    // A mark in slot 1's plot shows whether it was converted again.
    timeDoc.GetGraph(0).m_GraphData.GetAt(1).m_DPointAry[0].y = 777.0;

    CQVAxisYSetInfo droop = before;
    droop.SetDroopRetFlag(1);
    ASSERT_TRUE(droop.SetReturnWidth(50.0));
    CArray<int> results;
    results.SetSize(32);
    for (int s = 0; s < 32; ++s) results[s] = 0;
    results[0] = common().SetAxisYSetInfo(0, droop) ? 1 : 0;
    results[1] = common().SetAxisYSetInfo(1, other) ? 1 : 0;
    EXPECT_EQ(results[0], 1);
    EXPECT_EQ(results[1], 0);
    settings().ApplyAxisSetting(results);

    CQVAxisYSetInfo shown;
    ASSERT_TRUE(common().GetAxisYSetInfo(0, shown));
    EXPECT_DOUBLE_EQ(shown.m_dOneDivVal, 50.0);
    const CGraphData& plots = timeDoc.GetGraph(0).m_GraphData;
    for (LONG i = 0; i < plots.GetDPointArraySize(0); ++i) {
        EXPECT_LT(std::fabs(plots.GetDPointArray(0, static_cast<int>(i)).y), 50.0) << i;
    }
    EXPECT_DOUBLE_EQ(plots.GetDPointArray(1, 0).y, 777.0);
    CQVAxisYSetInfo kept;
    ASSERT_TRUE(common().GetAxisYSetInfo(1, kept));
    EXPECT_DOUBLE_EQ(kept.m_dOneDivVal, other.m_dOneDivVal);
}

}  // namespace
