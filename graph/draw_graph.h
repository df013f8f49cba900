// graph/draw_graph.h
#pragma once
#include <deque>

#include "graph/export.h"
#include "graph/graph_data.h"
#include "graph/graph_info.h"
#include "graph/text_info.h"
#include "graph/view_pattern.h"

class CGlobalInfo;

// A plug-in's graph container: its text and its graph regions, the region
// number being the index. Everything handed in or out is copied. The regions
// never move in memory, so a region's owner pointer and the container's
// pointers to its regions stay valid as the container grows. Every member
// that reads, changes or draws the container takes the drawing lock
// (graph/drawing_lock.h), as a plug-in's worker thread draws while the host
// reads and redraws; a region reached by pointer is read under that lock.
class GRAPH_API CDrawGraph {
public:
    CDrawGraph();
    CDrawGraph(const CDrawGraph&) = delete;
    CDrawGraph& operator=(const CDrawGraph&) = delete;
    virtual ~CDrawGraph();

    int GetGraphInfoSize() const;
    // Appended when index lies outside the array, else slot index is set.
    void AddGraphInfo(const CGraphInfo& graph, int index);
    void SetGraphInfo(const CGraphInfo& graph, const CViewPattern& pattern);
    // Nothing when the pattern's region is not below the count; a negative
    // region raises CInvalidArgException.
    void GetGraphInfo(CGraphInfo* out, const CViewPattern& pattern) const;
    CGraphInfo* GetGraphInfoPtr(const int& region);
    const CGraphInfo* GetGraphInfoPtr(const int& region) const;

    // Draws every region, then lets the views show it.
    void DrawGraph();
    void DrawGraph(const CGraphData& data, const CViewPattern& pattern);
    // Draws every region (and the text on a printer or image).
    void RedrawGraph();
    int ClearGraph() const;
    int ClearGraph(const CViewPattern& pattern) const;
    void SwapGraphData(int a, int b);

    void GetTextInfo(CTextInfo* out) const;
    void SetTextInfo(const CTextInfo& text);
    void DrawTextData(const CTextInfo& text);
    int ClearTextData() const;
    void DeleteTextDataOfTextInfo();
    void RedrawText() const;

    // The process-wide view state.
    void GetGlobalInfo(CGlobalInfo* out) const;
    void SetGlobalInfo(const CGlobalInfo& in) const;
    void SetViewPattern(int rows, int columns) const;

    void SetShowCursorFlag(int flag) { m_bShowCursor = flag; }
    int GetShowCursorFlag() const { return m_bShowCursor; }
    void SetFirstTimeFlag(int flag) { m_bFirstTime = flag; }
    int GetFirstTimeFlag() const { return m_bFirstTime; }

protected:
    void SetGraphInfoSize(int n);

private:
    CGraphInfo& Region(int region);

    CTextInfo m_TextInfo;
    std::deque<CGraphInfo> m_GraphInfo;
    int m_bShowCursor = 0;
    int m_bFirstTime = 1;
};
