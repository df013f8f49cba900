// outside/io/io.cpp
// The graph container that stands in for a plug-in while a data file is open
// without one. The document reads the file and hands the graphs over; the
// host and the views then keep, count, return and draw them through the same
// entry points a plug-in exports. There is no wizard, so no StartIF: the host
// skips an entry point the module lacks.
#include "graph/draw_graph.h"
#include "graph/global_info.h"
#include "graph/graph_info.h"
#include "graph/text_info.h"
#include "graph/view_pattern.h"
#include "platform/export.h"

#define IO_EXPORT extern "C" AXIOTUNE_EXPORT

namespace io {

// Built when the module loads, destroyed when it unloads.
CDrawGraph& container() {
    static CDrawGraph graphs;
    return graphs;
}

// The current view pattern pointed at one region.
CViewPattern pattern_at(int position) {
    CGlobalInfo info;
    container().GetGlobalInfo(&info);
    CViewPattern pattern = *info.GetViewPattern();
    pattern.SetPos(position);
    return pattern;
}

}  // namespace io

IO_EXPORT void GetGlobalInfoIF(CGlobalInfo* info) {
    if (info != nullptr) io::container().GetGlobalInfo(info);
}

IO_EXPORT void SetGlobalInfoIF(const CGlobalInfo* info) {
    if (info != nullptr) io::container().SetGlobalInfo(*info);
}

// A position beyond the graphs kept leaves the argument as it is.
IO_EXPORT void GetGraphInfoIF(CGraphInfo* graph, int position) {
    if (graph == nullptr) return;
    io::container().GetGraphInfo(graph, io::pattern_at(position));
}

// Replaces graph i, or appends it when i lies beyond the graphs kept.
IO_EXPORT void SetGraphInfoIF(const CGraphInfo* graph, int position) {
    if (graph == nullptr) return;
    io::container().SetGraphInfo(*graph, io::pattern_at(position));
}

IO_EXPORT void GetTextInfoIF(CTextInfo* text) {
    if (text != nullptr) io::container().GetTextInfo(text);
}

IO_EXPORT void SetTextInfoIF(const CTextInfo* text) {
    if (text != nullptr) io::container().SetTextInfo(*text);
}

IO_EXPORT void RedrawGraphIF() { io::container().RedrawGraph(); }

IO_EXPORT void RedrawTextIF() { io::container().RedrawText(); }

IO_EXPORT void ClearGraphIF(int position) {
    CViewPattern pattern;
    pattern.SetPos(position);
    io::container().ClearGraph(pattern);
}

IO_EXPORT int ClearTextDataIF() { return io::container().ClearTextData(); }

IO_EXPORT void SwapGraphDataIF(int a, int b) { io::container().SwapGraphData(a, b); }

IO_EXPORT int GetGraphInfoSizeIF() { return io::container().GetGraphInfoSize(); }

IO_EXPORT CDrawGraph* GetDrawGraphPtrIF() { return &io::container(); }
