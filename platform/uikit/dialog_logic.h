// platform/uikit/dialog_logic.h
#pragma once
#include <functional>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "platform/message_box.h"
#include "platform/string.h"
#include "platform/types.h"
#include "platform/uikit/control_state.h"
#include "platform/uikit/data_exchange.h"
#include "platform/uikit/export.h"
#include "platform/uikit/menu_bar.h"
#include "platform/window.h"

constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_CHAR = 0x0102;

// A key message offered to a dialog before the dialog acts on it.
struct MSG {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

namespace platform::uikit {

// What a view of a dialog hears from the dialog's logic.
class UIKIT_API DialogObserver {
public:
    virtual ~DialogObserver();
    virtual void control_changed(UINT id) = 0;
    virtual void focus_changed(UINT id) = 0;
    // Caption or enabled state of the whole dialog.
    virtual void window_changed() = 0;
    virtual void dialog_ended(INT_PTR result) = 0;
    // A property sheet changed its active page.
    virtual void page_changed() {}
};

}  // namespace platform::uikit

// The logic of one dialog: its declared controls, their live state, the
// handlers the system's dialogs override, and the user input that views and
// the headless driver feed in. A dialog is declared in its constructor
// (AddControls) and comes alive with Create, which a modal runner calls from
// DoModal: the control state is built afresh from the declaration, the
// dialog's window is registered (it receives posted messages through
// WindowProc) and OnInitDialog runs.
class UIKIT_API CDialogLogic {
public:
    using ControlSpec = platform::uikit::ControlSpec;

    explicit CDialogLogic(UINT nIDTemplate = 0, CDialogLogic* pParentWnd = nullptr);
    virtual ~CDialogLogic();
    CDialogLogic(const CDialogLogic&) = delete;
    CDialogLogic& operator=(const CDialogLogic&) = delete;

    UINT GetTemplateID() const { return m_nIDTemplate; }
    CDialogLogic* GetParent() const { return m_pParentWnd; }

    // Declaration.
    void AddControl(const ControlSpec& spec) { m_specs.push_back(spec); }
    void AddControls(std::initializer_list<ControlSpec> specs);
    const std::vector<ControlSpec>& GetControlSpecs() const { return m_specs; }

    // Life cycle.
    virtual INT_PTR DoModal();
    // Builds the controls and the window and runs OnInitDialog; FALSE when
    // the dialog is open already.
    virtual BOOL Create();
    virtual void Destroy();
    bool IsOpen() const { return m_hWnd != nullptr; }
    bool IsEnded() const { return m_bEnded; }
    INT_PTR GetResult() const { return m_nResult; }
    // Ends the modal run with nResult once the current handler returns.
    virtual void EndDialog(INT_PTR nResult);
    HWND GetSafeHwnd() const { return m_hWnd; }
    void SetObserver(platform::uikit::DialogObserver* observer) { m_pObserver = observer; }
    platform::uikit::DialogObserver* GetObserver() const { return m_pObserver; }

    // A child dialog shown in a pane control of this dialog (nullptr
    // detaches it). The focus is one for the dialog and its children: a
    // control of one taking it makes the control of the other lose it.
    BOOL SetChildDialog(UINT paneId, CDialogLogic* child);
    CDialogLogic* GetChildDialog(UINT paneId) const;
    const std::vector<CDialogLogic*>& GetChildDialogs() const { return m_children; }
    // The dialog whose pane shows this one, nullptr for a top-level dialog.
    CDialogLogic* GetPaneParent() const { return m_pPaneParent; }

    // The whole window.
    void SetWindowText(const CString& text);
    const CString& GetWindowText() const { return m_strCaption; }
    void EnableWindow(BOOL enable);
    BOOL IsWindowEnabled() const { return m_bEnabled ? TRUE : FALSE; }
    // The close box (the Close item of the window menu) and the minimise box.
    void EnableCloseBox(BOOL enable);
    BOOL IsCloseBoxEnabled() const { return m_bCloseBox ? TRUE : FALSE; }
    void SetMinimizeBox(BOOL show);
    BOOL HasMinimizeBox() const { return m_bMinimizeBox ? TRUE : FALSE; }

    // The menu bar and its accelerators (empty: the dialog has none).
    CMenuBar& Menu() { return m_menu; }
    const CMenuBar& Menu() const { return m_menu; }

    // Controls.
    CControlState& Controls() { return m_controls; }
    const CControlState& Controls() const { return m_controls; }
    void SetDlgItemText(UINT id, const CString& text) { m_controls.SetText(id, text); }
    int GetDlgItemText(UINT id, CString& text) const;
    void SetDlgItemInt(UINT id, int value);
    void EnableControl(UINT id, BOOL enable) { m_controls.Enable(id, enable != FALSE); }
    void ShowControl(UINT id, BOOL show) { m_controls.Show(id, show != FALSE); }
    void CheckDlgButton(UINT id, int check) { m_controls.SetCheck(id, check); }
    UINT IsDlgButtonChecked(UINT id) const { return static_cast<UINT>(m_controls.GetCheck(id)); }
    void CheckRadioButton(UINT first, UINT last, UINT check) {
        m_controls.CheckRadioButton(first, last, check);
    }
    UINT GetCheckedRadioButton(UINT first, UINT last) const {
        return m_controls.GetCheckedRadioButton(first, last);
    }
    // Moves the focus to a control (its kill-focus and set-focus handlers run)
    // and selects an edit's whole text.
    void GotoDlgCtrl(UINT id);
    // The control that has the focus, 0 for none.
    UINT GetFocus() const { return m_nFocus; }
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

    // Handlers.
    virtual BOOL OnInitDialog();
    virtual void DoDataExchange(CDataExchange* pDX);
    virtual void OnOK();
    virtual void OnCancel();
    virtual void OnClicked(UINT id);
    virtual void OnDoubleClicked(UINT id);
    virtual void OnChange(UINT id);  // the user changed an edit's text
    virtual void OnKillFocus(UINT id);
    virtual void OnSetFocus(UINT id);
    virtual void OnSelChange(UINT id);      // combo, list or tab selection made by the user
    virtual BOOL OnSelChanging(UINT id);    // a tab is about to change; FALSE keeps it
    virtual BOOL OnDeltaPos(UINT id, int pos, int delta);  // a spin moves; FALSE keeps it
    virtual BOOL OnGridStartEdit(UINT id, int row, int column);  // FALSE refuses the edit
    // The cell already holds the edited text, which the handler may read and
    // rewrite; FALSE refuses the edit and the cell gets its old text back.
    virtual BOOL OnGridEndEdit(UINT id, int row, int column);
    virtual void OnGridSelChanged(UINT id);
    // The user clicked the check box of a tree item, or pressed Space on the
    // selected item of a tree with check boxes. Nothing has changed yet: the
    // default ticks or unticks the item.
    virtual void OnTreeCheckClick(UINT id, HTREEITEM item);
    // The user selected another tree item (the model already holds it).
    virtual void OnTreeSelChanged(UINT id, HTREEITEM previous, HTREEITEM now);
    // Cut, Copy and Paste of the Edit menu: by default on the focused edit,
    // as its Ctrl+X, Ctrl+C and Ctrl+V.
    virtual void OnEditCommand(UINT id);
    // A popup of the menu bar (its index) is about to show its items, or to
    // run one of them: the dialog brings the items' states up to date.
    virtual void OnInitMenuPopup(int popup);
    virtual BOOL PreTranslateMessage(MSG* pMsg);  // TRUE: the key is used up
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual void OnDestroy();

    // User input.
    virtual void ClickControl(UINT id);
    void DoubleClickControl(UINT id);
    void MoveFocus(UINT id);
    // A character typed into an edit (one CP932 byte) and a paste.
    void SendChar(UINT id, UINT nChar);
    void SendPaste(UINT id);
    // The user's text of an edit or an editable combo as a whole.
    void ChangeText(UINT id, const char* text);
    void SetEditSelection(UINT id, int start, int end) { m_controls.SetSel(id, start, end); }
    void ChooseItem(UINT id, int index);
    void SpinBy(UINT id, int delta);
    virtual void PressKey(UINT vk);
    // A key with modifiers: the accelerator table first (its command runs
    // when the menu holds it enabled, or holds no item for it), then, without
    // modifiers, the key as PressKey.
    void PressShortcut(UINT vk, UINT modifiers);
    // A command chosen from the menu bar; false when the menu holds no
    // enabled item of that id (its popup's states brought up to date first)
    // or the dialog cannot take input.
    bool MenuCommand(UINT id);
    // What a dialog does with a key nobody used up: Enter presses the
    // focused button or the default button, Escape cancels, Tab moves on.
    virtual void DefaultKey(UINT vk);
    // The focus leaves the dialog (to a control of the window around it).
    void KillFocus();
    // The next (or previous) control that takes the focus after `from`; 0 for none.
    UINT NextFocus(UINT from, bool backwards) const;
    bool StartCellEdit(UINT id, int row, int column);
    bool EndCellEdit(UINT id, int row, int column, const char* text);
    void SelectCell(UINT id, int row, int column);
    // Tree input: a click on an item's check box, a click that selects an
    // item, and the expand button of an item. Each refuses (false) an item
    // that is not in the tree or a tree the user cannot reach.
    bool ClickTreeCheck(UINT id, HTREEITEM item);
    bool SelectTreeItem(UINT id, HTREEITEM item);
    bool ExpandTreeItem(UINT id, HTREEITEM item, bool expand);
    // The window's close box.
    void Close();

protected:
    // Routes a command: IDOK to OnOK, IDCANCEL to OnCancel, others to OnClicked.
    virtual void OnCommand(UINT id);
    void NotifyEnded();
    bool Live() const { return m_hWnd != nullptr && !m_bEnded; }

private:
    // Takes the focus from every other dialog of this dialog's pane family.
    void TakeFocusFromFamily();
    void KillFocusExcept(const CDialogLogic* keep);
    void EditInput(UINT id, const std::function<void(platform::uikit::Control&)>& input);
    // The tree control id when the user can reach it and item is one of its items.
    CTreeModel* UsableTree(UINT id, HTREEITEM item);

    UINT m_nIDTemplate;
    CDialogLogic* m_pParentWnd;
    std::vector<ControlSpec> m_specs;
    CControlState m_controls;
    CMenuBar m_menu;
    CString m_strCaption;
    HWND m_hWnd = nullptr;
    bool m_bEnded = false;
    bool m_bEnabled = true;
    INT_PTR m_nResult = -1;
    UINT m_nFocus = 0;
    bool m_bCloseBox = true;
    bool m_bMinimizeBox = false;
    std::vector<CDialogLogic*> m_children;
    CDialogLogic* m_pPaneParent = nullptr;
    int m_nInputDepth = 0;  // a paste typed as Ctrl+V runs inside the typing
    platform::uikit::DialogObserver* m_pObserver = nullptr;
};
