// drivemath/gain_tables.h
#pragma once
#include <cstdint>

// The fixed-point tables a servo amplifier computes its loop gains from.
namespace drivemath::gain_tables {

// Factor-table row for a load inertia ratio in tenths (0 .. 3000).
extern const std::uint8_t kRatioStep[3001];
// Per row: the speed-loop factor, then the integral factor of each level group.
extern const std::uint16_t kFactor[160][9];

}  // namespace drivemath::gain_tables
