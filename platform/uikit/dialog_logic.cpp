// platform/uikit/dialog_logic.cpp
#include "platform/uikit/dialog_logic.h"

#include <algorithm>

#include "platform/number_text.h"
#include "platform/uikit/edit_ex.h"
#include "platform/uikit/modal.h"

using platform::uikit::Control;
using platform::uikit::Kind;

namespace platform::uikit {
// Runs a dialog as plain state: controls are built from declared specs, user input changes them,
// and virtual handlers react. Input methods first check that the dialog is open and not ended,
// then usually move the focus, which may run handlers that disable controls or end the dialog, so
// state is checked again before acting. Commands from clicks, keys, menus and posted messages meet
// in OnCommand, which leads to OnOK, OnCancel, OnEditCommand or OnClicked. Create must come before
// input, and EndDialog only marks the end and tells the observer, while Destroy removes the
// window. Dialogs in panes form a tree that shares one focus.
DialogObserver::~DialogObserver() = default;
}  // namespace platform::uikit

CDialogLogic::CDialogLogic(UINT nIDTemplate, CDialogLogic* pParentWnd)
    : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {}

// Unlinks this dialog in both directions, so neither the pane parent nor the children keep a
// pointer to it. The window is destroyed directly and OnDestroy does not run, since a virtual call
// from here could not reach a derived override.
CDialogLogic::~CDialogLogic() {
    if (m_pPaneParent != nullptr) {
        auto& siblings = m_pPaneParent->m_children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
        for (UINT id : m_pPaneParent->m_controls.Ids()) {
            if (auto* pane = m_pPaneParent->m_controls.Find(id); pane->child == this) pane->child = nullptr;
        }
    }
    for (CDialogLogic* child : m_children) child->m_pPaneParent = nullptr;
    if (m_hWnd != nullptr) {
        ::DestroyWindow(m_hWnd);
    }
}

void CDialogLogic::AddControls(std::initializer_list<ControlSpec> specs) {
    m_specs.insert(m_specs.end(), specs.begin(), specs.end());
}

// Returns -1 when no modal runner is installed; otherwise the result is whatever the runner
// returns.
INT_PTR CDialogLogic::DoModal() {
    platform::uikit::ModalRunner* runner = platform::uikit::modal_runner();
    return runner != nullptr ? runner->run(*this) : -1;
}

// Can be called again after Destroy: the specs are kept, while control state, child links, result
// and focus start afresh. The caption and the minimise box setting survive from before.
BOOL CDialogLogic::Create() {
    if (m_hWnd != nullptr) return FALSE;
    m_controls.Reset(m_specs);
    // The observer is looked up at each change, so one set or replaced after Create still hears
    // the controls.
    m_controls.SetListener([this](UINT id) {
        if (m_pObserver != nullptr) m_pObserver->control_changed(id);
    });
    m_bEnded = false;
    m_bEnabled = true;
    m_bCloseBox = true;
    // Panes come back with the controls; the dialog's OnInitDialog attaches its children again.
    for (CDialogLogic* child : m_children) child->m_pPaneParent = nullptr;
    m_children.clear();
    m_nResult = -1;
    m_nFocus = 0;
    // The handle must be stored before OnInitDialog runs, because Live() tests it and MoveFocus
    // would otherwise refuse a focus set by that handler.
    m_hWnd = platform::window::create_window(
        [this](UINT message, WPARAM wParam, LPARAM lParam) {
            return WindowProc(message, wParam, lParam);
        },
        m_strCaption.view());
    // The default focus is given only when OnInitDialog returned TRUE, set no focus itself and did
    // not end the dialog.
    if (OnInitDialog() && m_nFocus == 0 && !m_bEnded) {
        // The first control that takes the focus gets it, as on screen.
        if (const UINT first = NextFocus(0, false); first != 0) GotoDlgCtrl(first);
    }
    return TRUE;
}

void CDialogLogic::Destroy() {
    if (m_hWnd == nullptr) return;
    // OnDestroy runs while the window handle is still set, so IsOpen() is still true inside the
    // handler.
    OnDestroy();
    ::DestroyWindow(m_hWnd);
    m_hWnd = nullptr;
}

// The first result wins: after EndDialog(IDOK), a later EndDialog(IDCANCEL) does nothing. The flag
// is set before the observer is told, so Live() is already false if the observer calls back. The
// window stays until Destroy.
void CDialogLogic::EndDialog(INT_PTR nResult) {
    if (m_bEnded) return;
    m_bEnded = true;
    m_nResult = nResult;
    NotifyEnded();
}

void CDialogLogic::NotifyEnded() {
    if (m_pObserver != nullptr) m_pObserver->dialog_ended(m_nResult);
}

// Keeps three links in step: the pane's child, the child's parent and the m_children list. The old
// child is unlinked first, so setting the same child again leaves one list entry and not two. The
// pointers are borrowed; replacing a child does not delete it.
BOOL CDialogLogic::SetChildDialog(UINT paneId, CDialogLogic* child) {
    Control* pane = m_controls.Find(paneId);
    if (pane == nullptr || pane->spec.kind != Kind::Pane || child == this) return FALSE;
    if (pane->child != nullptr) {
        pane->child->m_pPaneParent = nullptr;
        m_children.erase(std::remove(m_children.begin(), m_children.end(), pane->child),
                         m_children.end());
    }
    pane->child = child;
    if (child != nullptr) {
        child->m_pPaneParent = this;
        m_children.push_back(child);
    }
    m_controls.Changed(paneId);
    return TRUE;
}

CDialogLogic* CDialogLogic::GetChildDialog(UINT paneId) const {
    const Control* pane = m_controls.Find(paneId);
    return pane != nullptr ? pane->child : nullptr;
}

void CDialogLogic::EnableCloseBox(BOOL enable) {
    m_bCloseBox = enable != FALSE;
    if (m_pObserver != nullptr) m_pObserver->window_changed();
}

void CDialogLogic::SetMinimizeBox(BOOL show) {
    m_bMinimizeBox = show != FALSE;
    if (m_pObserver != nullptr) m_pObserver->window_changed();
}

void CDialogLogic::SetWindowText(const CString& text) {
    m_strCaption = text;
    if (m_pObserver != nullptr) m_pObserver->window_changed();
}

void CDialogLogic::EnableWindow(BOOL enable) {
    m_bEnabled = enable != FALSE;
    if (m_pObserver != nullptr) m_pObserver->window_changed();
}

int CDialogLogic::GetDlgItemText(UINT id, CString& text) const {
    text = m_controls.GetText(id);
    return text.GetLength();
}

void CDialogLogic::SetDlgItemInt(UINT id, int value) {
    m_controls.SetText(id, platform::numtext::format("%d", value).c_str());
}

// Walks the controls in the order of Ids() and wraps round, testing `from` itself last, so it can
// return `from` when nothing else takes the focus.
UINT CDialogLogic::NextFocus(UINT from, bool backwards) const {
    const std::vector<UINT>& ids = m_controls.Ids();
    const int count = static_cast<int>(ids.size());
    // An unknown `from`, such as 0 for no focus, leaves start at -1, so the forward search begins
    // at index 0.
    int start = -1;
    for (int i = 0; i < count; ++i) {
        if (ids[static_cast<std::size_t>(i)] == from) start = i;
    }
    for (int k = 1; k <= count; ++k) {
        int i = backwards ? start - k : start + k;
        // The remainder of a negative number is not positive in C++, so count is added before the
        // second remainder. With 5 controls, going back from index 0 gives i = -1, then -1 + 5 =
        // 4, the last control.
        i = ((i % count) + count) % count;
        const UINT id = ids[static_cast<std::size_t>(i)];
        if (platform::uikit::takes_focus(*m_controls.Find(id))) return id;
    }
    return 0;
}

// Text is selected only if the focus really ended up on this edit; a refused move or a handler
// that sent the focus elsewhere leaves the selection alone. An edit that already had the focus is
// selected again.
void CDialogLogic::GotoDlgCtrl(UINT id) {
    MoveFocus(id);
    const Control* control = m_controls.Find(id);
    if (control != nullptr && control->spec.kind == Kind::Edit && m_nFocus == id) {
        m_controls.SetSel(id, 0, -1);
    }
}

// Order matters here: other dialogs of the pane family lose the focus first, then m_nFocus
// changes, then the handlers run. OnKillFocus therefore sees the new control in GetFocus(). A
// hidden or disabled control is refused before anything changes.
void CDialogLogic::MoveFocus(UINT id) {
    if (!Live() || id == m_nFocus) return;
    const Control* control = m_controls.Find(id);
    if (control == nullptr || !control->enabled || !control->visible) return;
    TakeFocusFromFamily();
    // A kill-focus handler in another dialog of the family may have ended this one.
    if (!Live()) return;
    const UINT old = m_nFocus;
    m_nFocus = id;
    if (m_pObserver != nullptr) m_pObserver->focus_changed(id);
    if (old != 0) OnKillFocus(old);
    // OnKillFocus may move the focus again. Going from 10 to 11, if OnKillFocus(10) sends the
    // focus back to 10, the nested call has already run OnSetFocus(10); m_nFocus is then 10, not
    // 11, and OnSetFocus(11) is skipped.
    if (Live() && m_nFocus == id) OnSetFocus(id);
}

// Climbs to the outermost dialog and works down from there, so siblings and their children are
// reached as well as parents.
void CDialogLogic::TakeFocusFromFamily() {
    CDialogLogic* root = this;
    while (root->m_pPaneParent != nullptr) root = root->m_pPaneParent;
    root->KillFocusExcept(this);
}

void CDialogLogic::KillFocusExcept(const CDialogLogic* keep) {
    if (this != keep) KillFocus();
    // Loops over a copy of the list, because a kill-focus handler may attach or detach children
    // during the walk.
    for (CDialogLogic* child : std::vector<CDialogLogic*>(m_children)) child->KillFocusExcept(keep);
}

void CDialogLogic::KillFocus() {
    if (!Live() || m_nFocus == 0) return;
    const UINT old = m_nFocus;
    // Cleared before the handler runs, so a nested KillFocus finds nothing to do and OnKillFocus
    // is not called twice for one loss.
    m_nFocus = 0;
    if (m_pObserver != nullptr) m_pObserver->focus_changed(0);
    OnKillFocus(old);
}

// The exchange object lives only for this call, so DoDataExchange must not keep the pointer. With
// the default empty DoDataExchange nothing can fail and the result is TRUE.
BOOL CDialogLogic::UpdateData(BOOL bSaveAndValidate) {
    CDataExchange dx(this, bSaveAndValidate);
    DoDataExchange(&dx);
    return dx.Failed() ? FALSE : TRUE;
}

// An override that wants its members loaded into the controls must call this or UpdateData(FALSE)
// itself.
BOOL CDialogLogic::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialogLogic::DoDataExchange(CDataExchange*) {}

// A failed check leaves the dialog open. An override that skips this version must call EndDialog
// itself to close.
void CDialogLogic::OnOK() {
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialogLogic::OnCancel() { EndDialog(IDCANCEL); }
void CDialogLogic::OnClicked(UINT) {}
void CDialogLogic::OnDoubleClicked(UINT) {}
void CDialogLogic::OnChange(UINT) {}
void CDialogLogic::OnKillFocus(UINT) {}
void CDialogLogic::OnSetFocus(UINT) {}
void CDialogLogic::OnSelChange(UINT) {}
BOOL CDialogLogic::OnSelChanging(UINT) { return TRUE; }
BOOL CDialogLogic::OnDeltaPos(UINT, int, int) { return TRUE; }
BOOL CDialogLogic::OnGridStartEdit(UINT, int, int) { return TRUE; }
BOOL CDialogLogic::OnGridEndEdit(UINT, int, int) { return TRUE; }
void CDialogLogic::OnGridSelChanged(UINT) {}
void CDialogLogic::OnTreeCheckClick(UINT id, HTREEITEM item) {
    if (CTreeModel* tree = m_controls.Tree(id)) tree->SetCheck(item, !tree->GetCheck(item));
}
void CDialogLogic::OnTreeSelChanged(UINT, HTREEITEM, HTREEITEM) {}
// Cut and Copy are sent as the control characters that Ctrl+X (0x18) and Ctrl+C (0x03) type, so an
// attached editor handles them in OnChar as it does typed keys. Nothing happens unless an edit has
// the focus.
void CDialogLogic::OnEditCommand(UINT id) {
    const Control* focused = m_controls.Find(m_nFocus);
    if (focused == nullptr || focused->spec.kind != Kind::Edit) return;
    constexpr UINT kCtrlC = 0x03;
    constexpr UINT kCtrlX = 0x18;
    if (id == ID_EDIT_PASTE) {
        SendPaste(m_nFocus);
    } else {
        SendChar(m_nFocus, id == ID_EDIT_CUT ? kCtrlX : kCtrlC);
    }
}

BOOL CDialogLogic::PreTranslateMessage(MSG*) { return FALSE; }
void CDialogLogic::OnDestroy() {}

LRESULT CDialogLogic::WindowProc(UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_CLOSE:
        Close();
        return 0;
    case WM_COMMAND:
        // The command id is in the low 16 bits: a wParam of 0x00020001 gives 1, which is IDOK.
        if (Live()) OnCommand(static_cast<UINT>(wParam & 0xFFFF));
        return 0;
    default:
        return 0;
    }
}

void CDialogLogic::OnCommand(UINT id) {
    if (id == IDOK) {
        OnOK();
    } else if (id == IDCANCEL) {
        OnCancel();
    } else if (id == ID_EDIT_CUT || id == ID_EDIT_COPY || id == ID_EDIT_PASTE) {
        OnEditCommand(id);
    } else {
        OnClicked(id);
    }
}

// Check and radio states change before OnCommand, so OnClicked reads the new state. Controls other
// than buttons, check boxes and radios are ignored.
void CDialogLogic::ClickControl(UINT id) {
    if (!Live() || !m_bEnabled) return;
    Control* control = m_controls.Find(id);
    if (control == nullptr || !control->enabled || !control->visible) return;
    const Kind kind = control->spec.kind;
    if (kind != Kind::Button && kind != Kind::Check && kind != Kind::Radio) return;
    // A click takes the focus first, so a pending edit is checked before the
    // button acts; that check may disable the button or end the dialog.
    MoveFocus(id);
    control = m_controls.Find(id);
    if (!Live() || control == nullptr || !control->enabled || !control->visible) return;
    if (kind == Kind::Check) {
        // State 0 becomes 1 and 1 becomes 0; the third state, 2, also becomes 1, so a click never
        // produces it.
        m_controls.SetCheck(id, control->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
    } else if (kind == Kind::Radio) {
        for (UINT other : m_controls.RadioGroup(id)) {
            m_controls.SetCheck(other, other == id ? BST_CHECKED : BST_UNCHECKED);
        }
    }
    OnCommand(id);
}

void CDialogLogic::DoubleClickControl(UINT id) {
    if (!Live() || !m_bEnabled || !m_controls.IsEnabled(id)) return;
    MoveFocus(id);
    if (Live()) OnDoubleClicked(id);
}

// Shared path of typing, pasting and whole-text changes. The control is looked up again after the
// focus move and after the input, as handlers run in between and the earlier pointer may no longer
// hold.
void CDialogLogic::EditInput(UINT id, const std::function<void(Control&)>& input) {
    if (!Live() || !m_bEnabled) return;
    Control* control = m_controls.Find(id);
    const bool editable = control != nullptr &&
                          (control->spec.kind == Kind::Edit ||
                           (control->spec.kind == Kind::Combo &&
                            (control->spec.style & platform::uikit::kStyleEditable) != 0));
    if (!editable || !control->enabled || !control->visible) return;
    MoveFocus(id);
    control = m_controls.Find(id);
    if (!Live() || control == nullptr) return;
    const CString before = control->text;
    ++m_nInputDepth;
    input(*control);
    --m_nInputDepth;
    // Input may re-enter, as when a typed Ctrl+V pastes. The inner call returns here with the
    // depth still at 1, and the outer call reports once, comparing with the text from before the
    // typing.
    if (m_nInputDepth > 0) return;
    control = m_controls.Find(id);
    if (control == nullptr) return;
    // Views are told even when the text is the same, since the caret or selection may have moved;
    // OnChange runs only for a real change of text.
    m_controls.Changed(id);
    if (control->text != before) OnChange(id);
}

void CDialogLogic::SendChar(UINT id, UINT nChar) {
    EditInput(id, [&](Control& control) {
        if (control.editor != nullptr) {
            control.editor->OnChar(nChar);
        } else {
            platform::uikit::edit::default_char(*this, control, static_cast<unsigned char>(nChar));
        }
    });
}

void CDialogLogic::SendPaste(UINT id) {
    EditInput(id, [&](Control& control) {
        if (control.editor != nullptr) {
            control.editor->OnPaste();
        } else {
            platform::uikit::edit::default_paste(control);
        }
    });
}

void CDialogLogic::ChangeText(UINT id, const char* text) {
    EditInput(id, [&](Control& control) {
        if (control.readOnly) return;
        control.text = text;
        // The caret goes to the end with nothing selected, and a pending lead from earlier typing
        // is dropped because the text it belonged to is gone.
        control.selStart = control.selEnd = control.text.GetLength();
        control.pendingLead = -1;
    });
}

// Valid indexes run from 0 to the item count less one. A combo or list reports OnSelChange even
// when the same item is chosen again.
void CDialogLogic::ChooseItem(UINT id, int index) {
    if (!Live() || !m_bEnabled) return;
    const Control* control = m_controls.Find(id);
    if (control == nullptr || !control->enabled || !control->visible) return;
    if (index < 0 || index >= static_cast<int>(control->items.size())) return;
    const Kind kind = control->spec.kind;
    if (kind == Kind::Tab) {
        // Choosing the current tab asks nothing and changes nothing. A tab change does not move
        // the focus, so no kill-focus handler runs for it.
        if (index == control->curSel || !OnSelChanging(id) || !Live()) return;
        m_controls.SetCurSel(id, index);
        OnSelChange(id);
        return;
    }
    if (kind != Kind::Combo && kind != Kind::List) return;
    MoveFocus(id);
    if (!Live()) return;
    m_controls.SetCurSel(id, index);
    OnSelChange(id);
}

void CDialogLogic::SpinBy(UINT id, int delta) {
    if (!Live() || !m_bEnabled) return;
    const Control* control = m_controls.Find(id);
    if (control == nullptr || control->spec.kind != Kind::Spin || !control->enabled ||
        !control->visible) {
        return;
    }
    const int pos = control->pos;
    // The sum uses the position read before the handler: at 5 with delta -1, SetPos gets 4. A
    // handler that sets a position of its own must return FALSE, or this line replaces it.
    if (OnDeltaPos(id, pos, delta) && Live()) m_controls.SetPos(id, pos + delta);
}

void CDialogLogic::PressKey(UINT vk) {
    if (!Live() || !m_bEnabled) return;
    MSG msg{m_hWnd, WM_KEYDOWN, vk, 0};
    if (PreTranslateMessage(&msg) || !Live()) return;
    DefaultKey(vk);
}

void CDialogLogic::PressShortcut(UINT vk, UINT modifiers) {
    if (!Live() || !m_bEnabled) return;
    if (const UINT id = m_menu.Accelerate(vk, modifiers); id != 0) {
        // An accelerator of a menu item follows the item's state.
        if (m_menu.Find(id) == nullptr || m_menu.IsItemEnabled(id)) OnCommand(id);
        // A matched accelerator uses up the key even when its menu item is disabled, so the key
        // does not go on to PressKey.
        return;
    }
    if (modifiers == 0) PressKey(vk);
}

void CDialogLogic::OnInitMenuPopup(int) {}

bool CDialogLogic::MenuCommand(UINT id) {
    if (!Live() || !m_bEnabled) return false;
    const int popup = m_menu.PopupOf(id);
    // The popup's handler must run before the state is read, as it may enable or disable the very
    // item being chosen. It may also end the dialog, hence the second Live() check.
    if (popup >= 0) OnInitMenuPopup(popup);
    if (!Live() || !m_menu.IsItemEnabled(id)) return false;
    OnCommand(id);
    return true;
}

void CDialogLogic::DefaultKey(UINT vk) {
    const Control* focused = m_controls.Find(m_nFocus);
    switch (vk) {
    case VK_RETURN: {
        if (focused != nullptr && focused->spec.kind == Kind::Button) {
            ClickControl(m_nFocus);
            return;
        }
        if (focused != nullptr && focused->spec.kind == Kind::Edit &&
            (focused->spec.style & platform::uikit::kStyleMultiLine) != 0) {
            SendChar(m_nFocus, '\r');
            return;
        }
        // IDOK stands in when no control has the default style; with several, the last one in
        // Ids() wins, as the loop does not stop.
        UINT defaultId = IDOK;
        for (UINT id : m_controls.Ids()) {
            if ((m_controls.Find(id)->spec.style & platform::uikit::kStyleDefault) != 0) defaultId = id;
        }
        // An existing default control goes through ClickControl, so it does nothing while disabled
        // or hidden and takes the focus first. Without such a control the command runs directly.
        if (m_controls.Has(defaultId)) {
            ClickControl(defaultId);
        } else {
            OnCommand(defaultId);
        }
        return;
    }
    case VK_ESCAPE:
        if (!m_controls.Has(IDCANCEL) || m_controls.IsEnabled(IDCANCEL)) OnCommand(IDCANCEL);
        return;
    case VK_SPACE:
        if (focused != nullptr && focused->tree != nullptr && focused->tree->HasCheckBoxes()) {
            if (HTREEITEM item = focused->tree->GetSelectedItem()) ClickTreeCheck(m_nFocus, item);
        }
        return;
    case VK_TAB:
        if (const UINT next = NextFocus(m_nFocus, false); next != 0) GotoDlgCtrl(next);
        return;
    default:
        return;
    }
}

bool CDialogLogic::StartCellEdit(UINT id, int row, int column) {
    if (!Live() || !m_bEnabled || !m_controls.IsEnabled(id)) return false;
    CGridModel* grid = m_controls.Grid(id);
    if (grid == nullptr || !grid->IsCellEditable(row, column)) return false;
    MoveFocus(id);
    // The focus cell is set before OnGridStartEdit, so the handler sees the cell about to be
    // edited.
    grid->SetFocusCell(row, column);
    return Live() && OnGridStartEdit(id, row, column) != FALSE;
}

bool CDialogLogic::EndCellEdit(UINT id, int row, int column, const char* text) {
    if (!Live()) return false;
    CGridModel* grid = m_controls.Grid(id);
    if (grid == nullptr || !grid->IsCellEditable(row, column)) return false;
    // The old text is saved first because the handler must find the new text in the cell; on
    // refusal it is written back to the grid, looked up again after the handler.
    const CString old = grid->GetItemText(row, column);
    grid->SetItemText(row, column, text);
    if (OnGridEndEdit(id, row, column)) return true;
    if (CGridModel* still = m_controls.Grid(id)) still->SetItemText(row, column, old);
    return false;
}

void CDialogLogic::SelectCell(UINT id, int row, int column) {
    if (!Live() || !m_bEnabled || !m_controls.IsEnabled(id)) return;
    CGridModel* grid = m_controls.Grid(id);
    if (grid == nullptr || !grid->IsValid(row, column)) return;
    MoveFocus(id);
    grid->SetFocusCell(row, column);
    if (Live()) OnGridSelChanged(id);
}

// The returned pointer is owned by the control, so look it up again after any handler that could
// change the controls.
CTreeModel* CDialogLogic::UsableTree(UINT id, HTREEITEM item) {
    if (!Live() || !m_bEnabled) return nullptr;
    const Control* control = m_controls.Find(id);
    if (control == nullptr || !control->enabled || !control->visible || control->tree == nullptr) {
        return nullptr;
    }
    return control->tree->IsItem(item) ? control->tree.get() : nullptr;
}

bool CDialogLogic::ClickTreeCheck(UINT id, HTREEITEM item) {
    CTreeModel* tree = UsableTree(id, item);
    if (tree == nullptr || !tree->HasCheckBoxes()) return false;
    MoveFocus(id);
    if (Live()) OnTreeCheckClick(id, item);
    return true;
}

bool CDialogLogic::SelectTreeItem(UINT id, HTREEITEM item) {
    CTreeModel* tree = UsableTree(id, item);
    if (tree == nullptr) return false;
    MoveFocus(id);
    tree = UsableTree(id, item);  // a focus handler may have changed the tree
    if (tree == nullptr) return false;
    const HTREEITEM previous = tree->GetSelectedItem();
    // Selecting the current item counts as success but does not call OnTreeSelChanged.
    if (previous == item) return true;
    tree->SelectItem(item);
    OnTreeSelChanged(id, previous, item);
    return true;
}

// Expanding or collapsing leaves focus and selection requests alone and calls no handler here; an
// item without children is refused.
bool CDialogLogic::ExpandTreeItem(UINT id, HTREEITEM item, bool expand) {
    CTreeModel* tree = UsableTree(id, item);
    if (tree == nullptr || !tree->ItemHasChildren(item)) return false;
    tree->Expand(item, expand ? TVE_EXPAND : TVE_COLLAPSE);
    return true;
}

void CDialogLogic::Close() {
    if (!Live()) return;
    // The close box acts as Cancel, and does nothing while it or Cancel is disabled.
    if (!m_bCloseBox || (m_controls.Has(IDCANCEL) && !m_controls.IsEnabled(IDCANCEL))) return;
    // Goes through OnCommand, so an OnCancel override also decides what the close box does, and a
    // dialog with no Cancel control can still be closed.
    OnCommand(IDCANCEL);
}
