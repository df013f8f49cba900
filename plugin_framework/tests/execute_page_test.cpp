// The execution page through the headless driver: a procedure run on the
// worker thread, the progress messages, an error and a cancel, with the
// parameters restored through the sheet's hooks.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/paths.h"
#include "platform/uikit/driver.h"
#include "plugin_framework/adjust_info.h"
#include "plugin_framework/kvt_ini_accessor.h"
#include "plugin_framework/position_loop/execute_status_page.h"
#include "plugin_framework/messages.h"
#include "plugin_framework/wizard_base_sheet.h"
#include "fake_link.h"

namespace {

using framework::CExecuteStatusPage;
using framework::IDC_EXECUTE_AXIS;
using framework::IDC_EXECUTE_STATUS;
using platform::uikit::Driver;

// What a procedure does: return its result at once, or wait until released
// or until the library reports the cancel.
struct Script {
    // The flags are atomic because the test's thread writes and reads them while Run uses them on
    // the worker thread.
    std::atomic<bool> release{false};
    std::atomic<int> result{0};
    std::atomic<bool> ran{false};
    // Set by the Procedure's destructor. The test gives the procedure away in a unique_ptr, so
    // this flag is its only way to see that the page has let go of it.
    std::atomic<bool> destroyed{false};
    bool throws = false;
    // On the cancel, the run's result reaches the page before the worker has ended.
    bool resultBeforeEnd = false;
    // Read by the worker only after the library reports the cancel, so a test has to fill it
    // before it cancels.
    HWND page = nullptr;
    // Not owned. It must be set before a run that does not throw, since Run asks it for the cancel
    // state even when the script is already released.
    const pftest::Fake* fake = nullptr;
};

class Procedure : public framework::CTuning {
public:
    explicit Procedure(Script& script) : m_script(script) {}
    // Writes to the script, so a Script has to outlive the procedure made on it.
    ~Procedure() override { m_script.destroyed = true; }
    int Run() override {
        m_script.ran = true;
        // Thrown ahead of the wait, so a throwing script needs no release.
        if (m_script.throws) throw std::runtime_error("procedure failed");
        while (!m_script.release && !m_script.fake->canceled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (m_script.resultBeforeEnd && m_script.fake->canceled()) {
            // The last argument tells the page which run the result belongs to; the test of
            // foreign results posts 0 and 99 there instead.
            PostMessage(m_script.page, framework::Messages().tuning, static_cast<WPARAM>(-1), 1);
            // Keeps the worker alive for a while after the post, so that the message is already
            // queued while the cancel still waits for the thread.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        // The cancel outranks the scripted result: once it is reported, the run gives -1 even if
        // result holds something else.
        return m_script.fake->canceled() ? -1 : m_script.result.load();
    }

private:
    Script& m_script;
};

// A bare page with no behaviour of its own. The fixture puts one on each side of the execution
// page, so that there is a page to come from and one for Next to lead to.
class PageBefore : public framework::CWizardBasePage {
public:
    PageBefore() : CWizardBasePage(501, 0, 0, 0) {}
};

// Serves as the sheet and as the hooks the page calls to put parameters back. The hooks write
// nothing to an NC; they append to one string, so a test checks the arguments, the order and the
// number of calls at once.
class Sheet : public framework::CWizardBaseSheet, public framework::CTuningSheetHooks {
public:
    Sheet() : CWizardBaseSheet(1, nullptr, 0, nullptr, nullptr, nullptr) {
        m_Targets.SetSize(2);
        // With the fixture's target index 1 this name becomes the caption "$1-Y軸"; entry 0 stays
        // unnamed.
        m_Targets[1].m_strName = "$1-Y";
    }
    INT_PTR RunModal() override { return DoModal(); }
    framework::CAdjustInfoAry& GetTargetTable() override { return m_Targets; }
    int WriteParameterSet(int refresh, int set) override {
        restored += "params(" + std::to_string(refresh) + "," + std::to_string(set) + ");";
        return 0;
    }
    int WriteTimeConstant2(int set) override {
        restored += "tc(" + std::to_string(set) + ");";
        return 0;
    }
    std::string restored;
    framework::CAdjustInfoAry m_Targets;
};

class ExecutePage : public ::testing::Test {
protected:
    ExecutePage() {
        script.fake = &link.fake;
        // The order of adding gives the page indexes: 0 is the page before, 1 the execution page,
        // 2 the page after.
        m_sheet.AddPage(&m_before);
        m_sheet.AddPage(&m_page);
        m_sheet.AddPage(&m_after);
        m_page.m_nTargetIndex = 1;
    }
    // Opens the sheet and moves to the execution page with a new job (a
    // procedure released beforehand may have ended the sheet already).
    void Start() {
        ASSERT_TRUE(m_driver.open(m_sheet));
        // The job has to be in place before next(), because activating the page is what starts it.
        m_page.SetTuning(std::make_unique<Procedure>(script));
        ASSERT_TRUE(m_driver.next());
    }
    // Delivers messages until the worker's result has been handled.
    void WaitForResult() {
        // The result comes as a message to the page, so sleeping alone would never end the run;
        // each pass has to pump. The 5000 passes of at least 1 ms bound the wait at roughly five
        // seconds or more, so a stuck run fails instead of hanging.
        for (int i = 0; i < 5000 && m_page.IsRunning() != 0; ++i) {
            m_driver.pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(m_page.IsRunning(), 0);
    }
    void Post(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
        PostMessage(m_page.GetSafeHwnd(), message, wParam, lParam);
        m_driver.pump();
    }

    // Members are destroyed in reverse order, so the link goes last, after the driver, the page
    // and the sheet that work over it. The script likewise outlives the page that holds its
    // procedure.
    pftest::OpenLink link;
    Script script;
    PageBefore m_before, m_after;
    Sheet m_sheet;
    CExecuteStatusPage m_page{m_sheet};
    Driver m_driver;
};

TEST_F(ExecutePage, ShowsTheProgressAndOffersNextAloneAfterASuccessfulRun) {
    // The script is not released yet, so the run stays in progress while the progress messages
    // below are delivered by hand.
    Start();
    ASSERT_EQ(m_sheet.GetActivePage(), &m_page);
    EXPECT_EQ(m_driver.utf8(IDC_EXECUTE_AXIS), "$1-Y軸");
    EXPECT_EQ(m_driver.utf8(IDC_EXECUTE_STATUS), "調整の準備を行っています｡");
    EXPECT_FALSE(m_driver.enabled(ID_WIZNEXT));
    EXPECT_FALSE(m_driver.enabled(ID_WIZBACK));
    EXPECT_TRUE(m_driver.enabled(IDCANCEL));
    EXPECT_FALSE(m_sheet.IsCloseBoxEnabled());

    Post(framework::Messages().sampling);
    EXPECT_EQ(m_driver.utf8(IDC_EXECUTE_STATUS), "ﾃﾞｰﾀのｻﾝﾌﾟﾘﾝｸﾞ中です。");
    EXPECT_FALSE(m_driver.enabled(IDCANCEL));
    Post(framework::Messages().analysis);
    // rfind with position 0 tests for a prefix: only the first line is fixed here, and whatever
    // follows the line break is left open.
    EXPECT_EQ(m_driver.utf8(IDC_EXECUTE_STATUS).rfind("ﾃﾞｰﾀの解析中です。\n", 0), 0u);
    // The 2 passed here is the part system named in the box. The box is only a notice: the run is
    // still going afterwards.
    Post(framework::Messages().wrongMode, 2);
    EXPECT_EQ(m_driver.box_texts(), (std::vector<std::string>{"ﾒﾓﾘﾓｰﾄﾞに設定してください｡( 系統 2 )"}));
    EXPECT_EQ(m_page.IsRunning(), 1);

    script.release = true;
    WaitForResult();
    EXPECT_TRUE(script.destroyed);
    EXPECT_EQ(m_driver.utf8(IDC_EXECUTE_STATUS).rfind("調整が完了しました。\n", 0), 0u);
    EXPECT_TRUE(m_driver.enabled(ID_WIZNEXT));
    EXPECT_FALSE(m_driver.enabled(ID_WIZBACK));
    EXPECT_TRUE(m_driver.enabled(IDCANCEL));
    // A successful run must not call the restoring hooks, or the tuned values would be lost.
    EXPECT_EQ(m_sheet.restored, "");
    EXPECT_NE(link.fake.calls().find("KvtStartAdjustment;"), std::string::npos);
    EXPECT_NE(link.fake.calls().find("WinHandleSet;"), std::string::npos);
}

TEST_F(ExecutePage, AFailedRunShowsItsCodeRestoresTheParametersAndClosesTheSheet) {
    // Any result other than 0 counts as a failure in these tests. This one has a text of its own,
    // and the box ends with the code as eight hex digits, 00010002.
    script.result = 0x10002;
    script.release = true;
    Start();
    WaitForResult();
    ASSERT_EQ(m_driver.box_texts().size(), 1u);
    EXPECT_EQ(m_driver.box_texts()[0],
              "周波数特性測定時に得られた出力信号の振幅が小さすぎます｡\nﾊﾟﾗﾒｰﾀを調整前に戻して終了します｡\n(00010002)");
    // The style also carries the buttons, so the mask picks out the icon bits before the
    // comparison.
    EXPECT_EQ(m_driver.boxes()[0].style & MB_ICONMASK, MB_ICONERROR);
    EXPECT_EQ(m_sheet.restored, "params(0,0);tc(0);");
    EXPECT_TRUE(m_sheet.IsEnded());
    EXPECT_EQ(m_sheet.GetResult(), IDCANCEL);
}

TEST_F(ExecutePage, OtherFailuresShowTheGeneralErrorWithTheirCode) {
    // Shown as an unsigned 32-bit number: 0x100000000 - 4 = 0xfffffffc, hence the (fffffffc) in
    // the box.
    script.result = -4;
    script.release = true;
    Start();
    WaitForResult();
    ASSERT_EQ(m_driver.box_texts().size(), 1u);
    EXPECT_EQ(m_driver.box_texts()[0], "E011 調整中にｴﾗｰが発生しました｡ﾊﾟﾗﾒｰﾀを調整前に戻します｡\n(fffffffc)");
}

// An error met while the NC does not answer (the library's time-out flag
// stands) says that the parameters go back once the NC answers again.
TEST_F(ExecutePage, AFailureWhileTheNcDoesNotAnswerSaysTheRestoreWaitsForTheNc) {
    // Makes the fake's GetTimeOutFlg answer 1 instead of its default 0. It has to come after the
    // link's construction, which clears such settings.
    link.fake.set("GetTimeOutFlg", 1);
    script.result = -4;
    script.release = true;
    Start();
    WaitForResult();
    ASSERT_EQ(m_driver.box_texts().size(), 1u);
    EXPECT_EQ(m_driver.box_texts()[0],
              "E011 調整中にｴﾗｰが発生しました｡NCとの通信が戻るのを待ってﾊﾟﾗﾒｰﾀを調整前に戻します｡\n(fffffffc)");
    // The hooks are called with the same arguments as after an ordinary failure; only the wording
    // differs.
    EXPECT_EQ(m_sheet.restored, "params(0,0);tc(0);");
}

// The page's line behind E011 says what the box says: the parameters go
// back and the tuning ends, or, while the NC does not answer, the waiting
// for it that the box announces.
struct ErrorCase {
    int timedOut;
    const char* box;
    const char* page;
    // gtest finds this by argument-dependent lookup and uses it to print the parameter; without it
    // the struct would appear as raw bytes.
    friend void PrintTo(const ErrorCase& c, std::ostream* os) { *os << "timed out " << c.timedOut; }
};

class ExecutePageError : public ExecutePage, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(ExecutePageError, ThePageBehindTheBoxSaysWhatTheBoxSays) {
    link.fake.set("GetTimeOutFlg", GetParam().timedOut);
    std::vector<std::string> behind;
    // The callback runs while the box is open, which is the only moment to read the text behind
    // it. It then gives the box the default answer for its style, so the run goes on as in the
    // other tests.
    m_driver.responder().answer_with([&](const platform::message_box::Box& box) {
        behind.push_back(m_driver.utf8(IDC_EXECUTE_STATUS));
        return platform::message_box::default_answer(box.style);
    });
    script.result = -4;
    script.release = true;
    Start();
    WaitForResult();
    ASSERT_EQ(m_driver.box_texts().size(), 1u);
    EXPECT_EQ(m_driver.box_texts()[0], GetParam().box);
    ASSERT_EQ(behind.size(), 1u);
    EXPECT_EQ(behind[0], GetParam().page);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, ExecutePageError,
    ::testing::Values(ErrorCase{0, "E011 調整中にｴﾗｰが発生しました｡ﾊﾟﾗﾒｰﾀを調整前に戻します｡\n(fffffffc)",
                                "調整中にｴﾗｰが発生しました｡\nﾊﾟﾗﾒｰﾀを調整前に戻し､調整を中止します｡"},
                      ErrorCase{1,
                                "E011 調整中にｴﾗｰが発生しました｡NCとの通信が戻るのを待ってﾊﾟﾗﾒｰﾀを調整前に戻します｡\n"
                                "(fffffffc)",
                                "NCから応答がありません｡\nNCとの通信が戻るのを待っています｡"}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) {
        // gtest appends this to the test's name, so it must be unique and made of letters, digits
        // or underscores.
        return std::string(info.param.timedOut != 0 ? "NcDoesNotAnswer" : "NcAnswers");
    });

TEST_F(ExecutePage, AProcedureThatThrowsFailsTheRunAndTheParametersAreRestored) {
    script.throws = true;
    Start();
    WaitForResult();
    EXPECT_TRUE(script.destroyed);
    ASSERT_EQ(m_driver.box_texts().size(), 1u);
    // The exception reaches the page as the result -1, printed as ffffffff.
    EXPECT_EQ(m_driver.box_texts()[0], "E011 調整中にｴﾗｰが発生しました｡ﾊﾟﾗﾒｰﾀを調整前に戻します｡\n(ffffffff)");
    EXPECT_EQ(m_sheet.restored, "params(0,0);tc(0);");
}

TEST_F(ExecutePage, WhatAProcedureThrewIsSaidInTheTuningLog) {
    const auto folder = platform::fs::user_data_dir() / "log";
    std::filesystem::create_directories(folder);
    // Removes what earlier runs logged, so that the line found below can only come from this one.
    std::filesystem::remove(folder / "UILog.txt");
    framework::CKvtIniAccessor().WriteString("LogSetting", "OutputLog", "1");
    script.throws = true;
    Start();
    WaitForResult();
    // Binary mode keeps the \r\n of the log as written, which the search below includes.
    std::ifstream in(folder / "UILog.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("\tThe tuning procedure stopped on an exception: procedure failed\r\n"), std::string::npos)
        << text.str();
}

TEST_F(ExecutePage, AResultThatBelongsToNoRunningRunIsDropped) {
    Start();
    // A result of an earlier or cancelled run arriving now.
    Post(framework::Messages().tuning, static_cast<WPARAM>(-4), 0);
    // The same code -4 ends the sheet with a box when it comes from the current run, so the three
    // checks below would notice if either message were accepted.
    Post(framework::Messages().tuning, static_cast<WPARAM>(-4), 99);
    EXPECT_EQ(m_page.IsRunning(), 1);
    EXPECT_TRUE(m_driver.box_texts().empty());
    EXPECT_FALSE(m_sheet.IsEnded());
    script.release = true;
    WaitForResult();
    EXPECT_EQ(m_sheet.restored, "");
}

TEST_F(ExecutePage, CancelDuringTheRunTellsTheLibraryWaitsAndRestores) {
    Start();
    // Queued in advance, because the question opens inside cancel() and is answered there.
    m_driver.answer(IDOK);
    EXPECT_TRUE(m_driver.cancel());
    EXPECT_TRUE(link.fake.canceled());
    // Checked without WaitForResult: by the time cancel() returns, the worker has ended and its
    // procedure is gone.
    EXPECT_TRUE(script.destroyed);
    EXPECT_EQ(m_sheet.restored, "params(0,0);tc(0);");
    EXPECT_TRUE(m_driver.ended());
    EXPECT_EQ(m_driver.result(), -1);
    // The worker's own result of the cancelled run shows no error box.
    EXPECT_EQ(m_driver.box_texts(), (std::vector<std::string>{"調整を終了しますか?"}));
}

TEST_F(ExecutePage, TheCancelledRunsResultArrivingWhileTheCancelWaitsIsDropped) {
    script.resultBeforeEnd = true;
    Start();
    script.page = m_page.GetSafeHwnd();
    m_driver.answer(IDOK);
    EXPECT_TRUE(m_driver.cancel());
    EXPECT_TRUE(script.destroyed);
    // Gives a result still in the queue its chance to be handled, which would show up as a second
    // box or a second restore.
    m_driver.pump();
    EXPECT_EQ(m_sheet.restored, "params(0,0);tc(0);");
    EXPECT_EQ(m_driver.result(), -1);
    EXPECT_EQ(m_driver.box_texts(), (std::vector<std::string>{"調整を終了しますか?"}));
}

TEST_F(ExecutePage, RefusingTheCancelQuestionKeepsTheRunGoing) {
    Start();
    m_driver.answer(IDCANCEL);
    // True although the question was refused, so the return value does not tell whether the sheet
    // ended; ended() does.
    EXPECT_TRUE(m_driver.cancel());
    EXPECT_FALSE(m_driver.ended());
    EXPECT_EQ(m_page.IsRunning(), 1);
    EXPECT_FALSE(link.fake.canceled());
    script.release = true;
    WaitForResult();
    EXPECT_EQ(m_sheet.restored, "");
}

TEST_F(ExecutePage, ARunThatEndsWhileTheQuestionIsOpenRestoresAndKeepsTheSheet) {
    Start();
    // Releases the worker and handles its result from within the open question, so the OK comes
    // back when no run is left to cancel.
    m_driver.responder().answer_with([&](const platform::message_box::Box&) {
        script.release = true;
        WaitForResult();
        return IDOK;
    });
    EXPECT_TRUE(m_driver.cancel());
    EXPECT_FALSE(m_driver.ended());
    EXPECT_EQ(m_sheet.restored, "params(0,0);tc(0);");
    // The run had ended by itself, so the library must not be told of a cancel.
    EXPECT_FALSE(link.fake.canceled());
}

TEST_F(ExecutePage, ASecondActivationRunsTheNewJob) {
    script.release = true;
    Start();
    WaitForResult();
    Script second;
    second.fake = &link.fake;
    second.release = true;
    // The page has to be left first, so that going back to index 1 is a new activation.
    ASSERT_TRUE(m_sheet.SetActivePage(0));
    m_page.SetTuning(std::make_unique<Procedure>(second));
    ASSERT_TRUE(m_sheet.SetActivePage(1));
    WaitForResult();
    // WaitForResult returns at once if no run was started, so this flag is what proves that the
    // second job ran.
    EXPECT_TRUE(second.ran);
    EXPECT_TRUE(second.destroyed);
}

// A job of several procedures over several targets: each runs after the
// one before it succeeded, under its own caption; a failure ends the job.
std::vector<CExecuteStatusPage::Step> two_steps(Script& first, Script& second) {
    // Filled by push_back because each step owns its procedure through a unique_ptr, and an
    // initializer list could only be copied from.
    std::vector<CExecuteStatusPage::Step> steps;
    steps.push_back({std::make_unique<Procedure>(first), "$1-X", 25});
    steps.push_back({std::make_unique<Procedure>(second), "$1-Y", 25});
    return steps;
}

TEST_F(ExecutePage, AJobRunsItsProceduresOneAfterTheOtherUnderTheirOwnCaptions) {
    Script second;
    second.fake = &link.fake;
    ASSERT_TRUE(m_driver.open(m_sheet));
    m_page.SetJob(two_steps(script, second));
    ASSERT_TRUE(m_driver.next());
    // The fixture's target index still points to "$1-Y", so this caption can only come from the
    // step.
    EXPECT_EQ(m_driver.utf8(IDC_EXECUTE_AXIS), "$1-X軸");
    script.release = true;
    // Waits on the second script rather than on IsRunning, which covers the whole job. Pumping is
    // needed for the first result to be handled and the second procedure to start.
    for (int i = 0; i < 5000 && !second.ran; ++i) {
        m_driver.pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(second.ran);
    EXPECT_TRUE(script.destroyed);
    EXPECT_EQ(m_driver.utf8(IDC_EXECUTE_AXIS), "$1-Y軸");
    EXPECT_FALSE(m_driver.enabled(ID_WIZNEXT));
    second.release = true;
    WaitForResult();
    EXPECT_TRUE(second.destroyed);
    EXPECT_TRUE(m_driver.enabled(ID_WIZNEXT));
    EXPECT_EQ(m_sheet.restored, "");
}

TEST_F(ExecutePage, AFailingProcedureEndsTheJobBeforeTheNextRuns) {
    Script second;
    second.fake = &link.fake;
    // Released in advance, so that a second procedure started by mistake would end and fail the
    // check on ran instead of blocking the test.
    second.release = true;
    script.result = -4;
    script.release = true;
    ASSERT_TRUE(m_driver.open(m_sheet));
    m_page.SetJob(two_steps(script, second));
    ASSERT_TRUE(m_driver.next());
    WaitForResult();
    EXPECT_FALSE(second.ran);
    EXPECT_EQ(m_sheet.restored, "params(0,0);tc(0);");
    EXPECT_TRUE(m_sheet.IsEnded());
}

}  // namespace
