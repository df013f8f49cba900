// A two-page example wizard through the headless driver: the page flow and
// its hooks, the posted button state, validation before leaving a page,
// Finish, Cancel with its question, and a worker thread reporting to a page.
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

#include "platform/number_text.h"
#include "platform/uikit/driver.h"

namespace {

using platform::uikit::Driver;
using platform::uikit::Kind;

// Drives a sheet whose feed page validates its value and picks the next page, and whose run page
// waits for a worker thread. FeedPage's OnWizardNext returns -1 to stay, 0 to go on to the next
// page, or a page id to jump there. RunPage switches the buttons off until its worker posts
// kMsgDone and the page's WindowProc handles it. The worker spins until m_bRelease is set, so a
// test that reaches the run page must set it, or the join in the page's destructor never returns.
constexpr UINT kFeed = 1000;    // page 1: feed, checked on focus loss and on Next
constexpr UINT kStatus = 1014;  // page 2: status text
constexpr UINT kPage1 = 501;
constexpr UINT kPage2 = 502;
constexpr UINT kPage3 = 503;
// WM_APP begins the range Windows leaves to applications, so this number cannot collide with a
// system message.
constexpr UINT kMsgDone = WM_APP + 1;

class FeedPage : public CPropertyPageLogic {
public:
    FeedPage() : CPropertyPageLogic(kPage1) {
        AddControls({{kFeed, Kind::Edit, "", 0, 0}});
    }
    BOOL OnSetActive() override {
        ++m_nActivations;
        GetParentSheet()->SetWizardButtons(PSWIZB_NEXT);
        return CPropertyPageLogic::OnSetActive();
    }
    void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, kFeed, m_dFeed); }
    void OnKillFocus(UINT id) override {
        if (id == kFeed) ++m_nChecks;
    }
    LRESULT OnWizardNext() override {
        // UpdateData has to come first because it refreshes m_dFeed. "abc" fails in it with a
        // message box, while "0" converts and is then refused without one.
        if (!UpdateData(TRUE) || m_dFeed <= 0) return -1;
        // 250 gives 0, the following page, and so does exactly 1000. 5000 gives kPage3.
        return m_dFeed > 1000 ? kPage3 : 0;
    }
    double m_dFeed = 100;
    int m_nActivations = 0;
    int m_nChecks = 0;
};

// Runs a worker when it becomes active; the worker reports by posting.
class RunPage : public CPropertyPageLogic {
public:
    RunPage() : CPropertyPageLogic(kPage2) { AddControls({{kStatus, Kind::Label}}); }
    ~RunPage() override {
        // Destroying a std::thread that is still joinable terminates the program, and the worker
        // uses this page's members, so it must end before they go.
        if (m_worker.joinable()) m_worker.join();
    }
    BOOL OnSetActive() override {
        GetParentSheet()->SetWizardButtons(0);
        SetDlgItemText(kStatus, "running");
        // Assigning over a joinable thread would also terminate the program, so the worker of an
        // earlier activation is joined first. This blocks until m_bRelease is set.
        if (m_worker.joinable()) m_worker.join();
        // Set before the thread starts, so it cannot overwrite the false the worker stores at its
        // end.
        m_bRunning = true;
        // The handle is fetched on the page's own thread and captured by value. The worker touches
        // no control and only posts to this window.
        const HWND page = GetSafeHwnd();
        m_worker = std::thread([this, page] {
            while (!m_bRelease) std::this_thread::yield();
            ::PostMessage(page, kMsgDone, 7, 0);
            // Cleared after the post, so whoever sees false knows the message is already queued
            // and needs only a pump.
            m_bRunning = false;
        });
        return CPropertyPageLogic::OnSetActive();
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == kMsgDone) {
            // Runs on the page's thread when the message is dispatched. The worker's wParam of 7
            // gives "done 7".
            SetDlgItemText(kStatus, platform::numtext::format("done %d", int(wParam)).c_str());
            GetParentSheet()->SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
        }
        return CPropertyPageLogic::WindowProc(message, wParam, lParam);
    }
    BOOL OnQueryCancel() override {
        // FALSE, for any answer but OK, keeps the sheet open.
        return AfxMessageBox("stop?", MB_OKCANCEL | MB_ICONQUESTION) == IDOK;
    }
    std::thread m_worker;
    // Both flags are atomic because the worker and the test thread share them.
    std::atomic<bool> m_bRunning{false};
    std::atomic<bool> m_bRelease{false};
};

class SkippedPage : public CPropertyPageLogic {
public:
    SkippedPage() : CPropertyPageLogic(kPage3) {}
    // FALSE refuses activation, so the sheet must look for another page.
    BOOL OnSetActive() override { return FALSE; }
};

class ExampleSheet : public CPropertySheetLogic {
public:
    ExampleSheet() : CPropertySheetLogic("Example") {
        AddPage(&m_feed);
        AddPage(&m_run);
    }
    FeedPage m_feed;
    RunPage m_run;
};

TEST(PropertySheet, StartsOnTheFirstPageWithThePostedButtons) {
    ExampleSheet sheet;
    Driver driver;
    ASSERT_TRUE(driver.open(sheet));
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    EXPECT_EQ(driver.text(kFeed), "100");
    EXPECT_FALSE(driver.enabled(ID_WIZBACK));
    EXPECT_TRUE(driver.enabled(ID_WIZNEXT));
    EXPECT_FALSE(driver.visible(ID_WIZFINISH));
    EXPECT_FALSE(driver.back());
}

TEST(PropertySheet, NextChecksThePageAndFollowsItsHook) {
    ExampleSheet sheet;
    Driver driver;
    ASSERT_TRUE(driver.open(sheet));
    ASSERT_TRUE(driver.set_text(kFeed, "0"));
    // next() reports that the button was pressed, not that the page changed, so the active index
    // is checked separately.
    ASSERT_TRUE(driver.next());
    EXPECT_EQ(sheet.GetActiveIndex(), 0);  // the hook said stay
    EXPECT_EQ(sheet.m_feed.m_nChecks, 1);  // pressing Next took the focus from the field

    ASSERT_TRUE(driver.set_text(kFeed, "abc"));
    ASSERT_TRUE(driver.next());
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    // The box belongs to "abc"; the "0" before it was refused silently.
    EXPECT_EQ(driver.boxes().size(), 1u);

    ASSERT_TRUE(driver.set_text(kFeed, "250"));
    ASSERT_TRUE(driver.next());
    EXPECT_EQ(sheet.GetActiveIndex(), 1);
    EXPECT_EQ(sheet.m_feed.m_dFeed, 250);
    EXPECT_EQ(driver.text(kStatus), "running");
    // The run page posted "no buttons".
    EXPECT_FALSE(driver.enabled(ID_WIZBACK));
    EXPECT_FALSE(driver.enabled(ID_WIZNEXT));

    sheet.m_run.m_bRelease = true;
    driver.wait_until([&] { return driver.text(kStatus) == "done 7"; });
    EXPECT_TRUE(driver.enabled(ID_WIZBACK));
    EXPECT_TRUE(driver.visible(ID_WIZFINISH));
    EXPECT_FALSE(driver.visible(ID_WIZNEXT));

    ASSERT_TRUE(driver.back());
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    // One activation on opening and one on coming back.
    EXPECT_EQ(sheet.m_feed.m_nActivations, 2);
    EXPECT_EQ(driver.text(kFeed), "250");  // reloaded from the member on activation
}

TEST(PropertySheet, AJumpToAPageThatRefusesPassesOverIt) {
    ExampleSheet sheet;
    SkippedPage skipped;
    sheet.AddPage(&skipped);
    Driver driver;
    ASSERT_TRUE(driver.open(sheet));
    ASSERT_TRUE(driver.set_text(kFeed, "5000"));  // the hook jumps to the third page
    ASSERT_TRUE(driver.next());
    EXPECT_EQ(sheet.GetActiveIndex(), 0);  // it refused and nothing lies beyond it
    // Selecting a page by index skips OnWizardNext, so the 5000 still in the field does not
    // redirect it.
    EXPECT_TRUE(sheet.SetActivePage(1));
    EXPECT_EQ(sheet.GetActiveIndex(), 1);
    // Lets the worker finish, as the page's destructor waits for it.
    sheet.m_run.m_bRelease = true;
}

TEST(PropertySheet, FinishEndsTheSheetAndCancelAsksFirst) {
    ExampleSheet sheet;
    Driver driver;
    ASSERT_TRUE(driver.open(sheet));
    ASSERT_TRUE(driver.next());
    sheet.m_run.m_bRelease = true;
    driver.wait_until([&] { return !sheet.m_run.m_bRunning; });
    // The wait ends once the message is posted. This pump delivers it, and that makes Finish
    // visible for the Return key below.
    driver.pump();

    // The answer is queued before cancel() because the question is asked and answered inside that
    // call.
    driver.answer(IDCANCEL);
    ASSERT_TRUE(driver.cancel());
    EXPECT_FALSE(driver.ended());
    ASSERT_TRUE(driver.key(VK_RETURN));  // the visible Finish button
    EXPECT_TRUE(driver.ended());
    EXPECT_EQ(driver.result(), ID_WIZFINISH);
    EXPECT_EQ(driver.boxes().size(), 1u);
}

TEST(PropertySheet, CancelEndsWithIdCancelAndDoModalCanRunAgain) {
    ExampleSheet sheet;
    Driver driver;
    // The script is registered beforehand because it has to act while DoModal is still running.
    // Cancelling here asks nothing, since FeedPage does not override OnQueryCancel.
    driver.on_modal(0, [](Driver& d) { EXPECT_TRUE(d.cancel()); });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    driver.on_modal(0, [&](Driver& d) {
        EXPECT_EQ(d.sheet(), &sheet);
        EXPECT_EQ(sheet.GetActiveIndex(), 0);
        EXPECT_TRUE(d.set_text(kFeed, "7"));
        EXPECT_TRUE(d.next());
        sheet.m_run.m_bRelease = true;
        d.wait_until([&] { return d.enabled(ID_WIZFINISH); });
        EXPECT_TRUE(d.finish());
    });
    EXPECT_EQ(sheet.DoModal(), ID_WIZFINISH);
    EXPECT_EQ(sheet.m_feed.m_dFeed, 7);
    // One activation for each DoModal, as every run starts on the first page again.
    EXPECT_EQ(sheet.m_feed.m_nActivations, 2);
}

class PlainPage : public CPropertyPageLogic {
public:
    explicit PlainPage(UINT templateId) : CPropertyPageLogic(templateId) {}
};

TEST(PropertySheet, RemovingPagesKeepsTheActivePageOrMovesToTheOneAtItsPlace) {
    // The sheet is given pointers to these pages, so they are declared before it and outlive it.
    FeedPage feed;
    PlainPage second(kPage2);
    PlainPage third(kPage3);
    CPropertySheetLogic sheet("Pages");
    sheet.AddPage(&feed);
    sheet.AddPage(&second);
    sheet.AddPage(&third);
    Driver driver;
    ASSERT_TRUE(driver.open(sheet));
    sheet.RemovePage(&third);  // a page never shown
    EXPECT_EQ(sheet.GetPageCount(), 2);
    EXPECT_EQ(sheet.GetActivePage(), &feed);
    ASSERT_TRUE(sheet.SetActivePage(1));
    sheet.RemovePage(0);  // before the active page: the second stays active
    EXPECT_EQ(sheet.GetActivePage(), &second);
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    EXPECT_FALSE(feed.IsOpen());
    sheet.AddPage(&feed);
    // The order is now second, feed. Removing index 0 moves feed to that index, and feed opens
    // again.
    sheet.RemovePage(&second);  // the active page: the one now at its place takes over
    EXPECT_EQ(sheet.GetActivePage(), &feed);
    EXPECT_FALSE(second.IsOpen());
    EXPECT_TRUE(feed.IsOpen());
    EXPECT_EQ(driver.text(kFeed), "100");
    sheet.RemovePage(5);  // no such page: nothing happens
    EXPECT_EQ(sheet.GetPageCount(), 1);
}

}  // namespace
