// host/shell/status_bar.cpp
#include "host/shell/status_bar.h"

#include "platform/codec.h"

// Holds the panes' ids and texts behind one mutex and reports changes to a listener. Each method
// takes the lock itself, and the mutex is not recursive, so none may call another while holding
// it. The writers therefore leave the locked block before they notify, which lets the listener
// read the panes back.
CStatusBar::~CStatusBar() = default;

BOOL CStatusBar::SetIndicators(const UINT* ids, int count) {
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        m_Panes.clear();
        // A null id array leaves the bar with no panes.
        for (int i = 0; ids != nullptr && i < count; ++i) m_Panes.push_back({ids[i], shell::indicator_text(ids[i])});
    }
    if (m_Listener) m_Listener(-1);
    return TRUE;
}

int CStatusBar::GetCount() const {
    std::lock_guard<std::mutex> guard(m_Mutex);
    return static_cast<int>(m_Panes.size());
}

int CStatusBar::CommandToIndex(UINT id) const {
    std::lock_guard<std::mutex> guard(m_Mutex);
    for (size_t i = 0; i < m_Panes.size(); ++i) {
        // The first match wins when an id occurs twice.
        if (m_Panes[i].id == id) return static_cast<int>(i);
    }
    return -1;
}

UINT CStatusBar::GetItemID(int index) const {
    std::lock_guard<std::mutex> guard(m_Mutex);
    // A result of 0 is ambiguous, since the message pane has that id too.
    return index >= 0 && static_cast<size_t>(index) < m_Panes.size() ? m_Panes[static_cast<size_t>(index)].id : 0;
}

BOOL CStatusBar::SetPaneText(int index, LPCSTR text, BOOL update) {
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        if (index < 0 || static_cast<size_t>(index) >= m_Panes.size()) return FALSE;
        m_Panes[static_cast<size_t>(index)].text = text != nullptr ? text : "";
    }
    // Without update the text is stored but the listener hears nothing of it.
    if (update != FALSE && m_Listener) m_Listener(index);
    return TRUE;
}

CString CStatusBar::GetPaneText(int index) const {
    std::lock_guard<std::mutex> guard(m_Mutex);
    // The text is returned by value, so the caller's object is not the pane's own.
    return index >= 0 && static_cast<size_t>(index) < m_Panes.size() ? m_Panes[static_cast<size_t>(index)].text
                                                                      : CString();
}

namespace shell {

CString indicator_text(UINT id) {
    switch (id) {
    case kIndicatorKana: return CString(u8"ｶﾅ");
    case kIndicatorCaps: return CString("CAP");
    case kIndicatorNum: return CString("NUM");
    case kIndicatorScroll: return CString("SCRL");
    default: return CString();
    }
}

}  // namespace shell
