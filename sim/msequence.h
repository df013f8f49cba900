// sim/msequence.h
#pragma once
#include <cstdint>

#include "sim/export.h"

// The drive's M-sequence generator: a Galois shift register of 2 to 32
// stages whose feedback taps give a maximum-length sequence, 2^n - 1 bits
// before it repeats. The output bit is the register's lowest bit; a start
// state of zero (which would never leave zero) starts from 1.
namespace sim {

class NCSIM_API MSequence {
public:
    MSequence() = default;
    MSequence(int stages, std::uint32_t start);

    int stages() const { return m_nStages; }
    std::uint32_t state() const { return m_nState; }
    // The current bit, then one shift.
    int next_bit();

    // The feedback mask of a register length (2 to 32; others are clamped).
    static std::uint32_t taps(int stages);

private:
    int m_nStages = 11;
    std::uint32_t m_nState = 1;
    std::uint32_t m_nTaps = 0;
};

}  // namespace sim
