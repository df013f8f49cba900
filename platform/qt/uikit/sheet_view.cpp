// platform/qt/uikit/sheet_view.cpp
#include "platform/qt/uikit/sheet_view.h"

#include <QKeyEvent>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "platform/qt/uikit/dialog_view.h"
#include "platform/qt/uikit/text.h"

namespace platform::qt::uikit {

SheetView::SheetView(CPropertySheetLogic& sheet, QWidget* parent)
    : QDialog(parent),
      m_sheet(sheet),
      m_header(new QLabel(this)),
      m_stack(new QStackedWidget(this)),
      m_buttons(new ControlPanel(sheet, this)) {
    auto* layout = new QVBoxLayout(this);
    m_header->setTextFormat(Qt::PlainText);
    layout->addWidget(m_header);
    layout->addWidget(m_stack, 1);
    layout->addWidget(m_buttons);
    auto show_window = [this] {
        setWindowTitle(to_qt(m_sheet.GetWindowText().view()));
        setMinimumWidth(caption_width(*this, windowTitle()));
        setEnabled(m_sheet.IsWindowEnabled() != FALSE);
        const bool minimise = m_sheet.HasMinimizeBox() != FALSE;
        if (windowFlags().testFlag(Qt::WindowMinimizeButtonHint) != minimise) {
            const bool shown = isVisible();
            setWindowFlag(Qt::WindowMinimizeButtonHint, minimise);
            if (shown) show();  // changing the flags hides the window
        }
    };
    m_buttons->on_window_changed = show_window;
    m_buttons->on_ended = [this](INT_PTR result) { done(static_cast<int>(result)); };
    m_buttons->on_page_changed = [this] { show_page(); };
    show_window();
    fit_largest_page();
    show_page();
}

ControlPanel* SheetView::page_panel(int index) const {
    auto it = m_panels.find(m_sheet.GetPage(index));
    return it != m_panels.end() ? it->second : nullptr;
}

void SheetView::fit_largest_page() {
    QSize largest(0, 0);
    for (int i = 0; i < m_sheet.GetPageCount(); ++i) {
        // A page not yet shown has no controls: a plain dialog of the same
        // declaration stands in for it while its size is taken.
        CDialogLogic probe(m_sheet.GetPage(i)->GetTemplateID());
        for (const auto& spec : m_sheet.GetPage(i)->GetControlSpecs()) probe.AddControl(spec);
        if (!probe.Create()) continue;
        {
            ControlPanel panel(probe);
            largest = largest.expandedTo(panel.sizeHint());
        }
        probe.Destroy();
    }
    m_stack->setMinimumSize(largest);
}

void SheetView::show_page() {
    // Pages taken out of the sheet lose their panels.
    for (auto it = m_panels.begin(); it != m_panels.end();) {
        if (m_sheet.GetPageIndex(it->first) < 0) {
            delete it->second;
            it = m_panels.erase(it);
        } else {
            ++it;
        }
    }
    CPropertyPageLogic* page = m_sheet.GetActivePage();
    if (page == nullptr || !page->IsOpen()) return;
    ControlPanel*& panel = m_panels[page];
    if (panel == nullptr) {
        panel = new ControlPanel(*page, m_stack);
        m_stack->addWidget(panel);
    }
    m_stack->setCurrentWidget(panel);
    QString header = to_qt(page->m_strHeaderTitle.view());
    if (!page->m_strHeaderSubTitle.IsEmpty()) header += "\n" + to_qt(page->m_strHeaderSubTitle.view());
    m_header->setText(header);
    m_header->setVisible(!header.isEmpty());
}

void SheetView::reject() {
    if (m_sheet.IsEnded()) {
        QDialog::reject();
        return;
    }
    m_sheet.Close();
}

void SheetView::keyPressEvent(QKeyEvent* event) {
    const UINT vk = dialog_key(event->key());
    if (vk == 0) {
        QDialog::keyPressEvent(event);
        return;
    }
    m_sheet.PressKey(vk);
}

}  // namespace platform::qt::uikit
