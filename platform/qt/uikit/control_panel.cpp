// platform/qt/uikit/control_panel.cpp
#include "platform/qt/uikit/control_panel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QPoint>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStringList>
#include <QTabBar>
#include <QVBoxLayout>
#include <QToolButton>

#include "platform/qt/uikit/grid_view.h"
#include "platform/qt/uikit/text.h"
#include "platform/qt/uikit/tree_view.h"
#include "platform/uikit/edit_ex.h"

namespace platform::qt::uikit {

using platform::uikit::Kind;

namespace {

// Shows a dialog's logic as Qt widgets and keeps the two in step. The panel makes one widget per
// control, places them in a grid with group boxes framing their members, and registers as the
// dialog's observer. Input travels from a widget's signal to the dialog logic, and the resulting
// state travels back through refresh(), which rewrites the widget from it. While the panel writes
// to its widgets m_nApplying is above zero, and handlers that would otherwise take the change for
// user input return early. A pane that holds an open child dialog gets a nested panel.
constexpr UINT kCtrlC = 0x03;
// Ctrl with a letter types the letter's place in the alphabet: C is the 3rd, V the 22nd (0x16) and
// X the 24th (0x18).
constexpr UINT kCtrlV = 0x16;
constexpr UINT kCtrlX = 0x18;
constexpr char16_t kJapaneseSample = 0x3042;  // a hiragana letter, drawn from the Japanese font

QColor to_colour(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// A single-line edit whose typing and pasting go through the dialog's edit
// logic (byte limits, filters), so the screen and the headless driver share
// one behaviour. Keys that only move the caret or delete stay with Qt; the
// resulting text is handed back as the user's text.
class EditField final : public QLineEdit {
public:
    EditField(CDialogLogic& dialog, UINT id, QWidget* parent)
        : QLineEdit(parent), m_dialog(dialog), m_id(id) {
        setDragEnabled(false);
        // Dropped text would be inserted by QLineEdit itself and not pass character by character
        // through the edit logic.
        setAcceptDrops(false);
        // Qt emits textEdited for edits by the user and not for setText(), so show_state() can
        // write the field without coming back here. What arrives are edits QLineEdit made itself,
        // such as the Delete key or Cut from the menu.
        connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
            // The state counts bytes and Qt counts characters, and the two part as soon as
            // Japanese text is in the field.
            const int caret = bytes_before(text, cursorPosition());
            m_dialog.ChangeText(m_id, from_qt(text).c_str());
            m_dialog.SetEditSelection(m_id, caret, caret);
        });
    }

    // Writes the state's text and selection into the field.
    void show_state(const CControlState::Control& control) {
        const QString text = to_qt(control.text.view());
        // setText() moves the caret to the end and clears the undo history, so it is skipped when
        // the text is already right.
        if (text != this->text()) setText(text);
        const int start = position_of(control.text.view(), control.selStart);
        const int end = position_of(control.text.view(), control.selEnd);
        if (start == end) {
            setCursorPosition(end);
        } else {
            setSelection(start, end - start);
        }
        setReadOnly(control.readOnly);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // Ctrl+V, Ctrl+C and Ctrl+X arrive as typed control characters (and
        // meet the edit's filter); Shift+Insert pastes directly.
        const bool control = event->modifiers() == Qt::ControlModifier;
        if (control && event->key() == Qt::Key_V) {
            route([this] { m_dialog.SendChar(m_id, kCtrlV); });
            return;
        }
        if (control && event->key() == Qt::Key_C) {
            route([this] { m_dialog.SendChar(m_id, kCtrlC); });
            return;
        }
        if (control && event->key() == Qt::Key_X) {
            route([this] { m_dialog.SendChar(m_id, kCtrlX); });
            return;
        }
        // Ctrl+V also matches the Paste sequence, so this test must stay below the one for Ctrl+V,
        // or that key would go to SendPaste instead of the typed-character path.
        if (event->matches(QKeySequence::Paste)) {
            route([this] { m_dialog.SendPaste(m_id); });
            return;
        }
        // Backspace is handed over as a character, while Delete falls through to QLineEdit and
        // reaches the state by textEdited.
        if (event->key() == Qt::Key_Backspace) {
            route([this] { m_dialog.SendChar(m_id, VK_BACK); });
            return;
        }
        const QString text = event->text();
        // Arrows, Delete and the like carry no printable text and go on to QLineEdit.
        if (!text.isEmpty() && text[0].isPrint()) {
            type(text);
            return;
        }
        QLineEdit::keyPressEvent(event);
    }
    void inputMethodEvent(QInputMethodEvent* event) override {
        // The base class is not called, so text still being composed is not put into the field;
        // what the input method commits goes in as if typed.
        if (!event->commitString().isEmpty()) type(event->commitString());
        event->accept();
    }
    void contextMenuEvent(QContextMenuEvent* event) override {
        const auto* control = m_dialog.Controls().Find(m_id);
        if (control != nullptr && control->editor != nullptr && control->editor->IsPasteBlocked()) {
            return;  // no context menu while pasting is blocked
        }
        QMenu menu(this);
        // Cut and copy from the menu are plain edit operations; paste goes to
        // the edit's logic. The texts are those of Qt's own edit menu, so they
        // speak the language Qt's texts were loaded in.
        menu.addAction(menu_text("Cu&t"), this, [this] { cut(); });
        menu.addAction(menu_text("&Copy"), this, [this] { copy(); });
        menu.addAction(menu_text("&Paste"), this, [this] { route([this] { m_dialog.SendPaste(m_id); }); });
        // As with a Windows edit control, 0 to -1 selects the whole text.
        menu.addAction(menu_text("Select All"), this, [this] { m_dialog.SetEditSelection(m_id, 0, -1); });
        // exec() returns once the menu is closed, so the menu can live on the stack.
        menu.exec(event->globalPos());
    }

private:
    // The text must match Qt's source string exactly, the & included, because a string that is not
    // found comes back in English.
    static QString menu_text(const char* english) { return QCoreApplication::translate("QLineEdit", english); }
    void type(const QString& text) {
        const std::string bytes = from_qt(text);
        route([&] {
            // The text is sent byte by byte, so a character of several bytes arrives as several
            // calls. They share one route(), which hands over the selection once; the later bytes
            // go where the logic left the caret. Unsigned, so that bytes above 0x7F do not turn
            // negative.
            for (unsigned char c : bytes) m_dialog.SendChar(m_id, c);
        });
    }
    // Hands the field's selection to the state, runs the input, and shows the result.
    template <typename Input>
    void route(Input input) {
        const QString now = this->text();
        int start = cursorPosition();
        int end = start;
        // The caret may stand at either end of a selection, so both ends are taken from the
        // selection itself.
        if (hasSelectedText()) {
            start = selectionStart();
            end = start + static_cast<int>(selectedText().size());
        }
        m_dialog.SetEditSelection(m_id, bytes_before(now, start), bytes_before(now, end));
        input();
        // The field is rewritten even if the input was refused, which leaves it showing what the
        // state holds.
        if (const auto* control = m_dialog.Controls().Find(m_id)) show_state(*control);
    }

    // Held by reference, so the dialog logic must outlive the field.
    CDialogLogic& m_dialog;
    UINT m_id;
};

// An up-down control: two arrows that move the position by one.
class SpinArrows final : public QWidget {
public:
    SpinArrows(CDialogLogic& dialog, UINT id, QWidget* parent) : QWidget(parent) {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        // The up arrow adds 1 and the down arrow takes 1 away. The handlers keep a reference to
        // the dialog, which must outlive this widget.
        for (int delta : {1, -1}) {
            auto* arrow = new QToolButton(this);
            arrow->setArrowType(delta > 0 ? Qt::UpArrow : Qt::DownArrow);
            arrow->setObjectName(delta > 0 ? "up" : "down");
            layout->addWidget(arrow);
            connect(arrow, &QToolButton::clicked, this, [&dialog, id, delta] { dialog.SpinBy(id, delta); });
        }
    }
};

}  // namespace

namespace {

using platform::uikit::ControlSpec;

// The first column after the control. A span below 1 counts as 1, so column 2 with span 0 ends at
// 3.
int end_column(const ControlSpec& spec) { return spec.column + std::max(spec.span, 1); }

// The controls a group box frames, as a dialog template draws its frame
// around them: the rest of its own row when it stands at the row's start
// with controls beside it (a framed row), else the rows below it that lie
// wholly within its columns, up to the next group, a row reaching outside
// or the dialog's own OK and Cancel buttons.
struct Frame {
    std::vector<UINT> members;
    // Subtracted, with firstColumn, from a member's place in the dialog to get its place in the
    // group box's own grid.
    int firstRow = 0;     // of the members
    int firstColumn = 0;  // of the members
    int rows = 1;         // of the group box
    int columns = 1;
};

// For a group at row 2, column 0, span 1 with a control at column 1, span 2 beside it, the result
// is one row of three columns. For a group of span 2 with nothing beside it and controls inside
// columns 0 and 1 on rows 3 and 4, it is three rows of two columns, with firstRow 3. When neither
// applies, members stays empty and the caller treats the group as an ordinary control.
Frame frame_of(const ControlSpec& group, const std::vector<const ControlSpec*>& specs) {
    Frame frame;
    frame.columns = std::max(group.span, 1);
    for (const ControlSpec* spec : specs) {
        if (spec->row == group.row && spec->id != group.id && spec->column >= end_column(group)) {
            frame.members.push_back(spec->id);
            frame.columns = std::max(frame.columns, end_column(*spec) - group.column);
        }
    }
    if (!frame.members.empty()) {
        frame.firstRow = group.row;
        frame.firstColumn = end_column(group);
        return frame;
    }
    frame.firstRow = group.row + 1;
    frame.firstColumn = group.column;
    // The loop needs no upper bound: the row after the last control is empty and ends it.
    for (int row = group.row + 1;; ++row) {
        std::vector<UINT> inRow;
        bool inside = true;
        for (const ControlSpec* spec : specs) {
            if (spec->row != row) continue;
            // The ids alone do not decide; a control of another kind with one of them can still be
            // framed.
            const bool closing = spec->kind == Kind::Button && (spec->id == IDOK || spec->id == IDCANCEL);
            if (spec->kind == Kind::Group || closing || spec->column < group.column ||
                end_column(*spec) > end_column(group)) {
                inside = false;
            }
            inRow.push_back(spec->id);
        }
        // A row is taken whole or not at all. One control reaching outside ends the frame, and its
        // neighbours on that row stay outside too.
        if (inRow.empty() || !inside) break;
        frame.members.insert(frame.members.end(), inRow.begin(), inRow.end());
        // Counts the group's own row as well, so a group at row 2 whose last framed row is 4 spans
        // 3.
        frame.rows = row - group.row + 1;
    }
    return frame;
}

}  // namespace

// The widgets are all made before the first is placed, because a frame refers to its members by id
// and may be handled before they are.
ControlPanel::ControlPanel(CDialogLogic& dialog, QWidget* parent) : QWidget(parent), m_dialog(dialog) {
    auto* layout = new QGridLayout(this);
    std::vector<const ControlSpec*> specs;
    // These pointers lead into the dialog's own control records and are good while those records
    // stay in place.
    for (UINT id : dialog.Controls().Ids()) specs.push_back(&dialog.Controls().Find(id)->spec);
    for (const ControlSpec* spec : specs) {
        QWidget* w = make_widget(*dialog.Controls().Find(spec->id));
        // The decimal id serves as the object name, so IDOK is found as "1".
        w->setObjectName(QString::number(spec->id));
        m_widgets[spec->id] = w;
    }
    // Group boxes that frame controls get a grid of their own, holding them.
    std::map<UINT, QPoint> framedAt;
    for (const ControlSpec* spec : specs) {
        // A group already framed by another one is an ordinary member there and gets no grid of
        // its own.
        if (spec->kind != Kind::Group || m_frameOf.count(spec->id) != 0) continue;
        const Frame frame = frame_of(*spec, specs);
        if (frame.members.empty()) continue;
        auto* box = static_cast<QGroupBox*>(m_widgets[spec->id]);
        m_frames.insert(spec->id);
        m_frameLayouts[spec->id] = new QGridLayout(box);
        layout->addWidget(box, spec->row, spec->column, frame.rows, frame.columns);
        for (UINT member : frame.members) {
            const ControlSpec& m = dialog.Controls().Find(member)->spec;
            // Stored as x = column and y = row. With a frame starting at row 3, column 0, a
            // control at row 4, column 1 lands at (1, 1).
            framedAt[member] = QPoint(m.column - frame.firstColumn, m.row - frame.firstRow);
            m_frameOf[member] = spec->id;
        }
    }
    for (const ControlSpec* spec : specs) {
        // Framing boxes were placed above, with the rows and columns they span.
        if (m_frames.count(spec->id) != 0) continue;
        QWidget* w = m_widgets[spec->id];
        const int span = std::max(spec->span, 1);
        const auto owner = m_frameOf.find(spec->id);
        if (owner != m_frameOf.end()) {
            const QPoint at = framedAt[spec->id];
            // Adding the widget to the box's layout also makes the box its parent, so hiding the
            // box hides its members.
            m_frameLayouts[owner->second]->addWidget(w, at.y(), at.x(), 1, span);
        } else {
            layout->addWidget(w, spec->row, spec->column, 1, span);
        }
    }
    // The signal covers the whole application, so it also comes for other windows and panels;
    // id_of() gives 0 for those. Focus moved by the panel itself is not reported back to the
    // dialog.
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (m_nApplying > 0) return;
        const UINT id = id_of(now);
        if (id != 0) m_dialog.MoveFocus(id);
    });
    // Registered after the widgets exist, since a change reported earlier would find no widget and
    // be dropped. The full refresh then brings in the current state.
    dialog.SetObserver(this);
    refresh_all();
}

ControlPanel::~ControlPanel() {
    // The widgets are destroyed after this body, by QWidget, and moving the
    // focus off them must not reach a panel that is no longer there.
    disconnect(m_focusWatch);
    // Another panel may have registered since, and its registration must stay. The dialog logic
    // has to be alive still at this point.
    if (m_dialog.GetObserver() == this) m_dialog.SetObserver(nullptr);
}

QWidget* ControlPanel::widget(UINT id) const {
    auto it = m_widgets.find(id);
    return it != m_widgets.end() ? it->second : nullptr;
}

void ControlPanel::show_child(UINT id, const CControlState::Control& control, QWidget* pane) {
    // A reference to the map's slot, null on first use, so the assignments below update the map
    // itself.
    ControlPanel*& shown = m_children[id];
    // A child that exists but is not open counts as no child.
    CDialogLogic* child = control.child != nullptr && control.child->IsOpen() ? control.child : nullptr;
    // The panel goes when its dialog has closed or another has taken its place, and is kept when
    // the same child is still open. Its destructor calls the old dialog, which must therefore
    // still exist.
    if (shown != nullptr && (child == nullptr || &shown->dialog() != child)) {
        delete shown;
        shown = nullptr;
    }
    if (child != nullptr && shown == nullptr) {
        // The new panel registers with the child dialog and fills itself in. The pane's layout
        // used next was given to it by make_widget().
        shown = new ControlPanel(*child, pane);
        pane->layout()->addWidget(shown);
    }
}

// Walks up from the widget, because focus often sits in an inner part, such as the line edit of a
// combo box or one arrow of a spin control. Gives 0 for null and for widgets outside the panel.
UINT ControlPanel::id_of(const QWidget* w) const {
    for (; w != nullptr && w != this; w = w->parentWidget()) {
        // The loop stops at this panel, so a panel met on the way up is a nested one.
        if (dynamic_cast<const ControlPanel*>(w) != nullptr) {
            return 0;  // a control of a child dialog: its own panel reports it
        }
        for (const auto& [id, bound] : m_widgets) {
            if (bound == w) return id;
        }
    }
    return 0;
}

// Makes the widget and connects its input; its contents come later from refresh(). Signals such as
// clicked and activated come from the user alone, while currentRowChanged, currentChanged and
// textChanged also follow changes made by code, so their handlers test m_nApplying first.
QWidget* ControlPanel::make_widget(const CControlState::Control& control) {
    const UINT id = control.spec.id;
    CDialogLogic& dialog = m_dialog;
    switch (control.spec.kind) {
    case Kind::Label:
        return new QLabel(this);
    case Kind::Group:
        return new QGroupBox(this);
    case Kind::Edit:
        if ((control.spec.style & platform::uikit::kStyleMultiLine) != 0) {
            auto* edit = new QPlainTextEdit(this);
            connect(edit, &QPlainTextEdit::textChanged, this, [this, edit, id] {
                if (m_nApplying > 0) return;
                std::string text = from_qt(edit->toPlainText());
                std::string crlf;
                for (char c : text) {
                    // Qt separates lines with \n alone and the state with \r\n, so "a\nb" is
                    // passed on as "a\r\nb". refresh() takes the \r out again.
                    if (c == '\n') crlf += '\r';
                    crlf += c;
                }
                m_dialog.ChangeText(id, crlf.c_str());
            });
            return edit;
        }
        return new EditField(dialog, id, this);
    case Kind::Button: {
        auto* button = new QPushButton(this);
        // In a QDialog, Enter presses an auto-default button; this leaves that key out of Qt's
        // hands.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [&dialog, id] { dialog.ClickControl(id); });
        return button;
    }
    case Kind::Check: {
        auto* box = new QCheckBox(this);
        connect(box, &QCheckBox::clicked, this, [this, &dialog, id] {
            dialog.ClickControl(id);
            // Qt has already flipped the box when clicked arrives, so the state's own value is
            // written back in case the dialog decided otherwise.
            refresh(id);
        });
        return box;
    }
    case Kind::Radio: {
        auto* radio = new QRadioButton(this);
        radio->setAutoExclusive(false);  // the dialog keeps its groups itself
        connect(radio, &QRadioButton::clicked, this, [this, &dialog, id] {
            dialog.ClickControl(id);
            refresh(id);
        });
        return radio;
    }
    case Kind::Combo: {
        auto* combo = new QComboBox(this);
        combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);  // wide enough for the longest entry
        combo->setEditable((control.spec.style & platform::uikit::kStyleEditable) != 0);
        connect(combo, qOverload<int>(&QComboBox::activated), this, [this, &dialog, id](int index) {
            dialog.ChooseItem(id, index);
            refresh(id);
        });
        if (combo->lineEdit() != nullptr) {
            connect(combo->lineEdit(), &QLineEdit::textEdited, this, [&dialog, id](const QString& text) {
                dialog.ChangeText(id, from_qt(text).c_str());
            });
        }
        return combo;
    }
    case Kind::List: {
        auto* list = new QListWidget(this);
        connect(list, &QListWidget::currentRowChanged, this, [this, &dialog, id](int row) {
            // Row -1 means that no row is current, as when the list is emptied.
            if (m_nApplying > 0 || row < 0) return;
            dialog.ChooseItem(id, row);
            refresh(id);
        });
        // No row is passed on: the first click has already made it the current one.
        connect(list, &QListWidget::itemDoubleClicked, this, [&dialog, id] { dialog.DoubleClickControl(id); });
        return list;
    }
    case Kind::Spin:
        return new SpinArrows(dialog, id, this);
    case Kind::Progress:
        return new QProgressBar(this);
    case Kind::Tab: {
        auto* tabs = new QTabBar(this);
        connect(tabs, &QTabBar::currentChanged, this, [this, &dialog, id](int index) {
            if (m_nApplying > 0 || index < 0) return;
            dialog.ChooseItem(id, index);
            refresh(id);  // a refused change shows the old tab again
        });
        return tabs;
    }
    case Kind::Grid:
        return new GridView(dialog, id, this);
    case Kind::Tree:
        return new TreeView(dialog, id, this);
    case Kind::Pane: {
        auto* pane = new QWidget(this);
        auto* layout = new QVBoxLayout(pane);
        layout->setContentsMargins(0, 0, 0, 0);
        return pane;
    }
    }
    // A kind not handled above gets an empty widget, so the map never holds a null.
    return new QWidget(this);
}

void ControlPanel::refresh_all() {
    for (const auto& entry : m_widgets) refresh(entry.first);
    window_changed();
    // Comes last because a widget that is hidden or disabled cannot take the focus, and the loop
    // above has just set both.
    if (m_dialog.GetFocus() != 0) focus_changed(m_dialog.GetFocus());
}

void ControlPanel::refresh(UINT id) {
    const CControlState::Control* control = m_dialog.Controls().Find(id);
    QWidget* w = widget(id);
    if (control == nullptr || w == nullptr) return;
    // A count rather than a flag, so a nested call cannot end the outer one's protection. Each
    // path from here has to reach the decrement at the end, or the panel would stop reporting
    // input.
    ++m_nApplying;
    // This silences the widget's own signals. Hiding or disabling a focused widget also moves the
    // focus, which the application reports, and there the count is what holds the handler back.
    const QSignalBlocker blocker(w);
    const QString text = to_qt(control->text.view());
    w->setVisible(control->visible);
    // A framing group box would disable what it frames; only its title greys.
    if (m_frames.count(id) == 0) {
        w->setEnabled(control->enabled);
    } else {
        w->setForegroundRole(control->enabled ? QPalette::WindowText : QPalette::PlaceholderText);
    }
    switch (control->spec.kind) {
    case Kind::Label: {
        auto* label = static_cast<QLabel*>(w);
        if ((control->spec.style & platform::uikit::kStyleMultiLine) != 0) {
            // A line is as tall as the font its characters come from, and a
            // Japanese one (the fallback font) is taller than an empty or a
            // Latin one: the label is as tall as its lines would be in
            // Japanese, so that what lies below it stays where it is when its
            // lines empty.
            QStringList sample;
            // One sample line more than there are line breaks: a text with two breaks is measured
            // as three lines.
            for (qsizetype n = text.count(QChar('\n')); n >= 0; --n) sample << QString(QChar(kJapaneseSample));
            label->setText(sample.join(QChar('\n')));
            label->setMinimumHeight(label->sizeHint().height());
        }
        // Replaces the sample, so it has to come after the measuring.
        label->setText(text);
        break;
    }
    case Kind::Group:
        static_cast<QGroupBox*>(w)->setTitle(text);
        break;
    case Kind::Edit:
        // An edit is one of two widget classes, depending on its multi-line style, so the cast
        // decides which one is written.
        if (auto* field = dynamic_cast<EditField*>(w)) {
            field->show_state(*control);
        } else if (auto* edit = dynamic_cast<QPlainTextEdit*>(w)) {
            QString plain = text;
            plain.remove(QChar('\r'));
            // Setting the same text again would throw the caret back to the start while the user
            // types.
            if (edit->toPlainText() != plain) edit->setPlainText(plain);
            edit->setReadOnly(control->readOnly);
        }
        break;
    case Kind::Button:
        static_cast<QPushButton*>(w)->setText(text);
        break;
    case Kind::Check: {
        auto* box = static_cast<QCheckBox*>(w);
        box->setText(text);
        // Three states are allowed just while the state is indeterminate, so clicks on an ordinary
        // box go between on and off.
        box->setTristate(control->check == BST_INDETERMINATE);
        box->setCheckState(control->check == BST_CHECKED         ? Qt::Checked
                           : control->check == BST_INDETERMINATE ? Qt::PartiallyChecked
                                                                 : Qt::Unchecked);
        break;
    }
    case Kind::Radio:
        static_cast<QRadioButton*>(w)->setText(text);
        static_cast<QRadioButton*>(w)->setChecked(control->check == BST_CHECKED);
        break;
    case Kind::Combo: {
        auto* combo = static_cast<QComboBox*>(w);
        combo->clear();
        for (const CString& item : control->items) combo->addItem(to_qt(item.view()));
        combo->setCurrentIndex(control->curSel);
        // After setCurrentIndex(), which puts the chosen entry's text into the edit field and
        // would overwrite what was typed.
        if (combo->isEditable()) combo->setEditText(text);
        break;
    }
    case Kind::List: {
        auto* list = static_cast<QListWidget*>(w);
        list->clear();
        for (const CString& item : control->items) list->addItem(to_qt(item.view()));
        list->setCurrentRow(control->curSel);
        break;
    }
    case Kind::Spin:
        break;
    case Kind::Progress: {
        auto* bar = static_cast<QProgressBar*>(w);
        // The state's limits may be reversed: lower 100 and upper 0 become the range 0 to 100. The
        // range is set before the value because QProgressBar ignores a value outside it.
        bar->setRange(std::min(control->lower, control->upper), std::max(control->lower, control->upper));
        bar->setValue(control->pos);
        break;
    }
    case Kind::Tab: {
        auto* tabs = static_cast<QTabBar*>(w);
        while (tabs->count() > static_cast<int>(control->items.size())) tabs->removeTab(tabs->count() - 1);
        // Existing tabs are renamed in place and missing ones added. With three tabs and two
        // items, the third has been removed above and the first two get their labels here. The
        // current tab is set last, when all of them exist.
        for (std::size_t i = 0; i < control->items.size(); ++i) {
            const QString label = to_qt(control->items[i].view());
            if (static_cast<int>(i) < tabs->count()) {
                tabs->setTabText(static_cast<int>(i), label);
            } else {
                tabs->addTab(label);
            }
        }
        tabs->setCurrentIndex(control->curSel);
        break;
    }
    case Kind::Grid:
        static_cast<GridView*>(w)->refresh();
        break;
    case Kind::Tree:
        static_cast<TreeView*>(w)->refresh();
        break;
    case Kind::Pane:
        show_child(id, *control, w);
        break;
    }
    QPalette palette = w->palette();
    if (control->textColour != CLR_DEFAULT) {
        // Labels draw with WindowText, buttons with ButtonText and edits and lists with Text, so
        // the colour goes into all three roles.
        palette.setColor(QPalette::WindowText, to_colour(control->textColour));
        palette.setColor(QPalette::ButtonText, to_colour(control->textColour));
        palette.setColor(QPalette::Text, to_colour(control->textColour));
    }
    if (control->backColour != CLR_DEFAULT) {
        palette.setColor(QPalette::Window, to_colour(control->backColour));
        palette.setColor(QPalette::Button, to_colour(control->backColour));
        palette.setColor(QPalette::Base, to_colour(control->backColour));
        // A plain widget such as a label does not paint its background by itself.
        w->setAutoFillBackground(true);
    }
    w->setPalette(palette);
    --m_nApplying;
}

void ControlPanel::control_changed(UINT id) { refresh(id); }

void ControlPanel::focus_changed(UINT id) {
    QWidget* w = widget(id);
    if (w == nullptr || w->hasFocus()) return;
    // setFocus() raises the application's focus signal, and without the count the handler would
    // send the same move back to the dialog.
    ++m_nApplying;
    w->setFocus(Qt::OtherFocusReason);
    --m_nApplying;
}

void ControlPanel::window_changed() {
    // Disabling the panel greys its controls together, while Qt remembers which of them were
    // disabled on their own.
    setEnabled(m_dialog.IsWindowEnabled() != FALSE);
    if (on_window_changed) on_window_changed();
}

void ControlPanel::dialog_ended(INT_PTR result) {
    // The panel closes nothing itself; whoever set the callback gets the result and acts on it.
    if (on_ended) on_ended(result);
}

void ControlPanel::page_changed() {
    if (on_page_changed) on_page_changed();
}

}  // namespace platform::qt::uikit
