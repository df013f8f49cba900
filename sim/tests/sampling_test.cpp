/*
 * Drives a simulated NC's signal recording through item writes, then decodes the recorded file and
 * compares it with the plant. Sampling owns the NC, and its hook copies the servo signals into a
 * map keyed by tick. A test configures and arms, keeps the tick that start() returns, advances the
 * clock and matches line n with the plant at that tick plus n times the periods per line. Scale
 * holds the drive and servo data that turn raw values into physical ones. Smaller tests cover
 * drive registers, soft limits and the bit sequence generator.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ncwire/codes.h"
#include "ncwire/nc_item_numbers.h"
#include "sim/item_map.h"
#include "sim/msequence.h"
#include "sim/sampled_file.h"
#include "sim_test_util.h"

// The NC's sampling as KVTIF drives it through the items, checked against the
// plant's own signals. Raw values are turned back into physical ones here with
// the conversions KVTIF applies, written out independently of the NC's encoder.
namespace {

constexpr double kMmPerMetre = 1000;  // the plant works in mm, the sampled file holds metres

using sim::Datum;
using simtest::program;
using simtest::ticks;

constexpr const char* kSampleFile = "M01:\\LOG\\NCSAMP.CSV";

// Splits the text at newlines and commas. An empty text gives no lines, and std::stoll throws on a
// field that is not a number, so a malformed file fails the test. The fields are long long because
// some recorded values pack several signals into 64 bits.
std::vector<std::vector<long long>> parse(const std::string& text) {
    std::vector<std::vector<long long>> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<long long> values;
        std::istringstream fields(line);
        std::string f;
        while (std::getline(fields, f, ',')) values.push_back(std::stoll(f));
        lines.push_back(values);
    }
    return lines;
}

// Takes the low 16 bits as a signed number, so 0xFFC8 becomes -56. Anything above is masked off,
// which lets a caller pick a packed field by shifting alone.
std::int64_t s16(std::int64_t v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v & 0xFFFF)); }
std::int64_t s32(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v & 0xFFFFFFFF)); }
// What a kind-0 drive's value held: bytes 0-3 of the raw value were bits 24-31, 0-7, 8-15, 16-23.
std::uint32_t unrotate(std::int64_t v) {
    // The result is a rotation left by one byte: a reported 0x44332211 becomes 0x33221144. Cutting
    // to 32 unsigned bits first keeps the sign extension of a negative value out of the right
    // shift.
    const auto u = static_cast<std::uint32_t>(v);
    return (u << 8) | (u >> 24);
}

// A machine on controller type 0 and the item writes KVTIF makes.
struct Sampling {
    sim::Nc nc;
    // Axes count from 0 in here, but from 1 in the item helpers below. Tests look ticks up with
    // at(), which throws for a tick the hook never saw instead of inserting an empty entry.
    std::map<long long, std::vector<sim::ServoSignals>> plant;  // by tick

    // The spec is adjusted inside the initialiser because the Nc is built from it. The hook keeps
    // this, so a Sampling has to stay where it was constructed: a copied or moved hook would go on
    // filling the first object's plant.
    explicit Sampling(sim::MachineSpec spec) : nc([&] {
        spec.auto_operator = false;
        return spec;
    }()) {
        nc.set_sample_hook([this](long long tick, const std::vector<sim::ServoSignals>& axes, const sim::ServoSignals&) {
            plant[tick] = axes;
        });
    }
    static sim::MachineSpec machine(int kind_x = 2, int kind_y = 2) {
        auto spec = simtest::machine();
        spec.systems[0].axes[0].drive_kind = kind_x;
        spec.systems[0].axes[1].drive_kind = kind_y;
        // A gear ratio and pitch that the conversions must carry.
        spec.systems[0].axes[0].servo[sim::sv::PC1] = 2;
        spec.systems[0].axes[0].servo[sim::sv::PC2] = 3;
        // One turn therefore moves 8 mm x 2 / 3 = 5.333 mm, so a conversion that drops or inverts
        // the ratio misses clearly.
        spec.systems[0].axes[0].servo[sim::sv::PIT] = 8;
        return spec;
    }
    // NC-wide sampling register at its minor class + offset.
    void put(int item, long long v, int offset = 0) {
        // The offset steps through items with one register per position, such as the signal
        // selection. A failed ASSERT leaves only this helper; the calling test is marked as failed
        // but runs on.
        const auto c = sim::item_class(0, sim::Variant::system, item);
        ASSERT_EQ(nc.set_data(0, 0, c->major, c->minor + offset, c->type, Datum::of(v)), sim::kOk) << item;
    }
    // EXPECT is used because ASSERT returns without a value, which a function with a result cannot
    // do. The time series state is read with system 1, the other sampling items with system 0.
    long long get(int item, int system = 0, int axis = 0) {
        const auto c = sim::item_class(0, sim::Variant::system, item);
        Datum d;
        EXPECT_EQ(nc.get_data(system, axis, c->major, c->minor, 3, d), sim::kOk) << item;
        return d.number;
    }
    void put_axis(int item, long long v, int axis) {
        const auto c = sim::item_class(0, sim::Variant::system, item);
        ASSERT_EQ(nc.set_data(1, axis, c->major, c->minor, 3, Datum::of(v)), sim::kOk) << item;
    }
    long long get_axis(int item, int axis) {
        const auto c = sim::item_class(0, sim::Variant::system, item);
        Datum d;
        EXPECT_EQ(nc.get_data(1, axis, c->major, c->minor, 3, d), sim::kOk) << item;
        return d.number;
    }
    // The drive's register handshake over items 81 to 84.
    long long read_register(int reg, int axis = 1) {
        // The request goes last because it sets the exchange off, and the register number must
        // already stand in the upper half of the register word. The answer repeats that number
        // above the 16-bit value: register 0x2002 holding 7 answers (0x2002 << 16) | 7.
        put_axis(nc_item::kDriveRegisterWord, static_cast<long long>(reg) << 16, axis);
        put_axis(nc_item::kDriveRequestAux, 0, axis);
        put_axis(nc_item::kDriveRequest, 0x201, axis);
        const long long answer = get_axis(nc_item::kDriveAnswer, axis);
        EXPECT_EQ(answer >> 16, reg);
        return answer & 0xFFFF;
    }
    void write_register(int reg, long long value, int axis = 1) {
        // The mask keeps a negative or wider value from spilling into the register number. Wider
        // values need two registers, as the gain in 0x2000 and 0x2001 does.
        put_axis(nc_item::kDriveRegisterWord, (static_cast<long long>(reg) << 16) | (value & 0xFFFF), axis);
        put_axis(nc_item::kDriveRequestAux, 0, axis);
        put_axis(nc_item::kDriveRequest, 0x281, axis);
        EXPECT_EQ(get_axis(nc_item::kDriveAnswer, axis) & 0xFFFF, value & 0xFFFF) << "acknowledged at once";
    }
    // Configuration as KVTIF writes it: positions' selection words, then the mode word.
    void configure(const std::vector<std::uint32_t>& words, long long multiplier, long long blocks) {
        put(nc_item::kSamplingSetUp, 0);
        put(nc_item::kValuesPerLine, static_cast<long long>(words.size()));
        put(nc_item::kSamplingMultiplier, multiplier);
        put(nc_item::kSamplingCounter, 0);
        // The memory holds (blocks + 1) x 1024 values, so 0 gives 1024 and 1279 gives 1310720.
        put(nc_item::kSamplingBlocks, blocks);
        for (std::size_t q = 0; q < words.size(); ++q) {
            // A zero word leaves its position unwritten, yet it counts in the values per line and
            // keeps later words at their own offsets.
            if (words[q]) put(nc_item::kSignalSelection, words[q], static_cast<int>(q));
        }
    }
    void load(const std::string& text) {
        ASSERT_EQ(nc.put_file(simtest::kSlot, text), sim::kOk);
        ASSERT_EQ(nc.select_program(1, "99999999"), sim::kOk);
    }
    // Cycle start now; the recording takes its first sample in the next period.
    long long start() {
        const long long at = nc.now() + 1;
        nc.press_cycle_start(1);
        return at;
    }
    std::vector<std::vector<long long>> file() {
        const auto text = nc.get_file(kSampleFile);
        EXPECT_TRUE(text.has_value());
        // A missing file is reported above and then read as no lines, so the empty optional is
        // never dereferenced.
        return text ? parse(*text) : std::vector<std::vector<long long>>{};
    }
};

// The path is 22.36 mm at 50 mm/s, about 0.45 s, and the dwell lets the axes settle before the
// program ends. X's share is 2683 mm/min, or about 503 turns a minute at 5.333 mm a turn.
const std::string kMove = program({"(smptime=1)", "G91G94G64G49G40", "G01X20.Y-10.F3000.", "G04X0.3", "M30"});

// Conversion data of axis X of the machine above, as KVTIF reads it.
struct Scale {
    // Currents are raw x factor / 65536. In the kind-2 drive word, raw / vfb / tv / vdm is a speed
    // in turns per second. tv is in seconds, pit in mm and s in counts per metre.
    double factor, vfb, tv, vdm, pit, pc1, pc2, s;
};
Scale scale_of(Sampling& t, int axis) {
    Scale c{};
    c.factor = static_cast<double>(t.get_axis(nc_item::kCurrentFactor, axis));
    c.vfb = static_cast<double>(t.read_register(0x1009, axis));
    // The register holds 256 times the periods per millisecond: a value of 1152 would mean 4.5 per
    // ms, a base of 0.222 ms. The next line multiplies the base by a power of two and converts it
    // to seconds.
    const double base_ms = 1.0 / (static_cast<double>(t.read_register(0x1000, axis)) / 256.0);
    c.tv = std::pow(2.0, static_cast<double>(t.read_register(0x1002, axis))) * base_ms / 1000.0;
    // A 32-bit value kept in two registers, low half first: halves 0x0002 and 0x0001 would make
    // 0x10002. read_register returns each half unsigned, so a plain sum joins them.
    c.vdm = static_cast<double>(t.read_register(0x1006, axis) + (t.read_register(0x1007, axis) << 16));
    const auto servo = [&](int n) {
        Datum d;
        // Parameters are numbered from 1 and offsets from 0, hence n - 1.
        EXPECT_EQ(simtest::read_item(t.nc, 1, axis, nc_item::kServoParameter, d, n - 1), sim::kOk);
        return static_cast<double>(d.number);
    };
    c.pit = servo(sim::sv::PIT);
    c.pc1 = servo(sim::sv::PC1);
    c.pc2 = servo(sim::sv::PC2);
    // Two million counts to the metre, so 20 mm reads 40000.
    c.s = 2e6;  // unit B
    return c;
}

TEST(Sampling, RecordsTheSelectedSignalsOfAKind2DriveAtTheConfiguredPeriodIntoTheFile) {
    Sampling t(Sampling::machine());
    t.load(kMove);
    // Speed feedback in hundredths, the drive word in its current-and-speed
    // mode, droop, current feedback in percent.
    t.configure({0x1040001, 0x4000001, 0x1010001, 0x1030001}, 2, 1279);
    t.put_axis(nc_item::kTransfer, 1, 1);
    t.put_axis(nc_item::kDriveRequest, 0x1501, 1);
    const Scale c = scale_of(t, 1);  // the handshake in between leaves the mode word alone
    t.put(nc_item::kSamplingDuration, 300);                  // 300 x 16/9 ms
    t.put(nc_item::kSamplingCommand, 1);
    EXPECT_EQ(t.get(nc_item::kSamplingState), 1) << "armed";
    // No sample may be taken during this wait, or the lines would no longer match the plant ticks
    // counted from start().
    t.nc.advance(ticks(0.1));
    EXPECT_EQ(t.get(nc_item::kSamplingState), 1) << "waits for the cycle start";
    const long long first = t.start();
    t.nc.advance(10);
    EXPECT_EQ(t.get(nc_item::kSamplingState), 4);
    EXPECT_EQ(t.nc.run_item(1), 1);
    // The configured time is 2400 periods of 2/9 ms. The 10 periods already run leave room for the
    // end to be noticed.
    t.nc.advance(2400);
    EXPECT_EQ(t.get(nc_item::kSamplingState), 0) << "finished after item-33 ticks";
    ASSERT_TRUE(t.nc.run_until_idle(ticks(5)));
    EXPECT_EQ(t.nc.run_item(1), 2) << "program end";

    const auto lines = t.file();
    ASSERT_EQ(lines.size(), 2400u / 16u) << "one line per 2 x 16/9 ms";
    EXPECT_EQ(t.get(nc_item::kValuesPerLine), 4);
    EXPECT_EQ(t.get(nc_item::kValuesHeld), static_cast<long long>(lines.size() * 4));
    const double metres_per_turn = c.pit / 1000.0 * c.pc1 / c.pc2;
    double peak_speed = 0;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        ASSERT_EQ(lines[k].size(), 4u);
        const sim::ServoSignals& p = t.plant.at(first + 16 * static_cast<long long>(k))[0];
        // One value packs three signals: the current command in bits 0 to 15, the current feedback
        // in bits 16 to 31 and the speed above them. The shift by 32 further down keeps the sign,
        // so a negative speed needs no extra widening.
        const long long word = lines[k][1];
        EXPECT_NEAR(s32(lines[k][0]) / 100.0, p.speed_feedback, 0.006) << k;
        EXPECT_NEAR(s16(word) * c.factor / 65536.0, p.current_command, c.factor / 65536.0) << k;
        EXPECT_NEAR(s16(word >> 16) * c.factor / 65536.0, p.current_feedback, c.factor / 65536.0) << k;
        const double feed = static_cast<double>(word >> 32) / c.vfb / c.tv / c.vdm * (c.pit / 1000.0) * (c.pc1 / c.pc2);
        // The tolerance leaves out vfb, which makes it vfb raw units wide.
        EXPECT_NEAR(feed, p.speed_feedback / 60.0 * metres_per_turn, 1.0 / c.tv / c.vdm * metres_per_turn) << k;
        EXPECT_NEAR(s32(lines[k][2]) / c.s, p.droop / kMmPerMetre, 1.0 / c.s) << k;
        EXPECT_NEAR(static_cast<double>(lines[k][3]), p.current_feedback, 0.5) << "the plain value, once: " << k;
        peak_speed = std::max(peak_speed, std::fabs(p.speed_feedback));
    }
    // On a standing axis zeros would match zeros and prove little. The move should reach about
    // 503.
    EXPECT_GT(peak_speed, 300) << "the recording saw the move";
}

// A kind-2 drive's current-feedback word carries the current once, as a
// signed 16-bit value in percent, sign-extended to the whole value.
TEST(Sampling, CurrentFeedbackWordIsThePlainSignedValue) {
    // -56 is the telling value: widened without its sign it would read 65480, and packed into both
    // halves of a word it would be another number again.
    for (const double current : {1234.0, -56.0, 0.0}) {
        sim::ServoSignals signals;
        signals.current_feedback = current;
        sim::sampled_file::Axis axis;
        axis.signals = &signals;
        // The selection word names axis 1, which reaches the lookup as id 0; other ids get null.
        const auto line = sim::sampled_file::ordinary_line({sim::sampled_file::Selection{0x1030001}},
                                                           [&](int id) { return id == 0 ? &axis : nullptr; });
        ASSERT_EQ(line.size(), 1u);
        EXPECT_EQ(line[0], static_cast<std::int64_t>(current)) << current;
    }
}

// Ordinary sampling on kind-0 drives: one value per drive item, rotated as
// the drive reports it, each item of an axis once.
struct Kind0Case {
    const char* name;
    std::vector<std::uint32_t> words;
    // Words and items need not be equal in number, since a zero word yields nothing and one drive
    // word can yield several values: two_axes turns six words into eight values, one_value turns
    // one into three. The axis counts from 0 here but from 1 in the words.
    std::vector<std::pair<int, int>> items;  // (axis index, drive item) in line order
};
class Kind0Layout : public ::testing::TestWithParam<Kind0Case> {};

TEST_P(Kind0Layout, WritesTheDriveItemsOfEachPositionInOrder) {
    const Kind0Case& k = GetParam();
    Sampling t(Sampling::machine(0, 0));
    t.load(kMove);
    t.configure(k.words, 1, 1279);
    t.put_axis(nc_item::kDriveRequest, 0x1501, 1);
    t.put_axis(nc_item::kDriveRequest, 0x1501, 2);
    t.put(nc_item::kSamplingDuration, 200);
    t.put(nc_item::kSamplingCommand, 1);
    const Scale cx = scale_of(t, 1), cy = scale_of(t, 2);
    const long long first = t.start();
    // At multiplier 1 a line covers 8 periods, so 200 lines take 1600.
    t.nc.advance(1600);
    ASSERT_EQ(t.get(nc_item::kSamplingState), 0);
    const auto lines = t.file();
    ASSERT_EQ(lines.size(), 200u);
    EXPECT_EQ(t.get(nc_item::kValuesPerLine), static_cast<long long>(k.items.size())) << "the values actually written";
    // Takes six lines, 0 to 185, spread over the recording.
    for (std::size_t n = 0; n < lines.size(); n += 37) {
        ASSERT_EQ(lines[n].size(), k.items.size());
        const auto& axes = t.plant.at(first + 8 * static_cast<long long>(n));
        for (std::size_t i = 0; i < k.items.size(); ++i) {
            const auto [axis, item] = k.items[i];
            const sim::ServoSignals& p = axes[static_cast<std::size_t>(axis)];
            const Scale& c = axis == 0 ? cx : cy;
            const std::uint32_t raw = unrotate(lines[n][i]);
            const double metres_per_turn = c.pit / 1000.0 * c.pc1 / c.pc2;
            switch (item) {
            case 1: EXPECT_NEAR(s16(raw) * c.factor / 65536.0, p.current_feedback, c.factor / 65536.0); break;
            case 2: EXPECT_NEAR(s16(raw) * c.factor / 65536.0, p.current_command, c.factor / 65536.0); break;
            // Only the pitch is applied, because this item already includes the gear ratio: a
            // motor at 300 turns a minute reads 20000, and 8 x 20000 / 6000000 = 0.0267 m/s equals
            // 300 / 60 x 0.005333. One count is 1.33e-6 m/s, inside the tolerance.
            case 5:  // the feed in the drive's hundredths of a turn per minute
                EXPECT_NEAR(c.pit * s32(raw) / 1000.0 / 60.0 / 100.0, p.speed_feedback / 60.0 * metres_per_turn, 2e-6);
                break;
            case 8: EXPECT_NEAR(s32(raw) / c.s, p.position_feedback / kMmPerMetre, 1.0 / c.s); break;
            case 10: EXPECT_NEAR(s32(raw) / c.s, p.droop / kMmPerMetre, 1.0 / c.s); break;
            default: FAIL() << item;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, Kind0Layout,
    ::testing::Values(
        // speed feedback (none on kind 0), current command by the drive word, droop
        Kind0Case{"speed_current_droop", {0x1040001, 0x4000001, 0x1010001}, {{0, 1}, {0, 2}, {0, 10}}},
        // two axes: position, speed and current sharing the drive word
        Kind0Case{"two_axes",
                  {0x1000001, 0x4000001, 0, 0x1000002, 0x4000002, 0},
                  {{0, 8}, {0, 5}, {0, 1}, {0, 2}, {1, 8}, {1, 5}, {1, 1}, {1, 2}}},
        // current feedback and speed as one configured value
        Kind0Case{"one_value", {0x4000001}, {{0, 1}, {0, 2}, {0, 5}}}),
    [](const auto& info) { return std::string(info.param.name); });

// How a recording ends, and what is then left in the items and the file.
struct EndCase {
    const char* name;
    long long duration;   // item 33
    long long blocks;     // item 20
    int stop_after;       // ticks after the start at which 12 := 9, or -1
    bool emergency;       // an emergency stop at stop_after instead
    std::size_t lines;    // lines in the file; -1 none
    long long state;      // item 32 at the end
};
class RecordingEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(RecordingEnd, LeavesTheStateTheCountsAndTheFile) {
    const EndCase& e = GetParam();
    Sampling t(Sampling::machine());
    t.load(kMove);
    t.configure({0x1000001, 0x1010001}, 1, e.blocks);
    t.put(nc_item::kSamplingDuration, e.duration);
    t.put(nc_item::kSamplingCommand, 1);
    t.start();
    if (e.stop_after >= 0) {
        t.nc.advance(e.stop_after);
        if (e.emergency) {
            t.nc.set_emergency_stop(true);
        } else {
            t.put(nc_item::kSamplingCommand, 9);
        }
    }
    // Long enough for the slowest case as well: 512 lines of 8 periods are 4096 periods, about
    // 0.91 s.
    t.nc.advance(ticks(3));
    EXPECT_EQ(t.get(nc_item::kSamplingState), e.state);
    const auto text = t.nc.get_file(kSampleFile);
    // Keeps a recording that leaves no file apart from one that leaves an empty file, which would
    // be 0 lines.
    if (e.lines == static_cast<std::size_t>(-1)) {
        EXPECT_FALSE(text.has_value());
        return;
    }
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(parse(*text).size(), e.lines);
    EXPECT_EQ(t.get(nc_item::kValuesHeld), static_cast<long long>(e.lines * 2));
    // Elapsed and held values agree because nothing has wrapped here; in the ring recording below
    // they part.
    EXPECT_EQ(t.get(nc_item::kElapsedValues), static_cast<long long>(e.lines * 2));
    EXPECT_EQ(t.get(nc_item::kCapacityValues), (e.blocks + 1) * 1024);
    Datum older;
    ASSERT_EQ(t.nc.get_data(0, 0, 74, 31161, 3, older), sim::kOk);
    EXPECT_EQ(older.number, static_cast<long long>(e.lines * 2)) << "the older models' count";
    if (!text->empty()) {
        EXPECT_EQ(text->back(), '\n');
    }
}

// A duration of 0 sets no limit, so those cases run until the command, full memory or the
// emergency stop ends them. The stop after 800 periods gives 800 / 8 = 100 lines, and one block of
// 1024 values at two a line gives 512.
INSTANTIATE_TEST_SUITE_P(
    Ends, RecordingEnd,
    ::testing::Values(EndCase{"duration", 100, 1279, -1, false, 100, 0},
                      EndCase{"stop_command", 0, 1279, 800, false, 100, 0},
                      EndCase{"memory_full", 0, 0, -1, false, 512, 0},
                      EndCase{"emergency_stop", 0, 1279, 800, true, static_cast<std::size_t>(-1), 5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Sampling, StopBeforeTheStartLeavesAnEmptyFileAndAnotherArmingStartsAfresh) {
    Sampling t(Sampling::machine());
    t.configure({0x1000001}, 1, 1279);
    t.put(nc_item::kSamplingCommand, 1);
    t.put(nc_item::kSamplingCommand, 9);
    // An ordinary recording takes the stop within the write itself; no period has to pass.
    EXPECT_EQ(t.get(nc_item::kSamplingState), 0);
    // Comparing an optional with an empty string holds only if the file exists and has no content.
    EXPECT_EQ(t.nc.get_file(kSampleFile), std::string());
    EXPECT_EQ(t.get(nc_item::kValuesPerLine), 0) << "no value was written";
    // A configuration rewrites item 14, which then reads as configured until the next file.
    t.put(nc_item::kValuesPerLine, 1);
    EXPECT_EQ(t.get(nc_item::kValuesPerLine), 1);
}

TEST(DriveRegisters, AnswerTheHandshakeAndKeepWhatWasWritten) {
    Sampling t(Sampling::machine());
    EXPECT_EQ(t.read_register(0x100F), 20) << "upper stage limit";
    t.write_register(0x2002, 7);
    EXPECT_EQ(t.read_register(0x2002), 7);
    EXPECT_EQ(t.get_axis(nc_item::kCurrentFactor, 1) & 0xFFFF, 2048) << "item 10's low half is the factor";

    // A drive that does not answer leaves item 84 and its register as they were.
    t.nc.inject({sim::Fault::Kind::no_acknowledge, nc_item::kDriveRequest, 0, 1});
    // The three writes are spelled out because write_register checks the answer itself and would
    // fail here. Item 84 still shows the 7 of the last answered read, and the 9 never reaches the
    // register.
    t.put_axis(nc_item::kDriveRegisterWord, (0x2002 << 16) | 9, 1);
    t.put_axis(nc_item::kDriveRequestAux, 0, 1);
    t.put_axis(nc_item::kDriveRequest, 0x281, 1);
    EXPECT_EQ(t.get_axis(nc_item::kDriveAnswer, 1), (0x2002 << 16) | 7);
    EXPECT_EQ(t.read_register(0x2002), 7) << "the next request is answered";
}

TEST(Information, SoftLimitsOfAnAxisAnswerAsTextOnBothControllerTypes) {
    for (int ct : {0, 1}) {
        auto spec = simtest::machine(ct);
        // The whole part of this limit is zero, so the minus sign would be lost if it were taken
        // from the whole part alone.
        spec.systems[0].axes[2].soft_minus = -0.5;
        spec.systems[0].axes[2].soft_plus = 12.25;
        sim::Nc nc(spec);
        const int major = ct == 0 ? 127 : 2, minor = ct == 0 ? 2013 : 42013;
        Datum minus, plus;
        // The limits set on axes[2] are read at axis 3, since items count axes from 1. Axis 9 lies
        // beyond the machine's axes and has to be refused on both types.
        ASSERT_EQ(nc.get_data(1, 3, major, minor, 16, minus), sim::kOk) << ct;
        ASSERT_EQ(nc.get_data(1, 3, major, minor + 1, 16, plus), sim::kOk) << ct;
        EXPECT_EQ(minus.text, "-0.500");
        EXPECT_EQ(plus.text, "12.250");
        EXPECT_EQ(nc.get_data(1, 9, major, minor, 16, minus), sim::kBadAddress);
    }
}

TEST(DriveKind0, AnswersItsFactorAtOnceAndTakesInjectionSettingsFromItem68) {
    auto spec = Sampling::machine(0, 2);
    spec.systems[0].axes[0].drive_factor = 3000;
    Sampling t(spec);
    t.put_axis(nc_item::kExcitationSwitch, 1, 1);
    t.put_axis(nc_item::kExcitationMode, 2, 1);
    EXPECT_EQ(t.get_axis(nc_item::kDriveFactor, 1), 3000);
    t.put_axis(nc_item::kExcitationSwitch, 0, 1);
    // The upper half selects the setting and the lower half carries its value plus one, so 1
    // stands for 0 and 201 for 200. A read returns the word written last.
    t.put_axis(nc_item::kInjectionSetting, 0x640000 | 1, 1);  // current command
    t.put_axis(nc_item::kInjectionSetting, 0x630000 | 201, 1);  // gain 200
    EXPECT_EQ(t.get_axis(nc_item::kInjectionSetting, 1), 0x630000 | 201);
}

// The register's sequence repeats after 2^n - 1 bits and passes every other state once.
TEST(MSequenceGenerator, IsAMaximumLengthSequenceFromItsStartState) {
    for (int n = 2; n <= 20; ++n) {
        // Setting the low bit keeps the state from being zero at any length: n = 6 starts from
        // 0x35 and n = 2 from 1.
        const std::uint32_t start = (0x2B5u & ((1u << n) - 1)) | 1u;
        sim::MSequence m(n, start);
        EXPECT_EQ(m.state(), start);
        const std::uint32_t length = (1u << n) - 1;
        std::uint32_t ones = 0, period = 0;
        // A separate generator is used so that m still stands at its start state.
        EXPECT_EQ(static_cast<std::uint32_t>(sim::MSequence(n, start).next_bit()), start & 1u) << "the start state's low bit first";
        for (std::uint32_t i = 1; i <= length; ++i) {
            ones += static_cast<std::uint32_t>(m.next_bit());
            // The first return ends the count. Taps with a short cycle give a period below 2^n -
            // 1, and a state that never returns leaves it 0. For n = 6 the expected result is 63
            // steps with 32 ones and 31 zeros.
            if (m.state() == start) {
                period = i;
                break;
            }
        }
        EXPECT_EQ(period, length) << n << " stages";
        EXPECT_EQ(ones, 1u << (n - 1)) << n << " stages";
    }
    EXPECT_EQ(sim::MSequence(11, 0).state(), 1u) << "a zero start state would never leave zero";
    // A full walk doubles with each stage, and 1u << 32 is undefined, so these lengths are checked
    // only for a tap at bit n - 1 or above.
    for (int n = 21; n <= 32; ++n) EXPECT_NE(sim::MSequence::taps(n) >> (n - 1), 0u) << n;
}

TEST(MSequenceSampling, Kind2DriveExcitesWithTheSequenceAndPacksEightSamplesOfTwoChannelsALine) {
    Sampling t(Sampling::machine());
    // The dwell lasts 9000 periods, longer than the 4096 recorded, so no programmed move mixes
    // with the excitation.
    t.load(program({"(smptime=1)", "G04X2.", "M30"}));
    // Generator: 6 stages from state 0x15, a bit every 2 periods, +-150 r/min at the speed command.
    t.write_register(0x2005, 2);
    t.write_register(0x2000, 0);
    t.write_register(0x2001, 0);
    const Scale c = scale_of(t, 1);
    // The speed conversion run backwards, from turns a minute to drive units. The result may
    // exceed 16 bits and goes out as a low and a high half.
    const long long gain = std::llround(150.0 * c.vfb * c.tv * c.vdm / 60.0);
    t.write_register(0x2000, gain & 0xFFFF);
    t.write_register(0x2001, gain >> 16);
    t.write_register(0x2002, 6);
    t.write_register(0x2003, 0x15);
    t.write_register(0x2004, 1);
    // Channel A: speed command; channel B: current feedback, negated.
    const int channels[2][4] = {{100, 0, 0xFFFF, 1}, {2, 0, 0xFFFF, 0xFFFF}};
    for (int k = 0; k < 2; ++k) {
        // Channel A's registers begin at 0x2010 and channel B's at 0x2018. The last entry is the
        // sign, 0xFFFF being -1 in 16 bits, which is why b is negated again in the comparison.
        for (int r = 0; r < 4; ++r) t.write_register(0x2010 + 8 * k + r, channels[k][r]);
    }
    t.put(nc_item::kSamplingSetUp, 1 + 1);  // sampling every 2^(2-1) periods
    t.put(nc_item::kSamplingReserved4, 0);
    t.put(nc_item::kSeriesEndKind, 0);
    t.put(nc_item::kSamplingMultiplier, 1);
    t.put(nc_item::kValuesPerLine, 4);
    t.put(nc_item::kSamplingCounter, 0);
    t.put(nc_item::kSamplingBlocks, 0);  // 1024 values: 256 lines
    t.put(nc_item::kSamplingDuration, 0);
    t.put(nc_item::kSamplingCommand, 1);
    const std::uint32_t words[4] = {0x2000001, 0x2010001, 0x3000001, 0x3010001};
    for (int q = 0; q < 4; ++q) t.put(nc_item::kSignalSelection, words[q], q);
    t.put_axis(nc_item::kExcitationFlag, 1, 1);
    const long long first = t.start();
    t.nc.advance(10);
    EXPECT_EQ(t.get(nc_item::kSamplingState), 4);
    // A line takes 8 samples of 2 periods, so 256 lines take 4096 periods. Four values suffice for
    // 16 samples because each packs four of 16 bits.
    t.nc.advance(256 * 8 * 2);
    EXPECT_EQ(t.get(nc_item::kSamplingState), 0) << "stops when full";
    const auto lines = t.file();
    ASSERT_EQ(lines.size(), 256u);
    EXPECT_EQ(t.get(nc_item::kValuesPerLine), 4);

    // With the drive's own stage count and start state this yields the same bits. The sequence of
    // 63 repeats about 32 times within the 2048 samples.
    sim::MSequence reference(6, 0x15);
    std::vector<int> bits;
    for (int i = 0; i < 256 * 8; ++i) bits.push_back(reference.next_bit());
    const double per_sample = 1.0 / c.tv / c.vdm * (c.pit / 1000.0) * (c.pc1 / c.pc2);  // m/s per raw unit
    for (std::size_t n = 0; n < lines.size(); ++n) {
        ASSERT_EQ(lines[n].size(), 4u);
        for (int j = 0; j < 8; ++j) {
            // Sample 5, for example, lies in bits 16 to 31 of value 1 for channel A and of value 3
            // for channel B.
            const long long a = s16(lines[n][static_cast<std::size_t>(j / 4)] >> (16 * (j % 4)));
            const long long b = s16(lines[n][static_cast<std::size_t>(2 + j / 4)] >> (16 * (j % 4)));
            const std::size_t sample = n * 8 + static_cast<std::size_t>(j);
            // Sample i covers periods 2 i and 2 i + 1 after the start, the hold
            // of bit i: it holds their mean (the drive's decimation filter).
            EXPECT_EQ(a > 0, bits[sample] == 1) << sample;
            const long long at = first + 2 * static_cast<long long>(sample);
            const sim::ServoSignals& p0 = t.plant.at(at)[0];
            const sim::ServoSignals& p1 = t.plant.at(at + 1)[0];
            const double speed = (p0.speed_command + p1.speed_command) / 2.0;
            const double current = (p0.current_feedback + p1.current_feedback) / 2.0;
            EXPECT_NEAR(a * per_sample, speed / 60.0 * c.pit / 1000.0 * c.pc1 / c.pc2, per_sample) << sample;
            EXPECT_NEAR(-b * c.factor / 65536.0, current, c.factor / 65536.0) << sample;
        }
    }
    t.nc.advance(100);
    EXPECT_EQ(t.nc.servo_axis(1, 1).signals().control_in[2] & 0x2, 0) << "the excitation ends with the recording";
}

// Armed without a program, the excitation starts at a cycle start in memory
// mode only: in MDI or JOG mode the recording stays armed and nothing runs.
TEST(MSequenceSampling, AnArmedExcitationStartsOnlyInMemoryMode) {
    Sampling t(Sampling::machine());
    t.write_register(0x2005, 2);
    t.write_register(0x2000, 100);
    t.write_register(0x2002, 6);
    t.write_register(0x2003, 0x15);
    t.put(nc_item::kSamplingSetUp, 1 + 1);
    t.put(nc_item::kValuesPerLine, 4);
    t.put(nc_item::kSamplingBlocks, 0);
    t.put(nc_item::kSamplingDuration, 0);
    t.put(nc_item::kSamplingCommand, 1);
    const std::uint32_t words[4] = {0x2000001, 0x2010001, 0x3000001, 0x3010001};
    for (int q = 0; q < 4; ++q) t.put(nc_item::kSignalSelection, words[q], q);
    t.put_axis(nc_item::kExcitationFlag, 1, 1);
    const long long armed = t.get(nc_item::kSamplingState);
    ASSERT_GE(armed, 1);
    ASSERT_LE(armed, 3);
    // One armed recording serves the modes in turn. A refused start must not use it up, because
    // the start in memory mode at the end has to find it still waiting.
    for (const int mode : {sim::kModeMdi, sim::kModeJog}) {
        t.nc.set_mode(1, mode);
        t.start();
        t.nc.advance(10);
        EXPECT_EQ(t.get(nc_item::kSamplingState), armed) << "mode " << mode;
        EXPECT_FALSE(t.nc.running(1)) << "mode " << mode;
        EXPECT_EQ(t.nc.run_item(1), 0) << "mode " << mode;
    }
    t.nc.set_mode(1, sim::kModeMem);
    t.start();
    t.nc.advance(10);
    EXPECT_EQ(t.get(nc_item::kSamplingState), 4);
    // No program was loaded, yet the excitation counts as a run in progress.
    EXPECT_EQ(t.nc.run_item(1), 1);
}

TEST(MSequenceSampling, Kind0DriveRecordsTheItemsItsChannelWordsNamedBeforeTheStartReplacedThem) {
    Sampling t(Sampling::machine(0, 2));
    t.load(program({"(smptime=1)", "G04X2.", "M30"}));
    const Scale c = scale_of(t, 1);
    // Settings through item 68: injection at the speed command, a gain of 120 r/min in drive units.
    const long long gain = std::llround(120.0 * c.vfb * c.tv * c.vdm / 60.0);
    t.put_axis(nc_item::kInjectionSetting, 0x640000 | (1 + 1), 1);
    // gain + 1 must fit in 16 bits, or the OR would alter the selector 0x63 above it.
    t.put_axis(nc_item::kInjectionSetting, 0x630000 | (gain + 1), 1);
    // Channel words of speed feedback and current (both current items).
    const std::uint32_t channel_words[3] = {0x1040001, 0x1030001, 0x1030001};
    for (int i = 0; i < 3; ++i) t.put(nc_item::kSignalSelection, channel_words[i], i);
    t.put(nc_item::kSamplingMultiplier, 1);
    t.put(nc_item::kValuesPerLine, 4);
    t.put(nc_item::kSamplingBlocks, 0);
    t.put(nc_item::kSamplingDuration, 0);
    t.put(nc_item::kSamplingCommand, 1);
    // The excitation start: mode word, then the words that replace the channel words.
    t.put_axis(nc_item::kExcitationSwitch, 1, 1);
    t.put_axis(nc_item::kExcitationMode, 0x110, 1);
    // These writes overwrite the channel words of an armed recording, yet the columns checked
    // below still follow the earlier words.
    for (int k = 0; k < 8; ++k) t.put(nc_item::kSignalSelection, 1 + (static_cast<long long>(k) << 16), k);
    t.put_axis(nc_item::kExcitationFlag, 1, 1);
    const long long first = t.start();
    t.nc.advance(1100);
    ASSERT_EQ(t.get(nc_item::kSamplingState), 0) << "1024 values of three items: 341 periods";
    const auto lines = t.file();
    // Here a line is written each period. 341 x 3 = 1023 values, and another line would not fit in
    // 1024. The item then reads 3, the values written, not the 4 configured.
    ASSERT_EQ(lines.size(), 341u);
    EXPECT_EQ(t.get(nc_item::kValuesPerLine), 3);
    // The test sets no stage count or start state for this drive; it expects 11 stages from state
    // 1 with a new bit each period. next_bit has to be called once per line to stay in step with
    // the recording.
    sim::MSequence reference(11, 1);
    for (std::size_t n = 0; n < lines.size(); ++n) {
        ASSERT_EQ(lines[n].size(), 3u);
        const sim::ServoSignals& p = t.plant.at(first + static_cast<long long>(n))[0];
        const double feed = c.pit * s32(unrotate(lines[n][0])) / 1000.0 / 60.0 / 100.0;
        EXPECT_NEAR(feed, p.speed_feedback / 60.0 * c.pit / 1000.0 * c.pc1 / c.pc2, 2e-6) << n;  // m/s
        EXPECT_NEAR(s16(unrotate(lines[n][1])) * c.factor / 65536.0, p.current_feedback, c.factor / 65536.0) << n;
        EXPECT_NEAR(s16(unrotate(lines[n][2])) * c.factor / 65536.0, p.current_command, c.factor / 65536.0) << n;
        EXPECT_EQ(p.speed_command > 0, reference.next_bit() == 1) << n;
    }
}

TEST(TimeSeries, ManualStartAndEndDriveItem110) {
    Sampling t(Sampling::machine());
    t.load(kMove);
    t.configure({0x1000001}, 1, 1279);
    t.put(nc_item::kSeriesStartKind, 0);  // manual start
    t.put(nc_item::kSeriesEndKind, 0);   // manual end
    // The series state reads 0 before anything starts, 1 while waiting for a trigger, 2 while
    // recording and 3 once ended, unlike the ordinary state item, where 1 is armed and 4 is
    // recording.
    EXPECT_EQ(t.get(nc_item::kSeriesState, 1), 0);
    t.start();
    t.nc.advance(100);
    EXPECT_EQ(t.get(nc_item::kSeriesState, 1), 0) << "the run alone starts nothing";
    // With a manual start the command begins the recording in the middle of the run. The 800
    // periods after it make the 100 lines checked below.
    t.put(nc_item::kSamplingCommand, 1);
    t.nc.advance(800);
    EXPECT_EQ(t.get(nc_item::kSeriesState, 1), 2);
    t.put(nc_item::kSamplingCommand, 9);
    // A series takes the stop in the following period, so one must pass before the state is read.
    t.nc.advance(1);
    EXPECT_EQ(t.get(nc_item::kSeriesState, 1), 3);
    EXPECT_EQ(t.file().size(), 100u);
}

TEST(TimeSeries, DeviceTriggersSampleFromTheStartToTheEndOfTheProgram) {
    Sampling t(Sampling::machine());
    t.load(kMove);
    t.configure({0x1000001}, 1, 1279);
    t.put(nc_item::kSeriesStartKind, 2);
    t.put(nc_item::kSeriesEndKind, 2);
    EXPECT_EQ(t.get(nc_item::kSeriesState, 1), 0);
    // No sampling command is written in this test; the trigger kinds tie both ends to the program.
    t.start();
    t.nc.advance(1);
    EXPECT_EQ(t.get(nc_item::kSeriesState, 1), 1) << "the trigger is seen";
    t.nc.advance(10);
    EXPECT_EQ(t.get(nc_item::kSeriesState, 1), 2);
    ASSERT_TRUE(t.nc.run_until_idle(ticks(5)));
    t.nc.advance(1);
    EXPECT_EQ(t.get(nc_item::kSeriesState, 1), 3);
    const auto lines = t.file();
    ASSERT_FALSE(lines.empty());
    EXPECT_NEAR(lines.back()[0] / 2e6, 20.0 / kMmPerMetre, 1e-6) << "the last sample (m) at the end point";
}

// The operator's start under a run's trigger is taken up: the series waits
// for the trigger (1) instead of for a start (0), and the run then starts it.
TEST(TimeSeries, AManualStartUnderARunTriggerWaitsForTheRun) {
    Sampling t(Sampling::machine());
    t.load(kMove);
    t.configure({0x1000001}, 1, 1279);
    t.put(nc_item::kSeriesStartKind, 2);
    t.put(nc_item::kSeriesEndKind, 2);
    t.put(nc_item::kSamplingCommand, 1);
    t.nc.advance(100);
    EXPECT_EQ(t.get(nc_item::kSeriesState, 1), 1) << "waiting for the trigger";
    t.start();
    t.nc.advance(10);
    EXPECT_EQ(t.get(nc_item::kSeriesState, 1), 2);
    ASSERT_TRUE(t.nc.run_until_idle(ticks(5)));
    t.nc.advance(1);
    EXPECT_EQ(t.get(nc_item::kSeriesState, 1), 3) << "ended with the run";
    const auto lines = t.file();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front()[0], 0) << "from the run's start";
    EXPECT_NEAR(lines.back()[0] / 2e6, 20.0 / kMmPerMetre, 1e-6);
}

TEST(TimeSeries, RingRecordingKeepsTheLatestSamplesAndCountsItsWraps) {
    Sampling t(Sampling::machine());
    t.load(kMove);
    t.configure({0x1000001, 0x1010001}, 1, 0);  // 512 lines
    // Has to follow configure, which writes 0 to the same item.
    t.put(nc_item::kSamplingCounter, 2);
    t.put(nc_item::kSeriesStartKind, 2);
    t.put(nc_item::kSeriesEndKind, 0);
    t.start();
    t.nc.advance(8 * 600);
    EXPECT_EQ(t.get(nc_item::kWraps), 1) << "600 lines passed a ring of 512 once";
    // The 88 lines after the wrap hold 176 values, which is what the elapsed count shows, while
    // the file keeps all 512 lines.
    EXPECT_EQ(t.get(nc_item::kElapsedValues), (600 - 512) * 2);
    t.put(nc_item::kSamplingCommand, 9);
    t.nc.advance(1);
    const auto lines = t.file();
    ASSERT_EQ(lines.size(), 512u);
    EXPECT_LT(lines.front()[0], lines.back()[0]) << "oldest first while the axis moves forward";
}

}  // namespace
