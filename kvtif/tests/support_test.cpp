// The small helpers of the sampling code: signal numbers, count limits by NC
// model, repeated entries and the transfer retry count.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "kvtif/sampling_support.h"
#include "kvtif/state.h"
#include "platform/profile.h"

namespace {

// Several codes can share one signal: 65 and 80 both give 18, 66 and 81 both give 19. Codes
// without a signal, here 5, 82 and the negative -1, give 0.
TEST(KvtifSupport, SignalCodesTranslateByTheTable) {
    struct Case {
        int code, signal;
    };
    for (const Case c : {Case{0, 1}, Case{3, 12}, Case{35, 14}, Case{65, 18}, Case{80, 18}, Case{66, 19},
                         Case{81, 19}, Case{77, 28}, Case{5, 0}, Case{82, 0}, Case{-1, 0}}) {
        EXPECT_EQ(kvtif::nc_signal_number(c.code), c.signal) << c.code;
    }
}

TEST(KvtifSupport, SamplingCountIsClampedByModel) {
    struct Case {
        int model, count, limited;
    };
    // Model 1002 caps the count at 511, 11 at 639 and 12 at 1279. Counts sitting exactly on a
    // limit, such as 639 for model 14, pass unchanged, and -5 is raised to 0.
    for (const Case c : {Case{1002, 2000, 511}, Case{1002, -5, 0}, Case{11, 640, 639}, Case{14, 639, 639},
                         Case{12, 1280, 1279}, Case{0, 1279, 1279}, Case{12, 0, 0}}) {
        // The limit is chosen from the model in the shared state, so it has to be set before each
        // call.
        kvtif::state().model_code = c.model;
        int count = c.count;
        kvtif::limit_sampling_count(&count);
        EXPECT_EQ(count, c.limited) << c.model << ": " << c.count;
    }
}

TEST(KvtifSupport, RepeatedEntriesAreFlaggedAfterTheirFirst) {
    const int a[] = {1, 1, 1, 4, 4, 7};
    const int b[] = {2, 2, 2, 5, 5, 8};
    const int c[] = {3, 3, 3, 6, 0, 9};
    // Starting at 9 shows that a 0 was really written for each entry that is no repeat.
    int flags[6] = {9, 9, 9, 9, 9, 9};
    int repeated = -1;
    ASSERT_EQ(CalcRepeatSamplingNum(6, a, b, c, flags, &repeated), 0);
    EXPECT_EQ(repeated, 2) << "entries 0 and 1 each have an equal later entry";
    // An entry repeats only when all three arrays match: entries 3 and 4 share 4 and 5 but differ
    // in 6 and 0, so neither is flagged.
    const int expected[] = {0, 1, 1, 0, 0, 0};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(flags[i], expected[i]) << i;
    EXPECT_EQ(CalcRepeatSamplingNum(0, a, b, c, flags, &repeated), -1);
}

TEST(KvtifSupport, RetryCountIsWrittenBackWhenMissing) {
    // The paths must be filled in before the ini path is read from them.
    kvtif::fill_paths();
    const std::string ini = kvtif::paths().kvt_ini;
    std::remove(ini.c_str());
    int count = 0;
    kvtif::transfer_retry_count(&count);
    EXPECT_EQ(count, 100);
    char stored[16] = {};
    GetPrivateProfileString("CommonSetting", "TranRetryCnt", "", stored, sizeof stored, ini.c_str());
    EXPECT_STREQ(stored, "100");
    // The count still holds 100 here, so getting 7 proves that a stored value is read and wins
    // over the default.
    WritePrivateProfileString("CommonSetting", "TranRetryCnt", "7", ini.c_str());
    kvtif::transfer_retry_count(&count);
    EXPECT_EQ(count, 7);
}

}  // namespace
