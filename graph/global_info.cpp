// graph/global_info.cpp
#include "graph/global_info.h"

#include "graph/calc_func.h"

// Resets the shared view state, merges another state into it on assignment, and hands out the
// process-wide instances that drawings use.
CGlobalInfo::CGlobalInfo() { Init(); }

CGlobalInfo::~CGlobalInfo() = default;

// The two bitmap pointers are not touched here; their in-class initialisers make them null.
void CGlobalInfo::Init() {
    m_ViewPattern.SetSize(0, 0);
    m_pGraphWnd = nullptr;
    m_pTextWnd = nullptr;
    m_pMemoWnd = nullptr;
    m_iGraphDrawState = 0;
    m_iTextDrawState = 0;
    m_iMemoDrawState = 0;
    m_pPrintDC = nullptr;
    m_pImageDC = nullptr;
    m_iHostValue1 = 0;
    m_iHostValue2 = 0;
    m_pStatusBar = nullptr;
    m_rcMemoArea = RECT{};
    m_rcGraphArea = RECT{};
    m_rcTextArea = RECT{};
    m_iFirstRgnGraph = -1;
    m_iUserLevel = 1;
}

namespace {

// The state is derived from the pointer, not copied: a source with a window but state 0 still
// gives state 1.
void take_window(CWnd* src, CWnd*& target, int& state) {
    if (src != nullptr) {
        target = src;
        state = 1;
    } else {
        state = 0;
    }
}

}  // namespace

CGlobalInfo& CGlobalInfo::operator=(const CGlobalInfo& src) {
    if (this == &src) {
        return *this;
    }
    take_window(src.m_pGraphWnd, m_pGraphWnd, m_iGraphDrawState);
    take_window(src.m_pTextWnd, m_pTextWnd, m_iTextDrawState);
    take_window(src.m_pMemoWnd, m_pMemoWnd, m_iMemoDrawState);
    // Copied even when null, unlike the windows. is_printing() tests this pointer, so assigning a
    // state without a print DC ends printing.
    m_pPrintDC = src.m_pPrintDC;
    m_iHostValue1 = src.m_iHostValue1;
    m_iHostValue2 = src.m_iHostValue2;
    m_rcGraphArea = src.m_rcGraphArea;
    m_rcTextArea = src.m_rcTextArea;
    m_ViewPattern.SetSize(src.m_ViewPattern.GetRows(), src.m_ViewPattern.GetColumns());
    m_pImageDC = src.m_pImageDC;
    m_pGraphBmp = src.m_pGraphBmp;
    m_pLineBmp = src.m_pLineBmp;
    m_pStatusBar = src.m_pStatusBar;
    m_iUserLevel = src.m_iUserLevel;
    m_iFirstRgnGraph = src.m_iFirstRgnGraph;
    return *this;
}

namespace graph {

// A function-local static is built on the first call, so other static initialisers can already use
// it.
CGlobalInfo& global_info() {
    static CGlobalInfo info;
    return info;
}

CCalcFunc& calc_func() {
    static CCalcFunc calc;
    return calc;
}

}  // namespace graph
