// Settings access: typed reads of KVT.ini, where a file name points, the
// folder tree helper and a project's machine type.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/paths.h"
#include "plugin_framework/kvt_ini_accessor.h"
#include "plugin_framework/user_folder.h"

namespace {

using framework::CKvtIniAccessor;

// Checks how settings files are read, written and located, using real files under the user data
// folder. KvtIni rewrites KVT.ini before each of its tests, so keys stored by the write test do
// not reach the next one. The remaining tests need no fixture: they cover path resolution, the
// building of folders, and the machine type in a Project.dat, which they write themselves through
// write_file().
std::filesystem::path data_dir() { return platform::fs::user_data_dir(); }

void write_file(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

class KvtIni : public ::testing::Test {
protected:
    void SetUp() override {
        write_file(data_dir() / "KVT.ini",
                   "[S]\r\nOne=1\r\nZero=0\r\nTwo=2\r\nYes=yes\r\nNum=42abc\r\nReal=2.5\r\nLiteral=NotFound\r\n");
    }
};

// output is what the variable, preset to 7, holds after the read; result is the returned flag.
struct BoolCase {
    const char* key;
    int output;
    int result;
};

TEST_F(KvtIni, ReadsBoolsAsOnlyZeroAndOneAndLeavesTheOutputOfAMissingKey) {
    const CKvtIniAccessor ini;
    // Two and Yes exist but are neither 0 nor 1, so they set the variable to 0 and still return 0;
    // a missing key returns the same 0 and leaves the 7.
    for (const BoolCase& c : {BoolCase{"One", 1, 1}, BoolCase{"Zero", 0, 1}, BoolCase{"Two", 0, 0},
                              BoolCase{"Yes", 0, 0}, BoolCase{"Missing", 7, 0}}) {
        int value = 7;
        EXPECT_EQ(ini.GetBool("S", c.key, value), c.result) << c.key;
        EXPECT_EQ(value, c.output) << c.key;
    }
}

TEST_F(KvtIni, TypedReadsReportAMissingKeyAndAStoredNotFoundAlike) {
    const CKvtIniAccessor ini;
    CString text;
    EXPECT_EQ(ini.GetString("S", "Missing", text), 0);
    EXPECT_EQ(text, "NotFound");
    // The text NotFound marks a missing key, so a key that really stores it cannot be told from
    // one.
    EXPECT_EQ(ini.GetString("S", "Literal", text), 0);
    int number = 9;
    // Unlike GetBool, the number reads overwrite the variable when the key is missing: 9 becomes
    // 0.
    EXPECT_EQ(ini.GetInt("S", "Missing", number), 0);
    EXPECT_EQ(number, 0);
    // Reading stops at the first character that is no digit, so 42abc gives 42 and counts as
    // found.
    EXPECT_EQ(ini.GetInt("S", "Num", number), 1);
    EXPECT_EQ(number, 42);
    double real = 9;
    EXPECT_EQ(ini.GetDouble("S", "Real", real), 1);
    EXPECT_DOUBLE_EQ(real, 2.5);
    EXPECT_EQ(ini.GetDouble("S", "Missing", real), 0);
    EXPECT_DOUBLE_EQ(real, 0.0);
}

TEST_F(KvtIni, WritesNumbersAndBoolsInTheirFixedForms) {
    const CKvtIniAccessor ini;
    EXPECT_EQ(ini.WriteInt("W", "I", -5), 1);
    EXPECT_EQ(ini.WriteDouble("W", "D", 1.5), 1);
    EXPECT_EQ(ini.WriteBool("W", "B1", 1), 1);
    // Being non-zero is not enough: 7 is stored as 0.
    EXPECT_EQ(ini.WriteBool("W", "B2", 7), 1);
    CString text;
    ini.GetString("W", "I", text);
    EXPECT_EQ(text, "-5");
    ini.GetString("W", "D", text);
    EXPECT_EQ(text, "1.500000");
    ini.GetString("W", "B1", text);
    EXPECT_EQ(text, "1");
    ini.GetString("W", "B2", text);
    EXPECT_EQ(text, "0");
    // A write into a folder that does not exist still answers 1.
    const CKvtIniAccessor nowhere("/nonexistent-folder/x.ini");
    EXPECT_EQ(nowhere.WriteString("W", "K", "v"), 1);
}

TEST(KvtIniFile, TakesDriveAndAbsolutePathsAsTheyAreAndPutsOtherNamesInTheDataFolder) {
    const CString data = framework::GetUserDataFolder();
    ASSERT_EQ(data[data.GetLength() - 1], '/');
    EXPECT_EQ(CKvtIniAccessor().GetFileName(), data + "KVT.ini");
    EXPECT_EQ(CKvtIniAccessor("C:\\x\\y.ini").GetFileName(), "C:\\x\\y.ini");
    EXPECT_EQ(CKvtIniAccessor("/srv/y.ini").GetFileName(), "/srv/y.ini");
    EXPECT_EQ(CKvtIniAccessor("y.ini").GetFileName(), data + "y.ini");
    // Two leading backslashes are neither a drive letter nor a leading slash, so the name is
    // appended to the data folder unchanged.
    EXPECT_EQ(CKvtIniAccessor("\\\\server\\x.ini").GetFileName(), data + "\\\\server\\x.ini");
}

TEST(ResolveRelativePath, KeepsDrivePathsClimbsForEachParentStepAndJoinsTheRestToTheBase) {
    const std::string data = framework::GetUserDataFolder().GetString();  // ends with '/'
    // The search starts at size() - 2 to step over the final slash: for /a/b/ it finds the slash
    // at 2 and keeps /a/.
    const std::string parent = data.substr(0, data.find_last_of('/', data.size() - 2) + 1);
    const std::string program = platform::fs::to_system_path(platform::fs::program_dir()) + "/";
    // A leading dot step, parent step or lone backslash is used up in choosing the folder;
    // separators further on stay as written, so results can mix both kinds.
    const struct {
        const char* path;
        framework::PathBase base;
        std::string resolved;
    } cases[] = {
        {"C:\\Tools\\a.ini", framework::PathBase::UserDataFolder, "C:\\Tools\\a.ini"},
        {"Program\\p.eia", framework::PathBase::UserDataFolder, data + "Program\\p.eia"},
        {".\\Program/p.eia", framework::PathBase::UserDataFolder, data + "Program/p.eia"},
        {"\\KVT.ini", framework::PathBase::UserDataFolder, data + "KVT.ini"},
        {"..\\shared\\x.csv", framework::PathBase::UserDataFolder, parent + "shared\\x.csv"},
        {"pin/ProbeHub.pin", framework::PathBase::ProgramFolder, program + "pin/ProbeHub.pin"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(std::string(framework::ResolveRelativePath(c.path, c.base).GetString()), c.resolved) << c.path;
    }
}

TEST(CreateDirectoryTree, CreatesEveryMissingLevelAndAcceptsAnExistingFolderWithOrWithoutSeparator) {
    const CString root = framework::GetUserDataFolder();
    const CString deep = root + "a\\b/c";
    EXPECT_NE(framework::CreateDirectoryTree(deep), 0);
    EXPECT_TRUE(std::filesystem::is_directory(data_dir() / "a" / "b" / "c"));
    EXPECT_EQ(framework::CreateDirectoryTree(deep), 1);
    EXPECT_EQ(framework::CreateDirectoryTree(deep + "\\"), 1);
    // One name of 260 characters cannot be created, and the answer is 0.
    EXPECT_EQ(framework::CreateDirectoryTree(root + std::string(260, 'x').c_str()), 0);
}

TEST(ProjectMachineType, ReadsTheMachineOfAProjectAndMinusOneWithoutIt) {
    write_file(data_dir() / "Program" / "Line1" / "Project.dat", "[Machine]\r\nMachineInfo=1\r\n");
    int type = 5;
    EXPECT_EQ(framework::ReadProjectMachineType("Line1", type), 1);
    EXPECT_EQ(type, 1);
    EXPECT_EQ(framework::ReadProjectMachineType("None", type), 0);
    EXPECT_EQ(type, -1);
}

// A project number that is no whole number (a file cut inside it, a value
// mangled by hand) reads as not set, never as 0.
TEST(ProjectMachineType, AValueThatIsNoNumberReadsAsNotSet) {
    struct Case {
        const char* line;
        int found;
        int value;
    };
    // Stricter than GetInt, which takes 42 from 42abc: 1x is refused, while blanks around the
    // number are accepted. A stored 0 is a valid result, so a failure has to give -1 to stay
    // distinct.
    for (const Case& c : {Case{"MachineInfo=", 0, -1}, Case{"MachineInfo=x", 0, -1}, Case{"MachineInfo=1x", 0, -1},
                          Case{"MachineInfo= 0 ", 1, 0}, Case{"MachineInfo=1", 1, 1}}) {
        write_file(data_dir() / "Program" / "Line2" / "Project.dat", std::string("[Machine]\r\n") + c.line + "\r\n");
        int type = 5;
        EXPECT_EQ(framework::ReadProjectMachineType("Line2", type), c.found) << c.line;
        EXPECT_EQ(type, c.value) << c.line;
    }
}

}  // namespace
