// kvtif/sampling_support.h
#pragma once

#include "kvtif/nc_items.h"

// Small helpers of the sampling, M-sequence and drive-operation code.
namespace kvtif {

// Bases of the NC's signal selection words (item 18), to which the axis's
// number is added.
constexpr int kSelectDriveSignal = 0x4000001;     // the drive signal that the axis's mode word names
constexpr int kSelectPositionFeedback = 0x1000001;
constexpr int kSelectDroop = 0x1010001;
constexpr int kSelectCurrentFeedback = 0x1030001;
constexpr int kSelectSpeedFeedback = 0x1040001;

// The NC's signal number of a plug-in's signal code; 0 for an unknown code.
int nc_signal_number(int code);
// Clamps a sampling count to what the NC model holds.
void limit_sampling_count(int* count);
// [CommonSetting] TranRetryCnt of KVT.ini (100, written back, when missing).
void transfer_retry_count(int* count);
// Writes a 32-bit item of a per-signal row (selection words, per-signal
// words, tandem words) at the item's minor class + offset; the lookup's
// failure is returned with an error line.
int write_int_at(int item, int offset, int system, int axis, int value);
// The NC's sample capacity for `count` signals: 0xA0000 / count on NC
// model codes 11 and 14, else 0x140000 / count; 0 for a count below 1.
int sampling_capacity(int count);

}  // namespace kvtif

int CalcRepeatSamplingNum(int count, const int* first, const int* second, const int* third, int* flags,
                          int* repeated);
