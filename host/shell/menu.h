// host/shell/menu.h
#pragma once
#include <memory>
#include <vector>

#include "host/model/export.h"
#include "platform/string.h"
#include "platform/types.h"

namespace shell {

// A menu as the program's menus are: items with a caption (CP932, '&'
// mnemonics and a '\t' key text kept) and a command id, popups holding
// another menu, and separators with no caption. The main frame shows it
// through Qt; the function bar and the plug-in host work on it directly.
class AXIOTUNE_API Menu {
public:
    struct Item {
        CString text;
        UINT id = 0;                  // 0 for separators and popups
        std::unique_ptr<Menu> popup;  // set for a popup item
        bool checked = false;
    };

    void AppendItem(const CString& text, UINT id);
    void AppendSeparator();
    // The new popup, owned by this menu.
    Menu& AppendPopup(const CString& text);
    // Deletes the first item with the id, searching popups depth first;
    // false when there is none.
    bool DeleteById(UINT id);
    // The first item with the id anywhere below; null when none.
    Item* FindById(UINT id);

    int GetItemCount() const { return static_cast<int>(m_items.size()); }
    // Null out of range.
    const Item* GetItem(int position) const;
    Menu* GetSubMenu(int position);
    const std::vector<Item>& items() const { return m_items; }

private:
    std::vector<Item> m_items;
};

}  // namespace shell
