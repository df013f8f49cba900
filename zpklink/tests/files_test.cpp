// Folder listings, deletion, renaming, free space and copies against the
// loopback test NC and the local file system.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/named_objects.h"
#include "sim/tests/small_file_system.h"
#include "zpklink/frame.h"
#include "zpklink/result_codes.h"
#include "zpklink/tests/link_fixture.h"

namespace {

using namespace zpklink;
namespace fs = std::filesystem;

// Reads the file as raw bytes, so line ends stay as written. A file that cannot be opened gives an
// empty string as well, so a comparison with expected text fails for a missing file without a
// separate check.
std::string ReadLocal(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary that closes at the end of the statement, so the bytes are on disk
// before the next library call. An existing file is truncated.
void WriteLocal(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

// The letters repeat after 23 bytes, a period that does not divide the block sizes. With 750-byte
// blocks the second block starts at 750 % 23 = 14, the letter 'O', so swapped or repeated blocks
// show up in a comparison.
std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('A' + i % 23);
    return bytes;
}

// Fixture for the file calls. SetUp points the library's temporary files and the local test files
// at two separate folders and fetches the functions from the loaded module; the tests then compare
// results with what the test NC stored or recorded. An opened listing is named by its machine
// number, 1 for M01 and 0 for the local file system, so 0 from OpenDir is a success there.
class Files : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        // The library's temporary files go to a folder of this test alone.
        temp = fs::path(std::getenv("AXIOTUNE_SCRATCH_DIR")) / "tmp";
        // AXIOTUNE_SCRATCH_DIR has to be set before the tests run, because a path cannot be built
        // from the null pointer getenv returns otherwise.
        local = fs::path(std::getenv("AXIOTUNE_SCRATCH_DIR")) / "local";
        // The folder has to exist even for tests that create no temporary file: TempFilesLeft
        // calls is_empty, which throws when the folder is missing.
        fs::create_directories(temp);
        fs::create_directories(local);
        ::setenv("TMPDIR", temp.c_str(), 1);
        // decltype takes the signature from the library's header while the string picks the
        // symbol. The compiler cannot compare the two, so both have to name the same function.
        OpenDir = module->Get<decltype(zpkOpenDirectory)>("zpkOpenDirectory");
        ReadDir = module->Get<decltype(zpkReadDirectory)>("zpkReadDirectory");
        CloseDir = module->Get<decltype(zpkCloseDirectory)>("zpkCloseDirectory");
        ReadAll = module->Get<decltype(kezReadDirectoryAll)>("kezReadDirectoryAll");
        Delete = module->Get<decltype(zpkDeleteFile)>("zpkDeleteFile");
        Rename = module->Get<decltype(zpkRenameFile)>("zpkRenameFile");
        DiskFree = module->Get<decltype(zpkGetDiskFree)>("zpkGetDiskFree");
        Copy = module->Get<decltype(zpkCopyFile)>("zpkCopyFile");
        CopyEx = module->Get<decltype(kezCopyFileEx)>("kezCopyFileEx");
        SetIoctl(kMachine1, ZPK_IOCTL_SET_TIMEOUT, 3);   // 300 ms
    }
    // The link is torn down first, while TMPDIR and both folders still stand, and the folders go
    // afterwards.
    void TearDown() override {
        LinkTest::TearDown();
        ::unsetenv("TMPDIR");
        // The next test of this process starts on empty folders.
        std::error_code ignored;
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not turn a passed test into a failed one.
        fs::remove_all(temp, ignored);
        fs::remove_all(local, ignored);
    }
    // An empty name gives the folder itself with a trailing '/', the form that the copy tests use
    // for a folder destination. The string is a temporary: its c_str() holds until the end of the
    // calling statement.
    std::string Local(const std::string& name) const { return (local / name).string(); }
    bool TempFilesLeft() const { return !fs::is_empty(temp); }

    // Every line of a listing, read with a buffer of the given size.
    std::vector<std::string> Lines(int handle, int size = 640) {
        std::vector<std::string> lines;
        std::vector<char> line(static_cast<std::size_t>(size));
        // The loop stops at the first result that is not positive, so an error ends the list just
        // as its end does. Callers therefore compare the complete list. The text is taken by the
        // returned count, not up to a terminator.
        for (int n; (n = ReadDir(nullptr, handle, line.data(), size)) > 0;) lines.emplace_back(line.data(), n);
        return lines;
    }
    // Collects the file transfer requests, command 262, in the order sent. A Frame is a view and
    // owns no bytes, so the caller's keep has to outlive the returned frames. It should come in
    // empty, since entries it already holds become frames too.
    std::vector<frame::Frame> Transfers(std::vector<std::vector<std::uint8_t>>& keep) const {
        std::vector<frame::Frame> frames;
        for (const auto& r : nc.Requests()) {
            if (r.command == 262) keep.push_back(r.bytes);
        }
        for (auto& bytes : keep) frames.emplace_back(bytes);
        return frames;
    }

    fs::path temp;
    fs::path local;
    decltype(zpkOpenDirectory)* OpenDir = nullptr;
    decltype(zpkReadDirectory)* ReadDir = nullptr;
    decltype(zpkCloseDirectory)* CloseDir = nullptr;
    decltype(kezReadDirectoryAll)* ReadAll = nullptr;
    decltype(zpkDeleteFile)* Delete = nullptr;
    decltype(zpkRenameFile)* Rename = nullptr;
    decltype(zpkGetDiskFree)* DiskFree = nullptr;
    decltype(zpkCopyFile)* Copy = nullptr;
    decltype(kezCopyFileEx)* CopyEx = nullptr;
};

// The reply area is cleared before every request: a free-space reply that
// ends with its header reads its figure as 0, not as what the longer item
// reply before it left at that offset (the item's type, 3).
TEST_F(Files, AReplyShorterThanTheOneBeforeReadsZerosBeyondItsEnd) {
    nc.SetItem(1, 2, 0, 0, ZPK_TYPE_I32, testnc::I32Value(4711));
    // The status is 0, so DiskFree takes the reply as a success and goes on to read a figure that
    // lies beyond the reply's end.
    nc.SetResponder(264, [](const frame::Frame&) { return testnc::TestNc::MakeReply(264, 0, frame::kHeaderSize); });
    std::int32_t value = 0;
    // This call has to come first: its longer reply is what would leave old bytes in the reply
    // area for the free-space call to find.
    ASSERT_EQ(ReadData(nullptr, kMachine1, 1, 2, &value, ZPK_TYPE_I32), 0);
    EXPECT_EQ(DiskFree(nullptr, "M01:\\"), 0);
}

TEST_F(Files, AnNcListingComesLineByLineOverSeveralReplies) {
    for (const char* name : {"1.PRG", "2.PRG", "5.PRG", "99999999.PRG"}) nc.PutFile(std::string("M01:\\PRG\\USER\\") + name, "G04\r\n");
    nc.PutFile("M01:\\PRG\\USER\\SUB\\7.PRG", "x");
    nc.PutFile("M01:\\PRG\\MDI\\MDI.PRG", "x");

    ASSERT_EQ(OpenDir(nullptr, "M01:\\PRG\\USER\\", 0), 1);
    // The files in SUB and MDI stay out, and so does the name SUB itself: the listing covers the
    // files of the named folder and does not descend.
    EXPECT_EQ(Lines(1), (std::vector<std::string>{"1.PRG", "2.PRG", "5.PRG", "99999999.PRG"}));
    EXPECT_EQ(CloseDir(nullptr, 1), 0);
    // Four names at three a reply make two requests, one for three names and one for the last.
    EXPECT_EQ(nc.RequestCount(263), 2u) << "three entries a reply";
    EXPECT_FALSE(TempFilesLeft());

    // The option picks the fields after the name; '/' separators reach the NC as '\'.
    ASSERT_EQ(OpenDir(nullptr, "M01:/PRG/USER/", ZPK_LIST_SIZE | ZPK_LIST_FOURTH), 1);
    const auto lines = Lines(1);
    ASSERT_EQ(lines.size(), 4u);
    // The 5 is the size of "G04\r\n" in bytes. Fields are separated by tabs and follow the name.
    EXPECT_EQ(lines[0], std::string("1.PRG\t5\t") + testnc::kListingFourth);
    // The bytes are copied into a local vector because the frame below merely views them.
    std::vector<std::uint8_t> keep = nc.Requests().back().bytes;
    const frame::Frame read_request(keep);
    EXPECT_EQ(read_request.Length(), 296);
    EXPECT_EQ(read_request.I32(36), ZPK_LIST_SIZE | ZPK_LIST_FOURTH);
    // Both the '*' and its terminator are compared. The explicit length 2 is needed, as a string
    // built from the literal alone would end at the zero byte.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(read_request.Bytes(40, 2).data()), 2), std::string("*\0", 2));
    EXPECT_EQ(CloseDir(nullptr, 1), 0);
    // The first close has freed the handle, so a second one is reported instead of passing as a
    // success.
    EXPECT_EQ(CloseDir(nullptr, 1), code::kDirNotOpen);
}

TEST_F(Files, ListingsRefuseWhatTheyCannotServe) {
    // The name has 20 characters, long enough not to fit the 8-byte buffer used further down.
    nc.PutFile("M01:\\PRG\\USER\\ABCDEFGHIJKLMNOP.PRG", "x");
    char line[640];
    EXPECT_EQ(OpenDir(nullptr, nullptr, 0), code::kDirNullFolder);
    // One digit after M, a machine without configuration, a drive letter and a relative path share
    // one code. A well-formed local path to a missing folder gets its own code below.
    for (const char* bad : {"M1:\\PRG", "M09:\\PRG\\", "C:\\temp\\", "relative/folder"}) {
        EXPECT_EQ(OpenDir(nullptr, bad, 0), code::kDirBadPath) << bad;
    }
    EXPECT_EQ(OpenDir(nullptr, Local("missing").c_str(), 0), code::kDirNoLocalFolder);
    EXPECT_EQ(ReadDir(nullptr, 1, line, sizeof line), code::kDirNotOpen);
    EXPECT_EQ(ReadDir(nullptr, 9, line, sizeof line), code::kDirBadPath) << "not a configured machine";

    ASSERT_EQ(OpenDir(nullptr, "M01:\\PRG\\USER\\", 0), 1);
    // One machine holds one listing at a time. The refused second open leaves the first one
    // usable, as the reads and the close after it show.
    EXPECT_EQ(OpenDir(nullptr, "M01:\\PRG\\USER\\", 0), code::kDirAlreadyOpen);
    EXPECT_EQ(ReadDir(nullptr, 1, nullptr, 8), code::kDirBadLine);
    // With a size of 8, six characters of the name and a terminator are stored, and the call still
    // returns an error rather than a shortened line as a success.
    EXPECT_EQ(ReadDir(nullptr, 1, line, 8), code::kDirTooSmall);
    EXPECT_STREQ(line, "ABCDEF") << "size - 2 characters, terminated";
    EXPECT_EQ(CloseDir(nullptr, 1), 0);

    // The NC refusing the listing, an NC status and a lost link: no listing stays open or on disk.
    nc.SetStatus(263, 2);
    // Status 2 is turned into the library's own code, whereas -77 below reaches the caller
    // unchanged.
    EXPECT_EQ(OpenDir(nullptr, "M01:\\PRG\\USER\\", 0), code::kDirRefused);
    nc.SetStatus(263, -77);
    EXPECT_EQ(OpenDir(nullptr, "M01:\\PRG\\USER\\", 0), -77);
    // The status goes back to 0 so that the short reply is the sole cause of the next failure.
    nc.SetStatus(263, 0);
    nc.Script(263, testnc::Fault::ShortReply);
    EXPECT_EQ(OpenDir(nullptr, "M01:\\PRG\\USER\\", 0), code::kLockOrTransport);
    // Command 263 now answers with status 0, so the -5 can come from command 257 alone: opening a
    // listing after the broken link sends that command too and passes its status on.
    nc.SetStatus(257, -5);
    EXPECT_EQ(OpenDir(nullptr, "M01:\\PRG\\USER\\", 0), -5);
    EXPECT_EQ(ReadDir(nullptr, 1, line, sizeof line), code::kDirNotOpen);
    EXPECT_FALSE(TempFilesLeft());
}

TEST_F(Files, ALocalListingTakesFilesOrFoldersButNoHiddenOnes) {
    WriteLocal(local / "b.prg", "12345");
    WriteLocal(local / "a.txt", "1");
    WriteLocal(local / ".hidden", "1");
    fs::create_directories(local / "sub");
    fs::create_directories(local / ".git");

    ASSERT_EQ(OpenDir(nullptr, local.c_str(), ZPK_LIST_SIZE), 0);
    // b.prg was written first but a.txt comes first, so the lines are ordered by name. The folder
    // sub and both dotted names are missing.
    EXPECT_EQ(Lines(0), (std::vector<std::string>{"a.txt\t1\t", "b.prg\t5\t"}));
    EXPECT_EQ(CloseDir(nullptr, 0), 0);

    ASSERT_EQ(OpenDir(nullptr, (local.string() + "/").c_str(), ZPK_LIST_FOLDERS), 0);
    // The folder option replaces the files with folders instead of adding to them, and .git stays
    // hidden as .hidden did. The trailing '/' of the path makes no difference.
    EXPECT_EQ(Lines(0), (std::vector<std::string>{"sub\t"}));
    EXPECT_EQ(CloseDir(nullptr, 0), 0);

    ASSERT_EQ(OpenDir(nullptr, local.c_str(), ZPK_LIST_TIME), 0);
    const auto timed = Lines(0);
    ASSERT_EQ(timed.size(), 2u);
    // "a.txt", a tab, "yyyy/mm/dd hh:mm:ss", a tab.
    EXPECT_EQ(timed[0].size(), 6u + 19u + 1u) << timed[0];
    // "a.txt" and its tab take indexes 0 to 5, so the year starts at 6 and the first '/' stands
    // four places later, at 10.
    EXPECT_EQ(timed[0][6 + 4], '/');
    EXPECT_EQ(CloseDir(nullptr, 0), 0);
}

TEST_F(Files, ReadingAWholeListingFiltersByExtension) {
    for (const char* name : {"1.PRG", "2.NC", "3.PRGX", "NOEXT"}) nc.PutFile(std::string("M01:\\D\\") + name, "x");
    char out[64];
    ASSERT_EQ(OpenDir(nullptr, "M01:\\D\\", 0), 1);
    // "1.PRG\r\n" has 7 bytes and "3.PRGX\r\n" has 8, which makes 15 without the terminator. PRGX
    // passes the filter, so the given text need not be the whole extension.
    EXPECT_EQ(ReadAll(0, 1, out, sizeof out, "PRG"), 15);
    EXPECT_STREQ(out, "1.PRG\r\n3.PRGX\r\n");
    EXPECT_EQ(CloseDir(nullptr, 1), 0);

    ASSERT_EQ(OpenDir(nullptr, "M01:\\D\\", 0), 1);
    // The first line takes 7 bytes and "2.NC\r\n" would bring it to 13, beyond the 10 given. The
    // listing stays open after this failure and still has to be closed.
    EXPECT_EQ(ReadAll(0, 1, out, 10, "*"), code::kDirTooSmall);
    EXPECT_EQ(CloseDir(nullptr, 1), 0);
    EXPECT_EQ(ReadAll(0, 1, out, sizeof out, "*"), code::kDirNotOpen);
    EXPECT_EQ(ReadAll(0, 9, out, sizeof out, "*"), code::kDirBadPath);
}

TEST_F(Files, DeleteAndFreeSpaceOnBothSides) {
    nc.PutFile("M01:\\PRG\\USER\\1.PRG", "x");
    EXPECT_EQ(Delete(nullptr, "M01:\\PRG\\USER\\1.PRG"), 0);
    EXPECT_FALSE(nc.GetFile("M01:\\PRG\\USER\\1.PRG"));
    // For a missing file the NC's own status comes back, while the local side reports a library
    // code for the same situation.
    EXPECT_EQ(Delete(nullptr, "M01:\\PRG\\USER\\1.PRG"), testnc::kNoFile);
    WriteLocal(local / "x.prg", "x");
    EXPECT_EQ(Delete(nullptr, Local("x.prg").c_str()), 0);
    EXPECT_FALSE(fs::exists(local / "x.prg"));
    EXPECT_EQ(Delete(nullptr, Local("x.prg").c_str()), code::kDeleteNoFile);
    EXPECT_EQ(Delete(nullptr, nullptr), code::kDeleteNullPath);
    EXPECT_EQ(Delete(nullptr, "M09:\\A"), code::kDeleteBadPath);
    EXPECT_EQ(Delete(nullptr, "C:\\A"), code::kDeleteBadPath);

    nc.SetDiskFree(123456);
    EXPECT_EQ(DiskFree(nullptr, "M01:\\"), 123456);
    const int local_free = DiskFree(nullptr, local.c_str());
    EXPECT_GT(local_free, 0);
    EXPECT_LE(local_free, INT_MAX);
    EXPECT_EQ(DiskFree(nullptr, nullptr), code::kDiskNullOrNotTcp);
    EXPECT_EQ(DiskFree(nullptr, "Q"), code::kDiskBadPath);
    EXPECT_EQ(DiskFree(nullptr, (local / "missing").c_str()), code::kDiskLocalFailed);
}

// 1500 bytes are exactly two blocks of 750, the edge case in which no data is left for the last
// block. The sender then closes the transfer with an empty block whose number is negated.
TEST_F(Files, AnUploadSendsFullBlocksAndANegatedLastOne) {
    const std::string bytes = Pattern(1500);
    WriteLocal(local / "1500.PRG", bytes);
    ASSERT_EQ(Copy(nullptr, Local("1500.PRG").c_str(), "M01:\\PRG\\USER\\"), 0);
    EXPECT_EQ(nc.GetFile("M01:\\PRG\\USER\\1500.PRG"), bytes) << "the folder takes the file's name";

    std::vector<std::vector<std::uint8_t>> keep;
    const auto frames = Transfers(keep);
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[0].Length(), 296);
    // Offset 32 holds the kind of transfer, 1 for an upload; a fetch sends 2 and a folder copy 4.
    // Offset 34 holds the block number, 0 for the opening request.
    EXPECT_EQ(frames[0].I16(32), 1);
    EXPECT_EQ(frames[0].I16(34), 0);
    const std::pair<int, int> blocks[] = {{1, 750}, {2, 750}, {-3, 0}};
    for (int i = 0; i < 3; ++i) {
        // The length word does not count its own two bytes: 792 + 2 = 794, which is 750 bytes of
        // data and 44 others. The empty last block has the same length, so the byte count at 36 is
        // what tells how much of it is data.
        EXPECT_EQ(frames[i + 1].Length(), 792);
        EXPECT_EQ(frames[i + 1].I16(34), blocks[i].first);
        EXPECT_EQ(frames[i + 1].I16(36), blocks[i].second);
    }

    const std::string small = "G04 P1\r\n";
    WriteLocal(local / "small.prg", small);
    ASSERT_EQ(Copy(nullptr, Local("small.prg").c_str(), "M01:/PRG/USER/2.PRG"), 0);
    EXPECT_EQ(nc.GetFile("M01:\\PRG\\USER\\2.PRG"), small);
}

// 1600 bytes arrive as 750, 750 and 100. The later parts break the transfer at different points
// and check that a partly written target is removed and that an existing one is not touched.
TEST_F(Files, AFetchedFileArrivesWholeOrNotAtAll) {
    const std::string bytes = Pattern(1600);
    nc.PutFile("M01:\\LOG\\SMP.DAT", bytes);
    // The trailing '/' marks the destination as a folder, so the local file takes the name SMP.DAT
    // from the source.
    ASSERT_EQ(CopyEx(nullptr, "M01:\\LOG\\SMP.DAT", (local.string() + "/").c_str(), 9), 0);
    EXPECT_EQ(ReadLocal(local / "SMP.DAT"), bytes);
    std::vector<std::vector<std::uint8_t>> keep;
    const auto frames = Transfers(keep);
    ASSERT_EQ(frames.size(), 4u) << "opening and three blocks";
    EXPECT_EQ(frames[0].Length(), 300);
    EXPECT_EQ(frames[0].I16(32), 2);
    EXPECT_EQ(frames[0].I32(40), 9) << "the option reaches the NC";
    EXPECT_EQ(frames[3].I16(34), 3);

    // An existing local file is left alone.
    WriteLocal(local / "old.dat", "old");
    EXPECT_EQ(Copy(nullptr, "M01:\\LOG\\SMP.DAT", Local("old.dat").c_str()), code::kCopyTargetExists);
    EXPECT_EQ(ReadLocal(local / "old.dat"), "old");

    // A missing NC file, a broken reply mid-file and a refused block leave no local file.
    EXPECT_EQ(Copy(nullptr, "M01:\\LOG\\NONE.DAT", Local("none.dat").c_str()), testnc::kNoFile);
    EXPECT_FALSE(fs::exists(local / "none.dat"));
    // The opening request and block 1 get a full block of data, and block 2 is refused with -9.
    // The failure therefore comes after data has already arrived.
    nc.SetResponder(262, [&](const frame::Frame& request) {
        if (request.I16(34) == 2) return testnc::TestNc::MakeReply(262, -9, frame::kHeaderSize);
        auto reply = testnc::TestNc::MakeReply(262, 0, 40 + 750);
        // The temporary Frame writes through to reply, because it is a view of those bytes. Offset
        // 38 of a reply holds the number of data bytes.
        frame::Frame(reply).PutI16(38, 750);
        return reply;
    });
    EXPECT_EQ(Copy(nullptr, "M01:\\LOG\\SMP.DAT", Local("cut.dat").c_str()), -9);
    EXPECT_FALSE(fs::exists(local / "cut.dat"));
    // One more request follows the refused block, which is why the last recorded request is the
    // one examined.
    EXPECT_EQ(nc.Requests().back().bytes[38], 0xFF) << "the NC is told to cancel";
    nc.SetResponder(262, [&](const frame::Frame&) {
        auto reply = testnc::TestNc::MakeReply(262, 0, 40 + 750);
        // The reply has room for 750 bytes but claims 2000. Its status is 0, so the library has to
        // check the count itself and returns its own code instead of an NC status.
        frame::Frame(reply).PutI16(38, 2000);   // more than a block
        return reply;
    });
    EXPECT_EQ(Copy(nullptr, "M01:\\LOG\\SMP.DAT", Local("cut.dat").c_str()), code::kCopyFailed);
    EXPECT_FALSE(fs::exists(local / "cut.dat"));
}

// A copy to a full disk fails as any write that fails, leaves no file and
// tells the full disk in the thread's last error: an NC file and an NC folder.
TEST_F(Files, ACopyToAFullDiskSaysSoInTheLastError) {
    const fs::path disk = fs::path(std::getenv("AXIOTUNE_SCRATCH_DIR")) / "full-disk";
    simtest::SmallFileSystem small(disk);
    // Mounting may not be permitted where the tests run. The skip leaves the test at once, so
    // nothing below runs against a disk that is not small.
    if (!small.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs at " << disk << ": " << small.why();
    // The disk has to be full before the first copy, otherwise the short files would fit and the
    // copy would succeed.
    ASSERT_TRUE(small.fill(disk / "filler"));
    nc.PutFile("M01:\\LOG\\SMP.DAT", Pattern(1600));
    nc.PutFile("M01:\\PRG\\USER\\1.PRG", "%\nG0X1\n%");
    for (const char* source : {"M01:\\LOG\\SMP.DAT", "M01:\\PRG\\USER\\*.*"}) {
        SCOPED_TRACE(source);
        // The last error is reset before both copies, so the second one cannot pass on the value
        // the first left behind.
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(Copy(nullptr, source, (disk / "copy.dat").c_str()), code::kCopyFailed);
        EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
        EXPECT_FALSE(fs::exists(disk / "copy.dat"));
    }
    // A copy that fails otherwise tells no full disk.
    SetLastError(ERROR_SUCCESS);
    // The target lies in the ordinary local folder, so the missing source is the cause here, and
    // the last error keeps the value set just before.
    EXPECT_EQ(Copy(nullptr, "M01:\\LOG\\NONE.DAT", Local("none.dat").c_str()), testnc::kNoFile);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
}

TEST_F(Files, CopiesRefuseBadPathsBeforeTouchingAnything) {
    WriteLocal(local / "a.prg", "x");
    struct Case {
        std::string source, destination;
        int result;
    };
    // A drive letter or a network path counts as a bad local path, while an unconfigured machine
    // or a relative path counts as a bad path. The rows that read A.PRG from machine 1 name a file
    // the test NC does not hold, so a late check would show up as the NC's missing-file status.
    const Case cases[] = {
        {Local("a.prg"), "M09:\\PRG\\USER\\", code::kCopyBadPath},        // machine 9 is not configured
        {"M09:\\PRG\\A.PRG", Local("b.prg"), code::kCopyBadPath},
        {"M01:\\PRG\\A.PRG", "C:\\temp\\a.prg", code::kCopyBadLocal},     // Linux has no lettered drives
        {"C:\\a.prg", "M01:\\PRG\\USER\\", code::kCopyBadLocal},
        {"M01:\\PRG\\A.PRG", "\\\\server\\a.prg", code::kCopyBadLocal},
        {"M01:\\PRG\\A.PRG", "relative.prg", code::kCopyBadPath},
        {Local("missing.prg"), "M01:\\PRG\\USER\\", code::kCopyNoSource},
        {"M01:\\PRG\\..", Local(""), code::kCopyBadPath},                   // no name to take into the folder
        {"M01:\\PRG\\A.PRG", Local("nofolder/a.prg"), code::kCopyNoTarget},
        {"M01:\\PRG\\USER\\*.*", Local(""), code::kCopyFolderNeedsName},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Copy(nullptr, c.source.c_str(), c.destination.c_str()), c.result) << c.source << " -> " << c.destination;
    }
    // No transfer was opened in any of the rows, including those whose NC path is valid.
    EXPECT_EQ(nc.RequestCount(262), 0u);
}

// The first file has 10 bytes and the second 800, so the 810 joined bytes need two replies, of 750
// and 60 bytes.
TEST_F(Files, AFolderCopyJoinsTheFilesAndEndsWithOnePercent) {
    nc.PutFile("M01:\\PRG\\USER\\1.PRG", "G01 X1.\r\n%");
    nc.PutFile("M01:\\PRG\\USER\\2.PRG", Pattern(800));
    ASSERT_EQ(Copy(nullptr, "M01:\\PRG\\USER\\*.*", Local("all.txt").c_str()), 0);
    // The test NC sends 750 bytes a reply; a reply's last "%" is dropped.
    const std::string joined = "G01 X1.\r\n%" + Pattern(800);
    // The '%' that ends the first file lies inside the first reply and stays. That reply ends with
    // pattern byte 739, a 'D', so nothing is dropped at the boundary, and the copy adds the final
    // '%' itself.
    EXPECT_EQ(ReadLocal(local / "all.txt"), joined.substr(0, 750) + joined.substr(750) + "%");
    std::vector<std::vector<std::uint8_t>> keep;
    const auto frames = Transfers(keep);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].I16(32), 4);
    EXPECT_EQ(frames[0].I16(34), 0);
    EXPECT_EQ(frames[1].I16(34), 1) << "offsets 34 and 36 of the previous reply come back";
    EXPECT_EQ(frames[1].I16(36), 0x36);
    // The request names the folder with its closing '\', 14 characters in all; the "*.*" of the
    // source is left off.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(frames[1].Bytes(44, 14).data()), 14), "M01:\\PRG\\USER\\");

    // An existing target is refused here with a different code from the one a single file's copy
    // gives.
    EXPECT_EQ(Copy(nullptr, "M01:\\PRG\\USER\\*.*", Local("all.txt").c_str()), code::kCopyFolderTarget);
}

TEST_F(Files, AnNcToNcCopyGoesThroughATemporaryFileThatNeverStays) {
    const std::string bytes = Pattern(900);
    nc.PutFile("M01:\\PRG\\USER\\1.PRG", bytes);
    ASSERT_EQ(Copy(nullptr, "M01:\\PRG\\USER\\1.PRG", "M01:\\PRG\\USER\\2.PRG"), 0);
    EXPECT_EQ(nc.GetFile("M01:\\PRG\\USER\\2.PRG"), bytes);
    EXPECT_FALSE(TempFilesLeft());
    // The fetch fails, so the upload does not start: no target appears on the NC, and the
    // temporary file is gone on this path as well.
    EXPECT_EQ(Copy(nullptr, "M01:\\PRG\\USER\\9.PRG", "M01:\\PRG\\USER\\3.PRG"), testnc::kNoFile);
    EXPECT_FALSE(nc.GetFile("M01:\\PRG\\USER\\3.PRG"));
    EXPECT_FALSE(TempFilesLeft());
}

TEST_F(Files, LocalCopiesNeverOverwrite) {
    WriteLocal(local / "a.prg", "abc");
    ASSERT_EQ(Copy(nullptr, Local("a.prg").c_str(), Local("b.prg").c_str()), 0);
    EXPECT_EQ(ReadLocal(local / "b.prg"), "abc");
    // The source gets new content so that an overwritten target would differ from the "abc" of the
    // first copy.
    WriteLocal(local / "a.prg", "new");
    EXPECT_EQ(Copy(nullptr, Local("a.prg").c_str(), Local("b.prg").c_str()), code::kCopyTargetExists);
    EXPECT_EQ(ReadLocal(local / "b.prg"), "abc");
    EXPECT_EQ(Copy(nullptr, Local("none.prg").c_str(), Local("c.prg").c_str()), code::kCopyNoSource);
}

TEST_F(Files, RenameCopiesWithinTheFolderAndDeletesTheOldFile) {
    nc.PutFile("M01:\\PRG\\A.PRG", "abc");
    // The old name again, a new name with a folder part and a source without a folder share one
    // code. A.PRG must survive these refusals, because the successful rename below still needs it.
    EXPECT_EQ(Rename(nullptr, "M01:\\PRG\\A.PRG", "A.PRG"), code::kRenameNoFolder);
    EXPECT_EQ(Rename(nullptr, "M01:\\PRG\\A.PRG", "..\\B.PRG"), code::kRenameNoFolder);
    EXPECT_EQ(Rename(nullptr, "A.PRG", "B.PRG"), code::kRenameNoFolder);
    EXPECT_EQ(Rename(nullptr, "0", "B.PRG"), code::kRenameNoFolderLocal);
    EXPECT_EQ(Rename(nullptr, nullptr, "B.PRG"), code::kRenameNull);
    EXPECT_EQ(Rename(nullptr, ("M01:\\" + std::string(300, 'A')).c_str(), "B"), code::kRenameTooLong);
    ASSERT_EQ(Rename(nullptr, "M01:\\PRG\\A.PRG", "B.PRG"), 0);
    // Comparing the complete file map shows both that A.PRG is gone and that nothing besides B.PRG
    // was left on the NC.
    EXPECT_EQ(nc.Files(), (std::map<std::string, std::string>{{"M01:\\PRG\\B.PRG", "abc"}}));
    EXPECT_EQ(Rename(nullptr, "M01:\\PRG\\A.PRG", "C.PRG"), -3) << "the fetch's NC status";

    WriteLocal(local / "x.prg", "x");
    WriteLocal(local / "y.prg", "y");
    // The value is above the largest int, so it is written as unsigned and cast. x.prg survives
    // the refused copy, which lets the next rename succeed: the old file is deleted after a
    // successful copy.
    EXPECT_EQ(Rename(nullptr, Local("x.prg").c_str(), "y.prg"), static_cast<int>(0x80030302u)) << "the copy's code, mapped";
    ASSERT_EQ(Rename(nullptr, Local("x.prg").c_str(), "z.prg"), 0);
    EXPECT_EQ(ReadLocal(local / "z.prg"), "x");
    EXPECT_FALSE(fs::exists(local / "x.prg"));
}

// A caller's channel: answers transfers to the NC and records each block.
struct UploadChannel : ZpkChannel {
    ZpkChannelOps table{};
    std::vector<std::pair<int, int>> blocks;   // length word, byte count

    // ops points into this very object, so an UploadChannel must not be copied or moved: the copy
    // would go on using the table of the original.
    UploadChannel() {
        ops = &table;
        table.control = [](ZpkChannel*, int, int, int*) { return 0; };
        // The table holds plain function pointers, so the lambda can capture nothing and finds its
        // object through self. The cast is valid because UploadChannel derives from ZpkChannel.
        table.transact = [](ZpkChannel* self, int n, const void* data, int m, int*, void* reply, int*) {
            auto* me = static_cast<UploadChannel*>(self);
            // On a channel six bytes precede the frame in both directions. They are skipped here
            // and in the reply, and n and m include them.
            std::vector<std::uint8_t> bytes(static_cast<const std::uint8_t*>(data) + 6,
                                            static_cast<const std::uint8_t*>(data) + n);
            const frame::Frame request(bytes);
            frame::Frame out(std::span<std::uint8_t>(static_cast<std::uint8_t*>(reply) + 6, static_cast<std::size_t>(m - 6)));
            // A length word of 30 makes a reply of 32 bytes. The frame writes straight into the
            // library's buffer.
            out.PutU16(0, 30);
            out.PutU16(2, 262);
            // The opening request has block number 0 and is not recorded, so blocks holds the data
            // blocks alone.
            if (request.I16(34) != 0) me->blocks.emplace_back(request.Length(), request.I16(36));
            // A negative number marks the last block, which is answered with status 1 instead of
            // 0. The copy takes that as a success, as the test below expects 0 from it.
            out.PutI32(4, request.I16(34) < 0 ? 1 : 0);
            return 0;
        };
    }
};

TEST_F(Files, AChannelCarriesShortBlocksForBinaryFiles) {
    WriteLocal(local / "PLC.LAD", Pattern(800));
    WriteLocal(local / "P.PRG", Pattern(800));
    UploadChannel channel;
    ASSERT_EQ(Copy(&channel, Local("PLC.LAD").c_str(), "M07:\\PLC\\"), 0) << "a channel's machine needs no entry";
    // 800 bytes split into 369 + 369 + 62 for the .LAD file, against 750 + 50 for the .PRG file.
    // The length word again leaves 44 bytes besides the data: 411 + 2 = 369 + 44.
    EXPECT_EQ(channel.blocks, (std::vector<std::pair<int, int>>{{411, 369}, {411, 369}, {411, 62}}));
    channel.blocks.clear();
    ASSERT_EQ(Copy(&channel, Local("P.PRG").c_str(), "M07:\\PRG\\"), 0);
    EXPECT_EQ(channel.blocks, (std::vector<std::pair<int, int>>{{792, 750}, {792, 50}}));
    EXPECT_EQ(Copy(&channel, "M07:\\A.PRG", "M08:\\A.PRG"), code::kCopyAcrossChannel);
    // The test NC saw no request at all, so the channel replaces the library's own connection
    // completely.
    EXPECT_EQ(nc.Requests().size(), 0u);
}

}  // namespace

namespace {

// Two listings are open at the stop, one from the NC and one local. Both handles are invalid
// afterwards, although the local one needs no connection, and their temporary files are gone.
TEST_F(Files, TheLastSocketStopClosesAndDeletesOpenListings) {
    nc.PutFile("M01:\\D\\1.PRG", "x");
    WriteLocal(local / "a.prg", "x");
    ASSERT_EQ(OpenDir(nullptr, "M01:\\D\\", 0), 1);
    ASSERT_EQ(OpenDir(nullptr, local.c_str(), 0), 0);
    EXPECT_TRUE(TempFilesLeft());
    int unused = 0;
    ASSERT_EQ(Ioctl(nullptr, 0, ZPK_IOCTL_STOP_SOCKETS, &unused), 0);
    EXPECT_FALSE(TempFilesLeft());
    char line[64];
    EXPECT_EQ(ReadDir(nullptr, 1, line, sizeof line), code::kDirNotOpen);
    EXPECT_EQ(ReadDir(nullptr, 0, line, sizeof line), code::kDirNotOpen);
    // Sockets have to be started again before the NC can be asked for a new listing.
    ASSERT_EQ(Ioctl(nullptr, 0, ZPK_IOCTL_START_SOCKETS, &unused), 0);
    EXPECT_EQ(OpenDir(nullptr, "M01:\\D\\", 0), 1) << "a fresh connection lists again";
    EXPECT_EQ(CloseDir(nullptr, 1), 0);
}

}  // namespace

namespace {

TEST_F(Files, ACopyOverAnOpenedConnectionNeedsNoConfiguredMachine) {
    auto open = module->Get<decltype(TcpOpen)>("TcpOpen");
    auto close = module->Get<decltype(TcpClose)>("TcpClose");
    auto copy = module->Get<decltype(TcpCopyFile)>("TcpCopyFile");
    ZpkConnection* connection = open("127.0.0.1", nc.DataPort());
    ASSERT_NE(connection, nullptr);
    WriteLocal(local / "t.prg", "G04\r\n");
    // M05 comes from the path alone: the connection decides where the request goes, and the test
    // NC stores the file under the path it receives.
    EXPECT_EQ(copy(connection, Local("t.prg").c_str(), "M05:\\PRG\\", 0), 0);
    EXPECT_EQ(nc.GetFile("M05:\\PRG\\t.prg"), std::optional<std::string>("G04\r\n"));
    // Source and destination both name a machine, which a single connection cannot serve, just as
    // with a caller's channel.
    EXPECT_EQ(copy(connection, "M05:\\PRG\\t.prg", "M06:\\PRG\\t.prg", 0), code::kCopyAcrossChannel);
    EXPECT_EQ(copy(nullptr, Local("t.prg").c_str(), "M05:\\PRG\\", 0), code::kNoConnection);
    EXPECT_EQ(close(connection), 0);
}

}  // namespace
