// host/shell/memo_view.h
#pragma once
#include <QPlainTextEdit>

#include "host/model/export.h"
#include "host/shell/wnd.h"
#include "platform/containers.h"
#include "platform/string.h"

class CDC;

namespace shell {
// Memo lines are kept to this many bytes each.
constexpr int kMemoLineBytes = 255;
// The first lines of a CP932 text (CR LF or LF ends), at most n, each cut to
// 255 bytes on a character boundary and without its line end.
AXIOTUNE_API void memo_lines(std::string_view text, int n, CStringArray& out);
}  // namespace shell

// The lower pane of the right splitter: free notes on the measurement, saved
// with the document, printed and exported with the graphs.
class AXIOTUNE_API CMemoView : public QPlainTextEdit, public CWnd {
public:
    explicit CMemoView(QWidget* parent = nullptr);
    ~CMemoView() override;

    CRect GetClientRectangle() const override { return CRect(0, 0, width(), height()); }
    // The memo is an edit control: nothing draws into it but itself.
    CDC* GetDC() override { return nullptr; }
    void InvalidateWindow() override { viewport()->update(); }

    BOOL IsMemoEmpty() const;
    void GetMemoText(CString& text) const;
    void ClearMemo();
    // Appends the lines at the end. The first programLines of them are the
    // program's own: they are marked, and left out of the user's lines for as
    // long as they read as they were added.
    void AppendMemoLines(const CStringArray& lines, int programLines = 0);
    enum LineChoice { kAllLines, kUsersLines };
    // Of the first n lines, all or the user's.
    void GetMemoLines(CStringArray& lines, int n, LineChoice choice = kAllLines) const;
    // Draws the memo into the image or print target of the shared view state.
    void PrintMemo();
    // The arrow-key commands: 35087 Right, 35088 Left, 35122 Up, 35120 Down.
    bool OnArrowCommand(UINT id);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // The number of the line at the top of the pane, counting lines as
    // GetMemoLines does.
    int GetFirstVisibleLine() const;
};
