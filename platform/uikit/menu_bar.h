// platform/uikit/menu_bar.h
#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/types.h"
#include "platform/uikit/export.h"

// Commands of the standard File and Edit items.
constexpr UINT ID_FILE_OPEN = 0xE101;
constexpr UINT ID_FILE_SAVE = 0xE103;
constexpr UINT ID_FILE_PRINT = 0xE107;
constexpr UINT ID_EDIT_COPY = 0xE122;
constexpr UINT ID_EDIT_CUT = 0xE123;
constexpr UINT ID_EDIT_PASTE = 0xE125;

namespace platform::uikit {

// Modifier keys of an accelerator and of a key press.
constexpr UINT kModControl = 0x1;
constexpr UINT kModShift = 0x2;
constexpr UINT kModAlt = 0x4;

// One item of a menu: a command (id), a popup of items (id 0) or a separator.
struct MenuItem {
    MenuItem() = default;
    MenuItem(UINT id_, std::string text_) : id(id_), text(std::move(text_)) {}
    MenuItem(std::string text_, std::vector<MenuItem> items_) : text(std::move(text_)), items(std::move(items_)) {}
    static MenuItem separator() {
        MenuItem item;
        item.isSeparator = true;
        return item;
    }
    UINT id = 0;
    std::string text;  // CP932; "&" marks the mnemonic
    std::vector<MenuItem> items;
    bool isSeparator = false;
};

// A key that runs a command: a virtual-key code ('A'..'Z', '0'..'9', VK_F1 ...)
// with the modifiers held.
struct Accelerator {
    UINT vk = 0;
    UINT modifiers = 0;
    UINT id = 0;
};

// The text of an accelerator's keys, "Ctrl+S" (a menu shows it beside the item).
UIKIT_API std::string accelerator_text(const Accelerator& accelerator);

}  // namespace platform::uikit

// The menu bar of a dialog and its accelerator table: the popups in order,
// the enabled and checked state of each command, and the command a key runs.
class UIKIT_API CMenuBar {
public:
    using MenuItem = platform::uikit::MenuItem;
    using Accelerator = platform::uikit::Accelerator;

    void AddPopup(MenuItem popup) { m_menus.push_back(std::move(popup)); Changed(); }
    const std::vector<MenuItem>& Popups() const { return m_menus; }
    bool IsEmpty() const { return m_menus.empty(); }
    // The command item with this id (nullptr: none).
    const MenuItem* Find(UINT id) const;
    // The index of the popup that holds the command, -1 for none.
    int PopupOf(UINT id) const;

    void EnableItem(UINT id, bool enable);
    bool IsItemEnabled(UINT id) const;  // false for an id the menu does not hold
    void CheckItem(UINT id, bool check);
    bool IsItemChecked(UINT id) const;

    void SetAccelerators(std::vector<Accelerator> table) { m_accelerators = std::move(table); Changed(); }
    const std::vector<Accelerator>& Accelerators() const { return m_accelerators; }
    // The command of the key, 0 when the table has none for it.
    UINT Accelerate(UINT vk, UINT modifiers) const;
    // The first accelerator of a command (nullptr: none).
    const Accelerator* AcceleratorOf(UINT id) const;

    void SetListener(std::function<void()> listener) { m_listener = std::move(listener); }

private:
    void Changed() const {
        if (m_listener) m_listener();
    }

    std::vector<MenuItem> m_menus;
    std::vector<UINT> m_disabled;
    std::vector<UINT> m_checked;
    std::vector<Accelerator> m_accelerators;
    std::function<void()> m_listener;
};
