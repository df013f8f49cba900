// The channel items, the sampling conditions, the program record and the
// runner's settings, without an NC.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "matwrap/matrix.h"
#include "platform/archive.h"
#include "platform/paths.h"
#include "platform/uikit/driver.h"
#include "plugin_libs/measurement/kept_axis.h"
#include "plugin_libs/measurement/mes_program_data.h"
#include "plugin_libs/measurement/mes_run_program.h"
#include "plugin_libs/measurement/mes_sampling_info.h"
#include "plugin_libs/measurement/samp_item_info.h"

namespace {

using measure::CMesProgramData;
using measure::CMesRunProgram;
using measure::CSampItemInfo;
using measure::CSampItemInfoAry;

// Runs the measurement data classes and the runner against small files in a scratch folder named
// after the process, so that two test processes do not overwrite each other's files. This helper
// creates the folder but only names the file; the tests fill it through write, and those with a
// table of cases rewrite one path for each case. The two runner tests about program files also put
// a settings file into the user data folder and remove it at their end. Where message boxes
// matter, a Driver on the stack collects them.
std::filesystem::path scratch_file(const char* name) {
    const auto dir = std::filesystem::temp_directory_path() / ("measure-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir / name;
}

// The stream is a temporary, closed at the end of the statement, so a read that follows finds all
// the bytes. Binary mode keeps the line ends as the case spells them.
void write(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A kept channel's axis on another machine: the same kind of axis at the same
// place among its kind, never whatever axis now has its serial number.
TEST(KeptAxis, IsCarriedToTheAxisOfItsKindAndPlaceOrToNoneWhenTheNcLacksIt) {
    using measure::AxisLayout;
    // The three numbers count NC axes, PLC axes and spindles, and serial numbers run through them
    // in that order. In withPlc, 0 to 2 are X Y Z, 3 and 4 are PLC1 and PLC2, and 5 is the
    // spindle.
    const AxisLayout tandem{4, 0, 1};        // X Y Z V, S
    const AxisLayout plain{3, 0, 1};         // X Y Z, S
    const AxisLayout withPlc{3, 2, 1};       // X Y Z, PLC1 PLC2, S
    const AxisLayout twoSpindles{3, 0, 2};   // X Y Z, S1 S2
    struct Case {
        int serial;
        AxisLayout kept, now;
        // The serial number in the layout `now`, or -1 when it has no matching axis.
        int carried;
        const char8_t* name;
    } const cases[] = {
        {0, tandem, plain, 0, u8"NC軸1"},
        {2, tandem, plain, 2, u8"NC軸3"},
        {3, tandem, plain, -1, u8"NC軸4"},      // V: not the spindle that serial 3 is now
        {4, tandem, plain, 3, u8"SP-1"},          // the spindle, now serial 3
        {3, plain, tandem, 4, u8"SP-1"},
        {4, withPlc, plain, -1, u8"PLC2"},
        {5, withPlc, tandem, 4, u8"SP-1"},
        {3, plain, withPlc, 5, u8"SP-1"},
        {4, twoSpindles, plain, -1, u8"SP-2"},
        {3, plain, plain, 3, u8"SP-1"},
        {4, plain, plain, -1, u8""},              // named no axis of its own NC
        {-1, tandem, plain, -1, u8""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("serial " + std::to_string(c.serial));
        // Worked through for serial 5 from withPlc to tandem: 5 - 3 - 2 = 0 is the first spindle,
        // which tandem has after its 4 NC axes, so 4.
        EXPECT_EQ(measure::CarryKeptAxis(c.serial, c.kept, c.now), c.carried);
        // The name depends on the kept layout alone, so an axis that cannot be carried over still
        // has one, as PLC2 does.
        EXPECT_EQ(measure::KeptAxisName(c.serial, c.kept), CString(c.name));
    }
}

TEST(SampItemInfoAry, StoresTheCountThenEachItemAndReadsItBack) {
    CSampItemInfoAry items;
    items.Add(CSampItemInfo(1, 0, measure::kDataPositionCommand, 0));
    items.Add(CSampItemInfo(0, 2, measure::kDataSpeedFeedback, 1));
    const auto path = scratch_file("items.bin");
    {
        CFile file(path.string().c_str(), CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&file, CArchive::store);
        items.Serialize(ar);
        // The archive writes through the file, so it is closed first.
        ar.Close();
        file.Close();
    }
    // The count takes 4 bytes and an item four ints of 4 bytes: 4 + 2 x 16 = 36.
    EXPECT_EQ(std::filesystem::file_size(path), 4u + 2u * 16u);

    CSampItemInfoAry back;
    back.Add(CSampItemInfo(1, 7, 1, 7));  // replaced by what is read
    {
        CFile file(path.string().c_str(), CFile::modeRead);
        CArchive ar(&file, CArchive::load);
        back.Serialize(ar);
    }
    // Two and not three: loading replaces the array's content instead of appending to it.
    ASSERT_EQ(back.GetSize(), 2);
    EXPECT_EQ(back[0], items[0]);
    EXPECT_EQ(back[1], items[1]);
}

TEST(MesSamplingInfo, StartsWithTheDocumentedConditions) {
    const measure::CMesSamplingInfo info;
    EXPECT_TRUE(info.m_aryItems.IsEmpty());
    EXPECT_STREQ(info.m_sPlcDevice.GetString(), "0");
    EXPECT_EQ(info.m_iSmpCycle, 1);
    // Index 1 stands for (1 + 1) x 1024 = 2048 samples.
    EXPECT_EQ(info.m_iSmpBuff, 1);
    EXPECT_EQ(info.m_iStartTrigger, measure::kTriggerCycle);
    EXPECT_EQ(info.m_dPrgSmpTime, 0.0);
    for (int c = 0; c < measure::kMaxChannels; ++c) EXPECT_EQ(info.m_iUnitConv[c] + info.m_iTwoTarget[c], 0);
}

TEST(MesProgramData, KeepsTheProgramLinesAndReadsTheSamplingTime) {
    struct Case {
        const char* file;
        const char* text;
        double seconds;
    };
    // The first case loses its "%" lines and the blank line; the second has its bare LF turned
    // into CR LF. A decimal comma and a key in mixed case both give -1, while the key in all
    // capitals or all small letters is read.
    const Case cases[] = {
        {"%\r\n(SMPTIME=1.5)\r\n\r\nG91 G02 X0 I-20. F1000\r\nM30\r\n%",
         "(SMPTIME=1.5)\r\nG91 G02 X0 I-20. F1000\r\nM30\r\n", 1.5},
        {"(smptime=4)\nM30\n%", "(smptime=4)\r\nM30\r\n", 4.0},
        {"(smptime=1,5)\r\nM30\r\n%", "(smptime=1,5)\r\nM30\r\n", -1.0},
        {"(SmpTime=2)\r\nM99\r\n%", "(SmpTime=2)\r\nM99\r\n", -1.0},
    };
    const auto path = scratch_file("prog.eia");
    for (const Case& c : cases) {
        write(path, c.file);
        CMesProgramData program;
        // A value other than 0, so that the reset done by Load shows.
        program.m_iReserve = 5;
        ASSERT_EQ(program.Load(path.string().c_str()), 1) << c.file;
        EXPECT_STREQ(program.m_sProgram.GetString(), c.text);
        EXPECT_EQ(program.m_iReserve, 0);
        // Exact comparison is fine here: 1.5, 4 and -1 have exact binary forms.
        EXPECT_EQ(program.GetSmpTime(program.m_sProgram.GetString()), c.seconds) << c.file;
    }
}

// A file that does not end with its M-code line and "%" is cut short: not taken.
TEST(MesProgramData, AProgramCutShortGivesZeroAndAnEmptyText) {
    platform::uikit::Driver driver;
    const auto path = scratch_file("cut.eia");
    // The first text has its "%" but no M-code line, the second an M-code line but no "%", and the
    // third breaks off inside a block.
    for (const char* file : {"%\r\n\r\n%\r\n", "(smptime=4)\nM30\n", "(smptime=4)\r\nG91 G02 X0 I-2"}) {
        write(path, file);
        CMesProgramData program;
        // An old text shows that a refused load clears the record and does not leave the previous
        // program in it.
        program.m_sProgram = "old";
        EXPECT_EQ(program.Load(path.string().c_str()), 0) << file;
        EXPECT_TRUE(program.m_sProgram.IsEmpty()) << file;
    }
    // One box for each of the three refused files.
    EXPECT_EQ(driver.boxes().size(), 3u);
}

TEST(MesProgramData, AMissingFileGivesZeroAndAnEmptyText) {
    CMesProgramData program;
    program.m_sProgram = "old";
    // No test writes this name, so the path has no file behind it.
    EXPECT_EQ(program.Load(scratch_file("absent.eia").string().c_str()), 0);
    EXPECT_TRUE(program.m_sProgram.IsEmpty());
}

TEST(MesRunProgram, SettersRefuseWhatCannotBeUsedAndKeepThePrevious) {
    CMesRunProgram run;
    // Parallel arrays: the entries at one index together describe one target.
    const int systems[] = {0, 0}, axes[] = {0, 1}, codes[] = {33, 33}, flags[] = {1, 1};
    EXPECT_EQ(run.SetTargets(2, systems, axes, codes, flags), 1);
    EXPECT_EQ(run.SetTargets(0, systems, axes, codes, flags), 0);
    // Still the two targets of the first call: the refused count of 0 did not clear them.
    EXPECT_EQ(run.GetNumberOfTarget(), 2);
    EXPECT_EQ(run.SetSamplingLength(0.0), 0);
    EXPECT_EQ(run.SetSamplingLength(-1.0), 0);
    EXPECT_EQ(run.SetSamplingLength(2.5), 1);
    EXPECT_EQ(run.SetProgramPath(""), 0);
    EXPECT_EQ(run.SetPlcDevice(""), 0);
    EXPECT_EQ(run.SetPlcDevice("M100"), 1);
}

TEST(MesRunProgram, TriggerChoicesBecomeTheLibrarysKinds) {
    // The second column is the kind the runner reports. Cycle and PLC device share kind 2, so the
    // kind alone does not tell which of them was chosen.
    const int table[][2] = {{measure::kTriggerCycle, 2}, {measure::kTriggerManual, 0},
                            {measure::kTriggerCommonVariable, 1}, {measure::kTriggerPlcDevice, 2}};
    for (const auto& row : table) {
        // A new runner for each row, so that a kind left from the row before cannot pass for this
        // one.
        CMesRunProgram run;
        EXPECT_EQ(run.SetStartTrigger(row[0]), 1);
        EXPECT_EQ(run.SetEndTrigger(row[0]), 1);
        EXPECT_EQ(run.GetStartTriggerKind(), row[1]) << row[0];
        EXPECT_EQ(run.GetEndTriggerKind(), row[1]) << row[0];
    }
}

TEST(MesRunProgram, BadSettingsGive259WithoutTouchingTheNc) {
    const int systems[] = {0, -1}, axes[] = {-2, 0}, codes[] = {33, 33}, flags[] = {1, 1};
    {
        CMesRunProgram run;  // no program path
        run.SetSamplingMode(1);
        // Starting at axes + 1 skips the -2, so the target is system 0, axis 0 and the missing
        // path is what fails.
        EXPECT_EQ(run.SetTargets(1, systems, axes + 1, codes, flags), 1);
        EXPECT_EQ(run.CheckSettings(), 0);
        EXPECT_EQ(run.Run(measure::kItemCircleError), measure::kMesBadSettings);
    }
    {
        CMesRunProgram run;  // negative axis and system numbers
        run.SetSamplingMode(1);
        run.SetProgramPath("prog.eia");
        // The setter takes negative numbers and answers 1; they are refused only when the run
        // starts. The pairs are system 0 with axis -2 and system -1 with axis 0, so both targets
        // have one bad number.
        EXPECT_EQ(run.SetTargets(2, systems, axes, codes, flags), 1);
        EXPECT_EQ(run.Run(measure::kItemCircleError), measure::kMesBadSettings);
    }
    {
        CMesRunProgram run;  // sampling without a channel
        run.SetSamplingMode(1);
        run.SetProgramPath("prog.eia");
        EXPECT_EQ(run.CheckSettings(), 0);
    }
    {
        CMesRunProgram run;  // only a target axis: no channel needed
        run.SetSamplingMode(0);
        run.SetProgramPath("prog.eia");
        // Differs from the block above only in the sampling mode: with 0 the missing channel no
        // longer counts against the settings.
        EXPECT_EQ(run.CheckSettings(), 1);
    }
}

// A program file cut short that the launcher sends is refused as bad
// settings, with a message, before the library is asked for anything; one it
// does not send is not read at all (the NC runs a program of its own).
TEST(MesRunProgram, AProgramFileCutShortGives259WhenItIsToBeSent) {
    struct Case {
        const char* file;
        int sendProgram;
        // The first and third texts both lack the closing "%"; only SendPrg differs in effect, 1
        // refusing the file and 0 leaving it unread.
        bool refused;
    } const cases[] = {{"(smptime=1)\r\nG91G02I-20.F1000.\r\nM30\r\n", 1, true},
                       {"(smptime=1)\r\nM30\r\n%", 1, false},
                       {"(smptime=1)\r\nG91G02I-20.F1000.\r\nM30\r\n", 0, false}};
    const int systems[] = {0}, axes[] = {0}, codes[] = {33}, flags[] = {1};
    const auto path = scratch_file("run.eia");
    const auto settings = platform::fs::user_data_dir() / "ProbeHub.ini";
    for (const Case& c : cases) {
        write(path, c.file);
        write(settings, "[CircleError_Pre]\r\nSendPrg=" + std::to_string(c.sendProgram) + "\r\n");
        // Made anew for each case, so that the box count starts from zero.
        platform::uikit::Driver driver;
        CMesRunProgram run;
        run.SetSamplingMode(0);
        EXPECT_EQ(run.SetTargets(1, systems, axes, codes, flags), 1);
        run.SetProgramPath(path.string().c_str());
        // A case that is let through may still end with some other code, as no NC is connected;
        // only the bad-settings code is ruled out.
        EXPECT_EQ(run.Run(measure::kItemCircleError) == measure::kMesBadSettings, c.refused) << c.file;
        EXPECT_EQ(driver.boxes().size(), c.refused ? 1u : 0u) << c.file;
    }
    // Left in place, the settings would reach later tests that run the same item.
    std::filesystem::remove(settings);
}

// A program to send that is not there is named as this system names it, with
// its folders' separators, however the launcher's setting stores the path.
TEST(MesRunProgram, AMissingProgramToSendIsNamedAsItIsOnThisSystem) {
    const auto absent = scratch_file("absent.eia");
    std::filesystem::remove(absent);
    std::string stored = absent.string();
    // The path as a setting with backslashes holds it: /tmp/absent.eia becomes \tmp\absent.eia.
    // The message must show the first form again.
    std::replace(stored.begin(), stored.end(), '/', '\\');
    const auto settings = platform::fs::user_data_dir() / "ProbeHub.ini";
    write(settings, "[CircleError_Pre]\r\nSendPrg=1\r\n");
    const int systems[] = {0}, axes[] = {0}, codes[] = {33}, flags[] = {1};
    platform::uikit::Driver driver;
    CMesRunProgram run;
    run.SetSamplingMode(0);
    EXPECT_EQ(run.SetTargets(1, systems, axes, codes, flags), 1);
    run.SetProgramPath(stored.c_str());
    EXPECT_EQ(run.Run(measure::kItemCircleError), measure::kMesBadSettings);
    // Fatal on failure, because the next line reads the first box.
    ASSERT_EQ(driver.box_texts().size(), 1u);
    // The line break in front makes the path start its own line; without it a path with something
    // wrongly put before it would also match.
    EXPECT_TRUE(driver.box_texts()[0].ends_with("\n" + absent.string())) << driver.box_texts()[0];
    std::filesystem::remove(settings);
}

TEST(MesRunProgram, SectionsOfTheItems) {
    EXPECT_STREQ(measure::MeasurementSection(1), "TimeSeries_Pre");
    EXPECT_STREQ(measure::MeasurementSection(2), "CircleError_Pre");
    EXPECT_STREQ(measure::MeasurementSection(3), "SynchronousTap_Pre");
    EXPECT_STREQ(measure::MeasurementSection(4), "AnySample_Pre");
    // The numbers just outside 1 to 4 give an empty text and not a null pointer, which
    // EXPECT_STREQ tells apart.
    EXPECT_STREQ(measure::MeasurementSection(0), "");
    EXPECT_STREQ(measure::MeasurementSection(5), "");
}

}  // namespace
