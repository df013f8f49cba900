// platform/uikit/control_state.h
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/string.h"
#include "platform/types.h"
#include "platform/uikit/export.h"
#include "platform/uikit/grid_model.h"
#include "platform/uikit/tree_model.h"

class CDialogLogic;
class CEditEx;

namespace platform::uikit {

// The kinds of control a dialog is made of.
enum class Kind {
    Label,     // static text (may hold line breaks)
    Group,     // group-box frame with a title
    Edit,      // single-line edit; multi-line with kStyleMultiLine
    Button,    // push button
    Check,     // automatic check box
    Radio,     // automatic radio button; a group runs from a kStyleGroup radio to the next
    Combo,     // drop-down list; editable with kStyleEditable
    List,      // list box
    Spin,      // up-down control
    Progress,  // progress bar
    Tab,       // tab strip
    Grid,      // editable grid
    Pane,      // the place of a child dialog (SetChildDialog)
    Tree,      // tree of items; with check boxes by kStyleCheckBoxes
};

// Style flags of a control's declaration.
constexpr UINT kStyleGroup = 0x0001;      // starts a radio group
constexpr UINT kStyleMultiLine = 0x0002;  // edit of several lines; a label whose lines keep their height
constexpr UINT kStyleReadOnly = 0x0004;
constexpr UINT kStyleHidden = 0x0008;
constexpr UINT kStyleDisabled = 0x0010;
constexpr UINT kStyleEditable = 0x0020;    // combo box with an edit field
constexpr UINT kStyleDefault = 0x0040;     // the default push button
constexpr UINT kStyleNoTabStop = 0x0080;   // never takes the focus from Tab
constexpr UINT kStyleCheckBoxes = 0x0100;  // tree items with a check box

// One control of a dialog's declaration: what it is, its initial text and
// where the view places it (a grid of rows and columns; span columns wide).
struct ControlSpec {
    ControlSpec() = default;
    // text_ is CP932: an ASCII literal, a CString, or a u8"..." literal that
    // CString converts.
    ControlSpec(UINT id_, Kind kind_, const CString& text_ = CString(), int row_ = 0, int column_ = 0,
                int span_ = 1, UINT style_ = 0)
        : id(id_), kind(kind_), text(text_.str()), row(row_), column(column_), span(span_),
          style(style_) {}
    UINT id = 0;
    Kind kind = Kind::Label;
    std::string text;  // CP932
    int row = 0;
    int column = 0;
    int span = 1;
    UINT style = 0;
};

// The live state of one control.
struct Control {
    ControlSpec spec;
    CString text;
    bool enabled = true;
    bool visible = true;
    bool readOnly = false;
    int check = 0;  // BST_UNCHECKED / BST_CHECKED / BST_INDETERMINATE
    std::vector<CString> items;
    std::vector<DWORD> itemData;
    int curSel = -1;
    int selStart = 0;  // edit selection, bytes
    int selEnd = 0;
    int limit = 0;     // edit text limit in bytes, 0 = none
    int lower = 0;     // spin and progress range and position
    int upper = 100;
    int pos = 0;
    COLORREF textColour = 0xFF000000;  // CLR_DEFAULT: the view's own colour
    COLORREF backColour = 0xFF000000;
    std::unique_ptr<CGridModel> grid;
    std::unique_ptr<CTreeModel> tree;
    CEditEx* editor = nullptr;  // the filtering edit attached to this control
    CDialogLogic* child = nullptr;  // the child dialog shown in a pane
    int pendingLead = -1;       // lead byte typed, waiting for its trail byte
};

bool takes_focus(const Control& control);

}  // namespace platform::uikit

constexpr int BST_UNCHECKED = 0;
constexpr int BST_CHECKED = 1;
constexpr int BST_INDETERMINATE = 2;
constexpr int CB_ERR = -1;
constexpr int LB_ERR = -1;

// The state of every control of one dialog, keyed by control id, in
// declaration order. Built from the declaration when the dialog is created.
// An id that the dialog does not declare is a programming error: setters do
// nothing and getters give empty values, and the access is counted so that
// tests can insist on none.
class UIKIT_API CControlState {
public:
    using Control = platform::uikit::Control;
    using ControlSpec = platform::uikit::ControlSpec;

    void Reset(const std::vector<ControlSpec>& specs);
    Control* Find(UINT id);
    const Control* Find(UINT id) const;
    bool Has(UINT id) const { return Find(id) != nullptr; }
    const std::vector<UINT>& Ids() const { return m_order; }
    int UnknownIdCount() const { return m_nUnknown; }

    // Called with the id after every change.
    void SetListener(std::function<void(UINT id)> listener) { m_listener = std::move(listener); }
    void Changed(UINT id) const {
        if (m_listener) m_listener(id);
    }

    // Text (CP932) of any control; for a combo box the edit text or the
    // selected item's text.
    void SetText(UINT id, const CString& text);
    CString GetText(UINT id) const;
    void Enable(UINT id, bool enable);
    bool IsEnabled(UINT id) const;
    void Show(UINT id, bool show);
    bool IsVisible(UINT id) const;
    void SetReadOnly(UINT id, bool readOnly);
    bool IsReadOnly(UINT id) const;

    void SetCheck(UINT id, int check);
    int GetCheck(UINT id) const;
    // Checks checkId and clears the other radios first..last.
    void CheckRadioButton(UINT firstId, UINT lastId, UINT checkId);
    // The checked radio of first..last (declaration order), 0 when none.
    UINT GetCheckedRadioButton(UINT firstId, UINT lastId) const;
    // The radios of the group that holds id, in declaration order.
    std::vector<UINT> RadioGroup(UINT id) const;

    // Combo and list items.
    int AddString(UINT id, const CString& text);
    int InsertString(UINT id, int index, const CString& text);  // -1 appends
    int DeleteString(UINT id, int index);                     // items left, or CB_ERR
    void ResetContent(UINT id);
    int GetCount(UINT id) const;
    CString GetItemText(UINT id, int index) const;
    int SetItemData(UINT id, int index, DWORD data);
    DWORD GetItemData(UINT id, int index) const;
    int FindStringExact(UINT id, int start, const char* text) const;  // letter case aside
    // The first item after start (wrapping round) that begins with prefix, letter case aside.
    int FindString(UINT id, int start, const char* prefix) const;
    int SetCurSel(UINT id, int index);  // -1 clears; CB_ERR for an index outside
    int GetCurSel(UINT id) const;

    // Edit selection in bytes, end exclusive; the caret is at end.
    void SetSel(UINT id, int start, int end);
    void GetSel(UINT id, int& start, int& end) const;
    void SetLimitText(UINT id, int bytes);
    int GetLimitText(UINT id) const;

    // Spin and progress range and position; the position is kept in range.
    void SetRange(UINT id, int lower, int upper);
    void GetRange(UINT id, int& lower, int& upper) const;
    int SetPos(UINT id, int pos);  // returns the previous position
    int GetPos(UINT id) const;

    void SetTextColour(UINT id, COLORREF colour);
    void SetBackColour(UINT id, COLORREF colour);
    COLORREF GetTextColour(UINT id) const;
    COLORREF GetBackColour(UINT id) const;

    // The grid model of a grid control (nullptr for another kind).
    CGridModel* Grid(UINT id);
    const CGridModel* Grid(UINT id) const;
    // The tree model of a tree control (nullptr for another kind).
    CTreeModel* Tree(UINT id);
    const CTreeModel* Tree(UINT id) const;

private:
    Control* Mutable(UINT id) const;

    std::map<UINT, std::unique_ptr<Control>> m_controls;
    std::vector<UINT> m_order;
    mutable int m_nUnknown = 0;
    std::function<void(UINT)> m_listener;
};
