// graph/draw_graph.cpp
#include "graph/draw_graph.h"

#include <algorithm>
#include <utility>

#include "graph/drawing_lock.h"
#include "graph/global_info.h"
#include "graph/host_services.h"
#include "platform/exceptions.h"

// Holds the graph regions, addressed by index, and the text drawn with them, and passes drawing,
// clearing and copying on to them. Callers name a region by number or by a view pattern, whose
// CnvRgnNo gives the index. Methods hold a DrawingLock while they call one another, so the same
// thread must be able to take it again. Both DrawGraph methods release it before paint messages
// are dispatched.
CDrawGraph::CDrawGraph() = default;

CDrawGraph::~CDrawGraph() = default;

int CDrawGraph::GetGraphInfoSize() const {
    graph::DrawingLock lock;
    return static_cast<int>(m_GraphInfo.size());
}

// Removes and adds at the end only, so the regions that stay keep their numbers. A negative size
// counts as 0.
void CDrawGraph::SetGraphInfoSize(int n) {
    graph::DrawingLock lock;
    const int count = std::max(n, 0);
    while (GetGraphInfoSize() > count) {
        m_GraphInfo.pop_back();
    }
    while (GetGraphInfoSize() < count) {
        CGraphInfo& added = m_GraphInfo.emplace_back();
        added.m_pOwner = this;
        // The size already includes the new region, so one less is its own index.
        added.m_iRgnNo = GetGraphInfoSize() - 1;
    }
}

// Takes no lock for the returned reference; the caller must hold one for as long as it uses the
// region.
CGraphInfo& CDrawGraph::Region(int region) {
    if (region < 0 || region >= GetGraphInfoSize()) {
        throw CInvalidArgException();
    }
    return m_GraphInfo[static_cast<std::size_t>(region)];
}

void CDrawGraph::AddGraphInfo(const CGraphInfo& graph, int index) {
    graph::DrawingLock lock;
    // An index without a region appends at the end instead of filling up to that index: with 3
    // regions, index 7 creates region 3. A negative index appends too.
    if (index < 0 || index >= GetGraphInfoSize()) {
        const int slot = GetGraphInfoSize();
        CGraphInfo& added = m_GraphInfo.emplace_back();
        added.Init();
        added.SetGraphInfo(graph, this, slot);
        return;
    }
    CGraphInfo& target = m_GraphInfo[static_cast<std::size_t>(index)];
    // Copying a region onto itself must stop here, because Init would wipe the source before it is
    // read.
    if (&target == &graph) {
        return;
    }
    target.Init();
    target.SetGraphInfo(graph, this, index);
}

void CDrawGraph::SetGraphInfo(const CGraphInfo& graph, const CViewPattern& pattern) {
    graph::DrawingLock lock;
    AddGraphInfo(graph, pattern.CnvRgnNo());
}

void CDrawGraph::GetGraphInfo(CGraphInfo* out, const CViewPattern& pattern) const {
    graph::DrawingLock lock;
    // A region number past the end leaves the output untouched, while a negative one throws from
    // GetGraphInfoPtr.
    const CGraphInfo* region = GetGraphInfoPtr(pattern.CnvRgnNo());
    if (region != nullptr && out != nullptr) {
        *out = *region;
    }
}

// The lock ends on return, so it does not protect later use of the pointer. Removing the region
// through SetGraphInfoSize makes the pointer invalid.
const CGraphInfo* CDrawGraph::GetGraphInfoPtr(const int& region) const {
    graph::DrawingLock lock;
    if (region < 0) {
        throw CInvalidArgException();
    }
    if (region >= GetGraphInfoSize()) {
        return nullptr;
    }
    return &m_GraphInfo[static_cast<std::size_t>(region)];
}

CGraphInfo* CDrawGraph::GetGraphInfoPtr(const int& region) {
    // Casting const away is allowed because this overload is called only on a non-const object,
    // whose regions are non-const too.
    return const_cast<CGraphInfo*>(std::as_const(*this).GetGraphInfoPtr(region));
}

void CDrawGraph::DrawGraph() {
    {
        graph::DrawingLock lock;
        for (int i = 0; i < GetGraphInfoSize(); ++i) {
            m_GraphInfo[static_cast<std::size_t>(i)].OnDraw(i);
        }
    }
    // Outside the lock: the views' paint takes it in turn.
    graph::host_services().DispatchPaintMessages();
}

void CDrawGraph::DrawGraph(const CGraphData& data, const CViewPattern& pattern) {
    {
        graph::DrawingLock lock;
        const int region = pattern.CnvRgnNo();
        // The region must already exist: unlike SetGraphInfo, this throws for an unknown number
        // and appends nothing.
        CGraphInfo& target = Region(region);
        target.SetGraphData(data);
        target.OnDraw(region);
    }
    graph::host_services().DispatchPaintMessages();
}

void CDrawGraph::RedrawGraph() {
    graph::DrawingLock lock;
    for (int i = 0; i < GetGraphInfoSize(); ++i) {
        m_GraphInfo[static_cast<std::size_t>(i)].OnDraw(i);
    }
    const CGlobalInfo& info = graph::global_info();
    // Text is drawn here only for printing or for an image; on screen RedrawText does it
    // separately.
    if (info.m_pPrintDC != nullptr || info.m_pImageDC != nullptr) {
        m_TextInfo.OnDraw();
    }
}

int CDrawGraph::ClearGraph() const {
    graph::DrawingLock lock;
    for (const CGraphInfo& region : m_GraphInfo) {
        const int result = region.ClearGraph();
        // The first failure ends the loop, so regions after it are not cleared, and its code goes
        // to the caller.
        if (result != 0) {
            return result;
        }
    }
    return 0;
}

int CDrawGraph::ClearGraph(const CViewPattern& pattern) const {
    graph::DrawingLock lock;
    const int region = pattern.CnvRgnNo();
    if (region < 0 || region >= GetGraphInfoSize()) {
        throw CInvalidArgException();
    }
    return m_GraphInfo[static_cast<std::size_t>(region)].ClearGraph();
}

void CDrawGraph::SwapGraphData(int a, int b) {
    graph::DrawingLock lock;
    // Swapping a region with itself does nothing, except for region 0, which goes on to have its
    // territory recalculated below.
    if (a == b && a != 0) {
        return;
    }
    const int larger = std::max(a, b);
    // Region throws for a missing number, so regions are created first: with 2 regions, swapping 0
    // and 4 makes five.
    if (larger >= GetGraphInfoSize()) {
        SetGraphInfoSize(larger + 1);
    }
    if (a < 0 || b < 0) {
        throw CInvalidArgException();
    }
    CGraphInfo& first = Region(a);
    if (a == b) {
        first.RecalcTerritory(first.m_iRgnNo, first.m_iOffsetX, first.m_iOffsetY);
        return;
    }
    CGraphInfo& second = Region(b);
    const int firstNo = first.m_iRgnNo;
    const int secondNo = second.m_iRgnNo;
    // The first region is overwritten before the second is filled, so its content has to be held
    // in a copy. The region numbers were read beforehand and stay with their places; only the
    // content moves.
    const CGraphInfo held(first);
    first.Init();
    first.SetGraphInfo(second, this, firstNo);
    second.Init();
    second.SetGraphInfo(held, this, secondNo);
    // Recalculated only after both copies are done, each with the number of the place it now
    // occupies.
    first.RecalcTerritory(firstNo, first.m_iOffsetX, first.m_iOffsetY);
    second.RecalcTerritory(secondNo, second.m_iOffsetX, second.m_iOffsetY);
}

void CDrawGraph::DrawTextData(const CTextInfo& text) {
    graph::DrawingLock lock;
    // Stores the text before drawing, so that RedrawText and RedrawGraph can draw it again later.
    m_TextInfo.SetTextData(text);
    m_TextInfo.OnDraw();
}

void CDrawGraph::GetGlobalInfo(CGlobalInfo* out) const {
    graph::DrawingLock lock;
    if (out != nullptr) {
        *out = graph::global_info();
    }
}

// Const because it changes the shared global record and not this object; the change affects every
// user of graph::global_info().
void CDrawGraph::SetGlobalInfo(const CGlobalInfo& in) const {
    graph::DrawingLock lock;
    graph::global_info() = in;
}

void CDrawGraph::SetViewPattern(int rows, int columns) const {
    graph::DrawingLock lock;
    graph::global_info().SetViewPattern(rows, columns);
}

// The output must not be null.
void CDrawGraph::GetTextInfo(CTextInfo* out) const {
    graph::DrawingLock lock;
    out->SetTextData(m_TextInfo);
}

void CDrawGraph::SetTextInfo(const CTextInfo& text) {
    graph::DrawingLock lock;
    m_TextInfo.SetTextData(text);
}

int CDrawGraph::ClearTextData() const {
    graph::DrawingLock lock;
    return m_TextInfo.ClearTextData();
}

void CDrawGraph::DeleteTextDataOfTextInfo() {
    graph::DrawingLock lock;
    // Resets the stored text itself, whereas ClearTextData works on it as a const object.
    m_TextInfo.Init();
}

void CDrawGraph::RedrawText() const {
    graph::DrawingLock lock;
    m_TextInfo.OnDraw();
}
