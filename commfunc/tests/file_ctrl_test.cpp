// commfunc/tests/file_ctrl_test.cpp
#include "commfunc/file_ctrl.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/profile.h"

namespace fs = std::filesystem;
using CommFunc::CFileCtrl;

namespace {

// Runs the file helpers against real files in a scratch folder. Each test gets a folder named
// after itself, emptied before it starts, and uses the write, read and text helpers to set up
// files and check them byte for byte. AXIOTUNE_SCRATCH_DIR must be set for the fixture, and
// AXIOTUNE_DATA_HOME for the test of the data folder. Most outcomes are checked on disk as well as
// by the returned value, so a call that reports success without doing the work is noticed.
class FileCtrlTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root_ = fs::path(std::getenv("AXIOTUNE_SCRATCH_DIR")) / info->name();
        // Clears what an earlier run left, since several tests depend on a target not existing
        // yet.
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    static void write(const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        // Binary mode keeps CR LF in test data exactly as given. The temporary stream closes at
        // the end of the statement, so the file is complete for the next call.
        std::ofstream(path, std::ios::binary) << text;
    }
    // A file that cannot be opened reads as an empty text, so comparing with non-empty content
    // also proves that the file exists.
    static std::string read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static CString text(const fs::path& path) { return CString(path.string()); }
    fs::path root_;
};

}  // namespace

TEST_F(FileCtrlTest, FoldersEndWithASeparator) {
    platform::fs::set_program_dir_override(root_ / "prog");
    EXPECT_EQ(CFileCtrl::GetModuleDirPath(), CString((root_ / "prog").string() + "/"));
    // The override outlives the call that set it, so it is cleared before anything else asks for
    // the program folder.
    platform::fs::set_program_dir_override({});
    const CString local = CFileCtrl::GetLocalDirPath();
    EXPECT_EQ(local, CString(std::string(std::getenv("AXIOTUNE_DATA_HOME")) + "/"));
    EXPECT_EQ(CommFunc::GetLocalDataDirPath(), local);
}

TEST_F(FileCtrlTest, AbsolutePathInLocalDirKeepsAbsoluteTexts) {
    const CString local = CommFunc::GetLocalDataDirPath();
    EXPECT_EQ(CommFunc::GetAbsolutePathInLocalDir("C:\\data\\x.ini"), "C:\\data\\x.ini");
    EXPECT_EQ(CommFunc::GetAbsolutePathInLocalDir("/etc/x.ini"), "/etc/x.ini");
    EXPECT_EQ(CommFunc::GetAbsolutePathInLocalDir("ProbeHub.ini"), local + "ProbeHub.ini");
    // A single character has no second one to test for a colon.
    EXPECT_EQ(CommFunc::GetAbsolutePathInLocalDir("P"), local + "P");
}

TEST_F(FileCtrlTest, CopyFileCreatesTheTargetFoldersAndHonoursFailIfExists) {
    write(root_ / "a.txt", "first");
    const fs::path target = root_ / "x" / "y" / "b.txt";
    EXPECT_TRUE(CFileCtrl::CopyFileA(text(root_ / "a.txt"), text(target), TRUE));
    EXPECT_EQ(read(target), "first");
    // The source changes so that the content of the target shows whether a later call overwrote
    // it.
    write(root_ / "a.txt", "second");
    EXPECT_FALSE(CFileCtrl::CopyFileA(text(root_ / "a.txt"), text(target), TRUE));
    EXPECT_EQ(read(target), "first");
    EXPECT_TRUE(CFileCtrl::CopyFileA(text(root_ / "a.txt"), text(target), FALSE));
    EXPECT_EQ(read(target), "second");
    // The target exists and may be overwritten here, so the missing source alone causes the
    // failure.
    EXPECT_FALSE(CFileCtrl::CopyFileA(text(root_ / "missing.txt"), text(target), FALSE));
}

TEST_F(FileCtrlTest, CopyDirectorySkipsWhatExistsAndGoesOn) {
    const fs::path from = root_ / "Program";
    const fs::path to = root_ / "local" / "Program";
    write(from / "a.eia", "new a");
    write(from / "b.eia", "new b");
    write(from / "sub" / "c.eia", "new c");
    write(from / ".hidden", "h");
    write(root_ / "outside.txt", "secret");
    fs::create_symlink(root_ / "outside.txt", from / "link.txt");
    write(to / "a.eia", "user a");  // the first listed file already exists

    EXPECT_TRUE(CFileCtrl::CopyDirectory(text(from), text(to)));
    // The differing texts show that the existing file was kept, and the next checks show that the
    // copy went on after it.
    EXPECT_EQ(read(to / "a.eia"), "user a");
    EXPECT_EQ(read(to / "b.eia"), "new b");
    EXPECT_EQ(read(to / "sub" / "c.eia"), "new c");
    EXPECT_FALSE(fs::exists(to / ".hidden"));
    // symlink_status is needed because exists on the plain path would follow a link and miss a
    // dangling one.
    EXPECT_FALSE(fs::exists(fs::symlink_status(to / "link.txt")));
}

TEST_F(FileCtrlTest, CopyDirectoryRefusesBadArguments) {
    write(root_ / "src" / "a", "a");
    EXPECT_FALSE(CFileCtrl::CopyDirectory("", text(root_ / "dst")));
    EXPECT_FALSE(CFileCtrl::CopyDirectory(text(root_ / "src"), ""));
    // Source and destination differ only by the final slash and must still count as the same
    // folder.
    EXPECT_FALSE(CFileCtrl::CopyDirectory(text(root_ / "src"), text(root_ / "src") + "/"));
    EXPECT_FALSE(CFileCtrl::CopyDirectory(text(root_ / "missing"), text(root_ / "dst")));
    // None of the refused calls may have created the destination.
    EXPECT_FALSE(fs::exists(root_ / "dst"));
}

TEST_F(FileCtrlTest, DeleteDirectoryNeverFollowsSymbolicLinks) {
    write(root_ / "keep" / "precious.txt", "keep me");
    write(root_ / "gone" / "a.txt", "a");
    write(root_ / "gone" / "sub" / "b.txt", "b");
    // The link sits one level down, so the recursive part of the deletion has to handle it too.
    fs::create_directory_symlink(root_ / "keep", root_ / "gone" / "sub" / "link");
    fs::create_directory_symlink(root_ / "keep", root_ / "keeplink");

    EXPECT_TRUE(CFileCtrl::DeleteDirectory(text(root_ / "gone") + "/"));
    EXPECT_FALSE(fs::exists(root_ / "gone"));
    EXPECT_EQ(read(root_ / "keep" / "precious.txt"), "keep me");

    EXPECT_FALSE(CFileCtrl::DeleteDirectory(text(root_ / "keeplink")));
    // With a final slash the system would resolve the link to its target. The refusal shows that
    // the slash is stripped before the check.
    EXPECT_FALSE(CFileCtrl::DeleteDirectory(text(root_ / "keeplink") + "/"));
    EXPECT_EQ(read(root_ / "keep" / "precious.txt"), "keep me");
    // The folder went in the first call, so deleting it again reports FALSE.
    EXPECT_FALSE(CFileCtrl::DeleteDirectory(text(root_ / "gone")));
    EXPECT_FALSE(CFileCtrl::DeleteDirectory(""));
}

TEST_F(FileCtrlTest, ExecWriteFileWritesCrLfLinesAndReportsFailure) {
    const fs::path path = root_ / "out.txt";
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(CFileCtrl::ExecWriteFile(file, "a,(LabelName)\n"));
    // The CR LF already present must not become CR CR LF, and no line end is added after "c".
    EXPECT_TRUE(CFileCtrl::ExecWriteFile(file, "b\r\nc"));
    std::fclose(file);
    EXPECT_EQ(read(path), "a,(LabelName)\r\nb\r\nc");

    platform::message_box::ScopedResponder boxes;
    // Writing to a stream opened for reading makes fwrite fail without needing a full disk.
    FILE* readOnly = std::fopen(path.c_str(), "rb");
    ASSERT_NE(readOnly, nullptr);
    EXPECT_FALSE(CFileCtrl::ExecWriteFile(readOnly, "x\n"));
    std::fclose(readOnly);
    // ASSERT stops the test here if no box was recorded, before the first one is indexed.
    ASSERT_EQ(boxes.responder.boxes().size(), 1u);
    const auto box = boxes.responder.boxes()[0];
    EXPECT_EQ(box.style & MB_ICONMASK, MB_ICONERROR);
    EXPECT_NE(box.text.find("\xcc\xa7\xb2\xd9"), std::string::npos)
        << "message 2000 in CP932";
}

TEST_F(FileCtrlTest, IniStringTreatsTheDefaultWordAsMissing) {
    const fs::path ini = root_ / "t.ini";
    write(ini, "[S]\r\nKey=Value\r\nOdd=NotFound\r\n");
    CString out;
    // The file has "Key" and the call asks for "key", so key lookup ignores case.
    EXPECT_TRUE(CommFunc::GetIniString(text(ini), "S", "key", out));
    EXPECT_EQ(out, "Value");
    EXPECT_FALSE(CommFunc::GetIniString(text(ini), "S", "Missing", out));
    EXPECT_EQ(out, "NotFound");
    // The key exists, but its value equals the default and cannot be told from a missing one.
    EXPECT_FALSE(CommFunc::GetIniString(text(ini), "S", "Odd", out));
}
