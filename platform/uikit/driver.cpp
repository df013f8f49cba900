// platform/uikit/driver.cpp
#include "platform/uikit/driver.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/codec.h"
#include "platform/uikit/clipboard.h"
#include "platform/window.h"

namespace platform::uikit {


// Carries out simulated user actions on a stack of dialogs that holds both the one given to open()
// and those passed to run(), which may nest. Most actions go through usable(), which finds the
// dialog declaring the control or records a refusal, then call that dialog and end in
// finish_action(), which pumps messages and settles an opened dialog that has ended. Settling
// destroys that dialog, so an action must not rely on its owner pointer after finish_action().
// Scripts called by run() use the same actions again, so the stack, the script queue and m_failure
// can change during a nested call.
Driver::Driver() : m_previous(set_modal_runner(this)) {}

// Destroys the dialog left from open() while this driver is still the modal runner, then hands
// that role back. Nested drivers must be destroyed in reverse order of creation, because each one
// restores the pointer it found.
Driver::~Driver() {
    if (m_opened != nullptr) m_opened->Destroy();
    set_modal_runner(m_previous);
}

std::vector<std::string> Driver::box_texts() const {
    std::vector<std::string> texts;
    for (const auto& box : boxes()) texts.push_back(platform::codec::to_utf8(box.text));
    return texts;
}

void Driver::on_modal(UINT templateId, Script script) {
    m_scripts.push_back({templateId, std::move(script)});
}

void Driver::pump() {
    // A delivered message may post another one, so passes repeat until one delivers nothing.
    while (platform::window::pump_pending() > 0) {
    }
}

// There is no timeout, so the caller must make sure that done() turns true. The thread sleeps only
// after a pass that found no message, which keeps a busy queue moving without delay.
void Driver::wait_until(const std::function<bool()>& done) {
    while (!done()) {
        if (platform::window::pump_pending() == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
}

// Returns -1 when Create() fails; the template id is logged even then, but nothing is pushed and
// no script is used up.
INT_PTR Driver::run(CDialogLogic& dialog) {
    m_modalLog.push_back(dialog.GetTemplateID());
    if (!dialog.Create()) return -1;
    m_stack.push_back(&dialog);
    // Messages posted during creation are delivered before the script starts. A dialog that ends
    // itself here leaves its script in the queue for a later run.
    pump();
    if (!dialog.IsEnded()) {
        // The earliest matching script wins, not the closest match: with scripts queued for 0 and
        // then 101, dialog 101 takes the one for 0 and leaves the other.
        auto it = std::find_if(m_scripts.begin(), m_scripts.end(), [&](const Pending& p) {
            return p.templateId == 0 || p.templateId == dialog.GetTemplateID();
        });
        if (it != m_scripts.end()) {
            // The script is moved out and its entry erased before the call, because it may call
            // on_modal() or run another modal dialog, and either changes m_scripts and can
            // invalidate the iterator.
            Script script = std::move(it->script);
            m_scripts.erase(it);
            script(*this);
        } else {
            ++m_nUnscripted;
        }
    }
    // Close() lets the dialog react in its own way first, and the pump delivers whatever that
    // posted before the dialog is tested again.
    if (!dialog.IsEnded()) {
        dialog.Close();
        pump();
    }
    if (!dialog.IsEnded()) dialog.EndDialog(IDCANCEL);  // nobody is left to close it
    // The entry is searched for instead of popped, because a script can call open() and leave
    // another dialog above this one.
    m_stack.erase(std::find(m_stack.begin(), m_stack.end(), &dialog));
    const INT_PTR result = dialog.GetResult();
    dialog.Destroy();
    return result;
}

bool Driver::open(CDialogLogic& dialog) {
    // Only one directly opened dialog is kept: an earlier one is destroyed and leaves the stack
    // without its result being recorded.
    if (m_opened != nullptr) {
        m_opened->Destroy();
        m_stack.erase(std::remove(m_stack.begin(), m_stack.end(), m_opened), m_stack.end());
    }
    // Resets what ended() and result() report, so that the values of the previous dialog don't
    // show through; -1 stands for no result yet.
    m_bEnded = false;
    m_nResult = -1;
    if (!dialog.Create()) return refuse("the dialog is open already");
    m_opened = &dialog;
    m_stack.push_back(&dialog);
    // A dialog that ends while its first messages are delivered is settled here, so open() can
    // return true with ended() already true.
    return finish_action();
}

CDialogLogic* Driver::modal_top() const {
    CDialogLogic* dialog = top();
    return dialog != nullptr && dialog != m_opened ? dialog : nullptr;
}

// A dialog run modally stays on the stack until its script returns, so that
// the script can ask whether its own dialog ended.
bool Driver::ended() const {
    if (const CDialogLogic* dialog = modal_top()) return dialog->IsEnded();
    // Once the directly opened dialog has ended it is off the stack, so the answer comes from what
    // settle_top() saved.
    return m_bEnded;
}

INT_PTR Driver::result() const {
    if (const CDialogLogic* dialog = modal_top()) return dialog->IsEnded() ? dialog->GetResult() : -1;
    return m_nResult;
}

CPropertySheetLogic* Driver::sheet() const { return dynamic_cast<CPropertySheetLogic*>(top()); }

namespace {

// The dialog of root's pane family that declares control id.
CDialogLogic* find_owner(CDialogLogic* root, UINT id) {
    if (root == nullptr) return nullptr;
    // A dialog is tested before its children, and these in order, depth first, so a parent's
    // control hides one with the same id in a pane.
    if (root->Controls().Has(id)) return root;
    for (CDialogLogic* child : root->GetChildDialogs()) {
        if (CDialogLogic* owner = find_owner(child, id)) return owner;
    }
    return nullptr;
}

}  // namespace

// The active page is searched before the whole sheet, so a page's control wins over a sheet's with
// the same id, and the wizard buttons are found by the second search.
CDialogLogic* Driver::owner_of(UINT id) const {
    CDialogLogic* owner = find_owner(target(), id);
    return owner != nullptr ? owner : find_owner(top(), id);
}

CDialogLogic* Driver::target() const {
    if (CPropertySheetLogic* s = sheet()) {
        if (CPropertyPageLogic* page = s->GetActivePage()) return page;
    }
    return top();
}

CControlState& Driver::controls(UINT id) const {
    if (CDialogLogic* owner = owner_of(id)) return owner->Controls();
    if (CDialogLogic* page = target()) return page->Controls();  // counts the unknown id
    // With no dialog open there is still a reference to return. This object is shared by all such
    // calls, so anything written to it stays.
    static CControlState none;
    return none;
}

std::string Driver::utf8(UINT id) const { return platform::codec::to_utf8(text(id).view()); }

bool Driver::refuse(std::string why) {
    m_failure = std::move(why);
    return false;
}

// The checks go from the dialog inwards to the control, and the first that fails gives the reason
// in failure().
CDialogLogic* Driver::usable(UINT id) {
    CDialogLogic* dialog = top();
    if (dialog == nullptr || dialog->IsEnded()) {
        refuse("no dialog is open");
        return nullptr;
    }
    if (!dialog->IsWindowEnabled()) {
        refuse("the dialog is disabled");
        return nullptr;
    }
    CDialogLogic* owner = owner_of(id);
    const CControlState::Control* control = owner != nullptr ? owner->Controls().Find(id) : nullptr;
    if (control == nullptr) {
        refuse("control " + std::to_string(id) + " is not there");
        return nullptr;
    }
    if (!control->visible) {
        refuse("control " + std::to_string(id) + " is hidden");
        return nullptr;
    }
    if (!control->enabled) {
        refuse("control " + std::to_string(id) + " is disabled");
        return nullptr;
    }
    // A control can be visible and enabled itself while a pane around it is closed or disabled, so
    // the owner and each of its pane parents are tested.
    for (CDialogLogic* pane = owner; pane != nullptr; pane = pane->GetPaneParent()) {
        if (!pane->IsOpen() || !pane->IsWindowEnabled()) {
            refuse("the dialog of control " + std::to_string(id) + " is not shown or disabled");
            return nullptr;
        }
    }
    return owner;
}

void Driver::settle_top() {
    // The dialog opened directly ends with its result; it is destroyed at once.
    if (m_opened != nullptr && m_opened->IsEnded()) {
        // The outcome is copied before Destroy(), and m_opened is cleared at the end so that
        // neither the destructor nor a later open() destroys the dialog again.
        m_bEnded = true;
        m_nResult = m_opened->GetResult();
        m_opened->Destroy();
        m_stack.erase(std::remove(m_stack.begin(), m_stack.end(), m_opened), m_stack.end());
        m_opened = nullptr;
    }
}

// Pumping comes first because a posted message may be what ends the dialog. The reason is cleared
// last, since an action refused inside a nested script may have left one although this action
// succeeded.
bool Driver::finish_action() {
    pump();
    settle_top();
    m_failure.clear();
    return true;
}

bool Driver::focus(UINT id) {
    CDialogLogic* owner = usable(id);
    if (owner == nullptr) return false;
    owner->MoveFocus(id);
    return finish_action();
}

bool Driver::click(UINT id) {
    CDialogLogic* owner = usable(id);
    if (owner == nullptr) return false;
    // A page's own buttons are clicked on the page; the sheet's on the sheet.
    owner->ClickControl(id);
    return finish_action();
}

bool Driver::double_click(UINT id) {
    CDialogLogic* owner = usable(id);
    if (owner == nullptr) return false;
    owner->DoubleClickControl(id);
    return finish_action();
}

bool Driver::type(UINT id, std::string_view cp932) {
    CDialogLogic* owner = usable(id);
    if (owner == nullptr) return false;
    for (std::size_t i = 0; i < cp932.size(); ++i) {
        const auto c = static_cast<unsigned char>(cp932[i]);
        if (c == '\n') {
            // A line break is sent as one '\r' in either form: "a\nb" and "a\r\nb" both send a,
            // '\r', b.
            if (i == 0 || cp932[i - 1] != '\r') owner->SendChar(id, '\r');
            continue;
        }
        owner->SendChar(id, c);
        // When this byte ended the dialog the remaining text is dropped, and type() still returns
        // true.
        if (owner->IsEnded()) break;
    }
    return finish_action();
}

bool Driver::set_text(UINT id, std::string_view cp932) {
    CDialogLogic* owner = usable(id);
    if (owner == nullptr) return false;
    const CControlState::Control* control = owner->Controls().Find(id);
    if (control->spec.kind == Kind::Combo) {
        owner->ChangeText(id, std::string(cp932).c_str());
        return finish_action();
    }
    if (control->spec.kind != Kind::Edit) return refuse("control " + std::to_string(id) + " is no edit");
    if (control->readOnly) return refuse("control " + std::to_string(id) + " is read-only");
    owner->MoveFocus(id);
    owner->SetEditSelection(id, 0, -1);
    // The first typed character replaces the selected text. An empty string would send nothing and
    // leave the old text, hence the separate Backspace below.
    if (!cp932.empty()) return type(id, cp932);
    owner->SendChar(id, VK_BACK);  // deletes the selected text
    return finish_action();
}

bool Driver::select_text(UINT id, int start, int end) {
    CDialogLogic* owner = usable(id);
    if (owner == nullptr) return false;
    owner->MoveFocus(id);
    owner->SetEditSelection(id, start, end);
    return finish_action();
}

bool Driver::paste(UINT id, std::string_view cp932) {
    CDialogLogic* owner = usable(id);
    if (owner == nullptr) return false;
    // The clipboard is written only once the control has proved usable, and it keeps the text
    // afterwards. The edit may still ignore the paste, as default_paste() does when read-only, and
    // the action returns true all the same.
    clipboard::set_text(cp932);
    owner->SendPaste(id);
    return finish_action();
}

bool Driver::check(UINT id, bool checked) {
    CDialogLogic* owner = usable(id);
    if (owner == nullptr) return false;
    // A click is sent only when the state differs. Any state but BST_CHECKED counts as unchecked,
    // so asking an indeterminate box for false does nothing.
    if ((owner->Controls().GetCheck(id) == BST_CHECKED) == checked) return finish_action();
    return click(id);
}

bool Driver::select(UINT id, int index) {
    CDialogLogic* owner = usable(id);
    if (owner == nullptr) return false;
    if (index < 0 || index >= owner->Controls().GetCount(id)) {
        return refuse("control " + std::to_string(id) + " has no item " + std::to_string(index));
    }
    owner->ChooseItem(id, index);
    return finish_action();
}

bool Driver::spin(UINT id, int delta) {
    CDialogLogic* owner = usable(id);
    if (owner == nullptr) return false;
    owner->SpinBy(id, delta);
    return finish_action();
}

bool Driver::key(UINT vk, UINT modifiers) {
    CDialogLogic* dialog = top();
    if (dialog == nullptr || dialog->IsEnded()) return refuse("no dialog is open");
    if (!dialog->IsWindowEnabled()) return refuse("the dialog is disabled");
    // The key goes to the top dialog, so to the sheet and not its page. Success means it was sent,
    // not that a shortcut matched.
    dialog->PressShortcut(vk, modifiers);
    return finish_action();
}

bool Driver::command(UINT id) {
    CDialogLogic* dialog = top();
    if (dialog == nullptr || dialog->IsEnded()) return refuse("no dialog is open");
    // Looking the item up first tells an unknown id from a disabled one, as MenuCommand()
    // returning false is reported as disabled.
    if (dialog->Menu().Find(id) == nullptr) return refuse("the menu has no item " + std::to_string(id));
    if (!dialog->MenuCommand(id)) return refuse("menu item " + std::to_string(id) + " is disabled");
    return finish_action();
}

bool Driver::edit_cell(UINT id, int row, int column, std::string_view cp932) {
    CDialogLogic* owner = usable(id);
    if (owner == nullptr) return false;
    if (!owner->StartCellEdit(id, row, column)) {
        // finish_action() clears the failure text, so it must run before refuse(); the other way
        // round the reason would be lost.
        finish_action();
        return refuse("the cell cannot be edited");
    }
    const bool accepted = owner->EndCellEdit(id, row, column, std::string(cp932).c_str());
    finish_action();
    return accepted ? true : refuse("the edit was refused");
}

bool Driver::select_cell(UINT id, int row, int column) {
    CDialogLogic* owner = usable(id);
    if (owner == nullptr) return false;
    owner->SelectCell(id, row, column);
    return finish_action();
}

HTREEITEM Driver::tree_item(UINT id, std::initializer_list<std::string_view> path) const {
    const CTreeModel* model = tree(id);
    if (model == nullptr) return nullptr;
    HTREEITEM item = TVI_ROOT;
    for (std::string_view text : path) {
        // Each step searches only below the item found before: {"A", "B"} finds A among the roots,
        // then B under A. The copy supplies the terminating zero that a string_view may lack.
        item = model->FindChild(item, std::string(text).c_str());
        if (item == nullptr) return nullptr;
    }
    // An empty path never leaves TVI_ROOT, which is no real item.
    return item == TVI_ROOT ? nullptr : item;
}

bool Driver::tree_check(UINT id, HTREEITEM item) {
    CDialogLogic* owner = usable(id);
    if (owner == nullptr) return false;
    if (!owner->ClickTreeCheck(id, item)) return refuse("no check box of a tree item to click");
    return finish_action();
}

bool Driver::tree_select(UINT id, HTREEITEM item) {
    CDialogLogic* owner = usable(id);
    if (owner == nullptr) return false;
    if (!owner->SelectTreeItem(id, item)) return refuse("not an item of the tree");
    return finish_action();
}

bool Driver::tree_expand(UINT id, HTREEITEM item, bool expand) {
    CDialogLogic* owner = usable(id);
    if (owner == nullptr) return false;
    if (!owner->ExpandTreeItem(id, item, expand)) return refuse("not a tree item with children");
    return finish_action();
}

bool Driver::close() {
    CDialogLogic* dialog = top();
    if (dialog == nullptr || dialog->IsEnded()) return refuse("no dialog is open");
    // The dialog may decline to close; true only means that it was asked, and ended() tells the
    // outcome.
    dialog->Close();
    return finish_action();
}

}  // namespace platform::uikit
