#include <gtest/gtest.h>

#include "kvtif/nc_item_numbers.h"
#include "sim/codes.h"
#include "sim/item_map.h"
#include "sim_test_util.h"

namespace {

using sim::Datum;

struct Read {
    int controller;
    int item;
    sim::Variant variant;
    int system, axis, type;
    Datum expected;
};

std::string describe(const Datum& d) { return d.is_text ? "'" + d.text + "'" : std::to_string(d.number); }

class ItemReads : public ::testing::TestWithParam<Read> {};

// Each row addresses an item through its classes on one controller type, as
// the NC interface library does, and checks the value it resolves to.
TEST_P(ItemReads, ResolveToTheMachinesValue) {
    const Read& r = GetParam();
    sim::Nc nc(simtest::machine(r.controller));
    const auto cls = sim::item_class(r.controller, r.variant, r.item);
    ASSERT_TRUE(cls.has_value());
    Datum d;
    ASSERT_EQ(nc.get_data(r.system, r.axis, cls->major, cls->minor, r.type, d), sim::kOk);
    EXPECT_EQ(d.is_text, r.expected.is_text) << describe(d);
    EXPECT_EQ(describe(d), describe(r.expected));
}

const auto S = sim::Variant::system;
const auto Sp = sim::Variant::spindle;
INSTANTIATE_TEST_SUITE_P(Layout, ItemReads, ::testing::Values(
    Read{0, 1, S, 0, 0, 3, Datum::of(1)},          Read{1, 1, S, 0, 0, 3, Datum::of(1)},
    Read{0, 2, S, 0, 0, 3, Datum::of(3)},          Read{1, 2, S, 0, 0, 3, Datum::of(3)},
    Read{0, 3, S, 0, 0, 3, Datum::of(0)},          Read{0, 91, S, 0, 0, 3, Datum::of(1)},
    Read{1, 91, S, 0, 0, 3, Datum::of(1)},         Read{0, 0, S, 1, 0, 3, Datum::of(3)},
    Read{1, 0, S, 1, 0, 3, Datum::of(3)},
    // amplifier texts by serial axis (system 0), spindle texts by spindle index
    Read{0, 7, S, 0, 3, 16, Datum::of("SVA-40")},  Read{1, 7, S, 0, 1, 16, Datum::of("SVA-20")},
    Read{0, 90, S, 0, 1, 16, Datum::of("SPA-37")}, Read{1, 7, Sp, 0, 1, 16, Datum::of("SPA-37")},
    Read{0, 95, S, 0, 1, 16, Datum::of("SP-A1.00")},
    Read{0, 11, S, 0, 0, 16, Datum::of("KVNC1012M")}, Read{1, 11, S, 0, 0, 16, Datum::of("KVNC1012M")},
    Read{0, 115, S, 0, 0, 16, Datum::of("SIM0000001")}, Read{1, 115, S, 0, 0, 16, Datum::of("SIM0000001")},
    Read{0, 97, S, 0, 0, 1, Datum::of(7)},         Read{1, 97, S, 0, 0, 3, Datum::of(7)},
    Read{0, 113, S, 0, 0, 3, Datum::of(1)},        Read{0, 10, S, 0, 1, 2, Datum::of(2048)},
    Read{0, 86, S, 0, 1, 2, Datum::of(2)},
    Read{0, 54, S, 1, 2, 16, Datum::of("0")},      Read{1, 54, S, 1, 2, 3, Datum::of(0)},
    Read{0, 51, S, 1, 2, 16, Datum::of("Y")},      Read{0, 67, S, 0, 3, 1, Datum::of('Z')}));

INSTANTIATE_TEST_SUITE_P(RunState, ItemReads, ::testing::Values(
    // idle reads RDY, never RST; the mode is MEM
    Read{0, 4, S, 1, 0, 16, Datum::of("RDY")},     Read{0, 4, S, 1, 0, 2, Datum::of(2)},
    Read{1, 4, S, 1, 0, 2, Datum::of(3)},          Read{0, 5, S, 1, 0, 16, Datum::of("MEM")},
    Read{0, 5, S, 1, 0, 2, Datum::of(0)},          Read{1, 5, S, 1, 0, 2, Datum::of(1)},
    Read{0, 4, S, 0, 0, 16, Datum::of("RDY")}));

INSTANTIATE_TEST_SUITE_P(Parameters, ItemReads, ::testing::Values(
    // the same parameter as text, as an integer and as the double request (32 bits)
    Read{0, 56, S, 1, 1, 16, Datum::of("40000")},  Read{0, 56, S, 1, 1, 3, Datum::of(40000)},
    Read{0, 56, S, 1, 1, 5, Datum::of(40000)},     Read{1, 56, S, 1, 3, 3, Datum::of(30000)},
    Read{0, 63, S, 0, 2, 2, Datum::of(0)},         Read{0, 58, S, 0, 3, 3, Datum::of(120)},
    Read{0, 42, S, 1, 1, 16, Datum::of("1")},      Read{1, 42, S, 1, 1, 3, Datum::of(1)},
    Read{0, 102, S, 0, 0, 1, Datum::of(1)},        Read{0, 47, S, 1, 0, 3, Datum::of(10000)},
    Read{0, 52, S, 1, 1, 16, Datum::of("999")},    Read{1, 55, S, 1, 0, 16, Datum::of("B")}));

TEST(Items, AxisMaskAnswersByItsComputedMinorClass) {
    for (int ct : {0, 1}) {
        sim::Nc nc(simtest::machine(ct));
        Datum d;
        const int minor = ct == 0 ? 102589 : 2432;
        const int major = ct == 0 ? 55 : 10218;
        ASSERT_EQ(nc.get_data(1, 8, major, minor, 3, d), sim::kOk);
        EXPECT_EQ(d.number, 0b111);
        EXPECT_EQ(nc.get_data(1, 8, major, minor + (ct == 0 ? 200 : 100), 3, d), sim::kBadAddress);
    }
}

TEST(Items, ServoParametersAreSixteenBitWords) {
    sim::Nc nc(simtest::machine(0));
    Datum d;
    // written as a signed word, read back signed as a word and unsigned wider
    ASSERT_EQ(nc.set_data(0, 2, 96, 23, 2, Datum::of(-1)), sim::kOk);
    ASSERT_EQ(nc.get_data(0, 2, 96, 23, 2, d), sim::kOk);
    EXPECT_EQ(d.number, -1);
    ASSERT_EQ(nc.get_data(0, 2, 96, 23, 3, d), sim::kOk);
    EXPECT_EQ(d.number, 65535);
    EXPECT_EQ(nc.set_data(0, 2, 96, 23, 3, Datum::of(65536)), sim::kOutOfRange);
    // the same axis by part system and axis, and on controller type 1
    ASSERT_EQ(nc.get_data(1, 2, 96, 23, 3, d), sim::kOk);
    EXPECT_EQ(d.number, 65535);
    sim::Nc tcp(simtest::machine(1));
    ASSERT_EQ(tcp.set_data(0, 1, 2, 42200 + 5, 2, Datum::of(321)), sim::kOk);
    ASSERT_EQ(tcp.get_data(0, 1, 2, 42205, 2, d), sim::kOk);
    EXPECT_EQ(d.number, 321);
    ASSERT_EQ(tcp.get_data(0, 2, 2, 42205, 2, d), sim::kOk);
    EXPECT_EQ(d.number, 180) << "another axis keeps the machine's VGN1";
}

TEST(Items, ParameterWritesKeepToTheirLimitsAndTypes) {
    sim::Nc nc(simtest::machine(0));
    Datum d;
    EXPECT_EQ(nc.set_data(1, 1, 127, 2004, 16, Datum::of("250")), sim::kOk);
    ASSERT_EQ(nc.get_data(1, 1, 127, 2004, 3, d), sim::kOk);
    EXPECT_EQ(d.number, 250);
    EXPECT_EQ(nc.set_data(1, 1, 127, 2004, 3, Datum::of(5001)), sim::kOutOfRange);
    EXPECT_EQ(nc.set_data(1, 1, 127, 2004, 16, Datum::of("fast")), sim::kBadType);
    ASSERT_EQ(nc.get_data(1, 1, 127, 2004, 3, d), sim::kOk);
    EXPECT_EQ(d.number, 250) << "a refused write changes nothing";
    EXPECT_TRUE(nc.take_changed());
    EXPECT_FALSE(nc.take_changed());
}

struct Refusal {
    int system, axis, major, minor, type;
    std::int32_t code;
};
class ItemRefusals : public ::testing::TestWithParam<Refusal> {};
TEST_P(ItemRefusals, AnswerWithTheNcsCode) {
    const Refusal& r = GetParam();
    sim::Nc nc(simtest::machine(0));
    Datum d;
    EXPECT_EQ(nc.get_data(r.system, r.axis, r.major, r.minor, r.type, d), r.code);
}
INSTANTIATE_TEST_SUITE_P(Cases, ItemRefusals, ::testing::Values(
    Refusal{0, 0, 999, 1, 3, sim::kNoSuchItem},   // no such class
    Refusal{0, 9, 59, 38, 16, sim::kBadAddress},  // serial axis beyond the machine
    Refusal{1, 4, 127, 2001, 3, sim::kBadAddress},
    Refusal{0, 1, 59, 38, 3, sim::kBadType},      // a text asked as a number
    Refusal{0, 1, 59, 38, 9, sim::kBadType},
    Refusal{0, 0, 56, 105701, 3, sim::kNoSuchItem}));

TEST(Items, LayoutAndTextsCannotBeWritten) {
    sim::Nc nc(simtest::machine(0));
    EXPECT_EQ(nc.set_data(0, 0, 2, 1, 3, Datum::of(4)), sim::kReadOnly);
    EXPECT_EQ(nc.set_data(0, 1, 59, 38, 16, Datum::of("X")), sim::kReadOnly);
    EXPECT_EQ(nc.set_data(0, 0, 74, 81, 3, Datum::of(0)), sim::kReadOnly);  // function-support word
}

TEST(Items, CompensationWordsRoundTripByTheirMinorClass) {
    sim::Nc nc(simtest::machine(0));
    Datum d;
    ASSERT_EQ(nc.set_data(0, 0, 102, 142 + 27, 2, Datum::of(-12)), sim::kOk);
    ASSERT_EQ(nc.set_data(0, 0, 56, 105700 + 2 * 31, 3, Datum::of(77)), sim::kOk);
    ASSERT_EQ(nc.get_data(0, 0, 102, 169, 2, d), sim::kOk);
    EXPECT_EQ(d.number, -12);
    ASSERT_EQ(nc.get_data(0, 0, 56, 105762, 3, d), sim::kOk);
    EXPECT_EQ(d.number, 77);
    EXPECT_EQ(nc.set_data(0, 0, 102, 142 + 28, 2, Datum::of(1)), sim::kNoSuchItem);
}

TEST(Items, DriveRegistersAnswerTheRequestHandshakeAtOnce) {
    for (int ct : {0, 1}) {
        sim::Nc nc(simtest::machine(ct));
        const auto c82 = *sim::item_class(ct, sim::Variant::system, nc_item::kDriveRegisterWord);
        const auto c81 = *sim::item_class(ct, sim::Variant::system, nc_item::kDriveRequest);
        const auto c84 = *sim::item_class(ct, sim::Variant::system, nc_item::kDriveAnswer);
        Datum d;
        ASSERT_EQ(nc.set_data(1, 2, c82.major, c82.minor, 3, Datum::of((0x2000 << 16) | 0x1234)), sim::kOk);
        ASSERT_EQ(nc.set_data(1, 2, c81.major, c81.minor, 3, Datum::of(0x281)), sim::kOk);
        ASSERT_EQ(nc.get_data(1, 2, c84.major, c84.minor, 3, d), sim::kOk);
        EXPECT_EQ(d.number & 0xFFFF, 0x1234);
        ASSERT_EQ(nc.set_data(1, 2, c82.major, c82.minor, 3, Datum::of(0x2000 << 16)), sim::kOk);
        ASSERT_EQ(nc.set_data(1, 2, c81.major, c81.minor, 3, Datum::of(0x201)), sim::kOk);
        ASSERT_EQ(nc.get_data(1, 2, c84.major, c84.minor, 3, d), sim::kOk);
        EXPECT_EQ(d.number, (0x2000 << 16) | 0x1234);
        // a mode word on the request item asks nothing of the drive
        ASSERT_EQ(nc.set_data(1, 2, c81.major, c81.minor, 3, Datum::of(0x1501)), sim::kOk);
        ASSERT_EQ(nc.get_data(1, 2, c84.major, c84.minor, 3, d), sim::kOk);
        EXPECT_EQ(d.number, (0x2000 << 16) | 0x1234);
    }
}

TEST(Items, TransferFlagIsAcceptedOnEveryGroup) {
    sim::MachineSpec spec = simtest::machine(0);
    spec.plc_axes.push_back(spec.systems[0].axes[0]);
    sim::Nc nc(spec);
    for (auto v : {sim::Variant::system, sim::Variant::plc, sim::Variant::spindle}) {
        const auto c = *sim::item_class(0, v, nc_item::kTransfer);
        EXPECT_EQ(nc.set_data(1, 1, c.major, c.minor, 3, Datum::of(0)), sim::kOk);
    }
}

TEST(Items, SamplingRegistersAreNcWideButTheRunItemsPerSystem) {
    sim::MachineSpec spec = simtest::machine(0);
    spec.systems.push_back(spec.systems[0]);
    sim::Nc nc(spec);
    Datum d;
    ASSERT_EQ(nc.set_data(1, 0, 74, 3, 3, Datum::of(6)), sim::kOk);  // item 14
    ASSERT_EQ(nc.get_data(2, 0, 74, 3, 3, d), sim::kOk);
    EXPECT_EQ(d.number, 6);
    ASSERT_EQ(nc.set_data(2, 0, 74, 75, 3, Datum::of(7)), sim::kOk);  // item 37 of system 2
    ASSERT_EQ(nc.get_data(1, 0, 74, 75, 3, d), sim::kOk);
    EXPECT_EQ(d.number, 0);
    ASSERT_EQ(nc.get_data(2, 0, 74, 75, 3, d), sim::kOk);
    EXPECT_EQ(d.number, 7);
    ASSERT_EQ(nc.set_data(0, 0, 74, 56, 16, Datum::of("M100")), sim::kOk);  // device text, item 107
    ASSERT_EQ(nc.get_data(0, 0, 74, 56, 16, d), sim::kOk);
    EXPECT_EQ(d.text, "M100");
    ASSERT_EQ(nc.set_data(0, 0, 74, 999, 3, Datum::of(3)), sim::kOk);  // a register without an item number
    ASSERT_EQ(nc.get_data(0, 0, 74, 999, 3, d), sim::kOk);
    EXPECT_EQ(d.number, 3);
}

}  // namespace
