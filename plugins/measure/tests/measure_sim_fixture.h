// plugins/measure/tests/measure_sim_fixture.h
// A measurement's sampling on the simulated NC through the NC interface
// library, as a measurement plug-in reaches it: the framework's wrapper loaded
// from the program folder, the launcher's settings and one measurement program.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kvtif/tests/kvtif_fixture.h"
#include "matwrap/matrix.h"
#include "platform/paths.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/plugin_frame.h"
#include "plugins/measure/mes_run_program.h"
#include "plugins/measure/samp_item_info.h"

namespace measure_test {

// The framework's wrapper of the NC interface library loaded from the program
// folder and the link open, as a measurement plug-in has it.
class MeasureOnSimulatedNc : public kvtif_testing::KvtifOnSimulatedNc {
protected:
    explicit MeasureOnSimulatedNc(sim::MachineSpec spec = kvtif_testing::machine())
        : KvtifOnSimulatedNc(std::move(spec)) {}

    void SetUp() override {
        KvtifOnSimulatedNc::SetUp();
        platform::fs::set_program_dir_override(AXIOTUNE_DIST_DIR);
        framework::Kvtif().Load();
        ASSERT_TRUE(framework::Kvtif().IsLoaded());
        framework::Kvtif().SetNotInitialized(framework::Kvtif().KvtNcIfInit());
        ASSERT_TRUE(framework::Kvtif().IsReady());
        framework::Kvtif().WinHandleSet(window);
    }
    void TearDown() override {
        framework::Kvtif().WinHandleSet(nullptr);
        framework::Kvtif().Unload(framework::kPinRoundness);
        platform::fs::set_program_dir_override({});
        KvtifOnSimulatedNc::TearDown();
    }
};

class RunnerOnSimulatedNc : public MeasureOnSimulatedNc {
protected:
    // The program the run loads, and how long its sampling lasts.
    virtual std::string ProgramText() const { return "(smptime=2)\r\nG91 G01 X20. F1000\r\nM30\r\n%"; }
    virtual double SamplingSeconds() const { return 2.0; }
    virtual double SamplingCycleMs() const { return 1.0; }
    virtual std::vector<int> Codes() const { return {measure::kDataPositionCommand, measure::kDataPositionFeedback}; }
    virtual std::vector<int> Axes() const { return {0, 0}; }

    void SetUp() override {
        MeasureOnSimulatedNc::SetUp();
        settings_file = platform::fs::user_data_dir() / "ProbeHub.ini";
        kvtif_testing::write_file(settings_file.string(), "[CircleError_Pre]\r\nAxis1=0\r\nSendPrg=1\r\n");
        program = kvtif_testing::scratch() + "/meas-" + std::to_string(::getpid()) + ".eia";
        kvtif_testing::write_file(program, ProgramText());
        programs_before = user_programs();
    }
    void TearDown() override {
        std::filesystem::remove(settings_file);
        std::filesystem::remove(program);
        MeasureOnSimulatedNc::TearDown();
    }

    void Configure(measure::CMesRunProgram& run) {
        const std::vector<int> codes = Codes(), axes = Axes();
        const std::vector<int> systems(codes.size(), 0), flags(codes.size(), 1);
        ASSERT_EQ(run.SetTargets(static_cast<int>(codes.size()), systems.data(), axes.data(), codes.data(), flags.data()), 1);
        ASSERT_EQ(run.SetSamplingCycle(SamplingCycleMs()), 1);
        ASSERT_EQ(run.SetSamplingMode(1), 1);
        ASSERT_EQ(run.SetDebugMessages(0), 1);
        ASSERT_EQ(run.SetProgramPath(program.c_str()), 1);
        ASSERT_EQ(run.SetSamplingLength(SamplingSeconds()), 1);
    }
    int Sample(CMatrix& raw) {
        measure::CMesRunProgram run;
        Configure(run);
        framework::Kvtif().KvtStartAdjustment();
        return measure::SampleMeasurement(run, measure::kItemCircleError, raw);
    }

    std::filesystem::path settings_file;
    std::string program;
    std::vector<std::string> programs_before;
};

// A time-series measurement's settings and its program: X by 20 mm at F1000
// unless told otherwise. The fetch does not wait for a waveform button.
class TimeSeriesOnSimulatedNc : public MeasureOnSimulatedNc {
protected:
    virtual std::string ProgramText() const { return "G91 G01 X20. F1000\r\nM30\r\n%"; }

    void SetUp() override {
        MeasureOnSimulatedNc::SetUp();
        settings_file = platform::fs::user_data_dir() / "ProbeHub.ini";
        kvtif_testing::write_file(settings_file.string(), "[TimeSeries_Pre]\r\nAxis1=0\r\nSendPrg=1\r\n");
        program = kvtif_testing::scratch() + "/series-" + std::to_string(::getpid()) + ".eia";
        kvtif_testing::write_file(program, ProgramText());
        programs_before = user_programs();
        framework::Kvtif().KvtStartAdjustment();
        framework::Kvtif().RepDrawSmpData(1);
    }
    void TearDown() override {
        // The program stays on the NC for its deletion by the host's name of it.
        framework::Kvtif().DeleteProcessingProgramFile();
        std::filesystem::remove(settings_file);
        std::filesystem::remove(program);
        MeasureOnSimulatedNc::TearDown();
    }

    std::filesystem::path settings_file;
    std::string program;
    std::vector<std::string> programs_before;
};

}  // namespace measure_test
