// platform/uikit/control_state.cpp
#include "platform/uikit/control_state.h"

#include <algorithm>

#include "platform/mbcs.h"

namespace platform::uikit {

// Static and container kinds are refused whatever their flags. The others need to be enabled and
// visible now, so the answer changes with Enable and Show, while kStyleNoTabStop is fixed by the
// declaration.
bool takes_focus(const Control& control) {
    switch (control.spec.kind) {
    case Kind::Label:
    case Kind::Group:
    case Kind::Progress:
    case Kind::Pane:
        return false;
    default:
        return control.enabled && control.visible && (control.spec.style & kStyleNoTabStop) == 0;
    }
}

}  // namespace platform::uikit

using platform::uikit::Kind;

// Replaces all controls, so pointers obtained earlier from Find, Grid or Tree are dangling
// afterwards. The listener and the count of unknown ids carry over, and Reset itself does not call
// Changed.
void CControlState::Reset(const std::vector<ControlSpec>& specs) {
    m_controls.clear();
    m_order.clear();
    for (const ControlSpec& spec : specs) {
        auto control = std::make_unique<Control>();
        control->spec = spec;
        control->text = CString(spec.text);
        control->enabled = (spec.style & platform::uikit::kStyleDisabled) == 0;
        control->visible = (spec.style & platform::uikit::kStyleHidden) == 0;
        control->readOnly = (spec.style & platform::uikit::kStyleReadOnly) != 0;
        if (spec.kind == Kind::Spin) {
            // Overrides the default upper bound of 100, which is meant for progress bars; until
            // SetRange is called, SetPos can only give 0.
            control->upper = 0;  // an up-down control starts with an empty range
        }
        if (spec.kind == Kind::Grid) {
            control->grid = std::make_unique<CGridModel>();
            // The id is copied because the callback outlives the loop's reference to spec. It also
            // holds this, so the state object has to stay at its address as long as the model
            // lives.
            const UINT id = spec.id;
            control->grid->SetListener([this, id] { Changed(id); });
        }
        if (spec.kind == Kind::Tree) {
            control->tree = std::make_unique<CTreeModel>();
            control->tree->SetCheckBoxes((spec.style & platform::uikit::kStyleCheckBoxes) != 0);
            const UINT id = spec.id;
            control->tree->SetListener([this, id] { Changed(id); });
        }
        // Must run before the assignment below, which creates the entry. An id declared twice
        // keeps its first place in the order and appears there once, but takes the state of its
        // last declaration.
        if (m_controls.count(spec.id) == 0) {
            m_order.push_back(spec.id);
        }
        m_controls[spec.id] = std::move(control);
    }
}

// A missing id gives nullptr and is not counted, which makes this the lookup for callers that are
// only asking, such as Has.
CControlState::Control* CControlState::Find(UINT id) {
    auto it = m_controls.find(id);
    return it != m_controls.end() ? it->second.get() : nullptr;
}

const CControlState::Control* CControlState::Find(UINT id) const {
    auto it = m_controls.find(id);
    return it != m_controls.end() ? it->second.get() : nullptr;
}

// Const, yet hands out a changeable control, because a const unique_ptr does not make its target
// const. Getters go through it as well as setters, so that a read of an undeclared id is counted
// too.
CControlState::Control* CControlState::Mutable(UINT id) const {
    auto it = m_controls.find(id);
    if (it == m_controls.end()) {
        ++m_nUnknown;
        return nullptr;
    }
    return it->second.get();
}

void CControlState::SetText(UINT id, const CString& text) {
    Control* c = Mutable(id);
    if (c == nullptr) return;
    c->text = text;
    if (c->spec.kind == Kind::Edit) {
        // Replacing an edit's text puts the caret at its start, as on screen.
        c->selStart = c->selEnd = 0;
        // Drops a half-typed double-byte character, so the next byte is not paired with a lead
        // byte from before the replacement.
        c->pendingLead = -1;
    }
    if (c->spec.kind == Kind::Combo) {
        const int found = FindStringExact(id, -1, text);
        // A combo without an edit field can only show one of its items, so the text is taken from
        // the match in the item's own spelling: setting "abc" where the list has "ABC" shows
        // "ABC". With no match both the selection and the text are cleared.
        if ((c->spec.style & platform::uikit::kStyleEditable) == 0) {
            c->curSel = found;
            c->text = found >= 0 ? c->items[static_cast<std::size_t>(found)] : CString();
        }
    }
    Changed(id);
}

CString CControlState::GetText(UINT id) const {
    const Control* c = Mutable(id);
    if (c == nullptr) return CString();
    return c->text;
}

void CControlState::Enable(UINT id, bool enable) {
    if (Control* c = Mutable(id)) {
        c->enabled = enable;
        Changed(id);
    }
}

bool CControlState::IsEnabled(UINT id) const {
    const Control* c = Mutable(id);
    return c != nullptr && c->enabled;
}

void CControlState::Show(UINT id, bool show) {
    if (Control* c = Mutable(id)) {
        c->visible = show;
        Changed(id);
    }
}

bool CControlState::IsVisible(UINT id) const {
    const Control* c = Mutable(id);
    return c != nullptr && c->visible;
}

void CControlState::SetReadOnly(UINT id, bool readOnly) {
    if (Control* c = Mutable(id)) {
        c->readOnly = readOnly;
        Changed(id);
    }
}

bool CControlState::IsReadOnly(UINT id) const {
    const Control* c = Mutable(id);
    return c != nullptr && c->readOnly;
}

void CControlState::SetCheck(UINT id, int check) {
    if (Control* c = Mutable(id)) {
        c->check = check;
        Changed(id);
    }
}

int CControlState::GetCheck(UINT id) const {
    const Control* c = Mutable(id);
    return c != nullptr ? c->check : BST_UNCHECKED;
}

// The range is over id values, while the walk follows the declaration, so gaps in the numbering
// are harmless. Every control in the range is notified, changed or not. A checkId outside the
// range, such as 0, clears them all.
void CControlState::CheckRadioButton(UINT firstId, UINT lastId, UINT checkId) {
    for (UINT id : m_order) {
        if (id >= firstId && id <= lastId) {
            Control* c = Find(id);
            c->check = id == checkId ? BST_CHECKED : BST_UNCHECKED;
            Changed(id);
        }
    }
}

UINT CControlState::GetCheckedRadioButton(UINT firstId, UINT lastId) const {
    for (UINT id : m_order) {
        if (id >= firstId && id <= lastId && Find(id)->check == BST_CHECKED) return id;
    }
    return 0;
}

// Collects radios in declaration order and starts afresh at each kStyleGroup until id turns up.
// With radios 10 (group), 11, 20 (group), 21, asking for 21 gathers 10 and 11, drops them at 20
// and returns 20, 21; asking for 11 stops at 20 and returns 10, 11.
std::vector<UINT> CControlState::RadioGroup(UINT id) const {
    std::vector<UINT> group;
    bool found = false;
    for (UINT other : m_order) {
        const Control* c = Find(other);
        if (c->spec.kind != Kind::Radio) {
            if (found) break;
            continue;
        }
        if ((c->spec.style & platform::uikit::kStyleGroup) != 0) {
            if (found) break;
            group.clear();
        }
        group.push_back(other);
        found = found || other == id;
    }
    // The id was no radio, so what has been gathered belongs to some other group.
    if (!found) group.clear();
    return group;
}

int CControlState::AddString(UINT id, const CString& text) {
    return InsertString(id, -1, text);
}

int CControlState::InsertString(UINT id, int index, const CString& text) {
    Control* c = Mutable(id);
    if (c == nullptr) return CB_ERR;
    const int count = static_cast<int>(c->items.size());
    // Any negative index appends; an index equal to the count does the same, and anything larger
    // is refused.
    if (index < 0) index = count;
    if (index > count) return CB_ERR;
    c->items.insert(c->items.begin() + index, text);
    // items and itemData are parallel lists: each insertion and removal has to touch both, or the
    // data would slide to the wrong item.
    c->itemData.insert(c->itemData.begin() + index, 0);
    // Keeps the same item selected after the shift: with item 2 selected, inserting at 1 makes it
    // 3. An empty selection of -1 is below any index here and stays.
    if (c->curSel >= index) ++c->curSel;
    Changed(id);
    return index;
}

int CControlState::DeleteString(UINT id, int index) {
    Control* c = Mutable(id);
    if (c == nullptr || index < 0 || index >= static_cast<int>(c->items.size())) return CB_ERR;
    c->items.erase(c->items.begin() + index);
    c->itemData.erase(c->itemData.begin() + index);
    // Removing the selected item leaves none selected; removing an earlier one moves the index
    // down, so 3 becomes 2 when item 1 goes.
    if (c->curSel == index) {
        c->curSel = -1;
    } else if (c->curSel > index) {
        --c->curSel;
    }
    Changed(id);
    return static_cast<int>(c->items.size());
}

void CControlState::ResetContent(UINT id) {
    if (Control* c = Mutable(id)) {
        c->items.clear();
        c->itemData.clear();
        c->curSel = -1;
        // A drop-down list's text is that of an item, so it goes with the items. An editable combo
        // keeps what was typed.
        if ((c->spec.style & platform::uikit::kStyleEditable) == 0 && c->spec.kind == Kind::Combo) {
            c->text.Empty();
        }
        Changed(id);
    }
}

int CControlState::GetCount(UINT id) const {
    const Control* c = Mutable(id);
    return c != nullptr ? static_cast<int>(c->items.size()) : CB_ERR;
}

CString CControlState::GetItemText(UINT id, int index) const {
    const Control* c = Mutable(id);
    if (c == nullptr || index < 0 || index >= static_cast<int>(c->items.size())) return CString();
    return c->items[static_cast<std::size_t>(index)];
}

int CControlState::SetItemData(UINT id, int index, DWORD data) {
    Control* c = Mutable(id);
    if (c == nullptr || index < 0 || index >= static_cast<int>(c->items.size())) return CB_ERR;
    c->itemData[static_cast<std::size_t>(index)] = data;
    return 0;
}

DWORD CControlState::GetItemData(UINT id, int index) const {
    const Control* c = Mutable(id);
    if (c == nullptr || index < 0 || index >= static_cast<int>(c->items.size())) {
        // As a DWORD this is 0xFFFFFFFF, so an item that stores that value cannot be told from a
        // failed lookup.
        return static_cast<DWORD>(CB_ERR);
    }
    return c->itemData[static_cast<std::size_t>(index)];
}

int CControlState::FindStringExact(UINT id, int start, const char* text) const {
    const Control* c = Find(id);
    if (c == nullptr) return CB_ERR;
    const int count = static_cast<int>(c->items.size());
    if (count == 0) return CB_ERR;
    // The search starts after `start` and wraps round, as the list controls do.
    for (int k = 1; k <= count; ++k) {
        // With three items a start of -1 tries 0, 1, 2, and a start of 1 tries 2, 0, 1: the start
        // item comes last, so it is found when nothing else matches.
        const int i = (start + k) % count;
        if (platform::mbcs::compare_no_case(c->items[static_cast<std::size_t>(i)].view(),
                                            text != nullptr ? text : "") == 0) {
            return i;
        }
    }
    return CB_ERR;
}

int CControlState::FindString(UINT id, int start, const char* prefix) const {
    const Control* c = Find(id);
    if (c == nullptr || c->items.empty()) return CB_ERR;
    const std::string_view wanted(prefix != nullptr ? prefix : "");
    const int count = static_cast<int>(c->items.size());
    for (int k = 1; k <= count; ++k) {
        // Every negative start is treated as -1, since a lower one would make the remainder, and
        // so the index, negative.
        const int i = ((start < 0 ? -1 : start) + k) % count;
        const std::string_view item = c->items[static_cast<std::size_t>(i)].view();
        // Compared whole characters at a time: a prefix never ends inside one.
        const std::string_view head = platform::mbcs::cut(item, wanted.size());
        // An item shorter than the prefix gives a shorter head. So does one where the prefix
        // length falls inside a double-byte character; the size test rejects both before the
        // comparison.
        if (head.size() == wanted.size() && platform::mbcs::compare_no_case(head, wanted) == 0) return i;
    }
    return CB_ERR;
}

// Passing -1 is a valid request to clear, but its result equals CB_ERR, so the return value alone
// does not tell it from a refused index.
int CControlState::SetCurSel(UINT id, int index) {
    Control* c = Mutable(id);
    if (c == nullptr) return CB_ERR;
    if (index < -1 || index >= static_cast<int>(c->items.size())) {
        c->curSel = -1;
        Changed(id);
        return CB_ERR;
    }
    c->curSel = index;
    // Only a combo mirrors the selected item in its text; a list box keeps the text it has.
    if (c->spec.kind == Kind::Combo) {
        c->text = index >= 0 ? c->items[static_cast<std::size_t>(index)] : CString();
    }
    Changed(id);
    return index;
}

int CControlState::GetCurSel(UINT id) const {
    const Control* c = Mutable(id);
    return c != nullptr ? c->curSel : CB_ERR;
}

void CControlState::SetSel(UINT id, int start, int end) {
    Control* c = Mutable(id);
    if (c == nullptr) return;
    const int length = c->text.GetLength();
    // -1 as the start removes the selection; -1 as the end means the end of the text.
    if (start < 0) {
        // Collapses to the caret, which is at the end: 2..5 becomes 5..5. The clamp covers a text
        // that has become shorter than the old position.
        c->selStart = c->selEnd = std::clamp(c->selEnd, 0, length);
    } else {
        // In a text of 10 bytes (0, -1) selects 0..10 and (8, 3) is turned round to 3..8, so
        // selStart never exceeds selEnd and neither passes the text.
        if (end < 0 || end > length) end = length;
        start = std::min(start, length);
        c->selStart = std::min(start, end);
        c->selEnd = std::max(start, end);
    }
    Changed(id);
}

void CControlState::GetSel(UINT id, int& start, int& end) const {
    const Control* c = Mutable(id);
    start = c != nullptr ? c->selStart : 0;
    end = c != nullptr ? c->selEnd : 0;
}

void CControlState::SetLimitText(UINT id, int bytes) {
    if (Control* c = Mutable(id)) {
        // Negative limits become 0, meaning none. The limit is only recorded here; text already
        // present is not cut.
        c->limit = std::max(bytes, 0);
        Changed(id);
    }
}

int CControlState::GetLimitText(UINT id) const {
    const Control* c = Mutable(id);
    return c != nullptr ? c->limit : 0;
}

void CControlState::SetRange(UINT id, int lower, int upper) {
    if (Control* c = Mutable(id)) {
        c->lower = lower;
        c->upper = upper;
        // A range may be given upside down, such as 100 to 0, and is stored that way. std::clamp
        // needs its bounds in order, hence min and max: position 150 becomes 100.
        c->pos = std::clamp(c->pos, std::min(lower, upper), std::max(lower, upper));
        Changed(id);
    }
}

void CControlState::GetRange(UINT id, int& lower, int& upper) const {
    const Control* c = Mutable(id);
    lower = c != nullptr ? c->lower : 0;
    upper = c != nullptr ? c->upper : 0;
}

// Returns the position from before the call, not the clamped new one; an unknown id gives 0, which
// is also a possible position.
int CControlState::SetPos(UINT id, int pos) {
    Control* c = Mutable(id);
    if (c == nullptr) return 0;
    const int previous = c->pos;
    c->pos = std::clamp(pos, std::min(c->lower, c->upper), std::max(c->lower, c->upper));
    Changed(id);
    return previous;
}

int CControlState::GetPos(UINT id) const {
    const Control* c = Mutable(id);
    return c != nullptr ? c->pos : 0;
}

void CControlState::SetTextColour(UINT id, COLORREF colour) {
    if (Control* c = Mutable(id)) {
        c->textColour = colour;
        Changed(id);
    }
}

void CControlState::SetBackColour(UINT id, COLORREF colour) {
    if (Control* c = Mutable(id)) {
        c->backColour = colour;
        Changed(id);
    }
}

COLORREF CControlState::GetTextColour(UINT id) const {
    const Control* c = Mutable(id);
    return c != nullptr ? c->textColour : CLR_DEFAULT;
}

COLORREF CControlState::GetBackColour(UINT id) const {
    const Control* c = Mutable(id);
    return c != nullptr ? c->backColour : CLR_DEFAULT;
}

// Changes made directly on the model reach the listener through the callback set in Reset. The
// control owns the model, so the pointer must not be deleted or kept past the next Reset.
CGridModel* CControlState::Grid(UINT id) {
    Control* c = Mutable(id);
    return c != nullptr ? c->grid.get() : nullptr;
}

const CGridModel* CControlState::Grid(UINT id) const {
    const Control* c = Mutable(id);
    return c != nullptr ? c->grid.get() : nullptr;
}

CTreeModel* CControlState::Tree(UINT id) {
    Control* c = Mutable(id);
    return c != nullptr ? c->tree.get() : nullptr;
}

const CTreeModel* CControlState::Tree(UINT id) const {
    const Control* c = Mutable(id);
    return c != nullptr ? c->tree.get() : nullptr;
}
