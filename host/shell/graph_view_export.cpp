// host/shell/graph_view_export.cpp
// The picture of the graph, text and memo areas: to a file or the clipboard.
#include "host/shell/graph_view.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <algorithm>

#include "graph/global_info.h"
#include "graph/host_services.h"
#include "host/shell/image_export.h"
#include "host/shell/kvt_app.h"
#include "host/shell/main_frame.h"
#include "host/shell/memo_view.h"
#include "host/shell/shell_strings.h"
#include "host/shell/splitter_wnd.h"
#include "host/shell/text_view.h"
#include "platform/codec.h"
#include "platform/message_box.h"
#include "platform/paths.h"

// Builds one picture of the graph, text and memo areas and turns it into a file, or copies the
// view itself to the clipboard. The save command asks for a name, SaveImage picks the format from
// its extension, and CaptureWindowDib fills the block that the matching writer stores. During a
// capture the shared global info names a temporary DC and the three areas, and the plug-in is told
// before it draws. Afterwards the DC is withdrawn and the view's bitmaps are made anew and
// redrawn. The clipboard copy takes none of these steps and grabs the widget as it stands.
void CGraphView::CaptureWindowDib(std::vector<std::uint8_t>& block, bool bottomUp) {
    CKVTApp* app = CKVTApp::Get();
    CMainFrame* frame = app != nullptr ? app->GetMainFrame() : nullptr;
    const CRect graphArea = GetClientRectangle();
    CRect textArea(graphArea.right + 10, graphArea.top + 10, graphArea.right + 10, graphArea.top + 10);
    if (frame != nullptr && frame->GetTextView() != nullptr) {
        const CRect client = frame->GetTextView()->GetClientRectangle();
        textArea.right = textArea.left + client.Width();
        textArea.bottom = textArea.top + client.Height();
    }
    // The memo takes the text's width and the height left below it. With a graph area of 800 x 600
    // at the origin and a 300 x 200 text view, the text lies at (810, 10)-(1110, 210) and the memo
    // at (810, 220)-(1110, 600).
    const CRect memoArea(textArea.left, textArea.bottom + 10, textArea.right, graphArea.bottom);
    int width = graphArea.Width(), height = graphArea.Height();
    // The splitter's size covers the panes together; without a frame the picture shrinks to the
    // graph area.
    if (frame != nullptr && frame->GetMainSplitter() != nullptr) {
        width = frame->GetMainSplitter()->width();
        height = frame->GetMainSplitter()->height();
    }
    if (width <= 0) width = 1;
    if (height <= 0) height = 1;

    CBitmap picture;
    picture.CreateCompatibleBitmap(nullptr, width, height);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap* old = dc.SelectObject(&picture);
    dc.FillSolidRect(0, 0, width, height, RGB(255, 255, 255));

    CGlobalInfo& info = graph::global_info();
    // PrintMemo and RedrawGraph get no DC as an argument, so the target and the areas have to be
    // published before either is called.
    info.m_pImageDC = &dc;
    info.m_rcGraphArea = graphArea;
    info.m_rcTextArea = textArea;
    info.m_rcMemoArea = memoArea;
    if (app != nullptr) app->GetPlugin().SetGlobalInfo(&info);

    dc.SelectStockObject(BLACK_PEN);
    dc.SelectStockObject(NULL_BRUSH);
    for (const CRect& area : {textArea, memoArea}) {
        dc.Rectangle(area.left - 1, area.top - 1, area.right + 1, area.bottom + 1);
    }
    if (frame != nullptr && frame->GetMemoView() != nullptr) frame->GetMemoView()->PrintMemo();
    if (frame != nullptr && frame->GetTextView() != nullptr && graph::host_services().IsTimeMode()) {
        // The whole text drawn as the view draws it, and the part scrolled
        // into view copied into the text area.
        CTextView& textView = *frame->GetTextView();
        const CRect client = textView.GetClientRectangle();
        const CRect content = textView.GetDrawArea();
        // At least the client's size, so that the copy below finds source pixels even when the
        // text is shorter than its pane.
        const int wholeWidth = std::max(1, std::max(client.Width(), content.Width() + 2));
        const int wholeHeight = std::max(1, std::max(client.Height(), content.Height()));
        CBitmap whole;
        whole.CreateCompatibleBitmap(nullptr, wholeWidth, wholeHeight);
        CDC textDC;
        textDC.CreateCompatibleDC(nullptr);
        CBitmap* oldText = textDC.SelectObject(&whole);
        textDC.FillSolidRect(0, 0, wholeWidth, wholeHeight, RGB(255, 255, 255));
        textView.DrawTimeText(&textDC, content, false);
        const CPoint offset = textView.GetScrollOffset();
        // The scroll offset is the source origin: scrolled down by 120, row 120 of the whole text
        // lands on the top row of the text area.
        dc.BitBlt(textArea.left, textArea.top, textArea.Width(), textArea.Height(), &textDC, offset.x, offset.y, SRCCOPY);
        textDC.SelectObject(oldText);
    }
    if (app != nullptr) app->GetPlugin().RedrawGraph();

    // The DC is a local of this method, so the shared pointer must be cleared and the plug-in told
    // before it goes out of scope.
    info.m_pImageDC = nullptr;
    if (app != nullptr) app->GetPlugin().SetGlobalInfo(&info);
    dc.SelectObject(old);
    block = shell::image::make_dib(*picture.pixels(), bottomUp);
    // Back to the view's own bitmaps; they start white, hence the redraw that follows.
    ResetBitmaps();
    if (app != nullptr) app->GetPlugin().RedrawGraph();
}

int CGraphView::WriteBmpFile(const std::vector<std::uint8_t>& block, const CString& path) {
    return shell::image::write_bmp(block, platform::fs::from_system_path(path.view()).string());
}

int CGraphView::WritePngFile(std::vector<std::uint8_t>& block, const CString& path) {
    return shell::image::write_png(block, platform::fs::from_system_path(path.view()).string());
}

int CGraphView::SaveImage(const CString& path) {
    // A bare ".bmp" has four characters and is refused; "a.bmp" with five is the shortest name
    // that passes.
    if (path.GetLength() <= 4) return 0;
    const CString extension = path.Right(4);
    std::vector<std::uint8_t> block;
    if (extension.CompareNoCase(".bmp") == 0) {
        CaptureWindowDib(block, true);
        return WriteBmpFile(block, path);
    }
    if (extension.CompareNoCase(".png") == 0) {
        CaptureWindowDib(block, false);
        return WritePngFile(block, path);
    }
    return 0;
}

void CGraphView::OnSaveImage() {
    // Another extension brings the dialog up again; cancelling or one attempt at saving ends the
    // loop.
    for (;;) {
        QFileDialog dialog(this);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilters({QStringLiteral("PNG file(*.png)"), QStringLiteral("BMP file(*.bmp)")});
        dialog.setDefaultSuffix(QStringLiteral("png"));
        dialog.selectFile(QStringLiteral("No title"));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
        // Qt hands the name over as UTF-8, while the path is kept here in code page 932.
        const CString path(platform::codec::to_cp932(dialog.selectedFiles().front().toStdString()));
        const CString extension = path.GetLength() > 4 ? path.Right(4) : CString();
        if (extension.CompareNoCase(".bmp") != 0 && extension.CompareNoCase(".png") != 0) continue;
        // The system's own message for a file that could not be written.
        if (SaveImage(path) == 0) AfxMessageBox(shell::load_text(2000), MB_ICONERROR);
        return;
    }
}

void CGraphView::CopyImageToClipboard() {
    const QImage shown = grab().toImage();
    if (shown.isNull()) return;
    if (QClipboard* clipboard = QApplication::clipboard()) clipboard->setImage(shown);
}

