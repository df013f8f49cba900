// File and folder operations never lose or overwrite what they must keep.
#include "platform/files.h"
#include "platform/tests/file_fixtures.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace stdfs = std::filesystem;
using platform::fs::EntryType;

// Each call empties the folder, so a test calls it once, at its start.
stdfs::path scratch(const std::string& name) { return fixtures::scratch("files", name); }
using fixtures::get;
using fixtures::put;

// The call creates the file and hands back both its path and an open descriptor; closing the
// descriptor is left to the caller.
TEST(TempFiles, ArePrivateAndNeverReused) {
    const auto dir = scratch("temp");
    platform::fs::TempFile a, b;
    std::error_code error;
    ASSERT_TRUE(platform::fs::create_private_temp(dir, "x.", a, error)) << error.message();
    ASSERT_TRUE(platform::fs::create_private_temp(dir, "x.", b, error));
    // Both files exist at this point, so the second call had to find a name that was still free.
    EXPECT_NE(a.path, b.path);
    // rfind with position 0 can match only at the start, which makes it a prefix test.
    EXPECT_EQ(a.path.filename().string().rfind("x.", 0), 0u);
    struct stat st {};
    // The mode is read through the descriptor, so it is that of the file actually opened, whatever
    // its name.
    ASSERT_EQ(::fstat(a.fd, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ::close(a.fd);
    ::close(b.fd);
    // The folder is not created on demand: a missing one fails and sets the error.
    EXPECT_FALSE(platform::fs::create_private_temp(dir / "missing", "x.", a, error));
    EXPECT_TRUE(error);
}

TEST(Directories, AreCreatedWithTheirParents) {
    const auto dir = scratch("mkdir");
    std::error_code error;
    EXPECT_TRUE(platform::fs::make_directories(dir / "a" / "b" / "c", error));
    EXPECT_TRUE(stdfs::is_directory(dir / "a" / "b" / "c"));
    // The trailing slash adds an empty last component, which must not count as a folder to create.
    EXPECT_TRUE(platform::fs::make_directories(dir / "a" / "b/", error)) << "existing is fine";
    put(dir / "file", "x");
    // An existing entry is accepted only if it is a folder. A regular file fails both as the last
    // component and as a parent.
    EXPECT_FALSE(platform::fs::make_directories(dir / "file", error));
    EXPECT_FALSE(platform::fs::make_directories(dir / "file" / "sub", error));
}

TEST(CopyFile, OverwritesOnlyWhenAsked) {
    const auto dir = scratch("copy");
    put(dir / "src", "new");
    put(dir / "dst", "old");
    ::chmod((dir / "src").c_str(), 0640);
    std::error_code error;
    // The third argument asks for failure if the target exists; the refusal must leave the old
    // content alone.
    EXPECT_FALSE(platform::fs::copy_regular_file(dir / "src", dir / "dst", true, error));
    EXPECT_EQ(error, std::errc::file_exists);
    EXPECT_EQ(get(dir / "dst"), "old");
    EXPECT_TRUE(platform::fs::copy_regular_file(dir / "src", dir / "dst", false, error));
    EXPECT_EQ(get(dir / "dst"), "new");
    // The copy takes the source's mode, 0640, even though the target existed with a mode of its
    // own.
    EXPECT_EQ(stdfs::status(dir / "dst").permissions(),
              stdfs::perms::owner_read | stdfs::perms::owner_write | stdfs::perms::group_read);
    EXPECT_TRUE(platform::fs::copy_regular_file(dir / "src", dir / "fresh", true, error));
    EXPECT_EQ(get(dir / "fresh"), "new");
    // A missing source must not leave an empty target behind.
    EXPECT_FALSE(platform::fs::copy_regular_file(dir / "none", dir / "other", false, error));
    EXPECT_FALSE(stdfs::exists(dir / "other"));
    // Nothing but the three files: no temporary left behind.
    EXPECT_EQ(std::distance(stdfs::directory_iterator(dir), stdfs::directory_iterator()), 3);
}

// The source holds four files, two nested folders and two links. The target already has one of the
// files and one of the folders, and a link where the source has a folder, so one run meets
// copying, skipping and failing together.
TEST(CopyTree, SkipsWhatExistsGoesOnAndNeverFollowsLinks) {
    const auto dir = scratch("tree");
    const auto src = dir / "src";
    const auto outside = dir / "outside";
    stdfs::create_directories(src / "sub" / "deep");
    stdfs::create_directories(outside);
    put(src / "a.txt", "a");
    put(src / "keep.txt", "from source");
    put(src / "sub" / "b.txt", "b");
    put(src / "sub" / "deep" / "c.txt", "c");
    put(outside / "secret", "s");
    stdfs::create_directory_symlink(outside, src / "link_dir");
    stdfs::create_symlink(outside / "secret", src / "link_file");

    const auto dst = dir / "dst";
    stdfs::create_directories(dst / "sub");
    put(dst / "keep.txt", "user's own");
    // A link on the target side must not lead the copy elsewhere either.
    stdfs::create_directory_symlink(outside, dst / "sub" / "deep");

    const auto result = platform::fs::copy_tree(src, dst);
    EXPECT_EQ(get(dst / "a.txt"), "a");
    EXPECT_EQ(get(dst / "keep.txt"), "user's own");
    EXPECT_EQ(get(dst / "sub" / "b.txt"), "b");
    // exists() follows links, and what both links point to does exist, so a copied link would be
    // found here. False means that neither a link nor its content was created.
    EXPECT_FALSE(stdfs::exists(dst / "link_dir"));
    EXPECT_FALSE(stdfs::exists(dst / "link_file"));
    EXPECT_FALSE(stdfs::exists(outside / "c.txt")) << "followed a link on the target side";
    // The folder sub was already there and is not counted; only entries the copy creates are.
    EXPECT_EQ(result.copied, 2u);   // a.txt, sub/b.txt
    EXPECT_EQ(result.skipped, 3u);  // keep.txt and the two links
    // The copy goes on after this failure and counts it, instead of stopping at the first one.
    EXPECT_EQ(result.failed, 1u);   // sub/deep is a link on the target side
    EXPECT_FALSE(result.ok());

    // Into a fresh folder everything but the links arrives.
    const auto fresh = platform::fs::copy_tree(src, dir / "fresh" / "copy");
    // Skipped links do not make the result a failure, so ok() holds although the copy leaves them
    // out.
    EXPECT_TRUE(fresh.ok());
    EXPECT_EQ(get(dir / "fresh" / "copy" / "sub" / "deep" / "c.txt"), "c");
    EXPECT_EQ(fresh.copied, 6u);  // four files and the folders sub and sub/deep
}

TEST(RemoveTree, RemovesLinksNotWhatTheyPointTo) {
    const auto dir = scratch("remove");
    const auto outside = dir / "outside";
    stdfs::create_directories(outside);
    put(outside / "precious", "p");
    const auto tree = dir / "tree";
    stdfs::create_directories(tree / "sub");
    put(tree / "sub" / "f", "f");
    // The link sits below the top of the tree, where a removal that followed it would empty the
    // folder outside.
    stdfs::create_directory_symlink(outside, tree / "sub" / "link");
    std::error_code error;
    EXPECT_TRUE(platform::fs::remove_tree(tree, error)) << error.message();
    EXPECT_FALSE(stdfs::exists(tree));
    EXPECT_EQ(get(outside / "precious"), "p");
    // The tree is gone by now; removing a missing one is an error, not a silent success.
    EXPECT_FALSE(platform::fs::remove_tree(tree, error));
    EXPECT_EQ(error, std::errc::no_such_file_or_directory);
    // A link given as the tree itself is removed as a link.
    stdfs::create_directory_symlink(outside, dir / "top_link");
    // Only the link may go. Listing its entries first would reach the precious file.
    EXPECT_TRUE(platform::fs::remove_tree(dir / "top_link", error));
    EXPECT_TRUE(stdfs::exists(outside / "precious"));
}

TEST(Listing, IsSortedAndFindsNamesWithoutLetterCase) {
    const auto dir = scratch("list");
    put(dir / "b.ini", "");
    put(dir / "KVT.ini", "");
    stdfs::create_directory(dir / "Program");
    stdfs::create_symlink(dir / "b.ini", dir / "a_link");
    std::error_code error;
    // The order is by byte value, so capitals come before small letters: K, P, a, b.
    const auto entries = platform::fs::list_directory(dir, error);
    ASSERT_FALSE(error);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].name, "KVT.ini");
    EXPECT_EQ(entries[0].type, EntryType::file);
    EXPECT_EQ(entries[1].name, "Program");
    EXPECT_EQ(entries[1].type, EntryType::directory);
    EXPECT_EQ(entries[2].name, "a_link");
    // A link is reported as a link, although it points to a regular file.
    EXPECT_EQ(entries[2].type, EntryType::symlink);
    EXPECT_EQ(entries[3].name, "b.ini");

    // The result carries the spelling found on disk, not the one asked for, so the path can be
    // opened on a file system that tells the cases apart.
    EXPECT_EQ(platform::fs::find_name_nocase(dir, "kvt.INI"), dir / "KVT.ini");
    EXPECT_EQ(platform::fs::find_name_nocase(dir, "program"), dir / "Program");
    EXPECT_EQ(platform::fs::find_name_nocase(dir, "b.ini"), dir / "b.ini");
    // An empty path stands for no match.
    EXPECT_TRUE(platform::fs::find_name_nocase(dir, "c.ini").empty());
    platform::fs::list_directory(dir / "missing", error);
    EXPECT_TRUE(error);
}

// New content has to appear under the final name in one step. The test covers a new file, a
// replaced one and a target that cannot be replaced.
TEST(AtomicWrite, ReplacesTheWholeFileOrNothing) {
    const auto dir = scratch("atomic");
    std::error_code error;
    EXPECT_TRUE(platform::fs::write_file_atomic(dir / "doc.kvt", "first", error));
    EXPECT_EQ(get(dir / "doc.kvt"), "first");
    ::chmod((dir / "doc.kvt").c_str(), 0604);
    EXPECT_TRUE(platform::fs::write_file_atomic(dir / "doc.kvt", "second", error));
    EXPECT_EQ(get(dir / "doc.kvt"), "second");
    // A replacement is a new file under the old name, so the old mode, 0604 here, has to be
    // carried over explicitly.
    EXPECT_EQ(stdfs::status(dir / "doc.kvt").permissions(),
              stdfs::perms::owner_read | stdfs::perms::owner_write | stdfs::perms::others_read);
    // A folder in the way of the rename: the write fails and leaves no temporary.
    stdfs::create_directory(dir / "busy");
    put(dir / "busy" / "inside", "x");
    // A regular file cannot be renamed over a folder, so the failure comes at the last step, when
    // the temporary already exists.
    EXPECT_FALSE(platform::fs::write_file_atomic(dir / "busy", "data", error));
    EXPECT_TRUE(stdfs::is_directory(dir / "busy"));
    // Only doc.kvt and busy are left, which shows that the temporary was removed.
    EXPECT_EQ(std::distance(stdfs::directory_iterator(dir), stdfs::directory_iterator()), 2);
}

// The hidden entries of a folder: what saves left behind.
std::vector<std::string> hidden_entries(const stdfs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : stdfs::directory_iterator(dir)) {
        if (e.path().filename().string().starts_with(".")) names.push_back(e.path().filename().string());
    }
    // Directory iteration has no fixed order; sorting lets the callers compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(AtomicWrite, ASaveRemovesWhatAKilledSaveOfTheSameFileLeft) {
    const auto dir = scratch("stale");
    const auto target = dir / "kvt.ini";
    put(target, "old");
    // A save killed midway: the file-size limit stops the writer inside its write.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A write past the file-size limit raises SIGXFSZ, whose default action ends the process.
        // 65536 bytes against a limit of 4096 is sure to reach it. The core limit of zero keeps a
        // core file from being dropped.
        const rlimit no_core{0, 0}, small{4096, 4096};
        ::setrlimit(RLIMIT_CORE, &no_core);
        ::setrlimit(RLIMIT_FSIZE, &small);
        std::error_code e;
        // If this call returned, the child would exit normally with _exit, without running the
        // rest of the test a second time, and the parent's WIFSIGNALED check would fail.
        platform::fs::write_file_atomic(target, std::string(65536, 'x'), e);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the save was to be killed";
    // The name of this file is random, so the test counts the hidden entries instead of looking
    // for it.
    ASSERT_EQ(hidden_entries(dir).size(), 1u) << "the killed save left its temporary";
    // The target still has its old content, as the kill came before the rename.
    EXPECT_EQ(get(target), "old");

    // Beside it: a save under way (its temporary locked), and names a save of this file never makes.
    put(dir / ".kvt.ini.Live01", "in progress");
    // A read-only descriptor is enough for flock.
    const int live = ::open((dir / ".kvt.ini.Live01").c_str(), O_RDONLY | O_CLOEXEC);
    // The lock belongs to this open file description, so another open of the same file conflicts
    // with it even within one process. The save below therefore sees the file as in use.
    ASSERT_EQ(::flock(live, LOCK_EX), 0);
    // Each name misses the pattern in one way: eight characters after the last dot instead of six,
    // a hyphen among the six, or another target's name. Live01 does fit the pattern, so only its
    // lock spares it.
    for (const char* other : {".kvt.ini.toolong7", ".kvt.ini.ab-cde", ".other.ini.abcdef"}) put(dir / other, "keep");
    std::error_code error;
    ASSERT_TRUE(platform::fs::write_file_atomic(target, "new", error)) << error.message();
    EXPECT_EQ(get(target), "new");
    // The killed save's temporary is gone from the list and the four planted files remain. The
    // lock is held until after this check, since closing the descriptor releases it.
    EXPECT_EQ(hidden_entries(dir),
              (std::vector<std::string>{".kvt.ini.Live01", ".kvt.ini.ab-cde", ".kvt.ini.toolong7", ".other.ini.abcdef"}));
    ::close(live);
}

TEST(AtomicWrite, WritesThroughASymbolicLinkAndKeepsTheLink) {
    const auto dir = scratch("link");
    stdfs::create_directories(dir / "shared");
    put(dir / "shared" / "kvt.ini", "old");
    ::chmod((dir / "shared" / "kvt.ini").c_str(), 0640);
    // A relative link is resolved against the folder that holds the link, not against the working
    // directory of the process.
    stdfs::create_symlink("shared/kvt.ini", dir / "hop.ini");
    stdfs::create_symlink(dir / "hop.ini", dir / "kvt.ini");  // a chain: absolute, then relative
    std::error_code error;
    // The save has to follow kvt.ini to hop.ini and on to shared/kvt.ini and replace the file
    // there. A rename onto the first name would turn the link into a regular file and leave the
    // shared one old.
    ASSERT_TRUE(platform::fs::write_file_atomic(dir / "kvt.ini", "new", error)) << error.message();
    EXPECT_TRUE(stdfs::is_symlink(dir / "kvt.ini"));
    EXPECT_TRUE(stdfs::is_symlink(dir / "hop.ini"));
    EXPECT_EQ(get(dir / "shared" / "kvt.ini"), "new");
    // The mode carried over is that of the file at the end of the chain.
    EXPECT_EQ(stdfs::status(dir / "shared" / "kvt.ini").permissions(),
              stdfs::perms::owner_read | stdfs::perms::owner_write | stdfs::perms::group_read);
    // A link to a file not made yet makes it; a loop is refused and writes nothing.
    stdfs::create_symlink("shared/fresh.ini", dir / "fresh.ini");
    EXPECT_TRUE(platform::fs::write_file_atomic(dir / "fresh.ini", "made", error));
    EXPECT_EQ(get(dir / "shared" / "fresh.ini"), "made");
    // The link names itself, so following it would go on without end; the failure is reported as
    // too many levels.
    stdfs::create_symlink("loop.ini", dir / "loop.ini");
    EXPECT_FALSE(platform::fs::write_file_atomic(dir / "loop.ini", "x", error));
    EXPECT_EQ(error, std::errc::too_many_symbolic_link_levels);
    EXPECT_TRUE(stdfs::is_symlink(dir / "loop.ini"));
    // Both folders are searched, since a temporary could be left beside the link or beside the
    // real file.
    EXPECT_TRUE(hidden_entries(dir).empty() && hidden_entries(dir / "shared").empty());
}

// A file of the user's alone in a folder others may write: always 0600, and a
// link someone put at its name is replaced, never written through.
TEST(PrivateAtomicWrite, IsTheUsersAloneAndNeverWritesThroughALink) {
    const auto dir = scratch("private");
    std::error_code error;
    ASSERT_TRUE(platform::fs::write_private_file_atomic(dir / "nc.state", "first", error)) << error.message();
    ::chmod((dir / "nc.state").c_str(), 0666);
    // The file was opened up to 0666 just before. Unlike write_file_atomic, which keeps the
    // existing mode, this function must bring it back to 0600.
    ASSERT_TRUE(platform::fs::write_private_file_atomic(dir / "nc.state", "second", error)) << error.message();
    EXPECT_EQ(get(dir / "nc.state"), "second");
    EXPECT_EQ(stdfs::status(dir / "nc.state").permissions(), stdfs::perms::owner_read | stdfs::perms::owner_write);
    put(dir / "someone-elses.txt", "theirs");
    stdfs::create_symlink(dir / "someone-elses.txt", dir / "linked.state");
    // The name itself is replaced: the link disappears, a regular file takes its place, and the
    // file it pointed to keeps its content.
    ASSERT_TRUE(platform::fs::write_private_file_atomic(dir / "linked.state", "mine", error)) << error.message();
    EXPECT_EQ(get(dir / "someone-elses.txt"), "theirs");
    EXPECT_FALSE(stdfs::is_symlink(dir / "linked.state"));
    EXPECT_EQ(get(dir / "linked.state"), "mine");
}

TEST(RenameNoReplace, RefusesAnExistingTarget) {
    const auto dir = scratch("rename");
    put(dir / "log.txt", "log");
    put(dir / "taken.txt", "older log");
    std::error_code error;
    // A plain POSIX rename would silently replace taken.txt; here an existing target has to be an
    // error that leaves both files in place.
    EXPECT_FALSE(platform::fs::rename_no_replace(dir / "log.txt", dir / "taken.txt", error));
    EXPECT_EQ(error, std::errc::file_exists);
    EXPECT_EQ(get(dir / "taken.txt"), "older log");
    // The same source can still be moved afterwards, so the refused attempt did not consume it.
    EXPECT_TRUE(platform::fs::rename_no_replace(dir / "log.txt", dir / "free.txt", error));
    EXPECT_EQ(get(dir / "free.txt"), "log");
    EXPECT_FALSE(stdfs::exists(dir / "log.txt"));
}

TEST(ReadFile, ReadsEveryByte) {
    const auto dir = scratch("read");
    // The length of 6 is given because the text contains a zero byte, at which the plain
    // constructor would stop. The \r\n and the FF byte would show a text-mode or character
    // conversion.
    const std::string bytes("a\0b\r\n\xFF", 6);
    put(dir / "f", bytes);
    std::string out;
    std::error_code error;
    EXPECT_TRUE(platform::fs::read_file(dir / "f", out, error));
    EXPECT_EQ(out, bytes);
    EXPECT_FALSE(platform::fs::read_file(dir / "none", out, error));
    // On Linux a folder can be opened for reading and fails only at the read itself, so a check of
    // the open alone would not catch this case.
    EXPECT_FALSE(platform::fs::read_file(dir, out, error));
}

}  // namespace
