// A new user's first position tuning, through the wizard's pages on the
// simulated default machine: the shipped KVT.ini, the programs as the program
// generator writes them by default, the shipped PGN1 of 33, X and Y chosen on
// the target page. Both axes tell their acceleration overshoot in either
// direction: no figure reads "***".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graph/draw_graph.h"
#include "graph/text_info.h"
#include "platform/codec.h"
#include "platform/uikit/grid_model.h"
#include "platform/uikit/driver.h"
#include "plugin_framework/plugin_frame.h"
#include "plugin_framework/position_loop/execute_status_page.h"
#include "plugins/placegain/position_sheet.h"
#include "sim_fixture.h"

namespace {

using platform::uikit::Driver;

constexpr int kProgramPage = 3, kExecutePage = 4, kDiffPage = 5;

class FirstTuning : public pgtest::TuningOnSimulatedNc {
protected:
    // What the project and target pages keep once the user has chosen.
    std::string settings() const override {
        return kvtif_testing::read_file(SHIPPED_KVT_INI) + "[PlaceGain_Project]\r\nProject=" + pgtest::kProject +
               "\r\n[PlaceGain_Axis]\r\nAxisState0=1\r\nAxisState1=1\r\n";
    }
    void SetUp() override {
        pgtest::TuningOnSimulatedNc::SetUp();
        // The generator's page writes its rapid programs with their dwell.
        m_strProject = pgtest::WriteProject({"$1-X", "$1-Y", "$1-Z"},
                                            {pathwriter::kKindPositionRapid, pathwriter::kKindPositionCutting},
                                            pgtest::kProject, true);
    }
    void WaitForRunEnd() {
        driver.wait_until([this] { return sheet.m_ExecutePage.IsRunning() == 0 || sheet.IsEnded(); });
    }
    // Opens the wizard and runs the first target's tuning to its end.
    void TuneTheFirstTarget() {
        ASSERT_EQ(sheet.Setup(), 1);
        ASSERT_TRUE(driver.open(sheet)) << driver.failure();
        for (int page = 1; page <= kProgramPage + 1; ++page) ASSERT_TRUE(driver.next()) << driver.failure() << Boxes();
        ASSERT_EQ(sheet.GetActiveIndex(), kExecutePage) << Boxes();
        WaitForRunEnd();
        ASSERT_FALSE(sheet.IsEnded()) << Boxes();
    }
    // The question whether to wait on for the NC.
    static bool AsksToWaitOn(const platform::message_box::Box& box) {
        return platform::codec::to_utf8(box.text).find("[再試行]") != std::string::npos;
    }
    std::string ResultText() const {
        CTextInfo text;
        framework::PluginFrame().GetDrawGraph().GetTextInfo(&text);
        CString all;
        text.GetOutputTextAll(all);
        return all.GetString();
    }
    std::string Boxes() const {
        std::string all;
        for (const std::string& text : driver.box_texts()) all += "[" + text + "] ";
        return all;
    }

    placegain::CPositionSheet sheet{1, nullptr, 0, nullptr, nullptr, nullptr};
    Driver driver;
};

TEST_F(FirstTuning, MeasuresTheAccelerationOvershootOfXAndYInBothDirections) {
    ASSERT_EQ(sheet.Setup(), 1);
    ASSERT_TRUE(driver.open(sheet)) << driver.failure();
    for (int page = 1; page <= kProgramPage; ++page) {
        ASSERT_TRUE(driver.next()) << driver.failure() << Boxes();
        ASSERT_EQ(sheet.GetActiveIndex(), page) << Boxes();
    }
    std::vector<std::string> results;
    for (const char* axis : {"$1-X", "$1-Y"}) {
        SCOPED_TRACE(axis);
        ASSERT_EQ(sheet.GetActiveIndex(), kProgramPage);
        ASSERT_TRUE(driver.next()) << driver.failure() << Boxes();
        ASSERT_EQ(sheet.GetActiveIndex(), kExecutePage) << Boxes();
        WaitForRunEnd();
        ASSERT_FALSE(sheet.IsEnded()) << Boxes();
        results.push_back(ResultText());
        ASSERT_TRUE(driver.next()) << driver.failure() << Boxes();
    }
    EXPECT_EQ(sheet.GetActiveIndex(), kDiffPage);
    for (const std::string& text : results) {
        EXPECT_NE(text.find("Overshoot(+):"), std::string::npos) << text;
        EXPECT_NE(text.find("Overshoot(-):"), std::string::npos) << text;
        EXPECT_EQ(text.find("***"), std::string::npos) << text;
    }
}

// In the program editor the user gives the after-interpolation rapid
// program (G0a) a new sampling length and breaks the next one (G1aa, its M30
// line deleted): the save keeps G0a and stops at G1aa, and the user leaves
// with No. The tuning samples G0a for the length now on disk, not the old one.
TEST_F(FirstTuning, AfterAPartialSaveTheTuningSamplesForTheSavedLength) {
    constexpr UINT kG0aEditor = 1041, kG1aaEditor = 1034, kG0aPage = 1066;
    constexpr int kG0a = 2;
    ASSERT_EQ(sheet.Setup(), 1);
    ASSERT_TRUE(driver.open(sheet)) << driver.failure();
    for (int page = 1; page <= kProgramPage; ++page) ASSERT_TRUE(driver.next()) << driver.failure() << Boxes();
    ASSERT_EQ(sheet.GetActiveIndex(), kProgramPage) << Boxes();
    const double before = sheet.m_adSamplingTime[kG0a];
    ASSERT_GT(before, 0);
    const double saved = before + 1.25;
    std::string savedText;
    driver.on_modal(framework::IDD_EDIT_PROGRAM, [&](Driver& d) {
        const std::string g0a = d.text(kG0aEditor).GetString();
        const std::size_t firstLineEnd = g0a.find("\r\n");
        ASSERT_EQ(g0a.rfind("(smptime=", 0), 0u) << g0a;
        savedText = "(smptime=" + std::to_string(saved) + ")" + g0a.substr(firstLineEnd);
        std::string g1aa = d.text(kG1aaEditor).GetString();
        const std::size_t mLine = g1aa.rfind("M30");
        ASSERT_NE(mLine, std::string::npos) << g1aa;
        g1aa.erase(mLine);
        ASSERT_TRUE(d.set_text(kG0aEditor, savedText.c_str()));
        ASSERT_TRUE(d.set_text(kG1aaEditor, g1aa.c_str()));
        d.answer(IDYES);
        ASSERT_TRUE(d.click(IDOK));
        CDialogLogic* const editor = d.top();
        ASSERT_FALSE(editor->IsEnded()) << "the save stopped at G1aa";
        d.answer(IDNO);
        ASSERT_TRUE(d.click(IDOK));
        EXPECT_TRUE(editor->IsEnded());
    });
    ASSERT_TRUE(driver.click(framework::IDC_DISP_EDIT_BUTTON)) << driver.failure();
    EXPECT_EQ(std::string(driver.text(kG0aPage).GetString()), savedText);
    EXPECT_DOUBLE_EQ(sheet.m_adSamplingTime[kG0a], saved);
}

// The NC gone once X's tuning is done: Next writes X's gains, which wait for
// the NC, and the page says at once that the NC does not answer and that it
// waits, not that the tuning is done, until the user gives the waiting up.
TEST_F(FirstTuning, NextWithTheNcGoneSaysOnThePageThatItWaitsForTheNc) {
    ASSERT_NO_FATAL_FAILURE(TuneTheFirstTarget());
    ASSERT_EQ(driver.utf8(framework::IDC_EXECUTE_STATUS).rfind("調整が完了しました。", 0), 0u);
    nc.set_link_down(true);
    std::vector<std::string> behindTheQuestion;
    driver.responder().answer_with([&](const platform::message_box::Box& box) {
        if (!AsksToWaitOn(box)) return platform::message_box::default_answer(box.style);
        behindTheQuestion.push_back(driver.utf8(framework::IDC_EXECUTE_STATUS));
        return IDCANCEL;
    });
    ASSERT_TRUE(driver.next()) << driver.failure() << Boxes();
    nc.set_link_down(false);
    ASSERT_FALSE(behindTheQuestion.empty()) << Boxes();
    EXPECT_EQ(behindTheQuestion[0], "NCから応答がありません｡\nNCとの通信が戻るのを待っています｡") << Boxes();
}

// The same waiting, and the user clicks Next again while it lasts: the click
// does nothing (no second write that waits, no page change), Back and Next
// being greyed, Cancel left to give the waiting up. Once it is given up the
// wizard goes on once, to Y's program page, its buttons usable again.
TEST_F(FirstTuning, ASecondNextWhileTheWritesWaitForTheNcDoesNothing) {
    ASSERT_NO_FATAL_FAILURE(TuneTheFirstTarget());
    nc.set_link_down(true);
    int questions = 0;
    bool secondNextTaken = false, nextUsable = true, backUsable = true, cancelUsable = false;
    int pageAfterSecondNext = -1;
    driver.responder().answer_with([&](const platform::message_box::Box& box) {
        if (!AsksToWaitOn(box)) return platform::message_box::default_answer(box.style);
        if (++questions == 1) {
            nextUsable = driver.enabled(ID_WIZNEXT);
            backUsable = driver.enabled(ID_WIZBACK);
            cancelUsable = driver.enabled(IDCANCEL);
            secondNextTaken = driver.next();
            pageAfterSecondNext = sheet.GetActiveIndex();
        }
        return IDCANCEL;
    });
    ASSERT_TRUE(driver.next()) << driver.failure() << Boxes();
    nc.set_link_down(false);
    ASSERT_GE(questions, 1) << Boxes();
    EXPECT_FALSE(nextUsable);
    EXPECT_FALSE(backUsable);
    EXPECT_TRUE(cancelUsable);
    EXPECT_FALSE(secondNextTaken);
    EXPECT_EQ(pageAfterSecondNext, kExecutePage);
    EXPECT_EQ(questions, 1) << Boxes();
    EXPECT_EQ(sheet.GetActiveIndex(), kProgramPage) << Boxes();
    EXPECT_TRUE(driver.enabled(ID_WIZNEXT));
    EXPECT_TRUE(driver.enabled(ID_WIZBACK));
}

// X alone, the NC gone once its tuning is done, and the waiting of Next's
// writes given up: the gains after the tuning could not be read, and the
// result page shows them as unknown, not as 0, with nothing to correct there;
// Apply, the NC back, leaves them as the NC holds them.
class FirstTuningOfX : public FirstTuning {
protected:
    std::string settings() const override {
        return kvtif_testing::read_file(SHIPPED_KVT_INI) + "[PlaceGain_Project]\r\nProject=" + pgtest::kProject +
               "\r\n[PlaceGain_Axis]\r\nAxisState0=1\r\nAxisState1=0\r\n";
    }
};

TEST_F(FirstTuningOfX, GainsNotReadAfterTheWaitingWasGivenUpShowAsUnknown) {
    constexpr int kFirstAfterColumn = 3;
    ASSERT_NO_FATAL_FAILURE(TuneTheFirstTarget());
    nc.set_link_down(true);
    driver.responder().answer_with([](const platform::message_box::Box& box) {
        return AsksToWaitOn(box) ? IDCANCEL : platform::message_box::default_answer(box.style);
    });
    ASSERT_TRUE(driver.next()) << driver.failure() << Boxes();
    nc.set_link_down(false);
    ASSERT_EQ(sheet.GetActiveIndex(), kDiffPage) << Boxes();
    CGridModel& grid = *driver.controls(framework::IDC_DIFF_GRID).Grid(framework::IDC_DIFF_GRID);
    std::vector<std::string> gains;
    for (int row = 1; row < grid.GetRowCount(); ++row) {
        const std::string name = grid.GetItemText(row, 1).GetString();
        if (name.rfind("PGN1", 0) != 0 && name.rfind("PGN2", 0) != 0 && name.rfind("VQJC", 0) != 0) continue;
        gains.push_back(name);
        SCOPED_TRACE(name);
        EXPECT_NE(std::string(grid.GetItemText(row, kFirstAfterColumn - 1).GetString()), "***");
        EXPECT_EQ(std::string(grid.GetItemText(row, kFirstAfterColumn).GetString()), "***");
        EXPECT_TRUE(grid.IsItemReadOnly(row, kFirstAfterColumn));
    }
    EXPECT_EQ(gains.size(), 3u);
    ASSERT_EQ(framework::Kvtif().Reopen(true), 0);
    const int gainOnTheNc[] = {Servo(0, "PGN1"), Servo(0, "PGN2"), Servo(0, "VQJC")};
    driver.answer(IDOK);
    ASSERT_TRUE(driver.click(framework::IDC_DIFF_APPLY)) << driver.failure() << Boxes();
    EXPECT_EQ(Servo(0, "PGN1"), gainOnTheNc[0]);
    EXPECT_EQ(Servo(0, "PGN2"), gainOnTheNc[1]);
    EXPECT_EQ(Servo(0, "VQJC"), gainOnTheNc[2]);
    EXPECT_NE(gainOnTheNc[0], 0);
}

}  // namespace
