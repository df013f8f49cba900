// platform/qt/uikit/sheet_view.h
#pragma once
#include <QDialog>
#include <map>

#include "platform/qt/uikit/control_panel.h"
#include "platform/qt/uikit/export.h"
#include "platform/uikit/property_sheet.h"

class CBitmap;
class QImage;
class QLabel;
class QStackedWidget;

namespace platform::qt::uikit {

// The window of a wizard sheet: a banner with the active page's header and
// the sheet's header image, the pages in a QStackedWidget (a page's panel is made when its window first
// exists), and the sheet's button row bound to the sheet's own controls.
class UIKITQT_API SheetView final : public QDialog {
public:
    SheetView(CPropertySheetLogic& sheet, QWidget* parent = nullptr);
    // The panel of a page, nullptr while the page has no window yet.
    ControlPanel* page_panel(int index) const;
    ControlPanel& buttons() const { return *m_buttons; }
    QStackedWidget& pages() const { return *m_stack; }
    // The banner's title and subtitle of the active page.
    QLabel& header() const { return *m_header; }
    QLabel& sub_header() const { return *m_subHeader; }
    // The banner's image (hidden when the sheet has no header bitmap).
    QLabel& header_image() const { return *m_headerImage; }

    void reject() override;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void show_page();
    // Room for the largest page as far as the screen allows, so the window
    // keeps its size from page to page.
    void fit_largest_page();

    CPropertySheetLogic& m_sheet;
    QWidget* m_banner;
    QLabel* m_header;
    QLabel* m_subHeader;
    QLabel* m_headerImage;
    QStackedWidget* m_stack;
    ControlPanel* m_buttons;
    std::map<const CPropertyPageLogic*, ControlPanel*> m_panels;
    QSize m_grownFor;  // see grow_to_content
};

// A bitmap's pixels as an image (null for a null or empty bitmap).
UIKITQT_API QImage bitmap_image(const CBitmap* bitmap);

}  // namespace platform::qt::uikit
