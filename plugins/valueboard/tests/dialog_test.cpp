// The parameter list dialog driven headless over the NC interface library
// on the simulated NC: reading, saving, opening and writing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "plugin_libs/servo_info/tests/framework_on_nc.h"
#include "platform/paths.h"
#include "platform/uikit/driver.h"
#include "platform/uikit/file_dialog.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/plugin_frame.h"
#include "plugin_framework/tests/ncsim_process.h"
#include "plugin_framework/tests/wrapper_on_nc.h"
#include "plugins/valueboard/param_set_dlg.h"

namespace {

using platform::uikit::Driver;
using valueboard::CParamSetDlg;
using valueboard::IDC_PARAM_GRID;

// Checks that the grid, the NC's servo values and the boxes shown to the user agree after each
// command. Most tests fill the grid from the NC or a CSV file, take a snapshot of the NC, act, and
// compare a new snapshot and the write count with what they expect. Answers to questions are set
// before the command that asks them, and file names come from a prompt installed by the fixture.
// The last fixture runs the simulator as a process of its own, so that it can be killed during a
// write.
constexpr std::int32_t kRefusedCode = static_cast<std::int32_t>(0x82010006u);
using servoinfo_test::Snapshot;

class ValueBoardOnNc : public servoinfo_test::FrameworkOnNc<framework::kPinValueBoard> {
protected:
    // The prompt replaces the file dialog. It counts every request and treats an empty answer as a
    // cancel, so a test sets answer before the command and reads from prompts whether a name was
    // asked for at all.
    void SetUp() override {
        FrameworkOnNc::SetUp();
        dialog.SetFilePrompt([this](bool, CString& path) {
            ++prompts;
            if (answer.empty()) return false;
            path = answer.c_str();
            return true;
        });
    }

    // Looked up at each call and not kept, so a test sees the grid as the last command left it.
    const CGridModel& grid() const { return *driver.controls(IDC_PARAM_GRID).Grid(IDC_PARAM_GRID); }
    // Row 0 is the header, so the search starts at 1. The mark is removed from a copy of the text,
    // which lets a test name a parameter without knowing whether it is marked; -1 means no such
    // row.
    int row_of(const char* name) const {
        for (int r = 1; r < grid().GetRowCount(); ++r) {
            CString text = grid().GetItemText(r, 1);
            text.Remove('*');
            if (text == name) return r;
        }
        return -1;
    }
    // Columns 0 and 1 hold the number and the abbreviation, so axis 0 is in column 2 and axis 2 in
    // column 4.
    std::string cell(const char* name, int serialAxis) const {
        return grid().GetItemText(row_of(name), 2 + serialAxis).GetString();
    }
    // Opens the dialog as well, so a test that calls this must not open it first. A failed ASSERT
    // ends only this helper, not the test that called it.
    void read_from_nc() {
        ASSERT_TRUE(driver.open(dialog));
        driver.answer(IDYES);
        ASSERT_TRUE(driver.command(valueboard::ID_READ_FROM_NC)) << driver.failure();
        ASSERT_GT(grid().GetRowCount(), 1);
    }
    // Success here means that the command ran, not that the NC took the values: the test of a
    // refused write uses it too. Each test checks the NC and the boxes itself.
    void write_to_nc() {
        driver.answer(IDYES);
        ASSERT_TRUE(driver.command(valueboard::ID_WRITE_TO_NC)) << driver.failure();
    }
    std::string scratch_file(const char* name) const {
        return platform::fs::to_system_path(std::filesystem::path(kvtif_testing::scratch()) / name);
    }
    // Takes a path as scratch_file returns it and converts it back before the file is written.
    void write_csv(const std::string& path, const std::string& body) {
        kvtif_testing::write_file(platform::fs::from_system_path(path).string(), body);
    }

    CParamSetDlg dialog;
    // Declared after the dialog and therefore destroyed before it, while the dialog it drives
    // still exists.
    Driver driver;
    std::string answer;
    int prompts = 0;
};

// Follows one grid from the NC into a file. The saved bytes must equal the sample file, so a
// change to the CSV layout or to the simulated machine's values shows up here.
TEST_F(ValueBoardOnNc, ReadShowsTheMachineValuesAndSaveAsWritesTheFile) {
    EXPECT_TRUE(servoinfo_test::HasUniqueControlIds(dialog));
    read_from_nc();
    EXPECT_TRUE(driver.boxes().size() == 1u) << "only the question";
    EXPECT_EQ(std::string(dialog.GetFileName().GetString()), "NC");
    // Every servo parameter the machine file sets, on each axis.
    const auto& axes = nc.spec().systems[0].axes;
    ASSERT_EQ(grid().GetColumnCount(), 2 + static_cast<int>(axes.size()));
    for (std::size_t a = 0; a < axes.size(); ++a) {
        for (const auto& [number, value] : axes[a].servo) {
            CString label;
            // The grid pads the number to three digits: 3 is looked up as SV003.
            label.Format("SV%03d", number);
            int row = -1;
            for (int r = 1; r < grid().GetRowCount(); ++r) {
                if (grid().GetItemText(r, 0) == label) row = r;
            }
            if (row < 0) continue;  // a number the grid leaves out
            const CString text = grid().GetItemText(row, 2 + static_cast<int>(a));
            const CString name = grid().GetItemText(row, 1);
            // Grid row 1 shows parameter 0, hence row - 1. Bit 0 of the attribute selects base 16:
            // "01A0" must be read as 416, where a decimal parse would stop at the A and give 1.
            const bool hex = dialog.GetParams()[row - 1].m_nAttribute & 1;
            EXPECT_EQ(hex ? std::strtol(text, nullptr, 16) : std::atol(text), value) << name.GetString() << " " << a;
        }
    }
    EXPECT_EQ(cell("PGN1", 0), "33");
    EXPECT_EQ(cell("SSF2", 0).size(), 4u);

    answer = scratch_file("read.csv");
    ASSERT_TRUE(driver.command(valueboard::ID_FILE_SAVE_AS));
    EXPECT_EQ(std::string(dialog.GetFileName().GetString()), answer);
    const std::string written = kvtif_testing::read_file(platform::fs::from_system_path(answer).string());
    const std::string golden = kvtif_testing::read_file(std::string(VALUEBOARD_TEST_DATA) + "/default_machine.csv");
    EXPECT_EQ(written, golden);
    // Ctrl+S now saves to that file without asking.
    const int asked = prompts;
    ASSERT_TRUE(driver.edit_cell(IDC_PARAM_GRID, row_of("PGN1"), 2, "34"));
    EXPECT_TRUE(dialog.IsChanged());
    ASSERT_TRUE(driver.key('S', platform::uikit::kModControl));
    EXPECT_EQ(prompts, asked);
    EXPECT_FALSE(dialog.IsChanged());
    // The comma after 34 belongs to the search: without it a cell holding 340 would match as well.
    EXPECT_NE(kvtif_testing::read_file(platform::fs::from_system_path(answer).string()).find("SV003,PGN1,34,"),
              std::string::npos);
}

// Selecting a row describes its parameter below the grid, a marked
// abbreviation read without its mark.
TEST_F(ValueBoardOnNc, TheSelectedRowDescribesItsParameter) {
    read_from_nc();
    ASSERT_TRUE(driver.select_cell(IDC_PARAM_GRID, row_of("PGN1"), 2));
    EXPECT_EQ(driver.utf8(valueboard::IDC_DESCRIPTION), "PGN1\n");
    int marked = -1;
    for (int r = 1; r < grid().GetRowCount() && marked < 0; ++r) {
        // The position must be above 0, because the mark counts only when it follows an
        // abbreviation.
        if (grid().GetItemText(r, 1).Find('*') > 0) marked = r;
    }
    ASSERT_GT(marked, 0) << "a parameter that needs the amplifier restarted";
    ASSERT_TRUE(driver.select_cell(IDC_PARAM_GRID, marked, 3));
    CString name = grid().GetItemText(marked, 1);
    name.Remove('*');
    EXPECT_EQ(driver.utf8(valueboard::IDC_DESCRIPTION), std::string(name.GetString()) + "\n");
}

TEST_F(ValueBoardOnNc, SaveAsAndOpenGoThroughTheFileDialog) {
    // An empty function takes away the fixture's prompt, so the dialog falls back to the real file
    // dialog.
    dialog.SetFilePrompt({});  // the file dialog itself
    read_from_nc();
    const std::string path = scratch_file("dialog.csv");
    // The handler has to be in place before the command, which runs the modal dialog and returns
    // only once it is closed.
    driver.on_modal(CFileDialog::kTemplate, [&](Driver& d) {
        // A grid read from the NC has no file name to propose, so the pattern stands in the field.
        // After the save, the open dialog below proposes the saved path instead.
        EXPECT_EQ(d.utf8(CFileDialog::kFileName), "*.csv");
        ASSERT_TRUE(d.set_text(CFileDialog::kFileName, path));
        ASSERT_TRUE(d.click(IDOK));
    });
    ASSERT_TRUE(driver.command(valueboard::ID_FILE_SAVE_AS));
    EXPECT_EQ(std::string(dialog.GetFileName().GetString()), path);
    driver.on_modal(CFileDialog::kTemplate, [&](Driver& d) {
        EXPECT_EQ(d.utf8(CFileDialog::kFileName), path);
        ASSERT_TRUE(d.cancel());
    });
    ASSERT_TRUE(driver.key('O', platform::uikit::kModControl));
    // One dialog for the save and one for the open that was cancelled.
    EXPECT_EQ(driver.modal_log().size(), 2u);
    EXPECT_FALSE(kvtif_testing::read_file(platform::fs::from_system_path(path).string()).empty());
}

TEST_F(ValueBoardOnNc, WritesOnlyTheChangedCellAndNothingForAnUnchangedGrid) {
    read_from_nc();
    const Snapshot before = snapshot();
    const int start = writes();
    // The grid still equals the NC, so even a confirmed write sends nothing.
    write_to_nc();
    EXPECT_EQ(writes(), start);
    EXPECT_EQ(snapshot(), before);

    // Column 3 is the second axis, which the snapshot below keys as axis 1.
    ASSERT_TRUE(driver.edit_cell(IDC_PARAM_GRID, row_of("VGN1"), 3, "250"));
    write_to_nc();
    EXPECT_EQ(writes(), start + 1);
    EXPECT_FALSE(dialog.IsChanged());
    Snapshot expected = before;
    expected[{1, "VGN1"}] = 250;
    EXPECT_EQ(snapshot(), expected);
    // One question came from the read and one from each of the two writes.
    EXPECT_EQ(driver.boxes().size(), 3u) << "the three questions, no error";
}

TEST_F(ValueBoardOnNc, CellChecksRefuseOutOfRangeAndMaskedValues) {
    read_from_nc();
    int lower = 0, upper = 0, attribute = 0;
    // The limits come from the NC, so the test follows whatever range the machine gives. The value
    // upper + 1 is then the smallest one above the range, and upper itself must still pass.
    ASSERT_EQ(framework::Kvtif().ServoGetLimit(0, 0, "PGN1", &lower, &upper, &attribute), 0);
    const int row = row_of("PGN1");
    EXPECT_FALSE(driver.edit_cell(IDC_PARAM_GRID, row, 2, std::to_string(upper + 1)));
    EXPECT_EQ(cell("PGN1", 0), "33");
    EXPECT_FALSE(dialog.IsChanged());
    ASSERT_TRUE(driver.edit_cell(IDC_PARAM_GRID, row, 2, std::to_string(upper)));
    EXPECT_TRUE(dialog.IsChanged());
    // A hexadecimal value keeps its last four digits.
    ASSERT_TRUE(driver.edit_cell(IDC_PARAM_GRID, row_of("SSF2"), 2, "1a0"));
    // The accepted text is rewritten in the grid's own form: upper case and padded to four digits.
    EXPECT_EQ(cell("SSF2", 0), "01A0");
    const auto boxes = driver.box_texts();
    // The question of the read and one refusal; the two accepted edits add no box.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1], "E005 入力値が不正です｡\nSV003 PGN1  $1-X軸: " + std::to_string(upper + 1));
}

// A typed text that is no whole number of the parameter (decimal digits, or
// hexadecimal ones for a hexadecimal parameter) is refused with the cell
// named; the cell keeps its value, and a write then leaves the NC as it is.
TEST_F(ValueBoardOnNc, ATypedTextThatIsNoNumberIsRefusedNamingTheCell) {
    read_from_nc();
    const Snapshot before = snapshot();
    struct Case {
        const char* name;
        const char* typed;
    };
    // The texts fail in different ways: no digits, nothing or only a blank, digits followed by
    // something else, a fraction, a hexadecimal prefix on a decimal parameter, and a number too
    // large for 32 bits. G is the first letter that is not a hexadecimal digit.
    const Case cases[] = {
        {"PGN2", "abc"}, {"PGN2", ""}, {"PGN2", " "}, {"PGN2", "12x"}, {"PGN2", "1.5"}, {"PGN2", "0x10"},
        {"PGN2", "99999999999"}, {"SSF2", "xyz"}, {"SSF2", ""}, {"SSF2", "12G"},
    };
    for (const Case& c : cases) {
        const int row = row_of(c.name);
        ASSERT_GT(row, 0) << c.name;
        const std::string shown = cell(c.name, 0);
        EXPECT_FALSE(driver.edit_cell(IDC_PARAM_GRID, row, 2, c.typed)) << c.name << " \"" << c.typed << "\"";
        EXPECT_EQ(cell(c.name, 0), shown) << c.typed;
        EXPECT_EQ(driver.box_texts().back(), std::string("E005 入力値が不正です｡\n") +
                                                 grid().GetItemText(row, 0).GetString() + " " + c.name +
                                                 "  $1-X軸: " + c.typed);
    }
    EXPECT_FALSE(dialog.IsChanged());
    const int start = writes();
    // Writing after the refusals shows that no refused text was kept behind the unchanged cells.
    write_to_nc();
    EXPECT_EQ(writes(), start);
    EXPECT_EQ(snapshot(), before);
    // Blanks around a number are no part of it.
    ASSERT_TRUE(driver.edit_cell(IDC_PARAM_GRID, row_of("PGN2"), 2, " 40 "));
    EXPECT_EQ(cell("PGN2", 0), "40");
}

TEST_F(ValueBoardOnNc, CsvOfTwoAxesWithYesShowsTheThirdAxisFromTheNcAndDoesNotWriteIt) {
    ASSERT_TRUE(driver.open(dialog));
    // Taken before the file is built, because the file's VGN1 cells are filled from it.
    const Snapshot before = snapshot();
    answer = scratch_file("two.csv");
    // PGN1 changed on both axes, VGN1 as the NC holds it.
    write_csv(answer, "Servo Parameter\r\n\r\nNo.,Abbr.,$1-X,$1-Y\r\n,,A,A\r\n,,M,M\r\n,,S,S\r\n"
                      "SV003,PGN1,40,41\r\nSV005,VGN1," +
                          std::to_string(before.at({0, "VGN1"})) + "," + std::to_string(before.at({1, "VGN1"})) +
                          "\r\n");
    const int start = writes();
    // Yes has the axes taken from the NC, so the grid gets three axis columns although the file
    // has two.
    driver.answer(IDYES);
    ASSERT_TRUE(driver.command(ID_FILE_OPEN));
    ASSERT_EQ(grid().GetColumnCount(), 5);
    EXPECT_EQ(cell("PGN1", 0), "40");
    EXPECT_EQ(cell("PGN1", 1), "41");
    EXPECT_EQ(cell("PGN1", 2), std::to_string(before.at({2, "PGN1"})));
    EXPECT_EQ(cell("VGN1", 2), std::to_string(before.at({2, "VGN1"})));
    // The grid is not the file any more: Save asks for a name.
    EXPECT_TRUE(dialog.GetFileName().IsEmpty());
    EXPECT_TRUE(dialog.IsChanged());
    // An empty answer cancels the save; the count alone shows that a name was asked for.
    answer.clear();
    const int asked = prompts;
    ASSERT_TRUE(driver.key('S', platform::uikit::kModControl));
    EXPECT_EQ(prompts, asked + 1);

    write_to_nc();
    // Only PGN1 on the first two axes differs from the NC. VGN1 and the whole third axis equal
    // what the NC holds and are skipped.
    EXPECT_EQ(writes(), start + 2);
    Snapshot expected = before;
    expected[{0, "PGN1"}] = 40;
    expected[{1, "PGN1"}] = 41;
    EXPECT_EQ(snapshot(), expected);
}

TEST_F(ValueBoardOnNc, OutOfRangeCsvValueIsRefusedBeforeAnyWrite) {
    int lower = 0, upper = 0, attribute = 0;
    ASSERT_EQ(framework::Kvtif().ServoGetLimit(0, 0, "VGN1", &lower, &upper, &attribute), 0);
    ASSERT_TRUE(driver.open(dialog));
    answer = scratch_file("range.csv");
    write_csv(answer, "Servo Parameter\r\n\r\nNo.,Abbr.,$1-X,$1-Y,$1-Z\r\n,,A,A,A\r\n,,M,M,M\r\n,,S,S,S\r\n"
                      "SV003,PGN1,40,33,33\r\nSV005,VGN1,180," + std::to_string(upper + 1) + ",180\r\n");
    // No keeps the axes of the file, so the grid is still that file and its name stays.
    driver.answer(IDNO);
    ASSERT_TRUE(driver.command(ID_FILE_OPEN));
    EXPECT_EQ(std::string(dialog.GetFileName().GetString()), answer);
    const Snapshot before = snapshot();
    const int start = writes();
    write_to_nc();
    // PGN1 on $1-X is a valid change, 33 to 40, and stands before the refused cell. That it was
    // not written either shows that all cells to be written are checked before the first write.
    EXPECT_EQ(writes(), start);
    EXPECT_EQ(snapshot(), before);
    // The box says which cell: its number and name, its axis, its text.
    EXPECT_EQ(driver.box_texts().back(), "E005 入力値が不正です｡\nSV005 VGN1  $1-Y軸: " + std::to_string(upper + 1));
    // The focus moves to the refused cell; column 3 is $1-Y.
    EXPECT_EQ(grid().GetFocusRow(), row_of("VGN1"));
    EXPECT_EQ(grid().GetFocusColumn(), 3);
}

TEST_F(ValueBoardOnNc, RefusedWriteShowsTheErrorAndKeepsWhatWasWritten) {
    read_from_nc();
    const Snapshot before = snapshot();
    ASSERT_TRUE(driver.edit_cell(IDC_PARAM_GRID, row_of("PGN1"), 2, "40"));
    ASSERT_TRUE(driver.edit_cell(IDC_PARAM_GRID, row_of("VGN1"), 2, "200"));
    // The fault hits VGN1, which is written after PGN1. Nothing is rolled back: PGN1 keeps its new
    // value of 40 in the NC and only VGN1 stays as it was.
    nc.inject(sim::ParameterFault{"VGN1", kRefusedCode, 1, -1, 0});
    write_to_nc();
    // The write error, then the cell the NC does not hold.
    ASSERT_GE(driver.box_texts().size(), 2u);
    EXPECT_EQ(driver.box_texts()[driver.box_texts().size() - 2], "E007 NCへの書込みに失敗しました｡");
    // The line gives the value the NC holds first and the grid's value after the arrow.
    EXPECT_NE(driver.box_texts().back().find("$1-X  VGN1  " + std::to_string(before.at({0, "VGN1"})) + " -> 200"),
              std::string::npos)
        << driver.box_texts().back();
    // One cell still differs from the NC, so the grid goes on counting as changed.
    EXPECT_TRUE(dialog.IsChanged());
    Snapshot expected = before;
    expected[{0, "PGN1"}] = 40;
    EXPECT_EQ(snapshot(), expected);
}

TEST_F(ValueBoardOnNc, BadFilesAreRefusedAndTheGridStays) {
    read_from_nc();
    const int rows = grid().GetRowCount();
    struct Case {
        const char* why;
        const char* body;
    };
    // Each body breaks one rule: exactly three digits in the number, the SV prefix, no more cells
    // than the header has axes, at least one parameter, at least one axis.
    const Case cases[] = {
        {"four digits", "T\r\n\r\nNo.,Abbr.,$1-X\r\n,,A\r\n,,M\r\n,,S\r\nSV0003,PGN1,1\r\n"},
        {"no SV", "T\r\n\r\nNo.,Abbr.,$1-X\r\n,,A\r\n,,M\r\n,,S\r\nXX003,PGN1,1\r\n"},
        {"more fields", "T\r\n\r\nNo.,Abbr.,$1-X\r\n,,A\r\n,,M\r\n,,S\r\nSV003,PGN1,1,2\r\n"},
        {"no parameter", "T\r\n\r\nNo.,Abbr.,$1-X\r\n,,A\r\n,,M\r\n,,S\r\n"},
        {"no axis", "T\r\n\r\nNo.,Abbr.\r\n"},
    };
    for (const Case& c : cases) {
        answer = scratch_file("bad.csv");
        write_csv(answer, c.body);
        ASSERT_TRUE(driver.command(ID_FILE_OPEN));
        // The box is compared whole: for these faults it carries no second line with a reason.
        EXPECT_EQ(driver.box_texts().back(), "E003 ﾌｧｲﾙの読込みに失敗しました｡") << c.why;
        EXPECT_EQ(grid().GetRowCount(), rows) << c.why;
        EXPECT_EQ(std::string(dialog.GetFileName().GetString()), "NC") << c.why;
    }
}

// A file cut inside its last value, and one with a cell that is no value:
// each refused on open with the reason, the grid as it was, so that nothing
// of either reaches the NC.
TEST_F(ValueBoardOnNc, ACutFileOrABadCellIsRefusedOnOpenWithItsReason) {
    read_from_nc();
    const int rows = grid().GetRowCount();
    const std::string sample = kvtif_testing::read_file(std::string(VALUEBOARD_TEST_DATA) + "/default_machine.csv");
    const std::size_t vgn1 = sample.find("SV005,VGN1,180,60,220\r\n");
    ASSERT_NE(vgn1, std::string::npos);
    struct Case {
        std::string body;
        std::string box;
    };
    const Case cases[] = {
        {sample.substr(0, vgn1 + std::string("SV005,VGN1,180,60,22").size()),
         "E003 ﾌｧｲﾙの読込みに失敗しました｡\nﾌｧｲﾙが途中で切れています｡(11行目に行の終わりがありません)"},
        {sample.substr(0, vgn1) + "SV005,VGN1,180,abc,220\r\n",
         "E003 ﾌｧｲﾙの読込みに失敗しました｡\n11行目 SV005 VGN1  $1-Y軸: \"abc\" は値として読めません｡"},
    };
    const Snapshot before = snapshot();
    for (const Case& c : cases) {
        answer = scratch_file("cut.csv");
        write_csv(answer, c.body);
        ASSERT_TRUE(driver.command(ID_FILE_OPEN));
        EXPECT_EQ(driver.box_texts().back(), c.box);
        EXPECT_EQ(grid().GetRowCount(), rows);
        EXPECT_EQ(std::string(dialog.GetFileName().GetString()), "NC");
    }
    const int start = writes();
    write_to_nc();
    EXPECT_EQ(writes(), start);
    EXPECT_EQ(snapshot(), before);
}

// The dialog left open while the NC goes away and comes back: the next read
// and write work again without the dialog being opened anew.
enum class Outage { LinkDown, NcRestarted };

class ValueBoardAcrossAnOutage : public ValueBoardOnNc, public ::testing::WithParamInterface<Outage> {
protected:
    // Two kinds of outage: the simulated NC stays up behind a dead link, or its server stops
    // altogether.
    void go_away() {
        if (GetParam() == Outage::LinkDown) nc.set_link_down(true);
        else server.stop();
    }
    void come_back() {
        if (GetParam() == Outage::LinkDown) {
            nc.set_link_down(false);
            return;
        }
        // The server starts on the same socket as before, so the open dialog can reach it without
        // being told anything new.
        std::string error;
        ASSERT_TRUE(server.start(socket, error)) << error;
    }
};

TEST_P(ValueBoardAcrossAnOutage, ReadsAndWritesAgainOnTheNextCall) {
    read_from_nc();
    go_away();
    driver.answer(IDYES);
    ASSERT_TRUE(driver.command(valueboard::ID_READ_FROM_NC));
    EXPECT_EQ(driver.box_texts().back(), "E006 NCからの読込みに失敗しました｡");
    come_back();
    // Counted after the failed read, so that exactly one further box means the question was asked
    // and no error followed.
    const std::size_t boxes = driver.box_texts().size();
    driver.answer(IDYES);
    ASSERT_TRUE(driver.command(valueboard::ID_READ_FROM_NC));
    EXPECT_EQ(driver.box_texts().size(), boxes + 1) << "only the question: " << driver.box_texts().back();
    // Taken once the NC is back, so the comparison does not depend on which values came through
    // the outage.
    const Snapshot before = snapshot();
    ASSERT_TRUE(driver.edit_cell(IDC_PARAM_GRID, row_of("PGN1"), 2, "41"));
    write_to_nc();
    Snapshot expected = before;
    expected[{0, "PGN1"}] = 41;
    EXPECT_EQ(snapshot(), expected);
    EXPECT_FALSE(dialog.IsChanged());
}

// Each outage runs as a test of its own, and the function gives it a readable name in the results.
INSTANTIATE_TEST_SUITE_P(Outages, ValueBoardAcrossAnOutage, ::testing::Values(Outage::LinkDown, Outage::NcRestarted),
                         [](const ::testing::TestParamInfo<Outage>& info) {
                             return info.param == Outage::LinkDown ? "LinkDown" : "NcRestarted";
                         });

// --- the NC gone for good during a write ------------------------------------
// ncsim in its own process, killed with SIGKILL at the first write or
// between writes, and not back while the dialog waits. Started again, it
// tells what each cell's parameter holds: every cell that does not hold the
// grid's value is named in the box with the value it holds (the ones never
// tried included), and no other; no other parameter has changed.
class ValueBoardOnNcsim
    : public framework_testing::WrapperOnNc<framework::kPinValueBoard, framework_testing::Link::Open,
                                            framework_testing::KvtifOnNcsimProcess>,
      public ::testing::WithParamInterface<int> {
protected:
    CParamSetDlg dialog;
    Driver driver;
};

// Changes six cells, lets the simulator die at a chosen write, and compares the cells named in the
// boxes with what the restarted simulator really holds.
TEST_P(ValueBoardOnNcsim, EveryCellThatStandsApartIsNamedTheUntriedIncluded) {
    using framework_testing::ParameterValues;
    ASSERT_TRUE(driver.open(dialog));
    driver.answer(IDYES);
    ASSERT_TRUE(driver.command(valueboard::ID_READ_FROM_NC)) << driver.failure();
    const CGridModel& grid = *driver.controls(IDC_PARAM_GRID).Grid(IDC_PARAM_GRID);
    ASSERT_EQ(grid.GetColumnCount(), 5) << "three axes";
    const ParameterValues before = ServoValues();
    const auto names = framework_testing::ParameterNames::FromNc(3);
    // Two parameters on every axis, written in row and axis order.
    struct Cell {
        const char* name;
        int number;
        int axis;
        int value;
    };
    // Listed in the order in which they are written, so the number of the fatal write is also a
    // position here: the fourth is VGN1 on the first axis.
    const Cell cells[] = {{"PGN1", 3, 0, 40},  {"PGN1", 3, 1, 41}, {"PGN1", 3, 2, 42},
                          {"VGN1", 5, 0, 200}, {"VGN1", 5, 1, 70}, {"VGN1", 5, 2, 230}};
    ParameterValues wanted = before;
    for (const Cell& c : cells) {
        int row = -1;
        for (int r = 1; r < grid.GetRowCount(); ++r) {
            if (grid.GetItemText(r, 1) == c.name) row = r;
        }
        ASSERT_GT(row, 0) << c.name;
        ASSERT_TRUE(driver.edit_cell(IDC_PARAM_GRID, row, 2 + c.axis, std::to_string(c.value)));
        // These keys count axes from 1 and do not pad the number: axis 0 of parameter 3 is Axis1
        // and SV3, unlike the grid's SV003.
        wanted[{"Axis" + std::to_string(c.axis + 1), "SV" + std::to_string(c.number)}] = std::to_string(c.value);
    }
    const int killAt = GetParam();
    const auto kill = framework_testing::KillAtServoWrite(*ncsim, names, killAt);
    // The write asked for, the waiting given up.
    driver.responder().answer_with([](const platform::message_box::Box& box) {
        return platform::codec::to_utf8(box.text).find(framework_testing::kNcNotBackText) != std::string::npos
                   ? IDCANCEL
                   : IDYES;
    });
    ASSERT_TRUE(driver.command(valueboard::ID_WRITE_TO_NC)) << driver.failure();
    // The write that killed the process is the last one attempted.
    EXPECT_EQ(kill->calls.size(), static_cast<std::size_t>(killAt)) << "nothing written after the NC went";
    const std::vector<std::string> boxes = driver.box_texts();
    std::string shown;
    for (const std::string& b : boxes) shown += "[" + b + "] ";
    EXPECT_EQ(framework_testing::BoxesWith(boxes, "E007 NCへの書込みに失敗しました｡"), 1) << shown;
    EXPECT_TRUE(dialog.IsChanged());

    const ParameterValues truth = ServoValuesAfterRestart();
    const std::set<std::string> told = framework_testing::LeftOverLines(boxes, framework_testing::kNotWrittenText);
    EXPECT_EQ(told, framework_testing::ExpectedLeftOverLines(wanted, truth, names)) << shown;
    // The fatal write itself does not count as done. Killed at the first write, all six cells are
    // named; killed at the fourth, three were written and 6 - 3 = 3 are named.
    EXPECT_EQ(told.size(), std::size(cells) - static_cast<std::size_t>(killAt - 1)) << shown;
}

// 1 leaves nothing written; 4 stops after PGN1 is done on all three axes and before any VGN1.
INSTANTIATE_TEST_SUITE_P(KilledAtWrite, ValueBoardOnNcsim, ::testing::Values(1, 4),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == 1 ? std::string("TheFirst") : "TheFourth";
                         });

}  // namespace
