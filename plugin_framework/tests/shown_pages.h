// plugin_framework/tests/shown_pages.h
// Which pages a wizard sheet made active, as a view of the sheet hears it.
// A run page starts its worker when it becomes active, and a run that fails
// at once may end the sheet (which then has no active page) before the
// action that started it returns: whether the run started is told by the
// pages shown, not by the sheet's state after the action.
#pragma once
#include <vector>

#include "platform/uikit/dialog_logic.h"
#include "platform/uikit/property_sheet.h"

namespace framework_testing {

class ShownPages final : public platform::uikit::DialogObserver {
public:
    explicit ShownPages(CPropertySheetLogic& sheet) : m_sheet(sheet) { m_sheet.SetObserver(this); }
    ~ShownPages() override {
        if (m_sheet.GetObserver() == this) m_sheet.SetObserver(nullptr);
    }
    ShownPages(const ShownPages&) = delete;
    ShownPages& operator=(const ShownPages&) = delete;

    // Forgets the pages shown so far: what follows is what the next action shows.
    void Clear() { m_pages.clear(); }
    // The page the sheet made active last (a page that refused to become
    // active is followed by the one shown again), -1 for none.
    int Last() const { return m_pages.empty() ? -1 : m_pages.back(); }

    void control_changed(UINT) override {}
    void focus_changed(UINT) override {}
    void window_changed() override {}
    void dialog_ended(INT_PTR) override {}
    void page_changed() override { m_pages.push_back(m_sheet.GetActiveIndex()); }

private:
    CPropertySheetLogic& m_sheet;
    std::vector<int> m_pages;
};

}  // namespace framework_testing
