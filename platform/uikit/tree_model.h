// platform/uikit/tree_model.h
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "platform/string.h"
#include "platform/types.h"
#include "platform/uikit/export.h"

class CImageList;

// The handle of one tree item. Handles are unique in the process and never
// reused, so a handle kept after its item was deleted, or one of another
// tree, is refused rather than taken for another item.
struct TreeItemTag;
using HTREEITEM = TreeItemTag*;

// Places of InsertItem: the root level (parent), first and last (after).
inline HTREEITEM const TVI_ROOT = reinterpret_cast<HTREEITEM>(~std::uintptr_t{0});
inline HTREEITEM const TVI_FIRST = reinterpret_cast<HTREEITEM>(~std::uintptr_t{1});
inline HTREEITEM const TVI_LAST = reinterpret_cast<HTREEITEM>(~std::uintptr_t{2});

// Expand codes.
constexpr UINT TVE_COLLAPSE = 0x0001;
constexpr UINT TVE_EXPAND = 0x0002;
constexpr UINT TVE_TOGGLE = 0x0003;

// The model of a tree control: items with parent and children in order, and
// per item its text (CP932), normal and selected image index, check state,
// item data and whether it is expanded; plus the selected item, the item
// scrolled into view and the image list. Setters refuse (FALSE) a handle
// that is not an item of this tree.
class UIKIT_API CTreeModel {
public:
    HTREEITEM InsertItem(const char* text, int image = 0, int selectedImage = 0,
                         HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST);
    // Deletes the item with all its children.
    BOOL DeleteItem(HTREEITEM item);
    BOOL DeleteAllItems();
    bool IsItem(HTREEITEM item) const { return Find(item) != nullptr; }
    int GetCount() const { return static_cast<int>(m_items.size()); }

    // Navigation; nullptr where there is no such item.
    HTREEITEM GetRootItem() const;
    HTREEITEM GetChildItem(HTREEITEM item) const;
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const;
    HTREEITEM GetPrevSiblingItem(HTREEITEM item) const;
    HTREEITEM GetParentItem(HTREEITEM item) const;
    BOOL ItemHasChildren(HTREEITEM item) const;
    // The children of item (TVI_ROOT or nullptr: the roots), in order.
    std::vector<HTREEITEM> Children(HTREEITEM item) const;
    // The first child of parent (TVI_ROOT: a root) whose text is text.
    HTREEITEM FindChild(HTREEITEM parent, const char* text) const;

    BOOL SetItemText(HTREEITEM item, const char* text);
    CString GetItemText(HTREEITEM item) const;
    BOOL SetItemImage(HTREEITEM item, int image, int selectedImage);
    BOOL GetItemImage(HTREEITEM item, int& image, int& selectedImage) const;
    BOOL SetCheck(HTREEITEM item, BOOL checked = TRUE);
    BOOL GetCheck(HTREEITEM item) const;
    BOOL SetItemData(HTREEITEM item, DWORD data);
    DWORD GetItemData(HTREEITEM item) const;
    BOOL Expand(HTREEITEM item, UINT code);
    bool IsExpanded(HTREEITEM item) const;

    // The selected item (nullptr: none).
    BOOL SelectItem(HTREEITEM item);
    HTREEITEM GetSelectedItem() const { return m_selected; }
    // Scrolls item into view, expanding its ancestors.
    BOOL EnsureVisible(HTREEITEM item);
    HTREEITEM GetVisibleItem() const { return m_visible; }

    // Whether items show a check box (the control's check-box style).
    void SetCheckBoxes(bool show) { m_bCheckBoxes = show; Changed(); }
    bool HasCheckBoxes() const { return m_bCheckBoxes; }
    // The images drawn beside the items; the list is not owned.
    void SetImageList(const CImageList* images) { m_pImages = images; Changed(); }
    const CImageList* GetImageList() const { return m_pImages; }

    // Called after every change (the view redraws from the model).
    void SetListener(std::function<void()> listener) { m_listener = std::move(listener); }

private:
    struct Item {
        HTREEITEM parent = nullptr;  // nullptr for a root
        std::vector<HTREEITEM> children;
        CString text;
        int image = 0;
        int selectedImage = 0;
        bool checked = false;
        DWORD data = 0;
        bool expanded = false;
    };
    Item* Find(HTREEITEM item);
    const Item* Find(HTREEITEM item) const;
    std::vector<HTREEITEM>* Siblings(HTREEITEM parent);
    const std::vector<HTREEITEM>* Siblings(HTREEITEM parent) const;
    void Erase(HTREEITEM item);
    void Changed() const {
        if (m_listener) m_listener();
    }

    std::map<HTREEITEM, Item> m_items;
    std::vector<HTREEITEM> m_roots;
    HTREEITEM m_selected = nullptr;
    HTREEITEM m_visible = nullptr;
    bool m_bCheckBoxes = false;
    const CImageList* m_pImages = nullptr;
    std::function<void()> m_listener;
};
