// kvtif/sampled_data.h
#pragma once
#include <cstdint>

// The fetch of the NC's sampled-result file and the unpacking of its lines.
// A line of the file is at most eight signed values; the drive operations
// turn it into the 64-byte set form (8 bytes a value) that the set decoder
// reads item by item.
namespace kvtif {

constexpr int kLineValues = 8;
constexpr int kLineBytes = 64;

// The line unpackers the drive-operation tables point to. `values` holds
// `count` values of one line (count is at most kLineValues; more are never
// read); `out` is a zeroed buffer of kLineBytes. 0, or -1 when the line
// cannot be unpacked in the sampling set-up in force.
//
// Kind 0 drives, slot 15.
int unpack_sampled_line_kind0(int system, int axis, int count, const std::int64_t* values, unsigned char* out);
// Kind 2 drives, slot 15: by the ordinary sampling pattern, or the
// M-sequence regrouping of the 2-byte samples.
int unpack_sampled_line_kind2(int system, int axis, int count, const std::int64_t* values, unsigned char* out);
// Kind 2 drives, slot 16: a measurement line by the measurement position tables.
int unpack_measurement_line_kind2(int system, int axis, int count, const std::int64_t* values, unsigned char* out);
// Generic unit operation 2: a measurement line of a measurement sampling unit.
int unpack_unit_line(int unit, int count, const std::int64_t* values, unsigned char* out);

}  // namespace kvtif
