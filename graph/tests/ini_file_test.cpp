// graph/tests/ini_file_test.cpp
#include "graph/ini_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/paths.h"
#include "platform/profile.h"

namespace fs = std::filesystem;

namespace {

// Runs the ini file classes on real files in a program folder, a local data folder and a system
// folder, whose paths come from environment variables that must be set. Before each test the
// fixture empties the first two and points the program-folder override at the first. A test writes
// its starting files, calls the class under test, then mostly checks the disk through value or
// read instead of trusting the class's own getters.
class SettingsFiles : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path scratch(std::getenv("AXIOTUNE_SCRATCH_DIR"));
        program_ = scratch / "program";
        local_ = fs::path(std::getenv("AXIOTUNE_DATA_HOME"));
        system_ = fs::path(std::getenv("AXIOTUNE_SYSTEM_DIR"));
        fs::remove_all(program_);
        // Only program_ is recreated afterwards; local_ stays absent until write or the code under
        // test makes it, so a copy left by an earlier test cannot pass for an existing one.
        fs::remove_all(local_);
        fs::create_directories(program_);
        platform::fs::set_program_dir_override(program_);
    }
    void TearDown() override { platform::fs::set_program_dir_override({}); }
    // Binary mode keeps \r\n as given, and the temporary stream closes at the end of its
    // statement, so the file is complete before the class reads it.
    static void write(const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The default of -1 marks an absent key, so a test must not store -1 where it needs to tell
    // the two apart.
    static int value(const fs::path& path, const char* section, const char* key) {
        return static_cast<int>(
            GetPrivateProfileInt(section, key, -1, path.string().c_str()));
    }
    fs::path program_, local_, system_;
};

}  // namespace

TEST_F(SettingsFiles, MissingCopyIsTakenFromTheProgramFolderAndStamped) {
    // The shipped file has no FileVersion section, so the 100 found later must have been added by
    // the copy.
    write(program_ / "KVT.ini", "[CommonSetting]\r\nOCE=1\r\n");
    CKvtIniFile kvt;
    EXPECT_EQ(kvt.GetLocalPath(), CString((local_ / "KVT.ini").string()));
    EXPECT_NE(kvt.CopyFileLocal(), 0);
    EXPECT_EQ(value(local_ / "KVT.ini", "FileVersion", "VersionNo"), 100);
    EXPECT_EQ(value(local_ / "KVT.ini", "CommonSetting", "OCE"), 1);
    EXPECT_TRUE(kvt.GetOsCheckFlg());
}

TEST_F(SettingsFiles, WrongStampIsReplacedByTheShippedFile) {
    write(program_ / "KVT.ini", "[Shipped]\r\nA=1\r\n");
    // A stamp of 99 instead of 100 causes a full replacement, not a merge: the user's B is lost.
    write(local_ / "KVT.ini", "[FileVersion]\r\nVersionNo=99\r\n[User]\r\nB=2\r\n");
    CKvtIniFile kvt;
    EXPECT_NE(kvt.CopyFileLocal(), 0);
    EXPECT_EQ(value(local_ / "KVT.ini", "Shipped", "A"), 1);
    EXPECT_EQ(value(local_ / "KVT.ini", "User", "B"), -1);
    EXPECT_EQ(value(local_ / "KVT.ini", "FileVersion", "VersionNo"), 100);
}

TEST_F(SettingsFiles, StampedCopyIsKeptAndStampedAgain) {
    write(program_ / "ProbeHub.ini", "[Shipped]\r\nA=1\r\n");
    write(local_ / "ProbeHub.ini", "[FileVersion]\r\nVersionNo=100\r\n[User]\r\nB=2\r\n");
    CMesFuncIniFile probe;
    // A kept file also counts as success, so nonzero does not mean that anything was copied.
    EXPECT_NE(probe.CopyFileLocal(), 0);
    EXPECT_EQ(value(local_ / "ProbeHub.ini", "User", "B"), 2);
    EXPECT_EQ(value(local_ / "ProbeHub.ini", "Shipped", "A"), -1);
    EXPECT_EQ(value(local_ / "ProbeHub.ini", "FileVersion", "VersionNo"), 100);
}

TEST_F(SettingsFiles, MissingSourceFailsAndLeavesTheLocalFile) {
    // The stamp 1 calls for a replacement, but program_ holds no source; the local bytes must
    // survive the failed copy.
    write(local_ / "kvtifcom.ini", "[FileVersion]\r\nVersionNo=1\r\n");
    CKvtIfComIniFile com;
    EXPECT_EQ(com.CopyFileLocal(), 0);
    EXPECT_EQ(read(local_ / "kvtifcom.ini"), "[FileVersion]\r\nVersionNo=1\r\n");
}

TEST_F(SettingsFiles, UnstampedFileComesFromTheSystemFolderOnlyWhenMissing) {
    write(system_ / "kezcfg.ini", "[Machine]\r\nPort=1\r\n");
    CKezCfgIniFile kez;
    EXPECT_NE(kez.CopyFileLocal(), 0);
    EXPECT_EQ(read(local_ / "kezcfg.ini"), "[Machine]\r\nPort=1\r\n");
    // Changing the source to Port=2 shows that the second call leaves the existing local file
    // alone.
    write(system_ / "kezcfg.ini", "[Machine]\r\nPort=2\r\n");
    EXPECT_NE(kez.CopyFileLocal(), 0);
    EXPECT_EQ(read(local_ / "kezcfg.ini"), "[Machine]\r\nPort=1\r\n");
}

TEST_F(SettingsFiles, IntegerKeys) {
    write(local_ / "KVT.ini",
          "[S]\r\nN=42abc\r\nWord=NotFoundKey\r\nText=abc\r\n[CommonSetting]\r\nOCE=2\r\n");
    CKvtIniFile kvt;
    LONG v = -1;
    EXPECT_EQ(kvt.GetDataLong("S", "N", 5, v, 0), 1);
    EXPECT_EQ(v, 42);
    // Text without leading digits still counts as found and gives 0, not the default 5.
    EXPECT_EQ(kvt.GetDataLong("S", "Text", 5, v, 0), 1);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(kvt.GetDataLong("S", "Word", 5, v, 0), 0);  // the marker reads as missing
    EXPECT_EQ(v, 0);
    // The last argument decides what a missing key does: 0 reports failure and leaves the file
    // alone, 1 stores the default and succeeds.
    EXPECT_EQ(kvt.GetDataLong("S", "Missing", 5, v, 0), 0);
    EXPECT_EQ(value(local_ / "KVT.ini", "S", "Missing"), -1);
    EXPECT_EQ(kvt.GetDataLong("S", "Missing", 5, v, 1), 1);  // written back
    EXPECT_EQ(v, 5);
    EXPECT_EQ(value(local_ / "KVT.ini", "S", "Missing"), 5);
    EXPECT_TRUE(kvt.SetDataLong("S", "N", -7));
    EXPECT_EQ(value(local_ / "KVT.ini", "S", "N"), -7);
    // One object answers false for 2 and true once 1 is stored, so the flag follows the file's
    // current value.
    EXPECT_FALSE(kvt.GetOsCheckFlg());  // OCE=2
    EXPECT_TRUE(kvt.SetDataLong("CommonSetting", "OCE", 1));
    EXPECT_TRUE(kvt.GetOsCheckFlg());
}

TEST_F(SettingsFiles, MissingOsCheckKeyMeansNoCheck) {
    write(local_ / "KVT.ini", "[CommonSetting]\r\n");
    CKvtIniFile kvt;
    EXPECT_FALSE(kvt.GetOsCheckFlg());
}
