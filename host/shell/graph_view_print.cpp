// host/shell/graph_view_print.cpp
// Printing and print preview of the graph, text and memo areas on one page.
#include "host/shell/graph_view.h"

#include <QApplication>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScopedValueRollback>
#include <QScreen>

#include "graph/global_info.h"
#include "graph/host_services.h"
#include "host/model/common_data.h"
#include "host/shell/kvt_app.h"
#include "host/shell/main_frame.h"
#include "host/shell/memo_view.h"
#include "host/shell/print_layout.h"
#include "host/shell/text_view.h"
#include "platform/qt/painter_surface.h"

// Draws the graph, text and memo areas on one page and runs the print, preview and printer setup
// commands around it. Print and preview both go through print_on, which opens the document and
// page and calls PrintPage with the printable size. PrintPage publishes the DC and the laid-out
// areas in the shared global info, lets the memo, plug-in and text draw, then withdraws the DC.
// The printing flag covers one page, the print flag the whole command.
void CGraphView::PrintPage(CDC* dc, int width, int height) {
    const QScopedValueRollback printing(m_bPrinting, true);
    CKVTApp* app = CKVTApp::Get();
    CMainFrame* frame = app != nullptr ? app->GetMainFrame() : nullptr;
    QScreen* screen = QApplication::primaryScreen();
    const QSize full = screen != nullptr ? screen->size() : QSize(width, height);
    const double graphShare = app != nullptr ? app->m_dGraphRate : shell::kDefaultGraphRate;
    const double textShare = app != nullptr ? app->m_dTextRate : shell::kDefaultTextRate;
    // The layout gets the print scale through this callback, which sets it in the common data
    // before the drawing below uses it. Without a screen the page's own size stands in for the
    // screen's.
    shell::print::PageLayout layout = shell::print::layout_page(width, height, full.width(), full.height(), graphShare,
                                                                textShare, [](int a, int b, int c, int d) {
                                                                    return CKVTCommonData::m_lpcKvtCommData.SetPrintScale(a, b, c, d);
                                                                });
    CGlobalInfo& info = graph::global_info();
    info.m_pPrintDC = dc;
    info.m_rcGraphArea = layout.graph;
    info.m_rcTextArea = layout.text;
    info.m_rcMemoArea = layout.memo;
    if (app != nullptr) app->GetPlugin().SetGlobalInfo(&info);
    dc->SelectStockObject(BLACK_PEN);
    dc->SelectStockObject(NULL_BRUSH);
    dc->Rectangle(&layout.text);
    dc->Rectangle(&layout.memo);
    if (frame != nullptr && frame->GetMemoView() != nullptr) frame->GetMemoView()->PrintMemo();
    if (app != nullptr) app->GetPlugin().RedrawGraph();
    if (frame != nullptr && frame->GetTextView() != nullptr && graph::host_services().IsTimeMode()) {
        frame->GetTextView()->DrawTimeText(dc, layout.text, true);
    }
    // The DC belongs to the caller, which destroys it after the page, so no pointer to it may stay
    // behind.
    info.m_pPrintDC = nullptr;
    if (app != nullptr) app->GetPlugin().SetGlobalInfo(&info);
}

namespace {
void print_on(CGraphView& view, QPrinter& printer) {
    auto dc = platform::qt::make_printer_dc(printer);
    // StartDoc gives zero or less on failure; no page is opened then and nothing is drawn.
    if (!dc || dc->StartDoc("Axiotune") <= 0) return;
    dc->StartPage();
    view.PrintPage(dc.get(), dc->GetDeviceCaps(HORZRES), dc->GetDeviceCaps(VERTRES));
    dc->EndPage();
    dc->EndDoc();
}
}  // namespace

// Made on first use and kept with the view, so the settings chosen in one dialog hold for the next
// print or preview.
QPrinter& CGraphView::GetPrinter() {
    if (!m_pPrinter) {
        m_pPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
        // The page is laid out as the screen is, which is wider than high:
        // across the sheet the graphs fill it as they fill the window.
        m_pPrinter->setPageOrientation(QPageLayout::Landscape);
    }
    return *m_pPrinter;
}

void CGraphView::OnFilePrintSetup() {
    QPrintDialog dialog(&GetPrinter(), this);
    dialog.setWindowTitle(QString::fromUtf8(u8"ﾌﾟﾘﾝﾀの設定"));
    // Only the printer and its settings are chosen here; no pages.
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    // The result needs no check: an accepted dialog has already put its settings into the shared
    // printer.
    dialog.exec();
}

void CGraphView::OnFilePrint() {
    // The rollback clears the flag on the cancel path too.
    const QScopedValueRollback printFlag(m_bPrintFlag, true);
    QPrinter& printer = GetPrinter();
    // The document has exactly one page, so the dialog starts with the range 1 to 1.
    printer.setFromTo(1, 1);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted) return;
    print_on(*this, printer);
    // Printing pointed the shared areas at the page; the screen's bitmaps are set up and drawn
    // again.
    ResetBitmaps();
    if (CKVTApp* app = CKVTApp::Get()) app->GetPlugin().RedrawGraph();
}

void CGraphView::OnFilePrintPreview() {
    const QScopedValueRollback printFlag(m_bPrintFlag, true);
    QPrintPreviewDialog preview(&GetPrinter(), this);
    // The preview may ask for its page repeatedly, as when the paper or orientation changes, and
    // the page is then laid out anew.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* target) { print_on(*this, *target); });
    preview.exec();
    ResetBitmaps();
    if (CKVTApp* app = CKVTApp::Get()) app->GetPlugin().RedrawGraph();
}

