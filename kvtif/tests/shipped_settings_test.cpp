// The shipped KVT.ini holds every setting the tunings read without a default
// of their own, each within the range their settings checks accept.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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
        {"MsigGain", "MinAmplitude.Total", 1, 1e9, true},
        {"SpeedGain", "GainMarginReference", 0, 1e9, false},
        {"SpeedGain", "PhaseMarginReference", 0, 1e9, false},
        {"SpeedGain", "PeakLimit", -1e9, 0, false},
        {"MsigGain", "BorderValue", 1e-9, 1, false},
        {"SpeedGain", "NochFilterTableRange", 0, 25, true},
        {"GraphSetting", "FrequencyBandMin", 1e-9, 1e9, false},
        {"GraphSetting", "FrequencyBandMax", 1e-9, 1e9, false},
        {"GraphSetting", "MachFrequencyBandMin", 1e-9, 1e9, false},
        {"GraphSetting", "MachFrequencyBandMax", 1e-9, 1e9, false},
        {"MachFrequencyResponse", "SamplingNumber", 1, 1e9, true},
        {"MachFrequencyResponse", "PeakThreshold", -1e9, 0, false},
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
    // Both bands are ordered as the tunings' band checks demand.
    for (const char* band : {"FrequencyBand", "MachFrequencyBand"}) {
        const double lowest = std::strtod(value_of("GraphSetting", (std::string(band) + "Min").c_str()).c_str(), nullptr);
        const double highest = std::strtod(value_of("GraphSetting", (std::string(band) + "Max").c_str()).c_str(), nullptr);
        EXPECT_LT(lowest, highest) << band;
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

std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out;
    std::stringstream in(line);
    for (std::string field; std::getline(in, field, ',');) {
        if (!field.empty() && field.back() == '\r') field.pop_back();
        out.push_back(field);
    }
    return out;
}

// The standard-parameter table has a row for the amplifiers of the simulated
// default machine, matched the way the velocity-loop tuning matches them: the
// version after its first eight characters against the axis's amplifier
// version after its first four, and SPEC1 and MTYP of the axes (both 0 there).
TEST(ShippedMotorTable, HasARowForTheSimulatedAmplifiers) {
    std::ifstream table(SHIPPED_MOTOR_PARA);
    std::string title, names, row;
    ASSERT_TRUE(std::getline(table, title) && std::getline(table, names) && std::getline(table, row));
    const std::vector<std::string> columns = fields(names);
    const std::vector<std::string> values = fields(row);
    ASSERT_EQ(columns.size(), values.size());
    auto value = [&](const std::string& column) {
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (columns[i] == column) return values[i];
        }
        ADD_FAILURE() << column;
        return std::string();
    };
    std::ifstream machine(SIM_MACHINE_INI);
    std::vector<std::string> versions;
    for (std::string line; std::getline(machine, line);) {
        if (line.rfind("SvVersion=", 0) == 0) versions.push_back(line.substr(10, 8));
    }
    ASSERT_FALSE(versions.empty());
    for (const std::string& version : versions) {
        EXPECT_EQ(value("AmpVersion").substr(8), version.substr(4)) << version;
    }
    EXPECT_FALSE(value("MotorName").empty());
    EXPECT_EQ(std::strtol(value("SV017").c_str(), nullptr, 16) & 0xF000, 0);
    EXPECT_EQ(std::strtol(value("SV025").c_str(), nullptr, 16) & 0xFF, 0);
    const long vgn1 = std::strtol(value("SV005").c_str(), nullptr, 10);
    EXPECT_GE(vgn1, 1);
    EXPECT_LE(vgn1, 9999);
}

}  // namespace
