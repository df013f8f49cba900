// Runs that fail part way, through the wizard's job and its restore: each
// ends with every servo and NC parameter as it was before the wizard.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "ncwire/nc_item_numbers.h"
#include "platform/message_box.h"
#include "platform/uikit/driver.h"
#include "plugin_framework/parameter_restore.h"
#include "plugin_framework/strings.h"
#include "plugin_framework/tests/nc_outage.h"
#include "plugin_framework/tests/ncsim_outage.h"
#include "plugin_framework/plugin_frame.h"
#include "plugins/placegain/position_sheet.h"
#include "sim_fixture.h"

namespace {

using placegain::CPositionSheet;

constexpr std::int32_t kRefused = static_cast<std::int32_t>(0x82010006u);
constexpr int kTargetX = 0, kTargetY = 1;
constexpr long kIntoSampling = sim::kTicksPerSecond * 6 / 10;  // past the positioning, into the sampled run

sim::MachineSpec SoftX() {
    sim::MachineSpec spec = kvtif_testing::machine();
    spec.systems[0].axes[0].servo[sim::sv::VGN1] = 28;  // its overshoot grows inside the table
    return spec;
}

class FaultRun : public pgtest::TuningOnSimulatedNc {
protected:
    FaultRun() : TuningOnSimulatedNc(SoftX()) {}

    // The wizard up to the execution page: targets X and Y in limit tuning of
    // after-interpolation G0, limit 10 um, gain limit 100.
    void Prepare(std::initializer_list<int> targets) {
        ASSERT_EQ(sheet.Setup(), 1);
        sheet.m_ProjectPage.m_strProjectName = pgtest::kProject;
        for (int i : targets) {
            framework::CAdjustInfo& t = sheet.m_aTarget[i];
            t.m_nSelected = 1;
            CPositionSheet::AdjustBasis(t) = 1;
            t.m_strLimitVal = "100";
            sheet.m_adAccLimit[0][static_cast<std::size_t>(i)] = 10.0;
        }
        CStringArray paths;
        double seconds[2] = {};
        Programs("$1-X", "G0Pos.eia", "G0a.eia", paths, seconds);
        sheet.SetProgramSamplingTime(0, seconds[0]);
        sheet.SetProgramSamplingTime(2, seconds[1]);
        sheet.KeepBeforeTuning();
    }
    int RunTarget(int i) {
        auto job = sheet.BuildTargetTuning(i);
        framework::Kvtif().KvtStartAdjustment();
        const int r = job->Run();
        if (r == 0) sheet.ApplyMinimumGains(i);
        return r;
    }
    // What the execution page does after an error or a cancel.
    void Restore() {
        EXPECT_EQ(sheet.WriteParameterSet(0, 0), 1);
        sheet.WriteTimeConstant2(0);
    }

    CPositionSheet sheet{1, nullptr, 0, nullptr, nullptr, nullptr};
};

TEST_F(FaultRun, ARefusedSecondGainWriteIsRestored) {
    const std::string before = parameter_snapshot();
    Prepare({kTargetX});
    nc.inject(sim::ParameterFault{"PGN1", kRefused, 2, 1, 0});
    EXPECT_EQ(RunTarget(kTargetX), kRefused);
    EXPECT_EQ(Servo(kTargetX, "PGN1"), 38) << "the first step stayed on the amplifier";
    Restore();
    EXPECT_EQ(parameter_snapshot(), before);
}

TEST_F(FaultRun, AParameterWhoseReadFailedIsNeverWrittenBack) {
    const std::string before = parameter_snapshot();
    ASSERT_EQ(sheet.Setup(), 1);
    sheet.m_aTarget[kTargetX].m_nSelected = 1;
    // The first servo-parameter read of the wizard's safe-keeping times out.
    constexpr std::int32_t kTimeOut = static_cast<std::int32_t>(0x82020014u);
    nc.inject(sim::Fault{sim::Fault::Kind::time_out, nc_item::kServoParameter, kTimeOut, 1});
    sheet.KeepBeforeTuning();
    ASSERT_FALSE(sheet.m_aParamBefore.read.empty());
    EXPECT_FALSE(sheet.m_aParamBefore.read.front());
    Restore();
    EXPECT_EQ(parameter_snapshot(), before);
}

// An NC that went down may have lost a write it had answered (it started
// again from what it had kept before): once it answers again, the restore
// reads back what it wrote before and writes it again, so nothing it counted
// as put back stays changed without a box.
TEST_F(FaultRun, AWriteTheNcAnsweredAndThenLostIsWrittenAgainOnceTheNcAnswers) {
    const std::string before = parameter_snapshot();
    for (int axis : {kTargetX, kTargetY}) ASSERT_EQ(framework::Kvtif().ServoSetParameter(0, axis, "PGN1", 38), 0);
    const auto kept = std::filesystem::path(kvtif_testing::scratch()) / "kept-before-the-restore.state";
    ASSERT_TRUE(nc.save_state(kept));
    platform::message_box::ScopedResponder boxes;
    std::optional<kvtif_testing::WhenOnClock> comeback;
    {
        framework::CParameterRestore restore;
        EXPECT_TRUE(restore.Write(framework::ServoParameter(0, kTargetX, "PGN1"), 33));
        // The NC goes down and starts again from what it kept before that write.
        server.stop();
        ASSERT_TRUE(nc.load_state(kept));
        const auto at = clock.now() + std::chrono::seconds(2);
        comeback.emplace(
            clock, [this, at] { return clock.now() >= at; },
            [this] {
                std::string error;
                EXPECT_TRUE(server.start(socket, error)) << error;
            });
        EXPECT_TRUE(restore.Write(framework::ServoParameter(0, kTargetY, "PGN1"), 33));
    }
    comeback.reset();
    // The one box says the NC came back and everything went back.
    const auto shown = boxes.responder.boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, framework::LoadText(framework::IDS_RESTORED_AFTER_NC_BACK).GetString());
    EXPECT_EQ(parameter_snapshot(), before);
}

enum class Fault { EmergencyStop, Reset, Cancel, ProgramAreaFull, RefusedWrite };

class SecondTargetFails : public FaultRun, public ::testing::WithParamInterface<Fault> {};

TEST_P(SecondTargetFails, EveryParameterIsAsBeforeTheWizard) {
    const std::string before = parameter_snapshot();
    Prepare({kTargetX, kTargetY});
    ASSERT_EQ(RunTarget(kTargetX), 0);
    ASSERT_NE(Servo(kTargetX, "PGN1"), 33) << "the first target was tuned";
    std::optional<kvtif_testing::WhenOnClock> cancel;
    switch (GetParam()) {
    case Fault::EmergencyStop: nc.emergency_stop_after_start(kIntoSampling); break;
    case Fault::Reset: nc.reset_after_start(kIntoSampling); break;
    case Fault::ProgramAreaFull: nc.set_program_area_full(true); break;
    case Fault::RefusedWrite: nc.inject(sim::ParameterFault{"PGN1", kRefused, 1, 1, 0}); break;
    case Fault::Cancel:
        cancel.emplace(clock, kvtif_testing::into_run(nc, kIntoSampling), [] { framework::Kvtif().RepCanceled(); });
        break;
    }
    const int r = RunTarget(kTargetY);
    cancel.reset();
    // The library's codes: a stop during the run, a failed (cancelled) run,
    // no program area; the drive's refusal unchanged.
    const int expected[] = {-4, -4, -1, placegain::kResultNoProgramArea, kRefused};
    EXPECT_EQ(r, expected[static_cast<int>(GetParam())]);
    nc.set_emergency_stop(false);
    nc.set_program_area_full(false);
    Restore();
    EXPECT_EQ(parameter_snapshot(), before);
}

std::string FaultName(const ::testing::TestParamInfo<Fault>& info) {
    static const char* const kNames[] = {"EmergencyStop", "Reset", "Cancel", "ProgramAreaFull", "RefusedWrite"};
    return kNames[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Faults, SecondTargetFails,
                         ::testing::Values(Fault::EmergencyStop, Fault::Reset, Fault::Cancel,
                                           Fault::ProgramAreaFull, Fault::RefusedWrite),
                         FaultName);

// Runs that meet the NC going away (the line cut, the NC started again)
// before the tuning's first write, between its writes or during the restore,
// with the NC back while the box that follows is open, after it was
// answered, or never; the restore is the execution page's, one checked
// restore over both sets. Once the NC is back every parameter stands as
// before the wizard; with an NC that never comes back the user is told
// exactly which do not.
class PlaceGainOutage : public FaultRun, public ::testing::WithParamInterface<framework_testing::OutageCase> {};

TEST_P(PlaceGainOutage, EveryParameterStandsAsBeforeOrTheUserIsToldWhichDoesNot) {
    using framework_testing::Comeback;
    using framework_testing::FaultPoint;
    const framework_testing::OutageCase c = GetParam();
    const std::string before = parameter_snapshot();
    const auto names = framework_testing::ParameterNames::FromNc(static_cast<int>(nc.spec().systems[0].axes.size()));
    platform::uikit::Driver driver;  // answers the boxes
    framework_testing::NcOutage outage(nc, server, socket, c.outage);
    framework_testing::OutageAnswers answers(clock, outage, c.back);
    driver.responder().answer_with([&](const platform::message_box::Box& box) { return answers.Answer(box); });
    Prepare({kTargetX});
    std::optional<kvtif_testing::WhenOnClock> fault;
    switch (c.point) {
    case FaultPoint::BeforeFirstWrite:
        fault.emplace(clock, kvtif_testing::into_run(nc, kIntoSampling), [&] { outage.GoAway(); });
        break;
    // The tuning's second gain write meets the line cut.
    case FaultPoint::BetweenWrites: outage.GoAwayAtWriteOf("PGN1", 2); break;
    // The second gain write refused: the run fails with the first written.
    case FaultPoint::DuringRestore: nc.inject(sim::ParameterFault{"PGN1", kRefused, 2, 1, 0}); break;
    }
    EXPECT_NE(RunTarget(kTargetX), 0);
    fault.reset();
    if (c.point == FaultPoint::DuringRestore) {
        ASSERT_NE(Servo(kTargetX, "PGN1"), 33) << "the first step stayed on the amplifier";
        outage.GoAwayAtWriteOf("PGN1");
    }
    {
        framework::CParameterRestore restore;
        sheet.WriteParameterSet(0, 0);
        sheet.WriteTimeConstant2(0);
    }
    const std::vector<std::string> boxes = driver.box_texts();
    std::string shown;
    for (const std::string& b : boxes) shown += "[" + b + "] ";
    EXPECT_EQ(framework_testing::LeftOverLines(boxes),
              framework_testing::ExpectedLeftOverLines(before, parameter_snapshot(), names))
        << shown;
    answers.Stop();
    if (c.back == Comeback::Never) {
        EXPECT_GE(answers.WaitQuestions(), 1) << shown;
        if (c.point != FaultPoint::BeforeFirstWrite) {
            EXPECT_FALSE(framework_testing::LeftOverLines(boxes).empty()) << "the first gain step: " << shown;
        }
        outage.ComeBack();
        return;
    }
    outage.ComeBack();
    EXPECT_EQ(parameter_snapshot(), before) << shown;
}

INSTANTIATE_TEST_SUITE_P(Outages, PlaceGainOutage, ::testing::ValuesIn(framework_testing::EveryOutageCase()),
                         framework_testing::OutageCaseName);

// Runs that meet ncsim itself killed (SIGKILL, as a power cut or a crash
// would) the moment it holds the tuning's first gain step, or the restore's
// putting back of it, with the NC back two seconds of the clock later or
// never. Once back every parameter stands as before the wizard; with the NC
// never back the box names exactly what differs on what the NC kept.
class PlaceGainKilledNc : public FaultRun, public ::testing::WithParamInterface<framework_testing::KillCase> {};

TEST_P(PlaceGainKilledNc, EveryParameterStandsAsBeforeOrTheBoxTellsWhatTheNcKept) {
    const framework_testing::KillCase c = GetParam();
    framework_testing::NcsimOutage ncsim(clock, "placegain-killed");
    ASSERT_TRUE(ncsim.Start());
    using framework_testing::NcItem;
    ASSERT_TRUE(ncsim.Set(NcItem::Servo(1, sim::sv::VGN1), 28));  // the machine of these tests
    constexpr long long kBefore = 33;
    const std::string before = ncsim.Snapshot();
    const auto names = framework_testing::ParameterNames::FromNc(static_cast<int>(nc.spec().systems[0].axes.size()));
    platform::uikit::Driver driver;
    ncsim.AnswerTheBoxesOf(driver);
    Prepare({kTargetX});
    ncsim.KillAt(framework_testing::KillsOf(c, NcItem::Servo(1, sim::sv::PGN1), kBefore), c.back);
    EXPECT_NE(RunTarget(kTargetX), 0);
    {
        framework::CParameterRestore restore;
        sheet.WriteParameterSet(0, 0);
        sheet.WriteTimeConstant2(0);
    }
    framework_testing::ExpectKillOutcome(c, ncsim, driver.box_texts(), before, names);
}

INSTANTIATE_TEST_SUITE_P(Kills, PlaceGainKilledNc, ::testing::ValuesIn(framework_testing::EveryKillCase()),
                         framework_testing::KillCaseName);

}  // namespace
