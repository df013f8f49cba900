// plugins/framebode/tests/frame_bode_run_test.cpp
// A FrameBode measurement of the default machine's X axis through the real NC
// interface library on the simulated NC: the response drawn, the motor
// inertia of the machine file, and the position loop as it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "graph/draw_graph.h"
#include "plugins/framebode/frame_bode.h"
#include "plugin_libs/freq_response/conv_msig_gain_unit.h"
#include "plugin_libs/freq_response/tests/wrapper_fixture.h"

namespace {

// Goes to the procedure as a raw gain, not as the percentage a user types in the wizard.
constexpr int kGain = 1500;

class FrameBodeRun : public freqrsps_test::WrapperOnTheNc {
protected:
    FrameBodeRun() : WrapperOnTheNc(kvtif_testing::machine()) {}
    // The same four parameters the wizard keeps, read from the NC at each call, so two calls can
    // be compared.
    std::vector<int> position_loop() { return {servo("FFC"), servo("PGN1"), servo("PGN2"), servo("VQJC")}; }
};

// Drives the procedure without the wizard, so the test itself must supply each setting before Run.
TEST_F(FrameBodeRun, MeasuresTheXAxisAndShowsItsMotorInertia) {
    framebode::CFrameBode procedure;
    CDrawGraph graphs;
    ASSERT_EQ(procedure.SetTarget(0, 0, 0), 1);
    ASSERT_EQ(procedure.SetMSignalGain(kGain), 1);
    ASSERT_EQ(procedure.SetFrequencyBand(10.0, 2250.0), 1);
    ASSERT_EQ(procedure.SetSamplingNumber(2048), 1);
    // The constant is read from the simulated NC for the same system and axis as the target.
    double k = 0.0;
    ASSERT_EQ(freqrsps::GetVelocityConversionConst(0, 0, &k), 1);
    ASSERT_EQ(procedure.SetVelocityConversionConst(k), 1);
    procedure.SetShowGraph(1);
    procedure.SetDrawGraph(&graphs);
    procedure.SetFontHeight(18);
    procedure.SetPeakThreshold(-15.0);
    // Must be read before Run, as the comparison afterwards shows that the position loop was put
    // back.
    const std::vector<int> loop = position_loop();
    ASSERT_EQ(procedure.Run(), 0);
    EXPECT_EQ(position_loop(), loop);
    EXPECT_EQ(procedure.GetResponse().Row(), 3);
    ASSERT_EQ(graphs.GetGraphInfoSize(), 2);
    EXPECT_EQ(graphs.GetGraphInfoPtr(0)->m_GraphData.GetPlotCount(), 1);
    CTextInfo text;
    graphs.GetTextInfo(&text);
    CString all;
    text.GetOutputTextAll(all);
    const std::string lines = all.GetString();
    // The factor turns kg m2 into kg cm2: 0.0002 becomes 2.00.
    const double motor = kvtif_testing::machine().systems.at(0).axes.at(0).plant.motor_inertia * 10000.0;
    char expected[64];
    // The width of 5 is left-aligned, so 2.00 is followed by one space before the bracket.
    std::snprintf(expected, sizeof expected, "Motor Inertia: %-5.2f[kgcm2]", motor);
    EXPECT_NE(lines.find(expected), std::string::npos) << lines;
    // The target is set with indices from 0, while the text counts from 1.
    EXPECT_NE(lines.find("Target Sys. 1 / Axis 1"), std::string::npos) << lines;
}

}  // namespace
