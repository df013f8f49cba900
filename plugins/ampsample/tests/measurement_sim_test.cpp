// The time-series measurement on the simulated NC through the NC interface
// library: X at F1000 over 100 mm against the loop model's droop, the unit
// conversions, and the runs the NC or the operator break off.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "platform/codec.h"
#include "platform/message_box.h"
#include "plugin_framework/strings.h"
#include "plugins/ampsample/amp_sample_measurement.h"
#include "plugin_libs/measurement/samp_item_info.h"
#include "plugin_libs/measurement/tests/measure_sim_fixture.h"

namespace {

using measure::kMaxChannels;

double ReadReference(const char* key) {
    std::ifstream in(DROOP_REFERENCE);
    std::string name;
    double value = 0;
    while (in >> name >> value) {
        if (name == key) return value;
    }
    ADD_FAILURE() << key << " is not in " << DROOP_REFERENCE;
    return 0;
}

// The median of a row over the middle of the move, where the feed is steady.
double Plateau(const CMatrix& m, int row, double from, double to) {
    std::vector<double> values;
    for (int i = 0; i < m.Col(); ++i) {
        if (m[0][i] >= from && m[0][i] <= to) values.push_back(m[row][i]);
    }
    if (values.empty()) return 0.0;
    std::nth_element(values.begin(), values.begin() + static_cast<long>(values.size() / 2), values.end());
    return values[values.size() / 2];
}

double Mean(const CMatrix& m, int row, double from, double to) {
    double sum = 0.0;
    int count = 0;
    for (int i = 0; i < m.Col(); ++i) {
        if (m[0][i] >= from && m[0][i] <= to) {
            sum += m[row][i];
            ++count;
        }
    }
    return count > 0 ? sum / count : 0.0;
}

class AmpSampleOnSimulatedNc : public measure_test::TimeSeriesOnSimulatedNc {
protected:
    std::string ProgramText() const override { return "G91 G01 X100. F1000\r\nM30\r\n%"; }

    void SetUp() override {
        TimeSeriesOnSimulatedNc::SetUp();
        int zero = 0;
        framework::Kvtif().SetMesCanceledFlg(&zero);
        framework::Kvtif().SetTimeOutFlg(&zero);
    }

    // X's position command, droop and speed feedback, each in its unit.
    std::unique_ptr<ampsample::CAmpSampleMeasurement> Measurement() {
        auto m = std::make_unique<ampsample::CAmpSampleMeasurement>(result);
        int systems[kMaxChannels], axes[kMaxChannels], codes[kMaxChannels], items[kMaxChannels];
        std::fill(systems, systems + kMaxChannels, -1);
        std::fill(axes, axes + kMaxChannels, -1);
        std::fill(codes, codes + kMaxChannels, -1);
        std::fill(items, items + kMaxChannels, -1);
        const int picked[] = {measure::kDataPositionCommand, measure::kDataPositionDroop, measure::kDataSpeedFeedback};
        for (int c = 0; c < 3; ++c) {
            systems[c] = 0;
            axes[c] = 0;
            codes[c] = picked[c];
            items[c] = c;
        }
        conversions[0] = measure::kUnitPositionMetric;
        conversions[1] = measure::kUnitDroopMetric;
        conversions[2] = measure::kUnitSpeedMmPerMin;
        EXPECT_EQ(m->SetTargets(systems, axes, codes, 3, items), 1);
        EXPECT_EQ(m->SetTwoTargetFlags(twoTarget), 1);
        EXPECT_EQ(m->SetCnvUnitTypes(conversions), 1);
        EXPECT_EQ(m->SetSamplingCycle(1), 1);
        EXPECT_EQ(m->SetSamplingTimeSetting(639), 1);
        EXPECT_EQ(m->SetPlcDevice("XC12"), 1);
        EXPECT_EQ(m->SetTestProgramPath(program.c_str()), 1);
        EXPECT_EQ(m->SetDroopReturnWidth(50.0), 1);
        for (int c = 0; c < kMaxChannels; ++c) {
            EXPECT_EQ(m->SetChannelRange(c, &ranges[c][0], &ranges[c][1], &ranges[c][2], &ranges[c][3]), 1);
        }
        return m;
    }

    std::shared_ptr<ampsample::CTimeSeriesResult> result = std::make_shared<ampsample::CTimeSeriesResult>();
    int twoTarget[kMaxChannels] = {};
    int conversions[kMaxChannels] = {};
    double ranges[kMaxChannels][4] = {};
};

TEST_F(AmpSampleOnSimulatedNc, TheDroopOfASteadyFeedIsTheLoopModels) {
    platform::message_box::ScopedResponder boxes;
    auto m = Measurement();
    const double cycleMs = m->GetSamplingCycleMs();
    EXPECT_NEAR(cycleMs, 1.7777777777777777, 1e-12) << "one base period of this NC";
    ASSERT_EQ(m->Execute(), 0);
    EXPECT_TRUE(boxes.responder.boxes().empty());
    const CMatrix& d = result->data;
    ASSERT_EQ(result->channels, 3);
    ASSERT_EQ(d.Row(), 4);
    const int n = d.Col();
    ASSERT_EQ(result->samples, n);
    ASSERT_GT(n, 3000);
    for (int i = 1; i < n; ++i) ASSERT_NEAR(d[0][i] - d[0][i - 1], cycleMs / 1000.0, 1e-9) << i;
    EXPECT_NEAR(d[1][n - 1] - d[1][0], ReadReference("travel_mm"), 1e-3) << "travel in mm";
    // The move lasts 6 s after its start; its middle is steady.
    const double feed = ReadReference("feed_mm_per_min");
    // The detector resolves the speed in steps of some 5 %: its mean is the feed.
    EXPECT_NEAR(Mean(d, 3, 2.0, 5.0), feed, feed * 2e-3) << "speed in mm/min";
    EXPECT_NEAR(Plateau(d, 2, 2.0, 5.0), ReadReference("droop_um"), 1.0) << "droop in um";
    EXPECT_TRUE(result->droop[1]);
    EXPECT_FALSE(result->droop[0]);
}

TEST_F(AmpSampleOnSimulatedNc, ACancelWhileSamplingShowsAndHandsOverNothing) {
    platform::message_box::ScopedResponder boxes;
    const std::string before = parameter_snapshot();
    on_post = [this](UINT m) {
        if (is(m, "KVTIF_MSG_SAMPLING")) {
            int one = 1;
            framework::Kvtif().SetMesCanceledFlg(&one);
        }
    };
    auto m = Measurement();
    m->Execute();
    EXPECT_EQ(result->samples, 0);
    EXPECT_TRUE(boxes.responder.boxes().empty());
    EXPECT_TRUE(user_programs().empty()) << "the cancelled run removed its program";
    EXPECT_EQ(parameter_snapshot(), before);
}

// What a measurement the NC stopped answering says: the sampling cut off,
// nothing changed, measure again, and the route the NC was reached by.
constexpr const char* kCutOffText =
    "測定中にNCから応答がなくなったため､\nｻﾝﾌﾟﾘﾝｸﾞを中断し､測定を終了しました｡\n"
    "測定ではﾊﾟﾗﾒｰﾀを変更していません｡\nNCとの通信が戻ってから測定し直してください｡\n"
    "経路: TCP1 127.0.0.1,683 (R5QT)";

// The NC falling silent while it samples: the box says the sampling was cut
// off, and the measurement fails.
TEST_F(AmpSampleOnSimulatedNc, ALinkLostWhileSamplingFailsAfterTheBoxThatSaysTheSamplingWasCutOff) {
    platform::message_box::ScopedResponder boxes;
    on_post = [this](UINT m) {
        if (is(m, "KVTIF_MSG_SAMPLING")) nc.set_link_down(true);
    };
    auto m = Measurement();
    EXPECT_NE(m->Execute(), 0);
    EXPECT_EQ(result->samples, 0);
    ASSERT_EQ(boxes.responder.boxes().size(), 1u);
    EXPECT_EQ(platform::codec::to_utf8(boxes.responder.boxes()[0].text), kCutOffText);
    nc.set_link_down(false);
}

enum class Fault { ProgramAreaFull, LinkDown, NcRunning };

struct FaultCase {
    Fault fault;
    const char* name;
    std::string box;
};

class BrokenMeasurement : public AmpSampleOnSimulatedNc, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(BrokenMeasurement, ShowsItsMessageKeepsEveryParameterAndHandsOverNothing) {
    platform::message_box::ScopedResponder boxes;
    const std::string before = parameter_snapshot();
    switch (GetParam().fault) {
    case Fault::ProgramAreaFull: nc.set_program_area_full(true); break;
    case Fault::LinkDown: nc.set_link_down(true); break;
    case Fault::NcRunning:
        // A program of the operator's runs on the NC.
        ASSERT_EQ(nc.put_file("M01:\\PRG\\USER\\100", "G91 G01 X100. F100\r\nM30\r\n%"), 0);
        ASSERT_EQ(nc.select_program(1, "100"), 0);
        nc.press_cycle_start();
        break;
    }
    auto m = Measurement();
    EXPECT_NE(m->Execute(), 0);
    EXPECT_EQ(result->samples, 0);
    ASSERT_EQ(boxes.responder.boxes().size(), 1u);
    EXPECT_EQ(platform::codec::to_utf8(boxes.responder.boxes()[0].text), GetParam().box);
    nc.set_link_down(false);
    nc.set_program_area_full(false);
    if (GetParam().fault != Fault::NcRunning) {
        EXPECT_EQ(parameter_snapshot(), before);
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, BrokenMeasurement,
                         ::testing::Values(FaultCase{Fault::ProgramAreaFull, "ProgramAreaFull",
                                                     "NCにﾌﾟﾛｸﾞﾗﾑ保持用の空き領域がありません｡"},
                                           FaultCase{Fault::LinkDown, "LinkDown", kCutOffText},
                                           FaultCase{Fault::NcRunning, "NcRunning", "運転中のため、実行できません。"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A first channel without an axis, or a later one never set, is refused
// before anything reaches the NC.
TEST_F(AmpSampleOnSimulatedNc, UnusableChannelsAreRefusedBeforeTheNc) {
    struct Case {
        int channel, axis;
    } const cases[] = {{0, -1}, {1, -2}};
    nc.set_link_down(true);  // a run that reached the NC would fail with the link's code
    for (const Case& c : cases) {
        auto m = Measurement();
        int systems[kMaxChannels], axes[kMaxChannels], codes[kMaxChannels], items[kMaxChannels];
        for (int i = 0; i < kMaxChannels; ++i) systems[i] = axes[i] = codes[i] = items[i] = -1;
        for (int i = 0; i < 2; ++i) systems[i] = axes[i] = codes[i] = items[i] = 0;
        axes[c.channel] = c.axis;
        ASSERT_EQ(m->SetTargets(systems, axes, codes, 2, items), 1);
        EXPECT_EQ(m->Execute(), ampsample::kAmpBadParameters) << c.channel << " " << c.axis;
    }
    nc.set_link_down(false);
}

}  // namespace

namespace {

// Without the library the NC's base period cannot be read: the cycle is
// refused, and so is the measurement, before a wrong time row could be made.
TEST(AmpSampleMeasurement, WithoutTheBasePeriodTheMeasurementIsRefused) {
    auto result = std::make_shared<ampsample::CTimeSeriesResult>();
    ampsample::CAmpSampleMeasurement m(result);
    EXPECT_EQ(m.SetSamplingCycle(1), 0);
    EXPECT_LT(m.GetSamplingCycleMs(), 0.0);
    EXPECT_EQ(m.Execute(), ampsample::kAmpBadParameters);
}

// Sampled metres (and r/min) into the display unit of each signal and unit.
TEST(AmpSampleMeasurement, EachChannelIsConvertedIntoItsUnit) {
    struct Case {
        int code, conversion, inch;
        double factor;
    } const cases[] = {
        {measure::kDataPositionFeedback, measure::kUnitPositionInch, 1, 39.37007874015748},
        {measure::kDataPositionFeedback, measure::kUnitPositionRotary, 1, 1000.0},
        {measure::kDataPositionCommand, measure::kUnitPositionMetric, 0, 1000.0},
        {measure::kDataPositionDroop, measure::kUnitDroopMetric, 0, 1000000.0},
        {measure::kDataPositionDroop, measure::kUnitDroopInch, 1, 39370.078740157485},
        {measure::kDataPositionDroop, measure::kUnitDroopRotary, 1, 1000000.0},
        {measure::kDataSpeedFeedback, measure::kUnitSpeedRevPerMin, 0, 1.0},
        {measure::kDataCurrentFeedback, measure::kUnitCurrent, 0, 1.0},
    };
    for (const Case& c : cases) {
        ampsample::CAmpSampleMeasurement m(std::make_shared<ampsample::CTimeSeriesResult>());
        int systems[kMaxChannels] = {0, -1, -1, -1, -1, -1, -1, -1};
        int axes[kMaxChannels] = {0, -1, -1, -1, -1, -1, -1, -1};
        int codes[kMaxChannels] = {c.code, -1, -1, -1, -1, -1, -1, -1};
        int items[kMaxChannels] = {0, -1, -1, -1, -1, -1, -1, -1};
        int conversions[kMaxChannels] = {c.conversion};
        ASSERT_EQ(m.SetTargets(systems, axes, codes, 1, items), 1);
        ASSERT_EQ(m.SetCnvUnitTypes(conversions), 1);
        ASSERT_EQ(m.SetInch(c.inch), 1);
        ASSERT_EQ(m.SetDroopReturnWidth(50.0), 1);
        CMatrix rows;
        rows.ReNew(2, 1);
        rows[1][0] = 0.002;
        m.ConvertChannel(rows, 0);
        EXPECT_NEAR(rows[1][0], 0.002 * c.factor, 1e-9) << c.code << " " << c.conversion << " " << c.inch;
    }
}

}  // namespace
