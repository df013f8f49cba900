// The program reader: ";" ends a block, and what follows it on the line is
// the next block, as the NC reads a program.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sim/alarm_text.h"
#include "sim/gcode.h"
#include "sim/nc.h"
#include "sim_test_util.h"

namespace {

// A block as written: its G codes, M codes and other words, e.g. "G0 X10".
std::string written(const sim::Block& block) {
    std::string text;
    const auto add = [&](char letter, double value) {
        if (!text.empty()) text += ' ';
        std::string number = std::to_string(value);
        number.erase(number.find_last_not_of('0') + 1);
        if (number.back() == '.') number.pop_back();
        text += letter + number;
    };
    for (const double g : block.g) add('G', g);
    for (const int m : block.m) add('M', m);
    for (const sim::Word& w : block.words) add(w.letter, w.value);
    return text;
}

TEST(ProgramReader, AnEndOfBlockStartsTheNextBlockOnTheSameLine) {
    struct Case {
        const char* text;
        std::vector<std::string> blocks;
        std::vector<int> lines;
    };
    const Case cases[] = {
        {"G91 G01 X10. F600 ; G00 X-4.\nM30\n%", {"G91 G1 X10 F600", "G0 X-4", "M30"}, {1, 1, 2}},
        {"G00 X1.;M30\n%", {"G0 X1", "M30"}, {1, 1}},
        {"M30;\n%", {"M30"}, {1}},
        {";;G28 ; ;\n(ONLY ; A COMMENT)\nM30 (END; OK)\n%", {"G28", "M30"}, {1, 3}},
        {"N10 G00 X1. ; N20 M30\n%\nG00 X5.", {"G0 X1", "M30"}, {1, 1}},
        // Nothing after the block that ends the program is read: not the rest
        // of its line, nor a comment left open on a line after it.
        {"G00 X1.\nM30 ;end\n%", {"G0 X1", "M30"}, {1, 2}},
        {"G00 X1.\nM02 X2. ; G00 X5.\nG01 X(\n%", {"G0 X1", "M2 X2"}, {1, 2}},
        {"G00 X1.\nM30\n(END OF PROGRAM\n%", {"G0 X1", "M30"}, {1, 2}},
        // Another M code ends nothing: the program goes on to the "%" line
        // (blanks may stand before it).
        {"M5 ; G00 X1.\n %\nG00 X(\n%", {"M5", "G0 X1"}, {1, 1}},
        // What older editors leave after the final "%" is not read.
        {"G00 X1.\r\nM30\r\n%\r\n\x1A", {"G0 X1", "M30"}, {1, 2}},
        {"G00 X1.\r\nM30\r\n% \x1A\r\n\r\n  ", {"G0 X1", "M30"}, {1, 2}},
    };
    for (const Case& c : cases) {
        sim::ParseError error;
        const auto program = sim::parse_program(c.text, error);
        ASSERT_TRUE(program.has_value()) << c.text << ": " << error.message;
        std::vector<std::string> blocks;
        std::vector<int> lines;
        for (const sim::Block& b : program->blocks) {
            blocks.push_back(written(b));
            lines.push_back(b.line);
        }
        EXPECT_EQ(blocks, c.blocks) << c.text;
        EXPECT_EQ(lines, c.lines) << c.text;
    }
    // After an end of block, text that is no word is a block of its own the
    // NC refuses, named by its line; so is a block that ends the program but
    // holds what is no word, and an M code with a sign or a point.
    const struct {
        const char* text;
        int line;
        const char8_t* message;
    } refused[] = {
        {"G00 X1.\nM5 ;end\n%", 2, u8"Eの後に数値がありません"},
        {"G00 X1.\nM30 X\n%", 2, u8"Xの後に数値がありません"},
        {"G00 X1.\nM30 %\n%", 2, u8"不正な文字です '%'"},
        {"G00 X1. (back\nM30\n%", 1, u8"ｺﾒﾝﾄが閉じていません"},
        {"G00 X1.\nM30.\n%", 2, u8"Mｺｰﾄﾞに符号か小数点があります"},
        {"G00 X1.\nM-30\n%", 2, u8"Mｺｰﾄﾞに符号か小数点があります"},
    };
    for (const auto& r : refused) {
        sim::ParseError error;
        EXPECT_FALSE(sim::parse_program(r.text, error).has_value()) << r.text;
        EXPECT_EQ(error.line, r.line) << r.text;
        EXPECT_EQ(error.message, sim::as_text(r.message)) << r.text;
    }
}

// Two moves on one line run one after the other, the second from where the
// first ended: X goes out 10 and comes back 4, well past where one move to 6
// would stop (the position that follows the command turns short of 10).
TEST(ProgramReader, BlocksOnOneLineRunInTurn) {
    sim::MachineSpec spec = simtest::machine();
    spec.auto_operator = false;
    sim::Nc nc(spec);
    ASSERT_EQ(nc.put_file(simtest::kSlot, simtest::program({"G91 G01 X10. F6000. ; X-4.", "M30"})), sim::kOk);
    ASSERT_EQ(nc.select_program(1, "99999999"), sim::kOk);
    nc.press_cycle_start();
    double furthest = 0;
    for (long tick = 0; tick < simtest::ticks(10) && nc.run_item(1) != 2; ++tick) {
        nc.advance(1);
        furthest = std::max(furthest, nc.position(1)[0]);
    }
    EXPECT_EQ(nc.alarm(1), "");
    EXPECT_EQ(nc.run_item(1), 2) << "the program ran to its end";
    EXPECT_GT(furthest, 7);
    EXPECT_NEAR(nc.position(1)[0], 6, 1e-6);
}

}  // namespace
