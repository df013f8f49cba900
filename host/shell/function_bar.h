// host/shell/function_bar.h
#pragma once
#include <functional>
#include <vector>

#include "host/model/export.h"
#include "platform/string.h"
#include "platform/types.h"

namespace shell {
class Menu;
}

// One item of the function bar: a menu item, a popup or the back item.
struct SMenuItemInfo {
    CString strName;
    int iCommandId = 0;  // -1 for the back item
    int iPosition = 0;   // position in its menu; -1 for the back item
    int bPopup = 0;
};

// Button ids of the function bar: 1000 and 1011 scroll, 1001 .. 1010 show
// ten items of the current menu level.
constexpr int kIdFunctionFirst = 1000;
constexpr int kIdFunctionLast = 1011;
constexpr int kFunctionItemButtons = 10;

// The function bar's items: the main menu mirrored level by level onto ten
// buttons, or the document's own items while a graph-pick prompt runs. The
// bar's window shows what this object says (Layout, captions).
class AXIOTUNE_API CFunctionBar {
public:
    CFunctionBar();

    // The menu the bar mirrors (the main frame's); the captions are shown
    // through the listener after every refresh.
    void SetMenu(shell::Menu* menu) { m_pMenu = menu; }
    using Listener = std::function<void()>;
    void SetListener(Listener listener) { m_Listener = std::move(listener); }

    int LoadMenuLevel(int position);
    BOOL GoUpMenuLevel();
    void ResetToTopMenu();
    int ScrollItems(int delta);
    void RefreshButtons();
    void SetCustomItems(const std::vector<SMenuItemInfo>& items);
    void RestoreItems();
    void ClearCustomListFlag() { m_bCustomList = 0; }

    BOOL GetItemCommandId(int index, int& id) const;
    BOOL GetItemPosition(int index, int& position) const;
    int IsPopupItem(int index) const;
    BOOL IsBackItem(int index) const;

    int GetItemCount() const { return static_cast<int>(m_Items.size()); }
    int GetFirstShown() const { return m_iFirstShown; }
    int GetShownCount() const { return m_iShownCount; }
    int IsCustomList() const { return m_bCustomList; }
    // Caption of item button 1001 + k, empty while that button is hidden.
    const CString& GetButtonCaption(int k) const { return m_Captions[static_cast<size_t>(k)]; }
    bool CanScrollBack() const { return m_iFirstShown > 0 && m_bCustomList == 0; }
    bool CanScrollForward() const {
        return GetItemCount() - m_iFirstShown > kFunctionItemButtons && m_bCustomList == 0;
    }

    // Geometry of the bar in pixels.
    static constexpr int kBarHeight = 56;
    static constexpr int kEdgeWidth = 20;
    static constexpr int kFloatingItemWidth = 120;
    static constexpr int kBorderLeft = 8, kBorderTop = 6, kBorderRight = 4, kBorderBottom = 6;
    // Rectangles of buttons 1000 .. 1011 for a docked bar of the width.
    static std::vector<CRect> DockedLayout(int width);
    // A floating bar is as wide as its shown item buttons need; the item
    // buttons past the shown count get empty rectangles.
    static int FloatingWidth(int shownCount);
    static std::vector<CRect> FloatingLayout(int shownCount);

private:
    shell::Menu* CurrentLevel() const;

    shell::Menu* m_pMenu = nullptr;
    std::vector<SMenuItemInfo> m_Items;
    std::vector<SMenuItemInfo> m_SavedItems;
    bool m_bHasSaved = false;
    std::vector<int> m_MenuPath;
    int m_iFirstShown = 0;
    int m_iShownCount = 0;
    int m_bCustomList = 0;
    CString m_Captions[kFunctionItemButtons];
    Listener m_Listener;
};
