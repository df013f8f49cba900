// The RampTune wizard on the simulated NC, driven headless through the real
// NC interface library: a whole run from the project page to the
// before/after page against the servo model's peak currents, two
// interpolating targets one after the other, the settings completing
// themselves, the job the sheet builds, and the target and detail dialogs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ncwire/nc_item_numbers.h"
#include "platform/codec.h"
#include "platform/uikit/grid_model.h"
#include "plugin_framework/kvt_ini_accessor.h"
#include "plugin_framework/program_files.h"
#include "plugins/ramptune/details_dlg.h"
#include "plugins/ramptune/select_info_dlg.h"
#include "plugins/ramptune/target_fields.h"
#include "wizard_fixture.h"

namespace {

using platform::uikit::Driver;
using ramptest::WizardOnTheNc;

constexpr const char* kAfterG0Tc1 = "AFTER_INTERP_G0_TIME_CONST1";
constexpr const char* kBeforeG0Tc1 = "BEFORE_INTERP_G0_TIME_CONST1";
constexpr const char* kAfterG1Tc1 = "AFTER_INTERP_G1_TIME_CONST1";
constexpr const char* kAfterG1Tc2 = "AFTER_INTERP_G1_TIME_CONST2";
// The tuned time constant may lie this far above or below the oracle's, as EXPECT_NEAR allows the
// difference in both directions and includes the bound itself.
constexpr double kOracleTolerance = 5;  // ms
// Has to agree with the 80 that TimeConst1_Current completes itself with: the wizard's default
// settings leave that key out, so the run under test takes its target from that default.
constexpr double kDefaultTargetShare = 0.80;  // the tuning's default target, of the current limit
constexpr int kInfoDouble = 5;
// A servo parameter listed as changed would take a row of its own and raise the count above 8.
constexpr int kBeforeAfterRows = 1 + 7;  // the header and the seven time constants shown

// Reads through an accessor made for this call, so a test sees what is stored at that moment and
// not a setting the sheet holds in memory. The result of GetString is dropped: a failed read shows
// up just as a wrong value.
std::string Ini(const char* section, const char* key) {
    CString value;
    framework::CKvtIniAccessor().GetString(section, key, value);
    return value.GetString();
}

class Wizard : public WizardOnTheNc {
protected:
    // The pointer is dereferenced unchecked, so use this and the helpers below once the
    // before/after page has its controls; the tests first assert that page 4 is active.
    CGridModel& DiffGrid() { return *sheet.m_DiffPage.Controls().Grid(framework::IDC_DIFF_GRID); }
    // Row 0 is the header, so the search starts at 1 and returns the first row whose column 1
    // holds the name. A name that is not found fails the test without stopping it, and the caller
    // goes on with -1.
    int DiffRow(const char* name) {
        for (int row = 1; row < DiffGrid().GetRowCount(); ++row)
            if (DiffGrid().GetItemText(row, 1) == name) return row;
        ADD_FAILURE() << "no row " << name;
        return -1;
    }
    // Column 0 holds "-----" for a time constant, column 1 the name, column 2 the value before the
    // tuning and column 3 the value after it.
    std::string Cell(int row, int column) { return DiffGrid().GetItemText(row, column).GetString(); }
};

// From the machine's own time constant, from one above the target crossing
// and from the crossing itself: each start takes another path through the
// rough, increase and decrease steps.
class WizardFrom : public Wizard, public ::testing::WithParamInterface<int> {};

// The starting value is written before the snapshot is taken, so the snapshot holds it and the
// final Restore has to bring it back. Starting from 100, Apply writes the tuned value plus 10, and
// Restore must write 100 again, not the tuned value.
TEST_P(WizardFrom, TunesTheRapidTraverseToTheTargetThenAppliesAndRestoresOnTheLastPage) {
    SetNc(kAfterG0Tc1, GetParam());
    const std::string before = parameter_snapshot();
    const int tc1Before = Nc(kAfterG0Tc1);
    double limit = 0;
    ASSERT_EQ(framework::Kvtif().GetInformation(0, 0, "MAX_CURRENT_ORG", &limit, kInfoDouble), 0);
    // The servo model's limit is read from the NC interface rather than fixed here; a limit of 50,
    // for example, gives a target of 40.
    const double target = kDefaultTargetShare * limit;
    StartRun();
    WaitForRunEnd();
    // A failed run closes the wizard, so this stops the test before it judges a time constant that
    // no completed tuning has set; the boxes then tell the reason.
    ASSERT_FALSE(sheet.IsEnded()) << Boxes();
    const int tc1 = Nc(kAfterG0Tc1);
    EXPECT_NEAR(tc1, ramptest::OracleTargetTimeConstant(), kOracleTolerance);
    const std::vector<ramptest::Step> steps = ramptest::LoggedSteps();
    // Needed before the index size() - 2 below: the size is unsigned, and with fewer than two
    // steps the subtraction would wrap round to a huge index.
    ASSERT_GE(steps.size(), 2u);
    // The two checks together pin where the search stops: the last measurement is at or below the
    // target while the one before it was still above. A search that stopped early, or one that
    // went on lengthening the time constant after meeting the target, would fail one of them.
    EXPECT_LE(steps.back().peak, target) << "the last peak meets the target";
    EXPECT_GT(steps[steps.size() - 2].peak, target) << "the one before was above it";
    EXPECT_EQ(steps.back().tc1, tc1);
    EXPECT_TRUE(driver.enabled(ID_WIZNEXT));

    ASSERT_TRUE(driver.next()) << driver.failure();
    ASSERT_EQ(sheet.GetActiveIndex(), 4);
    EXPECT_EQ(DiffGrid().GetRowCount(), kBeforeAfterRows) << "the tuning changed no servo parameter";
    // The grid opens on the first before-value; a time constant has no description.
    EXPECT_EQ(DiffGrid().GetColumnWidth(0), 50);
    EXPECT_EQ(DiffGrid().GetColumnWidth(1), 60);
    EXPECT_EQ(DiffGrid().GetFocusRow(), 1);
    EXPECT_EQ(DiffGrid().GetFocusColumn(), 2);
    EXPECT_EQ(driver.text(framework::IDC_DIFF_TEXT), "");
    const int row = DiffRow("G0tL");
    // Selecting the after-value moves the focus off the cell the grid opened on, so the empty
    // description is checked for a cell chosen by the user as well.
    ASSERT_TRUE(driver.select_cell(framework::IDC_DIFF_GRID, row, 3));
    EXPECT_EQ(driver.text(framework::IDC_DIFF_TEXT), "");
    EXPECT_EQ(Cell(row, 2), std::to_string(tc1Before));
    EXPECT_EQ(Cell(row, 3), std::to_string(tc1));

    // The rapid row names the parameter both rapid modes share: both lists take it.
    ASSERT_TRUE(driver.edit_cell(framework::IDC_DIFF_GRID, row, 3, std::to_string(tc1 + 10)));
    // The reply is set before the click, because the confirmation comes up while the click is
    // being handled and there is no user to answer it.
    driver.answer(IDOK);
    ASSERT_TRUE(driver.click(framework::IDC_DIFF_APPLY));
    EXPECT_EQ(Nc(kAfterG0Tc1), tc1 + 10);
    EXPECT_EQ(Nc(kBeforeG0Tc1), tc1 + 10);
    // The sheet's own record has to follow the NC; a later page or Restore working from a stale
    // record would otherwise disagree with what was written.
    EXPECT_EQ(sheet.m_TimeConstants.Records(1, ramptune::kSharedTimeConstantList)[0].m_nValue, tc1 + 10);
    EXPECT_EQ(Cell(DiffRow("G0tL"), 3), std::to_string(tc1 + 10));
    // Once the edit is written, the grid and the NC agree again and there is nothing left to
    // apply.
    EXPECT_FALSE(driver.enabled(framework::IDC_DIFF_APPLY));

    driver.answer(IDOK);
    ASSERT_TRUE(driver.click(framework::IDC_DIFF_RESTORE));
    // The whole snapshot is compared, not just the rapid time constant, so a parameter that the
    // tuning or Apply changed and Restore missed would show here, the before-interpolation list
    // included.
    EXPECT_EQ(parameter_snapshot(), before) << "Restore after Apply writes the values from before the tuning";
    EXPECT_EQ(Cell(DiffRow("G0tL"), 3), std::to_string(tc1Before));
}

// The cases are named 100ms, 30ms and 17ms. GoogleTest wants unique names of letters, digits and
// underscores, so a repeated or negative start cannot be added without changing the name function.
INSTANTIATE_TEST_SUITE_P(StartingTimeConstant, WizardFrom, ::testing::Values(100, 30, 17),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "ms"; });

// The NC not answering the first read of the servo parameters after the
// tuning, and any waiting for it given up: that parameter's value after the
// tuning is unknown, so it is not known to differ from before, and the
// before/after page does not list it as changed to 0.
TEST_F(Wizard, AServoParameterWhoseReadAfterTheTuningFailedIsNotListedAsChanged) {
    // The code is above the largest 32-bit signed value, so the cast turns it into the negative
    // number with the same bits.
    constexpr std::int32_t kTimeOut = static_cast<std::int32_t>(0x82020014u);
    StartRun();
    WaitForRunEnd();
    ASSERT_FALSE(sheet.IsEnded()) << Boxes();
    // Injected after the run has ended, so the tuning itself completes undisturbed and the fault
    // meets the reads made when Next leads to the before/after page.
    nc.inject(sim::Fault{sim::Fault::Kind::time_out, nc_item::kServoParameter, kTimeOut, 1});
    // The box that offers a retry is told from others by its text and gets Cancel, which gives up
    // the waiting and leaves the value unread. A retry could fetch it after all and the case would
    // not arise. Other boxes get the default answer for their style.
    driver.responder().answer_with([](const platform::message_box::Box& box) {
        const bool asksToWaitOn = platform::codec::to_utf8(box.text).find("[再試行]") != std::string::npos;
        return asksToWaitOn ? IDCANCEL : platform::message_box::default_answer(box.style);
    });
    ASSERT_TRUE(driver.next()) << driver.failure() << Boxes();
    nc.clear_faults();
    ASSERT_EQ(sheet.GetActiveIndex(), 4) << Boxes();
    std::string servoRows;
    // Time constant rows are passed over by their "-----", and the rest are gathered as
    // name=value. A failed read taken for 0 would thus appear as "name=0 " in the failure text,
    // which tells which parameter it was.
    for (int row = 1; row < DiffGrid().GetRowCount(); ++row)
        if (Cell(row, 0) != "-----") servoRows += Cell(row, 1) + "=" + Cell(row, 3) + " ";
    EXPECT_EQ(servoRows, "") << "the tuning changed no servo parameter";
}

// The program page of the target about to be tuned: the mode's programs and
// their sampling times; the editor changes only the programs the modes run.
TEST_F(Wizard, ProgramPageShowsTheTargetsProgramsAndItsEditorEditsOnlyThoseInUse) {
    Open();
    ASSERT_TRUE(driver.next()) << driver.failure() << Boxes();
    ASSERT_TRUE(driver.next()) << driver.failure() << Boxes();
    ASSERT_EQ(sheet.GetActiveIndex(), 2) << Boxes();
    const framework::CProgramSet& set = ramptune::AccelProgramSet();
    const CString folder = framework::FindKindFolder(m_strProject + "/$1-X/", "TimeConstant");
    // These two slots are the ones that the mode chosen in the settings runs, so both must be
    // shown and have their labels enabled.
    for (int slot : {0, 2}) {  // G0Pos and G0a: after-interpolation rapid
        CString text;
        ASSERT_EQ(framework::ReadProgramText(folder + set.slots[slot].file, text), 1);
        EXPECT_EQ(sheet.m_ProgramPage.Controls().GetText(set.slots[slot].pageEdit), text) << slot;
        // The sampling time is expected to come from the program text itself, so it is compared
        // with what the parser makes of the file just read.
        EXPECT_DOUBLE_EQ(sheet.m_adSamplingTime[slot], framework::ParseSmpTime(text)) << slot;
        EXPECT_TRUE(driver.enabled(set.slots[slot].label)) << slot;
    }
    EXPECT_FALSE(driver.enabled(set.slots[3].label)) << "G1aa: cutting feed is not chosen";
    CString measuring;
    // Kept from before the editor opens, to prove at the end that the file still holds the same
    // text.
    ASSERT_EQ(framework::ReadProgramText(folder + set.slots[2].file, measuring), 1);
    // The handler is registered first because the dialog runs inside the click that opens it. A
    // failed ASSERT in here leaves just the handler, and the test body then goes on after the
    // click.
    driver.on_modal(framework::IDD_EDIT_PROGRAM, [&](Driver& d) {
        EXPECT_FALSE(d.set_text(set.slots[3].editorEdit, "(smptime=1)")) << "a program the modes do not run";
        // An emptied program is refused and the editor stays open.
        ASSERT_TRUE(d.set_text(set.slots[2].editorEdit, "  "));
        // Yes asks for saving, which is what brings up the refusal; two spaces count as an empty
        // program.
        d.answer(IDYES);
        ASSERT_TRUE(d.click(IDOK));
        EXPECT_FALSE(d.ended());
        EXPECT_EQ(d.box_texts().back(), "E013 調整用ﾌﾟﾛｸﾞﾗﾑが作成されていません｡");
        // The text differs from the file's, so the unchanged file at the end shows that No
        // discarded an edit and not that there was none to save.
        ASSERT_TRUE(d.set_text(set.slots[2].editorEdit, "(smptime=1)"));
        d.answer(IDNO);  // keep the programs as they are
        ASSERT_TRUE(d.click(IDOK));
    });
    ASSERT_TRUE(driver.click(framework::IDC_DISP_EDIT_BUTTON)) << driver.failure();
    // Shows that the editor did open; without it the expectations inside the handler might never
    // have run and the test would still pass.
    EXPECT_EQ(driver.modal_log().back(), framework::IDD_EDIT_PROGRAM);
    CString after;
    ASSERT_EQ(framework::ReadProgramText(folder + set.slots[2].file, after), 1);
    EXPECT_EQ(after, measuring) << "nothing was saved";
}

// Binary mode keeps carriage returns as they are on disk, which the save checks depend on. A file
// that cannot be opened gives an empty string.
std::string FileBytes(const CString& path) {
    std::ifstream in(framework::ResolveProgramPath(path), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Replaces the whole content. The stream is a temporary that closes at the end of the statement,
// so the bytes are in the file before the next line reads it.
void WriteBytes(const CString& path, const std::string& bytes) {
    std::ofstream(framework::ResolveProgramPath(path), std::ios::binary | std::ios::trunc) << bytes;
}

// The argument is a copy, so the caller's bytes stay as they were.
std::string WithoutCr(std::string bytes) {
    std::erase(bytes, '\r');
    return bytes;
}

// Expects bare line ends: "a\n" becomes "a\r\n", but text that already has "\r\n" would come out
// with "\r\r\n".
std::string WithCr(const std::string& bytes) {
    std::string crLf;
    for (const char c : bytes) crLf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return crLf;
}

// Yes in the editor saves the programs in their order, changed or not, and
// stops at an emptied one with E013, the editor open and those before it
// saved; No then closes it as its exit does, and the page reads the programs
// again. The positioning program ended by hand ("N20 M30") is what the page
// shows on the next start.
TEST_F(Wizard, TheEditorSavesEveryProgramInOrderUntilAnEmptyOneAndTheNextStartShowsTheEdit) {
    const framework::CProgramSet& set = ramptune::AccelProgramSet();
    const CString folder = framework::FindKindFolder(m_strProject + "/$1-X/", "TimeConstant");
    const auto path = [&](int slot) { return folder + set.slots[static_cast<std::size_t>(slot)].file; };
    // G1Pos and G1b as another editor left them, with bare line ends.
    const std::string g1Pos = WithoutCr(FileBytes(path(1)));
    const std::string g1b = WithoutCr(FileBytes(path(6)));
    // The bare line ends serve as a marker, since the editor writes "\r\n". Slot 1 turning to
    // "\r\n" proves that it was written although its text did not change, and slot 6 keeping "\n"
    // proves that saving never reached it.
    WriteBytes(path(1), g1Pos);
    WriteBytes(path(6), g1b);
    const std::string g0a = FileBytes(path(2));
    CString positioning;
    ASSERT_EQ(framework::ReadProgramText(path(0), positioning), 1);
    // Guards the cut below: "M30\r\n" is five characters, and taking them off leaves the text at
    // the start of a new line, where "N20 M30" is then put.
    ASSERT_TRUE(std::string(positioning.GetString()).ends_with("\r\nM30\r\n"));
    const CString edited = positioning.Left(positioning.GetLength() - 5) + "N20 M30\r\n";  // ended by hand

    Open();
    ASSERT_TRUE(driver.next()) << driver.failure() << Boxes();
    ASSERT_TRUE(driver.next()) << driver.failure() << Boxes();
    ASSERT_EQ(sheet.GetActiveIndex(), 2) << Boxes();
    driver.on_modal(framework::IDD_EDIT_PROGRAM, [&](Driver& d) {
        // Slot 0 is changed, slot 1 left alone and slot 2 blanked, so saving in slot order writes
        // 0 and 1, stops at 2 and leaves 6 untouched.
        ASSERT_TRUE(d.set_text(set.slots[0].editorEdit, edited.GetString()));
        ASSERT_TRUE(d.set_text(set.slots[2].editorEdit, " "));
        d.answer(IDYES);
        ASSERT_TRUE(d.click(IDOK));
        EXPECT_FALSE(d.ended()) << "G0a is empty";
        EXPECT_EQ(d.box_texts().back(), "E013 調整用ﾌﾟﾛｸﾞﾗﾑが作成されていません｡");
        // The file ends in a "%" that the editor's text does not show, so the two differ by that
        // character after a save.
        EXPECT_EQ(FileBytes(path(0)), std::string(edited.GetString()) + "%");
        EXPECT_EQ(FileBytes(path(1)), WithCr(g1Pos)) << "saved too, though unchanged";
        EXPECT_EQ(FileBytes(path(2)), g0a) << "not saved empty";
        EXPECT_EQ(FileBytes(path(6)), g1b) << "after the empty one: not saved";
        d.answer(IDNO);
        ASSERT_TRUE(d.click(IDOK));
    });
    ASSERT_TRUE(driver.click(framework::IDC_DISP_EDIT_BUTTON)) << driver.failure();
    EXPECT_EQ(sheet.m_ProgramPage.Controls().GetText(set.slots[0].pageEdit), edited) << "read again after No";
    EXPECT_EQ(FileBytes(path(2)), g0a);

    // Closes the first wizard, answering its question with OK, before a second one opens on the
    // same settings and project.
    driver.answer(IDOK);
    ASSERT_TRUE(driver.cancel());
    // A new sheet with its own driver holds none of the first one's state, so the edited text it
    // shows must have come from the file.
    ramptune::CGAcceleSheet next{framework::IDS_PLUGIN_NAME, nullptr, 0, nullptr, nullptr, nullptr};
    Driver nextDriver;
    ASSERT_EQ(next.Setup(), 1);
    ASSERT_TRUE(nextDriver.open(next)) << nextDriver.failure();
    ASSERT_TRUE(nextDriver.next()) << nextDriver.failure();
    ASSERT_TRUE(nextDriver.next()) << nextDriver.failure();
    ASSERT_EQ(next.GetActiveIndex(), 2) << "the program page is not passed over";
    // The streamed text is evaluated just when the expectation fails, and then there is at least
    // one box, so the index 0 is in range.
    EXPECT_TRUE(nextDriver.box_texts().empty()) << nextDriver.box_texts()[0];
    EXPECT_EQ(next.m_ProgramPage.Controls().GetText(set.slots[0].pageEdit), edited);
}

// X and Y are both chosen and no adjustment keys are given, so the modes complete themselves with
// their defaults: after-interpolation rapid traverse and no cutting feed.
class AxisWithoutAProgram : public WizardOnTheNc {
protected:
    AxisWithoutAProgram()
        : WizardOnTheNc("[GenerateAcceleration_Project]\r\nProject=Ramp1\r\n"
                        "[GenerateAcceleration_Axis]\r\nAxisState0=1\r\nAxisState1=1\r\n") {}
};

// An axis that lacks one program of the time-constant catalogue cannot be a
// target; the others can.
TEST_F(AxisWithoutAProgram, CannotBeATarget) {
    const CString folder = framework::FindKindFolder(m_strProject + "/$1-Y/", "TimeConstant");
    // The default modes do not run G1ab, which belongs to cutting without dwell. Y is refused all
    // the same, so the check covers the catalogue and not just the programs the target needs. The
    // file is removed before the wizard opens, so that its first look at the folder finds it
    // missing.
    ASSERT_TRUE(std::filesystem::remove(framework::ResolveProgramPath(folder + "G1ab.eia")));
    Open();
    ASSERT_TRUE(driver.next()) << driver.failure();
    ASSERT_EQ(sheet.GetActiveIndex(), 1) << Boxes();
    EXPECT_EQ(sheet.GetProgramExists(0), 1);
    EXPECT_EQ(sheet.GetProgramExists(1), 0);
    // Next itself succeeds as a click even though the wizard refuses to move on, so the refusal
    // has to be read from the page index and the box.
    ASSERT_TRUE(driver.next());
    EXPECT_EQ(sheet.GetActiveIndex(), 1) << "the target page stays";
    ASSERT_FALSE(driver.box_texts().empty());
    EXPECT_EQ(driver.box_texts().back(), "E012 $1-Y軸の加工ﾌﾟﾛｸﾞﾗﾑが作成されていません｡");
}

class TwoInterpolatingTargets : public WizardOnTheNc {
protected:
    // X and Y cutting after interpolation with dwell, as axes that interpolate,
    // the current kept within its whole limit: one measurement each.
    TwoInterpolatingTargets()
        : WizardOnTheNc("[GenerateAcceleration_Project]\r\nProject=Ramp1\r\n"
                        "[GenerateAcceleration_Axis]\r\nAxisState0=1\r\nAxisState1=1\r\n"
                        "[GenerateAcceleration_Adjust]\r\nAfterFast0=0\r\nAfterFast1=0\r\n"
                        "AfterCut0=1\r\nAfterCut1=1\r\nAxisAdjust0=1\r\nAxisAdjust1=1\r\n"
                        "TimeConst_Fixed0=100\r\nTimeConst_Fixed1=100\r\n") {}
};

// X starts with 30 and 5, Y with 40 and 8. Axes that interpolate together need equal cutting time
// constants, so both must end with Y's pair, as its first time constant is the longer.
TEST_F(TwoInterpolatingTargets, RunOneAfterTheOtherAndShareTheLongerCuttingTimeConstants) {
    SetNc(kAfterG1Tc1, 30, 0);
    SetNc(kAfterG1Tc2, 5, 0);
    SetNc(kAfterG1Tc1, 40, 1);
    SetNc(kAfterG1Tc2, 8, 1);
    // Read before the run, so that a change to the third axis cannot go unnoticed.
    const int zTc1 = Nc(kAfterG1Tc1, 2);
    StartRun();
    // The page is noted after each move. Leaving the first run leads back to the programs, page 2,
    // because a second target is waiting; leaving the second leads on to page 4.
    std::vector<int> pages{sheet.GetActiveIndex()};
    WaitForRunEnd();
    ASSERT_FALSE(sheet.IsEnded()) << Boxes();
    ASSERT_TRUE(driver.next()) << driver.failure();
    pages.push_back(sheet.GetActiveIndex());
    ASSERT_TRUE(driver.next()) << driver.failure() << Boxes();
    pages.push_back(sheet.GetActiveIndex());
    // Waits for the second target's job; the shared time constants are checked after both jobs
    // have ended.
    WaitForRunEnd();
    ASSERT_FALSE(sheet.IsEnded()) << Boxes();
    ASSERT_TRUE(driver.next()) << driver.failure();
    pages.push_back(sheet.GetActiveIndex());
    EXPECT_EQ(pages, (std::vector<int>{3, 2, 3, 4})) << "execution, programs, execution, before/after";
    for (int axis : {0, 1}) {
        EXPECT_EQ(Nc(kAfterG1Tc1, axis), 40) << axis;
        EXPECT_EQ(Nc(kAfterG1Tc2, axis), 8) << "with the longer one's second time constant";
    }
    EXPECT_EQ(Nc(kAfterG1Tc1, 2), zTc1) << "an axis that is no target keeps its own";
}

// Almost every key is missing here, and three hold unusual values: a selection state of 2, a share
// that is no number and a graph switch that is no number.
class Settings : public WizardOnTheNc {
protected:
    Settings()
        : WizardOnTheNc("[GenerateAcceleration_Axis]\r\nAxisState1=2\r\n"
                        "[GenerateAcceleration_Adjust]\r\nTimeConst1_Current2=abc\r\n"
                        "[CommonSetting]\r\nShowGraph=x\r\n") {}
};

TEST_F(Settings, CompleteThemselvesWithTheirDefaultsAndSaveTheChoices) {
    // Setup alone completes the settings; no page has to be opened for the defaults to be in
    // KVT.ini.
    ASSERT_EQ(sheet.Setup(), 1);
    // The digit that ends an axis key is the axis index, so the table samples different axes.
    // ShowGraph was written as x and must read back as 1, which shows that an unusable switch is
    // replaced and not just a missing one filled in.
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } defaults[] = {
        {"GenerateAcceleration_Project", "Project", ""},
        {"GenerateAcceleration_Axis", "AxisState0", "0"},
        {"GenerateAcceleration_Adjust", "AxisAdjust0", "0"},
        {"GenerateAcceleration_Adjust", "AfterFast0", "1"},
        {"GenerateAcceleration_Adjust", "AfterCut0", "0"},
        {"GenerateAcceleration_Adjust", "BeforeFast2", "0"},
        {"GenerateAcceleration_Adjust", "BeforeCut2", "0"},
        {"GenerateAcceleration_Adjust", "Dwell0", "1"},
        {"GenerateAcceleration_Adjust", "AdjustBasis0", "0"},
        {"GenerateAcceleration_Adjust", "TimeConst_Fixed0", "90"},
        {"GenerateAcceleration_Adjust", "TimeConst1_Current0", "80"},
        {"GenerateAcceleration_Adjust", "SetTimeConst2_Current0", "0"},
        {"GenerateAcceleration_Adjust", "TimeConst2_Current0", "30"},
        {"CommonSetting", "ShowGraph", "1"},
        {"CommonSetting", "ShowWarningDialog", "0"},
        {"GraphSetting", "FontHeight", "18"},
        {"GraphSetting", "Droop_Return", "1"},
        {"GenerateAcceleration", "TimeConst1TuningParameter1", "10"},
        {"GenerateAcceleration", "TimeConst1TuningParameter2", "5"},
        {"GenerateAcceleration", "TimeConstCoe", "1.05"},
    };
    for (const auto& d : defaults) EXPECT_EQ(Ini(d.section, d.key), d.value) << d.section << " " << d.key;
    EXPECT_DOUBLE_EQ(sheet.m_Settings.droopReturnWidth, 50.0);
    EXPECT_DOUBLE_EQ(sheet.m_Settings.timeConstCoe, 1.05);
    EXPECT_EQ(sheet.m_aTarget[1].m_nSelected, 1) << "AxisState 2 selects like 1";
    EXPECT_EQ(std::string(ramptune::TargetPercent(sheet.m_aTarget[2]).GetString()), "0")
        << "a share that is no number reads as 0, which the tuning refuses";
    // The state read as 2 was taken for a plain selection, so saving writes it back as 1.
    sheet.SaveSettings();
    EXPECT_EQ(Ini("GenerateAcceleration_Axis", "AxisState1"), "1");
}

// The job of a target: one procedure per chosen mode in the fixed order,
// each on the mode's two programs.
TEST_F(Wizard, BuildsOneProcedurePerModeOnItsPrograms) {
    ASSERT_EQ(sheet.Setup(), 1);
    // No page is opened in this test, so the project name that the program paths are built from is
    // set by hand.
    sheet.m_ProjectPage.m_strProjectName = ramptest::kProject;
    framework::CAdjustInfo& x = sheet.m_aTarget[0];
    for (int& mode : x.m_anFeedMode) mode = 1;
    sheet.KeepBeforeTuning();
    // Dwell decides just the second program of after-interpolation cutting: G1aa with it, G1ab
    // without. The other three procedures must come out the same in both rounds.
    const struct {
        int dwell;
        const char* afterCut;
    } cases[] = {{1, "G1aa.eia"}, {0, "G1ab.eia"}};
    for (const auto& c : cases) {
        ramptune::Dwell(x) = c.dwell;
        auto job = sheet.BuildTargetJob(0);
        ASSERT_EQ(job.size(), 4u);
        const char* expected[4][2] = {{"G0Pos.eia", "G0a.eia"},
                                      {"G1Pos.eia", c.afterCut},
                                      {"G0Pos.eia", "G0b.eia"},
                                      {"G1Pos.eia", "G1b.eia"}};
        // Each pair is the complement mode, 1 for after and 0 for before interpolation, then the
        // feed mode, 0 for rapid and 1 for cutting. The order is that of the expected programs
        // above.
        const int modes[4][2] = {{1, 0}, {1, 1}, {0, 0}, {0, 1}};
        for (std::size_t m = 0; m < job.size(); ++m) {
            // The cast is unchecked and relies on the sheet building every procedure of its job as
            // this tuning class; a job with another type among them would need a different test.
            const auto& t = static_cast<const ramptune::CAccelerationTuning&>(*job[m].tuning);
            EXPECT_EQ(t.m_iComplementMode, modes[m][0]) << m;
            EXPECT_EQ(t.m_iFeedMode, modes[m][1]) << m;
            for (int p = 0; p < 2; ++p) {
                const std::string path = t.Programs().path[p].GetString();
                // Keeps what follows the last slash. Without a slash rfind gives npos, npos + 1
                // wraps to 0, and the whole string is compared.
                EXPECT_EQ(path.substr(path.rfind('/') + 1), expected[m][p]) << m << " " << p;
            }
        }
    }
    // Two of the four modes are switched off, so two procedures remain: a mode not chosen leaves
    // no empty entry in the job.
    x.m_anFeedMode[ramptune::kAfterFast] = 0;
    x.m_anFeedMode[ramptune::kBeforeCut] = 0;
    EXPECT_EQ(sheet.BuildTargetJob(0).size(), 2u);
}

TEST_F(Wizard, TargetDialogStartsFromTheDefaultsAndOffersInterpolationOnlyForCuttingFeeds) {
    ASSERT_EQ(sheet.Setup(), 1);
    framework::CAdjustInfo& x = sheet.m_aTarget[0];
    // X was a target with choices of its own, then deleted: they stay in its record.
    x.m_nSelected = 0;
    ramptune::AdjustBasis(x) = 1;
    ramptune::TargetPercent(x) = "70";
    // Hides the fixture's driver of the same name; the dialog is run by itself, without the wizard
    // being open.
    Driver driver;
    driver.on_modal(ramptune::IDD_ACCEL_TARGET, [](Driver& d) {
        using namespace ramptune;
        EXPECT_EQ(d.controls(IDC_TARGET_AFTER_FAST).GetCheck(IDC_TARGET_AFTER_FAST), 1);
        EXPECT_FALSE(d.enabled(IDC_TARGET_INTERP)) << "rapid traverse does not interpolate";
        EXPECT_FALSE(d.enabled(IDC_TARGET_DWELL_ON));
        // A cutting feed is what makes dwell and interpolation available; taking it away again
        // must also clear the interpolation just checked, or a rapid-only target would be saved as
        // interpolating.
        ASSERT_TRUE(d.check(IDC_TARGET_AFTER_CUT, true));
        EXPECT_TRUE(d.enabled(IDC_TARGET_DWELL_ON));
        ASSERT_TRUE(d.check(IDC_TARGET_INTERP, true));
        ASSERT_TRUE(d.check(IDC_TARGET_AFTER_CUT, false));
        EXPECT_FALSE(d.enabled(IDC_TARGET_INTERP));
        EXPECT_EQ(d.controls(IDC_TARGET_INTERP).GetCheck(IDC_TARGET_INTERP), 0) << "cleared as it was disabled";
        ASSERT_TRUE(d.check(IDC_TARGET_AFTER_FAST, false));
        EXPECT_FALSE(d.enabled(IDOK)) << "no mode chosen";
        EXPECT_FALSE(d.enabled(IDC_TARGET_DETAILS));
        // Cutting before interpolation is enough to make interpolation available again, and since
        // it was cleared above it has to be checked anew.
        ASSERT_TRUE(d.check(IDC_TARGET_BEFORE_CUT, true));
        ASSERT_TRUE(d.check(IDC_TARGET_INTERP, true));
        ASSERT_TRUE(d.click(IDC_TARGET_BASIS_CURRENT));
        ASSERT_TRUE(d.click(IDOK));
    });
    ramptune::CSelectInfoDlg dialog;
    // With -1 the target is added rather than edited, so the dialog starts from the defaults and
    // not from the 1 and "70" kept in the record.
    ASSERT_EQ(dialog.EditEntry(sheet.m_aTarget, 1, -1), 1);
    EXPECT_EQ(x.m_nSelected, 1);
    EXPECT_EQ(x.m_nInterpolation, 1);
    // The after-interpolation modes were both unchecked in the dialog, which leaves
    // before-interpolation cutting as the one chosen mode.
    EXPECT_EQ((std::vector<int>(std::begin(x.m_anFeedMode), std::end(x.m_anFeedMode))),
              (std::vector<int>{0, 0, 0, 1}));
    EXPECT_EQ(ramptune::AdjustBasis(x), 1);
    EXPECT_EQ(std::string(ramptune::TargetPercent(x).GetString()), "80") << "added anew: the default, not the kept 70";
    EXPECT_EQ(std::string(ramptune::FixedPercent(x).GetString()), "90");
    EXPECT_EQ(ramptune::Dwell(x), 1);
}

// The dialog stays open through the refused cases and closes on the accepted one, so the accepted
// case must remain last in the table.
TEST(DetailDialog, RefusesSharesThatAreNoWholeNumberFrom1To100) {
    Driver driver;
    const struct {
        UINT edit;
        const char* text;
        bool accepted;
    } cases[] = {{ramptune::IDC_TARGET_EDIT, "0", false},   {ramptune::IDC_TARGET_EDIT, "101", false},
                 {ramptune::IDC_TARGET_EDIT, "5.5", false}, {ramptune::IDC_TARGET_EDIT, "-5", false},
                 {ramptune::IDC_SCURVE_EDIT, "0", false},   {ramptune::IDC_SCURVE_EDIT, "5.5", false},
                 {ramptune::IDC_TARGET_EDIT, "100", true}};
    driver.on_modal(ramptune::IDD_ACCEL_DETAILS, [&](Driver& d) {
        using namespace ramptune;
        EXPECT_FALSE(d.enabled(IDC_FIXED_EDIT)) << "the other basis's share";
        EXPECT_TRUE(d.enabled(IDC_TARGET_EDIT));
        EXPECT_FALSE(d.enabled(IDC_SCURVE_EDIT));
        // The S-curve share can be edited, and so refused, just while its box is checked; the
        // cases for it need this.
        ASSERT_TRUE(d.check(IDC_SCURVE_CHECK, true));
        EXPECT_TRUE(d.enabled(IDC_SCURVE_EDIT));
        ASSERT_TRUE(d.set_text(IDC_TARGET_EDIT, ""));
        EXPECT_FALSE(d.enabled(IDOK)) << "an empty share";
        for (const auto& c : cases) {
            // The edit under test gets the case's text and the other a valid share, so a refusal
            // can come from one field alone and exactly one box is due.
            ASSERT_TRUE(d.set_text(IDC_TARGET_EDIT, c.edit == IDC_TARGET_EDIT ? c.text : "70"));
            ASSERT_TRUE(d.set_text(IDC_SCURVE_EDIT, c.edit == IDC_SCURVE_EDIT ? c.text : "30"));
            // The driver keeps the boxes of earlier cases, so the count is taken anew before each
            // click and compared with the count after it.
            const std::size_t boxes = d.boxes().size();
            ASSERT_TRUE(d.click(IDOK));
            EXPECT_EQ(d.boxes().size(), boxes + (c.accepted ? 0 : 1)) << c.text;
            if (!c.accepted) {
                const std::string text = d.box_texts().back();
                // The box has to name the field that was refused, which tells a refusal of the
                // right edit from one of its neighbour.
                EXPECT_NE(text.find(c.edit == IDC_TARGET_EDIT ? "電流の上限値" : "S時ﾌｨﾙﾀ"), std::string::npos) << text;
                EXPECT_NE(text.find("(1～100)"), std::string::npos) << text;
            }
        }
    });
    // Basis 1 selects the target share of 80, which is why the fixed share of 90 is disabled in
    // the dialog; the S-curve starts switched off with 30 kept ready.
    ramptune::AccelDetails details{1, "90", "80", 0, "30"};
    ramptune::CAccelDetailsDlg dialog;
    EXPECT_EQ(dialog.RunDetails(details), IDOK);
    // The results are those of the last case: 100 in the target, the valid 30 that went with it,
    // and the S-curve switched on by the handler.
    EXPECT_EQ(std::string(details.targetPercent.GetString()), "100");
    EXPECT_EQ(std::string(details.sCurvePercent.GetString()), "30");
    EXPECT_EQ(details.sCurve, 1);
}

}  // namespace
