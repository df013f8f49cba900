// sim/gcode.h
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "sim/export.h"

// The NC's program reader: turns program text into blocks of address words.
// A block is one line, or the part of a line up to an end of block ";" (what
// follows it is the next block, on the same line); comments in parentheses,
// sequence numbers and the tape marks "%" are dropped. As on the NC, nothing
// after the block that ends the program (M2, M30) is read, and the first "%"
// line after a block ends the tape. An M code is a plain whole number.
namespace sim {

struct Word {
    char letter = 0;
    double value = 0.0;
    bool point = false;  // written with a decimal point
};

struct Block {
    int line = 0;                   // 1-based line in the program text
    std::vector<double> g;          // G codes in the order written (61.1 stays 61.1)
    std::vector<int> m;             // M codes
    std::vector<Word> words;        // every other address, in order
    bool comma_r = false;           // ",R1": synchronous tapping
    const Word* find(char letter) const;
    bool has_g(double code) const;
};

struct ParseError {
    int line = 0;
    std::string message;
};

struct Program {
    std::vector<Block> blocks;
};

NCSIM_API std::optional<Program> parse_program(const std::string& text, ParseError& error);

}  // namespace sim
