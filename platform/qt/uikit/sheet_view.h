// platform/qt/uikit/sheet_view.h
#pragma once
#include <QDialog>
#include <map>

#include "platform/qt/uikit/control_panel.h"
#include "platform/qt/uikit/export.h"
#include "platform/uikit/property_sheet.h"

class QLabel;
class QStackedWidget;

namespace platform::qt::uikit {

// The window of a wizard sheet: a banner with the active page's header, the
// pages in a QStackedWidget (a page's panel is made when its window first
// exists), and the sheet's button row bound to the sheet's own controls.
class UIKITQT_API SheetView final : public QDialog {
public:
    SheetView(CPropertySheetLogic& sheet, QWidget* parent = nullptr);
    // The panel of a page, nullptr while the page has no window yet.
    ControlPanel* page_panel(int index) const;
    ControlPanel& buttons() const { return *m_buttons; }
    QStackedWidget& pages() const { return *m_stack; }
    QLabel& header() const { return *m_header; }

    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void show_page();
    // Room for the largest page, so the window keeps its size from page to page.
    void fit_largest_page();

    CPropertySheetLogic& m_sheet;
    QLabel* m_header;
    QStackedWidget* m_stack;
    ControlPanel* m_buttons;
    std::map<const CPropertyPageLogic*, ControlPanel*> m_panels;
};

}  // namespace platform::qt::uikit
