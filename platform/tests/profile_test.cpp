// Settings files behave as the Windows private-profile functions do.
#include "platform/codec.h"
#include "platform/profile.h"
#include "platform/tests/file_fixtures.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace stdfs = std::filesystem;

stdfs::path scratch(const std::string& name) { return fixtures::scratch("profile", name); }
using fixtures::get;
using fixtures::put;

// ---- reading single values -------------------------------------------------

struct ReadCase {
    const char* rule;
    std::string file;
    const char* section;
    const char* key;
    const char* fallback;
    // The size told to the function; the buffer behind it is one byte longer.
    DWORD size;
    std::string expected;
    // The number of bytes copied, without the terminating zero.
    DWORD result;
};

class ProfileRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ProfileRead, FollowsTheWindowsRule) {
    const auto& c = GetParam();
    const auto path = scratch("read") / "s.ini";
    put(path, c.file);
    // The extra byte lies just past the size the function is told. It starts as '#' and must still
    // be '#' after the call.
    std::vector<char> out(c.size + 1, '#');
    const DWORD n = GetPrivateProfileString(c.section, c.key, c.fallback, out.data(), c.size,
                                            path.c_str());
    EXPECT_EQ(n, c.result) << c.rule;
    // Reads up to the first zero, so a value cut to the buffer must also have been terminated to
    // match.
    EXPECT_EQ(std::string(out.data()), c.expected) << c.rule;
    EXPECT_EQ(out[c.size], '#') << c.rule << ": wrote past the buffer";
}

// A value that does not fit is cut to size - 1 bytes and a zero: "abcdef" in 4 gives "abc" and 3.
// For 'a' 0x95 0x5C in 3 bytes there is room for two, but the second would be half a character, so
// just "a" comes back. Names are compared by character: 0x83 0x41 and 0x83 0x61 differ, although
// their second bytes alone would be 'A' and 'a'. Duplicate keys and sections are settled by the
// first one in the file.
INSTANTIATE_TEST_SUITE_P(
    Windows, ProfileRead,
    ::testing::Values(
        ReadCase{"plain value", "[Sec]\r\nKey=Value\r\n", "Sec", "Key", "d", 64, "Value", 5},
        ReadCase{"names ignore letter case", "[sEc]\r\nkEY=v\r\n", "SEC", "key", "d", 64, "v", 1},
        ReadCase{"blanks around names and value", "[ Sec ]\r\n  Key\t=   two words \t\r\n",
                 " Sec", "Key ", "d", 64, "two words", 9},
        ReadCase{"LF alone ends a line", "[S]\nK=V\n[T]\nK=W", "T", "K", "d", 64, "W", 1},
        ReadCase{"double quotes removed", "[S]\r\nK=\" spaced \"\r\n", "S", "K", "d", 64,
                 " spaced ", 8},
        ReadCase{"single quotes removed", "[S]\r\nK='x'\r\n", "S", "K", "d", 64, "x", 1},
        ReadCase{"unmatched quotes kept", "[S]\r\nK=\"x'\r\n", "S", "K", "d", 64, "\"x'", 3},
        ReadCase{"one quote kept", "[S]\r\nK=\"\r\n", "S", "K", "d", 64, "\"", 1},
        ReadCase{"empty value is a value", "[S]\r\nK=\r\n", "S", "K", "d", 64, "", 0},
        ReadCase{"missing key gives the default", "[S]\r\nK=1\r\n", "S", "X", "def", 64, "def",
                 3},
        ReadCase{"default loses trailing blanks", "[S]\r\n", "S", "X", "def  ", 64, "def", 3},
        ReadCase{"missing section gives the default", "[S]\r\nK=1\r\n", "T", "K", "d", 64, "d",
                 1},
        ReadCase{"null default reads as empty", "", "S", "K", nullptr, 64, "", 0},
        ReadCase{"empty key gives the default", "[S]\r\n=1\r\n", "S", "", "d", 64, "d", 1},
        ReadCase{"keys before the first section belong to none", "K=1\r\n[S]\r\n", "S", "K",
                 "d", 64, "d", 1},
        ReadCase{"a comment is no key", "[S]\r\n;K=1\r\n", "S", ";K", "d", 64, "d", 1},
        ReadCase{"a line without '=' has no value", "[S]\r\nK\r\n", "S", "K", "d", 64, "d", 1},
        ReadCase{"first of two equal keys", "[S]\r\nK=1\r\nk=2\r\n", "S", "K", "d", 64, "1", 1},
        ReadCase{"first of two equal sections", "[S]\r\nK=1\r\n[s]\r\nK=2\r\n", "S", "K", "d",
                 64, "1", 1},
        ReadCase{"cut to the buffer", "[S]\r\nK=abcdef\r\n", "S", "K", "d", 4, "abc", 3},
        ReadCase{"default cut to the buffer", "", "S", "K", "abcdef", 3, "ab", 2},
        ReadCase{"a double-byte character is never split", "[S]\r\nK=a\x95\x5C\r\n", "S", "K",
                 "d", 3, "a", 2},
        ReadCase{"a ']' trail byte does not end the section name",
                 "[a\x95\x5D]\r\nK=1\r\n", "a\x95\x5D", "K", "d", 64, "1", 1},
        ReadCase{"a trail byte that looks like a letter is not folded",
                 "[\x83\x41]\r\nK=1\r\n", "\x83\x61", "K", "d", 64, "d", 1},
        ReadCase{"CP932 values pass unchanged", "[S]\r\nK=\x8C\x88\x92\xE8\r\n", "S", "K", "d",
                 64, "\x8C\x88\x92\xE8", 4}));

// ---- lists -------------------------------------------------------------------

struct ListCase {
    const char* rule;
    std::string file;
    const char* section;  // null: section names
    bool whole_section;   // GetPrivateProfileSection instead of a key list
    DWORD size;
    std::string expected;  // the buffer up to the result, plus the final zero
    // Counts the zero after each full entry but not the one that closes the list.
    DWORD result;
};

class ProfileList : public ::testing::TestWithParam<ListCase> {};

// Runs the three list forms through one check: the lines of a section, the names of the sections,
// and the key names of one section.
TEST_P(ProfileList, FollowsTheWindowsRule) {
    const auto& c = GetParam();
    const auto path = scratch("list") / "s.ini";
    put(path, c.file);
    std::vector<char> out(c.size + 1, '#');
    // whole_section is tested first, so a null section means section names just when it is false.
    // In the last call the null key asks for the key names, and "none" is the default.
    const DWORD n = c.whole_section
                        ? GetPrivateProfileSection(c.section, out.data(), c.size, path.c_str())
                    : c.section == nullptr
                        ? GetPrivateProfileSectionNames(out.data(), c.size, path.c_str())
                        : GetPrivateProfileString(c.section, nullptr, "none", out.data(), c.size,
                                                  path.c_str());
    EXPECT_EQ(n, c.result) << c.rule;
    // The length is given because the list has zeros inside. The byte at n is compared too, which
    // proves the closing zero is there.
    EXPECT_EQ(std::string(out.data(), n + 1), c.expected) << c.rule;
    EXPECT_EQ(out[c.size], '#') << c.rule << ": wrote past the buffer";
}

// Holds the awkward cases together: k1 twice, a comment between keys, a quoted value with blanks
// around it, an empty section B, and [a], which is [A] again in another letter case.
const std::string kTwoSections = "[A]\r\nk1=1\r\n;note\r\nK2 = \"2\" \r\nk1=3\r\n[B]\r\n[a]\r\n";

// "k1" and "K2" with a zero each make 6. The section lines make 5 + 7 + 5 = 17: there the second
// k1 and the quotes stay, while the comment and outer blanks go. A list that does not fit reports
// size - 2, which leaves room for two zeros: 5 gives 3, 3 gives 1, 8 gives 6. The cut may fall
// inside an entry, as in "k1=1" followed by a lone "K".
INSTANTIATE_TEST_SUITE_P(
    Windows, ProfileList,
    ::testing::Values(
        ListCase{"key names, each once", kTwoSections, "a", false, 64,
                 std::string("k1\0K2\0", 6) + '\0', 6},
        ListCase{"key list cut", kTwoSections, "A", false, 5, std::string("k1\0\0", 4), 3},
        ListCase{"no keys give the default", kTwoSections, "B", false, 64,
                 std::string("none\0", 5), 4},
        ListCase{"section names, each once", kTwoSections, nullptr, false, 64,
                 std::string("A\0B\0", 4) + '\0', 4},
        ListCase{"section names cut", kTwoSections, nullptr, false, 3, std::string("A\0", 2),
                 1},
        ListCase{"section lines with trimmed values", kTwoSections, "A", true, 64,
                 std::string("k1=1\0K2=\"2\"\0k1=3\0", 17) + '\0', 17},
        ListCase{"section lines cut", kTwoSections, "A", true, 8, std::string("k1=1\0K\0", 7),
                 6},
        ListCase{"missing section is an empty list", kTwoSections, "C", true, 64,
                 std::string(1, '\0'), 0}));

// ---- integers ----------------------------------------------------------------

TEST(ProfileInt, ReadsTheLeadingDecimalNumber) {
    const auto path = scratch("int") / "s.ini";
    // Each key is one form of value; "missing" is asked for below but left out here on purpose.
    put(path,
        "[S]\r\nplain=12\r\nneg= -5\r\ntext=abc\r\nempty=\r\ntail=7x\r\nquoted=\"3\"\r\n"
        "wrap=4294967297\r\nhex=0x10\r\n");
    // A value that is present but has no leading digits reads as 0, whereas an empty or missing
    // one gives the default 99. Reading stops at the first character that is no digit, so "7x" is
    // 7 and "0x10" is 0. Large numbers wrap at 32 bits: 4294967297 is 4294967296 + 1 and gives 1.
    // A minus sign is honoured and the result wraps into the unsigned type.
    const struct {
        const char* key;
        UINT expected;
    } cases[] = {{"plain", 12},     {"neg", static_cast<UINT>(-5)}, {"text", 0},
                 {"empty", 99},     {"missing", 99},                {"tail", 7},
                 {"quoted", 3},     {"wrap", 1},                    {"hex", 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(GetPrivateProfileInt("S", c.key, 99, path.c_str()), c.expected) << c.key;
    }
    // A file that does not exist gives the default as well, and a negative default comes back as
    // its unsigned bit pattern.
    EXPECT_EQ(GetPrivateProfileInt("S", "x", -1, (path.string() + ".none").c_str()),
              static_cast<UINT>(-1));
}

// ---- writing -----------------------------------------------------------------

struct WriteCase {
    const char* rule;
    std::string before;  // "<missing>" when there is no file
    const char* section;
    const char* key;
    const char* value;
    std::string after;
    // Rows leave this out unless the call must be refused. Deleting something that is not there
    // still counts as success.
    BOOL result = TRUE;
};

class ProfileWrite : public ::testing::TestWithParam<WriteCase> {};

// Compares the whole file after the call, so a change to any byte outside the addressed key or
// section fails the row.
TEST_P(ProfileWrite, ChangesOnlyWhatItMust) {
    const auto& c = GetParam();
    const auto path = scratch("write") / "s.ini";
    // Leaves the file absent for the marker. The rows share one folder name, so this depends on
    // scratch giving a folder without the s.ini of an earlier row.
    if (c.before != "<missing>") put(path, c.before);
    EXPECT_EQ(WritePrivateProfileString(c.section, c.key, c.value, path.c_str()), c.result)
        << c.rule;
    // For the row that must create no file the expected text is empty, so this relies on get
    // giving an empty text when there is no file.
    EXPECT_EQ(get(path), c.after) << c.rule;
}

// A new key goes after the last line with content, so the blank line before [B] stays where it
// was. A changed line is written as key=value with the file's own spelling and line ending: "x =
// 1" set through "X" becomes "x=9" and keeps its LF. Added lines end in CR LF, and an unfinished
// last line is ended first. A section name ending in 0x81 is refused because that lead byte would
// take the closing ']' as its trail byte.
INSTANTIATE_TEST_SUITE_P(
    Windows, ProfileWrite,
    ::testing::Values(
        WriteCase{"a missing file is created", "<missing>", "S", "K", "V", "[S]\r\nK=V\r\n"},
        WriteCase{"a new key follows the last line of its section",
                  "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n", "A", "z", "3",
                  "[A]\r\nx=1\r\nz=3\r\n\r\n[B]\r\ny=2\r\n"},
        WriteCase{"a changed key keeps its spelling and every other byte",
                  "; top\n[A]\nx = 1\n;c\r\ny=2\n", "a", "X", "9", "; top\n[A]\nx=9\n;c\r\ny=2\n"},
        WriteCase{"a new section goes at the end", "[A]\r\nx=1", "B", "k", "v",
                  "[A]\r\nx=1\r\n[B]\r\nk=v\r\n"},
        WriteCase{"a new key in an empty last section", "[A]", "A", "k", "v",
                  "[A]\r\nk=v\r\n"},
        WriteCase{"a null value deletes the key", "[A]\r\nx=1\r\ny=2\r\n", "A", "x", nullptr,
                  "[A]\r\ny=2\r\n"},
        WriteCase{"a null key deletes the section and its lines",
                  "[A]\r\nx=1\r\n;c\r\n[B]\r\ny=2\r\n", "A", nullptr, nullptr, "[B]\r\ny=2\r\n"},
        WriteCase{"deleting what is not there changes nothing", "[A]\r\nx=1\r\n", "B", nullptr,
                  nullptr, "[A]\r\nx=1\r\n"},
        WriteCase{"deleting in a missing file creates none", "<missing>", "A", "x", nullptr, ""},
        WriteCase{"a value ends at its first line break", "[A]\r\n", "A", "x",
                  "1\r\n[Evil]\r\nk=v", "[A]\r\nx=1\r\n"},
        WriteCase{"a key with a line break is refused", "[A]\r\n", "A", "x\r\n[B]", "1",
                  "[A]\r\n", FALSE},
        WriteCase{"a section name ending in a lead byte is refused", "[A]\r\n", "B\x81", "x",
                  "1", "[A]\r\n", FALSE},
        WriteCase{"a null section is refused", "[A]\r\n", nullptr, "x", "1", "[A]\r\n", FALSE},
        WriteCase{"CP932 bytes are written as given", "<missing>", "\x95\x5C", "K",
                  "\x8C\x88\x92\xE8", "[\x95\x5C]\r\nK=\x8C\x88\x92\xE8\r\n"}));

TEST(ProfileWriteSection, ReplacesTheKeysInPlace) {
    const auto path = scratch("section") / "s.ini";
    // The comment goes with the old keys, but the blank line before [B] stays as the gap between
    // the sections.
    put(path, "[A]\r\nx=1\r\n;c\r\n\r\n[B]\r\nb=1\r\n");
    // The lines are separated by zeros and closed by an empty one. The section is found as [A] and
    // keeps that spelling, " q = 2" loses its blanks, and "junk" is dropped because it has no '='.
    EXPECT_TRUE(WritePrivateProfileSection("a", "p=1\0 q = 2\0junk\0\0", path.c_str()));
    EXPECT_EQ(get(path), "[A]\r\np=1\r\nq=2\r\n\r\n[B]\r\nb=1\r\n");
    // A section that is not in the file is added at the end.
    EXPECT_TRUE(WritePrivateProfileSection("C", "k=v\0\0", path.c_str()));
    EXPECT_EQ(get(path), "[A]\r\np=1\r\nq=2\r\n\r\n[B]\r\nb=1\r\n[C]\r\nk=v\r\n");
    // A null list removes the header along with the keys. The blank line above [B] was not part of
    // it and now stands before [C].
    EXPECT_TRUE(WritePrivateProfileSection("B", nullptr, path.c_str()));
    EXPECT_EQ(get(path), "[A]\r\np=1\r\nq=2\r\n\r\n[C]\r\nk=v\r\n");
}

TEST(ProfileFiles, ASettingsFileThatIsALinkIsWrittenThroughIt) {
    const auto dir = scratch("link");
    put(dir / "real.ini", "[A]\r\nx=1\r\n");
    // The target is relative, so it is resolved from the folder of the link and not from the
    // working folder.
    stdfs::create_symlink("real.ini", dir / "kvt.ini");
    const auto link = (dir / "kvt.ini").string();
    EXPECT_TRUE(WritePrivateProfileString("A", "y", "2", link.c_str()));
    // A write puts a new file in place of the old one. Done on the link's own name, that would
    // turn the link into a plain file and leave real.ini with its old content.
    EXPECT_TRUE(stdfs::is_symlink(dir / "kvt.ini"));
    EXPECT_EQ(get(dir / "real.ini"), "[A]\r\nx=1\r\ny=2\r\n");
    char out[16];
    EXPECT_EQ(GetPrivateProfileString("A", "y", "", out, sizeof out, link.c_str()), 1u);
    EXPECT_STREQ(out, "2");
}

TEST(ProfileFiles, ABareNameLiesInTheSystemFolder) {
    // Must be set for this test, since a path cannot be built from a null pointer.
    const stdfs::path system = std::getenv("AXIOTUNE_SYSTEM_DIR");
    // A file left by an earlier run already has the expected content and would hide a write that
    // went elsewhere.
    stdfs::remove(system / "bare.ini");
    EXPECT_TRUE(WritePrivateProfileString("S", "K", "V", "bare.ini"));
    EXPECT_EQ(get(system / "bare.ini"), "[S]\r\nK=V\r\n");
    char out[16];
    EXPECT_EQ(GetPrivateProfileString("S", "K", "", out, sizeof out, "bare.ini"), 1u);
}

TEST(ProfileFiles, BackslashesAndCp932NamesReachTheFile) {
    const auto dir = scratch("names");
    // "設定" in CP932; the file on disk carries the UTF-8 name.
    const std::string name = dir.string() + "\\\x90\xDD\x92\xE8.ini";
    // The name goes in with a backslash before the file name and CP932 bytes after it. Both have
    // to be converted, or one oddly named file would appear beside the folder instead of inside
    // it.
    EXPECT_TRUE(WritePrivateProfileString("S", "K", "V", name.c_str()));
    EXPECT_TRUE(stdfs::exists(dir / "\xE8\xA8\xAD\xE5\xAE\x9A.ini"));
}

TEST(ProfileFiles, AWriteToAMissingFolderFails) {
    // The folder "none" is never made, and the write must not make it either.
    const auto path = scratch("nofolder") / "none" / "s.ini";
    EXPECT_FALSE(WritePrivateProfileString("S", "K", "V", path.c_str()));
    EXPECT_FALSE(stdfs::exists(path));
}

TEST(ProfileFiles, AWriteReplacesTheFileAndKeepsItsMode) {
    const auto path = scratch("atomic") / "s.ini";
    put(path, "[S]\r\nK=1\r\n");
    ::chmod(path.c_str(), 0640);
    // Taken before the write, to compare the inode number and thus tell a replaced file from one
    // rewritten in place.
    struct stat before {};
    ::stat(path.c_str(), &before);
    EXPECT_TRUE(WritePrivateProfileString("S", "K", "2", path.c_str()));
    struct stat after {};
    ::stat(path.c_str(), &after);
    EXPECT_NE(before.st_ino, after.st_ino) << "the file should be replaced, not rewritten";
    // A replacement is a new file with a mode of its own, so the mode of the old one has to be
    // carried over.
    EXPECT_EQ(after.st_mode & 0777, 0640u);
    // An unchanged value does not touch the file at all.
    EXPECT_TRUE(WritePrivateProfileString("s", "k", "2", path.c_str()));
    struct stat again {};
    ::stat(path.c_str(), &again);
    // The same inode means that no second replacement took place. The names "s" and "k" differ
    // from the file's in letter case alone, which does not count as a change.
    EXPECT_EQ(again.st_ino, after.st_ino);
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(stdfs::directory_iterator(path.parent_path()),
                            stdfs::directory_iterator()),
              1);
}

// A read-only settings file is not replaced: the write fails and the file,
// its bytes and its mode stay; a section write fails the same way.
TEST(ProfileFiles, AWriteToAReadOnlyFileFailsAndKeepsIt) {
    const auto path = scratch("readonly") / "KVT.ini";
    put(path, "[S]\r\nK=1\r\n");
    ::chmod(path.c_str(), 0444);
    struct stat before {};
    ::stat(path.c_str(), &before);
    char out[16];
    // Fills the cache first. If a failed write changed the cached copy, the read further down
    // would show "2".
    GetPrivateProfileString("S", "K", "", out, sizeof out, path.c_str());  // cached
    // On Linux, renaming a new file over an old one needs write permission on the folder, not on
    // the file. The 0444 mode would therefore not stop a replacement by itself, and the write has
    // to check for it.
    EXPECT_FALSE(WritePrivateProfileString("S", "K", "2", path.c_str()));
    // The literal brings its own final zero, so together with the written one the list is closed
    // by two.
    EXPECT_FALSE(WritePrivateProfileSection("S", "K=3\0", path.c_str()));
    struct stat after {};
    ::stat(path.c_str(), &after);
    // An unchanged inode shows that the file was not swapped for a copy with the same bytes.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode & 0777, 0444u);
    GetPrivateProfileString("S", "K", "", out, sizeof out, path.c_str());
    EXPECT_STREQ(out, "1");
    // Reads the bytes from disk without the profile functions, whose cache could answer "1" even
    // if the file had changed.
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, "[S]\r\nK=1\r\n");
    ::chmod(path.c_str(), 0644);
    // The refusal depends on the mode at the time of the call: once the file is writable, the same
    // write succeeds.
    EXPECT_TRUE(WritePrivateProfileString("S", "K", "2", path.c_str()));
}

TEST(ProfileFiles, AFileChangedBehindTheCacheIsReadAgain) {
    const auto path = scratch("cache") / "s.ini";
    put(path, "[S]\r\nK=1\r\n");
    char out[16];
    // Brings the file into the cache, so that the next reads have something stale to return.
    GetPrivateProfileString("S", "K", "", out, sizeof out, path.c_str());
    ASSERT_STREQ(out, "1");
    // Same size, new content and a different modification time.
    put(path, "[S]\r\nK=2\r\n");
    // UTIME_OMIT leaves the access time alone; the modification time becomes second 12345. Two
    // writes in quick succession could carry the same time, and with equal sizes too nothing would
    // show that the file is new.
    struct timespec times[2] = {{0, UTIME_OMIT}, {12345, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    GetPrivateProfileString("S", "K", "", out, sizeof out, path.c_str());
    EXPECT_STREQ(out, "2");
    // A file that has vanished must not be answered from the cache, so the default is expected.
    stdfs::remove(path);
    GetPrivateProfileString("S", "K", "gone", out, sizeof out, path.c_str());
    EXPECT_STREQ(out, "gone");
    // Flushing answers FALSE, as on Windows, and the file still reads the same.
    put(path, "[S]\r\nK=3\r\n");
    // Three nulls with a file name are the Windows request to flush the cache. FALSE is the normal
    // answer here and no sign of failure.
    EXPECT_FALSE(WritePrivateProfileString(nullptr, nullptr, nullptr, path.c_str()));
    GetPrivateProfileString("S", "K", "", out, sizeof out, path.c_str());
    EXPECT_STREQ(out, "3");
}

// Eight threads write 20 keys each to one file, 160 different keys in all. A write has to take in
// the existing content and put a whole file back, so two that overlap without a lock would drop
// one another's key.
TEST(ProfileFiles, WritersOnManyThreadsLoseNoKey) {
    const auto path = scratch("threads") / "s.ini";
    std::vector<std::thread> writers;
    for (int t = 0; t < 8; ++t) {
        // The thread number is captured by value because the loop goes on changing it while the
        // threads run.
        writers.emplace_back([t, &path] {
            for (int i = 0; i < 20; ++i) {
                const std::string key = "k" + std::to_string(t) + "_" + std::to_string(i);
                WritePrivateProfileString("S", key.c_str(), "v", path.c_str());
            }
        });
    }
    // Reading starts after the last writer has ended, so a missing key is a lost one and not one
    // still to come.
    for (auto& w : writers) w.join();
    for (int t = 0; t < 8; ++t) {
        for (int i = 0; i < 20; ++i) {
            const std::string key = "k" + std::to_string(t) + "_" + std::to_string(i);
            char out[4];
            // The default is empty, so a lost key gives 0 and a kept one gives the single byte of
            // "v".
            EXPECT_EQ(GetPrivateProfileString("S", key.c_str(), "", out, sizeof out,
                                              path.c_str()),
                      1u)
                << key;
        }
    }
}

}  // namespace

namespace {

TEST(ProfileFile, AJapaneseFileNameIsWrittenAndReadUnderItsOwnName) {
    const stdfs::path file = scratch("japanese") / "設定.ini";
    // The profile functions take names in CP932, while the path holds UTF-8 as the file system
    // does. Passing the UTF-8 bytes directly would have them read as other characters.
    const std::string held = platform::codec::to_cp932(file.string());
    ASSERT_TRUE(WritePrivateProfileString("Section", "Key", "value", held.c_str()));
    // Checks the name on disk through the UTF-8 path. Reading back alone would also succeed if
    // write and read used the same wrong name.
    EXPECT_TRUE(stdfs::exists(file));
    char buffer[32] = {};
    GetPrivateProfileString("Section", "Key", "", buffer, sizeof buffer, held.c_str());
    EXPECT_STREQ(buffer, "value");
}

}  // namespace
