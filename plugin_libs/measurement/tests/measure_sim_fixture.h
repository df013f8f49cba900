// plugin_libs/measurement/tests/measure_sim_fixture.h
// A measurement's sampling on the simulated NC through the NC interface
// library, as a measurement plug-in reaches it: the framework's wrapper loaded
// from the program folder, the launcher's settings and one measurement program;
// a measurement plug-in started by the host on the launcher's files.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "kvtif/tests/kvtif_fixture.h"
#include "matwrap/matrix.h"
#include "platform/paths.h"
#include "platform/uikit/driver.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/plugin_frame.h"
#include "plugin_framework/tests/wrapper_on_nc.h"
#include "plugin_framework/wizard_base_sheet.h"
#include "plugin_libs/measurement/mes_run_program.h"
#include "plugin_libs/measurement/nc_readiness.h"
#include "plugin_libs/measurement/samp_item_info.h"

namespace measure_test {

// The framework's wrapper of the NC interface library loaded from the program
// folder and the link open, as a measurement plug-in has it; the runner
// fixtures below sample under the circular-arc item and unload as Roundness.
class MeasureOnSimulatedNc : public framework_testing::WrapperOnNc<framework::kPinRoundness> {
protected:
    using WrapperOnNc::WrapperOnNc;
};

// A measurement plug-in on the simulated NC as the host starts it once the
// launcher has written its settings (ProbeHub.ini) and its measurement program
// (Program_Measure/MesFunc.eia) into the per-user data folder; the driver runs
// the plug-in's dialogs. Each test writes the files' text it starts from.
template <int PluginType>
class PluginOnSimulatedNc : public framework_testing::WrapperOnNc<PluginType> {
protected:
    using Wrapper = framework_testing::WrapperOnNc<PluginType>;
    explicit PluginOnSimulatedNc(sim::MachineSpec spec = kvtif_testing::machine()) : Wrapper(std::move(spec)) {}

    void SetUp() override {
        Wrapper::SetUp();
        const std::filesystem::path data = platform::fs::user_data_dir();
        settings = data / "ProbeHub.ini";
        std::filesystem::create_directories(data / "Program_Measure");
        program = data / "Program_Measure" / "MesFunc.eia";
        programs_before = this->user_programs();
    }
    void TearDown() override {
        std::filesystem::remove(settings);
        std::filesystem::remove(program);
        Wrapper::TearDown();
    }

    // The checks every measurement sheet makes before its wizard, as the
    // user meets them. In manual data input mode OK in the condition dialog
    // `dialogId` asks for memory mode and leaves the dialog open; the sheet
    // stops before the wizard, nothing has run and no parameter has changed.
    void ExpectMemoryModeAsked(UINT dialogId, framework::CWizardBaseSheet& sheet) {
        const std::string before = this->parameter_snapshot();
        this->nc.set_mode(1, sim::kModeMdi);
        driver.on_modal(dialogId, [](platform::uikit::Driver& d) {
            EXPECT_TRUE(d.click(IDOK));
            EXPECT_FALSE(d.top()->IsEnded());
            EXPECT_EQ(d.box_texts(), (std::vector<std::string>{"ﾒﾓﾘﾓｰﾄﾞに設定してください｡( 系統 1 )"}));
            EXPECT_TRUE(d.cancel());
        });
        EXPECT_EQ(sheet.RunModal(), kStoppedBeforeWizard);
        EXPECT_EQ(this->nc.runs_started(1), 0);
        this->nc.set_mode(1, sim::kModeMem);
        EXPECT_EQ(this->parameter_snapshot(), before);
    }
    // With the link down at the start the connection error is all the user
    // sees: no dialog opens.
    void ExpectOnlyTheConnectionError(framework::CWizardBaseSheet& sheet) {
        this->nc.set_link_down(true);
        EXPECT_EQ(sheet.RunModal(), kWizardShown);
        this->nc.set_link_down(false);
        EXPECT_EQ(driver.box_texts(),
                  (std::vector<std::string>{"E001 NCとの接続ができませんでした｡\n経路: TCP1 127.0.0.1,683 (R5QT)"}));
        EXPECT_TRUE(driver.modal_log().empty());
    }

    // What a sheet's start answers once the wizard was shown (or the sheet
    // could not be prepared), and when it stopped before.
    static constexpr int kWizardShown = 1;
    static constexpr int kStoppedBeforeWizard = measure::kStoppedBeforeWizard;

    std::filesystem::path settings;
    std::filesystem::path program;
    // The NC's user programs before the test: a measurement leaves none behind.
    std::vector<std::string> programs_before;
    platform::uikit::Driver driver;
};

// The NC's process ended some seconds into part system 1's run, as
// `tools/run --stop` ends ncsim: its front end stops (and the TCP one on the
// tcp route), so that every later access goes unanswered, until Back starts
// them again on the NC as it stood.
class NcGoneIntoRun {
public:
    NcGoneIntoRun(sim::Nc& nc, sim::Server& server, sim::ZpkServer* tcpFrontEnd, std::string socket,
                  platform::clock::VirtualClock& clock, std::chrono::seconds into)
        : m_server(server), m_tcpFrontEnd(tcpFrontEnd), m_socket(std::move(socket)) {
        const long ticks = static_cast<long>(into.count()) * sim::kTicksPerSecond;
        m_when.emplace(
            clock,
            [&nc, ticks, started = -1LL]() mutable {
                if (started < 0 && nc.running(1)) started = nc.now();
                return started >= 0 && nc.now() - started >= ticks;
            },
            [this] {
                m_server.stop();
                if (m_tcpFrontEnd != nullptr) m_tcpFrontEnd->stop();
                m_gone = true;
            });
    }
    ~NcGoneIntoRun() { Back(); }
    NcGoneIntoRun(const NcGoneIntoRun&) = delete;
    NcGoneIntoRun& operator=(const NcGoneIntoRun&) = delete;

    bool Gone() const { return m_gone; }
    // The NC answering again (a moment not come by then is given up).
    void Back() {
        m_when.reset();
        if (!m_gone) return;
        m_gone = false;
        std::string error;
        EXPECT_TRUE(m_server.start(m_socket, error)) << error;
        if (m_tcpFrontEnd != nullptr) {
            EXPECT_TRUE(kvtif_testing::start_tcp_controller(*m_tcpFrontEnd));
        }
    }

private:
    sim::Server& m_server;
    sim::ZpkServer* m_tcpFrontEnd;
    std::string m_socket;
    std::atomic<bool> m_gone{false};
    std::optional<kvtif_testing::WhenOnClock> m_when;
};

// The file at `path` rewritten with `text` while the runner's debug box of the
// program start is open (as a user may while a box waits): after the runner
// has read the program, before the library loads it.
inline void RewriteAtProgramStart(platform::uikit::Driver& driver, const std::string& path, std::string text) {
    driver.responder().answer_with([path, text = std::move(text)](const platform::message_box::Box& box) {
        if (box.text.starts_with("MesRunProgram:Executing")) kvtif_testing::write_file(path, text);
        return IDOK;
    });
}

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
