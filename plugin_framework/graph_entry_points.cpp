// plugin_framework/graph_entry_points.cpp
// The entry points through which the host reads and draws the plug-in's
// graphs. Every one works on the frame's graph container; none lets an
// exception out.
#include "graph/global_info.h"
#include "graph/graph_info.h"
#include "graph/text_info.h"
#include "plugin_framework/entry_guard.h"
#include "plugin_framework/entry_points.h"
#include "plugin_framework/plugin_frame.h"

using framework::guarded;

namespace {

// Forwards the host's C calls to the CDrawGraph that this function fetches from the plug-in frame
// each time, so nothing is kept here between calls. A null pointer argument makes the call do
// nothing. Reading or writing one graph goes through pattern_at(), which takes the current view
// pattern and replaces its position. An exception inside guarded() leaves no trace in the void
// calls and gives 0 in those that return a number.
CDrawGraph& graphs() { return framework::PluginFrame().GetDrawGraph(); }

// The current view pattern with its position moved to the given one.
CViewPattern pattern_at(int position) {
    CGlobalInfo info;
    graphs().GetGlobalInfo(&info);
    // Copied by value, so SetPos changes this copy and not the pattern the pointer leads to.
    CViewPattern pattern = *info.GetViewPattern();
    pattern.SetPos(position);
    return pattern;
}

}  // namespace

void GetGlobalInfoIF(CGlobalInfo* info) {
    guarded([&] {
        if (info != nullptr) graphs().GetGlobalInfo(info);
    });
}

void SetGlobalInfoIF(const CGlobalInfo* info) {
    guarded([&] {
        if (info != nullptr) graphs().SetGlobalInfo(*info);
    });
}

void GetGraphInfoIF(CGraphInfo* graph, int position) {
    guarded([&] {
        if (graph != nullptr) graphs().GetGraphInfo(graph, pattern_at(position));
    });
}

void SetGraphInfoIF(const CGraphInfo* graph, int position) {
    guarded([&] {
        if (graph != nullptr) graphs().SetGraphInfo(*graph, pattern_at(position));
    });
}

void GetTextInfoIF(CTextInfo* text) {
    guarded([&] {
        if (text != nullptr) graphs().GetTextInfo(text);
    });
}

void SetTextInfoIF(const CTextInfo* text) {
    guarded([&] {
        if (text != nullptr) graphs().SetTextInfo(*text);
    });
}

void RedrawGraphIF() {
    guarded([] { graphs().RedrawGraph(); });
}

void RedrawTextIF() {
    guarded([] { graphs().RedrawText(); });
}

void ClearGraphIF(int position) {
    guarded([&] {
        // Starts from a default pattern, not from the current view as pattern_at() does; just the
        // position is set.
        CViewPattern pattern;
        pattern.SetPos(position);
        graphs().ClearGraph(pattern);
    });
}

int ClearTextDataIF() {
    return guarded([] { return graphs().ClearTextData(); }, 0);
}

void SwapGraphDataIF(int a, int b) {
    guarded([&] { graphs().SwapGraphData(a, b); });
}

int GetGraphInfoSizeIF() {
    return guarded([] { return graphs().GetGraphInfoSize(); }, 0);
}

// The container stays the frame's property; the host must not delete it.
CDrawGraph* GetDrawGraphPtrIF() { return &graphs(); }
