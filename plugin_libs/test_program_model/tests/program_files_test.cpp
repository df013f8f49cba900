/*
 * Checks, against real files, how program texts, program sets, the project file and the scratch
 * program reach the disk and come back. Expected values are mostly raw bytes, so that an error
 * shared by writer and reader still shows up. CString paths pass through local() before the
 * standard library touches them, and pwtest supplies folders below the user data folder. That
 * folder is shared state: the set tests and project tests work under "Program", which two tests
 * delete whole, so a test has to create what it reads and may not rely on files left by another.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/paths.h"
#include "platform/profile.h"
#include "plugin_libs/test_program_model/program_catalogue.h"
#include "plugin_libs/test_program_model/program_data.h"
#include "plugin_libs/test_program_model/program_files.h"
#include "plugin_libs/test_program_model/program_info.h"
#include "test_util.h"

namespace {

using namespace pathwriter;
using pwtest::crlf;
using pwtest::read_bytes;
using pwtest::write_bytes;

// A CString path holds system-encoded bytes (CP932 in the last tests), so it is converted here;
// handing those bytes straight to the standard library would miss folders with non-ASCII names.
std::filesystem::path local(const CString& path) { return platform::fs::from_system_path(path.view()); }

// An edited text and the exact file content it must turn into, closing percent included.
struct SaveCase {
    std::string text;
    std::string bytes;
};
class ProgramSave : public ::testing::TestWithParam<SaveCase> {};

TEST_P(ProgramSave, WritesCrLfLinesAndAClosingPercentWithoutLineEnd) {
    const CString file = pwtest::data_folder("save") + "/p.eia";
    // The old content is longer than any expected result, so a save that overwrites without
    // truncating would leave a tail and fail the byte comparison.
    write_bytes(local(file), "an older and longer file that must go away entirely\r\n");
    CProgramData program;
    program.TakeEditedText(CString(GetParam().text));
    ASSERT_TRUE(program.Save(file));
    EXPECT_EQ(read_bytes(local(file)), GetParam().bytes);
    // A successful save clears the modified flag; the failure test below covers the opposite case.
    EXPECT_FALSE(program.IsModified());
}

// The first two texts differ only in their last line end and must give the same file, so the line
// end is added only where it is absent. The empty text still gets one before the percent sign,
// which makes a file of three bytes.
INSTANTIATE_TEST_SUITE_P(Texts, ProgramSave, ::testing::Values(
    SaveCase{"(smptime=0)\r\nM30\r\n", "(smptime=0)\r\nM30\r\n%"},
    SaveCase{"(smptime=0)\r\nM30", "(smptime=0)\r\nM30\r\n%"},  // one line end added
    SaveCase{"G04X1.\nM30\n", "G04X1.\r\nM30\r\n%"},            // LF alone becomes CR LF
    SaveCase{"", "\r\n%"}));

TEST(ProgramSaveFailure, ReportsAFileThatCannotBeCreatedAndKeepsTheModifiedFlag) {
    CProgramData program;
    program.TakeEditedText("M30\r\n");
    // data_folder creates "nofolder" but not "absent" inside it, so Save meets a missing parent
    // folder. It has to report this and not create the folder itself.
    const CString missing = pwtest::data_folder("nofolder") + "/absent/p.eia";
    EXPECT_FALSE(program.Save(missing));
    EXPECT_TRUE(program.IsModified()) << "an unsaved edit stays marked";
    EXPECT_FALSE(std::filesystem::exists(local(missing)));
}

TEST(ProgramLoad, DropsBlankAndPercentLinesAndAcceptsLfAlone) {
    const CString folder = pwtest::data_folder("load");
    // Both inputs must reduce to these four lines: "%", "%comment" and the blank lines disappear,
    // and each remaining line ends in CR LF even where the file had LF alone.
    const std::string expected = crlf({"(smptime=1.00)", "G91G94G64G49G40", "G00X10.", "M30"});
    // A "%" line after a block ends the tape on the NC, so that a program may
    // hold them only before its first block.
    write_bytes(local(folder + "/crlf.eia"),
                "%\r\n%comment\r\n(smptime=1.00)\r\n\r\nG91G94G64G49G40\r\nG00X10.\r\n\r\nM30\r\n%");
    write_bytes(local(folder + "/lf.eia"), "(smptime=1.00)\nG91G94G64G49G40\n\nG00X10.\nM30\n%\n");
    for (const char* name : {"/crlf.eia", "/lf.eia"}) {
        CProgramData program;
        // Leaves an earlier text and a pending edit in the object, so that the checks below prove
        // Load replaces the one and clears the other.
        program.TakeEditedText("old");
        ASSERT_TRUE(program.Load(folder + name, "title"));
        EXPECT_EQ(program.GetText().str(), expected) << name;
        EXPECT_EQ(program.GetTitle(), "title");
        EXPECT_FALSE(program.IsModified());
    }
}

TEST(ProgramLoad, MissingFileLeavesTheTitleAndAnEmptyText) {
    CProgramData program;
    program.TakeEditedText("old");
    // A failed load is no rollback: the new title is taken and the old text is dropped, so a
    // caller cannot go on showing "old" under the name of a file that is missing.
    EXPECT_FALSE(program.Load(pwtest::data_folder("load") + "/none.eia", "t"));
    EXPECT_EQ(program.GetTitle(), "t");
    EXPECT_TRUE(program.GetText().IsEmpty());
}

// Load drops blank and percent lines and Save adds a single closing percent, so the round trip
// holds only for files already in the written form. A golden file with a leading "%" line or with
// LF line ends would fail here.
TEST(ProgramLoad, LoadingThenSavingAGoldenFileReproducesItByteForByte) {
    for (const auto& entry : std::filesystem::directory_iterator(PATHWRITER_TEST_DATA)) {
        if (!entry.is_regular_file()) continue;  // the folders of whole written sets
        const std::string bytes = read_bytes(entry.path());
        CProgramData program;
        ASSERT_TRUE(program.Load(platform::fs::to_system_path(entry.path()).c_str(), ""));
        const CString copy = pwtest::data_folder("roundtrip") + "/copy.eia";
        ASSERT_TRUE(program.Save(copy));
        EXPECT_EQ(read_bytes(local(copy)), bytes) << entry.path();
    }
}

// A set of kind 1 on a machining centre: four programs under $1-X\POSITION.
CProgramInfo cutting_set() {
    CProgramInfo set;
    set.m_nTuningKind = kKindPositionCutting;
    // The size is set before the texts are assigned by index. Each text has its own smptime
    // number, so a program stored under another one's file name is noticed when the set is loaded
    // again.
    set.SetSize(4);
    const char* texts[] = {"(smptime=0)\r\nM30\r\n", "(smptime=1)\r\nG01X1.F1.\r\nM30\r\n",
                           "(smptime=2)\r\nM30\r\n", "(smptime=3)\r\nM30\r\n"};
    for (int i = 0; i < 4; ++i) set[i].SetText(texts[i]);
    return set;
}

TEST(ProgramSet, SavedSetLoadsBackWithTitlesAndCreatedFlag) {
    const CString project = pwtest::data_folder("Program/Proj");
    CProgramInfo saved = cutting_set();
    // Save takes the kind from m_nTuningKind, whereas Load is given it as an argument; both derive
    // folder and file names from kind, machine type and axis label, so these must agree for the
    // set to be found again.
    ASSERT_TRUE(saved.Save(kMachineCentre, project, "$1-X"));
    const std::filesystem::path folder = local(project) / "$1-X" / "POSITION";
    // The program at index 1, read raw: the text as it was set, plus the closing percent.
    EXPECT_EQ(read_bytes(folder / "G1b.eia"), "(smptime=1)\r\nG01X1.F1.\r\nM30\r\n%");
    EXPECT_TRUE(std::filesystem::exists(folder / "G1ab.eia"));

    // Starts empty on purpose: Load itself has to size the set from kind and machine type.
    CProgramInfo loaded;
    EXPECT_TRUE(loaded.Load(project, kKindPositionCutting, kMachineCentre, "$1-X"));
    ASSERT_EQ(loaded.GetSize(), 4);
    EXPECT_EQ(loaded.m_nCreated, 1);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(loaded[i].GetText(), saved[i].GetText()) << i;
    // The program file holds no title, as the bytes above show, so Load has to supply it; for the
    // fourth program it is the string with id 5004.
    CString title;
    title.LoadString(5004);
    EXPECT_EQ(loaded[3].GetTitle(), title);

    // On a lathe the same folder holds a three-program list whose files partly exist.
    CProgramInfo lathe;
    // The machine type selects the list: the folder was written with four programs, yet a lathe
    // reads three from it.
    EXPECT_TRUE(lathe.Load(project, kKindPositionCutting, kMachineLathe, "$1-X"));
    EXPECT_EQ(lathe.GetSize(), 3);
}

TEST(ProgramSet, OneMissingFileMarksTheSetNotCreated) {
    const CString project = pwtest::data_folder("Program/Partial");
    CProgramInfo saved = cutting_set();
    ASSERT_TRUE(saved.Save(kMachineCentre, project, "$1-Y"));
    // G1aa.eia belongs to the program at index 2. The checks below show that its absence empties
    // that one text and clears the created flag, while the program after it is still loaded.
    std::filesystem::remove(local(project) / "$1-Y" / "POSITION" / "G1aa.eia");
    CProgramInfo loaded;
    EXPECT_FALSE(loaded.Load(project, kKindPositionCutting, kMachineCentre, "$1-Y"));
    EXPECT_EQ(loaded.m_nCreated, 0);
    EXPECT_TRUE(loaded[2].GetText().IsEmpty());
    EXPECT_FALSE(loaded[3].GetText().IsEmpty());

    CProgramInfo unknown;
    // Kind 11 has no program list. Such a set must not pass as created merely because no file of
    // it was found missing.
    EXPECT_FALSE(unknown.Load(project, 11, kMachineCentre, "$1-Y"));
    EXPECT_EQ(unknown.GetSize(), 0);
    EXPECT_EQ(unknown.m_nCreated, 0);
}

TEST(ProgramSet, FoldersAndFilesAreMatchedWithoutRegardToLetterCase) {
    const CString project = pwtest::data_folder("Program/Cased");
    // Prepares the folders in lower case. On a case-sensitive file system a save that used its own
    // spelling would make a second "$1-X" beside "$1-x".
    write_bytes(local(project) / "$1-x" / "position" / "g1pos.eia", "(smptime=0)\r\nM30\r\n%");
    CProgramInfo set = cutting_set();
    ASSERT_TRUE(set.Save(kMachineCentre, project, "$1-X"));
    EXPECT_FALSE(std::filesystem::exists(local(project) / "$1-X")) << "the existing folder is written into";
    EXPECT_EQ(read_bytes(local(project) / "$1-x" / "position" / "g1pos.eia"), "(smptime=0)\r\nM30\r\n%");
    CProgramInfo loaded;
    EXPECT_TRUE(loaded.Load(project, kKindPositionCutting, kMachineCentre, "$1-X"));
}

TEST(ProgramSet, AFolderThatCannotBeCreatedFailsTheSave) {
    const CString project = pwtest::data_folder("Program/Blocked");
    // write_bytes makes the project folder and puts a plain file where the axis folder belongs.
    // Creating the folder then fails whatever rights the test runs with.
    write_bytes(local(project) / "$1-Z", "a file where the folder should be");
    CProgramInfo set = cutting_set();
    EXPECT_FALSE(set.Save(kMachineCentre, project, "$1-Z"));
}

TEST(ProjectFile, StoresMachineTypeAndGCodeIndex) {
    CString project;
    ASSERT_TRUE(GetProjectFolder("Lathe1", project));
    std::filesystem::create_directories(local(project));
    // The last argument is an index counted from G-code system 2, so system 3 is stored as 3 - 2 =
    // 1.
    ASSERT_TRUE(WriteProjectFile(project, kMachineLathe, 3 - 2));
    EXPECT_EQ(read_bytes(local(project) / "Project.dat"), "[Machine]\r\nMachineInfo=0\r\n[GCode]\r\nNumber=1\r\n");
    // -5 is neither a stored value nor the "not set" value -1, so a result that ReadProjectFile
    // leaves untouched is recognised.
    int machine = -5, gcode = -5;
    ReadProjectFile(project, machine, gcode);
    EXPECT_EQ(machine, 0);
    EXPECT_EQ(gcode, 1);
}

TEST(ProjectFile, AbsentKeysAndFilesReadAsNotSet) {
    CString project;
    ASSERT_TRUE(GetProjectFolder("OldProject", project));
    std::filesystem::create_directories(local(project));
    // The file has no [GCode] section, so one key is present and the other absent in the same
    // read.
    pwtest::write_bytes(local(project) / "project.DAT", "[Machine]\r\nMachineInfo=1\r\n");
    int machine = -5, gcode = -5;
    ReadProjectFile(project, machine, gcode);
    EXPECT_EQ(machine, 1) << "the file's name is matched without regard to case";
    EXPECT_EQ(gcode, -1);
    ASSERT_TRUE(GetProjectFolder("New", project));
    // machine still holds 1 from the read above, so this also shows that a missing file resets the
    // results and does not leave earlier values standing.
    ReadProjectFile(project, machine, gcode);
    EXPECT_EQ(machine, -1);
    EXPECT_EQ(gcode, -1);
}

// Every prefix of a project file (a save cut short, a partial copy) reads
// each key as the whole file has it when its value is there to its end, and
// as not set (-1) otherwise: a cut inside "Number=" or "MachineInfo=" is no
// G-code system 0 and no lathe.
TEST(ProjectFile, EveryPrefixReadsAKeyWholeOrNotSet) {
    CString project;
    ASSERT_TRUE(GetProjectFolder("Cut", project));
    std::filesystem::create_directories(local(project));
    const std::filesystem::path file = local(project) / "Project.dat";
    // The shipped project of a machining centre, and a lathe's as the writer makes it.
    ASSERT_TRUE(WriteProjectFile(project, kMachineLathe, 3 - 2));
    // Both files are read into strings first, because the loop below overwrites Project.dat with
    // each prefix in turn.
    const std::string samples[] = {
        read_bytes(std::filesystem::path(PATHWRITER_TEST_DATA) / "finish_set" / "Project.dat"), read_bytes(file)};
    for (const std::string& whole : samples) {
        // A key's value as the whole file has it, and where that value ends.
        const auto valueOf = [&whole](const std::string& key, std::size_t& end) {
            // Points just behind the equals sign. In the lathe's file "MachineInfo=" starts at
            // offset 11 and is 12 characters long, so its value starts at 23 and ends at 24.
            const std::size_t at = whole.find(key + "=") + key.size() + 1;
            end = whole.find("\r\n", at);
            return std::stoi(whole.substr(at, end - at));
        };
        std::size_t machineEnd = 0, gcodeEnd = 0;
        const int machineWhole = valueOf("MachineInfo", machineEnd);
        const int gcodeWhole = valueOf("Number", gcodeEnd);
        // Runs from the empty file up to and including the whole one. For the lathe's 45 bytes,
        // lengths 0 to 23 must give machine -1 and lengths from 24 on give 0; the G-code index
        // appears from length 43.
        for (std::size_t length = 0; length <= whole.size(); ++length) {
            write_bytes(file, whole.substr(0, length));
            int machine = -5, gcode = -5;
            ReadProjectFile(project, machine, gcode);
            // The value counts as soon as its last digit is there; the line end behind it may be
            // cut off.
            EXPECT_EQ(machine, length >= machineEnd ? machineWhole : -1) << whole.substr(0, length);
            EXPECT_EQ(gcode, length >= gcodeEnd ? gcodeWhole : -1) << whole.substr(0, length);
        }
    }
}

TEST(ProjectFile, ProjectNamesCannotLeaveTheProgramRoot) {
    CString folder;
    // Covers the empty name, dots alone, both folder separators, the drive colon, comma and
    // semicolon, wildcards, the quote, and the redirection and pipe characters.
    for (const char* bad : {"", ".", "..", "a/b", "a\\b", "c:", "x,y", "x;y", "*", "?", "\"", "<", ">", "|"}) {
        EXPECT_FALSE(GetProjectFolder(bad, folder)) << bad;
    }
    // A dot or a space inside a name is accepted; only names of dots alone are refused.
    ASSERT_TRUE(GetProjectFolder("Mill 2.1", folder));
    EXPECT_EQ(folder, GetProgramRoot() + "Mill 2.1");
    // Path comparison tells "Program/" from "Program", so this also fixes that the root ends in a
    // separator. The concatenation above depends on that.
    EXPECT_EQ(local(GetProgramRoot()), platform::fs::user_data_dir() / "Program/");
}

TEST(ScratchProgram, IsWrittenIntoTheProgramRootAndRemoved) {
    // Removes the whole root so that SaveScratchProgram has to create the folder itself.
    std::filesystem::remove_all(platform::fs::user_data_dir() / "Program");
    CString path;
    ASSERT_TRUE(SaveScratchProgram("(smptime=1)\r\nM30\r\n", path));
    // The name is fixed, so there is one scratch program at a time and a second save replaces the
    // first.
    EXPECT_EQ(local(path), platform::fs::user_data_dir() / "Program" / "test.eia");
    EXPECT_EQ(read_bytes(local(path)), "(smptime=1)\r\nM30\r\n%");
    EXPECT_TRUE(RemoveScratchProgram());
    EXPECT_FALSE(std::filesystem::exists(local(path)));
}

}  // namespace

namespace {

TEST(ProgramSet, ProjectNamesEndingInA5CTrailByteKeepTheirSeparator) {
    // "ソ" is 0x83 0x5C in CP932: its second byte is no folder separator.
    const char* name = "\x83\x5c";
    ASSERT_TRUE(pathwriter::IsValidProjectName(name));
    CString project;
    ASSERT_TRUE(pathwriter::GetProjectFolder(name, project));
    pathwriter::CProgramInfo set;
    set.m_nTuningKind = pathwriter::kKindLostMotion;
    // The texts stay empty, since only the resulting path matters here; an empty text is still
    // saved as a line end and a percent sign.
    set.SetSize(3);
    ASSERT_TRUE(set.Save(pathwriter::kMachineCentre, project, "$1-X"));
    // The expected path spells the folder as one character. Had the byte 0x5C been taken as a
    // separator, the name would have been cut after 0x83 and this folder would not exist.
    EXPECT_TRUE(std::filesystem::exists(platform::fs::user_data_dir() / "Program" / "ソ" / "$1-X" / "LostMotion" /
                                        "G1Min.eia"));
}

TEST(ProgramSet, AnAxisLabelOfDotsAloneWritesNothingOutsideTheProject) {
    const std::filesystem::path root = platform::fs::user_data_dir() / "Program";
    // Clears folders left by other tests, since the checks below rest on LostMotion being absent.
    std::filesystem::remove_all(root);
    CString project;
    ASSERT_TRUE(pathwriter::GetProjectFolder("Dots", project));
    pathwriter::CProgramInfo set;
    set.m_nTuningKind = pathwriter::kKindLostMotion;
    set.SetSize(3);
    // Taken literally, ".." would lead to Program/LostMotion and "." to Program/Dots/LostMotion,
    // which are the two places checked after each refused save.
    for (const char* label : {".", "..", "..."}) {
        EXPECT_FALSE(set.Save(pathwriter::kMachineCentre, project, label)) << label;
        EXPECT_FALSE(std::filesystem::exists(root / "LostMotion")) << label;
        EXPECT_FALSE(std::filesystem::exists(root / "Dots" / "LostMotion")) << label;
    }
    // Dots are refused only when the label has nothing else: "X." names a real folder inside the
    // project.
    EXPECT_TRUE(set.Save(pathwriter::kMachineCentre, project, "X."));
    EXPECT_TRUE(std::filesystem::exists(root / "Dots" / "X." / "LostMotion" / "G1Pls.eia"));
}

}  // namespace
