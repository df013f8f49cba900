// host/shell/status_bar.h
#pragma once
#include <functional>
#include <mutex>
#include <vector>

#include "host/model/export.h"
#include "platform/string.h"
#include "platform/types.h"

// The main frame's status bar: a row of panes, each named by an indicator id
// (0 for the message pane) and holding a text. The document hands it to the
// plug-ins in the shared view state, so they and the host write their texts
// through it; the frame's window shows what it holds.
class AXIOTUNE_API CStatusBar {
public:
    CStatusBar() = default;
    CStatusBar(const CStatusBar&) = delete;
    CStatusBar& operator=(const CStatusBar&) = delete;
    virtual ~CStatusBar();

    // One pane per id, in order, with the id's standard text; the old panes go.
    BOOL SetIndicators(const UINT* ids, int count);
    int GetCount() const;
    // The index of the pane with the id; -1 when there is none.
    int CommandToIndex(UINT id) const;
    // The id of the pane at the index; 0 outside the bar.
    UINT GetItemID(int index) const;
    // FALSE and nothing changed for an index outside the bar.
    BOOL SetPaneText(int index, LPCSTR text, BOOL update = TRUE);
    CString GetPaneText(int index) const;

    // Told the index of every pane whose text changed (-1: the panes were
    // laid out anew), on the thread that changed it; a plug-in's worker may
    // write its text, so the panes are guarded.
    using Listener = std::function<void(int index)>;
    void SetListener(Listener listener) { m_Listener = std::move(listener); }

private:
    struct Pane {
        UINT id;
        CString text;
    };
    mutable std::mutex m_Mutex;
    std::vector<Pane> m_Panes;
    Listener m_Listener;
};

namespace shell {
// The indicators of the keyboard's lock states.
constexpr UINT kIndicatorKana = 59142;
constexpr UINT kIndicatorCaps = 59137;
constexpr UINT kIndicatorNum = 59138;
constexpr UINT kIndicatorScroll = 59139;
// The text an indicator shows; empty for the message pane and unknown ids.
AXIOTUNE_API CString indicator_text(UINT id);
}  // namespace shell
