// sim/gcode.cpp
#include "sim/gcode.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <limits>

#include "sim/alarm_text.h"

namespace sim {

namespace {
// The largest G, M or L value a block may carry.
constexpr double kLargestWholeWord = std::numeric_limits<int>::max();
// The M codes that end the program (program end, end and rewind): the NC
// reads no further than their block.
constexpr int kProgramEndCodes[] = {2, 30};
}  // namespace

const Word* Block::find(char letter) const {
    for (const Word& w : words) {
        if (w.letter == letter) return &w;
    }
    return nullptr;
}

bool Block::has_g(double code) const {
    for (double v : g) {
        if (std::fabs(v - code) < 1e-9) return true;
    }
    return false;
}

namespace {

// Reads a number at text[pos]: optional sign, digits, optional point and digits.
bool read_number(const std::string& text, std::size_t& pos, double& value, bool& point) {
    const std::size_t start = pos;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
    bool digits = false;
    point = false;
    while (pos < text.size()) {
        const char c = text[pos];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            digits = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
        ++pos;
    }
    if (!digits && !point) {
        pos = start;
        return false;
    }
    value = std::strtod(text.substr(start, pos - start).c_str(), nullptr);
    return true;
}

// The end of block: what follows it on the line is the next block.
constexpr char kEndOfBlock = ';';

// Reads one block of a line from pos up to its end of block or the line's
// end; pos is left past the end of block.
bool parse_block(const std::string& line, int number, std::size_t& pos, Block& block, ParseError& error) {
    block.line = number;
    auto fail = [&](const std::string& message) {
        error = ParseError{number, message};
        return false;
    };
    while (pos < line.size()) {
        const char raw = line[pos];
        if (raw == kEndOfBlock) {
            ++pos;
            return true;
        }
        if (raw == ' ' || raw == '\t') {
            ++pos;
            continue;
        }
        if (raw == '(') {
            const auto close = line.find(')', pos);
            if (close == std::string::npos) return fail(as_text(u8"ｺﾒﾝﾄが閉じていません"));
            pos = close + 1;
            continue;
        }
        if (raw == ',') {
            // ",R1" selects synchronous tapping; other comma words are not read.
            ++pos;
            if (pos < line.size() && std::toupper(static_cast<unsigned char>(line[pos])) == 'R') {
                ++pos;
                double v = 0;
                bool point = false;
                if (!read_number(line, pos, v, point)) return fail(as_text(u8",Rの後に数値がありません"));
                block.comma_r = v != 0.0;
                continue;
            }
            return fail(as_text(u8"不明な,ﾜｰﾄﾞです"));
        }
        const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(raw)));
        if (letter < 'A' || letter > 'Z') return fail(as_text(u8"不正な文字です '") + raw + "'");
        ++pos;
        double value = 0;
        bool point = false;
        const bool sign = pos < line.size() && (line[pos] == '+' || line[pos] == '-');
        if (!read_number(line, pos, value, point)) return fail(letter + as_text(u8"の後に数値がありません"));
        // An M code is a plain whole number, as the NC reads it: "M30." or
        // "M-30" is refused, not taken for the program end.
        if (letter == 'M' && (sign || point)) return fail(as_text(u8"Mｺｰﾄﾞに符号か小数点があります"));
        if (letter == 'N' || letter == 'O') continue;
        // Codes and counts are whole numbers the program later takes as int.
        if ((letter == 'G' || letter == 'M' || letter == 'L') && !(std::fabs(value) <= kLargestWholeWord)) {
            return fail(letter + as_text(u8"の値が範囲外です"));
        }
        if (letter == 'G') {
            block.g.push_back(value);
        } else if (letter == 'M') {
            block.m.push_back(static_cast<int>(value));
        } else {
            block.words.push_back(Word{letter, value, point});
        }
    }
    return true;
}

bool ends_program(const Block& block) {
    return std::any_of(block.m.begin(), block.m.end(), [](int m) {
        return std::find(std::begin(kProgramEndCodes), std::end(kProgramEndCodes), m) != std::end(kProgramEndCodes);
    });
}

}  // namespace

std::optional<Program> parse_program(const std::string& text, ParseError& error) {
    Program program;
    std::size_t start = 0;
    int number = 0;
    bool any_block = false;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        ++number;
        start = end + 1;
        std::size_t first = line.find_first_not_of(" \t");
        if (first != std::string::npos && line[first] == '%') {
            if (any_block) break;  // end of tape
            continue;              // leading tape mark
        }
        for (std::size_t pos = 0; pos < line.size();) {
            Block block;
            if (!parse_block(line, number, pos, block, error)) return std::nullopt;
            if (block.g.empty() && block.m.empty() && block.words.empty() && !block.comma_r) continue;
            any_block = true;
            const bool ends = ends_program(block);
            program.blocks.push_back(std::move(block));
            // Like the NC, no further than the block that ends the program:
            // what follows it (on its line or after) is never read.
            if (ends) return program;
        }
        if (end == text.size()) break;
    }
    return program;
}

}  // namespace sim
