// graph/global_info.h
#pragma once
#include "graph/export.h"
#include "graph/view_pattern.h"
#include "platform/types.h"

class CWnd;
class CDC;
class CBitmap;
class CStatusBar;
class CCalcFunc;

// The view state the host shares with Graph and every plug-in. Graph keeps
// one instance for the whole process (graph::global_info()); every drawing
// reads that one. The host fills the members directly, as it always has.
class GRAPH_API CGlobalInfo {
public:
    CGlobalInfo();
    CGlobalInfo(const CGlobalInfo&) = default;  // every field, draw states included
    // A window the source does not know leaves the target's pointer in place
    // (its draw state drops to 0); the memo rectangle and the pattern's
    // position are not carried.
    CGlobalInfo& operator=(const CGlobalInfo& src);
    virtual ~CGlobalInfo();

    int GetGraphDrawState() const { return m_iGraphDrawState; }
    int GetTextDrawState() const { return m_iTextDrawState; }
    int GetMemoDrawState() const { return m_iMemoDrawState; }
    void GetViewPattern(CViewPattern* out) const { *out = m_ViewPattern; }
    CViewPattern* GetViewPattern() { return &m_ViewPattern; }
    void SetViewPattern(int rows, int columns) { m_ViewPattern.SetSize(rows, columns); }

    int m_iGraphDrawState = 0;
    int m_iTextDrawState = 0;
    int m_iMemoDrawState = 0;
    CViewPattern m_ViewPattern;
    CWnd* m_pGraphWnd = nullptr;
    CWnd* m_pTextWnd = nullptr;
    CWnd* m_pMemoWnd = nullptr;
    int m_iHostValue1 = 0;  // the host's; only initialised and copied here
    int m_iHostValue2 = 0;
    RECT m_rcMemoArea{};
    CBitmap* m_pLineBmp = nullptr;
    int m_iFirstRgnGraph = -1;  // graph to bring to the first region, -1 none
    int m_iUserLevel = 1;
    CDC* m_pPrintDC = nullptr;
    RECT m_rcGraphArea{};
    RECT m_rcTextArea{};
    CDC* m_pImageDC = nullptr;
    CBitmap* m_pGraphBmp = nullptr;
    CStatusBar* m_pStatusBar = nullptr;

protected:
    void Init();
};

namespace graph {

// The process-wide view state and geometry object; they live from library
// load to unload.
GRAPH_API CGlobalInfo& global_info();
GRAPH_API CCalcFunc& calc_func();

}  // namespace graph
