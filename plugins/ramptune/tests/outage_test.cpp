// RampTune's runs that meet the NC going away (the line cut, the NC started
// again) before the tuning's first write, between its writes or during the
// restore, with the NC back while the box is open, after it was answered, or
// never: once the NC is back every parameter stands as before the wizard;
// with an NC that never comes back the user is told exactly which do not.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "ncwire/nc_item_numbers.h"
#include "plugin_framework/tests/nc_outage.h"
#include "plugin_framework/tests/ncsim_outage.h"
#include "wizard_fixture.h"

namespace {

using framework_testing::Comeback;
using framework_testing::FaultPoint;
using framework_testing::OutageCase;
using ramptest::WizardOnTheNc;

constexpr std::int32_t kRefused = -2;
constexpr long kIntoSampling = sim::kTicksPerSecond * 6 / 10;  // past the positioning, into the sampled run
// The simulator's name of the time constant the X rapid-traverse tuning writes.
constexpr const char* kTunedParameter = "G0tL";

class RampTuneOutage : public WizardOnTheNc, public ::testing::WithParamInterface<OutageCase> {
protected:
    // The run of part system 1 that is the n-th since the test began, into its sampling.
    std::function<bool()> IntoRun(long long n) {
        const long long base = nc.runs_started(1);
        return [this, base, n, started = -1LL]() mutable {
            if (started < 0 && nc.runs_started(1) >= base + n && nc.running(1)) started = nc.now();
            return started >= 0 && nc.now() - started >= kIntoSampling;
        };
    }
};

TEST_P(RampTuneOutage, EveryParameterStandsAsBeforeOrTheUserIsToldWhichDoesNot) {
    const OutageCase c = GetParam();
    const std::string before = parameter_snapshot();
    const auto names = framework_testing::ParameterNames::FromNc(static_cast<int>(nc.spec().systems[0].axes.size()));
    framework_testing::NcOutage outage(nc, server, socket, c.outage);
    framework_testing::OutageAnswers answers(clock, outage, c.back);
    driver.responder().answer_with([&](const platform::message_box::Box& box) {
        // The restore's own write cuts the line: armed when the run's error is shown.
        if (c.point == FaultPoint::DuringRestore && box.text.find(ramptest::kTuningErrorText) != std::string::npos)
            outage.GoAwayAtWriteOf(kTunedParameter);
        return answers.Answer(box);
    });
    std::optional<kvtif_testing::WhenOnClock> fault;
    switch (c.point) {
    case FaultPoint::BeforeFirstWrite: fault.emplace(clock, IntoRun(1), [&] { outage.GoAway(); }); break;
    // The tuning's second write of the time constant meets the line cut.
    case FaultPoint::BetweenWrites: outage.GoAwayAtWriteOf(kTunedParameter, 2); break;
    // The second write refused: the run fails with the first written.
    case FaultPoint::DuringRestore: nc.inject(sim::ParameterFault{kTunedParameter, kRefused, 2, 1, 0}); break;
    }
    StartRun();
    WaitForRunEnd();
    fault.reset();
    EXPECT_TRUE(sheet.IsEnded());
    EXPECT_TRUE(ShownTuningError()) << Boxes();
    nc.set_emergency_stop(false);
    const std::vector<std::string> boxes = driver.box_texts();
    // What the user was told stays is exactly what differs on the NC now.
    EXPECT_EQ(framework_testing::LeftOverLines(boxes),
              framework_testing::ExpectedLeftOverLines(before, parameter_snapshot(), names))
        << Boxes();
    if (c.back == Comeback::Never) {
        EXPECT_GE(answers.WaitQuestions(), 1) << Boxes();
        if (c.point != FaultPoint::BeforeFirstWrite) {
            EXPECT_FALSE(framework_testing::LeftOverLines(boxes).empty()) << "the tuned time constant: " << Boxes();
        }
        answers.Stop();
        outage.ComeBack();
        return;
    }
    answers.Stop();
    outage.ComeBack();
    EXPECT_EQ(parameter_snapshot(), before) << Boxes();
    EXPECT_EQ(framework_testing::BoxesWith(boxes, framework_testing::kNotRestoredText), 0) << Boxes();
}

INSTANTIATE_TEST_SUITE_P(Outages, RampTuneOutage, ::testing::ValuesIn(framework_testing::EveryOutageCase()),
                         framework_testing::OutageCaseName);

// RampTune's runs that meet ncsim itself killed (SIGKILL) the moment it holds
// the tuning's first time constant, or the restore's putting it back, with
// the NC back two seconds of the clock later or never.
class RampTuneKilledNc : public WizardOnTheNc, public ::testing::WithParamInterface<framework_testing::KillCase> {};

TEST_P(RampTuneKilledNc, EveryParameterStandsAsBeforeOrTheBoxTellsWhatTheNcKept) {
    const framework_testing::KillCase c = GetParam();
    framework_testing::NcsimOutage ncsim(clock, "ramptune-killed");
    ASSERT_TRUE(ncsim.Start());
    const std::string before = ncsim.Snapshot();
    const auto names = framework_testing::ParameterNames::FromNc(static_cast<int>(nc.spec().systems[0].axes.size()));
    ncsim.AnswerTheBoxesOf(driver);
    const auto tuned = framework_testing::NcItem::Nc(1, 1, nc_item::kG0TimeLinear);
    const auto standing = ncsim.Get(tuned);
    ASSERT_TRUE(standing.has_value());
    ncsim.KillAt(framework_testing::KillsOf(c, tuned, *standing), c.back);
    StartRun();
    WaitForRunEnd();
    EXPECT_TRUE(sheet.IsEnded());
    framework_testing::ExpectKillOutcome(c, ncsim, driver.box_texts(), before, names);
}

INSTANTIATE_TEST_SUITE_P(Kills, RampTuneKilledNc, ::testing::ValuesIn(framework_testing::EveryKillCase()),
                         framework_testing::KillCaseName);

}  // namespace
