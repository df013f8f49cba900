// kvtif/sampling_support.cpp
#include "kvtif/sampling_support.h"

#include <cstdlib>
#include <cstring>

#include "kvtif/state.h"
#include "kvtif/trace_log.h"
#include "platform/profile.h"

namespace kvtif {

// Small helpers that translate signal codes, bound sample counts by NC model, read the transfer
// retry setting and mark repeated entries. They keep no state of their own, but the two count
// limits depend on state().model_code, which therefore has to be read first.
int nc_signal_number(int code) {
    struct Pair {
        int code, signal;
    };
    // Codes 80 and 81 lead to the same signals as 65 and 66, namely 18 and 19, so the mapping
    // cannot be reversed.
    static constexpr Pair kTable[] = {
        {0, 1},   {1, 2},   {2, 3},   {3, 12},  {4, 13},  {16, 5},  {17, 6},  {18, 7},  {32, 8},  {33, 9},
        {34, 10}, {35, 14}, {48, 15}, {49, 16}, {64, 17}, {65, 18}, {66, 19}, {67, 20}, {68, 21}, {69, 22},
        {72, 23}, {73, 24}, {74, 25}, {75, 26}, {76, 27}, {77, 28}, {80, 18}, {81, 19}};
    for (const Pair& p : kTable)
        if (p.code == code) return p.signal;
    return 0;
}

void limit_sampling_count(int* count) {
    if (*count < 0) {
        *count = 0;
        return;
    }
    const int model = state().model_code;
    const int limit = (model == 11 || model == 14) ? 639 : model == 1002 ? 511 : 1279;
    if (*count > limit) *count = limit;
}

int sampling_capacity(int count) {
    if (count < 1) return 0;
    const int model = state().model_code;
    // Integer division rounds down: three signals on other models get 0x140000 / 3 = 436906
    // samples each.
    return ((model == 11 || model == 14) ? 0xA0000 : 0x140000) / count;
}

void transfer_retry_count(int* count) {
    const char* ini = paths().kvt_ini.c_str();
    char value[32] = {};
    GetPrivateProfileString("CommonSetting", "TranRetryCnt", "NotFound", value, sizeof value, ini);
    if (std::strcmp(value, "NotFound") == 0) {
        WritePrivateProfileString("CommonSetting", "TranRetryCnt", "100", ini);
        *count = 100;
        return;
    }
    *count = static_cast<int>(std::strtol(value, nullptr, 10));
}

}  // namespace kvtif

int CalcRepeatSamplingNum(int count, const int* first, const int* second, const int* third, int* flags,
                          int* repeated) {
    WriteTraceLine("CalcRepeatSamplingNum()_START\n");
    if (count < 1) {
        KVTIF_ERROR_CHECK(1);
        return kvtif::kFailed;
    }
    for (int i = 0; i < count; ++i) flags[i] = 0;
    *repeated = 0;
    for (int i = 0; i < count; ++i) {
        bool has_equal = false;
        // Looking only ahead leaves the first of equal entries unflagged. Entries A, B, A, A give
        // flags 0, 0, 1, 1 and a repeated count of 2, since the first and third each have a later
        // equal.
        for (int j = i + 1; j < count; ++j) {
            if (first[i] == first[j] && second[i] == second[j] && third[i] == third[j]) {
                flags[j] = 1;
                has_equal = true;
            }
        }
        if (has_equal) ++*repeated;
    }
    return kvtif::kOk;
}
