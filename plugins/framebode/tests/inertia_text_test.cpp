// plugins/framebode/tests/inertia_text_test.cpp
// The inertia lines of FrameBode's result text from a crossing frequency and
// the motor's inertia.
#include <gtest/gtest.h>

#include <string>

#include "graph/text_info.h"
#include "plugins/framebode/frame_bode.h"

namespace {

// Joins the result lines with a bar in place of each line break, so that a case's whole text fits
// in one literal.
std::string lines_of(double motor, double crossing) {
    CTextInfo text;
    framebode::AddInertiaLines(text, motor, crossing);
    CString all;
    text.GetOutputTextAll(all);
    std::string out = all.GetString();
    for (std::size_t at; (at = out.find("\r\n")) != std::string::npos;) out.replace(at, 2, "|");
    return out;
}

TEST(InertiaLines, ShowMotorAndLoadInertiaAndTheirRatio) {
    // A crossing of 20 Hz gives 1 / (2 pi 20) = 0.007958 kg m2, or 79.58 kg cm2, and 79.58 / 2.00
    // is 3979 %. Without a motor inertia only the ratio is missing; without a crossing the load
    // inertia is missing too.
    const struct {
        double motor, crossing;
        const char* expected;
    } cases[] = {
        {0.0002, 20.0, "Motor Inertia: 2.00 [kgcm2]|Load Inertia: 79.58[kgcm2]|Inertia Ratio: 3979[%]"},
        {0.0, 20.0, "Motor Inertia: 0.00 [kgcm2]|Load Inertia: 79.58[kgcm2]|Inertia Rate: N/A[%]"},
        {0.0002, 0.0, "Motor Inertia: 2.00 [kgcm2]|Load Inertia: N/A[kgcm2]|Inertia Rate: N/A[%]"},
    };
    for (const auto& c : cases) {
        const std::string got = lines_of(c.motor, c.crossing);
        // Drops the bars left by line breaks at the end of the text.
        EXPECT_EQ(got.substr(0, got.find_last_not_of('|') + 1), c.expected) << c.motor << " " << c.crossing;
    }
}

TEST(FrameBodeSettings, ANegativeSystemIsRefusedAndAnUnsetOneFailsTheRun) {
    framebode::CFrameBode procedure;
    EXPECT_EQ(procedure.SetTarget(-1, 0, 0), 0);
    EXPECT_EQ(procedure.SetMSignalGain(0), 0);
    // One gain of 0 is enough to have the pair refused.
    EXPECT_EQ(procedure.SetMSignalGains(5, 0, 1), 0);
    EXPECT_EQ(procedure.SetFrequencyBand(0.0, 100.0), 0);
    EXPECT_EQ(procedure.SetFrequencyBand(100.0, 100.0), 0);
    procedure.SetShowGraph(1);
    EXPECT_EQ(procedure.CheckSetting(), 0);
    // 259 is 0x103, the code the wizard's message box shows as 00000103.
    EXPECT_EQ(procedure.Run(), 259);
}

}  // namespace
