// host/shell/memo_view.cpp
#include "host/shell/memo_view.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QScrollBar>
#include <QStringList>
#include <QTextBlock>
#include <QTextLayout>

#include "graph/global_info.h"
#include "host/shell/document_link.h"
#include "graph/host_services.h"
#include "host/shell/shell_strings.h"
#include "platform/codec.h"
#include "platform/gdi.h"
#include "platform/mbcs.h"

namespace {

QString to_qt(std::string_view cp932) { return QString::fromStdString(platform::codec::to_utf8(cp932)); }
std::string from_qt(const QString& text) { return platform::codec::to_cp932(text.toStdString()); }

constexpr UINT kIdRight = 35087;
constexpr UINT kIdLeft = 35088;
constexpr UINT kIdUp = 35122;
constexpr UINT kIdDown = 35120;

}  // namespace

namespace shell {

void memo_lines(std::string_view text, int n, CStringArray& out) {
    std::size_t start = 0;
    for (int count = 0; count < n && start < text.size(); ++count) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = line.substr(0, platform::mbcs::cut_length(line, kMemoLineBytes));
        out.Add(CString(line));
        start = end + 1;
    }
}

}  // namespace shell

CMemoView::CMemoView(QWidget* parent) : QPlainTextEdit(parent) {
    QFont font(to_qt(shell::load_text(61543).view()));
    font.setPointSize(9);
    setFont(font);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    // Carried by the document's view state too, as the text view's window.
    shell::for_each_view_state([this](CGlobalInfo& info) {
        info.m_pMemoWnd = this;
        info.m_iMemoDrawState = 1;
    });
}

CMemoView::~CMemoView() {
    shell::for_each_view_state([this](CGlobalInfo& info) {
        if (info.m_pMemoWnd != this) return;
        info.m_pMemoWnd = nullptr;
        info.m_iMemoDrawState = 0;
    });
}

BOOL CMemoView::IsMemoEmpty() const { return document()->isEmpty() ? TRUE : FALSE; }

void CMemoView::GetMemoText(CString& text) const {
    std::string bytes = from_qt(toPlainText());
    // The edit control's text has CR LF line ends.
    std::string crlf;
    for (char c : bytes) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    text = CString(std::move(crlf));
}

void CMemoView::ClearMemo() {
    selectAll();
    ensureCursorVisible();
    clear();
}

namespace {

// The mark of a line the program added, with its text as added: once the
// user changes the line it is the user's.
class ProgramLine : public QTextBlockUserData {
public:
    explicit ProgramLine(QString text) : m_Text(std::move(text)) {}
    bool IsUnchanged(const QTextBlock& block) const { return block.text() == m_Text; }

private:
    QString m_Text;
};

bool is_program_line(const QTextBlock& block) {
    const auto* mark = dynamic_cast<const ProgramLine*>(block.userData());
    return mark != nullptr && mark->IsUnchanged(block);
}

}  // namespace

void CMemoView::AppendMemoLines(const CStringArray& lines, int programLines) {
    // Appended in place, so that the marks of earlier lines stay with them.
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    for (INT_PTR i = 0; i < lines.GetSize(); ++i) {
        const QString line = to_qt(lines[i].view());
        cursor.insertText(line);
        // A line that went onto the end of the user's own last line is not
        // the program's alone: the text check leaves that line the user's.
        if (i < programLines) cursor.block().setUserData(new ProgramLine(line));
        cursor.insertBlock();
    }
    cursor.endEditBlock();
}

void CMemoView::GetMemoLines(CStringArray& lines, int n, LineChoice choice) const {
    int count = 0;
    for (QTextBlock block = document()->firstBlock(); block.isValid() && count < n; block = block.next()) {
        // The empty block after the last line end is no line.
        if (!block.next().isValid() && block.text().isEmpty()) break;
        // The program's own lines are no part of the user's, nor of their limit.
        if (choice == kUsersLines && is_program_line(block)) continue;
        // A line break within a paragraph (Shift+Enter, U+2028) ends a line
        // as the saved text has it: each such line counts on its own.
        const QStringList blockLines = block.text().split(QChar::LineSeparator);
        for (qsizetype i = 0; i < blockLines.size() && count < n; ++i, ++count) {
            const INT_PTR before = lines.GetSize();
            shell::memo_lines(from_qt(blockLines[i]), 1, lines);
            if (lines.GetSize() == before) lines.Add(CString());  // an empty line is a line too
        }
    }
}

bool CMemoView::OnArrowCommand(UINT id) {
    QTextCursor cursor = textCursor();
    cursor.setPosition(cursor.selectionStart());
    // One Qt character is one whole character of the text, single or double
    // byte, so the caret never lands inside a double-byte character.
    switch (id) {
    case kIdRight: cursor.movePosition(QTextCursor::NextCharacter); break;
    case kIdLeft: cursor.movePosition(QTextCursor::PreviousCharacter); break;
    case kIdUp: cursor.movePosition(QTextCursor::Up); break;
    case kIdDown: cursor.movePosition(QTextCursor::Down); break;
    default: return false;
    }
    setTextCursor(cursor);
    ensureCursorVisible();
    return true;
}

int CMemoView::GetFirstVisibleLine() const {
    const QTextBlock top = firstVisibleBlock();
    int line = 0;
    for (QTextBlock block = document()->firstBlock(); block.isValid() && block != top; block = block.next()) {
        line += static_cast<int>(block.text().count(QChar::LineSeparator)) + 1;
    }
    // Of the top paragraph's lines (one layout line each, as lines do not
    // wrap), those scrolled out above the pane.
    const qreal blockTop = blockBoundingGeometry(top).translated(contentOffset()).top();
    const QTextLayout* layout = top.layout();
    for (int i = 0; layout != nullptr && i + 1 < layout->lineCount(); ++i) {
        const QTextLine row = layout->lineAt(i);
        if (blockTop + row.y() + row.height() / 2 > 0) break;
        ++line;
    }
    return line;
}

void CMemoView::PrintMemo() {
    CGlobalInfo& info = graph::global_info();
    const CRect area(info.m_rcMemoArea);
    CDC* dc = nullptr;
    double scale = 1.0;
    int left = area.left + 10, top = area.top, right = area.right;
    if (info.m_pImageDC != nullptr) {
        dc = info.m_pImageDC;
    } else if (info.m_pPrintDC != nullptr) {
        dc = info.m_pPrintDC;
        scale = graph::host_services().GetDrawScale() * 1.5;
        top = area.top + 10;
        right = area.right - 10;
    }
    if (dc == nullptr) return;

    const COLORREF oldBk = dc->SetBkColor(RGB(255, 255, 255));
    LOGFONT lf{};
    lf.lfHeight = -12;  // 9 points at 96 DPI
    const std::string face = shell::load_text(61543).str();
    face.copy(lf.lfFaceName, sizeof lf.lfFaceName - 1);
    lf.lfHeight = static_cast<LONG>(lf.lfHeight * scale);
    CFont font;
    font.CreateFontIndirect(&lf);
    CFont* oldFont = dc->SelectObject(&font);
    dc->SetTextColor(RGB(0, 0, 0));

    CStringArray lines;
    shell::memo_lines(from_qt(toPlainText()), 0x7FFFFFFF, lines);
    const int first = GetFirstVisibleLine();
    int y = top;
    for (INT_PTR i = first; i < lines.GetSize(); ++i) {
        const CString line = lines[i].IsEmpty() ? CString("\r\n") : lines[i];
        const int height = dc->GetTextExtent(lines[i].IsEmpty() ? CString(" ") : line).cy;
        if (y + height >= area.bottom - 10) break;
        CRect rect(left, y, right, y + height);
        dc->DrawText(line, &rect, DT_LEFT);
        y += height;
    }
    dc->SelectObject(oldFont);
    dc->SetBkColor(oldBk);
}

void CMemoView::contextMenuEvent(QContextMenuEvent* event) {
    const bool selected = textCursor().hasSelection();
    const bool empty = IsMemoEmpty() != FALSE;
    QMenu menu(this);
    auto add = [&](const char8_t* text, bool enabled, auto action) {
        QAction* item = menu.addAction(QString::fromUtf8(text));
        item->setEnabled(enabled);
        connect(item, &QAction::triggered, this, action);
    };
    add(u8"元に戻す(&U)", document()->isUndoAvailable(), [this] { undo(); });
    menu.addSeparator();
    add(u8"切り取り(&T)", selected, [this] { cut(); });
    add(u8"ｺﾋﾟｰ(&C)", selected, [this] { copy(); });
    add(u8"貼り付け(&P)", canPaste(), [this] { paste(); });
    add(u8"削除(&D)", selected, [this] { textCursor().removeSelectedText(); });
    menu.addSeparator();
    add(u8"すべて選択(&A)", !empty, [this] { selectAll(); });
    add(u8"すべて消去(&L)", !empty, [this] { ClearMemo(); });
    menu.exec(event->globalPos());
}
