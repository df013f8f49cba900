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
    show_page();
}

ControlPanel* SheetView::page_panel(int index) const {
    auto it = m_panels.find(index);
    return it != m_panels.end() ? it->second : nullptr;
}

void SheetView::show_page() {
    const int index = m_sheet.GetActiveIndex();
    CPropertyPageLogic* page = m_sheet.GetActivePage();
    if (page == nullptr || !page->IsOpen()) return;
    ControlPanel* panel = page_panel(index);
    if (panel == nullptr) {
        panel = new ControlPanel(*page, m_stack);
        m_stack->addWidget(panel);
        m_panels[index] = panel;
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
