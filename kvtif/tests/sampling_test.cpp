// The sampling configuration, arming, status poll, commands and sampling
// timer of the library on the simulated NC, and the sampling item table.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "kvtif/sampling_items.h"
#include "kvtif/state.h"
#include "kvtif/tests/kvtif_fixture.h"
#include "sim/zpk_server.h"

namespace {

using namespace kvtif_testing;

// ---------------------------------------------------------------- item table

class SamplingItems : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test, so the table member is new as well; clearing it
    // states the starting point that the index and count checks rely on.
    void SetUp() override { table.clear(); }
    kvtif::SamplingItemTable table;
};

// select() answers the item's place in selection order. A slot that is selected again answers its
// old place and keeps its first width and conversion: the third call passes kWidth1 and 2, gets 0,
// and slot (3, 8) still reads kWidth8 and 7 with the count at 2.
TEST_F(SamplingItems, KeepsSelectionOrderAndTheFirstCodesOfASlot) {
    EXPECT_EQ(table.select(3, 8, kvtif::kWidth8, 7), 0);
    EXPECT_EQ(table.select(3, 10, kvtif::kWidth4, 7), 1);
    EXPECT_EQ(table.select(3, 8, kvtif::kWidth1, 2), 0);   // selected again: nothing changes
    ASSERT_EQ(table.selected_count(), 2);
    EXPECT_EQ(table.selected(0).signal, 8);
    EXPECT_EQ(table.selected(0).width, kvtif::kWidth8);
    EXPECT_EQ(table.selected(0).conversion, 7);
    EXPECT_EQ(table.selected(1).signal, 10);
    EXPECT_EQ(table.index_of(3, 10), 1);
    EXPECT_EQ(table.index_of(4, 10), -1);
    EXPECT_EQ(table.slot(3, 9).width, kvtif::kWidthNone);
}

// The refusals cover a negative group, a group and a slot one past the end, and a selection
// without a width. None of them takes a place, since the loop that follows still starts at index
// 0.
TEST_F(SamplingItems, RefusesSlotsOutsideTheTableAndBeyondThirtyTwoItems) {
    EXPECT_EQ(table.select(-1, 1, kvtif::kWidth2, 0), -1);
    EXPECT_EQ(table.select(kvtif::kSamplingGroups, 1, kvtif::kWidth2, 0), -1);
    EXPECT_EQ(table.select(0, kvtif::kSamplingSlots, kvtif::kWidth2, 0), -1);
    EXPECT_EQ(table.select(0, 1, kvtif::kWidthNone, 0), -1);
    // Each pass takes another group because a slot selected twice would answer its old index and
    // not fill the table. The group 33 tried afterwards is not among those used, so it counts as a
    // new item and meets the full table.
    for (int i = 0; i < kvtif::kMaxSelectedItems; ++i) ASSERT_EQ(table.select(i, 1, kvtif::kWidth2, 0), i);
    EXPECT_EQ(table.select(33, 1, kvtif::kWidth2, 0), -1);
    EXPECT_EQ(table.selected_count(), kvtif::kMaxSelectedItems);
}

// A channel refers to items by their selection index. With two items, 0 and 1 are valid, and index
// 2 is refused as either operand. A refused channel adds nothing to the count. The operands keep
// the order given, which matters for a difference: a is 1 and b is 0.
TEST_F(SamplingItems, ChannelsNameSelectedItemsOnly) {
    table.select(0, 1, kvtif::kWidth2, 0);
    table.select(0, 2, kvtif::kWidth2, 0);
    EXPECT_TRUE(table.add_channel(kvtif::kChannelDifference, 1, 0));
    EXPECT_TRUE(table.add_channel(kvtif::kChannelSingle, 1));
    EXPECT_FALSE(table.add_channel(kvtif::kChannelSum, 0, 2));
    EXPECT_FALSE(table.add_channel(kvtif::kChannelSingle, 2));
    ASSERT_EQ(table.channel_count(), 2);
    EXPECT_EQ(table.channel(0).combination, kvtif::kChannelDifference);
    EXPECT_EQ(table.channel(0).a, 1);
    EXPECT_EQ(table.channel(0).b, 0);
}

// A requested clear is carried out by the next select(), before the new item goes in. That is why
// (5, 10) gets index 0 here; without the clear it would follow (5, 8) and get 1. clear() itself
// acts at once.
TEST_F(SamplingItems, ClearEmptiesBothListsAndARequestWaitsForTheNextSelection) {
    table.select(5, 8, kvtif::kWidth8, 7);
    table.add_channel(kvtif::kChannelSingle, 0);
    kvtif::SamplingItemTable::request_clear();
    // The run's data stay readable until a new selection begins.
    EXPECT_EQ(table.selected_count(), 1);
    EXPECT_EQ(table.channel_count(), 1);
    EXPECT_EQ(table.select(5, 10, kvtif::kWidth8, 7), 0);
    EXPECT_EQ(table.channel_count(), 0);
    // A cleared slot loses its width but still answers its own group and signal, so a test for an
    // unselected slot has to look at the width.
    EXPECT_EQ(table.slot(5, 8).width, kvtif::kWidthNone);
    EXPECT_EQ(table.slot(5, 8).group, 5);
    EXPECT_EQ(table.slot(5, 8).signal, 8);
    table.clear();
    EXPECT_EQ(table.selected_count(), 0);
    EXPECT_EQ(table.slot(5, 10).width, kvtif::kWidthNone);
}

// ---------------------------------------------------------- on the simulated NC

// Type-0 classes of the sampling items.
constexpr int kSmp = 74;
// These are minor numbers under kSmp. kSelection, kPerSignal and kSpindleWords are the first of a
// run of words, one per place in the signal list: the selection word of the second signal is 41 +
// 1 = 42.
constexpr int kCommand = 1, kMultiplier = 2, kPerLine = 3, kSelection = 41, kBlocks = 51, kCounter = 53,
              kItem22 = 54, kItem23 = 60, kPerSignal = 62, kNcState = 70, kDuration = 71, kSetUpWord = 77,
              kSpindleWords = 20, kHeld = 74, kSelectedAxis = 76, kWraps = 80;
// kAxisMajor is a major number, while kTransfer and kModeWord are minor numbers under it. That
// kAxisMajor and kModeWord are both 200 does not make them interchangeable.
constexpr int kAxisMajor = 200, kTransfer = 199, kModeWord = 200;
// None of the values these tests expect to be written equals this one, so an item that still reads
// it was not written since it was marked.
constexpr long long kUntouched = 0x5A5A;

using ConfigFn = int (*)(int*, int*, const int*, const int*, int, const double*, int);
using AddressFn = int (*)(int*, int*, const int*, const int*, int, double);
using MesFn = int (*)(int*, int*, const int*, const int*, int, int, const double*, int, int, int, int);
using StatusFn = int (*)(int*);
using TimerFn = int (*)(int*, int*, int);

class Sampling : public KvtifOnSimulatedNc {
protected:
    // The machine can be replaced by a derived fixture, as SamplingPeriods does to change the base
    // period.
    explicit Sampling(sim::MachineSpec spec = machine()) : KvtifOnSimulatedNc(spec) {}

    void SetUp() override {
        KvtifOnSimulatedNc::SetUp();
        load();
        ASSERT_EQ(init_and_target(), 0);
        // Marked last, so that anything loading and initialization may write to these items is
        // covered by the marker and the test sees what its own calls write.
        mark_items();
    }
    void TearDown() override {
        // The end of the library's trace tells which step refused.
        if (HasFailure()) {
            // Limited to the last 4000 bytes: a trace of 10,000 bytes is printed from byte 6000
            // on.
            const std::string t = trace();
            std::printf("--- trace ---\n%s\n", t.substr(t.size() > 4000 ? t.size() - 4000 : 0).c_str());
        }
        KvtifOnSimulatedNc::TearDown();
    }
    // A time series of one signal (32) of $1's first axis at period_ms, with
    // the counter value and mode the measurement passes.
    int configure_one_signal_series(double period_ms, int counter_value, int mode) {
        int systems[] = {0};
        int axes[] = {0};
        const int targets[] = {32};
        const int flags[] = {1};
        // After the flags come the count of 1, a 0, the period, 0 blocks, the counter value,
        // serial axis 0 and the mode, the same order that configure_mes() uses. With mode 1 the 0
        // for the blocks gives a recording of a single block.
        return lib->fn<MesFn>("SamplingSetSamplingConfigurationForMes")(systems, axes, targets, flags, 1, 0,
                                                                         &period_ms, 0, counter_value, 0, mode);
    }
    // Sentinels in the words a configuration may write, so that an unwritten
    // word can be told from one written 0.
    void mark_items() {
        // Tests call this again between two configurations. Otherwise a word left by the first
        // could pass for one written by the second.
        for (int minor : {kMultiplier, kPerLine, kBlocks, kCounter, kItem22, kItem23, kSetUpWord, kDuration})
            set_nc_item(0, kSmp, minor, kUntouched);
        // Eight words of each run are marked: 41 to 48, 62 to 69 and 20 to 27. The per-signal run
        // ends just below kNcState at 70, so the NC's state is not overwritten.
        for (int i = 0; i < 8; ++i) {
            set_nc_item(0, kSmp, kSelection + i, kUntouched);
            set_nc_item(0, kSmp, kPerSignal + i, kUntouched);
            set_nc_item(0, kSmp, kSpindleWords + i, kUntouched);
        }
        // The NC counts part systems and axes from 1, the library's calls from 0. Axis 3 here is
        // the one a test configures as 2.
        for (int axis = 1; axis <= 3; ++axis) {
            set_axis_item(1, axis, kTransfer, kUntouched);
            set_axis_item(1, axis, kModeWord, kUntouched);
        }
    }
    long long smp(int minor) { return nc_item(0, kSmp, minor); }
    // Takes the NC's numbers, which start at 1. The 3 passed to the NC is the data type of a
    // 32-bit value.
    long long axis_item(int system, int axis, int minor) {
        sim::Datum d;
        EXPECT_EQ(nc.get_data(system, axis, kAxisMajor, minor, 3, d), 0);
        return d.number;
    }
    void set_axis_item(int system, int axis, int minor, long long value) {
        ASSERT_EQ(nc.set_data(system, axis, kAxisMajor, minor, 3, sim::Datum::of(value)), 0);
    }
    // The three lists need the same length, because the count handed to the library is taken from
    // the targets alone. Empty flags stand for a flag of 1 on every signal. The library's return
    // code is passed on unchecked, so that refusals can be tested too.
    int configure(std::vector<int> systems, std::vector<int> axes, std::vector<int> targets, double seconds = 1.0,
                  std::vector<int> flags = {}) {
        if (flags.empty()) flags.assign(targets.size(), 1);
        return lib->fn<ConfigFn>("SamplingSetSamplingConfiguration")(
            systems.data(), axes.data(), targets.data(), flags.data(), static_cast<int>(targets.size()), &seconds, 0);
    }
    // All signals on axes of part system 0.
    int configure_axes(std::vector<int> axes, std::vector<int> targets, double seconds = 1.0) {
        std::vector<int> systems(targets.size(), 0);
        return configure(std::move(systems), std::move(axes), std::move(targets), seconds);
    }
    // Two answers come back. The return value tells whether the poll worked (0, or for instance -3
    // on the timeout and -4 on an emergency stop), and status tells how the run stands: 1 while
    // armed or sampling, 0 when finished, -1 after a cancel.
    int poll(int& status) { return lib->fn<StatusFn>("SamplingGetStatus")(&status); }
    int ready(double seconds) { return lib->fn<int (*)(double)>("SamplingReadyToStart")(seconds); }
    // The operator runs a manual-data-input program that moves X for about `seconds`.
    void start_program(double seconds) {
        // At a feed of 100 a minute the distance is seconds x 100 / 60, cut to a whole number, so
        // the run may be a little shorter than asked: 5 s gives 8.33, cut to X8, which takes 4.8
        // s, while 30 s gives X50 and exactly 30 s. Anything below 0.6 s gives X0.
        const std::string body = "G91G01X" + std::to_string(static_cast<int>(seconds * 100.0 / 60.0)) +
                                 ".F100.\r\nM30\r\n%";
        // The program is stored before it is selected, and the mode is set before the start is
        // pressed, so that the press finds both in place.
        ASSERT_EQ(nc.put_file("M01:\\PRG\\MDI\\MDI.PRG", body), 0);
        ASSERT_EQ(nc.select_program(1, "MDI.prg"), 0);
        nc.set_mode(1, sim::kModeMdi);
        nc.press_cycle_start(1);
        Sleep(100);
    }
    int count_in_trace(const std::string& text) {
        const std::string t = trace();
        int n = 0;
        // Goes on one byte after each hit, so a text that occurs several times in the trace is
        // counted each time.
        for (auto at = t.find(text); at != std::string::npos; at = t.find(text, at + 1)) ++n;
        return n;
    }
};

// One configuration and the words it leaves on the NC.
struct PatternCase {
    const char* name;
    std::vector<int> axes;
    std::vector<int> targets;
    // This can be smaller than the number of signals, since a current and speed pair may share one
    // value.
    long long per_line;
    // An entry of kUntouched demands that the word was not written. Words past the end of this
    // list are not checked.
    std::vector<long long> selection;          // item 18 + i
    // An axis missing here must still hold the marker in its mode word, so a write to the wrong
    // axis fails the test.
    std::map<int, long long> mode_words;       // item 81 by axis (1-based)
    std::vector<int> transferred;              // axes whose item 80 reads 1
    // gtest finds this by its argument type and prints the name in place of the raw bytes of the
    // structure.
    friend void PrintTo(const PatternCase& c, std::ostream* os) { *os << c.name; }
};

class SamplingPatterns : public Sampling, public ::testing::WithParamInterface<PatternCase> {};

TEST_P(SamplingPatterns, WriteTheSelectionAndModeWordsOfTheirSignals) {
    const PatternCase& c = GetParam();
    ASSERT_EQ(configure_axes(c.axes, c.targets), 0);
    EXPECT_EQ(smp(kSetUpWord), 0);
    EXPECT_EQ(smp(kPerLine), c.per_line);
    EXPECT_EQ(smp(kMultiplier), 1);
    // The block word holds the last block's number, counted from 0: 1279 stands for 1280 blocks of
    // 1024 values, which is 0x140000 values in all.
    EXPECT_EQ(smp(kBlocks), 1279);
    for (std::size_t i = 0; i < c.selection.size(); ++i)
        EXPECT_EQ(smp(kSelection + static_cast<int>(i)), c.selection[i]) << "selection word " << i;
    // All three axes are looked at, including those the case does not name, because an axis that
    // was not configured has to stay as marked.
    for (int axis = 1; axis <= 3; ++axis) {
        const auto m = c.mode_words.find(axis);
        EXPECT_EQ(axis_item(1, axis, kModeWord), m == c.mode_words.end() ? kUntouched : m->second) << axis;
        const bool moved = std::find(c.transferred.begin(), c.transferred.end(), axis) != c.transferred.end();
        EXPECT_EQ(axis_item(1, axis, kTransfer), moved ? 1 : kUntouched) << axis;
    }
}

// The low digits of a selection word are the axis counted from 1, so 0x1010003 belongs to axis
// index 2. A mode word is expected just for the axes that have a word starting 0x400; axis 2 of
// ThreeSignals is transferred without one. The shared pair counts differently by case: alone it
// makes 1 value per line, while SixSignals still counts 6 although two of its words stay
// unwritten.
INSTANTIATE_TEST_SUITE_P(
    Patterns, SamplingPatterns,
    ::testing::Values(
        PatternCase{"CurrentFeedback", {0}, {0}, 1, {0x4000001}, {{1, 0x1501}}, {1}},
        // The pair shares one value: only the first sets up the axis.
        PatternCase{"CurrentAndSpeedFeedback", {1, 1}, {0, 16}, 1, {0x4000002, kUntouched}, {{2, 0x1501}}, {2}},
        PatternCase{"CurrentCommandAndDroop", {0, 0}, {1, 34}, 2, {0x4000001, 0x1010001}, {{1, 0x1501}}, {1}},
        PatternCase{"PositionCommandAndDroop", {2, 2}, {33, 34}, 2, {0x4000003, 0x1010003}, {{3, 0x1504}}, {3}},
        PatternCase{"ThreeSignals", {0, 1, 1}, {1, 80, 34}, 3, {0x4000001, 0x1040002, 0x1010002}, {{1, 0x1501}},
                    {1, 2}},
        PatternCase{"FourSignals", {0, 0, 0, 0}, {80, 81, 34, 17}, 4, {0x1040001, 0x1030001, 0x1010001, 0x4000001},
                    {{1, 0x1503}}, {1}},
        // Two axes, each with a current and speed pair and its position feedback.
        PatternCase{"SixSignals",
                    {0, 0, 0, 1, 1, 1},
                    {1, 16, 32, 1, 16, 32},
                    6,
                    {0x4000001, kUntouched, 0x1000001, 0x4000002, kUntouched, 0x1000002},
                    {{1, 0x1501}, {2, 0x1501}},
                    {1, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

// The NC's base period decides the multiplier of a duration (ordinary
// configuration) or of a period (measurement configuration).
struct PeriodCase {
    int base_code;
    // A negative number means that the ordinary configuration must refuse this base period. The
    // measurement configuration still accepts it, so the next field applies to every case.
    int long_run_multiplier;     // 10,000 s, or the refusal of the base period
    // With code 7 a tick is 16/9 ms: 5 / 1.78 = 2.8, rounded up to 3. The 6 and 2 of codes 6 and 8
    // fit a tick of half and of twice that length, 5.6 and 1.4 rounded up.
    int measurement_multiplier;  // 5 ms
    friend void PrintTo(const PeriodCase& c, std::ostream* os) { *os << "base code " << c.base_code; }
};

class SamplingPeriods : public Sampling, public ::testing::WithParamInterface<PeriodCase> {
protected:
    // Static because it runs while the base class is still being built, when there is no finished
    // object to call it on.
    static sim::MachineSpec with_base(int code) {
        sim::MachineSpec spec = machine();
        spec.base_period_code = code;
        return spec;
    }
    // GetParam() is static and gtest sets the parameter before it creates the fixture, so the
    // value can be used this early.
    SamplingPeriods() : Sampling(with_base(GetParam().base_code)) {}
};

TEST_P(SamplingPeriods, SetTheMultiplierOfTheBasePeriod) {
    const PeriodCase& c = GetParam();
    // 10,000 s over 0x140000 values is 4.3 ticks of 16/9 ms a value.
    const int r = configure_axes({0}, {0}, 10000.0);
    // The refusal comes before the multiplier is written, which the marker shows.
    if (c.long_run_multiplier < 0) {
        EXPECT_EQ(r, -1);
        EXPECT_EQ(smp(kMultiplier), kUntouched);
    } else {
        EXPECT_EQ(r, 0);
        EXPECT_EQ(smp(kMultiplier), c.long_run_multiplier);
        // 1e7 s over 0x140000 values is about 7.6 s a value, thousands of ticks, so the multiplier
        // stops at its upper limit of 255.
        ASSERT_EQ(configure_axes({0}, {0}, 1e7), 0);
        EXPECT_EQ(smp(kMultiplier), 255);
    }
    ASSERT_EQ(configure_one_signal_series(5.0, 0, 0), 0);
    EXPECT_EQ(smp(kMultiplier), c.measurement_multiplier);
}

INSTANTIATE_TEST_SUITE_P(BaseCodes, SamplingPeriods,
                         ::testing::Values(PeriodCase{6, 10, 6}, PeriodCase{7, 5, 3}, PeriodCase{8, -1, 2}),
                         [](const auto& info) { return "Code" + std::to_string(info.param.base_code); });

// How far a refused configuration got can be told from which words still hold the marker. The code
// differs as well: -1 for an axis or part system that does not exist, 0x200001 for a set of
// signals without a pattern, 0x200003 for a signal its pattern does not take.
TEST_F(Sampling, RefusedConfigurationsStopAtTheirStep) {
    // Five or seven signals: refused once the set-up word is written.
    EXPECT_EQ(configure_axes({0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}), 0x200001);
    EXPECT_EQ(smp(kSetUpWord), 0);
    EXPECT_EQ(axis_item(1, 1, kTransfer), kUntouched);
    // Marked again because the first refusal already left 0 here; otherwise the write of the
    // second call could not be seen.
    set_nc_item(0, kSmp, kSetUpWord, kUntouched);
    EXPECT_EQ(configure_axes({0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0}), 0x200001);
    EXPECT_EQ(smp(kSetUpWord), 0);

    // A pair with no pattern fails after the first signal's set-up items.
    mark_items();
    // The transfer word and the first per-signal word are written while the selection is not, so a
    // caller that gets this code finds the NC partly set up.
    EXPECT_EQ(configure_axes({0, 1}, {0, 32}), 0x200001);
    EXPECT_EQ(axis_item(1, 1, kTransfer), 1);
    EXPECT_EQ(smp(kPerSignal), 0);
    EXPECT_EQ(smp(kSelection), kUntouched);

    // One signal that its pattern does not take.
    mark_items();
    EXPECT_EQ(configure_axes({0}, {1}), 0x200003);
    EXPECT_EQ(smp(kPerSignal), 0);
    EXPECT_EQ(smp(kSelection), kUntouched);

    // A first axis that does not exist: nothing is written.
    mark_items();
    EXPECT_EQ(configure_axes({3}, {0}), -1);
    EXPECT_EQ(configure({7}, {0}, {0}), -1);
    EXPECT_EQ(smp(kSetUpWord), kUntouched);
}

// A signal with flag 0 is skipped but keeps its place in the list. The second signal therefore
// still writes selection word 1, and word 0 stays as marked, as does the transfer word of the
// skipped signal's axis.
TEST_F(Sampling, SignalsWithoutTheirFlagAreLeftOut) {
    ASSERT_EQ(configure({0, 0}, {0, 1}, {1, 34}, 1.0, {0, 1}), 0);
    EXPECT_EQ(smp(kSelection), kUntouched);
    EXPECT_EQ(smp(kSelection + 1), 0x1010002);
    EXPECT_EQ(axis_item(1, 1, kTransfer), kUntouched);
    EXPECT_EQ(axis_item(1, 2, kTransfer), 1);
}

TEST_F(Sampling, OlderSignalCodesAreTranslated) {
    auto address = lib->fn<AddressFn>("SamplingSetSamplingAddress");
    int systems[] = {0, 0};
    int axes[] = {0, 0};
    int flags[] = {1, 1};
    int current_feedback[] = {1};
    // Older code 1 has to leave the same words as signal 0 does in the CurrentFeedback pattern:
    // 0x4000001 and mode word 0x1501. The trace shows the 1 as the caller passed it, not the
    // translated signal.
    ASSERT_EQ(address(systems, axes, current_feedback, flags, 1, 1.0), 0);
    EXPECT_EQ(smp(kSelection), 0x4000001);
    EXPECT_EQ(axis_item(1, 1, kModeWord), 0x1501);
    EXPECT_NE(trace().find("SamplingSetSamplingAddress(系統:0, 軸:0, 対象:1, フラグ:1, 数:1, 時間:1.000000)"),
              std::string::npos);

    mark_items();
    // A single unknown code refuses the whole call. The set-up word stays as marked, so the codes
    // are checked before anything is written.
    for (int unknown : {2, 9, -1}) {
        int codes[] = {8, unknown};
        EXPECT_EQ(address(systems, axes, codes, flags, 2, 1.0), -1) << unknown;
    }
    EXPECT_EQ(smp(kSetUpWord), kUntouched);
}

TEST_F(Sampling, ReadyToStartWritesTheDurationInTicksAndTheStartCommand) {
    auto ready = lib->fn<int (*)(double)>("SamplingReadyToStart");
    // Nothing is configured yet: nothing is armed.
    EXPECT_EQ(ready(1.0), 0);
    EXPECT_EQ(smp(kDuration), kUntouched);

    ASSERT_EQ(configure_axes({0}, {0}), 0);
    struct Case {
        double seconds;
        long long ticks;
    };
    // A tick is 16/9 ms, so 2.0 s is 2000 x 9 / 16 = 1125 ticks. A part of a tick is rounded up
    // (0.1 ms gives 1), a negative duration becomes 0, and one too long for 32 bits is held at
    // 0x7FFFFFFF.
    for (const Case& c : {Case{0.0, 0}, Case{0.0001, 1}, Case{2.0, 1125}, Case{-3.0, 0}, Case{1e12, 0x7FFFFFFF}}) {
        // Reset in each pass, so that the 1 read below comes from this call and not from the one
        // before.
        set_nc_item(0, kSmp, kCommand, 0);
        EXPECT_EQ(ready(c.seconds), 0);
        EXPECT_EQ(smp(kDuration), c.ticks) << c.seconds;
        EXPECT_EQ(smp(kCommand), 1);
    }
    EXPECT_NE(trace().find("Waiting for cycle started "), std::string::npos);
}

TEST_F(Sampling, StatusFollowsTheNcFromArmedThroughSamplingToFinished) {
    ASSERT_EQ(configure_axes({0}, {0}), 0);
    ASSERT_EQ(ready(2.5), 0);
    // 7 is none of the statuses the library gives, so a poll that left the output alone would be
    // noticed.
    int status = 7;
    EXPECT_EQ(lib->fn<StatusFn>("SamplingGetStatus")(nullptr), 1);

    // Armed while the part system is not ready: told once per stretch.
    nc.set_mode(1, sim::kModeJog);
    // Two polls in the wrong mode may post one message between them. Going to memory mode and
    // polling there ends the stretch, so the next poll in jog mode posts the second one.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(poll(status), 0);
        EXPECT_EQ(status, 1);
    }
    // Posted messages are counted once pump() has run, so it has to come before each look at
    // posted.
    pump();
    EXPECT_EQ(posted.count("KVTIF_MSG_WRONGMODE"), 1);
    ASSERT_FALSE(posted.wparams.empty());
    EXPECT_EQ(posted.wparams.back(), 1u);
    nc.set_mode(1, sim::kModeMem);
    EXPECT_EQ(poll(status), 0);
    nc.set_mode(1, sim::kModeJog);
    EXPECT_EQ(poll(status), 0);
    pump();
    EXPECT_EQ(posted.count("KVTIF_MSG_WRONGMODE"), 2);

    // Sampling: every poll posts, the start is traced once; then finished.
    start_program(5.0);
    std::vector<int> seen;
    // At most 20 polls half a second apart, so a run that does not finish ends the loop after
    // about 10 s and fails the check below instead of hanging.
    for (int i = 0; i < 20 && (seen.empty() || seen.back() != 0); ++i) {
        ASSERT_EQ(poll(status), 0);
        seen.push_back(status);
        Sleep(500);
    }
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 0);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), -1), 0);
    pump();
    // 2.5 s of sampling polled every 0.5 s gives about five polls that post; four leaves room for
    // where the first one falls.
    EXPECT_GE(posted.count("KVTIF_MSG_SAMPLING"), 4);
    // The text has to match the library's trace letter for letter, its spelling included.
    EXPECT_EQ(count_in_trace("Cycle start bottun pressed"), 1);
    EXPECT_GT(nc_item(0, kSmp, kHeld), 0);
    EXPECT_TRUE(nc.get_file("M01:\\LOG\\NCSAMP.CSV").has_value());
}

TEST_F(Sampling, StatusTimesOutTenSecondsAfterSamplingBegan) {
    ASSERT_EQ(configure_axes({0}, {0}), 0);
    // The 60 s duration and the 30 s program both outlast the 10 s limit, so neither can finish
    // the run before the timeout does.
    ASSERT_EQ(ready(60.0), 0);
    start_program(30.0);
    int status = 7;
    int polls_sampling = 0;
    int result = 0;
    for (int i = 0; i < 40 && result == 0; ++i) {
        result = poll(status);
        // The NC's own state is checked as well, because status 1 is also given while the run is
        // merely armed. 4 is what the item reads during sampling.
        if (result == 0 && status == 1 && nc_item(0, kSmp, kNcState) == 4) ++polls_sampling;
        Sleep(500);
    }
    EXPECT_EQ(result, -3);
    // The poll at 10 s after the first one that saw sampling.
    EXPECT_GE(polls_sampling, 20);
    EXPECT_LE(polls_sampling, 22);
    EXPECT_NE(trace().find("Msig Sapmling Timeout"), std::string::npos);
    EXPECT_EQ(lib->call("SamplingStop"), 0);
}

TEST_F(Sampling, AnAbandonedRunsTimerDoesNotTimeOutTheNextRun) {
    ASSERT_EQ(configure_axes({0}, {0}), 0);
    ASSERT_EQ(ready(60.0), 0);
    start_program(3.0);
    int status = 7;
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(poll(status), 0);
        Sleep(500);
    }
    // The plug-in gives up without waiting for the end; the timer runs out meanwhile.
    ASSERT_EQ(lib->call("SamplingStop"), 0);
    // Longer than the 10 s limit, which began with the first run's sampling, so that timer has run
    // out before the next configuration starts. If its expiry still counted, a poll below would
    // return -3.
    Sleep(12000);

    ASSERT_EQ(configure_axes({0}, {0}), 0);
    ASSERT_EQ(ready(60.0), 0);
    start_program(30.0);
    // Six polls take 3 s, well inside the second run's own limit, so a timeout seen here could not
    // be its own.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(poll(status), 0) << i;
        Sleep(500);
    }
    EXPECT_EQ(count_in_trace("Cycle start bottun pressed"), 2);
    EXPECT_EQ(lib->call("SamplingStop"), 0);
}

TEST_F(Sampling, StatusReportsCancelAndEmergencyStop) {
    ASSERT_EQ(configure_axes({0}, {0}), 0);
    ASSERT_EQ(ready(60.0), 0);
    int status = 7;
    lib->call("RepCanceled");
    // A cancel comes through the status, with a return value of 0, and is reported once. The
    // emergency stop further down comes as the return value -4 instead.
    EXPECT_EQ(poll(status), 0);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(poll(status), 0);   // the cancel was taken
    EXPECT_EQ(status, 1);

    start_program(30.0);
    Sleep(500);
    EXPECT_EQ(poll(status), 0);
    nc.set_emergency_stop(true);
    EXPECT_EQ(poll(status), -4);
    nc.set_emergency_stop(false);
}

TEST_F(Sampling, OrdinaryRunFromConfigurationToStop) {
    ASSERT_EQ(configure_axes({0}, {0}), 0);
    ASSERT_EQ(ready(0.5), 0);
    ASSERT_EQ(lib->fn<int (*)(const char*, int)>("NcLoadProgram")(program_file().c_str(), 1), 0);
    int status = 7;
    for (int i = 0; i < 10 && status != 0; ++i) {
        ASSERT_EQ(poll(status), 0);
        Sleep(500);
    }
    EXPECT_EQ(status, 0);
    // This test does not call SamplingStop, so the end command 9 and the released axis have to
    // come from the run and its polls.
    EXPECT_EQ(smp(kCommand), 9);
    EXPECT_EQ(axis_item(1, 1, kTransfer), 0);
    EXPECT_GT(nc_item(0, kSmp, kHeld), 0);
}

TEST_F(Sampling, StopReleasesEveryAxisAndCommandsEndTheRecording) {
    ASSERT_EQ(configure_axes({0, 2}, {1, 34}), 0);
    ASSERT_EQ(lib->call("SamplingStop"), 0);
    EXPECT_EQ(smp(kCommand), 9);
    // The second axis had no signal and still held the marker, so its 0 shows that the stop
    // releases axes the configuration did not use.
    for (int axis = 1; axis <= 3; ++axis) EXPECT_EQ(axis_item(1, axis, kTransfer), 0) << axis;
    int released = 0;
    EXPECT_EQ(lib->fn<int (*)(int*)>("GetReleaseTranFlg")(&released), 0);
    EXPECT_EQ(released, 1);

    EXPECT_EQ(lib->call("SamplingManualStart"), 0);
    EXPECT_EQ(smp(kCommand), 1);
    EXPECT_EQ(lib->call("SamplingManualEnd"), 0);
    EXPECT_EQ(smp(kCommand), 9);
    EXPECT_EQ(lib->call("InitSamplingTrigger"), 0);
    EXPECT_EQ(smp(kCommand), 0);
}

// The counter ends at the value it had before, so reading it proves nothing about the writes
// between. They are looked up in the trace: 5 is written as 0 and then 5, while 0 needs another
// value first and is written as 2 and then 0.
TEST_F(Sampling, CounterResetWritesTheOtherValueThenTheOldOne) {
    struct Case {
        long long before;
        const char* first;
        const char* second;
    };
    for (const Case& c : {Case{5, "値:0(", "値:5("}, Case{0, "値:2(", "値:0("}}) {
        set_nc_item(0, kSmp, kCounter, c.before);
        // The old log is removed so that the second pass cannot find the writes of the first.
        std::filesystem::remove_all(data_dir() + "/log");
        EXPECT_EQ(lib->call("ResetSmpCounter"), 0);
        EXPECT_EQ(smp(kCounter), c.before);
        const std::string t = trace();
        const std::string write = "kezSetData(0, 系統:0, 軸:0, 大区分:74, 小区分:53, ";
        const auto first = t.find(write + c.first);
        // The search begins behind the first write, which proves the order. The opening bracket in
        // the text ends the number, so 5 does not match the start of a longer one.
        const auto second = t.find(write + c.second, first == std::string::npos ? 0 : first + 1);
        EXPECT_NE(first, std::string::npos) << c.before;
        EXPECT_NE(second, std::string::npos) << c.before;
    }
}

TEST_F(Sampling, SamplingTimerFromTheNcCounts) {
    auto timer = lib->fn<TimerFn>("SamplingGetSmpTimer");
    // 1280 blocks of 1024 values, one value a line every 1.78 ms: 2330.2 s.
    ASSERT_EQ(configure_axes({0}, {0}), 0);
    ASSERT_EQ(ready(2.5), 0);
    int elapsed = -1, remaining = -1;
    ASSERT_EQ(timer(&elapsed, &remaining, 0), 0);
    EXPECT_EQ(elapsed, 0);
    // The total of 2330.2 s is rounded up to whole seconds.
    EXPECT_EQ(remaining, 2331);
    start_program(5.0);
    Sleep(4000);
    ASSERT_EQ(timer(&elapsed, &remaining, 0), 0);
    // Sampling stops after 2.5 s, so the elapsed time is 2 whole seconds. The remaining time is
    // the rounded total less these, 2331 - 2 = 2329, and not 2330.2 - 2.5 rounded up, which would
    // be 2328.
    EXPECT_EQ(elapsed, 2);
    EXPECT_EQ(remaining, 2329);

    // Stored for the query, outputs left alone.
    elapsed = remaining = -1;
    // A last argument of 1 keeps the times inside the library, where GetSmplingTimer reads them,
    // and leaves the caller's variables as they were.
    ASSERT_EQ(timer(&elapsed, &remaining, 1), 0);
    EXPECT_EQ(elapsed, -1);
    int stored_elapsed = -1, stored_remaining = -1;
    EXPECT_EQ(lib->fn<int (*)(int*, int*)>("GetSmplingTimer")(&stored_elapsed, &stored_remaining), 0);
    EXPECT_EQ(stored_elapsed, 2);
    EXPECT_EQ(stored_remaining, 2329);

    // With no values in a line, the lines recorded so far cannot be worked out from the number of
    // values, and the call has to fail.
    set_nc_item(0, kSmp, kPerLine, 0);
    EXPECT_EQ(timer(&elapsed, &remaining, 0), -1);
}

TEST_F(Sampling, SamplingTimerCountsTheFullPassesOfARing) {
    // One block of 1024 values recorded as a ring: a pass takes 1.82 s.
    ASSERT_EQ(configure_one_signal_series(1.0, 2, 1), 0);
    ASSERT_EQ(ready(0.0), 0);
    start_program(10.0);
    Sleep(6000);
    int elapsed = -1, remaining = -1;
    ASSERT_EQ(lib->fn<TimerFn>("SamplingGetSmpTimer")(&elapsed, &remaining, 0), 0);
    // After 6 s three passes of 1.82 s are full (5.46 s) and the fourth is about 0.5 s old. Each
    // full pass counts as one whole second, which gives 3, and the remaining time is that of the
    // current pass, 1.82 s rounded up.
    EXPECT_EQ(nc_item(0, kSmp, kWraps), 3);
    EXPECT_EQ(elapsed, 3);   // three whole seconds of passes, the current pass under one
    EXPECT_EQ(remaining, 2);
    EXPECT_EQ(lib->call("SamplingStop"), 0);
}

TEST_F(Sampling, TimeSeriesWaitKeepsTheSamplingTimerCurrent) {
    // One block of 1024 values, one a line every 1.78 ms: 1.82 s in all.
    ASSERT_EQ(configure_one_signal_series(1.0, 0, 1), 0);
    int elapsed = -1, remaining = -1;
    ASSERT_EQ(lib->fn<int (*)(int*, int*)>("GetSmplingTimer")(&elapsed, &remaining), 0);
    // Nothing has been stored for the query yet, so the 2 read after the wait must come from the
    // wait itself.
    EXPECT_EQ(remaining, 0);
    // A manual start: the wait ends 3 s later.
    const int manual = 1;
    ASSERT_EQ(lib->fn<int (*)(const int*)>("SetSmpManualStartFlg")(&manual), 0);
    lib->fn<int (*)(const char*, int, int, int, int, const char*)>("NcLoadProgramForTimeSeries")(
        program_file().c_str(), 1, 0, 0, 0, "");
    ASSERT_EQ(lib->fn<int (*)(int*, int*)>("GetSmplingTimer")(&elapsed, &remaining), 0);
    // Nobody presses cycle start in this test, so no value is recorded: 0 s have elapsed and the
    // whole 1.82 s remain, rounded up to 2.
    EXPECT_EQ(elapsed, 0);
    EXPECT_EQ(remaining, 2);
}

// A series whose start never came holds nothing and leaves the NC no file:
// its fetch delivers no samples, which is no failure of the link.
TEST_F(Sampling, TheFetchOfASeriesThatNeverStartedDeliversNoSamples) {
    ASSERT_EQ(configure_one_signal_series(1.0, 0, 1), 0);
    // A manual series that the operator's start never reaches ends by itself.
    const int manual = 1;
    ASSERT_EQ(lib->fn<int (*)(const int*)>("SetSmpManualStartFlg")(&manual), 0);
    ASSERT_EQ(lib->fn<int (*)(const char*, int, int, int, int, const char*)>("NcLoadProgramForTimeSeries")(
                  program_file().c_str(), 1, 0, 0, 0, ""),
              0);
    ASSERT_EQ(smp(kHeld), 0);
    ASSERT_EQ(lib->fn<int (*)(int)>("RepDrawSmpData")(1), 0);
    // Three arrays offered for the one channel configured.
    std::vector<double> buffer(16, -1.0), spare(16, -1.0);
    // Both spare pointers may share one array because the series has a single channel. The counts
    // are read and written: 3 arrays of 16 values go in, 1 channel and 0 samples come out.
    double* buffers[] = {buffer.data(), spare.data(), spare.data()};
    int channels = 3, samples = static_cast<int>(buffer.size());
    double period = -1.0;
    EXPECT_EQ(lib->fn<int (*)(double**, int*, int*, double*, int)>("SamplingGetSampledDataForMes")(
                  buffers, &channels, &samples, &period, 0),
              0);
    EXPECT_EQ(samples, 0);
    EXPECT_EQ(buffer[0], -1.0) << "nothing written";
    // The counts and the period are those of the series, as for one that recorded.
    EXPECT_EQ(channels, 1);
    // The period is asked for in milliseconds but delivered in seconds, hence 16/9000 for 1.78 ms.
    EXPECT_NEAR(period, 16.0 / 9000.0, 1e-12) << "1 ms rounds up to one base period";
}

TEST_F(Sampling, NonSamplingTargetChoosesThePartSystemTheRunWatches) {
    auto target = lib->fn<int (*)(int*, int*)>("NonSamplingSetTarget");
    // The machine's axes are 0 to 2, so 3 is the first one that does not exist.
    int system = 0, axis = 2, bad_axis = 3, bad_system = 9;
    EXPECT_EQ(target(nullptr, &axis), -1);
    EXPECT_EQ(target(&system, nullptr), -1);
    EXPECT_EQ(target(&system, &axis), 0);
    EXPECT_NE(trace().find("NonSamplingSetSystem(系統:0 軸:2...)"), std::string::npos);
    EXPECT_EQ(target(&system, &bad_axis), -1);
    EXPECT_EQ(target(&bad_system, &axis), -1);
    // The run that follows selects the axis kept by the good call.
    ASSERT_EQ(lib->fn<int (*)(const char*, int)>("NcLoadProgram")(program_file().c_str(), 1), 0);
    // The kept axis 2 is 3 in the NC's count from 1. The refused calls in between did not replace
    // it.
    EXPECT_EQ(smp(kSelectedAxis), 3);
}

// ------------------------------------------------ measurement configuration

class MeasurementSampling : public Sampling {
protected:
    // The helper takes the mode first among its optional values, while the library takes it last.
    // All flags are 1, and the lists need equal lengths because the count comes from the targets.
    int configure_mes(std::vector<int> systems, std::vector<int> axes, std::vector<int> targets, double period_ms,
                      int mode = 0, int blocks = 0, int counter = 0, int serial_axis = 0) {
        std::vector<int> flags(targets.size(), 1);
        return lib->fn<MesFn>("SamplingSetSamplingConfigurationForMes")(
            systems.data(), axes.data(), targets.data(), flags.data(), static_cast<int>(targets.size()), 0,
            &period_ms, blocks, counter, serial_axis, mode);
    }
};

// Signal 32 is given for two axes but makes one value per line. The repeat writes over the first
// selection word, which ends at 0x1000002 for the second axis, and signal 34 moves up to word 1.
// Both axes are still transferred.
TEST_F(MeasurementSampling, RepeatedSignalTakesOnlyItsDriveSelection) {
    ASSERT_EQ(configure_mes({0, 0, 0}, {1, 1, 0}, {32, 32, 34}, 1.0), 0);
    EXPECT_EQ(smp(kPerLine), 2);
    EXPECT_EQ(smp(kSelection), 0x1000002);
    EXPECT_EQ(smp(kSelection + 1), 0x1010001);
    EXPECT_EQ(smp(kSelection + 2), kUntouched);
    EXPECT_EQ(smp(kPerSignal + 2), kUntouched);
    EXPECT_EQ(smp(kSetUpWord), 0);
    EXPECT_EQ(smp(kItem22), 0);
    EXPECT_EQ(axis_item(1, 1, kTransfer), 1);
    EXPECT_EQ(axis_item(1, 2, kTransfer), 1);
}

TEST_F(MeasurementSampling, LeadingPlaceholderIsDropped) {
    // Without the leading 255 the other signals move up one place: 33 takes selection word 0, and
    // 64 takes spindle word 1 instead of 2. The first axis was named by the placeholder alone and
    // stays untouched.
    ASSERT_EQ(configure_mes({0, 0, 0}, {0, 2, 2}, {255, 33, 64}, 5.0, 0, 0, 12), 0);
    EXPECT_EQ(smp(kPerLine), 2);
    EXPECT_EQ(smp(kSelection), 0x4000003);
    EXPECT_EQ(axis_item(1, 3, kModeWord), 5380);
    // Control input 1 of the axis: (serial + 1) x 256 + code.
    EXPECT_EQ(smp(kSpindleWords + 1), 3 * 256 + 64);
    EXPECT_EQ(smp(kMultiplier), 3);   // 5 ms in steps of 1.78 ms
    EXPECT_EQ(smp(kCounter), 12);
    EXPECT_EQ(axis_item(1, 1, kTransfer), kUntouched);
}

TEST_F(MeasurementSampling, ModeDecidesTheSetUpWordsAndTheBlockCount) {
    struct Case {
        int mode;
        int blocks;
        long long written_blocks;
        bool set_up_words;
    };
    // Mode 0 ignores the blocks asked for and is the one that writes the set-up words. Mode 1
    // takes the number given, up to the limit of 1279, so 2000 becomes 1279. Mode 2 ignores it as
    // mode 0 does.
    for (const Case& c : {Case{0, 100, 1279, true}, Case{1, 100, 100, false}, Case{1, 2000, 1279, false},
                          Case{2, 100, 1279, false}}) {
        mark_items();
        ASSERT_EQ(configure_mes({0}, {0}, {34}, 1.0, c.mode, c.blocks), 0) << c.mode;
        EXPECT_EQ(smp(kBlocks), c.written_blocks) << c.mode << " " << c.blocks;
        EXPECT_EQ(smp(kSetUpWord), c.set_up_words ? 0 : kUntouched) << c.mode;
        EXPECT_EQ(smp(kItem22), c.set_up_words ? 0 : kUntouched) << c.mode;
        EXPECT_EQ(smp(kMultiplier), 1);
    }
}

TEST_F(MeasurementSampling, SpindleSignalsNameTheirUnitAndMayNotComeFirst) {
    EXPECT_EQ(configure_mes({2}, {0}, {48}, 1.0), -1);
    EXPECT_EQ(configure_mes({0, 2}, {0, 2}, {32, 48}, 1.0), -1);   // one spindle only
    EXPECT_EQ(smp(kSetUpWord), kUntouched);
    // Behind an ordinary signal the spindle signal is accepted. Its word goes to the place it has
    // in the list, the second, so it is found at kSpindleWords + 1.
    ASSERT_EQ(configure_mes({0, 2}, {0, 0}, {32, 49}, 1.0), 0);
    EXPECT_EQ(smp(kSelection), 0x1000001);
    EXPECT_EQ(smp(kSpindleWords + 1), 0x10001);
}

// The calls have no signals, nine signals, a placeholder with nothing behind it, and an axis that
// does not exist. All are refused before the set-up word is written.
TEST_F(MeasurementSampling, CallsThatDoNotFitThePositionTablesAreRefused) {
    EXPECT_EQ(configure_mes({}, {}, {}, 1.0), -1);
    EXPECT_EQ(configure_mes(std::vector<int>(9, 0), std::vector<int>(9, 0), std::vector<int>(9, 32), 1.0), -1);
    EXPECT_EQ(configure_mes({0}, {0}, {255}, 1.0), -1);
    EXPECT_EQ(configure_mes({0}, {5}, {32}, 1.0), -1);
    EXPECT_EQ(smp(kSetUpWord), kUntouched);
}

}  // namespace

namespace {

// Controller type 1: the same configurations through ZpkLink, with the
// per-signal words of the wide selection.
class TcpSampling : public OnTcpController<> {
protected:
    TcpSampling() : OnTcpController(as_tcp_controller(machine())) {}
    void SetUp() override {
        OnTcpController::SetUp();
        // A fatal failure in the base's SetUp returns from that function alone, so without this
        // check the library would be loaded on a setup that had failed.
        if (HasFatalFailure()) return;
        load();
        ASSERT_EQ(init_and_target(), 0);
    }
    // Unlike Sampling's helpers this one takes the major number too, because on this controller
    // the common items and the axis items lie under other majors.
    long long item(int system, int axis, int major, int minor) {
        sim::Datum d;
        EXPECT_EQ(nc.get_data(system, axis, major, minor, 3, d), 0);
        return d.number;
    }
    void set_item(int system, int axis, int major, int minor, long long value) {
        ASSERT_EQ(nc.set_data(system, axis, major, minor, 3, sim::Datum::of(value)), 0);
    }
};

TEST_F(TcpSampling, ConfigurationsWriteTheControllersClasses) {
    int systems[] = {0, 0};
    int axes[] = {1, 1};
    int flags[] = {1, 1};
    int current_feedback[] = {0};
    const double seconds = 1.0;
    ASSERT_EQ(lib->fn<ConfigFn>("SamplingSetSamplingConfiguration")(systems, axes, current_feedback, flags, 1,
                                                                     &seconds, 0),
              0);
    EXPECT_EQ(item(0, 0, 1, 31141), 0x4000002);
    EXPECT_EQ(item(1, 2, 27, 22200), 0x1501);
    EXPECT_EQ(item(1, 2, 27, 22199), 1);
    EXPECT_EQ(item(0, 0, 1, 31103), 1);

    // Measurement: the wide word of each value is cleared with its per-signal word.
    set_item(0, 0, 1, 31221, kUntouched);
    // This fixture does not mark items in SetUp, so the two wide words get their marker here; the
    // zeros read below then prove that they were written.
    set_item(0, 0, 1, 31222, kUntouched);
    int targets[] = {34, 65};
    const double period_ms = 1.0;
    ASSERT_EQ(lib->fn<MesFn>("SamplingSetSamplingConfigurationForMes")(systems, axes, targets, flags, 2, 0,
                                                                        &period_ms, 0, 0, 0, 0),
              0);
    EXPECT_EQ(item(0, 0, 1, 31221), 0);
    EXPECT_EQ(item(0, 0, 1, 31222), 0);
    // The first configuration left 0x4000002 in this word, so the new value shows that the
    // measurement replaced it.
    EXPECT_EQ(item(0, 0, 1, 31141), 0x1010002);
    // The second signal's word, 31100 + 20 + 1. Axis index 1 counts as 2, which gives 2 x 256 + 65
    // = 577.
    EXPECT_EQ(item(0, 0, 1, 31121), 2 * 256 + 65);
}

}  // namespace
