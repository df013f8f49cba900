/*
 * Checks how the simulated NC answers reads and writes of its data items, addressed by part
 * system, axis, major and minor class and data type. Item names are turned into classes by
 * sim::item_class or the simtest helpers, since the class numbers differ between controller types
 * 0 and 1; the resulting address then goes to Nc::get_data or Nc::set_data, and a Datum carries
 * the value as number or text. Tables of rows cover plain reads and refusals, while the single
 * tests write first and read back, to show which addresses share a value and which keep their own.
 * Each test or row builds its own Nc, so writes do not leak between them.
 */
#include <gtest/gtest.h>

#include <climits>

#include "ncwire/codes.h"
#include "ncwire/nc_item_numbers.h"
#include "sim/item_map.h"
#include "sim_test_util.h"

namespace {

using sim::Datum;

// One row of the read tables. The controller type is used twice, to build the machine and to look
// up the item's class, and the two must agree. Type 16 asks for text; the other types in these
// tables ask for numbers.
struct Read {
    int controller;
    int item;
    sim::Variant variant;
    int system, axis, type;
    Datum expected;
};

// Text is put in quotes so that the text '1' and the number 1 never compare equal, and a failed
// row shows which kind came back.
std::string describe(const Datum& d) { return d.is_text ? "'" + d.text + "'" : std::to_string(d.number); }

class ItemReads : public ::testing::TestWithParam<Read> {};

// Each row addresses an item through its classes on one controller type, as
// the NC interface library does, and checks the value it resolves to.
TEST_P(ItemReads, ResolveToTheMachinesValue) {
    const Read& r = GetParam();
    sim::Nc nc(simtest::machine(r.controller));
    const auto cls = sim::item_class(r.controller, r.variant, r.item);
    // Stops the row here when the item has no class on this controller type, because the optional
    // is dereferenced below.
    ASSERT_TRUE(cls.has_value());
    Datum d;
    ASSERT_EQ(nc.get_data(r.system, r.axis, cls->major, cls->minor, r.type, d), sim::kOk);
    EXPECT_EQ(d.is_text, r.expected.is_text) << describe(d);
    EXPECT_EQ(describe(d), describe(r.expected));
}

const auto S = sim::Variant::system;
// On controller type 1 the spindle amplifier's text is read as kAmplifierType under this variant,
// where type 0 has the separate item kSpindleAmplifierType.
const auto Sp = sim::Variant::spindle;
// The expected values describe the machine simtest::machine builds: one part system, three axes,
// no PLC axis and one spindle. A change there has to be matched here. The data type can depend on
// the controller: kExcluded is read as the text "0" on type 0 and as the number 0 on type 1. The
// serial axis name in the last row is a character code, 90 for Z.
INSTANTIATE_TEST_SUITE_P(Layout, ItemReads, ::testing::Values(
    Read{0, nc_item::kPartSystems, S, 0, 0, 3, Datum::of(1)},
    Read{1, nc_item::kPartSystems, S, 0, 0, 3, Datum::of(1)},
    Read{0, nc_item::kNcAxes, S, 0, 0, 3, Datum::of(3)},
    Read{1, nc_item::kNcAxes, S, 0, 0, 3, Datum::of(3)},
    Read{0, nc_item::kPlcAxes, S, 0, 0, 3, Datum::of(0)},
    Read{0, nc_item::kSpindles, S, 0, 0, 3, Datum::of(1)},
    Read{1, nc_item::kSpindles, S, 0, 0, 3, Datum::of(1)},
    Read{0, nc_item::kAxesPerSystem, S, 1, 0, 3, Datum::of(3)},
    Read{1, nc_item::kAxesPerSystem, S, 1, 0, 3, Datum::of(3)},
    // amplifier texts by serial axis (system 0), spindle texts by spindle index
    Read{0, nc_item::kAmplifierType, S, 0, 3, 16, Datum::of("SVA-40")},
    Read{1, nc_item::kAmplifierType, S, 0, 1, 16, Datum::of("SVA-20")},
    Read{0, nc_item::kSpindleAmplifierType, S, 0, 1, 16, Datum::of("SPA-37")}, Read{1, nc_item::kAmplifierType, Sp, 0, 1, 16, Datum::of("SPA-37")},
    Read{0, nc_item::kSpindleVersion, S, 0, 1, 16, Datum::of("SP-A1.00")},
    Read{0, nc_item::kModelText, S, 0, 0, 16, Datum::of("KVNC1012M-S  G1")}, Read{1, nc_item::kModelText, S, 0, 0, 16, Datum::of("KVNC1012M-S  G1")},
    Read{0, nc_item::kSerialNumber, S, 0, 0, 16, Datum::of("SIM0000001")}, Read{1, nc_item::kSerialNumber, S, 0, 0, 16, Datum::of("SIM0000001")},
    Read{0, nc_item::kBasePeriodCode, S, 0, 0, 1, Datum::of(7)},
    Read{1, nc_item::kBasePeriodCode, S, 0, 0, 3, Datum::of(7)},
    Read{0, nc_item::kFunctionSupport, S, 0, 0, 3, Datum::of(1)},
    Read{0, nc_item::kCurrentFactor, S, 0, 1, 2, Datum::of(2048)},
    Read{0, nc_item::kDriveKind, S, 0, 1, 2, Datum::of(2)},
    Read{0, nc_item::kExcluded, S, 1, 2, 16, Datum::of("0")},
    Read{1, nc_item::kExcluded, S, 1, 2, 3, Datum::of(0)},
    Read{0, nc_item::kAxisName, S, 1, 2, 16, Datum::of("Y")},
    Read{0, nc_item::kSerialAxisName, S, 0, 3, 1, Datum::of('Z')}));

// The same state has a different number on each controller type: RDY is 2 on type 0 and 3 on type
// 1, MEM is 0 and 1. Asked as text, type 0 gives the word itself. The last row shows that system 0
// is accepted for the condition as well as system 1.
INSTANTIATE_TEST_SUITE_P(RunState, ItemReads, ::testing::Values(
    // idle reads RDY, never RST; the mode is MEM
    Read{0, nc_item::kCondition, S, 1, 0, 16, Datum::of("RDY")},
    Read{0, nc_item::kCondition, S, 1, 0, 2, Datum::of(2)},
    Read{1, nc_item::kCondition, S, 1, 0, 2, Datum::of(3)},
    Read{0, nc_item::kMode, S, 1, 0, 16, Datum::of("MEM")},
    Read{0, nc_item::kMode, S, 1, 0, 2, Datum::of(0)},
    Read{1, nc_item::kMode, S, 1, 0, 2, Datum::of(1)},
    Read{0, nc_item::kCondition, S, 0, 0, 16, Datum::of("RDY")}));

// Rapid differs by axis, 40000 on the first and 30000 on the third, so a read that ignored the
// axis would fail one of the rows.
INSTANTIATE_TEST_SUITE_P(Parameters, ItemReads, ::testing::Values(
    // the same parameter as text, as an integer and as the double request (32 bits)
    Read{0, nc_item::kRapid, S, 1, 1, 16, Datum::of("40000")},
    Read{0, nc_item::kRapid, S, 1, 1, 3, Datum::of(40000)},
    Read{0, nc_item::kRapid, S, 1, 1, 5, Datum::of(40000)},
    Read{1, nc_item::kRapid, S, 1, 3, 3, Datum::of(30000)},
    Read{0, nc_item::kCompensation1, S, 0, 2, 2, Datum::of(0)},
    Read{0, nc_item::kG0TimeLinear, S, 0, 3, 3, Datum::of(120)},
    Read{0, nc_item::kSystemOn, S, 1, 1, 16, Datum::of("1")},
    Read{1, nc_item::kSystemOn, S, 1, 1, 3, Datum::of(1)},
    Read{0, nc_item::kTuningSwitch, S, 0, 0, 1, Datum::of(1)},
    Read{0, nc_item::kG1BaseFeed, S, 1, 0, 3, Datum::of(10000)},
    Read{0, nc_item::kIncrementalAxis, S, 1, 1, 16, Datum::of("999")},
    Read{1, nc_item::kUnit, S, 1, 0, 16, Datum::of("B")}));

TEST(Items, AxisMaskAnswersByItsComputedMinorClass) {
    for (int ct : {0, 1}) {
        sim::Nc nc(simtest::machine(ct));
        Datum d;
        const int minor = ct == 0 ? 102589 : 2432;
        const int major = ct == 0 ? 55 : 10218;
        // The 8 in the axis place is no axis number, as the machine has only three; this item must
        // be exempt from the axis range check that other items get.
        ASSERT_EQ(nc.get_data(1, 8, major, minor, 3, d), sim::kOk);
        // One bit is set for each of the three axes, 7 in all.
        EXPECT_EQ(d.number, 0b111);
        // The same major class with a minor class moved by 200 or 100 is answered as a bad
        // address, not with a mask.
        EXPECT_EQ(nc.get_data(1, 8, major, minor + (ct == 0 ? 200 : 100), 3, d), sim::kBadAddress);
    }
}

TEST(Items, ServoParametersAreSixteenBitWords) {
    sim::Nc nc(simtest::machine(0));
    Datum d;
    // written as a signed word, read back signed as a word and unsigned wider
    const sim::ItemClass sv23 = simtest::classes(nc_item::kServoParameter, 23 - 1);
    // The word stored is 0xFFFF. Type 2 reads it back with its sign as -1, type 3 without as
    // 65535.
    ASSERT_EQ(nc.set_data(0, 2, sv23.major, sv23.minor, 2, Datum::of(-1)), sim::kOk);
    ASSERT_EQ(nc.get_data(0, 2, sv23.major, sv23.minor, 2, d), sim::kOk);
    EXPECT_EQ(d.number, -1);
    ASSERT_EQ(nc.get_data(0, 2, sv23.major, sv23.minor, 3, d), sim::kOk);
    EXPECT_EQ(d.number, 65535);
    // 65536 needs a seventeenth bit, so it is refused instead of being cut to 0.
    EXPECT_EQ(nc.set_data(0, 2, sv23.major, sv23.minor, 3, Datum::of(65536)), sim::kOutOfRange);
    // the same axis by part system and axis, and on controller type 1
    ASSERT_EQ(nc.get_data(1, 2, sv23.major, sv23.minor, 3, d), sim::kOk);
    // With a single part system, serial axis 2 under system 0 and axis 2 of system 1 are the same
    // axis, so the word written through one address shows through the other.
    EXPECT_EQ(d.number, 65535);
    sim::Nc tcp(simtest::machine(1));
    sim::ItemClass vgn1 = *sim::item_class(1, sim::Variant::system, nc_item::kServoParameter);
    // Servo parameters are numbered from 1 and the looked-up class is that of the first, so the
    // offset is the number less one, as with 23 - 1 above.
    vgn1.minor += sim::sv::VGN1 - 1;
    ASSERT_EQ(tcp.set_data(0, 1, vgn1.major, vgn1.minor, 2, Datum::of(321)), sim::kOk);
    ASSERT_EQ(tcp.get_data(0, 1, vgn1.major, vgn1.minor, 2, d), sim::kOk);
    EXPECT_EQ(d.number, 321);
    ASSERT_EQ(tcp.get_data(0, 2, vgn1.major, vgn1.minor, 2, d), sim::kOk);
    EXPECT_EQ(d.number, 60) << "another axis keeps the machine's VGN1";
}

// One accepted write of 250 is followed by two refused ones, and the value is then read again to
// show that a refusal leaves it alone.
TEST(Items, ParameterWritesKeepToTheirLimitsAndTypes) {
    sim::Nc nc(simtest::machine(0));
    Datum d;
    const sim::ItemClass g0tl = simtest::classes(nc_item::kG0TimeLinear);
    // Text that spells a number is converted on the way in, so the value can be read as an integer
    // afterwards.
    EXPECT_EQ(nc.set_data(1, 1, g0tl.major, g0tl.minor, 16, Datum::of("250")), sim::kOk);
    ASSERT_EQ(nc.get_data(1, 1, g0tl.major, g0tl.minor, 3, d), sim::kOk);
    EXPECT_EQ(d.number, 250);
    EXPECT_EQ(nc.set_data(1, 1, g0tl.major, g0tl.minor, 3, Datum::of(5001)), sim::kOutOfRange);
    // Text that is no number is a type error, kept apart from the range error for 5001.
    EXPECT_EQ(nc.set_data(1, 1, g0tl.major, g0tl.minor, 16, Datum::of("fast")), sim::kBadType);
    ASSERT_EQ(nc.get_data(1, 1, g0tl.major, g0tl.minor, 3, d), sim::kOk);
    EXPECT_EQ(d.number, 250) << "a refused write changes nothing";
    // Asking for the change mark also clears it, so a second call with no write between them
    // answers false.
    EXPECT_TRUE(nc.take_changed());
    EXPECT_FALSE(nc.take_changed());
}

// Unlike Read, a row holds raw class numbers, so it can address classes that belong to no item.
struct Refusal {
    int system, axis, major, minor, type;
    std::int32_t code;
};
class ItemRefusals : public ::testing::TestWithParam<Refusal> {};
TEST_P(ItemRefusals, AnswerWithTheNcsCode) {
    const Refusal& r = GetParam();
    // The class numbers in the rows are those of controller type 0, so the machine has to be of
    // that type.
    sim::Nc nc(simtest::machine(0));
    Datum d;
    EXPECT_EQ(nc.get_data(r.system, r.axis, r.major, r.minor, r.type, d), r.code);
}
// The rows separate three refusals: a class that names nothing, an address beyond the machine's
// three axes, and a type the item cannot be given in. The INT_MIN rows matter because taking 1
// from such an axis overflows a signed int, which is undefined in C++; the range has to be checked
// before any such arithmetic.
INSTANTIATE_TEST_SUITE_P(Cases, ItemRefusals, ::testing::Values(
    Refusal{0, 0, 999, 1, 3, sim::kNoSuchItem},   // no such class
    Refusal{0, 9, 59, 38, 16, sim::kBadAddress},  // serial axis beyond the machine
    Refusal{1, 4, 127, 2001, 3, sim::kBadAddress},
    Refusal{0, 1, 59, 38, 3, sim::kBadType},      // a text asked as a number
    Refusal{0, 1, 59, 38, 9, sim::kBadType},
    Refusal{0, 0, 56, 105701, 3, sim::kNoSuchItem},
    // Address fields at the ends of their words name nothing.
    Refusal{1, INT_MIN, 127, 2001, 3, sim::kBadAddress},
    Refusal{0, INT_MIN, 59, 38, 16, sim::kBadAddress},
    Refusal{0, 1, 200, INT_MAX, 3, sim::kNoSuchItem},
    Refusal{0, 1, 200, -1, 3, sim::kNoSuchItem}));

TEST(Items, LayoutAndTextsCannotBeWritten) {
    sim::Nc nc(simtest::machine(0));
    // Each value here is of the item's own kind, a number for a count and text for a text, so
    // kReadOnly cannot be mistaken for a type error.
    EXPECT_EQ(simtest::write_item(nc, 0, 0, nc_item::kPartSystems, Datum::of(4)), sim::kReadOnly);
    EXPECT_EQ(simtest::write_item(nc, 0, 1, nc_item::kAmplifierType, Datum::of("X")), sim::kReadOnly);
    EXPECT_EQ(simtest::write_item(nc, 0, 0, nc_item::kFunctionSupport, Datum::of(0)), sim::kReadOnly);
}

TEST(Items, CompensationWordsRoundTripByTheirMinorClass) {
    sim::Nc nc(simtest::machine(0));
    Datum d;
    // The families' own minor classes: block words from 142, compensation words
    // from 105700 in steps of 2, as the library computes them.
    constexpr int kBlockBase = 142, kWordBase = 105700, kWordStep = 2;
    // Block word 27 has minor class 142 + 27 = 169.
    const sim::ItemClass block = simtest::classes(nc_item::kCompensationBlock, kBlockBase + 27);
    // Word 31 has minor class 105700 + 2 * 31 = 105762; with a step of 2, an odd number in between
    // is not a word of its own.
    const sim::ItemClass word = simtest::classes(nc_item::kCompensationWords, kWordBase + kWordStep * 31);
    ASSERT_EQ(nc.set_data(0, 0, block.major, block.minor, 2, Datum::of(-12)), sim::kOk);
    ASSERT_EQ(nc.set_data(0, 0, word.major, word.minor, 3, Datum::of(77)), sim::kOk);
    ASSERT_EQ(nc.get_data(0, 0, block.major, block.minor, 2, d), sim::kOk);
    EXPECT_EQ(d.number, -12);
    ASSERT_EQ(nc.get_data(0, 0, word.major, word.minor, 3, d), sim::kOk);
    EXPECT_EQ(d.number, 77);
    // Minor class 170 follows the last block word, 27 counted from 0, and must be refused rather
    // than stored somewhere.
    EXPECT_EQ(nc.set_data(0, 0, block.major, block.minor + 1, 2, Datum::of(1)), sim::kNoSuchItem);
}

// A drive register is reached in two steps: the register word item gets the address in its upper
// 16 bits and the data in its lower 16, then the request item says what to do with it. The answer
// can be read straight after the request, without advancing the NC's clock.
TEST(Items, DriveRegistersAnswerTheRequestHandshakeAtOnce) {
    for (int ct : {0, 1}) {
        sim::Nc nc(simtest::machine(ct));
        const auto c82 = *sim::item_class(ct, sim::Variant::system, nc_item::kDriveRegisterWord);
        const auto c81 = *sim::item_class(ct, sim::Variant::system, nc_item::kDriveRequest);
        const auto c84 = *sim::item_class(ct, sim::Variant::system, nc_item::kDriveAnswer);
        Datum d;
        ASSERT_EQ(nc.set_data(1, 2, c82.major, c82.minor, 3, Datum::of((0x2000 << 16) | 0x1234)), sim::kOk);
        // Request 0x281 stores the data 0x1234 in register 0x2000, as the later read back shows.
        ASSERT_EQ(nc.set_data(1, 2, c81.major, c81.minor, 3, Datum::of(0x281)), sim::kOk);
        ASSERT_EQ(nc.get_data(1, 2, c84.major, c84.minor, 3, d), sim::kOk);
        EXPECT_EQ(d.number & 0xFFFF, 0x1234);
        // The data half is 0 this time, so 0x1234 in the answer to request 0x201 can only come
        // from the register, not from an echo of this word.
        ASSERT_EQ(nc.set_data(1, 2, c82.major, c82.minor, 3, Datum::of(0x2000 << 16)), sim::kOk);
        ASSERT_EQ(nc.set_data(1, 2, c81.major, c81.minor, 3, Datum::of(0x201)), sim::kOk);
        ASSERT_EQ(nc.get_data(1, 2, c84.major, c84.minor, 3, d), sim::kOk);
        EXPECT_EQ(d.number, (0x2000 << 16) | 0x1234);
        // a mode word on the request item asks nothing of the drive
        ASSERT_EQ(nc.set_data(1, 2, c81.major, c81.minor, 3, Datum::of(0x1501)), sim::kOk);
        ASSERT_EQ(nc.get_data(1, 2, c84.major, c84.minor, 3, d), sim::kOk);
        // The answer of the last real request stays in place.
        EXPECT_EQ(d.number, (0x2000 << 16) | 0x1234);
    }
}

TEST(Items, TransferFlagIsAcceptedOnEveryGroup) {
    sim::MachineSpec spec = simtest::machine(0);
    // The test machine has no PLC axis of its own, so one is added to give the PLC variant's axis
    // 1 something to address.
    spec.plc_axes.push_back(spec.systems[0].axes[0]);
    sim::Nc nc(spec);
    for (auto v : {sim::Variant::system, sim::Variant::plc, sim::Variant::spindle}) {
        const auto c = *sim::item_class(0, v, nc_item::kTransfer);
        EXPECT_EQ(nc.set_data(1, 1, c.major, c.minor, 3, Datum::of(0)), sim::kOk);
    }
}

TEST(Items, SamplingRegistersAreNcWideButTheRunItemsPerSystem) {
    sim::MachineSpec spec = simtest::machine(0);
    // A copy of the first part system serves as the second, so that writes through one can be
    // looked for in the other.
    spec.systems.push_back(spec.systems[0]);
    sim::Nc nc(spec);
    Datum d;
    using simtest::read_item, simtest::write_item;
    ASSERT_EQ(write_item(nc, 1, 0, nc_item::kValuesPerLine, Datum::of(6)), sim::kOk);
    // Written through system 1 and read through system 2: both reach the same register.
    ASSERT_EQ(read_item(nc, 2, 0, nc_item::kValuesPerLine, d), sim::kOk);
    EXPECT_EQ(d.number, 6);
    // The run state is written on system 2 alone; system 1 must still read 0 and system 2 must
    // read 7.
    ASSERT_EQ(write_item(nc, 2, 0, nc_item::kRunState, Datum::of(7)), sim::kOk);
    ASSERT_EQ(read_item(nc, 1, 0, nc_item::kRunState, d), sim::kOk);
    EXPECT_EQ(d.number, 0);
    ASSERT_EQ(read_item(nc, 2, 0, nc_item::kRunState, d), sim::kOk);
    EXPECT_EQ(d.number, 7);
    ASSERT_EQ(write_item(nc, 0, 0, nc_item::kPlcDevice, Datum::of("M100")), sim::kOk);
    ASSERT_EQ(read_item(nc, 0, 0, nc_item::kPlcDevice, d), sim::kOk);
    EXPECT_EQ(d.text, "M100");
    // A register of the sampling class that no item names.
    const int sampling_major = simtest::classes(nc_item::kSamplingCommand).major, unnamed_minor = 999;
    // Registers of this class accept and keep a value even where no item names them, unlike the
    // compensation block, where an unknown minor class is refused.
    ASSERT_EQ(nc.set_data(0, 0, sampling_major, unnamed_minor, 3, Datum::of(3)), sim::kOk);
    ASSERT_EQ(nc.get_data(0, 0, sampling_major, unnamed_minor, 3, d), sim::kOk);
    EXPECT_EQ(d.number, 3);
}

}  // namespace
