// platform/uikit/menu_bar.cpp
#include "platform/uikit/menu_bar.h"

#include <algorithm>

namespace platform::uikit {

namespace {

// Keeps a dialog's menu tree, command states and accelerator table, and answers lookups by command
// id. find_in walks the tree depth first and matches only items without children, so popups and
// separators are not returned as commands. Enabled and checked states live in two id lists outside
// the items, so they can be set before the menu holds the command. Find and PopupOf take id 0 as
// no command, since popups and separators have it by default.
const MenuItem* find_in(const std::vector<MenuItem>& items, UINT id) {
    for (const MenuItem& item : items) {
        if (!item.isSeparator && item.items.empty() && item.id == id) return &item;
        if (const MenuItem* found = find_in(item.items, id)) return found;
    }
    return nullptr;
}

// Keeps an id in the set at most once, so a single erase removes it and a repeated call changes
// nothing.
void set_member(std::vector<UINT>& set, UINT id, bool member) {
    const auto at = std::find(set.begin(), set.end(), id);
    if (member && at == set.end()) set.push_back(id);
    if (!member && at != set.end()) set.erase(at);
}

bool has(const std::vector<UINT>& set, UINT id) { return std::find(set.begin(), set.end(), id) != set.end(); }

}  // namespace

std::string accelerator_text(const Accelerator& accelerator) {
    std::string text;
    if ((accelerator.modifiers & kModControl) != 0) text += "Ctrl+";
    if ((accelerator.modifiers & kModShift) != 0) text += "Shift+";
    if ((accelerator.modifiers & kModAlt) != 0) text += "Alt+";
    const UINT vk = accelerator.vk;
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) {
        // The virtual-key codes of letters and digits equal their ASCII codes, so the cast gives
        // the character.
        text += static_cast<char>(vk);
    } else if (vk >= VK_F1 && vk <= VK_F12) {
        // The function-key codes are consecutive: VK_F5 lies 4 above VK_F1 and gives "F5".
        text += "F" + std::to_string(vk - VK_F1 + 1);
    } else if (vk == VK_DELETE) {
        text += "Del";
    } else if (vk == VK_INSERT) {
        text += "Ins";
    }
    return text;
}

}  // namespace platform::uikit

const CMenuBar::MenuItem* CMenuBar::Find(UINT id) const {
    return id != 0 ? platform::uikit::find_in(m_menus, id) : nullptr;
}

int CMenuBar::PopupOf(UINT id) const {
    if (id == 0) return -1;
    for (std::size_t n = 0; n < m_menus.size(); ++n) {
        if (platform::uikit::find_in(m_menus[n].items, id) != nullptr) return static_cast<int>(n);
    }
    return -1;
}

void CMenuBar::EnableItem(UINT id, bool enable) {
    // The list holds the disabled ids, so a command is enabled until it is switched off.
    platform::uikit::set_member(m_disabled, id, !enable);
    Changed();
}

bool CMenuBar::IsItemEnabled(UINT id) const {
    return Find(id) != nullptr && !platform::uikit::has(m_disabled, id);
}

void CMenuBar::CheckItem(UINT id, bool check) {
    platform::uikit::set_member(m_checked, id, check);
    Changed();
}

bool CMenuBar::IsItemChecked(UINT id) const { return platform::uikit::has(m_checked, id); }

UINT CMenuBar::Accelerate(UINT vk, UINT modifiers) const {
    for (const Accelerator& accelerator : m_accelerators) {
        // The modifiers must match exactly: an entry for Ctrl+S does not answer Ctrl+Shift+S. The
        // first match in the table wins.
        if (accelerator.vk == vk && accelerator.modifiers == modifiers) return accelerator.id;
    }
    return 0;
}

const CMenuBar::Accelerator* CMenuBar::AcceleratorOf(UINT id) const {
    for (const Accelerator& accelerator : m_accelerators) {
        if (accelerator.id == id) return &accelerator;
    }
    return nullptr;
}
