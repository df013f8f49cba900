// plugin_libs/bode_measurement/tests/measurement_run_test.cpp
// BodeScan measurements of the default machine's X axis through the real NC
// interface library on the simulated NC, set up as the plug-in frame sets
// them up, checked against the axis's model; and the runs that fail on the
// way, which must leave the position loop as it was.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "graph/draw_graph.h"
#include "platform/codec.h"
#include "ncwire/nc_item_numbers.h"
#include "plugin_framework/tests/viewer_capture.h"
#include "plugin_libs/bode_measurement/measurement_run.h"
#include "plugin_libs/bode_measurement/tests/tandem_machines.h"
#include "plugin_libs/freq_response/conv_msig_gain_unit.h"
#include "plugin_libs/freq_response/tests/wrapper_fixture.h"

namespace {

using namespace bodescan;

// Some 34 % of the rated current: well above the noise, within the linear range.
constexpr int kMasterGain = 1500;
constexpr double kBandMin = 10.0;
constexpr double kBandMax = 2250.0;
constexpr double kPeakThreshold = -15.0;
constexpr double kTolerance = 0.08;

// What a measurement of the axis's model reports (tests/oracle/bodescan): the
// open loop the two bands see, joined as the engine joins them, and its features.
struct ModelFeatures {
    double crossover, phaseMargin, resonance, antiResonance;
};

ModelFeatures model_features() {
    std::ifstream in(std::string(ORACLE_DIR) + "/measured_view.txt");
    std::string header;
    std::getline(in, header);
    ModelFeatures m{};
    in >> m.crossover >> m.phaseMargin >> m.resonance >> m.antiResonance;
    EXPECT_TRUE(in.good()) << "no oracle under " << ORACLE_DIR;
    return m;
}

// The default machine without its Coulomb friction, which the model leaves out:
// at this excitation it moves the phase below 200 Hz by up to 27 degrees.
sim::MachineSpec linear_x_axis() {
    sim::MachineSpec s = kvtif_testing::machine();
    s.systems.at(0).axes.at(0).plant.coulomb = 0.0;
    return s;
}

class BodeScanRun : public freqrsps_test::WrapperOnTheNc {
protected:
    explicit BodeScanRun(sim::MachineSpec spec = linear_x_axis()) : WrapperOnTheNc(std::move(spec)) {}
    void SetUp() override {
        WrapperOnTheNc::SetUp();
        framework::LogViewer().Find();
        prepare(run.m_BodeScan, 0, 0, "$1-X");
    }
    void TearDown() override {
        viewer.reset();
        framework::LogViewer().Find();
        WrapperOnTheNc::TearDown();
    }
    // What the plug-in frame writes into the procedure before a run.
    static void prepare(CBodeScan& b, int system, int axis, const char* name) {
        b.m_nSystem = system;
        b.m_nAxis = axis;
        b.m_strAxisName = name;
        b.m_nShowGraph = 0;
        b.m_nShowWarningDialog = 0;
        b.m_nMasterGain = kMasterGain;
        b.m_dPeakThreshold = kPeakThreshold;
        b.m_dBandMin = kBandMin;
        b.m_dBandMax = kBandMax;
        double k = 0.0;
        ASSERT_EQ(freqrsps::GetVelocityConversionConst(system, axis, &k), 1);
        ASSERT_EQ(b.m_FreqRsps.SetFrequencyBand(kBandMin, kBandMax), 1);
        ASSERT_EQ(b.m_FreqRsps.SetVelocityConversionConst(k), 1);
        ASSERT_EQ(b.m_FreqRsps.SetSamplingNumber(2048), 1);
    }
    std::vector<int> position_loop(int axis = 0) {
        return {servo("FFC", axis), servo("PGN1", axis), servo("PGN2", axis), servo("VQJC", axis)};
    }
    std::string log() const {
        std::string out;
        for (const std::string& line : viewer->lines()) out += platform::codec::to_utf8(line) + "\n";
        return out;
    }

    std::unique_ptr<pftest::ViewerCapture> viewer = std::make_unique<pftest::ViewerCapture>();
    MeasurementRun run;
};

TEST_F(BodeScanRun, MeasuresTheXAxisAsItsModelAndShowsTwoBodeRegions) {
    CDrawGraph graphs;
    run.m_BodeScan.m_nShowGraph = 1;
    run.m_BodeScan.m_pDrawGraph = &graphs;
    const std::vector<int> loop = position_loop();
    ASSERT_EQ(run.Run(), 0) << log();
    EXPECT_EQ(position_loop(), loop);

    const CBodeScan& b = run.m_BodeScan;
    const ModelFeatures m = model_features();
    ASSERT_GE(b.m_mCrossovers.Col(), 1);
    ASSERT_GE(b.m_mPhaseMargins.Col(), 1);
    ASSERT_GE(b.m_mResonances.Col(), 1);
    ASSERT_GE(b.m_mAntiResonances.Col(), 1);
    EXPECT_NEAR(b.m_mCrossovers[0][0], m.crossover, m.crossover * kTolerance);
    EXPECT_NEAR(b.m_mPhaseMargins[0][0], m.phaseMargin, m.phaseMargin * kTolerance);
    EXPECT_NEAR(b.m_mResonances[0][b.m_mResonances.Col() - 1], m.resonance, m.resonance * kTolerance);
    EXPECT_NEAR(b.m_mAntiResonances[0][b.m_mAntiResonances.Col() - 1], m.antiResonance,
                m.antiResonance * kTolerance);

    // Gain and phase, each with the open and the closed loop over the band.
    ASSERT_EQ(graphs.GetGraphInfoSize(), 2);
    const char* titles[2] = {"Gain", "Phase"};
    for (int r = 0; r < 2; ++r) {
        const CGraphInfo* g = graphs.GetGraphInfoPtr(r);
        EXPECT_STREQ(g->m_Title.GetText().GetString(), titles[r]);
        EXPECT_EQ(g->m_iGraphKind, r + 1);
        EXPECT_EQ(g->m_iGraphType, graph::kGraphLog);
        EXPECT_DOUBLE_EQ(g->m_AxisX.GetMinValue(), kBandMin);
        EXPECT_DOUBLE_EQ(g->m_AxisX.GetMaxValue(), kBandMax);
        EXPECT_EQ(g->m_GraphData.GetPlotCount(), 2);
    }
    const std::string text = freqrsps_test::result_lines(graphs);
    EXPECT_NE(text.find("Axis : $1-X\n"), std::string::npos) << text;
    EXPECT_NE(text.find("VGN1 : " + std::to_string(servo("VGN1")) + "\n"), std::string::npos) << text;
    char cross[64];
    std::snprintf(cross, sizeof cross, "Cross Frequency : %5.2fHz\n", b.m_mCrossovers[0][0]);
    EXPECT_NE(text.find(cross), std::string::npos) << text;
    EXPECT_NE(text.find("Vib. Peaks :\n"), std::string::npos) << text;
}

TEST_F(BodeScanRun, ANegativeGainIsRefusedBeforeTheNcIsTouched) {
    run.m_BodeScan.m_nMasterGain = -1;
    const std::vector<int> loop = position_loop();
    EXPECT_EQ(run.m_BodeScan.Run(), freqrsps::kInvalidSetting);
    EXPECT_EQ(position_loop(), loop);
    EXPECT_EQ(nc.runs_started(1), 0);
}

// The fault comes at a status poll of the measurement: the engine's callback is the hook.
std::function<void()> g_atPoll;
int g_pollsLeft = 0;
int poll_hook() {
    if (g_atPoll && --g_pollsLeft == 0) {
        auto action = std::move(g_atPoll);
        g_atPoll = nullptr;
        action();
    }
    return 0;
}

struct FaultCase {
    const char* name;
    int poll;                                   // 0: before the run
    std::function<void(sim::Nc&)> fault;
    int result;
    int refusedPgn1;                            // 1 when the write the NC refused is the restore of PGN1
};

sim::ParameterFault refuse_pgn1(int write) {
    sim::ParameterFault f;
    f.parameter = "PGN1";
    f.code = -1;
    f.from_write = write;
    f.count = 1;
    return f;
}

class BodeScanFaultRun : public BodeScanRun, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(BodeScanFaultRun, EndsWithItsCodeAndLeavesThePositionLoopAsItWas) {
    const FaultCase& c = GetParam();
    const std::vector<int> loop = position_loop();
    g_pollsLeft = c.poll;
    g_atPoll = [this, &c] { c.fault(nc); };
    if (c.poll == 0) {
        g_atPoll = nullptr;
        c.fault(nc);
    }
    run.m_BodeScan.m_FreqRsps.SetCancelCallback(&poll_hook);
    EXPECT_EQ(run.Run(), c.result) << log();
    g_atPoll = nullptr;
    nc.set_emergency_stop(false);
    nc.clear_faults();
    std::vector<int> now = position_loop();
    if (c.refusedPgn1 == 1) {
        // The refused write is reported and its value left as the NC holds it; the others went back.
        EXPECT_EQ(now[1], 15);
        EXPECT_NE(log().find("PGN1"), std::string::npos);
        now[1] = loop[1];
    }
    EXPECT_EQ(now, loop);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, BodeScanFaultRun,
    ::testing::Values(
        FaultCase{"EmergencyStopWhileSampling", 4, [](sim::Nc& nc) { nc.set_emergency_stop(true); },
                  freqrsps::kNcBusy, 0},
        FaultCase{"ResetWhileSampling", 4, [](sim::Nc& nc) { nc.reset(); }, freqrsps::kSamplingFailed, 0},
        FaultCase{"RefusedPgn1AtTheSetUp", 0, [](sim::Nc& nc) { nc.inject(refuse_pgn1(1)); }, kPositionLoopFailed,
                  0},
        FaultCase{"RefusedRestore", 0, [](sim::Nc& nc) { nc.inject(refuse_pgn1(2)); }, kPositionLoopFailed, 1}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

class SecondSystemTandem : public BodeScanRun {
protected:
    SecondSystemTandem() : BodeScanRun(bodescan_test::second_system_tandem()) {}
    int servo2(const char* name, int axis) {
        int value = 0;
        EXPECT_EQ(framework::Kvtif().ServoGetParameter(kSystem, axis, name, &value), 0) << name;
        return value;
    }
    std::vector<int> position_loop(int axis) {
        return {servo2("FFC", axis), servo2("PGN1", axis), servo2("PGN2", axis), servo2("VQJC", axis)};
    }
    static constexpr int kSystem = 1, kMaster = 0, kSlave = 1;
};

TEST_F(SecondSystemTandem, TheChosenSlaveIsMeasuredAndNamedAndBothPositionLoopsPutBack) {
    ASSERT_EQ(framework::Kvtif().ServoSetParameter(kSystem, kSlave, "VGN1", 123), 0);
    ASSERT_EQ(framework::Kvtif().ServoSetParameter(kSystem, kSlave, "PGN1", 30), 0);
    const std::vector<int> master = position_loop(kMaster), slave = position_loop(kSlave);
    CBodeScan& b = run.m_BodeScan;
    // The user chose Z of the second part system: the measurement targets its master X.
    b.m_nSystem = kSystem;
    b.m_nAxis = kMaster;
    b.m_nSlaveData = 1;
    b.m_strAxisName = "$2-Z";
    b.m_nMasterGain = kMasterGain;
    b.m_nSlaveGain = kMasterGain;
    b.m_nTandemExcitation = 1;
    b.m_dBandMin = kBandMin;
    b.m_dBandMax = kBandMax;
    double k = 0.0;
    ASSERT_EQ(freqrsps::GetVelocityConversionConst(kSystem, kMaster, &k), 1);
    ASSERT_EQ(b.m_FreqRsps.SetFrequencyBand(kBandMin, kBandMax), 1);
    ASSERT_EQ(b.m_FreqRsps.SetVelocityConversionConst(k), 1);
    ASSERT_EQ(b.m_FreqRsps.SetSamplingNumber(2048), 1);
    CDrawGraph graphs;
    b.m_nShowGraph = 1;
    b.m_pDrawGraph = &graphs;
    ASSERT_EQ(run.Run(), 0) << log();
    // The response is the slave's own, which moves with the excitation of both.
    const CMatrix& slaveRecord = b.m_FreqRsps.GetResponseRecord(0);
    ASSERT_EQ(slaveRecord.Row(), 2);
    EXPECT_GT(slaveRecord.GetMax(0) - slaveRecord.GetMin(0), 0.0);
    const std::string text = freqrsps_test::result_lines(graphs);
    EXPECT_NE(text.find("Axis : $2-Z\n"), std::string::npos) << text;
    // The partner excited is the pair's other axis of the same part system.
    EXPECT_NE(log().find("MsigSetGain( 1, 1, 1500 ) was succeeded"), std::string::npos) << log();
    // The parameters read for the text are the chosen slave's, not the master's.
    EXPECT_EQ(b.m_nVgn1, 123);
    EXPECT_EQ(position_loop(kMaster), master);
    EXPECT_EQ(position_loop(kSlave), slave);
}

}  // namespace
