// The RigidThread plug-in's whole flow on the simulated NC with the
// launcher's tapping programs: the speeds at the spindle's speed at either
// base period, the synchronisation error on a machining centre and on a lathe
// in either direction, the steady error of unequal loop gains against the
// loops' lag, and the runs the NC, the link or the operator break off, each
// with every NC parameter as before, nothing saved and no program left.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "rigidthread_fixture.h"

namespace {

using platform::uikit::Driver;
using rigidthread_test::RigidThreadOnSimulatedNc;

constexpr long kIntoRun = sim::kTicksPerSecond * 2;  // inside the stroke into the hole
constexpr int kCommand = 33;

// The samples of each stroke at speed: the runs of samples whose speed is
// within 10 % of the largest, each cut to its middle half, where the loops
// have settled. Index lists into the plot.
std::vector<std::vector<std::size_t>> Strokes(const std::vector<tagDPOINT>& speeds) {
    double top = 0;
    for (const tagDPOINT& p : speeds) top = std::max(top, std::fabs(p.y));
    std::vector<std::vector<std::size_t>> strokes;
    std::vector<std::size_t> run;
    for (std::size_t i = 0; i <= speeds.size(); ++i) {
        if (i < speeds.size() && std::fabs(speeds[i].y) > 0.9 * top) {
            run.push_back(i);
            continue;
        }
        if (run.size() > 100) {
            const std::size_t quarter = run.size() / 4;
            strokes.emplace_back(run.begin() + static_cast<long>(quarter), run.end() - static_cast<long>(quarter));
        }
        run.clear();
    }
    return strokes;
}

double Mean(const std::vector<tagDPOINT>& plot, const std::vector<std::size_t>& at, bool size = false) {
    double sum = 0;
    for (std::size_t i : at) sum += size ? std::fabs(plot[i].y) : plot[i].y;
    return at.empty() ? 0.0 : sum / static_cast<double>(at.size());
}

// One count of Z's encoder (PIT 10 mm over RNG1 100 thousand pulses a turn,
// 0.1 um) as spindle angle at the tap's pitch.
constexpr double kZCountDeg = 360.0 * (10.0 / 100000.0) / rigidthread_test::kPitch;

// The error where the axes stood before the tap. The error counts from the
// first sample, and Z, holding the head against gravity, dithers at rest
// between two counts of its encoder: the first sample may read either. Where
// Z stood is the error's median over the samples before the spindle starts.
double ErrorAtRest(const std::vector<tagDPOINT>& error, const std::vector<tagDPOINT>& spindle) {
    std::vector<double> rest;
    for (std::size_t i = 0; i < error.size(); ++i) {
        rest.push_back(error[i].y);
        if (i >= spindle.size() || spindle[i].y != 0) break;
    }
    if (rest.empty()) return 0.0;
    std::nth_element(rest.begin(), rest.begin() + static_cast<long>(rest.size() / 2), rest.end());
    return rest[rest.size() / 2];
}

// A machine whose Z reads positions in 0.05 um, finer than the 0.18 degrees
// one count of the default 0.5 um makes at a pitch of 1 mm.
sim::MachineSpec FineZ(sim::MachineSpec spec = kvtif_testing::machine()) {
    sim::ParamSpec unit;
    unit.value = "C";
    spec.systems[0].axes[rigidthread_test::kTapAxis].params["unit"] = unit;
    return spec;
}

class FineTap : public RigidThreadOnSimulatedNc {
protected:
    FineTap() : RigidThreadOnSimulatedNc(FineZ()) {}
};

TEST_F(FineTap, TheFeedbackSpeedsReadTheSpindleSpeedAndTheSteadyErrorIsSmall) {
    ASSERT_TRUE(Measure());
    const std::vector<tagDPOINT> tapping = Plot(1, 0), spindle = Plot(1, 1), error = Plot(0, 0);
    const auto strokes = Strokes(spindle);
    ASSERT_EQ(strokes.size(), 2u) << "in and out";
    const double rest = ErrorAtRest(error, spindle);
    EXPECT_LE(std::fabs(rest), kZCountDeg * 1.01) << "the first sample within a count of where Z stood";
    for (const auto& stroke : strokes) {
        EXPECT_NEAR(Mean(tapping, stroke, true), rigidthread_test::kSpin, 1.0);
        EXPECT_NEAR(Mean(spindle, stroke, true), rigidthread_test::kSpin, 1.0);
        for (std::size_t i : stroke) ASSERT_LT(std::fabs(error[i].y - rest), 0.05) << "at " << error[i].x << " s";
    }
    EXPECT_EQ(Setting("SynchronousTap", "SmpDataCH1"), "32");
    EXPECT_EQ(Setting("SynchronousTap", "SamplingCycle"), "1");
    EXPECT_EQ(Setting("SynchronousTap", "SpReverse"), "0");
    EXPECT_EQ(Setting("SynchronousTap_Pre", "Axis1"), "2");
    // The ranges the drawing computed, stored for the next run.
    EXPECT_EQ(std::stod(Setting("SynchronousTap", "XMin")), 0.0);
    EXPECT_GT(std::stod(Setting("SynchronousTap", "XMax2")), 5.0);
    EXPECT_GT(std::stod(Setting("SynchronousTap", "YMax2")), rigidthread_test::kSpin);
    EXPECT_EQ(user_programs(), programs_before);
}

// The spindle's sense on both machine kinds and both polarities of the
// launcher: the commanded spindle angle is the one the axis travel demands.
struct KindCase {
    const char* name;
    bool lathe;
    int direction;
    friend void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }
};

class BothMachineKinds : public RigidThreadOnSimulatedNc, public ::testing::WithParamInterface<KindCase> {
protected:
    BothMachineKinds()
        : RigidThreadOnSimulatedNc(GetParam().lathe ? rigidthread_test::Lathe(FineZ()) : FineZ(),
                                   GetParam().lathe ? probehub::kMachineLathe : probehub::kMachineCentre) {}
};

TEST_P(BothMachineKinds, TheCommandedSpindleFollowsTheAxisTravel) {
    WriteProgram(GetParam().direction);
    framework::CKvtIniAccessor("ProbeHub.ini").WriteInt("SynchronousTap", "SmpDataCH1", kCommand);
    ASSERT_TRUE(Measure());
    const std::vector<tagDPOINT> error = Plot(0, 0);
    ASSERT_GT(error.size(), 2000u);
    for (const tagDPOINT& p : error) ASSERT_LT(std::fabs(p.y), 0.05) << "at " << p.x << " s";
    const auto strokes = Strokes(Plot(1, 1));
    ASSERT_EQ(strokes.size(), 2u);
    const std::vector<tagDPOINT> tapping = Plot(1, 0), spindle = Plot(1, 1);
    for (const auto& stroke : strokes) EXPECT_NEAR(Mean(tapping, stroke), Mean(spindle, stroke), 1.0) << "one curve";
}

// An R point above the start (G91: 3 mm up, then 5 mm from there down into the
// hole, so the axis goes farther up than down from where it started). The
// error counts from the first sample, so the rapid stroke to the R point,
// with the spindle still, reads as its travel in spindle angle (3 mm at a
// pitch of 1 mm: 1080 degrees); the tap itself adds nothing to it in either
// stroke. Counted with the wrong side of the hole, the strokes in and out
// would add twice their travel.
TEST_F(FineTap, AnRPointAboveTheStartAddsNoErrorToTheStrokeToIt) {
    WriteProgram(0, "-5", nullptr, "3");
    ASSERT_NE(kvtif_testing::read_file(program.string()).find("Z-5.R3."), std::string::npos);
    ASSERT_TRUE(Measure());
    const std::vector<tagDPOINT> error = Plot(0, 0), spindle = Plot(1, 1);
    ASSERT_GT(error.size(), 2000u);
    constexpr double kRPointDeg = 3.0 / rigidthread_test::kPitch * 360.0;
    constexpr double kTolerance = 0.1;  // the loops' lag in the strokes and where Z settled at the R point
    const auto strokes = Strokes(spindle);
    ASSERT_EQ(strokes.size(), 2u) << "in and out";
    for (const auto& stroke : strokes) {
        for (std::size_t i : stroke)
            ASSERT_NEAR(std::fabs(error[i].y), kRPointDeg, kTolerance) << "at " << error[i].x << " s";
    }
    // Nowhere much more than the stroke to the R point (the rapid overshoots it by some micrometres).
    constexpr double kRapidOvershoot = 1.05;
    for (const tagDPOINT& p : error) ASSERT_LT(std::fabs(p.y), kRPointDeg * kRapidOvershoot) << "at " << p.x << " s";
}

class FineLatheTap : public RigidThreadOnSimulatedNc {
protected:
    FineLatheTap() : RigidThreadOnSimulatedNc(rigidthread_test::Lathe(FineZ()), probehub::kMachineLathe) {}
};

// A lathe's own program in G90 after Z has gone 10 mm up: its R point counts
// from there (R0: at 10), so the tap goes down to the bottom at 5, although
// the bottom's position lies above R0 read as a position. The launcher's
// machine kind tells the measurement so; as on the R point above, the
// strokes of the tap add nothing to the stroke that led to it.
TEST_F(FineLatheTap, InG90TheRPointCountsFromWhereTheAxisStood) {
    framework::CKvtIniAccessor("ProbeHub.ini").WriteInt("SynchronousTap_Pre", "Machine", probehub::kMachineLathe);
    kvtif_testing::write_file(program.string(),
                              "(smptime=10.00)\r\nG94G97G90G40\r\nG00Z10.\r\nS100\r\nG84Z5.R0.P0F1.K1,R1\r\n"
                              "G04X1.\r\nM30\r\n%");
    ASSERT_TRUE(Measure());
    const std::vector<tagDPOINT> error = Plot(0, 0), spindle = Plot(1, 1);
    ASSERT_GT(error.size(), 2000u);
    constexpr double kStartDeg = 10.0 / rigidthread_test::kPitch * 360.0;
    constexpr double kTolerance = 0.1;  // the loops' lag in the strokes and where Z settled at the R point
    const auto strokes = Strokes(spindle);
    ASSERT_EQ(strokes.size(), 2u) << "in and out";
    for (const auto& stroke : strokes) {
        for (std::size_t i : stroke) ASSERT_NEAR(error[i].y, kStartDeg, kTolerance) << "at " << error[i].x << " s";
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, BothMachineKinds,
                         ::testing::Values(KindCase{"CentreForward", false, 0}, KindCase{"CentreReverse", false, 1},
                                           KindCase{"LatheForward", true, 0}, KindCase{"LatheReverse", true, 1}),
                         [](const ::testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

// An NC of the halved base period samples the same cycle in twice as many
// of its periods: the speeds still read S100.
sim::MachineSpec HalvedBasePeriod() {
    sim::MachineSpec spec = FineZ();
    spec.base_period_code = 6;
    return spec;
}

class TapAtHalvedBasePeriod : public RigidThreadOnSimulatedNc {
protected:
    TapAtHalvedBasePeriod() : RigidThreadOnSimulatedNc(HalvedBasePeriod()) {}
};

TEST_F(TapAtHalvedBasePeriod, TheSpeedsReadTheSpindleSpeed) {
    framework::CKvtIniAccessor("ProbeHub.ini").WriteInt("SynchronousTap", "SamplingCycle", 3);
    ASSERT_TRUE(Measure());
    const std::vector<tagDPOINT> tapping = Plot(1, 0), spindle = Plot(1, 1);
    ASSERT_GT(tapping.size(), 100u);
    EXPECT_NEAR(tapping[1].x - tapping[0].x, 3 * 1.7777777777777777e-3, 1e-9);
    const auto strokes = Strokes(spindle);
    ASSERT_EQ(strokes.size(), 2u);
    for (const auto& stroke : strokes) {
        EXPECT_NEAR(Mean(tapping, stroke, true), rigidthread_test::kSpin, 1.0);
        EXPECT_NEAR(Mean(spindle, stroke, true), rigidthread_test::kSpin, 1.0);
    }
}

// The spindle's loop slower than the axis's: while the tap goes at speed the
// spindle lags the angle the axis travel demands by the two loops' lags.
sim::MachineSpec SlowSpindle() {
    sim::MachineSpec spec = FineZ();
    auto& servo = spec.spindles[0].servo;
    servo[3] = 20;   // PGN1
    servo[4] = 53;   // PGN2 = trunc(PGN1 x 8 / 3)
    servo[5] = 120;  // VQJC = PGN1 x 6
    return spec;
}

class SlowSpindleTap : public RigidThreadOnSimulatedNc {
protected:
    SlowSpindleTap() : RigidThreadOnSimulatedNc(SlowSpindle()) {}
};

TEST_F(SlowSpindleTap, TheSteadyErrorIsTheDifferenceOfTheLoopsLags) {
    ASSERT_TRUE(Measure());
    const double steady = rigidthread_test::ReadReference(STEADY_ERROR_REFERENCE, "steady_error_deg");
    const std::vector<tagDPOINT> tapping = Plot(1, 0), spindle = Plot(1, 1), error = Plot(0, 0);
    const auto strokes = Strokes(spindle);
    ASSERT_EQ(strokes.size(), 2u);
    const double rest = ErrorAtRest(error, spindle);
    EXPECT_LE(std::fabs(rest), kZCountDeg * 1.01) << "the first sample within a count of where Z stood";
    for (const auto& stroke : strokes) {
        const double travel = Mean(tapping, stroke) > 0 ? 1.0 : -1.0;
        EXPECT_NEAR(Mean(error, stroke) - rest, travel * steady, 0.02);
    }
}

TEST_F(RigidThreadOnSimulatedNc, TheReversedSpindleIsSavedAndCountsTheOtherWay) {
    framework::CKvtIniAccessor("ProbeHub.ini").WriteInt("SynchronousTap", "SmpDataCH1", kCommand);
    ChooseConditions([](Driver& d) { EXPECT_TRUE(d.check(rigidthread::IDC_SPINDLE_REVERSE, true)) << d.failure(); });
    FollowWizard();
    EXPECT_EQ(sheet.RunModal(), kWizardShown);
    ASSERT_EQ(sheet.ExecutePage().IsDone(), 1);
    EXPECT_EQ(Setting("SynchronousTap", "SpReverse"), "1");
    // A spindle that counts as its command does, counted against it: the
    // spindle term of the error doubles the axis's.
    const std::vector<tagDPOINT> tapping = Plot(1, 0), spindle = Plot(1, 1);
    const auto strokes = Strokes(spindle);
    ASSERT_EQ(strokes.size(), 2u);
    for (const auto& stroke : strokes) EXPECT_NEAR(Mean(tapping, stroke), -Mean(spindle, stroke), 1.0);
}

// A new user's tap on the default machine: 30 mm deep at S100 with a dwell
// of 0.5 s at the bottom, the launcher's 36.5 s. The measurement ends by
// itself once the program has ended, with the whole tap in its data.
TEST_F(RigidThreadOnSimulatedNc, ADeepTapWithADwellEndsWithTheProgram) {
    WriteProgram(0, "-30", "0.5");
    ASSERT_NE(kvtif_testing::read_file(program.string()).find("(smptime=36.50)"), std::string::npos);
    ASSERT_NE(kvtif_testing::read_file(program.string()).find("G74Z-30.R0.P0.5F1.L1,R1"), std::string::npos);
    ASSERT_TRUE(Measure());
    const std::vector<tagDPOINT> error = Plot(0, 0);
    ASSERT_FALSE(error.empty());
    EXPECT_GT(error.back().x, 36.5);
    EXPECT_LT(error.back().x, 40.0);
    EXPECT_EQ(Plot(1, 1).size(), error.size());
    EXPECT_EQ(user_programs(), programs_before);
}

// Run outside the host there is nothing to show the graphs in.
TEST_F(RigidThreadOnSimulatedNc, WithoutTheHostACompletedMeasurementSavesNoRanges) {
    DestroyWindow(host);
    host = nullptr;
    ChooseConditions();
    FollowWizard();
    EXPECT_EQ(sheet.RunModal(), kWizardShown);
    EXPECT_EQ(sheet.ExecutePage().IsDone(), 1);
    EXPECT_EQ(driver.box_texts(), (std::vector<std::string>{"測定中に何らかの異常が発生しました｡\n測定を中止します｡"}));
    EXPECT_EQ(Setting("SynchronousTap", "XMax2"), "2.0");
}

TEST_F(RigidThreadOnSimulatedNc, MissingSettingsCompleteThemselvesAndTakeAutoScale) {
    kvtif_testing::write_file(settings.string(), "");
    ASSERT_EQ(sheet.Init(), 1);
    measure_test::ExpectSettings({{"ProbeHub_Pre", "NCInch", "0"},          {"SynchronousTap_Pre", "AutoScale", "1"},
                                  {"SynchronousTap_Pre", "Axis1", "0"},     {"SynchronousTap_Pre", "Screw", "0.000000"},
                                  {"SynchronousTap_Pre", "Direction", "0"}, {"SynchronousTap_Pre", "Spin", "0.000000"},
                                  {"SynchronousTap", "SamplingCycle", "1"}, {"SynchronousTap", "XMin", "0.000000"},
                                  {"SynchronousTap", "YMax", "0.000000"},   {"SynchronousTap", "XMin2", "0.000000"},
                                  {"SynchronousTap", "YMax2", "0.000000"},  {"SynchronousTap", "SmpDataCH1", "32"},
                                  {"SynchronousTap", "SpReverse", "0"}});
}

TEST_F(RigidThreadOnSimulatedNc, InManualDataInputModeTheDialogAsksForMemoryMode) {
    ExpectMemoryModeAsked(rigidthread::IDD_CONDITIONS, sheet);
}

TEST_F(RigidThreadOnSimulatedNc, WithTheLinkDownAtTheStartNothingIsShownButTheConnectionError) {
    ExpectOnlyTheConnectionError(sheet);
}

// An NC without spindle 1: the dialog says so and stays open; a measurement
// that gets past it anyway ends with the same message.
sim::MachineSpec NoSpindle() {
    sim::MachineSpec spec = kvtif_testing::machine();
    spec.spindles.clear();
    return spec;
}

class TapWithoutSpindle : public RigidThreadOnSimulatedNc {
protected:
    TapWithoutSpindle() : RigidThreadOnSimulatedNc(NoSpindle()) {}
};

// A spindle counted by the NC whose drive gives no version: not connected.
sim::MachineSpec SpindleWithoutDrive() {
    sim::MachineSpec spec = kvtif_testing::machine();
    spec.spindles[0].sp_version.clear();
    return spec;
}

class TapWithUnconnectedSpindle : public RigidThreadOnSimulatedNc {
protected:
    TapWithUnconnectedSpindle() : RigidThreadOnSimulatedNc(SpindleWithoutDrive()) {}
};

TEST_F(TapWithUnconnectedSpindle, TheDialogNamesTheMissingSpindle) {
    driver.on_modal(rigidthread::IDD_CONDITIONS, [](Driver& d) {
        EXPECT_TRUE(d.click(IDOK));
        EXPECT_FALSE(d.top()->IsEnded());
        EXPECT_EQ(d.box_texts(), (std::vector<std::string>{"NCに主軸1が接続されていません。"}));
        EXPECT_TRUE(d.cancel());
    });
    EXPECT_EQ(sheet.RunModal(), kStoppedBeforeWizard);
}

TEST_F(TapWithoutSpindle, TheDialogNamesTheMissingSpindle) {
    driver.on_modal(rigidthread::IDD_CONDITIONS, [](Driver& d) {
        EXPECT_TRUE(d.click(IDOK));
        EXPECT_FALSE(d.top()->IsEnded());
        EXPECT_EQ(d.box_texts(), (std::vector<std::string>{"NCに主軸1が接続されていません。"}));
        EXPECT_TRUE(d.cancel());
    });
    EXPECT_EQ(sheet.RunModal(), kStoppedBeforeWizard);
    EXPECT_EQ(nc.runs_started(1), 0);
}

TEST_F(TapWithoutSpindle, TheSamplingSetUpWithoutSpindleGivesItsOwnMessage) {
    ASSERT_EQ(sheet.Init(), 1);
    measure::CMesSamplingInfo& conditions = sheet.SamplingInfo();
    conditions.m_aryItems.SetSize(2);
    measure::CSampItemInfo tap = conditions.m_aryItems.GetAt(0), spindle = conditions.m_aryItems.GetAt(1);
    tap.m_iAxis = rigidthread_test::kTapAxis;
    tap.m_iDataType = measure::kDataPositionFeedback;
    spindle.m_iDataType = measure::kDataSpindlePositionFeedback;
    conditions.m_aryItems.SetAt(0, tap);
    conditions.m_aryItems.SetAt(1, spindle);
    sheet.CreateMeasurement();
    FollowWizard();
    sheet.DoModal();
    EXPECT_EQ(driver.box_texts(), (std::vector<std::string>{"NCに主軸1が接続されていません。\n(00080002)"}));
    EXPECT_EQ(nc.runs_started(1), 0);
}

using measure_test::FaultCase;

class BrokenTap : public RigidThreadOnSimulatedNc, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(BrokenTap, ShowsItsMessageAndLeavesTheNcAsBefore) {
    const std::string before = parameter_snapshot();
    const std::string ranges = Setting("SynchronousTap", "XMax2");
    measure_test::FaultRun run(GetParam().fault, nc, kIntoRun);
    ChooseConditions({}, [&] { run.AfterConditions(); });
    FollowWizard([&](Driver& d) { run.DuringRun(d); });
    EXPECT_EQ(sheet.RunModal(), kWizardShown);
    run.Clear();
    EXPECT_EQ(driver.box_texts(), GetParam().boxes);
    EXPECT_EQ(sheet.ExecutePage().IsDone(), run.Cancels() ? 0 : 1);
    EXPECT_EQ(Setting("SynchronousTap", "XMax2"), ranges) << "nothing saved";
    EXPECT_EQ(user_programs(), programs_before) << "no program left on the NC";
    EXPECT_EQ(parameter_snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(Faults, BrokenTap, ::testing::ValuesIn(measure_test::kFaultCases),
                         measure_test::FaultCaseName);

}  // namespace
