// platform/uikit/tree_model.cpp
#include "platform/uikit/tree_model.h"

#include <algorithm>
#include <atomic>

namespace {
// Stores a tree as a map from handle to item, where an item holds its parent's handle and its
// children's handles in order, and m_roots lists the top level. Callers may name the top level as
// nullptr or TVI_ROOT, but inside it is always nullptr, so the insert and child queries convert it
// before calling Siblings. Lookups go through Find, so an unknown or deleted handle yields FALSE,
// nullptr or an empty value. A handle in any child list has a map entry, and several methods
// dereference Find or Siblings unchecked on the strength of that.
bool is_root_place(HTREEITEM parent) { return parent == nullptr || parent == TVI_ROOT; }

// Handles are counter values, not addresses, and must never be dereferenced. Counting starts at 1
// so that none equals nullptr. All trees share the counter, so a deleted item's handle is not
// given out again and one tree's handle is unknown to another.
HTREEITEM new_handle() {
    static std::atomic<std::uintptr_t> next{1};
    return reinterpret_cast<HTREEITEM>(next.fetch_add(1));
}
}  // namespace

// Returns nullptr for an unknown handle. The pointer is dead once the item is erased.
CTreeModel::Item* CTreeModel::Find(HTREEITEM item) {
    auto it = m_items.find(item);
    return it != m_items.end() ? &it->second : nullptr;
}

const CTreeModel::Item* CTreeModel::Find(HTREEITEM item) const {
    auto it = m_items.find(item);
    return it != m_items.end() ? &it->second : nullptr;
}

// Gives the child list of a parent, with nullptr meaning the top level. TVI_ROOT is not converted
// here: it would be looked up as an item and not found.
std::vector<HTREEITEM>* CTreeModel::Siblings(HTREEITEM parent) {
    if (parent == nullptr) return &m_roots;
    Item* found = Find(parent);
    return found != nullptr ? &found->children : nullptr;
}

const std::vector<HTREEITEM>* CTreeModel::Siblings(HTREEITEM parent) const {
    if (parent == nullptr) return &m_roots;
    const Item* found = Find(parent);
    return found != nullptr ? &found->children : nullptr;
}

// Starting with B, inserting A with TVI_FIRST gives A, B, and inserting C after A gives A, C, B.
// An "after" of nullptr appends, like TVI_LAST. Both refusals come before anything is changed, so
// a failed insert leaves the tree as it was.
HTREEITEM CTreeModel::InsertItem(const char* text, int image, int selectedImage, HTREEITEM parent,
                                 HTREEITEM after) {
    const HTREEITEM owner = is_root_place(parent) ? nullptr : parent;
    std::vector<HTREEITEM>* siblings = Siblings(owner);
    if (siblings == nullptr) return nullptr;
    auto place = siblings->end();
    if (after == TVI_FIRST) {
        place = siblings->begin();
    } else if (after != TVI_LAST && after != nullptr) {
        auto at = std::find(siblings->begin(), siblings->end(), after);
        if (at == siblings->end()) return nullptr;  // not a sibling: no place to insert
        place = at + 1;
    }
    const HTREEITEM handle = new_handle();
    siblings->insert(place, handle);
    Item& item = m_items[handle];
    item.parent = owner;
    item.text = CString(text != nullptr ? text : "");
    item.image = image;
    item.selectedImage = selectedImage;
    Changed();
    return handle;
}

// Removes an item and everything below it from the map, children first. It neither unlinks the
// item from its parent's list nor calls Changed; DeleteItem does both, so a whole subtree gives
// one notification.
void CTreeModel::Erase(HTREEITEM item) {
    const Item* found = Find(item);
    if (found == nullptr) return;
    for (HTREEITEM child : std::vector<HTREEITEM>(found->children)) Erase(child);
    // Checked for every item of the subtree, so deleting a parent also clears a selection on its
    // child.
    if (m_selected == item) m_selected = nullptr;
    if (m_visible == item) m_visible = nullptr;
    m_items.erase(item);
}

BOOL CTreeModel::DeleteItem(HTREEITEM item) {
    if (item == TVI_ROOT) return DeleteAllItems();
    const Item* found = Find(item);
    if (found == nullptr) return FALSE;
    // The parent is nullptr or a living item, because deleting a parent takes its children along,
    // so Siblings cannot fail here.
    std::vector<HTREEITEM>& siblings = *Siblings(found->parent);
    // Unlinking comes before Erase, which destroys the item that found points to.
    siblings.erase(std::find(siblings.begin(), siblings.end(), item));
    Erase(item);
    Changed();
    return TRUE;
}

BOOL CTreeModel::DeleteAllItems() {
    // The handle counter is not reset, so old handles stay unknown to items added later.
    m_items.clear();
    m_roots.clear();
    m_selected = nullptr;
    m_visible = nullptr;
    Changed();
    return TRUE;
}

HTREEITEM CTreeModel::GetRootItem() const { return m_roots.empty() ? nullptr : m_roots.front(); }

HTREEITEM CTreeModel::GetChildItem(HTREEITEM item) const {
    const std::vector<HTREEITEM>* children = Siblings(is_root_place(item) ? nullptr : item);
    return children != nullptr && !children->empty() ? children->front() : nullptr;
}

HTREEITEM CTreeModel::GetNextSiblingItem(HTREEITEM item) const {
    const Item* found = Find(item);
    if (found == nullptr) return nullptr;
    const std::vector<HTREEITEM>& siblings = *Siblings(found->parent);
    auto at = std::find(siblings.begin(), siblings.end(), item);
    // The item is in its parent's list, so the search succeeds and at + 1 is at most the end.
    return at + 1 != siblings.end() ? *(at + 1) : nullptr;
}

HTREEITEM CTreeModel::GetPrevSiblingItem(HTREEITEM item) const {
    const Item* found = Find(item);
    if (found == nullptr) return nullptr;
    const std::vector<HTREEITEM>& siblings = *Siblings(found->parent);
    auto at = std::find(siblings.begin(), siblings.end(), item);
    return at != siblings.begin() ? *(at - 1) : nullptr;
}

HTREEITEM CTreeModel::GetParentItem(HTREEITEM item) const {
    const Item* found = Find(item);
    // nullptr means either a top-level item or an unknown handle; the caller cannot tell which.
    return found != nullptr ? found->parent : nullptr;
}

BOOL CTreeModel::ItemHasChildren(HTREEITEM item) const {
    const Item* found = Find(item);
    return found != nullptr && !found->children.empty() ? TRUE : FALSE;
}

// Returns a copy, so a caller can insert or delete items while walking it.
std::vector<HTREEITEM> CTreeModel::Children(HTREEITEM item) const {
    const std::vector<HTREEITEM>* children = Siblings(is_root_place(item) ? nullptr : item);
    return children != nullptr ? *children : std::vector<HTREEITEM>{};
}

// Looks at direct children only. Among equal texts the first in order wins.
HTREEITEM CTreeModel::FindChild(HTREEITEM parent, const char* text) const {
    for (HTREEITEM child : Children(parent)) {
        if (Find(child)->text == text) return child;
    }
    return nullptr;
}

BOOL CTreeModel::SetItemText(HTREEITEM item, const char* text) {
    Item* found = Find(item);
    if (found == nullptr) return FALSE;
    found->text = CString(text != nullptr ? text : "");
    Changed();
    return TRUE;
}

CString CTreeModel::GetItemText(HTREEITEM item) const {
    const Item* found = Find(item);
    return found != nullptr ? found->text : CString();
}

BOOL CTreeModel::SetItemImage(HTREEITEM item, int image, int selectedImage) {
    Item* found = Find(item);
    if (found == nullptr) return FALSE;
    found->image = image;
    found->selectedImage = selectedImage;
    Changed();
    return TRUE;
}

// On failure both output arguments keep their old values.
BOOL CTreeModel::GetItemImage(HTREEITEM item, int& image, int& selectedImage) const {
    const Item* found = Find(item);
    if (found == nullptr) return FALSE;
    image = found->image;
    selectedImage = found->selectedImage;
    return TRUE;
}

// Changes this item alone; ticking children or parents to match is the caller's job. Any nonzero
// value counts as checked.
BOOL CTreeModel::SetCheck(HTREEITEM item, BOOL checked) {
    Item* found = Find(item);
    if (found == nullptr) return FALSE;
    found->checked = checked != FALSE;
    Changed();
    return TRUE;
}

BOOL CTreeModel::GetCheck(HTREEITEM item) const {
    const Item* found = Find(item);
    return found != nullptr && found->checked ? TRUE : FALSE;
}

BOOL CTreeModel::SetItemData(HTREEITEM item, DWORD data) {
    Item* found = Find(item);
    if (found == nullptr) return FALSE;
    // Unlike the other setters, this one does not call Changed.
    found->data = data;
    return TRUE;
}

DWORD CTreeModel::GetItemData(HTREEITEM item) const {
    const Item* found = Find(item);
    return found != nullptr ? found->data : 0;
}

BOOL CTreeModel::Expand(HTREEITEM item, UINT code) {
    Item* found = Find(item);
    if (found == nullptr) return FALSE;
    switch (code) {
    case TVE_COLLAPSE: found->expanded = false; break;
    case TVE_EXPAND: found->expanded = true; break;
    case TVE_TOGGLE: found->expanded = !found->expanded; break;
    // An unknown code leaves before Changed, so it has no effect at all.
    default: return FALSE;
    }
    Changed();
    return TRUE;
}

bool CTreeModel::IsExpanded(HTREEITEM item) const {
    const Item* found = Find(item);
    return found != nullptr && found->expanded;
}

BOOL CTreeModel::SelectItem(HTREEITEM item) {
    // nullptr is allowed and clears the selection. TVI_ROOT is refused, as it has no map entry.
    if (item != nullptr && Find(item) == nullptr) return FALSE;
    m_selected = item;
    Changed();
    return TRUE;
}

BOOL CTreeModel::EnsureVisible(HTREEITEM item) {
    if (Find(item) == nullptr) return FALSE;
    // Opens the ancestors up to the top level but not the item itself: for A2 under A, only A is
    // expanded.
    for (HTREEITEM up = GetParentItem(item); up != nullptr; up = GetParentItem(up)) Find(up)->expanded = true;
    m_visible = item;
    Changed();
    return TRUE;
}
