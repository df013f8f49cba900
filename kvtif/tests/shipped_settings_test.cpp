// The shipped KVT.ini holds every setting the tunings read without a default
// of their own, each within the range their settings checks accept.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/profile.h"

namespace {

struct Rule {
    const char* section;
    const char* key;
    double lowest;
    double highest;
    bool digitsOnly;  // read as a number only when all decimal digits
};

std::string value_of(const char* section, const char* key) {
    char text[256] = {};
    GetPrivateProfileString(section, key, "", text, sizeof text, SHIPPED_KVT_INI);
    return text;
}

TEST(ShippedKvtIni, HoldsTheTuningSettingsWithinTheirChecks) {
    const Rule rules[] = {
        {"MsigGain", "DeltaMSignalGain", 1e-9, 1e9, false},
        {"MsigGain", "InitialMSignalGain", 0, 1e9, false},
        {"MsigGain", "CoefficientOfCurrentFB", 0.001, 2, false},
        {"MsigGain", "MaxJudgeCountOfCurrentFB", 1, 50, true},
        {"MsigGain", "MaxMeasureCount", 1, 50, true},
        {"MsigGain", "VibrationCheckValue", 0.001, 2, false},
        {"MsigGain", "MinAmplitude.Total", 1, 1e9, true},
        {"SpeedGain", "GainMarginReference", 0, 1e9, false},
        {"SpeedGain", "PhaseMarginReference", 0, 1e9, false},
        {"SpeedGain", "PeakLimit", -1e9, 0, false},
    };
    for (const Rule& rule : rules) {
        SCOPED_TRACE(std::string(rule.section) + "." + rule.key);
        const std::string text = value_of(rule.section, rule.key);
        ASSERT_FALSE(text.empty());
        if (rule.digitsOnly) {
            EXPECT_EQ(text.find_first_not_of("0123456789"), std::string::npos);
        }
        const double value = std::strtod(text.c_str(), nullptr);
        EXPECT_GE(value, rule.lowest);
        EXPECT_LE(value, rule.highest);
    }
    // Every level of the table has a name and an amplitude of digits.
    const int levels = std::atoi(value_of("MsigGain", "MinAmplitude.Total").c_str());
    for (int level = 1; level <= levels; ++level) {
        SCOPED_TRACE(level);
        const std::string prefix = "MinAmplitude" + std::to_string(level);
        EXPECT_FALSE(value_of("MsigGain", (prefix + ".Name").c_str()).empty());
        const std::string amplitude = value_of("MsigGain", (prefix + ".Value").c_str());
        ASSERT_FALSE(amplitude.empty());
        EXPECT_EQ(amplitude.find_first_not_of("0123456789"), std::string::npos);
    }
}

}  // namespace
