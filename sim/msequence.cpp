// sim/msequence.cpp
#include "sim/msequence.h"

#include <algorithm>

namespace sim {
namespace {

// Taps of primitive polynomials (stage numbers, 1-based), one row per length.
constexpr int kTaps[33][4] = {
    {0, 0, 0, 0},      {0, 0, 0, 0},      {2, 1, 0, 0},      {3, 2, 0, 0},      {4, 3, 0, 0},
    {5, 3, 0, 0},      {6, 5, 0, 0},      {7, 6, 0, 0},      {8, 6, 5, 4},      {9, 5, 0, 0},
    {10, 7, 0, 0},     {11, 9, 0, 0},     {12, 6, 4, 1},     {13, 4, 3, 1},     {14, 5, 3, 1},
    {15, 14, 0, 0},    {16, 15, 13, 4},   {17, 14, 0, 0},    {18, 11, 0, 0},    {19, 6, 2, 1},
    {20, 17, 0, 0},    {21, 19, 0, 0},    {22, 21, 0, 0},    {23, 18, 0, 0},    {24, 23, 22, 17},
    {25, 22, 0, 0},    {26, 6, 2, 1},     {27, 5, 2, 1},     {28, 25, 0, 0},    {29, 27, 0, 0},
    {30, 6, 4, 1},     {31, 28, 0, 0},    {32, 22, 2, 1},
};

// Shifting a 32-bit value by 32 is undefined, so the full length has its own case.
std::uint32_t length_mask(int stages) { return stages >= 32 ? 0xFFFFFFFFu : ((1u << stages) - 1); }

}  // namespace

// Stage t becomes bit t - 1, and zeros in a row are padding. Four stages with taps 4 and 3 give
// the mask 0xC.
std::uint32_t MSequence::taps(int stages) {
    stages = std::clamp(stages, 2, 32);
    std::uint32_t mask = 0;
    for (int t : kTaps[stages]) {
        if (t > 0) mask |= 1u << (t - 1);
    }
    return mask;
}

MSequence::MSequence(int stages, std::uint32_t start)
    : m_nStages(std::clamp(stages, 2, 32)), m_nState(start & length_mask(m_nStages)), m_nTaps(taps(m_nStages)) {
    // From an all-zero state the register would never leave zero. With four stages a start of 16
    // is masked to 0 and so becomes 1.
    if (m_nState == 0) m_nState = 1;
}

// Gives out the lowest bit, shifts, and applies the taps if that bit was 1. Four stages starting
// at 1 go through the states 12, 6, 3, 13.
int MSequence::next_bit() {
    if (m_nTaps == 0) m_nTaps = taps(m_nStages);
    const int bit = static_cast<int>(m_nState & 1u);
    m_nState >>= 1;
    if (bit) m_nState ^= m_nTaps;
    return bit;
}

}  // namespace sim
