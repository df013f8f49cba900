// platform/uikit/driver.h
#pragma once
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/message_box.h"
#include "platform/types.h"
#include "platform/uikit/dialog_logic.h"
#include "platform/uikit/export.h"
#include "platform/uikit/modal.h"
#include "platform/uikit/property_sheet.h"

namespace platform::uikit {

// Runs dialogs and wizard sheets without a screen, as a user would: it sets
// controls, presses buttons and keys, answers message boxes from a script and
// plays scripts for the modal dialogs the code under test opens. While it
// lives it is the modal runner and the message-box presenter.
//
// Every action works on the dialog on top of the driver's stack (for a sheet:
// the active page's controls, then the sheet's buttons; child dialogs shown
// in panes included) and refuses what a
// user could not do: a control that is not there, hidden or disabled, or a
// dialog that is disabled or has ended. A refused action returns false and
// says why in failure(). After every action the messages posted to this
// thread are delivered.
class UIKIT_API Driver final : public ModalRunner {
public:
    using Script = std::function<void(Driver&)>;

    Driver();
    ~Driver() override;
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    // Message boxes: answers taken in order, then the default button.
    void answer(int id) { m_boxes.responder.answer(id); }
    std::vector<platform::message_box::Box> boxes() const { return m_boxes.responder.boxes(); }
    // The text of every box so far, converted to UTF-8.
    std::vector<std::string> box_texts() const;
    platform::message_box::ScriptedResponder& responder() { return m_boxes.responder; }

    // A script for the next modal run of a dialog with this template id (0:
    // any dialog). The script sees the dialog on top of the stack; a dialog it
    // leaves open is closed as with its close box.
    void on_modal(UINT templateId, Script script);
    // Template ids of the dialogs run modally so far, and how many had no script.
    const std::vector<UINT>& modal_log() const { return m_modalLog; }
    int unscripted() const { return m_nUnscripted; }

    // Opens a dialog or sheet directly (it stays on top until it ends).
    bool open(CDialogLogic& dialog);
    CDialogLogic* top() const { return m_stack.empty() ? nullptr : m_stack.back(); }
    // The dialog whose controls the actions address: a sheet's active page.
    CDialogLogic* target() const;
    CPropertySheetLogic* sheet() const;
    // Whether the dialog the actions address has ended, and its result: in a
    // script, the dialog run modally that the script was given; else the
    // dialog opened directly.
    bool ended() const;
    INT_PTR result() const;

    // Actions.
    bool focus(UINT id);
    bool click(UINT id);
    bool double_click(UINT id);
    // Replaces an edit's text by typing it over the whole text (filters and
    // limits apply); an editable combo takes the text as it is.
    bool set_text(UINT id, std::string_view cp932);
    // Types at the caret.
    bool type(UINT id, std::string_view cp932);
    bool select_text(UINT id, int start, int end);
    // Pastes text through the clipboard.
    bool paste(UINT id, std::string_view cp932);
    bool check(UINT id, bool checked);
    bool select(UINT id, int index);  // combo, list or tab
    bool spin(UINT id, int delta);
    // A key, with modifiers (kModControl ...) through the accelerator table.
    bool key(UINT vk, UINT modifiers = 0);
    // A command chosen from the menu bar of the top dialog.
    bool command(UINT id);
    // A grid cell edited by the user: false when the edit could not start or was refused.
    bool edit_cell(UINT id, int row, int column, std::string_view cp932);
    bool select_cell(UINT id, int row, int column);
    // Tree items, found by their texts from a root down (CP932).
    HTREEITEM tree_item(UINT id, std::initializer_list<std::string_view> path) const;
    bool tree_check(UINT id, HTREEITEM item);   // a click on the item's check box
    bool tree_select(UINT id, HTREEITEM item);  // a click on the item
    bool tree_expand(UINT id, HTREEITEM item, bool expand);
    // The tree model of a tree control of the target (nullptr for none).
    const CTreeModel* tree(UINT id) const { return controls(id).Tree(id); }
    bool next() { return click(ID_WIZNEXT); }
    bool back() { return click(ID_WIZBACK); }
    bool finish() { return click(ID_WIZFINISH); }
    bool cancel() { return click(IDCANCEL); }
    bool close();

    // Control state of the target (or the sheet for the sheet's own buttons).
    CControlState& controls(UINT id) const;
    CString text(UINT id) const { return controls(id).GetText(id); }
    std::string utf8(UINT id) const;
    bool enabled(UINT id) const { return controls(id).IsEnabled(id); }
    bool visible(UINT id) const { return controls(id).IsVisible(id); }

    const std::string& failure() const { return m_failure; }
    // Delivers posted messages for this thread until none is left.
    void pump();

    INT_PTR run(CDialogLogic& dialog) override;
    void wait_until(const std::function<bool()>& done) override;

private:
    // The dialog that declares control id: the target, its child dialogs, the top.
    CDialogLogic* owner_of(UINT id) const;
    // The dialog that holds control id, or nullptr with the reason in failure().
    CDialogLogic* usable(UINT id);
    bool refuse(std::string why);
    bool finish_action();
    void settle_top();
    // The dialog on top when it was run modally (a script's), else nullptr.
    CDialogLogic* modal_top() const;

    platform::message_box::ScopedResponder m_boxes;
    ModalRunner* m_previous;
    struct Pending {
        UINT templateId;
        Script script;
    };
    std::vector<Pending> m_scripts;
    std::vector<UINT> m_modalLog;
    std::vector<CDialogLogic*> m_stack;
    CDialogLogic* m_opened = nullptr;  // opened by open(), destroyed by the driver
    int m_nUnscripted = 0;
    bool m_bEnded = false;
    INT_PTR m_nResult = -1;
    std::string m_failure;
};

}  // namespace platform::uikit
