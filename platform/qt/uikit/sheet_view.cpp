// platform/qt/uikit/sheet_view.cpp
#include "platform/qt/uikit/sheet_view.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "platform/gdi.h"
#include "platform/qt/uikit/dialog_view.h"
#include "platform/qt/uikit/text.h"

namespace platform::qt::uikit {

namespace {

// Room a window's frame and the layout's margins take round the pages.
constexpr int kWindowFrame = 80;
// How far the page's subtitle stands in from its title.
constexpr int kSubtitleIndent = 16;

}  // namespace

SheetView::SheetView(CPropertySheetLogic& sheet, QWidget* parent)
    : QDialog(parent),
      m_sheet(sheet),
      m_banner(new QWidget(this)),
      m_header(new QLabel(m_banner)),
      m_subHeader(new QLabel(m_banner)),
      m_headerImage(new QLabel(m_banner)),
      m_stack(new QStackedWidget(this)),
      m_buttons(new ControlPanel(sheet, this)) {
    auto* layout = new QVBoxLayout(this);
    // The banner: the page's title in bold over its subtitle, set in, on the
    // left; the sheet's header image on the right; on the window's base
    // colour, ruled off from the page.
    m_banner->setAutoFillBackground(true);
    m_banner->setBackgroundRole(QPalette::Base);
    auto* banner = new QHBoxLayout(m_banner);
    auto* texts = new QVBoxLayout;
    for (QLabel* label : {m_header, m_subHeader}) {
        label->setTextFormat(Qt::PlainText);
        label->setForegroundRole(QPalette::Text);
        texts->addWidget(label);
    }
    QFont bold = m_header->font();
    bold.setBold(true);
    m_header->setFont(bold);
    m_subHeader->setIndent(kSubtitleIndent);
    banner->addLayout(texts, 1);
    banner->addWidget(m_headerImage, 0, Qt::AlignRight | Qt::AlignVCenter);
    if (const QImage image = bitmap_image(sheet.GetHeaderBitmap()); !image.isNull()) {
        m_headerImage->setPixmap(QPixmap::fromImage(image));
    }
    m_headerImage->setVisible(!m_headerImage->pixmap().isNull());
    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    layout->addWidget(m_banner);
    layout->addWidget(rule);
    layout->addWidget(m_stack, 1);
    layout->addWidget(m_buttons);
    auto show_window = [this] {
        setWindowTitle(to_qt(m_sheet.GetWindowText().view()));
        keep_caption_room(*this, *m_buttons);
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

QImage bitmap_image(const CBitmap* bitmap) {
    if (bitmap == nullptr || bitmap->pixels() == nullptr) return {};
    const platform::gdi::Pixels& pixels = *bitmap->pixels();
    if (pixels.width <= 0 || pixels.height <= 0) return {};
    // The pixels are 0xFFRRGGBB rows, top-down: Qt's RGB32 layout.
    const QImage view(reinterpret_cast<const uchar*>(pixels.data.data()), pixels.width, pixels.height,
                      static_cast<qsizetype>(pixels.width) * 4, QImage::Format_RGB32);
    return view.copy();
}

ControlPanel* SheetView::page_panel(int index) const {
    auto it = m_panels.find(m_sheet.GetPage(index));
    return it != m_panels.end() ? it->second : nullptr;
}

void SheetView::fit_largest_page() {
    QSize largest(0, 0);  // what the pages would like
    QSize least(0, 0);    // what they need
    for (int i = 0; i < m_sheet.GetPageCount(); ++i) {
        // A page not yet shown has no controls: a plain dialog of the same
        // declaration stands in for it while its size is taken.
        CDialogLogic probe(m_sheet.GetPage(i)->GetTemplateID());
        for (const auto& spec : m_sheet.GetPage(i)->GetControlSpecs()) probe.AddControl(spec);
        if (!probe.Create()) continue;
        {
            ControlPanel panel(probe);
            largest = largest.expandedTo(panel.sizeHint());
            least = least.expandedTo(panel.minimumSizeHint());
        }
        probe.Destroy();
    }
    // As much of what they would like as the screen has room for beside the
    // banner, the buttons and the window's frame; never less than they need.
    if (const QScreen* shown = screen()) {
        const QSize chrome(kWindowFrame, kWindowFrame + m_banner->sizeHint().height() + m_buttons->sizeHint().height());
        largest = largest.boundedTo(shown->availableSize() - chrome);
    }
    m_stack->setMinimumSize(largest.expandedTo(least));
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
        // The page as its logic filled it may need more than its stand-in
        // did; the stack's own minimum would hide that from the window.
        m_stack->setMinimumSize(m_stack->minimumSize().expandedTo(panel->minimumSizeHint()));
    }
    m_stack->setCurrentWidget(panel);
    const QString title = to_qt(page->m_strHeaderTitle.view());
    const QString subtitle = to_qt(page->m_strHeaderSubTitle.view());
    m_header->setText(title);
    m_header->setVisible(!title.isEmpty());
    m_subHeader->setText(subtitle);
    m_subHeader->setVisible(!subtitle.isEmpty());
    m_banner->setVisible(!title.isEmpty() || !subtitle.isEmpty() || !m_headerImage->isHidden());
}

void SheetView::reject() {
    if (m_sheet.IsEnded()) {
        QDialog::reject();
        return;
    }
    m_sheet.Close();
}

bool SheetView::event(QEvent* event) {
    const bool handled = QDialog::event(event);
    // A page whose content grew after the window opened (its grid filled on
    // activation) gets the room it now wants.
    if (event->type() == QEvent::LayoutRequest) grow_to_content(*this, m_grownFor);
    return handled;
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
