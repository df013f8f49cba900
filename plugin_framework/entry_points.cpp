// plugin_framework/entry_points.cpp
// The sixteen functions the host binds by name. Every one works on the
// frame's graph container but StartIF; none lets an exception out.
#include <cstring>

#include "graph/global_info.h"
#include "graph/graph_info.h"
#include "graph/text_info.h"
#include "platform/export.h"
#include "platform/mbcs.h"
#include "platform/string.h"
#include "plugin_framework/plugin_frame.h"

#define PLUGIN_ENTRY extern "C" AXIOTUNE_EXPORT

namespace {

CDrawGraph& graphs() { return framework::PluginFrame().GetDrawGraph(); }

// The current view pattern with its position moved to the given one.
CViewPattern pattern_at(int position) {
    CGlobalInfo info;
    graphs().GetGlobalInfo(&info);
    CViewPattern pattern = *info.GetViewPattern();
    pattern.SetPos(position);
    return pattern;
}

template <typename Body>
auto guarded(Body body, decltype(body()) failed) noexcept {
    try {
        return body();
    } catch (...) {
        return failed;
    }
}

template <typename Body>
void guarded(Body body) noexcept {
    try {
        body();
    } catch (...) {
    }
}

}  // namespace

// The name is cut to the buffer on a character boundary; the result is the
// length copied.
PLUGIN_ENTRY int GetPluginNameIF(char* buffer, int size) {
    return guarded(
        [&] {
            if (buffer == nullptr || size <= 0) return 0;
            CString name;
            name.LoadString(framework::IDS_PLUGIN_NAME);
            const std::string_view cut = platform::mbcs::cut(name.view(), static_cast<std::size_t>(size - 1));
            std::memcpy(buffer, cut.data(), cut.size());
            buffer[cut.size()] = '\0';
            return static_cast<int>(cut.size());
        },
        0);
}

PLUGIN_ENTRY int StartIF() {
    return guarded(
        [] {
            framework::PluginFrame().Start();
            return 0;
        },
        0);
}

PLUGIN_ENTRY void GetGlobalInfoIF(CGlobalInfo* info) {
    guarded([&] {
        if (info != nullptr) graphs().GetGlobalInfo(info);
    });
}

PLUGIN_ENTRY void SetGlobalInfoIF(const CGlobalInfo* info) {
    guarded([&] {
        if (info != nullptr) graphs().SetGlobalInfo(*info);
    });
}

PLUGIN_ENTRY void GetGraphInfoIF(CGraphInfo* graph, int position) {
    guarded([&] {
        if (graph != nullptr) graphs().GetGraphInfo(graph, pattern_at(position));
    });
}

PLUGIN_ENTRY void SetGraphInfoIF(const CGraphInfo* graph, int position) {
    guarded([&] {
        if (graph != nullptr) graphs().SetGraphInfo(*graph, pattern_at(position));
    });
}

PLUGIN_ENTRY void GetTextInfoIF(CTextInfo* text) {
    guarded([&] {
        if (text != nullptr) graphs().GetTextInfo(text);
    });
}

PLUGIN_ENTRY void SetTextInfoIF(const CTextInfo* text) {
    guarded([&] {
        if (text != nullptr) graphs().SetTextInfo(*text);
    });
}

PLUGIN_ENTRY void RedrawGraphIF() {
    guarded([] { graphs().RedrawGraph(); });
}

PLUGIN_ENTRY void RedrawTextIF() {
    guarded([] { graphs().RedrawText(); });
}

PLUGIN_ENTRY void ClearGraphIF(int position) {
    guarded([&] {
        CViewPattern pattern;
        pattern.SetPos(position);
        graphs().ClearGraph(pattern);
    });
}

PLUGIN_ENTRY int ClearTextDataIF() {
    return guarded([] { return graphs().ClearTextData(); }, 0);
}

PLUGIN_ENTRY void SwapGraphDataIF(int a, int b) {
    guarded([&] { graphs().SwapGraphData(a, b); });
}

PLUGIN_ENTRY int GetGraphInfoSizeIF() {
    return guarded([] { return graphs().GetGraphInfoSize(); }, 0);
}

PLUGIN_ENTRY int GetUserLevelIF() { return 1; }

PLUGIN_ENTRY CDrawGraph* GetDrawGraphPtrIF() { return &graphs(); }
