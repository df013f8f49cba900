// Binary archives keep the byte layout of the files the system exchanges.
#include "platform/archive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/string.h"
#include "platform/tests/file_fixtures.h"

namespace {

namespace stdfs = std::filesystem;
using fixtures::get;
using fixtures::put;

// The fixture deletes and recreates the folder on each call, so a test calls this once and keeps
// the path. A second call with the same name would remove the file already written there.
stdfs::path file_in(const std::string& test) { return fixtures::scratch("archive", test) / "a.dat"; }

// Runs fill on a storing archive over a fresh file and returns the bytes that reached the disk.
// The inner block ends the archive and the file before get() opens the same path, so nothing is
// still held in a buffer when the bytes are compared.
template <typename Fill>
std::string stored(const stdfs::path& path, Fill fill) {
    {
        CFile file;
        // EXPECT rather than ASSERT, because a fatal assertion needs a void function and this one
        // returns a string.
        EXPECT_TRUE(file.Open(path, CFile::modeCreate | CFile::modeWrite));
        // The 16-byte buffer is small enough that larger writes have to cross its boundary.
        CArchive ar(&file, CArchive::store, 16);
        fill(ar);
        ar.Close();
    }
    return get(path);
}

struct CountCase {
    std::size_t count;
    std::string bytes;
};

// A count below 0xFFFF takes two bytes. 0xFFFF is the escape mark, so from that value on the mark
// comes first and four bytes with the count follow: 70000 is 0x00011170, stored as FF FF 70 11 01
// 00.
TEST(ArchiveCount, UsesTheShortOrTheEscapedForm) {
    const auto path = file_in("count");
    // Expected bytes that contain a zero are built with an explicit length, since the plain
    // literal constructor would stop at the first zero.
    const CountCase cases[] = {
        {0, std::string("\x00\x00", 2)},
        {0xFFFE, "\xFE\xFF"},
        {0xFFFF, std::string("\xFF\xFF\xFF\xFF\x00\x00", 6)},
        {70000, std::string("\xFF\xFF\x70\x11\x01\x00", 6)},
        {0xFFFFFFFEu, "\xFF\xFF\xFE\xFF\xFF\xFF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(stored(path, [&](CArchive& ar) { ar.WriteCount(c.count); }), c.bytes) << c.count;
        CFile file;
        ASSERT_TRUE(file.Open(path, CFile::modeRead));
        CArchive ar(&file, CArchive::load);
        EXPECT_EQ(ar.ReadCount(), c.count);
    }
}

TEST(ArchiveValues, AreLittleEndianAndRoundTrip) {
    const auto path = file_in("values");
    const std::string bytes = stored(path, [](CArchive& ar) {
        // The casts pick the operator and so the stored width: 1 + 2 + 4 + 4 + 4 + 8 + 1 + 1 + 2 =
        // 27 bytes.
        ar << BYTE(1) << WORD(0x0203) << -2 << DWORD(0x04050607) << 1.0f << -2.0 << true << 'c'
           << short(-1);
    });
    // The low byte comes first, also for IEEE floating point: 1.0f is 0x3F800000 and -2.0 has only
    // its top byte, C0, set. The "c" stands in a literal of its own because \x01c would be read as
    // one hex escape.
    EXPECT_EQ(bytes, std::string("\x01\x03\x02\xFE\xFF\xFF\xFF\x07\x06\x05\x04"
                                 "\x00\x00\x80\x3F"
                                 "\x00\x00\x00\x00\x00\x00\x00\xC0"
                                 "\x01"
                                 "c\xFF\xFF",
                                 27));
    CFile file;
    ASSERT_TRUE(file.Open(path, CFile::modeRead));
    CArchive ar(&file, CArchive::load);
    BYTE b = 0; WORD w = 0; int i = 0; DWORD d = 0; float f = 0; double x = 0; bool flag = false;
    char c = 0; short s = 0;
    // The 27 bytes hold values only and no type tags, so the loads must repeat the types and order
    // of the stores.
    ar >> b >> w >> i >> d >> f >> x >> flag >> c >> s;
    EXPECT_EQ(b, 1); EXPECT_EQ(w, 0x0203); EXPECT_EQ(i, -2); EXPECT_EQ(d, 0x04050607u);
    EXPECT_EQ(f, 1.0f); EXPECT_EQ(x, -2.0); EXPECT_TRUE(flag); EXPECT_EQ(c, 'c'); EXPECT_EQ(s, -1);
    EXPECT_EQ(ar.remaining(), 0u);
    // Caught by hand instead of with EXPECT_THROW so that the cause can be checked too.
    try {
        ar >> b;
        FAIL() << "read past the end";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
    }
}

TEST(ArchiveBlocks, LargePointArraysRoundTripThroughSmallBuffers) {
    const auto path = file_in("blocks");
    // Two doubles per point, 16 bytes, so the block is 1,120,000 bytes long.
    std::vector<double> points(2 * 70000);
    // Each element differs from the others, so a lost, repeated or shifted piece shows in the
    // final comparison. Multiples of 0.5 are exact in a double.
    for (std::size_t i = 0; i < points.size(); ++i) points[i] = 0.5 * static_cast<double>(i);
    const std::string bytes = stored(path, [&](CArchive& ar) {
        ar.WriteCount(70000);
        ar.Write(points.data(), 7);  // a block that does not fill the buffer
        // The count and the first block take 6 + 7 = 13 bytes, so this large block starts in a
        // partly filled buffer and in the middle of a double.
        ar.Write(reinterpret_cast<const char*>(points.data()) + 7,
                 static_cast<UINT>(points.size() * sizeof(double) - 7));
    });
    ASSERT_EQ(bytes.size(), 6 + 70000 * 16u);
    EXPECT_EQ(bytes.substr(0, 6), std::string("\xFF\xFF\x70\x11\x01\x00", 6));
    CFile file;
    ASSERT_TRUE(file.Open(path, CFile::modeRead));
    CArchive ar(&file, CArchive::load, 4096);
    // The argument is the size of one element in the file. Here 70000 * 16 equals the bytes left
    // after the count, so the largest count that fits is accepted.
    const std::size_t n = ar.read_bounded_count(16);
    ASSERT_EQ(n, 70000u);
    std::vector<double> back(2 * n);
    // Split at 3 bytes where the writer split at 7: block limits leave no trace in the file.
    ar.EnsureRead(back.data(), 3);
    ar.EnsureRead(reinterpret_cast<char*>(back.data()) + 3, static_cast<UINT>(n * 16 - 3));
    EXPECT_EQ(back, points);
}

TEST(ArchiveBlocks, ACountTheFileCannotHoldIsRefusedBeforeReading) {
    const auto path = file_in("short");
    // 70,000 points announced, two present.
    put(path, std::string("\xFF\xFF\x70\x11\x01\x00", 6) + std::string(32, '\0'));
    CFile file;
    ASSERT_TRUE(file.Open(path, CFile::modeRead));
    CArchive ar(&file, CArchive::load, 4096);
    try {
        // The announced points need 1,120,000 bytes and 32 are left, so the count is refused
        // before a caller can size an array by it.
        ar.read_bounded_count(16);
        FAIL() << "count accepted";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
    }
    // A block that cannot be read whole raises end-of-file too.
    CFile again;
    ASSERT_TRUE(again.Open(path, CFile::modeRead));
    CArchive ar2(&again, CArchive::load);
    // The plain ReadCount returns the announced number without comparing it with the file's
    // length.
    EXPECT_EQ(ar2.ReadCount(), 70000u);
    std::vector<char> block(48);
    // 48 bytes are asked for and 32 follow the count.
    EXPECT_THROW(ar2.EnsureRead(block.data(), 48), CArchiveException);
}

TEST(ArchiveDirection, StoringAndLoadingAreNotMixed) {
    const auto path = file_in("direction");
    put(path, "abcd");
    CFile file;
    // Opened for both directions, so the refusals below come from the archive's own direction and
    // not from the file's mode.
    ASSERT_TRUE(file.Open(path, CFile::modeReadWrite));
    CArchive loading(&file, CArchive::load);
    EXPECT_TRUE(loading.IsLoading());
    try {
        loading << 1;
        FAIL();
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::readOnly);
    }
    CArchive storing(&file, CArchive::store);
    int value = 0;
    try {
        storing >> value;
        FAIL();
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::writeOnly);
    }
}

TEST(FileOpen, ReportsFailureAndHonoursTheModeFlags) {
    const auto path = file_in("open");
    CFile file;
    CFileException error;
    EXPECT_FALSE(file.Open(path, CFile::modeRead, &error));
    EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
    // modeCreate makes the file but not its folders, so a missing parent is reported as
    // fileNotFound as well.
    EXPECT_FALSE(file.Open(path.parent_path() / "none" / "x", CFile::modeCreate | CFile::modeWrite,
                           &error));
    EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
    EXPECT_FALSE(file.Open(path.parent_path(), CFile::modeRead, &error));
    EXPECT_EQ(error.m_cause, CFileException::accessDenied);
    // The constructor has no result to return, so the failure arrives as an exception.
    EXPECT_THROW(CFile(path.c_str(), CFile::modeRead), CFileException);

    put(path, "0123456789");
    ASSERT_TRUE(file.Open(path, CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite));
    EXPECT_EQ(file.GetLength(), 10u);
    // Seek returns the new position counted from the start: 10 - 3 = 7.
    EXPECT_EQ(file.Seek(-3, CFile::end), 7u);
    char tail[8] = {};
    // Eight bytes are asked for and three are left; a short read is not an error. The zeros in
    // tail end the text for the comparison below.
    EXPECT_EQ(file.Read(tail, sizeof tail), 3u);
    EXPECT_STREQ(tail, "789");
    EXPECT_EQ(file.GetPosition(), 10u);
    // The read left the position at 10, where the write would have appended.
    file.SeekToBegin();
    file.Write("AB", 2);
    file.Close();
    EXPECT_EQ(get(path), "AB23456789");
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
    file.Close();
    EXPECT_EQ(get(path), "") << "modeCreate without modeNoTruncate empties the file";
    // The file was closed above, so reading from it throws.
    EXPECT_THROW(file.Read(tail, 1), CFileException);
}

TEST(StdioFile, ReadsLinesEndedEitherWayAndWritesCrLf) {
    const auto path = file_in("stdio");
    put(path, "one\r\ntwo\n\r\nlast");
    CStdioFile in;
    ASSERT_TRUE(in.Open(path.c_str(), CFile::modeRead | CFile::typeText));
    CString line;
    std::vector<std::string> lines;
    while (in.ReadString(line)) lines.emplace_back(line.GetString());
    // This form drops either line ending, returns an empty line as a line, and returns the last
    // one although no line end follows it.
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "", "last"}));
    in.SeekToBegin();
    // Room for three characters and the terminator. "one" fills it, so its line end is left for
    // the next call, which returns it as a single "\n"; this form keeps the line end that the
    // CString form drops.
    char small[4];
    ASSERT_NE(in.ReadString(small, sizeof small), nullptr);
    EXPECT_STREQ(small, "one");
    ASSERT_NE(in.ReadString(small, sizeof small), nullptr);
    EXPECT_STREQ(small, "\n");
    ASSERT_NE(in.ReadString(small, sizeof small), nullptr);
    EXPECT_STREQ(small, "two");
    in.Close();

    CStdioFile text;
    ASSERT_TRUE(text.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
    // In text mode a lone \n gains a \r and an existing \r\n is not doubled. The pair 95 5C is one
    // CP932 character whose second byte equals a backslash; it passes unchanged.
    text.WriteString("a,b\nc\r\n\x95\x5C\n");
    text.Close();
    EXPECT_EQ(get(path), "a,b\r\nc\r\n\x95\x5C\r\n");
    CStdioFile binary;
    ASSERT_TRUE(binary.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeBinary));
    binary.WriteString("a\nb");
    binary.Close();
    EXPECT_EQ(get(path), "a\nb");
}

}  // namespace
