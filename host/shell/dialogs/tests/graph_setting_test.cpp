// The graph setting dialog of the time graph: pages, colour buttons through
// the colour chooser, figures, reset with confirmation, apply and OK.
#include <gtest/gtest.h>

#include "dialog_fakes.h"
#include "host/model/common_data.h"
#include "host/shell/dialogs/color_dialog.h"
#include "host/shell/dialogs/graph_setting_dlg.h"
#include "platform/uikit/driver.h"

namespace {

using dialogs::testing::FakeHost;
using dialogs::testing::u8;
using platform::uikit::Driver;
using G = CGraphSettingDlg;

// One static object serves all the tests of the program, so whatever a test stores is still there
// for the next one. That is why the tests that change the active page set it back to 1 at their
// end.
CKVTCommonData& common() { return CKVTCommonData::m_lpcKvtCommData; }

// A stored setting whose slot s has the wave colour s, plot colour 0x100 + s and figure s % 6.
CQVGraphSettingInfo numbered_setting() {
    CQVGraphSettingInfo info;
    // The 32 slots make four pages of eight. Every slot gets values that tell it apart: slot 17
    // has wave colour 17, plot colour 0x111 and figure 5, so a button showing the wrong slot is
    // noticed.
    for (int s = 0; s < 32; ++s) info.SetOneData(s, static_cast<COLORREF>(s), 0x100u + s, s % 6);
    info.SetGridCol(0x123456);
    return info;
}

// Call this before the click that opens the chooser, since the click runs the script. The numbers
// are captured by value because the script runs after this function has returned.
void choose_colour(Driver& driver, int red, int green, int blue) {
    driver.on_modal(CColorDialog::kTemplate, [=](Driver& d) {
        EXPECT_TRUE(d.set_text(CColorDialog::kRed, std::to_string(red)));
        EXPECT_TRUE(d.set_text(CColorDialog::kGreen, std::to_string(green)));
        EXPECT_TRUE(d.set_text(CColorDialog::kBlue, std::to_string(blue)));
        EXPECT_TRUE(d.click(IDOK));
    });
}

TEST(GraphSettingDialog, DefaultColoursRepeatEveryEightSlots) {
    CQVGraphSettingInfo info = numbered_setting();
    G::SetDefaultColors(info);
    COLORREF wave = 0, plot = 0;
    int figure = -1;
    // A COLORREF holds blue in its high byte and red in its low byte, so 0xFF0000 is blue and
    // 0x0000FF is red. Slot 9 takes entry 9 % 8 = 1, red.
    const COLORREF expected[8] = {0xFF0000, 0x0000FF, 0x008000, 0xFF00FF, 0x0080FF, 0xFF0080, 0x000080, 0x000000};
    for (int s = 0; s < 32; ++s) {
        ASSERT_TRUE(info.GetOneData(s, wave, plot, figure));
        EXPECT_EQ(wave, expected[s % 8]) << s;
        EXPECT_EQ(plot, 0u);
        EXPECT_EQ(figure, 0);
    }
    EXPECT_EQ(info.GetGridCol(), 0xC0C0C0u);
}

TEST(GraphSettingDialog, OpensOnTheActivePageAndScrollsThroughTheSlots) {
    common().SetGraphSetInfo(numbered_setting());
    // Active pages count from 1 and the bar's position from 0: page 3 gives position 2, whose
    // first row is slot 2 * 8 = 16, labelled No.17.
    common().SetActiveGraphViewPages(3);
    G dialog;
    Driver driver;
    ASSERT_TRUE(driver.open(dialog));
    EXPECT_EQ(dialog.Controls().GetPos(G::kPageBar), 2);
    EXPECT_EQ(driver.text(G::kRowLabel), "No.17");
    EXPECT_EQ(driver.text(G::kRowLabel + 7), "No.24");
    EXPECT_EQ(dialog.Controls().GetBackColour(G::kWaveColor), 16u);
    EXPECT_EQ(dialog.Controls().GetBackColour(G::kPlotColor + 1), 0x111u);
    EXPECT_EQ(dialog.Controls().GetCurSel(G::kFigure), 16 % 6);
    EXPECT_EQ(dialog.Controls().GetBackColour(G::kGridColor), 0x123456u);
    ASSERT_TRUE(driver.spin(G::kPageBar, -2));
    EXPECT_EQ(driver.text(G::kRowLabel), "No.1");
    ASSERT_TRUE(driver.spin(G::kPageBar, 9));  // the bar stops at the last page
    EXPECT_EQ(driver.text(G::kRowLabel), "No.25");
    dialog.OnVScroll(0, 0);  // a line up
    EXPECT_EQ(driver.text(G::kRowLabel), "No.17");
    dialog.OnVScroll(8, 0);  // the end of a scroll changes nothing
    EXPECT_EQ(dialog.GetPage(), 2);
    common().SetActiveGraphViewPages(1);
}

TEST(GraphSettingDialog, ResetAsksAndRestoresThePageDefaultsUntilCancelled) {
    FakeHost host;
    common().SetGraphSetInfo(numbered_setting());
    common().SetActiveGraphViewPages(2);
    G dialog;
    Driver driver;
    ASSERT_TRUE(driver.open(dialog));
    // The answer is queued before the click because the box comes up during it. Page 2 starts at
    // slot 8, so after the refusal its first button still shows wave colour 8.
    driver.answer(IDCANCEL);
    ASSERT_TRUE(driver.click(G::kReset));
    ASSERT_EQ(driver.boxes().size(), 1u);
    EXPECT_EQ(driver.box_texts()[0], "No.9～16とｸﾞﾘｯﾄﾞ色をﾘｾｯﾄします。\nよろしいですか?");
    EXPECT_EQ(u8(CString(driver.boxes()[0].caption)), "ﾘｾｯﾄ");
    EXPECT_EQ(driver.boxes()[0].style, static_cast<UINT>(MB_OKCANCEL | MB_DEFBUTTON2));
    EXPECT_EQ(dialog.Controls().GetBackColour(G::kWaveColor), 8u);

    driver.answer(IDOK);
    ASSERT_TRUE(driver.click(G::kReset));
    // Slot 8 begins the second round of the eight default colours, so it gets the first of them.
    // The buttons change at once, while the working copy keeps the old values.
    EXPECT_EQ(dialog.Controls().GetBackColour(G::kWaveColor), 0xFF0000u);
    EXPECT_EQ(dialog.Controls().GetBackColour(G::kWaveColor + 1), 0x0000FFu);
    EXPECT_EQ(dialog.Controls().GetBackColour(G::kPlotColor), 0u);
    EXPECT_EQ(dialog.Controls().GetBackColour(G::kGridColor), 0xC0C0C0u);
    COLORREF wave = 0, plot = 0;
    int figure = 0;
    dialog.GetWorkingCopy().GetOneData(8, wave, plot, figure);
    EXPECT_EQ(wave, 8u);  // the copy waits for Apply or OK

    ASSERT_TRUE(driver.cancel());
    common().GetGraphSetInfo().GetOneData(8, wave, plot, figure);
    EXPECT_EQ(wave, 8u);
    common().SetActiveGraphViewPages(1);
}

TEST(GraphSettingDialog, ColoursAndFiguresReachTheCommonDataOnApplyAndOk) {
    // The host registers itself as the model's hooks when constructed and removes itself when
    // destroyed. Declared before the dialog, it is there for Apply and outlives the dialog.
    FakeHost host;
    CQVGraphSettingInfo stored = numbered_setting();
    stored.SetOneData(3, 0x33, 0x44, 7);  // a figure outside 1..5
    common().SetGraphSetInfo(stored);
    G dialog;
    Driver driver;
    // This test leaves the active page alone and relies on it being 1: only then is row n also
    // slot n, as the checks of slots 1, 2 and 3 below expect.
    ASSERT_TRUE(driver.open(dialog));
    EXPECT_EQ(driver.text(G::kFigure + 3), "-");

    driver.on_modal(CColorDialog::kTemplate, [](Driver& d) { EXPECT_TRUE(d.cancel()); });
    ASSERT_TRUE(driver.click(G::kWaveColor + 1));
    EXPECT_EQ(dialog.Controls().GetBackColour(G::kWaveColor + 1), 1u);
    choose_colour(driver, 1, 2, 3);
    ASSERT_TRUE(driver.click(G::kPlotColor + 1));
    EXPECT_EQ(dialog.Controls().GetBackColour(G::kPlotColor + 1), RGB(1, 2, 3));
    ASSERT_TRUE(driver.select(G::kFigure + 2, 4));
    choose_colour(driver, 9, 9, 9);
    ASSERT_TRUE(driver.click(G::kGridColor));

    // Apply stores the plot colour, figure and grid colour chosen above and leaves the dialog
    // open, so OK can follow on the same driver.
    ASSERT_TRUE(driver.click(G::kApply));
    EXPECT_FALSE(driver.ended());
    COLORREF wave = 0, plot = 0;
    int figure = 0;
    common().GetGraphSetInfo().GetOneData(1, wave, plot, figure);
    EXPECT_EQ(plot, RGB(1, 2, 3));
    common().GetGraphSetInfo().GetOneData(2, wave, plot, figure);
    EXPECT_EQ(figure, 4);
    EXPECT_EQ(common().GetGraphSetInfo().GetGridCol(), RGB(9, 9, 9));
    EXPECT_EQ(host.calls.back(), "RefreshViews");  // the text view takes the new colours

    ASSERT_TRUE(driver.click(IDOK));
    EXPECT_EQ(driver.result(), IDOK);
    common().GetGraphSetInfo().GetOneData(3, wave, plot, figure);
    // Slot 3 came in with figure 7 and was never touched, yet it is stored as 0: a figure that
    // shows as "-" does not survive the save.
    EXPECT_EQ(figure, 0);
}

}  // namespace
