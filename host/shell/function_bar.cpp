// host/shell/function_bar.cpp
#include "host/shell/function_bar.h"

#include "host/shell/menu.h"
#include "host/shell/shell_strings.h"

// Keeps the item list behind the bar's ten buttons. m_MenuPath records the submenu positions from
// the top menu down to the current level, and loading a level rebuilds m_Items from it.
// RefreshButtons then copies a window of that list into the captions and calls the listener;
// loading, going up and resetting do not, so the buttons keep their old captions until it is
// called. A custom list temporarily takes the place of the menu items, which are saved and put
// back later.
CFunctionBar::CFunctionBar() = default;

// Replays the path from the top menu on each call, so no submenu pointers are kept. A step without
// a submenu gives null, which LoadMenuLevel treats as a level without menu items.
shell::Menu* CFunctionBar::CurrentLevel() const {
    shell::Menu* level = m_pMenu;
    for (int position : m_MenuPath) {
        if (level == nullptr) break;
        level = level->GetSubMenu(position);
    }
    return level;
}

int CFunctionBar::LoadMenuLevel(int position) {
    shell::Menu* level = CurrentLevel();
    if (position != -1 && level != nullptr) {
        level = level->GetSubMenu(position);
        m_MenuPath.push_back(position);
    }
    m_Items.clear();
    m_iFirstShown = 0;
    if (level != nullptr) {
        for (int i = 0; i < level->GetItemCount(); ++i) {
            const shell::Menu::Item* item = level->GetItem(i);
            if (item->text.IsEmpty()) continue;
            CString text = item->text.Left(1024);
            const int paren = text.Find('(');
            // Cuts a bracketed suffix: "File(&F)" becomes "File". A text that starts with the
            // bracket is kept whole, as cutting it would leave an empty caption.
            if (paren > 0) text = text.Left(paren);
            const int popup = item->popup ? 1 : 0;
            if (popup != 0) text += shell::load_text(61489);
            // Stores the menu position i, which can differ from the index in m_Items because items
            // without text are skipped: for "A", "", "B" in the top menu, B has index 1 but
            // position 2.
            m_Items.push_back({text, static_cast<int>(item->id), i, popup});
        }
    }
    if (!m_MenuPath.empty()) m_Items.insert(m_Items.begin(), SMenuItemInfo{shell::load_text(61488), -1, -1, 0});
    return 1;
}

BOOL CFunctionBar::GoUpMenuLevel() {
    if (m_MenuPath.empty()) return FALSE;
    m_MenuPath.pop_back();
    // -1 reloads the level the shortened path leads to, without descending.
    LoadMenuLevel(-1);
    return TRUE;
}

void CFunctionBar::ResetToTopMenu() {
    m_Items.clear();
    m_MenuPath.clear();
    LoadMenuLevel(-1);
}

int CFunctionBar::ScrollItems(int delta) {
    const int first = m_iFirstShown + delta;
    // Keeps all ten buttons filled: with 15 items the last accepted start is 5, since 15 - 6
    // leaves only 9. Lists shorter than ten never scroll.
    if (first < 0 || GetItemCount() - first < kFunctionItemButtons) return 0;
    m_iFirstShown = first;
    RefreshButtons();
    return 1;
}

void CFunctionBar::RefreshButtons() {
    for (auto& caption : m_Captions) caption.Empty();
    // A custom list is shown from its first item, and m_iFirstShown is left alone so that the
    // menu's scroll position survives it.
    size_t index = m_bCustomList != 0 ? 0 : static_cast<size_t>(m_iFirstShown);
    int used = 0;
    for (; index < m_Items.size() && used < kFunctionItemButtons; ++index) {
        if (m_Items[index].strName.IsEmpty()) continue;
        m_Captions[used++] = m_Items[index].strName;
    }
    m_iShownCount = used;
    if (m_Listener) m_Listener();
}

void CFunctionBar::SetCustomItems(const std::vector<SMenuItemInfo>& items) {
    // Saves only once, so a second custom list does not overwrite the saved menu items with the
    // first one.
    if (!m_bHasSaved) {
        m_SavedItems = m_Items;
        m_bHasSaved = true;
    }
    m_Items = items;
    m_bCustomList = 1;
    RefreshButtons();
}

void CFunctionBar::RestoreItems() {
    if (!m_bHasSaved) return;
    m_Items = std::move(m_SavedItems);
    m_SavedItems.clear();
    m_bHasSaved = false;
    // The menu items are laid out from the first shown index again, the one
    // the buttons' actions count from; laid out from item 0, a scrolled
    // level would show one item and run another.
    m_bCustomList = 0;
    RefreshButtons();
}

BOOL CFunctionBar::GetItemCommandId(int index, int& id) const {
    if (index < 0 || index >= GetItemCount()) {
        id = -2;
        return FALSE;
    }
    id = m_Items[static_cast<size_t>(index)].iCommandId;
    return TRUE;
}

BOOL CFunctionBar::GetItemPosition(int index, int& position) const {
    if (index < 0 || index >= GetItemCount()) {
        position = -1;
        return FALSE;
    }
    position = m_Items[static_cast<size_t>(index)].iPosition;
    return TRUE;
}

int CFunctionBar::IsPopupItem(int index) const {
    if (index < 0 || index >= GetItemCount()) return 0;
    return m_Items[static_cast<size_t>(index)].bPopup;
}

BOOL CFunctionBar::IsBackItem(int index) const {
    int id = 0;
    return GetItemCommandId(index, id) && id == -1 ? TRUE : FALSE;
}

std::vector<CRect> CFunctionBar::DockedLayout(int width) {
    const int top = kBorderTop;
    const int bottom = kBarHeight - kBorderBottom;
    std::vector<CRect> rects;
    rects.emplace_back(kBorderLeft, top, kBorderLeft + kEdgeWidth, bottom);
    const int itemWidth = (width - 2 * kEdgeWidth - kBorderRight - kBorderLeft) / kFunctionItemButtons;
    const int lastLeft = width - kEdgeWidth - kBorderRight;
    int x = kBorderLeft + kEdgeWidth;
    for (int k = 0; k < kFunctionItemButtons - 1; ++k, x += itemWidth) rects.emplace_back(x, top, x + itemWidth, bottom);
    // The last item button takes the rounding remainder: at width 1000 the others are 94 wide, and
    // this one runs from 874 to 976, 102 wide.
    rects.emplace_back(x, top, lastLeft, bottom);
    rects.emplace_back(lastLeft, top, lastLeft + kEdgeWidth, bottom);
    return rects;
}

int CFunctionBar::FloatingWidth(int shownCount) {
    return kFloatingItemWidth * shownCount + kBorderRight + 2 * kEdgeWidth + kBorderLeft;
}

std::vector<CRect> CFunctionBar::FloatingLayout(int shownCount) {
    const int top = kBorderTop;
    const int bottom = kBarHeight - kBorderBottom;
    std::vector<CRect> rects;
    rects.emplace_back(kBorderLeft, top, kBorderLeft + kEdgeWidth, bottom);
    int x = kBorderLeft + kEdgeWidth;
    for (int k = 0; k < kFunctionItemButtons; ++k) {
        if (k < shownCount) {
            rects.emplace_back(x, top, x + kFloatingItemWidth, bottom);
            x += kFloatingItemWidth;
        } else {
            // The placeholder keeps twelve entries, so that entry k still belongs to button 1000 +
            // k.
            rects.emplace_back();
        }
    }
    // The right edge follows the last shown item: with 3 shown it spans 388 to 408, and the right
    // border of 4 brings it to the 412 that FloatingWidth returns.
    rects.emplace_back(x, top, x + kEdgeWidth, bottom);
    return rects;
}
