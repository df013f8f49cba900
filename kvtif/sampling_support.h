// kvtif/sampling_support.h
#pragma once

// Small helpers of the sampling, M-sequence and drive-operation code.
namespace kvtif {

// The NC's signal number of a plug-in's signal code; 0 for an unknown code.
int nc_signal_number(int code);
// Clamps a sampling count to what the NC model holds.
void limit_sampling_count(int* count);
// [CommonSetting] TranRetryCnt of KVT.ini (100, written back, when missing).
void transfer_retry_count(int* count);

}  // namespace kvtif

int CalcRepeatSamplingNum(int count, const int* first, const int* second, const int* third, int* flags,
                          int* repeated);
