// kvtif/tests/fetch_test.cpp
// The sampled-result file: its line form on its own (reading, unpacking by
// drive kind, decoding sets), and the fetch exports on the simulated NC.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "kvtif/sampled_lines.h"
#include "kvtif/tests/sampled_fixture.h"
#include "platform/clock.h"
#include "platform/named_objects.h"
#include "platform/paths.h"
#include "sim/servo_axis.h"
#include "sim/tests/small_file_system.h"

namespace {

using namespace kvtif::sampled;

// ---------------------------------------------------------------------------
// Reading lines

struct LineCase {
    const char* name;
    std::string text;
    int count;
    int result;
    std::vector<std::int64_t> values;
};

class ReadingALine : public ::testing::TestWithParam<LineCase> {};

TEST_P(ReadingALine, TakesExactlyItsValuesAndRefusesAnythingElse) {
    const LineCase& c = GetParam();
    MemorySource source(c.text);
    std::int64_t values[kValues] = {};
    ASSERT_EQ(read_line(source, c.count, values), c.result);
    if (c.result == kLineRead) {
        EXPECT_EQ(std::vector<std::int64_t>(values, values + c.count), c.values);
    }
}

const std::string k249(249, '7');
const std::string k250(250, '7');

INSTANTIATE_TEST_SUITE_P(
    Lines, ReadingALine,
    ::testing::Values(
        LineCase{"two_values", "12,-3\n", 2, kLineRead, {12, -3}},
        LineCase{"plus_sign", "+12\n", 1, kLineRead, {12}},
        LineCase{"carriage_return_before_the_feed", "5,6\r\n", 2, kLineRead, {5, 6}},
        LineCase{"comma_after_the_last", "12,-3,\n", 2, kMalformed, {}},
        LineCase{"feed_before_the_last", "12\n", 2, kMalformed, {}},
        LineCase{"sign_after_a_sign", "+-5\n", 1, kMalformed, {}},
        LineCase{"sign_after_a_digit", "5-\n", 1, kMalformed, {}},
        LineCase{"lone_sign", "-\n", 1, kMalformed, {}},
        LineCase{"empty_value", ",5\n", 2, kMalformed, {}},
        LineCase{"other_character", "1a\n", 1, kMalformed, {}},
        LineCase{"space", "1, 2\n", 2, kMalformed, {}},
        LineCase{"value_of_249_characters", k249 + "\n", 1, kLineRead, {std::numeric_limits<std::int64_t>::max()}},
        LineCase{"value_of_250_characters", k250 + "\n", 1, kMalformed, {}},
        LineCase{"smallest_value", "-9223372036854775808\n", 1, kLineRead, {std::numeric_limits<std::int64_t>::min()}},
        LineCase{"below_the_range", "-9223372036854775809\n", 1, kLineRead, {std::numeric_limits<std::int64_t>::min()}},
        LineCase{"end_of_file_at_a_line_start", "", 1, kEndOfData, {}},
        LineCase{"end_of_file_where_a_value_ends", "12,3", 2, kEndOfData, {}},
        LineCase{"byte_ff_where_a_value_ends", "12\xff", 1, kEndOfData, {}},
        LineCase{"more_values_than_a_line_holds", "1,2,3,4,5,6,7,8,9\n", 9, kMalformed, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadingLines, FollowOneAnotherUntilTheFileEnds) {
    MemorySource source("1,2\n3,4\n5,");
    std::int64_t v[kValues] = {};
    ASSERT_EQ(read_line(source, 2, v), kLineRead);
    ASSERT_EQ(read_line(source, 2, v), kLineRead);
    EXPECT_EQ(v[0], 3);
    EXPECT_EQ(v[1], 4);
    EXPECT_EQ(read_line(source, 2, v), kEndOfData);
}

// ---------------------------------------------------------------------------
// Unpacking and decoding

double raw_value(int, int, double raw, void*) { return raw; }

std::vector<double> decode(const SetPlan& plan, const unsigned char* line, int set) {
    std::vector<double> out(static_cast<std::size_t>(plan.channel_count));
    decode_set(plan, line, set, raw_value, nullptr, out.data());
    return out;
}

SetPlan wide_plan(const std::vector<int>& widths) {
    SetPlan plan;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        EXPECT_TRUE(add_wide_item(plan, 0, widths[i], 0));
        EXPECT_TRUE(add_channel(plan, 0, static_cast<int>(i), 0));
    }
    return plan;
}

// A kind-0 drive reports a 32-bit value rotated right by a byte, a 16-bit one
// with its low byte on top.
std::int64_t kind0_of32(std::uint32_t x) { return static_cast<std::int32_t>((x >> 8) | (x << 24)); }
std::int64_t kind0_of16(std::uint16_t x) {
    return static_cast<std::int32_t>(((x >> 8) & 0xFFu) | (static_cast<std::uint32_t>(x & 0xFFu) << 24));
}

TEST(KindZeroLines, GiveBackTheDrivesValuesByWidth) {
    const std::int64_t values[] = {kind0_of16(0xFFFE), kind0_of32(static_cast<std::uint32_t>(-123456)),
                                   kind0_of32(0x12345678), kind0_of32(0xFFFFFFFF)};
    unsigned char line[kBytes] = {};
    unpack_kind0(4, values, line);
    EXPECT_EQ(line[0], 0xFE);   // the 16-bit value's bytes, low first
    EXPECT_EQ(line[1], 0xFF);
    const SetPlan plan = wide_plan({4, 8, 8, 16});
    EXPECT_EQ(decode(plan, line, 0), (std::vector<double>{-2, -123456, 0x12345678, 4294967295.0}));
}

TEST(KindTwoOrdinaryLines, PatternsShareOneNcValueBetweenTwoTargets) {
    const std::int64_t speed = -70000, current = -300, command = 1234;
    const std::int64_t shared = static_cast<std::int64_t>(static_cast<std::uint64_t>(speed) << 32) |
                                ((current & 0xFFFF) << 16) | (command & 0xFFFF);
    struct Case {
        int pattern;
        std::vector<int> targets;
        std::vector<std::int64_t> values;
        std::vector<int> widths;
        std::vector<double> expected;
    };
    const Case cases[] = {
        {1, {0}, {current << 16}, {4}, {-300}},
        // Speed in the upper half, current feedback in bits 16-31, either order.
        {4, {0, 16}, {shared, 0}, {4, 8}, {-300, -70000}},
        {4, {16, 0}, {shared, 0}, {8, 4}, {-70000, -300}},
        // Speed in the upper half, current command in the low 16 bits; the pair
        // ends, the next position is a value of its own.
        {7, {16, 1, 32}, {shared, 0, -5000000000}, {8, 4, 16}, {-70000, 1234, -5000000000.0}},
        {7, {1, 16, 32, 16, 1}, {shared, 0, 7, shared, 0}, {4, 8, 16, 8, 4}, {1234, -70000, 7, -70000, 1234}},
        {6, {33, 34}, {-5000000000, -42}, {16, 8}, {-5000000000.0, -42}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        unsigned char line[kBytes] = {};
        ASSERT_EQ(unpack_kind2_ordinary(c.pattern, c.targets.data(), static_cast<int>(c.targets.size()),
                                        static_cast<int>(c.values.size()), c.values.data(), line),
                  0);
        EXPECT_EQ(decode(wide_plan(c.widths), line, 0), c.expected);
    }
    unsigned char line[kBytes] = {};
    const int target = 0;
    EXPECT_EQ(unpack_kind2_ordinary(0, &target, 1, 1, &shared, line), -1);
    EXPECT_EQ(unpack_kind2_ordinary(8, &target, 1, 1, &shared, line), -1);
}

std::int64_t pack(std::int16_t a, std::int16_t b, std::int16_t c, std::int16_t d) {
    auto u = [](std::int16_t s) { return static_cast<std::uint64_t>(static_cast<std::uint16_t>(s)); };
    return static_cast<std::int64_t>(u(a) | u(b) << 16 | u(c) << 32 | u(d) << 48);
}

// Item i's samples 0-3 and 4-7 in values 2i and 2i+1.
std::vector<std::int64_t> msequence_line(int items) {
    std::vector<std::int64_t> values;
    for (int i = 0; i < items; ++i) {
        auto s = [i](int k) { return static_cast<std::int16_t>((i + 1) * 100 + k - (i == 1 ? 1000 : 0)); };
        values.push_back(pack(s(0), s(1), s(2), s(3)));
        values.push_back(pack(s(4), s(5), s(6), s(7)));
    }
    return values;
}

TEST(MsequenceLines, DeliverEightSamplesOfEveryItemInOrder) {
    for (int items : {1, 2, 4}) {
        SCOPED_TRACE(items);
        const std::vector<std::int64_t> values = msequence_line(items);
        unsigned char line[kBytes] = {};
        unpack_kind2_samples(static_cast<int>(values.size()), values.data(), line);
        SetPlan plan;
        for (int i = 0; i < items; ++i) {
            ASSERT_TRUE(add_sample_item(plan, 0, 0, 0, 1, 0));
            ASSERT_TRUE(add_channel(plan, 0, i, 0));
        }
        EXPECT_EQ(plan.def_size, 4 * items);
        ASSERT_EQ(sets_that_fit(plan), 8);
        for (int k = 0; k < 8; ++k) {
            const std::vector<double> got = decode(plan, line, k);
            for (int i = 0; i < items; ++i) EXPECT_EQ(got[static_cast<std::size_t>(i)], (i + 1) * 100 + k - (i == 1 ? 1000 : 0));
        }
    }
    SetPlan full;
    for (int i = 0; i < kSampleLanes; ++i) ASSERT_TRUE(add_sample_item(full, 0, 0, 0, 1, 0));
    EXPECT_FALSE(add_sample_item(full, 0, 0, 0, 1, 0));
}

TEST(MsequenceLines, UndoTheChannelShift) {
    const std::int64_t values[] = {pack(-3, 5, 0, 0), 0};
    unsigned char line[kBytes] = {};
    unpack_kind2_samples(2, values, line);
    SetPlan plan;
    ASSERT_TRUE(add_sample_item(plan, 0, 0, 7, 1, 0));   // shift 7
    ASSERT_TRUE(add_sample_item(plan, 0, 0, 0, 0, 0));   // no channel set-up: left as it is
    ASSERT_TRUE(add_channel(plan, 0, 0, 0));
    EXPECT_EQ(decode(plan, line, 0), (std::vector<double>{-3 * 128.0}));
    EXPECT_EQ(decode(plan, line, 1), (std::vector<double>{5 * 128.0}));
}

TEST(DecodingSets, CombinesItemsIntoChannels) {
    SetPlan plan;
    ASSERT_TRUE(add_wide_item(plan, 0, 8, 0));
    ASSERT_TRUE(add_wide_item(plan, 0, 8, 0));
    ASSERT_TRUE(add_channel(plan, 1, 0, 1));
    ASSERT_TRUE(add_channel(plan, 2, 0, 1));
    ASSERT_TRUE(add_channel(plan, 0, 1, 0));
    EXPECT_FALSE(add_channel(plan, 2, 0, 2));   // no third item
    const std::int64_t values[] = {kind0_of32(5), kind0_of32(7)};
    unsigned char line[kBytes] = {};
    unpack_kind0(2, values, line);
    EXPECT_EQ(decode(plan, line, 0), (std::vector<double>{12, -2, 7}));
}

TEST(DecodingSets, StayInsideTheLine) {
    // Sets of n 8-byte items: 8 / n of them fit; nine items never fit.
    for (int n : {1, 2, 3, 8, 9}) {
        SetPlan plan;
        for (int i = 0; i < n; ++i) ASSERT_TRUE(add_wide_item(plan, 0, 16, 0));
        EXPECT_EQ(sets_that_fit(plan), 8 / n) << n;
    }
    EXPECT_EQ(width_bytes(3), 0);
    SetPlan odd;
    ASSERT_TRUE(add_wide_item(odd, 0, 3, 0));   // an unknown width reads nothing
    ASSERT_TRUE(add_channel(odd, 0, 0, 0));
    unsigned char line[kBytes];
    std::memset(line, 0xAB, sizeof line);
    EXPECT_EQ(decode(odd, line, 7), (std::vector<double>{0}));
}

TEST(MeasurementLines, TakeSharedPositionsFromTheirValue) {
    // Position 1 shares value 0 with position 0 (current command in bits
    // 32-47, current feedback in bits 48-63, speed in the low half).
    const std::int64_t shared = pack(0x0010, 0x0000, 0x0123, static_cast<std::int16_t>(-9));
    const std::int64_t values[] = {shared, 77};
    const int target[kValues] = {1, 17, 32};
    const int shared_index[kValues] = {-1, 0, -1, -1, -1, -1, -1, -1};
    const int kind[kValues] = {2, 2, 2};
    const int signal[kValues] = {2, 1, 8};
    MeasurementLine m{3, target, shared_index, kind, signal};
    unsigned char line[kBytes] = {};
    unpack_measurement(m, 2, values, line);
    const SetPlan plan = wide_plan({4, 4, 16});
    EXPECT_EQ(decode(plan, line, 0), (std::vector<double>{0x0123, -9, 77}));

    // A measurement unit: target 1 of a shared value is its top 16 bits,
    // target 17 the value itself.
    const int unit_target[kValues] = {1, 17};
    const int unit_shared[kValues] = {-1, 0, -1, -1, -1, -1, -1, -1};
    MeasurementLine u{2, unit_target, unit_shared, kind, signal};
    unsigned char unit_line[kBytes] = {};
    unpack_unit(u, 1, values, unit_line);
    EXPECT_EQ(decode(wide_plan({4, 16}), unit_line, 0), (std::vector<double>{-9, static_cast<double>(shared)}));
}

TEST(MeasurementLines, NeverReadPastTheLine) {
    // Shared indexes and positions beyond the values read as 0.
    const std::int64_t values[] = {5};
    const int target[kValues] = {};
    const int shared_index[kValues] = {7, 6, 5, 4, 3, 2, 1, 0};
    const int kind[kValues] = {2, 2, 2, 2, 2, 2, 2, 2};
    const int signal[kValues] = {6, 6, 6, 6, 6, 6, 6, 6};
    MeasurementLine m{20, target, shared_index, kind, signal};
    unsigned char line[kBytes] = {};
    unpack_measurement(m, 1, values, line);
    SetPlan plan;
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(add_wide_item(plan, 0, 16, 0));
        ASSERT_TRUE(add_channel(plan, 0, i, 0));
    }
    EXPECT_EQ(decode(plan, line, 0), (std::vector<double>{0, 0, 0, 0, 0, 0, 0, 5}));
}

}  // namespace

// ---------------------------------------------------------------------------
// The fetch on the simulated NC

namespace {

using namespace kvtif_testing;

using ConfigureFn = int (*)(int*, int*, const int*, const int*, int, const double*, int);

constexpr int kFactor = 4096;

sim::MachineSpec fetch_machine() {
    sim::MachineSpec spec = machine();
    sim::AxisSpec& x = spec.systems.at(0).axes.at(0);
    x.drive_factor = kFactor;
    x.params["unit"].value = "C";   // S = 2e7
    return spec;
}

class Fetch : public SampledFileOnSimulatedNc {
protected:
    explicit Fetch(sim::MachineSpec spec = fetch_machine()) : SampledFileOnSimulatedNc(std::move(spec)) {}
    int configure(std::vector<int> targets) {
        std::vector<int> systems(targets.size(), 0), axes(targets.size(), 0), flags(targets.size(), 1);
        const double seconds = 1.0;
        return lib->fn<ConfigureFn>("SamplingSetSamplingConfiguration")(
            systems.data(), axes.data(), targets.data(), flags.data(), static_cast<int>(targets.size()), &seconds, 0);
    }
    // Raw speed units of conversion code 3 per mm/s, from what the NC reports.
    double feed_per_raw() {
        const double tv = std::pow(2.0, information("DRV_TV")) * information_double("BASE_T") / 1000.0;
        return (1.0 / information("V_F_B_GAIN")) * (1.0 / tv) * (1.0 / information("V_D_M_RES")) *
               (servo("PIT") / 1000.0) * (servo("PC1") / servo("PC2"));
    }
};

TEST_F(Fetch, PositionCommandAndDroopComeInTheAxisUnit) {
    ASSERT_EQ(configure({33, 34}), 0);
    nc_file("15000000,-2000\n-40000000000,7\n20,0\n", 2, 3);
    const Result r = fetch(2, 100);
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.channels, 2);
    EXPECT_EQ(r.samples, 3);
    EXPECT_EQ(r.column(0), (std::vector<double>{0.75, -2000.0, 20 / 2e7}));
    EXPECT_EQ(r.column(1), (std::vector<double>{-2000 / 2e7, 7 / 2e7, 0}));
    EXPECT_NEAR(r.period, 16.0 / 9000.0, 1e-12);   // one second fits the NC's memory at the shortest period
    pump();
    EXPECT_EQ(posted.count("KVTIF_MSG_ANALYSIS"), 1);
    const std::string log = trace();
    EXPECT_NE(log.find("(lTargetNum:2, lSmpNumKVT:100, lModNum:2)"), std::string::npos);
    EXPECT_NE(log.find("(lSmpDataNum:6, lSmpPoint:2, lDefSize:16, lSetNum:1, lSmpNumKVT:3, lSmpNumNC:3, lTargetNum:2)"),
              std::string::npos);
}

TEST_F(Fetch, CurrentAndSpeedShareOneValue) {
    ASSERT_EQ(configure({0, 16}), 0);
    // Speed feedback in the upper half, current feedback in bits 16-31.
    const std::int64_t value = (std::int64_t{-250000} << 32) | (std::int64_t{0xFF00} << 16);   // current -256
    nc_file(std::to_string(value) + "\n", 1, 1);
    const Result r = fetch(2, 10);
    ASSERT_EQ(r.code, 0);
    ASSERT_EQ(r.samples, 1);
    EXPECT_DOUBLE_EQ(r.data[0][0], -256.0 * kFactor / 65536.0);
    EXPECT_NEAR(r.data[1][0], -250000 * feed_per_raw(), 1e-9);
}

TEST_F(Fetch, SlaveAxisTakesTheChannelsAfterTheMasters) {
    // Speed command, speed feedback in hundredths, current feedback as raw, droop.
    ASSERT_EQ(configure({17, 80, 81, 34}), 0);
    nc_file("1,2,3,4\n5,6,7,8\n", 4, 2);
    const Result r = fetch(2, 10, 1);
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.channels, 2);
    EXPECT_EQ(r.column(0), (std::vector<double>{3, 7}));
    EXPECT_EQ(r.column(1), (std::vector<double>{4 / 2e7, 8 / 2e7}));
    // Asking for more than the slave's channels delivers what there is.
    const Result all = fetch(4, 10, 1);
    ASSERT_EQ(all.code, 0);
    EXPECT_EQ(all.channels, 2);
}

TEST_F(Fetch, DeliversTheCompleteLinesOfAShortFileAndRespectsTheCapacity) {
    ASSERT_EQ(configure({33, 34}), 0);
    nc_file("1,2\n3,4\n5,", 2, 10);
    Result r = fetch(2, 100);
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.samples, 2);
    r = fetch(2, 4, 0, 1);
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.samples, 1);
    EXPECT_EQ(r.data[0][1], -1.0);   // nothing beyond the caller's capacity
}

TEST_F(Fetch, RefusesWhatItCannotReadAndLeavesTheCounts) {
    ASSERT_EQ(configure({33, 34}), 0);
    struct Case {
        const char* name;
        std::string text;
        int per_line;
    };
    const Case cases[] = {{"comma_after_the_last", "1,2\n3,4,\n", 2},
                          {"sign_inside", "1,2\n3,-4-\n", 2},
                          {"no_values_per_line", "1,2\n", 0},
                          {"more_than_a_line_holds", "1,2,3,4,5,6,7,8,9\n", 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nc_file(c.text, c.per_line, 2);
        const Result r = fetch(2, 10);
        EXPECT_EQ(r.code, -1);
        EXPECT_EQ(r.channels, 2);
        EXPECT_EQ(r.samples, 10);
    }
    int channels = 2, samples = 10;
    double period = 0;
    double column0[10], column1[10];
    double* buffers[] = {column0, column1};
    EXPECT_EQ(lib->fn<FetchFn>("SamplingGetSampledData")(buffers, &channels, &samples, &period, nullptr), -1);
    pump();
    EXPECT_EQ(posted.count("KVTIF_MSG_ANALYSIS"), 0);
}

TEST_F(Fetch, ReadsTheNcFileThroughAPrivateCopyItRemoves) {
    ASSERT_EQ(configure({33, 34}), 0);
    nc_file("1,2\n", 2, 1);
    const std::string fixed = platform::fs::temp_dir() / "kvtif_smp_tmp.tmp";
    write_file(fixed, "9,9\n");
    const Result r = fetch(2, 10);
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.data[0][0], 1 / 2e7);
    EXPECT_EQ(read_file(fixed), "9,9\n");   // a file of that name elsewhere is neither read nor touched
    std::remove(fixed.c_str());
    for (const auto& entry : std::filesystem::directory_iterator(platform::fs::temp_dir()))
        EXPECT_NE(entry.path().filename().string().rfind("kvtif_smp_", 0), 0u) << entry.path();
    // Without the NC's file the fetch fails.
    ASSERT_EQ(nc.remove_file("M01:\\LOG\\NCSAMP.CSV"), 0);
    EXPECT_EQ(fetch(2, 10).code, -1);
}

// The measurement fetch: the measurement configuration's positions, and in
// mode 0 the wait for the plug-in's drawing.
class MeasurementFetch : public Fetch {
protected:
    using MesConfigureFn = int (*)(int*, int*, const int*, const int*, int, int, const double*, int, int, int, int);
    using MesFetchFn = int (*)(double**, int*, int*, double*, int);
    int configure_for_measurement(std::vector<int> targets) {
        std::vector<int> systems(targets.size(), 0), axes(targets.size(), 0), flags(targets.size(), 1);
        const double period_ms = 1.0;
        return lib->fn<MesConfigureFn>("SamplingSetSamplingConfigurationForMes")(
            systems.data(), axes.data(), targets.data(), flags.data(), static_cast<int>(targets.size()), 0,
            &period_ms, 0, 0, 0, 0);
    }
    Result fetch_for_measurement(int channels, int capacity, int mode) {
        Result r;
        r.data.assign(static_cast<std::size_t>(channels), std::vector<double>(static_cast<std::size_t>(capacity), -1.0));
        std::vector<double*> buffers;
        for (auto& d : r.data) buffers.push_back(d.data());
        r.channels = channels;
        r.samples = capacity;
        r.code = lib->fn<MesFetchFn>("SamplingGetSampledDataForMes")(buffers.data(), &r.channels, &r.samples,
                                                                     &r.period, mode);
        return r;
    }
};

TEST_F(MeasurementFetch, PositionsOfTheConfigurationInTheAxisUnit) {
    ASSERT_EQ(configure_for_measurement({32, 34}), 0);
    nc_file("4000000,-200\n-6000000,20\n", 2, 2);
    const Result r = fetch_for_measurement(2, 10, 1);
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.samples, 2);
    EXPECT_EQ(r.column(0), (std::vector<double>{0.2, -0.3}));
    EXPECT_EQ(r.column(1), (std::vector<double>{-200 / 2e7, 20 / 2e7}));
    EXPECT_NEAR(r.period, 16.0 / 9000.0, 1e-12);   // 1 ms rounds up to one base period
    pump();
    EXPECT_EQ(posted.count("KVTIF_MSG_ANALYSIS"), 1);
}

// The drive sends a part-system axis's current feedback as the plain signed
// value; only a spindle system's comes in the top 16 bits of its drive word.
TEST_F(MeasurementFetch, CurrentFeedbackOfAPartSystemAxisIsThePlainValue) {
    ASSERT_EQ(configure_for_measurement({0}), 0);
    nc_file("1234\n-56\n", 1, 2);
    const Result r = fetch_for_measurement(1, 10, 1);
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.column(0), (std::vector<double>{1234, -56}));
}

TEST_F(MeasurementFetch, ModeZeroWaitsForTheDrawingAndEndsOnCancel) {
    ASSERT_EQ(configure_for_measurement({32, 34}), 0);
    nc_file("4000000,-200\n", 2, 1);
    ASSERT_EQ(lib->call("RepCanceled"), 0);
    EXPECT_EQ(fetch_for_measurement(2, 10, 0).code, -1);
    int canceled = 1;
    ASSERT_EQ(lib->fn<int (*)(int*)>("GetMesCanceledFlg")(&canceled), 0);
    EXPECT_EQ(canceled, 0);   // the wait took the cancel

    ASSERT_EQ(lib->fn<int (*)(int)>("RepDrawSmpData")(1), 0);
    const Result r = fetch_for_measurement(2, 10, 0);
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.column(0), (std::vector<double>{0.2}));
}

// The copy of the NC's file goes to the temporary folder on the host. When
// that disk is full both fetches fail as any failed copy does (-1) and leave
// the thread's last error at ERROR_DISK_FULL; a fetch that fails for another
// cause afterwards does not tell of a full disk.
TEST_F(MeasurementFetch, AFullTemporaryFolderIsToldAsAFullDisk) {
    const std::filesystem::path disk = std::filesystem::path(scratch()) / "full-disk";
    simtest::SmallFileSystem small(disk);
    if (!small.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs at " << disk << ": " << small.why();
    ASSERT_TRUE(small.fill(disk / "filler"));
    const struct {
        const char* name;
        std::function<int()> run;
    } fetches[] = {{"tuning",
                    [this] {
                        EXPECT_EQ(configure({33, 34}), 0);
                        return fetch(2, 10).code;
                    }},
                   {"measurement", [this] {
                        EXPECT_EQ(configure_for_measurement({32, 34}), 0);
                        return fetch_for_measurement(2, 10, 1).code;
                    }}};
    for (const auto& f : fetches) {
        SCOPED_TRACE(f.name);
        nc_file("4000000,-200\n-6000000,20\n", 2, 2);
        ::setenv("TMPDIR", disk.c_str(), 1);
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(f.run(), -1);
        EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
        // Nothing of the fetch stays on the full disk.
        for (const auto& entry : std::filesystem::directory_iterator(disk))
            EXPECT_EQ(entry.path().filename(), "filler");

        ::setenv("TMPDIR", scratch().c_str(), 1);
        ASSERT_EQ(nc.remove_file("M01:\\LOG\\NCSAMP.CSV"), 0);
        SetLastError(ERROR_DISK_FULL);
        EXPECT_EQ(f.run(), -1);
        EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    }
}

// Round trips through the simulated NC's own sampling: the NC records the
// plant's signals into its file, the library decodes them back. Every
// decoded sample must equal the signal of one servo period, the periods a
// sampling period apart, within the raw value's resolution.
class RoundTrip : public Fetch {
protected:
    using Fetch::Fetch;
    void SetUp() override {
        Fetch::SetUp();
        nc.set_sample_hook([this](long long, const std::vector<sim::ServoSignals>& axes, const sim::ServoSignals&) {
            std::lock_guard lock(m_mutex);
            m_ticks.push_back(axes);
        });
    }
    void TearDown() override {
        nc.set_sample_hook(nullptr);
        Fetch::TearDown();
    }
    // One ordinary run of `seconds` with the test program; the fetch after it.
    Result run(const std::vector<int>& targets, double seconds) {
        EXPECT_EQ(configure(targets), 0);
        EXPECT_EQ(lib->fn<int (*)(double)>("SamplingReadyToStart")(seconds), 0);
        EXPECT_EQ(lib->fn<int (*)(const char*, int)>("NcLoadProgram")(program_file().c_str(), 1), 0);
        int status = 7;
        for (int i = 0; i < 40 && status != 0; ++i) {
            EXPECT_EQ(lib->fn<int (*)(int*)>("SamplingGetStatus")(&status), 0);
            if (status != 0) Sleep(100);
        }
        EXPECT_EQ(status, 0);
        return fetch(static_cast<int>(targets.size()), 4096);
    }
    // An M-sequence run on a dwell program that the operator starts when
    // asked to; `configure` makes the library's calls up to the start.
    template <typename F> void start_msequence(F configure) {
        nc.set_auto_operator(false);
        ASSERT_EQ(nc.put_file("M01:\\PRG\\USER\\1", "(smptime=1)\r\nG04 X3.\r\nM30\r\n%"), 0);
        ASSERT_EQ(nc.select_program(1, "M01:\\PRG\\USER\\1"), 0);
        nc.set_mode(1, sim::kModeMem);
        ASSERT_EQ(lib->call("KvtStartAdjustment"), 0);
        ASSERT_EQ(lib->fn<int (*)(int, int, int)>("MsigSetGain")(0, 0, 300), 0);
        configure();
        pump();
        ASSERT_EQ(posted.count("KVTIF_MSG_WAITCYCLE"), 1);
        nc.press_cycle_start(1);
        int status = 7;
        for (int i = 0; i < 60 && status != 0; ++i) {
            ASSERT_EQ(lib->fn<int (*)(int*)>("SamplingGetStatus")(&status), 0);
            if (status != 0) Sleep(100);
        }
        ASSERT_EQ(status, 0);
    }
    using Axes = std::vector<sim::ServoSignals>;   // plain serial order
    using Signal = double (*)(const Axes&, double scale);
    // The servo period of the first sample, or -1 when no alignment of the
    // recorded periods gives every sample of every channel. A decimated
    // recording (M-sequence currents and speeds) holds in each sample the
    // mean over the sample's servo periods, from the aligned one on.
    long aligned(const Result& r, const std::vector<Signal>& signals, const std::vector<double>& scales,
                 const std::vector<double>& resolutions, bool decimated = false) {
        std::lock_guard lock(m_mutex);
        const long stride = std::lround(r.period / (2.0 / 9000.0));
        const long span = decimated ? stride : 1;
        for (long o = 0; o + stride * (r.samples - 1) + span - 1 < static_cast<long>(m_ticks.size()); ++o) {
            bool all = true;
            for (int k = 0; all && k < r.samples; ++k) {
                for (std::size_t c = 0; all && c < signals.size(); ++c) {
                    double value = 0;
                    for (long j = 0; j < span; ++j)
                        value += signals[c](m_ticks[static_cast<std::size_t>(o + stride * k + j)], scales[c]);
                    all = std::abs(r.data[c][static_cast<std::size_t>(k)] - value / static_cast<double>(span)) <=
                          resolutions[c];
                }
            }
            if (all) return o;
        }
        return -1;
    }

private:
    std::mutex m_mutex;
    std::vector<Axes> m_ticks;
};

TEST_F(RoundTrip, PositionCommandAndDroopInMetres) {
    const Result r = run({33, 34}, 0.2);
    ASSERT_EQ(r.code, 0);
    ASSERT_GT(r.samples, 50);
    const double half = 0.5 / 2e7;          // half a count of the position scale, in metres
    const double metres_per_mm = 1e-3;      // the plant works in millimetres
    EXPECT_GE(aligned(r, {[](const Axes& a, double scale) { return a[0].position_command * scale; },
                          [](const Axes& a, double scale) { return a[0].droop * scale; }},
                      {metres_per_mm, metres_per_mm}, {half, half}),
              0);
    // The program moves the axis by 1 mm within the recording.
    const auto command = r.column(0);
    EXPECT_NEAR(*std::max_element(command.begin(), command.end()) - command.front(), 1e-3, 1e-9);
}

TEST_F(RoundTrip, CurrentAndSpeedFeedbackFromTheirSharedValue) {
    const Result r = run({0, 16}, 0.2);
    ASSERT_EQ(r.code, 0);
    ASSERT_GT(r.samples, 50);
    const double per_raw = feed_per_raw();
    const double metres_per_turn = servo("PIT") / 1000.0 * servo("PC1") / servo("PC2");
    EXPECT_GE(aligned(r, {[](const Axes& a, double) { return a[0].current_feedback; },
                          [](const Axes& a, double turn) { return a[0].speed_feedback / 60.0 * turn; }},
                      {1, metres_per_turn}, {0.5 * kFactor / 65536.0 + 1e-12, 0.5 * per_raw + 1e-12}),
              0);
    const auto speed = r.column(1);
    EXPECT_GT(*std::max_element(speed.begin(), speed.end()), 1e-3);   // the move (m/s) is in the recording
}

TEST_F(RoundTrip, MsequenceSamplesOfSpeedAndCurrentFeedback) {
    start_msequence([this] {
        ASSERT_EQ(lib->fn<int (*)(int, int, int, int)>("MsigAdd")(0, 0, 0, 4096), 0);   // speed and current feedback
    });
    const Result r = fetch(2, 8192);
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.samples, 2048);   // one block of 1024 values, four samples each, two channels
    EXPECT_NEAR(r.period, 2 * 2.0 / 9000.0, 1e-15);
    const double metres_per_turn = servo("PIT") / 1000.0 * servo("PC1") / servo("PC2");
    EXPECT_GE(aligned(r, {[](const Axes& a, double turn) { return a[0].speed_feedback / 60.0 * turn; },
                          [](const Axes& a, double) { return a[0].current_feedback; }},
                      {metres_per_turn, 1}, {0.5 * feed_per_raw() + 1e-12, 0.5 * kFactor / 65536.0 + 1e-12},
                      true),
              0);
    const auto speed = r.column(0);
    EXPECT_GT(*std::max_element(speed.begin(), speed.end()), 0.0);   // the excitation moves the axis
    EXPECT_LT(*std::min_element(speed.begin(), speed.end()), 0.0);
}

TEST_F(RoundTrip, MsequenceOfATandemPairCarriesTheSlavesSamples) {
    start_msequence([this] {
        auto set = lib->fn<int (*)(int, int, int)>("MsigSetNumberOfData");
        auto address = lib->fn<int (*)(int, int, const int*, int, int)>("MsigSetSamplingAddress");
        const int targets[] = {16, 0};
        ASSERT_EQ(set(0, 0, 4096), 0);
        ASSERT_EQ(address(0, 0, targets, 2, 0), 0);
        ASSERT_EQ(address(0, 1, targets, 2, 1), 0);
        ASSERT_EQ(lib->fn<int (*)(int, int, int)>("MsigAddStart")(0, 0, 2), 0);   // slave: plain serial 1, + 1
    });
    const Result r = fetch(4, 8192);
    ASSERT_EQ(r.code, 0);
    ASSERT_EQ(r.channels, 4);
    EXPECT_GT(r.samples, 1000);
    const double metres_per_turn = servo("PIT") / 1000.0 * servo("PC1") / servo("PC2");
    // The slave keeps the simulated NC's default current factor.
    const double speed = 0.5 * feed_per_raw() + 1e-12, current = 0.5 * kFactor / 65536.0 + 1e-12,
                 slave_current = 0.5 * 2048 / 65536.0 + 1e-12;
    EXPECT_GE(aligned(r, {[](const Axes& a, double turn) { return a[0].speed_feedback / 60.0 * turn; },
                          [](const Axes& a, double) { return a[0].current_feedback; },
                          [](const Axes& a, double turn) { return a[1].speed_feedback / 60.0 * turn; },
                          [](const Axes& a, double) { return a[1].current_feedback; }},
                      {metres_per_turn, 1, metres_per_turn, 1}, {speed, current, speed, slave_current}, true),
              0);
    const auto slave = r.column(3);
    EXPECT_GT(std::count_if(slave.begin(), slave.end(), [](double v) { return v != 0; }), 0);
}

// The same with an item-programmed (kind 0) drive on the first axis.
sim::MachineSpec kind0_machine() {
    sim::MachineSpec spec = fetch_machine();
    spec.systems.at(0).axes.at(0).drive_kind = 0;
    return spec;
}

class RoundTripKind0 : public RoundTrip {
protected:
    RoundTripKind0() : RoundTrip(kind0_machine()) {}
};

TEST_F(RoundTripKind0, CurrentAsRawValueAndSpeedFeedbackInItsOwnCode) {
    const Result r = run({0, 16}, 0.2);
    ASSERT_EQ(r.code, 0);
    ASSERT_GT(r.samples, 50);
    const double per_raw = servo("PIT") / 6e6;   // code 5
    const double metres_per_turn = servo("PIT") / 1000.0 * servo("PC1") / servo("PC2");
    EXPECT_GE(aligned(r, {[](const Axes& a, double) { return a[0].current_feedback * 65536.0 / kFactor; },
                          [](const Axes& a, double turn) { return a[0].speed_feedback / 60.0 * turn; }},
                      {1, metres_per_turn}, {0.5 + 1e-9, 0.5 * per_raw + 1e-12}),
              0);
    const auto speed = r.column(1);
    EXPECT_GT(*std::max_element(speed.begin(), speed.end()), 1e-3);   // the move (m/s) is in the recording
}

TEST_F(RoundTripKind0, MsequenceWithSpeedFeedbackDeliversOneSetALine) {
    start_msequence([this] {
        const int targets[] = {16, 0};
        ASSERT_EQ(lib->fn<int (*)(int, int, int)>("MsigSetNumberOfData")(0, 0, 4096), 0);
        ASSERT_EQ(lib->fn<int (*)(int, int, int)>("MsigSetSamplingTimeExponent")(0, 0, 0), 0);
        ASSERT_EQ(lib->fn<int (*)(int, int, const int*, int, int)>("MsigSetSamplingAddress")(0, 0, targets, 2, 0), 0);
        ASSERT_EQ(lib->fn<int (*)(int, int, int)>("MsigAddStart")(0, 0, 0), 0);
    });
    const Result r = fetch(2, 8192);
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.samples, 2048 / 3);   // two blocks of 1024 values, three drive items a line
    EXPECT_NEAR(r.period, 2.0 / 9000.0, 1e-15);
    const double per_raw = servo("PIT") / 6e6;
    const double metres_per_turn = servo("PIT") / 1000.0 * servo("PC1") / servo("PC2");
    EXPECT_GE(aligned(r, {[](const Axes& a, double turn) { return a[0].speed_feedback / 60.0 * turn; },
                          [](const Axes& a, double) { return a[0].current_feedback * 65536.0 / kFactor; }},
                      {metres_per_turn, 1}, {0.5 * per_raw + 1e-12, 0.5 + 1e-9}, true),
              0);
}

// Set-up reads the conversion constants of every present axis.
sim::MachineSpec zero_gear_machine() {
    sim::MachineSpec spec = machine();
    spec.systems.at(0).axes.at(1).servo[sim::sv::PC2] = 0;
    return spec;
}

class SetUpConversions : public KvtifOnSimulatedNc {
protected:
    SetUpConversions() : KvtifOnSimulatedNc(zero_gear_machine()) {}
};

TEST_F(SetUpConversions, FailWithTheirStepCodeOnAZeroGearRatio) {
    load();
    EXPECT_EQ(lib->call("KvtNcIfInit"), 0x100007);
    EXPECT_NE(trace().find("ERROR_CHECK"), std::string::npos);
}

}  // namespace
