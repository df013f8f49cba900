// kvtif/tests/msequence_test.cpp
// M-sequence excitation on the simulated NC: the settings' checks, the start
// sequence's item words, the operator prompt, and the fetch of what the
// drive sampled.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kvtif/tests/sampled_fixture.h"
#include "sim/servo_axis.h"

namespace {

using namespace kvtif_testing;

using SetFn = int (*)(int, int, int);
using AddressFn = int (*)(int, int, const int*, int, int);
using LimitFn = int (*)(int, int, const char*, int*, int*);
using AddFn = int (*)(int, int, int, int);

// Axes 0 and 1 both get this drive factor, and the current expectations scale raw samples by it
// over 65536: 8192 / 65536 = 0.125, so a raw 100 is expected back as 12.5.
constexpr int kFactor = 8192;

sim::MachineSpec msequence_machine() {
    sim::MachineSpec spec = machine();
    sim::AxisSpec& x = spec.systems.at(0).axes.at(0);
    x.drive_factor = kFactor;
    x.servo[sim::sv::RNG1ex] = 0xFFFF;   // -1: the detector resolution in RNG1 alone
    x.params["unit"].value = "A";        // S = 200000
    spec.systems.at(0).axes.at(1).drive_factor = kFactor;
    return spec;
}

class Msequence : public SampledFileOnSimulatedNc {
protected:
    Msequence() : SampledFileOnSimulatedNc(msequence_machine()) {}
    // The base set-up has to come first because it provides the library that is called here.
    // Clearing the writes last keeps those of KvtStartAdjustment out of written(), so a test
    // compares just what its own calls sent.
    void SetUp() override {
        SampledFileOnSimulatedNc::SetUp();
        ASSERT_EQ(lib->call("KvtStartAdjustment"), 0);
        clear_writes();
    }
    int set(const char* name, int system, int axis, int value) { return lib->fn<SetFn>(name)(system, axis, value); }
    // The count handed over is the vector's size, so an empty list reaches the library as count 0.
    // The range test uses this, and calls the function directly for a null list with a count of 1.
    int address(int system, int axis, std::vector<int> targets, int keep) {
        return lib->fn<AddressFn>("MsigSetSamplingAddress")(system, axis, targets.data(),
                                                           static_cast<int>(targets.size()), keep);
    }
    int add(int measure, int points) { return lib->fn<AddFn>("MsigAdd")(0, 0, measure, points); }
};

// Four 16-bit samples in one value, sample 0 in bits 0-15.
std::string packed(int a, int b, int c, int d) {
    // The step through 16 unsigned bits keeps a negative sample from spreading its sign over the
    // samples above it: -200 becomes 0xFF38 and occupies its own 16 bits only. The result is
    // printed as a signed number, so a negative fourth sample makes the whole value negative.
    auto u = [](int s) { return static_cast<std::uint64_t>(static_cast<std::uint16_t>(s)); };
    return std::to_string(static_cast<std::int64_t>(u(a) | u(b) << 16 | u(c) << 32 | u(d) << 48));
}

// Two results are told apart here: 1 for an argument out of range or missing, -1 for a system or
// axis that does not exist. Lists of zero and three targets are both refused, while the other
// tests pass two.
TEST_F(Msequence, SettingsOutsideTheirRangesAreRefusedBeforeTheDrive) {
    EXPECT_EQ(set("MsigSetAddingPosition", 0, 0, 3), 1);
    EXPECT_EQ(set("MsigSetAddingPosition", 0, 0, -1), 1);
    EXPECT_EQ(set("MsigSetNumberOfData", 0, 0, -1), 1);
    EXPECT_EQ(address(0, 0, {}, 0), 1);
    EXPECT_EQ(address(0, 0, {16, 0, 1}, 0), 1);
    EXPECT_EQ(lib->fn<AddressFn>("MsigSetSamplingAddress")(0, 0, nullptr, 1, 0), 1);
    EXPECT_EQ(add(6, 4096), 1);
    EXPECT_EQ(add(-1, 4096), 1);
    int first = 0;
    EXPECT_EQ(lib->fn<LimitFn>("MsigGetParameterLimit")(0, 0, "REG_NUM", &first, nullptr), 1);
    EXPECT_EQ(lib->fn<LimitFn>("MsigGetParameterLimit")(0, 0, nullptr, &first, &first), 1);
    // An axis the NC does not have.
    EXPECT_EQ(set("MsigSetGain", 0, 7, 100), -1);
    EXPECT_EQ(lib->fn<LimitFn>("MsigGetParameterLimit")(5, 0, "REG_NUM", &first, &first), -1);
    EXPECT_TRUE(written(200, 1).empty());   // no injection point reached the NC
}

TEST_F(Msequence, DriveLimitsComeBackByName) {
    int first = -7, second = -7;
    ASSERT_EQ(lib->fn<LimitFn>("MsigGetParameterLimit")(0, 0, "SMP_TIME_EXPONENT", &first, &second), 0);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 0xFFFF);
    EXPECT_EQ(lib->fn<LimitFn>("MsigGetParameterLimit")(0, 0, "smp_time_exponent", &first, &second), 1);
}

TEST_F(Msequence, BlockCountFollowsPointsAndExponentsOnThirtyTwoBits) {
    struct Case {
        int points, gen, smp, tandem;
        std::int32_t blocks;
    };
    // The rows with tandem 0 fit points * 2^gen / 2^smp / 2048 in whole numbers, less 1: 8192 * 8
    // / 2 = 32768 gives 16 - 1 = 15, 4096 gives 1, and 1000 gives 0 - 1 = -1, so the block count
    // may go negative.
    const Case cases[] = {{4096, 0, 0, 0, 1}, {4096, 0, 0, 2, 2}, {1000, 0, 0, 0, -1}, {8192, 3, 1, 0, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points * 100 + c.gen * 10 + c.smp);
        ASSERT_EQ(set("MsigSetNumberOfData", 0, 0, c.points), 0);
        ASSERT_EQ(set("MsigSetGenTimeExponent", 0, 0, c.gen), 0);
        ASSERT_EQ(set("MsigSetSamplingTimeExponent", 0, 0, c.smp), 0);
        ASSERT_EQ(address(0, 0, {16, 0}, 0), 0);
        clear_writes();
        ASSERT_EQ(lib->fn<SetFn>("MsigAddStart")(0, 0, c.tandem), 0);
        EXPECT_EQ(written(74, 51), std::vector<std::int32_t>{c.blocks});
        EXPECT_EQ(written(74, 3), std::vector<std::int32_t>{c.tandem ? 8 : 4});
        // The item that must be 0 moves with the value written to item 3: 4 goes with item 62 + 3
        // = 65, and 8 goes with item 62 + 7 = 69.
        EXPECT_EQ(written(74, 62 + (c.tandem ? 7 : 3)), std::vector<std::int32_t>{0});
        EXPECT_EQ(written(74, 2), std::vector<std::int32_t>{1});   // base period code 7
        EXPECT_EQ(written(74, 1), std::vector<std::int32_t>{1});
    }
}

TEST_F(Msequence, FirstStartWaitsForTheOperatorLaterOnesStartTheCycle) {
    ASSERT_EQ(set("MsigSetNumberOfData", 0, 0, 4096), 0);
    ASSERT_EQ(address(0, 0, {16, 0}, 0), 0);
    ASSERT_EQ(lib->fn<SetFn>("MsigAddStart")(0, 0, 0), 0);
    pump();
    EXPECT_EQ(posted.count("KVTIF_MSG_WAITCYCLE"), 1);
    EXPECT_TRUE(written(74, 72).empty());   // no cycle start (item 34)
    // The count of posted messages is cumulative, so a count still at 1 after this second start
    // means that no further prompt was posted. The write to item 72 appears instead.
    ASSERT_EQ(lib->fn<SetFn>("MsigAddStart")(0, 0, 0), 0);
    pump();
    EXPECT_EQ(posted.count("KVTIF_MSG_WAITCYCLE"), 1);
    EXPECT_EQ(written(74, 72), std::vector<std::int32_t>{0});
}

TEST_F(Msequence, SingleCurrentSignalDeliversEightSamplesALine) {
    ASSERT_EQ(add(4, 4096), 0);
    ASSERT_FALSE(written(74, 77).empty());
    EXPECT_EQ(written(74, 77).back(), 1);   // sampling exponent 0 reaches the drive as 1
    nc_file(packed(100, -200, 300, -400) + "," + packed(1, 2, 3, 4) + "\n", 2, 1);
    const Result r = fetch(1, 100);
    ASSERT_EQ(r.code, 0);
    ASSERT_EQ(r.samples, 8);
    const double f = kFactor / 65536.0;
    const std::vector<double> expected{100 * f, -200 * f, 300 * f, -400 * f, 1 * f, 2 * f, 3 * f, 4 * f};
    EXPECT_EQ(std::vector<double>(r.data[0].begin(), r.data[0].begin() + 8), expected);
    EXPECT_NEAR(r.period, 2.0 / 9000.0, 1e-15);
}

TEST_F(Msequence, PositionSamplesUseTheDetectorResolution) {
    ASSERT_EQ(add(3, 4096), 0);   // position feedback and command
    // Two values belong to each signal, four samples to a value: raw 10 to 80 become channel 0,
    // and raw -1 to -8 become channel 1. The two channels then scale differently, the second by 1
    // / 200000 per count.
    nc_file(packed(10, 20, 30, 40) + "," + packed(50, 60, 70, 80) + "," + packed(-1, -2, -3, -4) + "," +
                packed(-5, -6, -7, -8) + "\n",
            4, 1);
    const Result r = fetch(2, 100);
    ASSERT_EQ(r.code, 0);
    ASSERT_EQ(r.samples, 8);
    const double per_count = servo("PIT") / servo("RNG1") / 1000.0;   // RNG1ex -1
    for (int k = 0; k < 8; ++k) {
        EXPECT_DOUBLE_EQ(r.data[0][static_cast<std::size_t>(k)], per_count * 10 * (k + 1)) << k;
        EXPECT_DOUBLE_EQ(r.data[1][static_cast<std::size_t>(k)], -(k + 1) / 200000.0) << k;
    }
    EXPECT_NEAR(r.period, 2 * 2.0 / 9000.0, 1e-15);   // sampling exponent 1
}

TEST_F(Msequence, TandemPairDeliversTheSlavesSamplesBesideTheMasters) {
    ASSERT_EQ(set("MsigSetNumberOfData", 0, 0, 4096), 0);
    ASSERT_EQ(address(0, 0, {0, 1}, 0), 0);
    // The last argument is 1 for the slave and 0 for the master before it. The fetch below must
    // then deliver the two channels of both axes, four in all.
    ASSERT_EQ(address(0, 1, {0, 1}, 1), 0);
    ASSERT_EQ(lib->fn<SetFn>("MsigAddStart")(0, 0, 2), 0);
    std::string line;
    // Item n starts at (n + 1) * 1000 and runs through eight samples in two values, so a sample's
    // number tells its channel and position. The same line stands twice in the file, hence j % 8
    // below: channel 2, sample 9 is raw 3001, expected as 375.125.
    for (int item = 0; item < 4; ++item) {
        const int b = (item + 1) * 1000;
        line += (item ? "," : "") + packed(b, b + 1, b + 2, b + 3) + "," + packed(b + 4, b + 5, b + 6, b + 7);
    }
    nc_file(line + "\n" + line + "\n", 8, 2);
    const Result r = fetch(4, 100);
    ASSERT_EQ(r.code, 0);
    ASSERT_EQ(r.channels, 4);
    ASSERT_EQ(r.samples, 16);
    const double f = kFactor / 65536.0;
    for (int c = 0; c < 4; ++c)
        for (int j = 0; j < 16; ++j)
            EXPECT_DOUBLE_EQ(r.data[static_cast<std::size_t>(c)][static_cast<std::size_t>(j)],
                             ((c + 1) * 1000 + j % 8) * f)
                << c << " " << j;
}

}  // namespace
