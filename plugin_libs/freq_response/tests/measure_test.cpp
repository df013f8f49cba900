// plugin_libs/freq_response/tests/measure_test.cpp
// The engine through the real NC interface library on the simulated NC: the
// open loop of the default machine's X axis against its model, and a
// measurement stopped by its cancel callback.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "plugin_libs/freq_response/conv_msig_gain_unit.h"
#include "plugin_libs/freq_response/freq_rsps.h"
#include "plugin_libs/freq_response/tests/wrapper_fixture.h"

namespace {

using namespace freqrsps;

// A gain of 1500 excites some 34 % of the rated current.
constexpr int kGain = 1500;

// The default machine; the model has no Coulomb friction, a nonlinearity
// that at this excitation moves the phase below 200 Hz by up to 27 degrees.
sim::MachineSpec linear_x_axis() {
    sim::MachineSpec s = kvtif_testing::machine();
    s.systems.at(0).axes.at(0).plant.coulomb = 0.0;
    return s;
}

class EngineOnTheNc : public freqrsps_test::WrapperOnTheNc {
protected:
    EngineOnTheNc() : WrapperOnTheNc(linear_x_axis()) {}
    void SetUp() override {
        WrapperOnTheNc::SetUp();
        ASSERT_EQ(engine.SetFrequencyBand(10.0, 2250.0), 1);
        ASSERT_EQ(engine.SetTarget(0, 0, 0), 1);
        double k = 0.0;
        ASSERT_EQ(GetVelocityConversionConst(0, 0, &k), 1);
        ASSERT_EQ(engine.SetVelocityConversionConst(k), 1);
        ASSERT_EQ(engine.SetSamplingNumber(2048), 1);
        ASSERT_EQ(engine.SetMsigGain(kGain), 1);
    }
    CFreqRsps engine;
};

// The model's response (tests/oracle/speedgain): the loop's own open loop and
// what band 0 (command held one servo period) and band 1 (eight) see of it.
struct ModelPoint {
    double f;
    double gain[3], phase[3];
};
enum ModelView { kLoop = 0, kBand0 = 1, kBand1 = 2 };

std::vector<ModelPoint> model_response() {
    std::ifstream in(std::string(ORACLE_DIR) + "/response.txt");
    std::vector<ModelPoint> points;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream s(line);
        ModelPoint p{};
        s >> p.f >> p.gain[0] >> p.phase[0] >> p.gain[1] >> p.phase[1] >> p.gain[2] >> p.phase[2];
        points.push_back(p);
    }
    return points;
}

// Linear interpolation of a view at a frequency.
void model_at(const std::vector<ModelPoint>& m, int view, double f, double* gain, double* phase) {
    std::size_t i = 1;
    while (i + 1 < m.size() && m[i].f < f) ++i;
    const double t = (f - m[i - 1].f) / (m[i].f - m[i - 1].f);
    *gain = m[i - 1].gain[view] + t * (m[i].gain[view] - m[i - 1].gain[view]);
    *phase = m[i - 1].phase[view] + t * (m[i].phase[view] - m[i - 1].phase[view]);
}

std::vector<double> model_features() {
    std::ifstream in(std::string(ORACLE_DIR) + "/features.txt");
    std::string line;
    std::getline(in, line);
    double cross = 0, res = 0, anti = 0;
    in >> cross >> res >> anti;
    return {cross, res, anti};
}

TEST_F(EngineOnTheNc, TheXAxisOpenLoopAgreesWithItsModel) {
    const int ffc = servo("FFC");
    CMatrix open(0, 0), closed(0, 0);
    ASSERT_EQ(engine.MeasureLoopResponse(&open, &closed), 0);
    ASSERT_EQ(open.Row(), 3);
    EXPECT_EQ(servo("FFC"), ffc);
    const auto model = model_response();
    ASSERT_FALSE(model.empty());
    // Below the band join the slow band measures, above it the fast one.
    const struct {
        double f;
        ModelView view;
    } points[] = {{20.0, kBand1}, {50.0, kBand1}, {150.0, kBand0}, {300.0, kBand0}, {1000.0, kBand0}};
    for (const auto& p : points) {
        int i = 0;
        while (i + 1 < open.Col() && open[0][i] < p.f) ++i;
        double gain = 0.0, phase = 0.0;
        model_at(model, p.view, open[0][i], &gain, &phase);
        EXPECT_NEAR(open[1][i], gain, 2.0) << p.f;
        EXPECT_NEAR(std::remainder(open[2][i] - phase, 360.0), 0.0, 15.0) << p.f;
    }
    CMatrix res(0, 0), anti(0, 0), gm(0, 0), pm(0, 0), cross(0, 0);
    ASSERT_EQ(engine.GetFeatures(&res, &anti, &gm, &pm, &cross), 0);
    const std::vector<double> features = model_features();
    ASSERT_GE(res.Col(), 1);
    ASSERT_GE(anti.Col(), 1);
    EXPECT_NEAR(cross[0][0], features[0], features[0] * 0.1);
    EXPECT_NEAR(res[0][res.Col() - 1], features[1], features[1] * 0.1);
    EXPECT_NEAR(anti[0][anti.Col() - 1], features[2], features[2] * 0.1);
}

int g_polls = 0;
int cancel_at_second_poll() { return ++g_polls >= 2 ? 1 : 0; }

TEST_F(EngineOnTheNc, ACancelledMeasurementEndsWithinAPoll) {
    g_polls = 0;
    engine.SetCancelCallback(&cancel_at_second_poll);
    CMatrix open(0, 0), closed(0, 0);
    EXPECT_EQ(engine.MeasureLoopResponse(&open, &closed), kCancelled);
    EXPECT_EQ(g_polls, 2);
    // Restoring is the caller's: the feed forward stays as the measurement set it.
    EXPECT_EQ(servo("FFC"), 0);
}

TEST_F(EngineOnTheNc, InvalidStageSettingsAreRefusedBeforeAnyExcitation) {
    EXPECT_EQ(engine.IsValidSetting(), 1);
    engine.SetTiming(4500.0);
    const int tooLong[2] = {2048, 6000};  // 6000 x 8 / 4500 s: beyond the library's 10 s
    ASSERT_EQ(engine.SetSamplingNumbers(tooLong, 2), 1);
    CMatrix open(0, 0), closed(0, 0);
    EXPECT_EQ(engine.MeasureLoopResponse(&open, &closed), kInvalidSetting);
    EXPECT_EQ(engine.ExciteBand(1), kInvalidSetting);
    EXPECT_EQ(engine.ExciteBand(2), kInvalidSetting);
}

}  // namespace
