// host/shell/menu.cpp
#include "host/shell/menu.h"

namespace shell {

void Menu::AppendItem(const CString& text, UINT id) {
    Item item;
    item.text = text;
    item.id = id;
    m_items.push_back(std::move(item));
}

void Menu::AppendSeparator() { m_items.emplace_back(); }

// The submenu lives on the heap through its unique_ptr, so the returned reference still holds
// after m_items grows and moves its items.
Menu& Menu::AppendPopup(const CString& text) {
    Item item;
    item.text = text;
    item.popup = std::make_unique<Menu>();
    Menu& popup = *item.popup;
    m_items.push_back(std::move(item));
    return popup;
}

// Captionless items are skipped, so id 0 does not match a separator. The erase ends the loop at
// once because it invalidates the iterator.
bool Menu::DeleteById(UINT id) {
    for (auto it = m_items.begin(); it != m_items.end(); ++it) {
        if (it->popup) {
            if (it->popup->DeleteById(id)) return true;
        } else if (it->id == id && !it->text.IsEmpty()) {
            m_items.erase(it);
            return true;
        }
    }
    return false;
}

// The pointer goes into a vector: use it before the next append or delete on the menu that holds
// the item.
Menu::Item* Menu::FindById(UINT id) {
    for (auto& item : m_items) {
        if (item.popup) {
            if (Item* found = item.popup->FindById(id)) return found;
        } else if (item.id == id && !item.text.IsEmpty()) {
            return &item;
        }
    }
    return nullptr;
}

const Menu::Item* Menu::GetItem(int position) const {
    if (position < 0 || position >= GetItemCount()) return nullptr;
    return &m_items[static_cast<size_t>(position)];
}

Menu* Menu::GetSubMenu(int position) {
    if (position < 0 || position >= GetItemCount()) return nullptr;
    // An item that is not a popup gives null too.
    return m_items[static_cast<size_t>(position)].popup.get();
}

}  // namespace shell
