// The information queries and the NC state, compensation and input checks of
// the library, on the simulated NC.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ncwire/nc_item_numbers.h"
#include "platform/string.h"
#include "sim/zpk_server.h"

#include "kvtif/tests/kvtif_fixture.h"

namespace {

using namespace kvtif_testing;

// Drive registers of the simulated amplifiers (kind 2), as the drive reads them.
constexpr int kRegBasePeriod = 0x1000;
constexpr int kRegCurrentLoop = 0x1001;
constexpr int kRegVelocityLoop = 0x1002;
constexpr int kRegPositionLoop = 0x1003;

// Servo parameter numbers on the simulated NC.
constexpr int kVgn1 = 5;
constexpr int kRng2 = 20;
// Bit 6 of this parameter (0x40) is what the CurrentLimit test sets to get the larger full scale.
constexpr int kSsf4 = 35;
constexpr int kRng2ex = 118;

// The library's query exports on the simulated NC.
class InformationOnNc : public KvtifOnSimulatedNc {
protected:
    // The spec is taken by value and moved on, so a derived fixture can hand over a changed
    // machine. It has to be complete here, because SetUp() already loads the library and
    // initialises it against that machine.
    explicit InformationOnNc(sim::MachineSpec spec = machine()) : KvtifOnSimulatedNc(std::move(spec)) {}
    // The base set-up comes first, then the library is loaded, then it is initialised. The ASSERT
    // is fatal, so a failed initialisation skips the test body instead of letting each query fail
    // for the same reason.
    void SetUp() override {
        KvtifOnSimulatedNc::SetUp();
        load();
        ASSERT_EQ(init_and_target(), 0) << trace();
    }

    // The export gets the result through a void pointer and is told no size, so T must be the form
    // the name is stored in: int for flags and exponents, double for physical values, a char array
    // for texts. A wrong T compiles without a complaint.
    template <typename T> int info(int system, int axis, const char* name, T& out, int type = 0) {
        return lib->fn<int (*)(int, int, const char*, void*, int)>("GetInformation")(system, axis, name, &out, type);
    }
    // The buffer starts as '#' without a terminator, so the text compares equal only if the
    // library writes its own terminating zero. For the same reason the buffer is read only after a
    // return of 0; otherwise the text is left empty.
    int info_text(int system, int axis, const char* name, std::string& text) {
        char out[32];
        std::memset(out, '#', sizeof out);
        const int r = info(system, axis, name, out, 4);
        text = r == 0 ? std::string(out) : std::string();
        return r;
    }
    // The text is copied out whatever the return code is. A failing query must therefore give
    // "untouched", which is how the tests see that the library left the caller's buffer alone.
    int nc_info(const char* name, int serial, std::string& text) {
        char out[32] = "untouched";
        const int r = lib->fn<int (*)(const char*, char*, int)>("NcGetInformation")(name, out, serial);
        text = out;
        return r;
    }
    int servo_info(const char* name, int serial, std::string& text) {
        char out[32] = "untouched";
        const int r = lib->fn<int (*)(const char*, char*, int)>("ServoGetInformation")(name, out, serial);
        text = out;
        return r;
    }
    // Writes a register of the amplifier of part-system axis `axis` (1-based)
    // through the NC's request items, as the drive keeps it.
    void set_drive_register(int axis, int reg, int value) {
        // The register number goes in the upper 16 bits and the value in the lower 16: register
        // 0x1000 with 1152 (0x480) becomes 0x10000480. The mask keeps the sign bits of a negative
        // value out of the register number.
        const long long word = (static_cast<long long>(reg) << 16) | (value & 0xFFFF);
        // The word is stored under 202 before the code 0x281 is written under 200, so that it is
        // in place when the code arrives. A failed ASSERT leaves only this helper; the calling
        // test goes on.
        ASSERT_EQ(nc.set_data(1, axis, 200, 202, 3, sim::Datum::of(word)), 0);
        ASSERT_EQ(nc.set_data(1, axis, 200, 200, 3, sim::Datum::of(0x281)), 0);
    }
    // Takes an offset from an earlier trace().size(), so what the set-up logged is not counted. It
    // counts occurrences of the tag, not lines, and the offset must not lie past the end of the
    // trace, or substr throws.
    std::size_t error_lines_since(std::size_t offset) const {
        const std::string log = trace().substr(offset);
        std::size_t n = 0;
        for (auto at = log.find("ERROR_CHECK"); at != std::string::npos; at = log.find("ERROR_CHECK", at + 1)) ++n;
        return n;
    }
};

// Axes X, Y (excluded), Z of one part system and the spindle, with texts and
// parameters the queries show.
sim::MachineSpec described_machine() {
    sim::MachineSpec spec = machine();
    auto& axes = spec.systems.at(0).axes;
    axes.at(0).name = "XA";  // the NC delivers more than the axis letter
    axes.at(0).params["rot"] = sim::ParamSpec{"0"};
    axes.at(0).params["ccw"] = sim::ParamSpec{"1"};
    axes.at(0).params["incax"] = sim::ParamSpec{"U"};
    axes.at(0).params["dia"] = sim::ParamSpec{"1"};
    // The excluded axis stays in the numbering of some queries and drops out of others, which many
    // expectations below depend on: Z is axis 2, while the axis count is 2 and not 3.
    axes.at(1).params["exclude"] = sim::ParamSpec{"1"};
    // Differs from the version of Z so that a test can tell which of the two axes answered. No
    // query here expects "SV-Y": serial 1 is expected to give "SV-Z".
    axes.at(1).sv_version = "SV-Y";
    axes.at(2).params["rot"] = sim::ParamSpec{"1"};
    axes.at(2).params["tandem"] = sim::ParamSpec{"0"};
    axes.at(2).sv_version = "SV-Z";
    axes.at(2).aflt_freq = 620;
    spec.spindles.at(0).sp_version = "";
    return spec;
}

class AxisInformation : public InformationOnNc {
protected:
    AxisInformation() : InformationOnNc(described_machine()) {}
};

TEST_F(AxisInformation, TextsAndFlagsComeFromTheNcItemsOfTheAxis) {
    struct Case {
        int system, axis;
        const char* name;
        const char* text;
    };
    // System 0 is the part system and system 2 the spindle group. Axis numbers start at 0 and
    // count the excluded Y, so 2 is Z, and 1 still reaches the amplifier of Y. The name of the
    // first axis is "XA" on the NC but must come back as its letter alone.
    for (const Case& c : {Case{0, 0, "TYPE", "KVNC1012M-S  G1"}, Case{0, 0, "AXISNAME", "X"}, Case{0, 2, "AXISNAME", "Z"},
                          Case{0, 0, "AXISNUM", "2"}, Case{2, 0, "AXISNUM", "1"}, Case{0, 1, "AMP_TYPE", "SVA-20"},
                          Case{0, 2, "MOTOR_TYPE", "SM20-20"}, Case{0, 2, "ENC_TYPE", "ENC-26B"},
                          // The spindle group's amplifier is its own first axis, not serial number 4.
                          Case{2, 0, "AMP_TYPE", "SPA-37"}}) {
        std::string text;
        EXPECT_EQ(info_text(c.system, c.axis, c.name, text), 0) << c.name;
        EXPECT_EQ(text, c.text) << c.name << " of " << c.system << "," << c.axis;
    }
    struct Flag {
        int axis;
        const char* name;
        int value;
    };
    for (const Flag& f : {Flag{0, "IS_ROT", 0}, Flag{2, "IS_ROT", 1}, Flag{0, "CCW", 1}, Flag{2, "CCW", 0},
                          Flag{0, "NC_RUN_STATUS", 0}}) {
        // A value that no flag can have, so an expected 0 cannot come from a variable the library
        // left unwritten.
        int value = -7;
        EXPECT_EQ(info(0, f.axis, f.name, value), 0) << f.name;
        EXPECT_EQ(value, f.value) << f.name << " of axis " << f.axis;
    }
    const std::string log = trace();
    // Only the part up to "0x" can be compared, because the logged address differs from run to
    // run. The type after it is therefore looked for separately.
    EXPECT_NE(log.find("GetInformation(系統:0, 軸:2, 名称[CCW], 0x"), std::string::npos);
    EXPECT_NE(log.find(", 型:0)\r\n"), std::string::npos);
}

TEST_F(AxisInformation, RunStatusReportsTheEmergencyStopAndAnUnknownNameIsNoError) {
    nc.set_emergency_stop(true);
    // Starts at a value that is neither run state. The stop must turn the 0 of the previous test
    // into 1, read afresh from the NC at the time of the query.
    int status = -7;
    EXPECT_EQ(info(0, 0, "NC_RUN_STATUS", status), 0);
    EXPECT_EQ(status, 1);
    nc.set_emergency_stop(false);

    // Taken here so that the count below covers the two unknown names only.
    const auto before = trace().size();
    int untouched = 42;
    // An unknown name is told by -1 alone: no ERROR_CHECK entry is logged and the output is not
    // written. A caller that ignores the return value goes on with its old value.
    EXPECT_EQ(info(0, 0, "ccw", untouched), -1) << "names are case-sensitive";
    EXPECT_EQ(info(0, 0, "", untouched), -1);
    EXPECT_EQ(untouched, 42);
    EXPECT_EQ(error_lines_since(before), 0u);

    // Nothing outside the library's per-axis tables is read.
    EXPECT_EQ(info(9, 0, "CCW", untouched), -1);
    EXPECT_EQ(info(0, 8, "CCW", untouched), -1);
    EXPECT_EQ(info(-1, 0, "AMP_TYPE", untouched), -1);
    EXPECT_EQ(untouched, 42);
    // The name and the axis are valid here, so the -1 is for the null output pointer alone.
    EXPECT_EQ(lib->fn<int (*)(int, int, const char*, void*, int)>("GetInformation")(0, 0, "CCW", nullptr, 2), -1);
}

TEST_F(AxisInformation, AFailedReadReturnsTheNcCodeAndLeavesTheBufferAlone) {
    // 0x82020014 has bit 31 set, so it needs the cast to a signed 32-bit value, and the export
    // returns it as a negative int. The expectation below casts in the same way; a test for
    // "greater than 0" would miss such codes.
    nc.inject(sim::Fault{sim::Fault::Kind::time_out, nc_item::kCounterClockwise, static_cast<std::int32_t>(0x82020014u), 1});
    // Taken after the injection and before the query, so the source file name searched for below
    // must come from this failure.
    const auto before = trace().size();
    int value = 42;
    EXPECT_EQ(info(0, 0, "CCW", value), static_cast<int>(0x82020014u));
    EXPECT_EQ(value, 42);
    EXPECT_NE(trace().find("GetInformation.cpp(", before), std::string::npos) << trace().substr(before);
    // Besides returning the code, a timed-out read raises the flag that this separate export
    // reports.
    EXPECT_EQ(lib->call("GetTimeOutFlg"), 1);
}

// The loop periods: the drive's exponent against the NC's base period of 2/9 ms.
struct LoopCase {
    int base_register;   // the drive's base period t = 256 / register ms
    int exponent;        // the loop's exponent register
    const char* name;
    int expected;
};

class LoopPeriods : public InformationOnNc, public ::testing::WithParamInterface<LoopCase> {};

// The expected value is the exponent less log2(register / 1152). Register 4608 gives 5 - log2 4 =
// 3 and 576 gives 5 + 1 = 6. For 3456 the logarithm is 1.58: PLOOP_CMD_T and ILOOP_CMD_T cut it to
// 1 first and give 4, VLOOP_CMD_T cuts 5 - 1.58 = 3.42 and gives 3.
TEST_P(LoopPeriods, AreTheDriveExponentLessTheRatioOfBasePeriods) {
    const LoopCase& c = GetParam();
    set_drive_register(1, kRegBasePeriod, c.base_register);
    // All three loops get the same exponent, so a row needs only the name and not the register
    // behind it. The registers are written before the query, because the query reads the drive
    // when it is made.
    for (int reg : {kRegCurrentLoop, kRegVelocityLoop, kRegPositionLoop}) set_drive_register(1, reg, c.exponent);
    int value = -99;
    EXPECT_EQ(info(0, 0, c.name, value, 2), 0) << trace();
    EXPECT_EQ(value, c.expected);
}

// Register 1152 gives t = 2/9 ms exactly, 4608 a quarter of it, 576 twice it,
// 3456 a third (log2 3 = 1.58: the velocity loop truncates after subtracting).
INSTANTIATE_TEST_SUITE_P(Drive, LoopPeriods,
                         ::testing::Values(LoopCase{1152, 5, "PLOOP_CMD_T", 5}, LoopCase{4608, 5, "PLOOP_CMD_T", 3},
                                           LoopCase{576, 5, "PLOOP_CMD_T", 6}, LoopCase{3456, 5, "PLOOP_CMD_T", 4},
                                           LoopCase{3456, 5, "VLOOP_CMD_T", 3}, LoopCase{3456, 5, "ILOOP_CMD_T", 4},
                                           LoopCase{4608, 5, "VLOOP_CMD_T", 3}, LoopCase{1152, 4, "DRV_TV", 4}));

TEST_F(InformationOnNc, DriveAnswersAreStoredInTheFormOfTheirName) {
    double base_t = 0;
    // Fatal, because the other answers come from the drive in the same way. The expected 256 /
    // 1152 = 0.222 ms also shows that the default machine's drive has 1152 in its base period
    // register.
    ASSERT_EQ(info(0, 0, "BASE_T", base_t, 2), 0) << trace();
    EXPECT_DOUBLE_EQ(base_t, 256.0 / 1152.0);
    double rated = 0, torque = 0, inertia = 0, conversion = 0;
    EXPECT_EQ(info(0, 2, "RATED_CURRENT", rated), 0);
    EXPECT_EQ(rated, 15.0);
    EXPECT_EQ(info(0, 2, "TORQUE_CONST", torque), 0);
    // The constant is a single-precision number widened to double. 1.2f is about 1.20000005, so a
    // comparison with the double 1.2 would fail.
    EXPECT_DOUBLE_EQ(torque, static_cast<double>(1.2f));
    EXPECT_EQ(info(0, 2, "MOTOR_INERTIA", inertia), 0);
    // The tolerance is absolute, because 0.001 has no exact binary form and need not come back
    // with all the digits of a double.
    EXPECT_NEAR(inertia, 0.001, 1e-9);
    EXPECT_EQ(info(0, 2, "CURRENT_CONVERSION_CONST", conversion), 0);
    EXPECT_DOUBLE_EQ(conversion, 4096.0 / 65536.0) << "the drive factor times 2^-16";
    // This name stores an int, unlike the values around it, which are doubles. A double passed
    // here would have only part of its bytes written.
    int gain = 0;
    EXPECT_EQ(info(0, 0, "V_F_B_GAIN", gain), 0);
    EXPECT_EQ(gain, 1);
    // The register holds the whole number 6, but the name stores it as a double, hence the
    // different type of the output variable.
    set_drive_register(1, 0x100B, 6);
    double sampling = 0;
    EXPECT_EQ(info(0, 0, "PLOOP_SMP_T", sampling), 0);
    EXPECT_EQ(sampling, 6.0);
}

TEST_F(InformationOnNc, FixedAnswersStillNeedTheDrive) {
    // Whatever the drive's base period, as long as it answers.
    for (int reg : {1152, 100, 4608}) {
        // The three registers stand for base periods of 0.222, 2.56 and 0.056 ms. The answer stays
        // 4500, which is 1 / (2/9 ms) in Hz, so it is not worked out from the register.
        set_drive_register(1, kRegBasePeriod, reg);
        double frequency = 0;
        EXPECT_EQ(info(0, 0, "BASE_FREQ", frequency, 5), 0);
        EXPECT_EQ(frequency, 4500.0);
    }
    // The second query is expected to give 0, so its variable starts at 7; otherwise a query that
    // stored nothing would pass as well.
    int mcp = 0, vloop = 7;
    EXPECT_EQ(info(0, 0, "MCP_T", mcp), 0);
    EXPECT_EQ(mcp, 3);
    EXPECT_EQ(info(0, 0, "VLOOP_SMP_T", vloop), 0);
    EXPECT_EQ(vloop, 0);

    // The request is made: a drive that does not answer fails the fixed name too.
    nc.inject(sim::Fault{sim::Fault::Kind::refuse_write, nc_item::kDriveRequest, static_cast<std::int32_t>(0x80030103u), 1});
    double frequency = -1;
    // The name that has just been answered with 4500 now returns the NC's code and stores nothing.
    // A fixed answer therefore cannot be had while the drive refuses requests.
    EXPECT_EQ(info(0, 0, "BASE_FREQ", frequency), static_cast<int>(0x80030103u));
    EXPECT_EQ(frequency, -1.0);
}

TEST_F(InformationOnNc, ADriveWithoutABasePeriodGivesNoLoopPeriod) {
    // The base period is 256 / register, which has no value for 0. Both loop queries must then
    // return -1 and store nothing instead of passing on a result worked out from it.
    set_drive_register(1, kRegBasePeriod, 0);
    int value = 42;
    EXPECT_EQ(info(0, 0, "PLOOP_CMD_T", value), -1);
    EXPECT_EQ(info(0, 0, "VLOOP_CMD_T", value), -1);
    EXPECT_EQ(value, 42);
}

// A kind 0 drive answers from fixed values inside the library.
sim::MachineSpec kind0_and_no_amplifier() {
    sim::MachineSpec spec = machine();
    // The two special axes sit in one machine: the first has the drive of kind 0, the third has no
    // amplifier. The second keeps the default drive.
    spec.systems.at(0).axes.at(0).drive_kind = 0;
    spec.systems.at(0).axes.at(2).amp_type = "";
    return spec;
}

class Kind0Drive : public InformationOnNc {
protected:
    Kind0Drive() : InformationOnNc(kind0_and_no_amplifier()) {}
};

TEST_F(Kind0Drive, AnswersFromFixedValuesAndAnAxisWithoutAmplifierIsNotAsked) {
    double base_t = 0;
    ASSERT_EQ(info(0, 0, "BASE_T", base_t), 0) << trace();
    // This is 8/9 ms, four times the NC's base period of 2/9 ms. The ratio of 1/4 used by the loop
    // period below comes from it: 0 - log2(1/4) = 2.
    EXPECT_EQ(base_t, 0.8888888888888888);
    int period = -1;
    EXPECT_EQ(info(0, 0, "PLOOP_CMD_T", period), 0);
    EXPECT_EQ(period, 2) << "0 less log2(1/4)";
    double rated = -1;
    EXPECT_EQ(info(0, 0, "RATED_CURRENT", rated), 0);
    EXPECT_EQ(rated, 0.0);
    // The query returns 0 although it stores nothing, so the return value does not prove that
    // there is an answer. The start value must be one the drive could not give by chance, and a
    // caller must set its variable beforehand.
    double maximum = 123.0;
    EXPECT_EQ(info(0, 0, "MAX_CURRENT", maximum), 0);
    EXPECT_EQ(maximum, 123.0) << "the drive has no answer for it";

    // The -1 alone would not show that the drive was left alone, so the trace from here on is
    // searched for the item through which requests are made, the same one that
    // set_drive_register() writes.
    const auto before = trace().size();
    double untouched = 5.0;
    EXPECT_EQ(info(0, 2, "BASE_T", untouched), -1);
    EXPECT_EQ(untouched, 5.0);
    const std::string log = trace().substr(before);
    EXPECT_NE(log.find("GetInformation.cpp("), std::string::npos);
    EXPECT_EQ(log.find("大区分:200, 小区分:200"), std::string::npos) << "no drive request";
    std::string amp;
    // The missing amplifier fails the drive query only. The type is a text kept by the NC, so this
    // query still succeeds.
    EXPECT_EQ(info_text(0, 2, "AMP_TYPE", amp), 0);
    EXPECT_EQ(amp, "");
}

struct GainCase {
    int vgn1, rng2, rng2ex;
    // The expected gain doubles as the marker of a failing row, which works because no succeeding
    // row expects a gain of 0.
    double gain;  // 0: the query fails
};

class VelocityLoopGain : public InformationOnNc, public ::testing::WithParamInterface<GainCase> {
protected:
    // A servo parameter of the first axis, written on the NC after the set-up
    // (which needs a detector resolution of its own).
    void set_servo_parameter(int number, int value) {
        // The cast keeps 16 bits, so a value must lie between -32768 and 32767. Negative ones, as
        // RNG2ex uses them, keep their sign.
        ASSERT_EQ(nc.set_data(0, 1, 96, number, 2, sim::Datum::of(static_cast<std::int16_t>(value))), 0);
    }
};

// The gain is VGN1 / divisor x 0.4, where RNG2 and RNG2ex together give the divisor. With 100, 200
// and 0 the divisor is RNG2 itself: 100 / 200 x 0.4 = 0.2.
TEST_P(VelocityLoopGain, IsVgn1OverTheScaledDetectorResolution) {
    const GainCase& c = GetParam();
    set_servo_parameter(kVgn1, c.vgn1);
    set_servo_parameter(kRng2, c.rng2);
    set_servo_parameter(kRng2ex, c.rng2ex);
    double gain = -5.0;
    const int r = info(0, 0, "VLOOP_PROP_GAIN", gain, 3);
    // In a failing row the variable must still hold its start value of -5, which no row expects as
    // a gain.
    if (c.gain == 0.0) {
        EXPECT_EQ(r, -1);
        EXPECT_EQ(gain, -5.0);
    } else {
        EXPECT_EQ(r, 0) << trace();
        EXPECT_DOUBLE_EQ(gain, c.gain);
    }
}

// With RNG2 = 3000 the divisors agree with whole thousands: 3000 / 1000 = 3 for RNG2ex = -1,
// (65536 + 3000) / 1000 = 68 for 1, and (2 x 65536 + 3000) / 1000 = 134 for -2, each cut to a
// whole number. The two rows with a gain of 0 leave a divisor of 0 and must fail.
INSTANTIATE_TEST_SUITE_P(Parameters, VelocityLoopGain,
                         ::testing::Values(GainCase{100, 200, 0, 100.0 / 200 * 0.4},
                                           GainCase{100, 3000, -1, 100.0 / 3 * 0.4},
                                           GainCase{100, 3000, 1, 100.0 / 68 * 0.4},
                                           GainCase{100, 3000, -2, 100.0 / 134 * 0.4},
                                           GainCase{100, 0, 0, 0.0},
                                           // RNG2 below 1000 with RNG2ex = -1 leaves no divisor.
                                           GainCase{100, 500, -1, 0.0}));

sim::MachineSpec with_soft_limits() {
    sim::MachineSpec spec = machine();
    // Both limits are exact in binary, which is why the test can compare doubles with EXPECT_EQ.
    // Only the third axis is changed, so the first still shows the machine's default of -500.
    spec.systems.at(0).axes.at(2).soft_minus = -0.5;
    spec.systems.at(0).axes.at(2).soft_plus = 12.25;
    return spec;
}

class SoftLimits : public InformationOnNc {
protected:
    SoftLimits() : InformationOnNc(with_soft_limits()) {}
};

TEST_F(SoftLimits, AreTheAxisParametersInMillimetres) {
    double minus = 0, plus = 0;
    EXPECT_EQ(info(0, 0, "OT_MINUS", minus, 3), 0) << trace();
    EXPECT_EQ(minus, -500.0);
    // The variable still holds -500 from the first axis, so a query that stored nothing would be
    // noticed.
    EXPECT_EQ(info(0, 2, "OT_MINUS", minus, 3), 0);
    EXPECT_EQ(minus, -0.5);
    EXPECT_EQ(info(0, 2, "OT_PLUS", plus, 3), 0);
    EXPECT_EQ(plus, 12.25);

    // A parameter the NC does not answer: its code comes back, nothing is stored.
    const auto code = static_cast<std::int32_t>(0x82020014u);
    nc.inject(sim::Fault{sim::Fault::Kind::time_out, sim::kItemSoftPlus, code, 1});
    double untouched = 7;
    // The code was made as a signed 32-bit value, so it compares directly with the int the export
    // returns. The query asks for another axis than the ones read before.
    EXPECT_EQ(info(0, 1, "OT_PLUS", untouched), code);
    EXPECT_EQ(untouched, 7);
}

TEST_F(AxisInformation, NcAnswersAreTexts) {
    // Counts, numbers and names come back as readable text, but KVT, AUX08 and DIA come back as
    // one byte of value 1, written "\x01" below, and not as the digit "1". SP_AXIS_STATE, in
    // contrast, does give the digit.
    struct Case {
        const char* name;
        int serial;
        std::string text;
    };
    // The layout: X, Y (excluded), Z in the part system, no PLC axes, the spindle.
    for (const Case& c : {Case{"TYPE", 0, "KVNC1012M-S  G1"}, Case{"TYPE_EX", 0, "KVNC1012M-S"},
Case{"AXISNAME", 2, "Z"}, Case{"AXISNAME", 0, "X"},
                          Case{"AXISNUM", 0, "2"}, Case{"SYSNUM", 0, "3"}, Case{"SYSNUM_SERVO", 0, "1"},
                          Case{"PLCAXISNUM", 0, "0"}, Case{"SPAXISNUM", 0, "1"}, Case{"MCP_CYCLE", 0, "7"},
                          Case{"INCAX", 0, "U"}, Case{"INCAX", 3, ""},
                          // Serial 2 of the shown axes is the spindle; of all axes it is Z.
                          Case{"SP_AXIS_STATE", 2, "1"}, Case{"SP_AXIS_STATE", 1, "0"},
                          Case{"SP_AXIS_STATE_INC_SERIALAXIS", 2, "0"},
                          Case{"SP_AXIS_STATE_INC_SERIALAXIS", 3, "1"}, Case{"AMP_CONNECTION", 0, "0"},
                          Case{"TANDEM_AXISNUM", 1, "0"}, Case{"KVT", 0, "\x01"}, Case{"AUX08", 0, "\x01"},
                          Case{"DIA", 0, "\x01"}, Case{"I_G20", 0, ""}, Case{"NC_SERIAL_NO", 0, "SIM0000001"}}) {
        std::string text;
        EXPECT_EQ(nc_info(c.name, c.serial, text), 0) << c.name;
        EXPECT_EQ(text, c.text) << c.name << " of serial " << c.serial;
    }
    EXPECT_NE(trace().find("NcGetInformation(\"SYSNUM\", 0x"), std::string::npos);
}

TEST_F(AxisInformation, NcQueriesCheckTheSerialAxisFirst) {
    std::string text;
    const auto before = trace().size();
    // Valid serial numbers run from 0 to 3, so 4 is the first one refused. A bad serial number
    // gives 1 and an unknown name -1, and in both cases the caller's buffer keeps its text.
    EXPECT_EQ(nc_info("TYPE", 4, text), 1) << "four axes in all, the excluded one counted";
    EXPECT_EQ(text, "untouched");
    // The error entry names another source file than a failed GetInformation does, because the
    // serial number is checked by the export itself before any name is looked at.
    EXPECT_NE(trace().find("KVTIF.cpp(", before), std::string::npos) << trace().substr(before);
    EXPECT_EQ(nc_info("TYPE", -1, text), 1);
    // The serial number 0 is valid, so the 1 is for the null pointers. It is the code of a bad
    // argument and not the -1 of an unknown name.
    EXPECT_EQ(lib->fn<int (*)(const char*, char*, int)>("NcGetInformation")(nullptr, nullptr, 0), 1);
    EXPECT_EQ(nc_info("NOSUCH", 0, text), -1);
    EXPECT_EQ(text, "untouched");
    // Serial 3 of the shown axes is beyond the last one (the excluded Y is skipped).
    EXPECT_EQ(nc_info("SP_AXIS_STATE", 3, text), 1);
    EXPECT_EQ(text, "untouched");
    EXPECT_EQ(servo_info("AMP_TYPE", 4, text), 1);
    EXPECT_EQ(servo_info("nosuch", 0, text), -1);
}

// A query that reads with a group's kind (the PLC-axis count, a spindle's
// state or servo text) puts the kind back: the part-system axis asked next
// is read from the part system's items, not the group's.
TEST_F(AxisInformation, AQueryLeavesNoGroupKindForTheNextOne) {
    std::string text;
    // Each entry is a query that reads outside the part system, or is addressed to the spindle,
    // with the serial number it needs. Serial 2 of the shown axes and serial 3 of all axes are
    // both the spindle.
    const std::pair<const char*, int> before[] = {
        {"PLCAXISNUM", 0}, {"SPAXISNUM", 0}, {"SP_AXIS_STATE", 2}, {"INCAX", 3}};
    for (const auto& [name, serial] : before) {
        // Fatal, because a first query that failed might not have switched the kind at all, and
        // the check after it would then prove nothing.
        ASSERT_EQ(nc_info(name, serial, text), 0) << name;
        // DIA is set for the first axis of the part system only, so its byte of 1 shows that the
        // part system's items were read.
        EXPECT_EQ(nc_info("DIA", 0, text), 0) << "after " << name;
        EXPECT_EQ(text, "\x01") << "after " << name;
    }
    ASSERT_EQ(servo_info("AMP_TYPE", 3, text), 0);
    EXPECT_EQ(nc_info("DIA", 0, text), 0) << "after a servo query of the spindle";
    EXPECT_EQ(text, "\x01") << "after a servo query of the spindle";
}

TEST_F(AxisInformation, ServoAnswersAddressTheAmplifierOfTheSerialAxis) {
    struct Case {
        const char* name;
        int serial;
        std::string text;
    };
    // The serial number counts all axes through, the excluded Y included, so 3 is the spindle.
    // GetInformation reaches the same amplifier as axis 0 of system 2. The frequency, a number on
    // the machine, comes back here as text.
    for (const Case& c : {Case{"AMP_TYPE", 0, "SVA-20"}, Case{"MOTOR_TYPE", 2, "SM20-20"},
                          Case{"SEARCH_TYPE", 2, "ENC-26B"}, Case{"AMP_TYPE", 3, "SPA-37"},
                          Case{"AFLT_FREQ", 2, "620"},
                          // The excluded Y gives the version of the next axis.
                          Case{"SV_SW_VER", 1, "SV-Z"}, Case{"SV_SW_VER", 2, "SV-Z"}, Case{"SV_SW_VER", 0, "SV-A1.00"},
                          Case{"SP_SW_VER", 3, "-"}}) {
        std::string text;
        EXPECT_EQ(servo_info(c.name, c.serial, text), 0) << c.name;
        EXPECT_EQ(text, c.text) << c.name << " of serial " << c.serial;
    }
    EXPECT_NE(trace().find("ServoGetInformation(\"SP_SW_VER\", 0x"), std::string::npos);
}

sim::MachineSpec wide_current_limit() {
    sim::MachineSpec spec = machine();
    // Set on the second axis only, so one machine shows both full scales: serial 0 without the bit
    // and serial 1 with it.
    spec.systems.at(0).axes.at(1).servo[kSsf4] = 0x40;
    return spec;
}

class CurrentLimit : public InformationOnNc {
protected:
    CurrentLimit() : InformationOnNc(wide_current_limit()) {}
};

TEST_F(CurrentLimit, IsTheDrivesFullScaleInAmperes) {
    std::string text;
    ASSERT_EQ(servo_info("CURRENT_LIMIT", 0, text), 0);
    // 0.4 x 5456 = 2182.4, and 2048 / 65536 = 1/32, which gives 68.2. The comparison is made on
    // the text, so the six decimals are part of what is checked.
    EXPECT_EQ(text, "68.200000") << "0.4 x 5456 x 2048 / 65536";
    ASSERT_EQ(servo_info("CURRENT_LIMIT", 1, text), 0);
    EXPECT_EQ(text, "76.725000") << "SSF4 bit 6: 0.4 x 6138 x 2048 / 65536";
}

// --- NC state ---------------------------------------------------------------

using NcState = InformationOnNc;

// Takes the four bytes as they lie in memory, with the zero among them, which is why the length is
// given. On a little-endian machine "MEM" is the number 0x004D454D.
std::string packed(std::int32_t code) { return std::string(reinterpret_cast<const char*>(&code), 4); }

TEST_F(NcState, ModeAndConditionAsTextOrPackedCode) {
    // The second argument selects the form of the output: 0 stores a packed 32-bit code, 1 a text.
    // That is why the pointer is void, and the caller must pass a variable of the matching kind.
    // The part system is counted from 1 here.
    auto mode = lib->fn<int (*)(int, int, void*)>("GetNcOperationMode");
    auto condition = lib->fn<int (*)(int, int, void*)>("GetNcOperatingCondition");
    struct Case {
        int mode;
        std::string code;
    };
    // The length of 4 is needed, because a string made from the literal alone would end before the
    // zero that packed() keeps. Mode 20 has no name and gives three blanks, not an error.
    for (const Case& c : {Case{0, std::string("MEM\0", 4)}, Case{3, std::string("MDI\0", 4)},
                          Case{14, std::string("INI\0", 4)}, Case{20, std::string("   \0", 4)}}) {
        nc.set_mode(1, c.mode);
        std::int32_t value = -1;
        EXPECT_EQ(mode(1, 0, &value), 0);
        EXPECT_EQ(packed(value), c.code) << c.mode;
    }
    nc.set_mode(1, sim::kModeMdi);
    // Three letters and the terminator fill the buffer exactly. The start text differs from every
    // name, so it also shows whether anything was written.
    char text[4] = "xxx";
    EXPECT_EQ(mode(1, 1, text), 0);
    EXPECT_STREQ(text, "MDI");

    nc.set_emergency_stop(true);
    std::int32_t value = -1;
    EXPECT_EQ(condition(1, 0, &value), 0);
    EXPECT_EQ(packed(value), std::string("EMG\0", 4));
    EXPECT_EQ(condition(1, 1, text), 0);
    EXPECT_STREQ(text, "EMG");
    nc.set_emergency_stop(false);

    // A failed read is not examined: the zeroed buffer gives the code of 0.
    nc.inject(sim::Fault{sim::Fault::Kind::time_out, nc_item::kCondition, static_cast<std::int32_t>(0x82020014u), 1});
    // The call still returns 0, so a caller cannot tell a failed read from a real reset by the
    // return value. The NC is idle at this point, which would otherwise be shown as ready.
    EXPECT_EQ(condition(1, 0, &value), 0);
    EXPECT_EQ(packed(value), std::string("RST\0", 4));
}

TEST_F(NcState, TablesHoldOneEntryPerPartSystem) {
    auto entry = lib->fn<int (*)(int, CString*)>("GetNcOPMode");
    auto condition_entry = lib->fn<int (*)(int, CString*)>("GetNcOPCondition");
    // The mode is set before Init, yet the entry shows it only after Create: Init just prepares
    // the table and Create reads the NC. Calls must come in that order before an entry is fetched.
    nc.set_mode(1, sim::kModeJog);
    ASSERT_EQ(lib->call("InitNcOperationMode"), 0);
    ASSERT_EQ(lib->call("InitNcOperationCondition"), 0);
    CString text("before");
    EXPECT_EQ(entry(0, &text), 0);
    EXPECT_EQ(text, CString("")) << "Init leaves empty entries";
    ASSERT_EQ(lib->fn<int (*)(int)>("CreateNcOperationMode")(1), 0);
    // The condition table is built with 0 and the mode table with 1, so this test goes through
    // both ways of filling a table.
    ASSERT_EQ(lib->fn<int (*)(int)>("CreateNcOperationCondition")(0), 0);
    EXPECT_EQ(entry(0, &text), 0);
    EXPECT_EQ(text, CString("JOG"));
    EXPECT_EQ(condition_entry(0, &text), 0);
    EXPECT_EQ(text, CString("RDY"));
    text = "kept";
    // An index out of range is no error for the caller: the return value is 0 and the text stays
    // as it was. Indexes here start at 0, unlike the part system numbers of GetNcOperationMode.
    EXPECT_EQ(entry(1, &text), 0) << "one part system: index 1 is the table size";
    EXPECT_EQ(text, CString("kept"));
    EXPECT_EQ(entry(-1, &text), 0);
    EXPECT_EQ(text, CString("kept"));
}

// Two part systems that the operator's panel sets apart: $1 in jog, $2 in
// memory mode running a long dwell.
class NcStateOfTwoSystems : public InformationOnNc {
protected:
    NcStateOfTwoSystems() : InformationOnNc(two_systems()) {}
    static sim::MachineSpec two_systems() {
        sim::MachineSpec spec = machine();
        // A copy of the first part system with its axes renamed from 'U' on, so X, Y and Z are
        // joined by U, V and W and no two axes share a name.
        sim::SystemSpec second = spec.systems.at(0);
        for (std::size_t a = 0; a < second.axes.size(); ++a) second.axes[a].name = std::string(1, static_cast<char>('U' + a));
        spec.systems.push_back(second);
        return spec;
    }
};

TEST_F(NcStateOfTwoSystems, TableEntriesShowTheirOwnPartSystem) {
    nc.set_auto_operator(false);
    nc.set_mode(1, sim::kModeJog);
    // The program must be stored before it can be selected, and memory mode must be set before
    // cycle start. The dwell keeps $2 running while both rounds below read its condition; at M30
    // it would end.
    ASSERT_EQ(nc.put_file("M01:\\PRG\\USER\\1", "G04 X60.\r\nM30\r\n%"), 0);
    ASSERT_EQ(nc.select_program(2, "M01:\\PRG\\USER\\1"), 0);
    nc.set_mode(2, sim::kModeMem);
    nc.press_cycle_start(2);
    // Both run states are checked on the simulated NC itself, so a wrong entry below points to the
    // library and not to a program that did not start.
    ASSERT_TRUE(nc.running(2));
    ASSERT_FALSE(nc.running(1));

    auto mode_entry = lib->fn<int (*)(int, CString*)>("GetNcOPMode");
    auto condition_entry = lib->fn<int (*)(int, CString*)>("GetNcOPCondition");
    for (const int supported : {1, 0}) {
        // Init is repeated in each round, so the second one cannot pass on entries left by the
        // first. The same holds for the texts, which are made anew below.
        ASSERT_EQ(lib->call("InitNcOperationMode"), 0);
        ASSERT_EQ(lib->call("InitNcOperationCondition"), 0);
        ASSERT_EQ(lib->fn<int (*)(int)>("CreateNcOperationMode")(supported), 0);
        ASSERT_EQ(lib->fn<int (*)(int)>("CreateNcOperationCondition")(supported), 0);
        CString modes[2], conditions[2];
        for (int s = 0; s < 2; ++s) {
            EXPECT_EQ(mode_entry(s, &modes[s]), 0);
            EXPECT_EQ(condition_entry(s, &conditions[s]), 0);
        }
        // Each entry is compared with its own part system's state. As the two differ in both mode
        // and condition, a table filled from one system alone, or with the order swapped, would be
        // noticed.
        EXPECT_EQ(modes[0], CString("JOG")) << "as text: " << supported;
        EXPECT_EQ(conditions[0], CString("RDY")) << "as text: " << supported;
        EXPECT_EQ(modes[1], CString("MEM")) << "as text: " << supported;
        EXPECT_EQ(conditions[1], CString("AUT")) << "$2 runs its program; as text: " << supported;
    }
}

TEST_F(NcState, TuningReadinessFollowsTheOperationMode) {
    auto ready = lib->fn<int (*)(int, int, int*)>("CheckTuningExecReady");
    struct Case {
        int mode, state;
    };
    // Mode 0 is ready and gives 0. Another known mode gives 0x100 plus its number, so 6 becomes
    // 0x106 and 14 becomes 0x10E. A number that is no known mode, such as 15 or -1, gives 0x200.
    for (const Case& c : {Case{0, 0}, Case{6, 0x106}, Case{14, 0x10E}, Case{15, 0x200}, Case{-1, 0x200}}) {
        nc.set_mode(1, c.mode);
        int state = -1;
        EXPECT_EQ(ready(0, 0, &state), 0);
        EXPECT_EQ(state, c.state) << c.mode;
    }
    EXPECT_EQ(ready(0, 0, nullptr), -1);
}

TEST_F(NcState, SupportFlagsAndTheTuningRequestWord) {
    auto support = lib->fn<int (*)(int, int*)>("IsNCSupportKVTFunction");
    int flag = -1;
    EXPECT_EQ(support(0, &flag), 0);
    EXPECT_EQ(flag, 1);
    // A function the NC lacks is no error: the call returns 0 and the answer is in the flag alone.
    // The flag still holds 1 from the call before, so the 0 must have been stored.
    EXPECT_EQ(support(16, &flag), 0);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(lib->fn<int (*)(int, int*)>("CheckNcStatusForKVTFunction")(0, &flag), 0);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(lib->fn<int (*)(int*)>("IsNCSupportSP")(&flag), 0);
    EXPECT_EQ(flag, 1);

    const int request = 0;
    // The item is set to 5 first, so that the 0 read back must come from the request, which is
    // passed by pointer.
    set_nc_item(0, 74, 82, 5);
    EXPECT_EQ(lib->fn<int (*)(const int*)>("SetKVTRequestToCNCFunction")(&request), 0);
    EXPECT_EQ(nc_item(0, 74, 82), 0);
}

TEST_F(NcState, InputChecksWriteTheValueAndReportWhetherTheNcTookIt) {
    auto common = lib->fn<int (*)(int, int*)>("CheckInputCommonNo");
    auto device = lib->fn<int (*)(const char*, int*)>("CheckInputPlcDevice");
    int ok = -1;
    EXPECT_EQ(common(510, &ok), 0);
    EXPECT_EQ(ok, 1);
    // The check works by writing the number to the NC, so the item keeps the number afterwards. It
    // is not a query without effect.
    EXPECT_EQ(nc_item(0, 74, 55), 510);
    const auto refused = static_cast<std::int32_t>(0x80030104u);
    nc.inject(sim::Fault{sim::Fault::Kind::refuse_write, nc_item::kCommonVariable, refused, 1});
    // A refusal shows in both places: the NC's code is returned and the flag, still 1 from the
    // accepted number, is put to 0.
    EXPECT_EQ(common(99999, &ok), refused);
    EXPECT_EQ(ok, 0);

    EXPECT_EQ(device("M100", &ok), 0);
    EXPECT_EQ(ok, 1);
    sim::Datum d;
    ASSERT_EQ(nc.get_data(0, 0, 74, 56, 16, d), 0);
    EXPECT_EQ(d.text, "M100");
    // Longer than the library passes on. The 40 characters are cut to 31, which with a terminator
    // fill 32 bytes, and the call succeeds, so the caller is not told of the cut.
    const std::string long_name(40, 'D');
    EXPECT_EQ(device(long_name.c_str(), &ok), 0);
    ASSERT_EQ(nc.get_data(0, 0, 74, 56, 16, d), 0);
    EXPECT_EQ(d.text, std::string(31, 'D')) << "at most 31 characters";
    nc.inject(sim::Fault{sim::Fault::Kind::refuse_write, nc_item::kPlcDevice, refused, 1});
    EXPECT_EQ(device("X0", &ok), refused);
    EXPECT_EQ(ok, 0);

    const std::string log = trace();
    EXPECT_NE(log.find("CheckInputCommonNo()\r\n"), std::string::npos);
    EXPECT_NE(log.find("CheckInputPlcDevice()\r\n"), std::string::npos);
}

// --- machine compensation ------------------------------------------------------

class Compensation : public InformationOnNc {
protected:
    static std::vector<CompensationWord> words() { return default_compensation_words(); }
    void fill(long long base) { fill_compensation(nc, words(), base); }
    std::vector<long long> values() { return compensation_values(nc, words()); }
    // What values() must give after fill(base): sequence(100) is 100, 101, 102 and so on. As each
    // word has its own value, words that are restored in the wrong order are noticed too.
    static std::vector<long long> sequence(long long base) {
        std::vector<long long> out;
        for (std::size_t k = 0; k < words().size(); ++k) out.push_back(base + static_cast<long long>(k));
        return out;
    }
    // Mode 0 saves the words and clears them, mode 1 writes the saved ones back. Another mode,
    // such as 7, returns 0 and touches neither the words nor what is saved.
    int status(int mode) { return lib->fn<int (*)(int)>("NcSetMachineCompensationStatus")(mode); }
};

TEST_F(Compensation, SaveClearsEveryWordAndRestoreBringsBackWhatWasRead) {
    fill(100);
    // Equal values alone would not show that nothing was written, so the trace from here on is
    // searched for a write call as well.
    const auto before = trace().size();
    EXPECT_EQ(status(1), 0) << "nothing saved yet";
    EXPECT_EQ(trace().find("kezSetData", before), std::string::npos);
    EXPECT_EQ(values(), sequence(100));

    EXPECT_EQ(status(0), 0);
    EXPECT_EQ(values(), std::vector<long long>(words().size(), 0));
    // Made while a save is held, so the restore after it also shows that an unknown mode does not
    // empty the store.
    EXPECT_EQ(status(7), 0);
    EXPECT_EQ(values(), std::vector<long long>(words().size(), 0));
    EXPECT_EQ(status(1), 0);
    EXPECT_EQ(values(), sequence(100));
    // The restore emptied the store.
    fill(300);
    // With a store that still held the first values, this would overwrite the 300s with 100, 101
    // and so on.
    EXPECT_EQ(status(1), 0);
    EXPECT_EQ(values(), sequence(300));
}

TEST_F(Compensation, ASecondSaveKeepsTheMachinesValues) {
    fill(100);
    EXPECT_EQ(status(0), 0);
    // At this point every word reads 0. Saving again would replace the machine's values by zeros,
    // and the restore could no longer bring them back, so the first save must stand.
    EXPECT_EQ(status(0), 0);
    EXPECT_EQ(status(1), 0);
    EXPECT_EQ(values(), sequence(100));
}

TEST_F(Compensation, AFailedClearPutsBackWhatItHadCleared) {
    fill(100);
    const auto refused = static_cast<std::int32_t>(0x80030104u);
    nc.inject(sim::Fault{sim::Fault::Kind::refuse_write, nc_item::kCompensationWords, refused, 1});
    EXPECT_EQ(status(0), refused);
    EXPECT_EQ(values(), sequence(100)) << "no word stays cleared";
    // New values make the next check meaningful: if the failed switch-off had left anything in the
    // store, the restore would bring the 100s back.
    fill(200);
    EXPECT_EQ(status(1), 0);
    EXPECT_EQ(values(), sequence(200)) << "nothing was saved";

    // Here the reading fails, which comes before the first clear. The words must therefore keep
    // their values without any put-back.
    nc.inject(sim::Fault{sim::Fault::Kind::time_out, nc_item::kCompensation2, static_cast<std::int32_t>(0x82020014u), 1});
    EXPECT_EQ(status(0), static_cast<int>(0x82020014u)) << "a failed read";
    EXPECT_EQ(values(), sequence(200));
}

// The line cut at the first comp1 write: the 28 block words are cleared by
// then, and putting them back at once meets the cut too. The restore made
// once the NC answers again brings every word back, and only once.
TEST_F(Compensation, AClearCutShortIsPutBackOnceTheNcAnswersAgain) {
    fill(100);
    nc.inject(sim::ParameterFault{"comp1", 0, 1, 1, 0, true});
    EXPECT_NE(status(0), 0);
    ASSERT_TRUE(nc.link_down());
    // This attempt fails as well, and must not empty the store: the restore after the line is back
    // depends on it.
    EXPECT_NE(status(1), 0) << "no NC to write to";
    nc.set_link_down(false);
    const std::vector<long long> cut = values();
    // Only the 28 block words are compared, because the clear reached no further. It shows that
    // the later restore has real work to do and does not find the values already in place.
    EXPECT_EQ(std::vector<long long>(cut.begin(), cut.begin() + 28), std::vector<long long>(28, 0))
        << "the block words stood cleared while the NC was away";
    EXPECT_EQ(status(1), 0);
    EXPECT_EQ(values(), sequence(100));
    fill(300);
    EXPECT_EQ(status(1), 0);
    EXPECT_EQ(values(), sequence(300)) << "the store was emptied";
}

// The words that stand apart, as the library tells them for the user to set
// by hand: each named by its word, with its axis and the value read from it
// before the switch-off, marked unconfirmed only where a write to it went
// unanswered. A word that read 0 stands as before and is not told.
class CompensationApart : public Compensation {
protected:
    // A serial axis of -1 stands for a word that belongs to no axis. The comparison and the output
    // operator let whole lists be compared and printed; an unconfirmed comp1 of the first axis
    // that read 128 appears as #2011@0=128?.
    struct Word {
        std::string name;
        int serial_axis;
        int saved;
        bool unconfirmed;
        bool operator==(const Word&) const = default;
        friend std::ostream& operator<<(std::ostream& out, const Word& w) {
            return out << w.name << "@" << w.serial_axis << "=" << w.saved << (w.unconfirmed ? "?" : "");
        }
    };
    // Asks for index 0, 1, 2 and so on until the export returns something other than 0, which
    // marks the end of the list. The outputs are reset for each index, so nothing is carried over
    // from the word before.
    std::vector<Word> apart() {
        auto get = lib->fn<int (*)(int, char*, int*, int*, int*)>("NcGetMachineCompensationApart");
        std::vector<Word> out;
        for (int index = 0;; ++index) {
            char name[16] = {};
            int axis = 0, saved = 0, unconfirmed = 0;
            if (get(index, name, &axis, &saved, &unconfirmed) != 0) break;
            out.push_back({name, axis, saved, unconfirmed != 0});
        }
        return out;
    }
    // Every word of the default machine in the library's order, saved from
    // base, base + 1, ...: the block words, comp1 (#2011) and comp2 (#2012)
    // of each servo axis, the words of item 6.
    static std::vector<Word> every_word(int base) {
        std::vector<Word> out;
        // With base 100 the block words B142 to B169 take 100 to 127, comp1 and comp2 of the three
        // axes 128 to 133, and the 32 W words 134 to 165. The order must match that of fill(),
        // because each value is tied to its place.
        for (int i = 0; i < 28; ++i) out.push_back({"B" + std::to_string(142 + i), -1, base++, false});
        for (int serial = 0; serial < 3; ++serial) {
            out.push_back({"#2011", serial, base++, false});
            out.push_back({"#2012", serial, base++, false});
        }
        for (int j = 0; j < 32; ++j) out.push_back({"W" + std::to_string(105700 + 2 * j), -1, base++, false});
        return out;
    }
};

TEST_F(CompensationApart, TheLineCutInTheSwitchOffLeavesTheClearedWordsNamedWithTheirValues) {
    fill(100);
    // The first block word reads 0: it stands as before however the clear went.
    ASSERT_EQ(nc.set_data(0, 0, 102, 142, 2, sim::Datum::of(0LL)), 0);
    EXPECT_EQ(apart(), std::vector<Word>{}) << "nothing switched off yet";
    nc.inject(sim::ParameterFault{"comp1", 0, 1, 1, 0, true});
    EXPECT_NE(status(0), 0);
    ASSERT_TRUE(nc.link_down());
    // The block words were cleared and answered; the clear of comp1 of the
    // first axis went unanswered (and so did the put-back tried at once, which
    // met the cut at the first block word).
    const std::vector<Word> all = every_word(100);
    // Starts at the second block word, because the first one read 0 and is not told. That leaves
    // 27 words, each cleared with an answer from the NC.
    std::vector<Word> expected(all.begin() + 1, all.begin() + 28);
    // The saved value is 100 + 28, as comp1 of the first axis follows the 28 block words. The NC
    // may or may not have taken the clear, hence the mark.
    expected.push_back({"#2011", 0, 128, true});
    EXPECT_EQ(apart(), expected);
    EXPECT_NE(status(1), 0) << "no NC to write to";
    // A restore that cannot reach the NC must neither drop words from the list nor mark further
    // ones.
    EXPECT_EQ(apart(), expected);

    nc.set_link_down(false);
    EXPECT_EQ(status(1), 0);
    EXPECT_EQ(apart(), std::vector<Word>{}) << "every word holds its value again";
}

TEST_F(CompensationApart, APutBackTheNcRefusesLeavesTheWordsNamedAsClearedNotUnconfirmed) {
    fill(100);
    EXPECT_EQ(status(0), 0);
    const std::vector<Word> all = every_word(100);
    EXPECT_EQ(apart(), all) << "all cleared and answered";
    const auto refused = static_cast<std::int32_t>(0x80030104u);
    // A refusal is an answer: the NC did not take the write, so the word surely stands as before.
    // That is why no word is marked unconfirmed below, unlike after a cut line.
    nc.inject(sim::Fault{sim::Fault::Kind::refuse_write, nc_item::kCompensation1, refused, 1});
    EXPECT_EQ(status(1), refused);
    // The block words went back; the refused comp1 and all after it stand at 0.
    EXPECT_EQ(apart(), std::vector<Word>(all.begin() + 28, all.end()));
    // The fault is used up, so this call writes the words still listed. Those put back before the
    // refusal keep their values, as the comparison of all words shows.
    EXPECT_EQ(status(1), 0);
    EXPECT_EQ(apart(), std::vector<Word>{});
    EXPECT_EQ(values(), sequence(100));
}

// --- controller type 1 ----------------------------------------------------------

// The TCP controller: every item access goes through ZpkLink.
class TcpInformation : public OnTcpController<InformationOnNc> {
protected:
    TcpInformation() : OnTcpController(as_tcp_controller(tcp_machine())) {}
    // Differs from the 620 of the Z axis, so an answer taken from the wrong axis would be noticed.
    static constexpr int kSpindleFilterHz = 410;
    static sim::MachineSpec tcp_machine() {
        sim::MachineSpec spec = described_machine();
        spec.spindles.at(0).aflt_freq = kSpindleFilterHz;
        return spec;
    }
};

TEST_F(TcpInformation, NumbersTheControllerGivesForTextsAreReadAsTheirDigits) {
    int rotary = -1;
    EXPECT_EQ(info(0, 0, "IS_ROT", rotary), 0) << trace();
    EXPECT_EQ(rotary, 0);
    EXPECT_EQ(info(0, 2, "IS_ROT", rotary), 0);
    EXPECT_EQ(rotary, 1);
    std::string text;
    EXPECT_EQ(servo_info("AFLT_FREQ", 2, text), 0);
    EXPECT_EQ(text, "620");
    // The spindle keeps the frequency as a plain number on this controller.
    EXPECT_EQ(servo_info("AFLT_FREQ", 3, text), 0);
    EXPECT_EQ(text, std::to_string(kSpindleFilterHz));
    EXPECT_EQ(nc_info("AXISNUM", 0, text), 0);
    EXPECT_EQ(text, "2");
}

TEST_F(TcpInformation, TheModeWordsLowestBitGivesTheReadiness) {
    auto ready = lib->fn<int (*)(int, int, int*)>("CheckTuningExecReady");
    struct Case {
        int mode, state;  // the simulated NC sets bit 5 for mode 13, bit m for modes 0 to 4
    };
    // The library turns the lowest set bit back into a mode number. Bit 2 is mode 2 and gives
    // 0x102, but bit 5 is mode 13 and gives 0x10D, so the bit number cannot be used as the mode.
    for (const Case& c : {Case{0, 0}, Case{13, 0x10D}, Case{2, 0x102}, Case{15, 0x200}}) {
        nc.set_mode(1, c.mode);
        int state = -1;
        EXPECT_EQ(ready(0, 0, &state), 0);
        EXPECT_EQ(state, c.state) << c.mode;
    }
}

TEST_F(TcpInformation, CompensationCoversTheWordsOfTheControllersClasses) {
    const std::vector<CompensationWord> words = tcp_compensation_words();
    fill_compensation(nc, words, 500);
    auto values = [&] { return compensation_values(nc, words); };
    // Read back from the NC rather than worked out from the base of 500, so the restore is
    // measured against what the controller really held before the switch-off.
    const std::vector<long long> original = values();
    auto status = lib->fn<int (*)(int)>("NcSetMachineCompensationStatus");
    ASSERT_EQ(status(0), 0) << trace();
    EXPECT_EQ(values(), std::vector<long long>(words.size(), 0));
    ASSERT_EQ(status(1), 0);
    EXPECT_EQ(values(), original);
}

// --- the run state and mode codes on both controller types ------------------------

// A reset that stays on until the next one, so that the NC shows it to every
// read; an NC without the tuning functions, whose display data the library
// builds from the codes.
sim::MachineSpec with_lasting_reset(sim::MachineSpec spec) {
    // One hour, far longer than a test runs. A short reset could end between two reads, and the
    // packed code and the table entry would then show different states.
    spec.reset_hold_ms = 3'600'000;
    spec.function_support = 0;
    return spec;
}

class StateCodesOnR5qt : public InformationOnNc {
protected:
    StateCodesOnR5qt() : InformationOnNc(with_lasting_reset(machine())) {}
};

class StateCodesOnTcp : public OnTcpController<InformationOnNc> {
protected:
    StateCodesOnTcp() : OnTcpController(as_tcp_controller(with_lasting_reset(machine()))) {}
};

template <class OnController>
class StateCodes : public OnController {
protected:
    // The packed code (asText 0) and the table entry built from the codes
    // (supported 0) of item 4 or 5 of the first part system.
    std::pair<std::string, std::string> codes(const char* read, const char* init, const char* create,
                                              const char* entry) {
        // The base class depends on the template parameter, so its members need "this->" and the
        // call of fn needs the word "template" to compile.
        std::int32_t value = -1;
        EXPECT_EQ(this->lib->template fn<int (*)(int, int, void*)>(read)(1, 0, &value), 0);
        EXPECT_EQ(this->lib->call(init), 0);
        // The 0 makes the library build the entry from the code and not from a text. The part
        // system is number 1 for the read above and index 0 for the entry below, the same one in
        // both.
        EXPECT_EQ(this->lib->template fn<int (*)(int)>(create)(0), 0);
        // GetNcOPMode returns 0 even when it stores nothing, so the start text is what shows a
        // missing entry.
        CString text("untouched");
        EXPECT_EQ(this->lib->template fn<int (*)(int, CString*)>(entry)(0, &text), 0);
        return {packed(value), text.GetString()};
    }
};

using Controllers = ::testing::Types<StateCodesOnR5qt, StateCodesOnTcp>;
TYPED_TEST_SUITE(StateCodes, Controllers);

TYPED_TEST(StateCodes, ConditionTellsAnEmergencyStopAndAResetApart) {
    struct Case {
        const char* what;
        std::function<void(sim::Nc&)> make;
        const char* text;
    };
    // The order matters, because nothing is undone between the cases: the idle state must come
    // first, and the emergency stop is set without the reset being taken back.
    const Case cases[] = {
        {"idle", [](sim::Nc&) {}, "RDY"},
        {"reset", [](sim::Nc& nc) { nc.reset(); }, "RST"},
        {"emergency stop", [](sim::Nc& nc) { nc.set_emergency_stop(true); }, "EMG"},
    };
    for (const Case& c : cases) {
        c.make(this->nc);
        const auto [code, entry] = this->codes("GetNcOperatingCondition", "InitNcOperationCondition",
                                               "CreateNcOperationCondition", "GetNcOPCondition");
        // Length 4 takes in the literal's terminating zero, which packed() also delivers. The
        // table entry is an ordinary text and is compared without it.
        EXPECT_EQ(code, std::string(c.text, 4)) << c.what;
        EXPECT_EQ(entry, c.text) << c.what;
    }
}

TYPED_TEST(StateCodes, DisplayDataOfAnNcWithoutTheTuningFunctionsHoldTheCodes) {
    this->nc.set_mode(1, sim::kModeMdi);
    this->nc.set_emergency_stop(true);
    // This one call fills both tables, so no Init or Create is needed before the entries are
    // fetched.
    ASSERT_EQ(this->lib->call("PreparedDispData"), 0);
    CString mode, condition;
    EXPECT_EQ(this->lib->template fn<int (*)(int, CString*)>("GetNcOPMode")(0, &mode), 0);
    EXPECT_EQ(this->lib->template fn<int (*)(int, CString*)>("GetNcOPCondition")(0, &condition), 0);
    EXPECT_EQ(mode, CString("MDI"));
    EXPECT_EQ(condition, CString("EMG"));
}

// The same NCs with the tuning functions (function-support bit 0): the
// tables a plug-in shows hold the NC's own texts where the NC keeps texts,
// and the same names where it keeps a status word and a mode bit set.
sim::MachineSpec with_tuning_functions(sim::MachineSpec spec) {
    // The call sets function_support to 0, so the 1 must be set after it. In the opposite order
    // these NCs would have no tuning functions, and the tests would repeat the code path of
    // StateCodes.
    spec = with_lasting_reset(std::move(spec));
    spec.function_support = 1;
    return spec;
}

class TuningFunctionsOnR5qt : public InformationOnNc {
protected:
    TuningFunctionsOnR5qt() : InformationOnNc(with_tuning_functions(machine())) {}
};

class TuningFunctionsOnTcp : public OnTcpController<InformationOnNc> {
protected:
    TuningFunctionsOnTcp() : OnTcpController(as_tcp_controller(with_tuning_functions(machine()))) {}
};

template <class OnController>
class DisplayTables : public OnController {};

using ControllersWithTuningFunctions = ::testing::Types<TuningFunctionsOnR5qt, TuningFunctionsOnTcp>;
TYPED_TEST_SUITE(DisplayTables, ControllersWithTuningFunctions);

TYPED_TEST(DisplayTables, NameTheModeAndTheConditionOfThePartSystem) {
    struct Case {
        const char* what;
        int mode;
        std::function<void(sim::Nc&)> make;
        const char* modeText;
        const char* conditionText;
    };
    // The idle case comes first because the reset and the stop are not taken back. The mode
    // changes from MDI to MEM after it, so an entry left over from the first round would be
    // noticed.
    const Case cases[] = {
        {"idle in MDI", sim::kModeMdi, [](sim::Nc&) {}, "MDI", "RDY"},
        {"reset", sim::kModeMem, [](sim::Nc& nc) { nc.reset(); }, "MEM", "RST"},
        {"emergency stop", sim::kModeMem, [](sim::Nc& nc) { nc.set_emergency_stop(true); }, "MEM", "EMG"},
    };
    for (const Case& c : cases) {
        this->nc.set_mode(1, c.mode);
        c.make(this->nc);
        // The tables hold what was read at this call, so it is repeated after each change of the
        // NC's state.
        ASSERT_EQ(this->lib->call("PreparedDispData"), 0);
        CString mode("untouched"), condition("untouched");
        EXPECT_EQ(this->lib->template fn<int (*)(int, CString*)>("GetNcOPMode")(0, &mode), 0);
        EXPECT_EQ(this->lib->template fn<int (*)(int, CString*)>("GetNcOPCondition")(0, &condition), 0);
        EXPECT_EQ(mode, CString(c.modeText)) << c.what;
        EXPECT_EQ(condition, CString(c.conditionText)) << c.what;
    }
}

TYPED_TEST(StateCodes, ModeCodeNamesTheModeOfThePartSystem) {
    // Two modes in turn on the same NC, so a code or an entry that kept its first value would fail
    // in the second round.
    for (const auto& [mode, text] : {std::pair{sim::kModeMem, "MEM"}, std::pair{sim::kModeMdi, "MDI"}}) {
        this->nc.set_mode(1, mode);
        const auto [code, entry] =
            this->codes("GetNcOperationMode", "InitNcOperationMode", "CreateNcOperationMode", "GetNcOPMode");
        EXPECT_EQ(code, std::string(text, 4)) << text;
        EXPECT_EQ(entry, text) << text;
    }
}

}  // namespace
