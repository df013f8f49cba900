/*
 * Drives sim::NcFileSystem through its two ways in: calls that take a path and handle a whole file
 * or folder at once, and handle calls that open or create, move data in blocks and then close.
 * Each test constructs its own file system, so none relies on files another left behind. Refusals
 * are told apart by the code returned: a bad path, an absent file, a busy file and a full program
 * area must each give their own.
 */
#include <gtest/gtest.h>

#include "ncwire/codes.h"
#include "sim/nc_files.h"

namespace {

TEST(NcFiles, ListsProgramsByNumberAscending) {
    sim::NcFileSystem fs;
    // The names go in out of order, so a listing that merely kept the order of writing would fail.
    for (const char* n : {"99999999", "5", "1", "2", "ABC"}) {
        ASSERT_EQ(fs.write(std::string("M01:\\PRG\\USER\\") + n, "M30\r\n%"), sim::kOk);
    }
    std::vector<std::string> names;
    ASSERT_EQ(fs.list("M01:\\PRG\\USER\\", names), sim::kOk);
    EXPECT_EQ(names, (std::vector<std::string>{"1", "2", "5", "99999999", "ABC"}));
    // the handle form ends with an empty name
    int h = 0;
    // Lower case and the absent closing backslash still name the folder written to above.
    ASSERT_EQ(fs.open_directory("m01:\\prg\\user", h), sim::kOk);
    std::string name;
    for (int i = 0; i < 5; ++i) ASSERT_EQ(fs.read_directory(h, name), sim::kOk);
    // The sixth read is past the five names and still answers kOk, so a caller has to test the
    // name, not the code, to stop.
    ASSERT_EQ(fs.read_directory(h, name), sim::kOk);
    EXPECT_EQ(name, "");
    EXPECT_EQ(fs.close_directory(h), sim::kOk);
    EXPECT_EQ(fs.close_directory(h), sim::kBadHandle);
}

TEST(NcFiles, WritesInBlocksAndReadsBackWhole) {
    sim::NcFileSystem fs;
    std::string text;
    for (int i = 0; i < 100; ++i) text += "G01X1.F100.\r\n";
    int h = 0;
    ASSERT_EQ(fs.create_file("M01:\\PRG\\USER\\12", h), sim::kOk);
    std::size_t written = 0;
    // The text is 100 lines of 13 bytes, 1300 in all: five blocks of 250 and a last one of 50.
    for (std::size_t off = 0; off < text.size(); off += 250) {
        ASSERT_EQ(fs.write_file(h, text.substr(off, 250), written), sim::kOk);
    }
    EXPECT_FALSE(fs.exists("M01:\\PRG\\USER\\12")) << "a file appears when it is closed";
    ASSERT_EQ(fs.close_file(h), sim::kOk);
    ASSERT_EQ(fs.open_file("M01:\\PRG\\USER\\12", h), sim::kOk);
    std::string back, block;
    do {
        ASSERT_EQ(fs.read_file(h, 250, block), sim::kOk);
        back += block;
    } while (block.size() == 250);
    EXPECT_EQ(back, text);
    EXPECT_EQ(fs.remove("M01:\\PRG\\USER\\12"), sim::kFileBusy) << "an open file stays";
    ASSERT_EQ(fs.close_file(h), sim::kOk);
    EXPECT_EQ(fs.remove("M01:\\PRG\\USER\\12"), sim::kOk);
    EXPECT_EQ(fs.remove("M01:\\PRG\\USER\\12"), sim::kNoFile);
}

TEST(NcFiles, FullProgramAreaRefusesTheCreate) {
    sim::NcFileSystem fs;
    // Two programs and 1000 bytes are the limits; the USER and MDI programs below both count, so
    // the area is full by number after two writes.
    fs.set_program_area(2, 1000);
    int h = 0;
    ASSERT_EQ(fs.write("M01:\\PRG\\USER\\1", "x"), sim::kOk);
    ASSERT_EQ(fs.write("M01:\\PRG\\MDI\\MDI.PRG", "x"), sim::kOk);
    EXPECT_EQ(fs.create_file("M01:\\PRG\\USER\\2", h), sim::kNoProgramArea);
    // The MDI program holds 1 byte, so 999 here makes exactly 1000 and fits, while 1000 on the
    // next line would make 1001.
    EXPECT_EQ(fs.write("M01:\\PRG\\USER\\1", std::string(999, 'x')), sim::kOk) << "replacing is not adding";
    EXPECT_EQ(fs.write("M01:\\PRG\\USER\\1", std::string(1000, 'x')), sim::kNoProgramArea);
    // the log folder lies outside the program area
    EXPECT_EQ(fs.write("M01:\\LOG\\NCSAMP.CSV", std::string(5000, 'x')), sim::kOk);
    fs.set_program_area(10, 1u << 20);
    // The limits just set leave ample room, so the refusal below comes from this switch alone.
    fs.set_program_area_full(true);
    EXPECT_EQ(fs.create_file("M01:\\PRG\\USER\\3", h), sim::kNoProgramArea);
}

TEST(NcFiles, RefusesPathsOutsideTheNc) {
    sim::NcFileSystem fs;
    int h = 0;
    EXPECT_EQ(fs.create_file("C:\\TEMP\\X", h), sim::kBadPath);
    EXPECT_EQ(fs.create_file("M02:\\PRG\\USER\\1", h), sim::kBadPath);
    // A ".." is refused as a path even though this one would lead to a folder the NC has.
    EXPECT_EQ(fs.create_file("M01:\\PRG\\USER\\..\\MDI\\MDI.PRG", h), sim::kBadPath);
    EXPECT_EQ(fs.create_file("M01:\\NOWHERE\\1", h), sim::kNoFile);
    EXPECT_EQ(fs.open_file("M01:\\PRG\\USER\\7", h), sim::kNoFile);
}

TEST(NcFiles, FindsTheProgramASelectionNames) {
    sim::NcFileSystem fs;
    ASSERT_EQ(fs.write("M01:\\PRG\\USER\\99999999", "a"), sim::kOk);
    ASSERT_EQ(fs.write("M01:\\PRG\\USER\\99999999.PRG", "b"), sim::kOk);
    ASSERT_EQ(fs.write("M01:\\PRG\\MDI\\MDI.PRG", "c"), sim::kOk);
    // A name without extension picks the file without one, although 99999999.PRG exists too.
    EXPECT_EQ(fs.find_program("99999999").value_or(""), "M01:\\PRG\\USER\\99999999");
    EXPECT_EQ(fs.find_program("99999999.prg").value_or(""), "M01:\\PRG\\USER\\99999999.PRG");
    EXPECT_EQ(fs.find_program("MDI.prg").value_or(""), "M01:\\PRG\\MDI\\MDI.PRG");
    EXPECT_FALSE(fs.find_program("12").has_value());
}

}  // namespace
