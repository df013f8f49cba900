// plugins/ramptune/tests/ramp_fixture.h
// The acceleration tuning on the simulated NC through the NC interface
// library, as the plug-in reaches it: the framework's wrapper loaded from the
// program folder, the time-constant programs of a project written by the
// program generator's model.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "plugin_framework/kvtif.h"
#include "plugin_framework/plugin_frame.h"
#include "plugin_framework/position_loop/disp_program_page.h"
#include "plugin_framework/program_files.h"
#include "plugin_framework/tests/wrapper_on_nc.h"
#include "plugin_libs/test_program_model/program_catalogue.h"
#include "plugin_libs/position_loop_result/tests/project_fixture.h"

namespace ramptest {

constexpr const char* kProject = "Ramp1";
constexpr int kNcInt32 = 3;

// The time constant at which the servo model's peak current equals the
// tuning's default target (tests/oracle/ramptune).
inline double OracleTargetTimeConstant() {
    std::ifstream in(PEAK_CURRENT_REFERENCE);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("target ", 0) == 0) return std::stod(line.substr(7));
    }
    ADD_FAILURE() << "no target line in " << PEAK_CURRENT_REFERENCE;
    return 0;
}

// The servo model's sampled peak current [%] at a time constant [ms] of its
// table (tests/oracle/ramptune).
inline double OraclePeak(int timeConstant) {
    std::ifstream in(PEAK_CURRENT_REFERENCE);
    std::string line;
    while (std::getline(in, line)) {
        int tc = 0;
        double sampled = 0;
        if (line.empty() || line[0] == '#' || std::sscanf(line.c_str(), "%d %lf", &tc, &sampled) != 2) continue;
        if (tc == timeConstant) return sampled;
    }
    ADD_FAILURE() << "no line for " << timeConstant << " ms in " << PEAK_CURRENT_REFERENCE;
    return 0;
}

// One phase step as the tuning log shows it: the peak of the measurement
// and the time constants written after it.
struct Step {
    double peak = 0;
    int tc1 = 0;
    int tc2 = 0;
};

inline std::vector<Step> LoggedSteps() {
    std::vector<Step> steps;
    std::istringstream log(kvtif_testing::read_file(kvtif_testing::data_dir() + "/log/UILog.txt"));
    std::string line;
    while (std::getline(log, line)) {
        const auto at = line.find("MaxCurrent:");
        Step s;
        if (at != std::string::npos &&
            std::sscanf(line.c_str() + at, "MaxCurrent:%lf TimeConstatn1:%d TimeConstant2:%d", &s.peak, &s.tc1,
                        &s.tc2) == 3)
            steps.push_back(s);
    }
    return steps;
}

// The positioning and the measuring program of a folder, with the sampling
// time of each from its first line.
inline void ReadPrograms(const CString& folder, CStringArray& paths, double* seconds) {
    paths.RemoveAll();
    for (const char* name : {"G0Pos.eia", "G0a.eia"}) {
        const CString path = folder + name;
        CString text;
        EXPECT_EQ(framework::ReadProgramText(path.GetString(), text), 1) << path.GetString();
        seconds[paths.GetSize()] = framework::ParseSmpTime(text.GetString());
        paths.Add(path);
    }
}

// The project's rapid and cutting time-constant programs for the three axes,
// written by the generator's model; returns its folder.
inline CString WriteProject() {
    return pgtest::WriteProject({"$1-X", "$1-Y", "$1-Z"},
                                {pathwriter::kKindTimeConstantRapid, pathwriter::kKindTimeConstantCutting}, kProject);
}

class AccelerationOnTheNc : public framework_testing::WrapperOnNc<framework::kPinRampTune> {
protected:
    void SetUp() override {
        WrapperOnNc::SetUp();
        m_strProject = WriteProject();
    }

    // An NC parameter of axis `axis` of part system 1.
    int Nc(const char* name, int axis = 0) {
        int value = -1;
        EXPECT_EQ(framework::Kvtif().NcGetParameter(0, axis, name, &value, kNcInt32), 0);
        return value;
    }
    void SetNc(const char* name, int value, int axis = 0) {
        EXPECT_EQ(framework::Kvtif().NcSetParameter(0, axis, name, &value, kNcInt32), 0);
    }

    CString m_strProject;
};

}  // namespace ramptest
