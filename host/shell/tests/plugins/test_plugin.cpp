// host/shell/tests/plugins/test_plugin.cpp
// A plug-in for driving the host in tests. One source, several variants:
//   PLUGIN_NAME         the display name
//   PLUGIN_LEVEL        what GetUserLevelIF returns (absent: no such export)
//   PLUGIN_FILLS        StartIF fills two graphs and a text
//   PLUGIN_NO_TEXT      ... the graphs only
//   PLUGIN_LAUNCHER     StartIF hands a measurement over (ProbeHub.ini, timer 2)
//   PLUGIN_MEASUREMENT  StartIF counts its runs and may report a cancel
//   PLUGIN_STATUS       StartIF writes the host's status bar from a worker
// Every run is counted in "<per-user folder>/<file name of the plug-in>.runs".
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "graph/draw_graph.h"
#include "graph/global_info.h"
#include "graph/graph_data.h"
#include "graph/graph_info.h"
#include "graph/text_info.h"
#include "platform/export.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/window.h"
#ifdef PLUGIN_STATUS
#include "host/shell/status_bar.h"
#endif

// Builds a small plug-in whose exported C functions the host looks up by their plain names.
// StartIF records the run and then does what the variant's macros select, such as filling graphs
// or setting a timer. The data exports all forward to one CDrawGraph inside the module, so what
// StartIF or the host stores there is what later calls read back. The macros also decide which
// exports exist, which lets tests meet plug-ins that lack some.
#define EXPORT extern "C" AXIOTUNE_EXPORT

namespace test_plugin {

CDrawGraph& container() {
    // Constructed on the first call and shared by all the exports. It lives in the module, so
    // references and pointers to it are good only while the module stays loaded.
    static CDrawGraph graphs;
    return graphs;
}

void count_run(const char* what) {
    const auto file = platform::fs::user_data_dir() / (std::string(what) + ".runs");
    // Append mode adds one line per run, so the count survives unloading the module, which a
    // variable in it would not. If the file cannot be opened, the run goes uncounted.
    if (FILE* f = std::fopen(file.c_str(), "ab")) {
        std::fputs("run\n", f);
        std::fclose(f);
    }
}

HWND main_window() { return FindWindow(nullptr, "Axiotune"); }

#ifdef PLUGIN_FILLS
void fill() {
    container().SetViewPattern(2, 1);
    for (int region = 0; region < 2; ++region) {
        CGraphInfo graph;
        CGraphData data;
        data.MakePlotData(1);
        double x[50], y[50];
        for (int i = 0; i < 50; ++i) {
            x[i] = i;
            // The amplitude is 1 in region 0 and 2 in region 1, so the curves differ and both fit
            // the fixed axis of -3 to 3.
            y[i] = std::sin(i * 0.2) * (region + 1);
        }
        data.SetDPointArray(0, x, y, 50);
        data.SetPenCol(0, region == 0 ? RGB(255, 0, 0) : RGB(0, 0, 255));
        graph.SetGraphData(data);
        graph.m_AxisX.SetMinValue(0.0);
        graph.m_AxisX.SetMaxValue(50.0);
        graph.m_AxisY.SetMinValue(-3.0);
        graph.m_AxisY.SetMaxValue(3.0);
        container().AddGraphInfo(graph, region);
    }
#ifndef PLUGIN_NO_TEXT
    CTextInfo text;
    text.AddSTR("test text line 1");
    text.AddSTR("test text line 2");
    container().SetTextInfo(text);
#endif
}
#endif

}  // namespace test_plugin

EXPORT int GetPluginNameIF(char* buffer, int size) {
    const char* name = PLUGIN_NAME;
    if (buffer == nullptr || size <= 0) return 0;
    const int length = static_cast<int>(std::strlen(name));
    // One byte is kept for the terminator. With "Alpha" and size 4, three bytes are copied, the
    // buffer holds "Alp" and 3 is returned; size 1 gives an empty string and 0.
    const int copied = length < size - 1 ? length : size - 1;
    std::memcpy(buffer, name, static_cast<size_t>(copied));
    buffer[copied] = '\0';
    return copied;
}

#ifdef PLUGIN_LEVEL
EXPORT int GetUserLevelIF() { return PLUGIN_LEVEL; }
#endif

EXPORT int StartIF() {
    test_plugin::count_run(PLUGIN_FILE);
#ifdef PLUGIN_FILLS
    test_plugin::fill();
#endif
#ifdef PLUGIN_STATUS
    CGlobalInfo info;
    // The status bar pointer comes from the global info held in the container, so the host has to
    // call SetGlobalInfoIF before StartIF for the text to be written.
    test_plugin::container().GetGlobalInfo(&info);
    if (CStatusBar* bar = info.m_pStatusBar) {
        std::thread worker([bar] { bar->SetPaneText(0, "written by the plug-in's worker"); });
        // Joining here ends the worker before StartIF returns, so no thread still runs this
        // module's code when the host frees it. This thread is blocked meanwhile, so SetPaneText
        // must not depend on it to finish.
        worker.join();
    }
#endif
#ifdef PLUGIN_LAUNCHER
    const std::string ini = (platform::fs::user_data_dir() / "ProbeHub.ini").string();
    WritePrivateProfileString("ProbeHub_Pre", "PluginPath", "./pin_Measure/Measure.pin", ini.c_str());
    // Set after the path is written, so the ini file is already filled in when the timer fires 500
    // ms later.
    SetTimer(test_plugin::main_window(), 2, 500);
#endif
#ifdef PLUGIN_MEASUREMENT
    // A cancel is asked for by a file the test leaves in the per-user folder.
    const auto cancel = platform::fs::user_data_dir() / "cancel-measurement";
    if (FILE* f = std::fopen(cancel.c_str(), "rb")) {
        std::fclose(f);
        // Removing the file makes the request good for one run. It goes before the message is
        // sent, because SendMessage returns only once the window has handled it.
        std::remove(cancel.c_str());
        SendMessage(test_plugin::main_window(), RegisterWindowMessage("WM_MESCANCELED_REP"), 0, 0);
    }
#endif
    return 0;
}

#ifdef PLUGIN_LAUNCHER
EXPORT int SetLastShowIF() { return 0; }
#else
EXPORT void GetGlobalInfoIF(CGlobalInfo* info) { test_plugin::container().GetGlobalInfo(info); }
EXPORT void SetGlobalInfoIF(const CGlobalInfo* info) { test_plugin::container().SetGlobalInfo(*info); }
EXPORT void GetGraphInfoIF(CGraphInfo* graph, int position) {
    CGlobalInfo info;
    test_plugin::container().GetGlobalInfo(&info);
    // Works on a copy of the current pattern, so the position is looked up in the layout in force
    // without moving the container's own position.
    CViewPattern pattern = *info.GetViewPattern();
    pattern.SetPos(position);
    test_plugin::container().GetGraphInfo(graph, pattern);
}
EXPORT void SetGraphInfoIF(const CGraphInfo* graph, int position) {
    CGlobalInfo info;
    test_plugin::container().GetGlobalInfo(&info);
    CViewPattern pattern = *info.GetViewPattern();
    pattern.SetPos(position);
    test_plugin::container().SetGraphInfo(*graph, pattern);
}
EXPORT void GetTextInfoIF(CTextInfo* text) { test_plugin::container().GetTextInfo(text); }
EXPORT void SetTextInfoIF(const CTextInfo* text) { test_plugin::container().SetTextInfo(*text); }
EXPORT void RedrawGraphIF() { test_plugin::container().RedrawGraph(); }
EXPORT void RedrawTextIF() { test_plugin::container().RedrawText(); }
EXPORT void ClearGraphIF(int position) {
    CViewPattern pattern;
    pattern.SetPos(position);
    test_plugin::container().ClearGraph(pattern);
}
EXPORT int ClearTextDataIF() { return test_plugin::container().ClearTextData(); }
EXPORT void SwapGraphDataIF(int a, int b) { test_plugin::container().SwapGraphData(a, b); }
EXPORT int GetGraphInfoSizeIF() { return test_plugin::container().GetGraphInfoSize(); }
// Hands out the address of the module's own object, not a copy; the host must drop it when it
// frees the plug-in.
EXPORT CDrawGraph* GetDrawGraphPtrIF() { return &test_plugin::container(); }
#endif
