// One judgement of a program's ending for the program editors (the check
// before a save), the program readers and the simulated NC's reader: each
// ending, as a program's tail, is taken by all three or refused by all three
// at the same line, the NC reading no further than the block that ends the
// program.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "platform/uikit/driver.h"
#include "plugin_framework/program_files.h"
#include "sim/gcode.h"

namespace {

namespace fs = std::filesystem;

// Lines 1 and 2 of every program; each ending starts on line 3.
constexpr char kBody[] = "(smptime=0.5)\r\nG01 X10. F1000\r\n";

std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// What the NC's reader says of a program file: 0 when it reads it to a block
// that holds an M code (the program's end), else the line it stops at, or
// the line of the last block it read when that block ends nothing: the run
// would stop there with no program end, as a file cut short does.
int nc_refuses_at(const std::string& bytes, std::string& why) {
    sim::ParseError error;
    const auto program = sim::parse_program(bytes, error);
    if (!program) {
        why = error.message;
        return error.line;
    }
    if (program->blocks.empty()) return 1;
    why = "no M code in the last block";
    return program->blocks.back().m.empty() ? program->blocks.back().line : 0;
}

struct Ending {
    const char* tail;
    int refusedAt;      // 0: taken; else the line every refusal names
    const char* words;  // in the check's refusal, after the line
};

const std::string kNoMCode = ": ﾌﾟﾛｸﾞﾗﾑの最後のﾌﾞﾛｯｸにMｺｰﾄﾞ(M30など)がありません｡";
const std::string kOpenComment = ": ｺﾒﾝﾄの\"(\"が\")\"で閉じていません｡";
const std::string kNotWhole = ": Mｺｰﾄﾞは符号と小数点のない整数で書いてください｡";
// A "%" line after a block ends the tape: the NC reads nothing after it.
const std::string kTapeEnds = ": ﾌﾟﾛｸﾞﾗﾑの最後のﾌﾞﾛｯｸにMｺｰﾄﾞ(M30など)がありません(NCは4行目の\"%\"で読むのをやめます)｡";
const std::string kCommaWord = ": \",\"の後に書けるのは数値のある\"R\"だけです｡";

std::string starts_no_word(const char* c) { return std::string(": \"") + c + "\"で始まるﾜｰﾄﾞはありません｡"; }
std::string no_number(const char* c) { return std::string(": ") + c + "の後に数値がありません｡"; }

TEST(ProgramEndings, TheEditorsTheReadersAndTheNcGiveOneVerdict) {
    const std::string noWordPercent = starts_no_word("%");
    const std::string noWordClose = starts_no_word(")");
    const std::string noWordSlash = starts_no_word("/");
    const std::string noWordZero = starts_no_word("0");
    const std::string noNumberX = no_number("X");
    const std::string noNumberM = no_number("M");
    const std::string noNumberE = no_number("E");
    const std::string range = ": Gの値が範囲外です｡";
    const std::vector<Ending> endings = {
        // Nothing after the block that ends the program is read.
        {"M30\r\n(END OF PROGRAM", 0, ""},
        {"M30\r\n; end", 0, ""},
        {"M30\r\n %", 0, ""},
        {"M30 ;end", 0, ""},
        {"N20 M30; G00 X0", 0, ""},
        {"M30 (END) ; (AND) X1 ;", 0, ""},
        {"M30\r\nG01 X10. F1000\r\nG01 X0", 0, ""},
        {"M02\r\n/(", 0, ""},
        // The M code among the block's words, comments and ends of block.
        {"N20 M30", 0, ""},
        {"M30;", 0, ""},
        {"M30 (END)", 0, ""},
        {"M30(END;OK)", 0, ""},
        {"(GO) m30", 0, ""},
        {"G00 X0 ;M30", 0, ""},
        {"G91G28Z0M30", 0, ""},
        {"M30X0", 0, ""},
        {"M030", 0, ""},
        {"M2\r\n\r\n", 0, ""},
        {"G28 M30\r\n(END)\r\n;", 0, ""},
        {"g84 z-10. f1. ,r1\r\nM30", 0, ""},
        // A program's own end code: the last block holds it, and a "%" line
        // after a block ends the tape.
        {"M99", 0, ""},
        {"M100\r\n(END)", 0, ""},
        {"M99\r\n %\r\nG00 X0 (", 0, ""},
        // Blocks before the end that the NC cannot read.
        {"G01X1.(back\r\nM30", 3, kOpenComment.c_str()},
        {"M30 (END", 3, kOpenComment.c_str()},
        {"M30 (END) (AND", 3, kOpenComment.c_str()},
        {"M30 )", 3, noWordClose.c_str()},
        {"M30 (END))", 3, noWordClose.c_str()},
        {"M30 %", 3, noWordPercent.c_str()},
        {"M30%", 3, noWordPercent.c_str()},
        {"/M30", 3, noWordSlash.c_str()},
        {"M3 0", 3, noWordZero.c_str()},
        {"M30 X", 3, noNumberX.c_str()},
        {"M", 3, noNumberM.c_str()},
        {"MA30", 3, noNumberM.c_str()},
        {"G00 X0 ;end", 3, noNumberE.c_str()},
        {"M99 ;end", 3, noNumberE.c_str()},
        {"M30.", 3, kNotWhole.c_str()},
        {"M-30", 3, kNotWhole.c_str()},
        {"G00 X0 ,Q1\r\nM30", 3, kCommaWord.c_str()},
        {"G99999999999\r\nM30", 3, range.c_str()},
        // No end: the last block holds no M code.
        {"G01 X0", 3, kNoMCode.c_str()},
        {"M99 ; G00 X0", 3, kNoMCode.c_str()},
        {"G01 X0\r\n %\r\nM30", 3, kTapeEnds.c_str()},
        {"G01 X0\r\n%comment\r\nM30", 3, kTapeEnds.c_str()},
        {"N20", 2, kNoMCode.c_str()},
        {"(M30)", 2, kNoMCode.c_str()},
        {"", 2, kNoMCode.c_str()},
    };
    const fs::path folder = platform::fs::user_data_dir() / "Program/endings";
    fs::create_directories(folder);
    const std::string saved = (folder / "saved.eia").string();
    const std::string other = (folder / "other.eia").string();
    for (const Ending& e : endings) {
        SCOPED_TRACE(e.tail);
        const std::string text = kBody + std::string(e.tail);
        const std::string line = e.refusedAt == 0 ? "" : std::to_string(e.refusedAt) + "行目";
        platform::uikit::Driver driver;

        // The editors' check, before a save.
        fs::remove(saved);
        const bool checked = framework::CheckProgramTextEnds(text.c_str(), saved.c_str());
        EXPECT_EQ(checked, e.refusedAt == 0);
        EXPECT_EQ(framework::SaveProgramText(text.c_str(), saved.c_str()), e.refusedAt == 0 ? 1 : 0);
        EXPECT_EQ(fs::exists(saved), e.refusedAt == 0);

        // The readers, of the same program written by another program.
        std::ofstream(other, std::ios::binary | std::ios::trunc) << text << "\r\n%\r\n";
        CString read;
        EXPECT_EQ(framework::ReadProgramText(other.c_str(), read), e.refusedAt == 0 ? 1 : 0);
        EXPECT_EQ(framework::IsCutProgramFile(other.c_str()), e.refusedAt != 0);

        // The simulated NC's reader, of each file written.
        std::string why;
        if (e.refusedAt == 0) {
            EXPECT_EQ(nc_refuses_at(read_bytes(saved), why), 0) << why;
            EXPECT_EQ(nc_refuses_at(read_bytes(other), why), 0) << why;
            EXPECT_TRUE(driver.box_texts().empty()) << driver.box_texts()[0];
            continue;
        }
        EXPECT_EQ(nc_refuses_at(read_bytes(other), why), e.refusedAt);
        // The same words, naming the line, from the check, the save, the reader
        // and the question whether the file is cut.
        ASSERT_EQ(driver.box_texts().size(), 4u);
        for (const std::string& box : driver.box_texts()) {
            EXPECT_NE(box.find(line + e.words), std::string::npos) << box;
        }
    }
}

}  // namespace
