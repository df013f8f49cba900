// The lost-motion tuning on the simulated NC through the NC interface library,
// against the friction the machine file gives each axis
// (tests/oracle/backlash/lostmotion_reference.txt), and its rules on given
// records with the NC's own reads and writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "graph/draw_graph.h"
#include "matwrap/matrix.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "plugin_framework/run_program.h"
#include "plugin_libs/lost_motion/lostmotion_tuning.h"
#include "lostmotion_fixture.h"

namespace {

using backlash::CLostmotionTuning;

constexpr int kX = 0, kZ = 2;
constexpr std::int32_t kRefused = static_cast<std::int32_t>(0x82010006u);

struct Reference {
    double plus = 0, minus = 0;
    int tof = 0, lmc1 = 0;
};

// The oracle's line of an axis.
Reference ReferenceOf(const std::string& axis) {
    std::ifstream in(LOSTMOTION_REFERENCE);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string word, name, key;
        Reference r;
        double feed = 0;
        words >> word >> name >> key >> feed >> key >> r.plus >> key >> r.minus >> key >> r.tof >> key >> r.lmc1;
        if (name == axis) return r;
    }
    ADD_FAILURE() << "no reference for " << axis;
    return {};
}

// A record of n samples of a constant current (row 0 time, row 1 current).
CMatrix Constant(double current, int n = 40) {
    CMatrix m(2, n);
    for (int i = 0; i < n; ++i) {
        m[0][i] = i * 0.0017777777777777779;
        m[1][i] = current;
    }
    return m;
}

class LostMotionTuning : public lmtest::LostMotionOnSimulatedNc {
protected:
    explicit LostMotionTuning(sim::MachineSpec spec = kvtif_testing::machine())
        : LostMotionOnSimulatedNc(std::move(spec)) {}

    void Configure(CLostmotionTuning& t, int axis, int torqueOffset) {
        ASSERT_EQ(t.SetTarget(0, axis), 1);
        t.SetTorqueOffsetTuning(torqueOffset);
        CStringArray paths;
        double seconds[3] = {};
        Programs(axis, paths, seconds);
        ASSERT_EQ(t.SetTestPrograms(paths, seconds), 1);
    }
};

TEST_F(LostMotionTuning, AnAxisWithoutGravityGetsNoOffsetAndTwiceItsSlidingFriction) {
    const Reference x = ReferenceOf("X");
    const int ssf1 = Servo(kX, "SSF1");
    CLostmotionTuning t;
    Configure(t, kX, 1);
    ASSERT_EQ(t.Run(), 0);
    EXPECT_NEAR(t.PlusFriction(), x.plus, 0.15);
    EXPECT_NEAR(t.MinusFriction(), x.minus, 0.15);
    EXPECT_EQ(Servo(kX, "TOF"), x.tof);
    EXPECT_EQ(Servo(kX, "LMC1"), x.lmc1);
    EXPECT_EQ(Servo(kX, "SSF1"), (ssf1 & 0xFCFF) | 0x0200);
    EXPECT_EQ(t.ResultLMC1(), x.lmc1);
}

TEST_F(LostMotionTuning, TheGravityAxisTakesItsLoadAsTorqueOffset) {
    const Reference z = ReferenceOf("Z");
    ASSERT_GT(z.tof, 1) << "the machine's Z carries a load";
    CLostmotionTuning t;
    Configure(t, kZ, 1);
    const auto start = platform::clock::current().now();
    ASSERT_EQ(t.Run(), 0);
    EXPECT_LE(std::abs(Servo(kZ, "TOF") - z.tof), 1);
    EXPECT_EQ(Servo(kZ, "TOF"), t.ResultTOF());
    EXPECT_EQ(Servo(kZ, "LMC1"), z.lmc1);
    // One write per unit from 0, each followed by 100 ms.
    EXPECT_GE(platform::clock::current().now() - start, std::chrono::milliseconds(100) * (t.ResultTOF() + 1));
}

TEST_F(LostMotionTuning, WithoutTheOffsetItemTheOffsetStaysAndTheCompensationIsStillSet) {
    SetServo(kZ, "TOF", 7);
    CLostmotionTuning t;
    Configure(t, kZ, 0);
    ASSERT_EQ(t.Run(), 0);
    EXPECT_EQ(Servo(kZ, "TOF"), 7);
    EXPECT_EQ(t.ResultTOF(), 7);
    EXPECT_EQ(Servo(kZ, "LMC1"), ReferenceOf("Z").lmc1);
    EXPECT_EQ(Servo(kZ, "SSF1") & 0x0300, 0x0200);
}

// --- the rules on given records, with the NC's reads and writes ----------------

struct RuleCase {
    const char* name;
    double plus, minus;
    int torqueOffset;
    int oldTof, oldSsf1;
    int tof, lmc1, ssf1;
};

class CalculationRules : public LostMotionTuning, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(CalculationRules, TruncateBeforeTheAbsoluteValueAndKeepTheOtherTypeBits) {
    const RuleCase& c = GetParam();
    SetServo(kX, "TOF", c.oldTof);
    SetServo(kX, "SSF1", c.oldSsf1);
    SetServo(kX, "LMC1", 99);
    CLostmotionTuning t;
    ASSERT_EQ(t.SetTarget(0, kX), 1);
    t.SetTorqueOffsetTuning(c.torqueOffset);
    t.SetData(Constant(c.plus), Constant(c.minus));
    const auto start = platform::clock::current().now();
    ASSERT_EQ(t.CalculateParameter(), 0);
    EXPECT_EQ(Servo(kX, "TOF"), c.tof);
    EXPECT_EQ(Servo(kX, "LMC1"), c.lmc1);
    EXPECT_EQ(Servo(kX, "SSF1"), c.ssf1);
    // Every TOF write is followed by 100 ms; none when it stays.
    const auto steps = c.oldTof == c.tof ? 0 : std::abs(c.oldTof - c.tof) + 1;
    const auto spent = platform::clock::current().now() - start;
    EXPECT_GE(spent, std::chrono::milliseconds(100) * steps);
    EXPECT_LT(spent, std::chrono::milliseconds(100) * (steps + 1));
}

INSTANTIATE_TEST_SUITE_P(
    Frictions, CalculationRules,
    ::testing::Values(RuleCase{"Asymmetric", 12.7, -3.2, 1, 0, 0x0100, 4, 15, 0x0200},  // |trunc(15.9)|, trunc(4.75)
                      RuleCase{"SameSide", 1.9, 2.4, 1, 0, 0x0F3F, 2, 0, 0x0E3F},      // |trunc(-0.5)| = 0
                      RuleCase{"NegativeMean", -2.6, -2.2, 1, 0, 0x0300, -2, 0, 0x0200},  // trunc(-2.4) = -2
                      RuleCase{"OffsetDown", -1.5, -3.0, 1, 3, 0x0000, -2, 1, 0x0200},  // 3, 2, 1, 0, -1, -2
                      RuleCase{"OffsetKept", 8.0, -8.0, 1, 0, 0x0200, 0, 16, 0x0200},   // TOF stays: not written
                      RuleCase{"OffsetOff", 30.0, 10.0, 0, 5, 0x0000, 5, 20, 0x0200}),  // offset item off
    [](const ::testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.name); });

TEST(MiddleWindow, TakesSamplesFromThreeTenthsToBeforeSevenTenths) {
    CMatrix nine(2, 9);
    for (int i = 0; i < 9; ++i) nine[1][i] = i >= 2 && i <= 5 ? 4.0 : 100.0;  // trunc(2.7), trunc(6.3)
    double mean = 0;
    ASSERT_TRUE(CLostmotionTuning::MeanOfMiddle(nine, mean));
    EXPECT_DOUBLE_EQ(mean, 4.0);
    EXPECT_FALSE(CLostmotionTuning::MeanOfMiddle(CMatrix(2, 1), mean)) << "trunc(0.7) - trunc(0.3) = 0";
    EXPECT_FALSE(CLostmotionTuning::MeanOfMiddle(CMatrix(2, 0), mean)) << "an empty record";
    EXPECT_FALSE(CLostmotionTuning::MeanOfMiddle(CMatrix(1, 10), mean)) << "no current row";
    EXPECT_TRUE(CLostmotionTuning::MeanOfMiddle(CMatrix(2, 2), mean));
}

TEST(TestPrograms, OnlyExactlyThreeAreTaken) {
    CLostmotionTuning t;
    const double lengths[4] = {1, 2, 3, 4};
    for (int n : {2, 4}) {
        CStringArray paths;
        for (int i = 0; i < n; ++i) paths.Add("p.eia");
        EXPECT_EQ(t.SetTestPrograms(paths, lengths), 0) << n;
    }
    EXPECT_EQ(t.SetTarget(-1, 0), 0);
    EXPECT_EQ(t.SetTarget(0, -1), 0);
}

// --- runs that must leave every parameter as it was ----------------------------

TEST_F(LostMotionTuning, RecordsWithoutSamplesFailBeforeAnyWrite) {
    const std::string before = parameter_snapshot();
    CLostmotionTuning t;
    ASSERT_EQ(t.SetTarget(0, kX), 1);
    t.SetTorqueOffsetTuning(1);
    for (const auto& [plus, minus] : {std::pair{CMatrix(2, 0), CMatrix(2, 0)}, std::pair{Constant(9.0), Constant(-9.0, 1)}}) {
        t.SetData(plus, minus);
        EXPECT_EQ(t.CalculateParameter(), backlash::kLostMotionTooFewSamples);
        EXPECT_EQ(parameter_snapshot(), before);
    }
}

TEST_F(LostMotionTuning, AProgramWithoutSamplingTimeFailsWith259BeforeAnyRun) {
    const std::string before = parameter_snapshot();
    CLostmotionTuning t;
    ASSERT_EQ(t.SetTarget(0, kX), 1);
    CStringArray paths;
    double seconds[3] = {};
    Programs(kX, paths, seconds);
    seconds[2] = 0;  // as left after a program page that found no time
    ASSERT_EQ(t.SetTestPrograms(paths, seconds), 1);
    EXPECT_EQ(t.Run(), backlash::kLostMotionBadSettings);
    EXPECT_EQ(nc.runs_started(1), 0);
    EXPECT_EQ(parameter_snapshot(), before);
}

TEST_F(LostMotionTuning, CancellingTheConfirmationWritesNothingAndStillDraws) {
    const std::string before = parameter_snapshot();
    platform::message_box::ScopedResponder boxes;
    // The runner's progress boxes are answered OK, the confirmation Cancel.
    boxes.responder.answer_with([](const platform::message_box::Box& box) {
        return box.text.rfind("+Friction : ", 0) == 0 ? IDCANCEL : IDOK;
    });
    CDrawGraph graphs;
    CLostmotionTuning t;
    Configure(t, kX, 1);
    t.SetShowWarningDialog(1);
    t.SetShowGraph(1);
    t.SetDrawGraph(&graphs);
    t.SetFontHeight(18);
    ASSERT_EQ(t.Run(), 0);
    const auto asked = boxes.responder.boxes();
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back().text.rfind("+Friction : ", 0), 0u) << "the confirmation comes last";
    EXPECT_NE(asked.back().text.find("\nLMC1 : 16\nSSF1 : 512"), std::string::npos) << asked.back().text;
    EXPECT_EQ(parameter_snapshot(), before);
    EXPECT_EQ(graphs.GetGraphInfoSize(), 2);
}

TEST_F(LostMotionTuning, ARefusedOffsetStepEndsTheRunWithWhatWasWritten) {
    SetServo(kX, "TOF", 3);
    nc.inject(sim::ParameterFault{"TOF", kRefused, 4, 1, 0});  // the fourth write from here
    CLostmotionTuning t;
    ASSERT_EQ(t.SetTarget(0, kX), 1);
    t.SetTorqueOffsetTuning(1);
    t.SetData(Constant(-1.5), Constant(-3.0));  // TOF -2
    const int lmc1 = Servo(kX, "LMC1");
    EXPECT_EQ(t.CalculateParameter(), kRefused);
    EXPECT_EQ(Servo(kX, "TOF"), 1) << "3, 2, 1 written, 0 refused";
    EXPECT_EQ(Servo(kX, "LMC1"), lmc1);
}

TEST_F(LostMotionTuning, AFullProgramAreaShowsItsMessage) {
    const std::string before = parameter_snapshot();
    platform::message_box::ScopedResponder boxes;
    nc.set_program_area_full(true);
    CLostmotionTuning t;
    Configure(t, kX, 1);
    EXPECT_EQ(t.Run(), backlash::kLostMotionNoProgramArea);
    ASSERT_EQ(boxes.responder.boxes().size(), 1u);
    EXPECT_NE(boxes.responder.boxes()[0].text.find("NC"), std::string::npos);
    nc.set_program_area_full(false);
    EXPECT_EQ(parameter_snapshot(), before);
}

// --- the reversal it compensates ----------------------------------------------

// With the full velocity feed forward the droop of a steady feed is nil and
// what is left at a reversal is the lag the friction makes while it turns.
sim::MachineSpec FedForward() {
    sim::MachineSpec spec = kvtif_testing::machine();
    for (auto& axis : spec.systems[0].axes) axis.params["fwd_g"].value = "100";
    return spec;
}

class Reversal : public LostMotionTuning {
protected:
    Reversal() : LostMotionTuning(FedForward()) {}

    // The largest droop [um] within 0.3 s after the axis turns in a stroke
    // out and back at the lost-motion feed.
    double Glitch(int axis) {
        const std::string path = kvtif_testing::scratch() + "/reversal-" + std::to_string(::getpid()) + ".eia";
        const std::string letter(1, "XYZ"[axis]);
        kvtif_testing::write_file(path, "(smptime=2.0)\r\nG91G94G64G49G40\r\nG01" + letter + "20.F" + lmtest::kFeed +
                                            "\r\n" + letter + "-20.\r\nM30\r\n%");
        framework::CRunProgram runner;
        int systems[3] = {0, 0, 0}, axes[3] = {axis, axis, axis}, codes[3] = {80, 1, 34}, flags[3] = {1, 1, 1};
        EXPECT_EQ(runner.SetTargets(3, systems, axes, codes, flags), 1);
        runner.SetSamplingMode(1);
        runner.SetSamplingLength(2.0);
        runner.SetProgramPath(path.c_str());
        CMatrix data;
        EXPECT_EQ(runner.Run(), 0);
        EXPECT_EQ(runner.GetData(data), 0);
        std::filesystem::remove(path);
        // Starting from rest at this slow feed the speed, read as encoder
        // counts per servo period, still drops to nought between counts: the
        // axis is moving out once its speed has reached half the feed's.
        double top = 0;
        for (int i = 0; i < data.Col(); ++i) top = std::max(top, data[1][i]);
        int turn = 0;
        while (turn < data.Col() && !(data[1][turn] > 0.5 * top)) ++turn;  // moving out
        while (turn < data.Col() && data[1][turn] > 0) ++turn;              // until it turns
        EXPECT_LT(turn, data.Col()) << "the axis never turned";
        double peak = 0;
        for (int i = turn; i < data.Col() && data[0][i] < data[0][turn] + 0.3; ++i)
            peak = std::max(peak, std::fabs(data[3][i]) * 1e6);
        return peak;
    }
};

TEST_F(Reversal, TheTunedCompensationHalvesTheGlitchAtLeast) {
    const double before = Glitch(kX);
    ASSERT_GT(before, 5.0) << "the friction shows at the reversal";
    CLostmotionTuning t;
    Configure(t, kX, 1);
    ASSERT_EQ(t.Run(), 0);
    const double after = Glitch(kX);
    EXPECT_LE(after, 0.5 * before) << "before " << before << " um, after " << after << " um";
}

}  // namespace
