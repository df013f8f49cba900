// The simulated NC's operation as the tools meet it: the library runs its
// programs, and the operator's panel's commands (`ncpanel status`, `start`,
// `mode`, `reset`) show and press what a user sees and presses. A cycle start
// that has nothing to run, and a block the NC cannot carry out, end in an NC
// alarm that says so, never in a run that silently does nothing.
#include <sstream>
#include <string>
#include <vector>

#include "kvtif/tests/kvtif_fixture.h"
#include "ncwire/codes.h"
#include "sim/alarm_text.h"
#include "sim/machine.h"
#include "sim/panel/panel_commands.h"
#include "sim/panel/panel_link.h"

namespace {

using namespace kvtif_testing;

using LoadProgramFn = int (*)(const char*, int);
using SetFn = int (*)(int, int, int);

// How long, on the NC's clock, a run or an alarm may take to show.
constexpr int kPolls = 40;
constexpr int kPollMs = 250;

sim::MachineSpec shipped(const char* name) {
    sim::MachineSpec spec;
    std::string error;
    EXPECT_TRUE(sim::load_machine(std::string(NCSIM_MACHINES_DIR) + "/" + name, spec, error)) << error;
    spec.auto_start_delay_ms = 200;
    spec.time_scale = 0;
    return spec;
}

class OperatedNc : public KvtifOnSimulatedNc {
protected:
    explicit OperatedNc(sim::MachineSpec spec = machine()) : KvtifOnSimulatedNc(std::move(spec)) {}
    void SetUp() override {
        KvtifOnSimulatedNc::SetUp();
        load();
        ASSERT_EQ(init_and_target(), 0);
    }
    // A command of the operator's panel, as `ncpanel COMMAND` runs it: what it prints.
    std::string panel(const std::vector<std::string>& words) {
        sim::panel::PanelLink link(socket);
        std::ostringstream out, err;
        EXPECT_EQ(sim::panel::run_command(words, link, out, err), 0) << err.str();
        return out.str();
    }
    // The panel's status line of a part system ("$1 MEM RDY program -").
    std::string status_of(int system) {
        std::istringstream lines(panel({"status"}));
        const std::string prefix = "$" + std::to_string(system) + " ";
        for (std::string line; std::getline(lines, line);)
            if (line.rfind(prefix, 0) == 0) return line;
        return {};
    }
    // Waits on the NC's clock until a part system shows an alarm; its text.
    std::string alarm_after_a_while(int system) {
        for (int i = 0; i < kPolls && nc.alarm(system).empty(); ++i) Sleep(kPollMs);
        return nc.alarm(system);
    }
    // A test program of the program pages' ﾃｽﾄ: the library sends it to the
    // NC as the MDI program, and the automatic operator starts it.
    int test_run(const std::string& body) {
        const std::string file = scratch() + "/test.eia";
        write_file(file, "(smptime=1)\r\n" + body + "M30\r\n%");
        return lib->fn<LoadProgramFn>("NcLoadProgram")(file.c_str(), 1);
    }
    // An M-sequence recording of X as a velocity-loop tuning starts it; the
    // sampling state at its end (0: it ran to its end).
    int msequence_run() {
        EXPECT_EQ(lib->call("KvtStartAdjustment"), 0);
        for (const auto& [name, value] : std::vector<std::pair<const char*, int>>{{"MsigSetAddingPosition", 1},
                                                                                  {"MsigSetGain", 100},
                                                                                  {"MsigSetRegNum", 7},
                                                                                  {"MsigSetInitialRegState", 1},
                                                                                  {"MsigSetGenTimeExponent", 0},
                                                                                  {"MsigSetSamplingTimeExponent", 1},
                                                                                  {"MsigSetNumberOfData", 4096}}) {
            EXPECT_EQ(lib->fn<SetFn>(name)(0, 0, value), 0) << name;
        }
        const int targets[] = {17, 16};
        EXPECT_EQ(lib->fn<int (*)(int, int, const int*, int, int)>("MsigSetSamplingAddress")(0, 0, targets, 2, 0), 0);
        EXPECT_EQ(lib->fn<SetFn>("MsigAddStart")(0, 0, 0), 0);
        int status = 7;
        for (int i = 0; i < kPolls && status != 0; ++i) {
            Sleep(kPollMs);
            if (lib->fn<int (*)(int*)>("SamplingGetStatus")(&status) != 0) return -1;
        }
        return status;
    }
};

// A test run in MDI mode stopped by an NC alarm, then リセット and MEM, as the
// first steps describe: memory mode runs its own selection, not the MDI
// program, so the velocity-loop tuning that follows runs its recording.
TEST_F(OperatedNc, TheProgramATestRunRanInMdiModeIsNotWhatMemoryModeRunsAfterIt) {
    panel({"mode", "mdi"});
    ASSERT_EQ(test_run("G91\r\nG01Y100.F0.\r\n"), 0);
    EXPECT_NE(alarm_after_a_while(1).find(sim::as_text(u8"送り速度の指令がありません")), std::string::npos)
        << status_of(1);
    EXPECT_NE(status_of(1).find("program MDI.PRG"), std::string::npos) << "MDI mode runs the MDI program";

    panel({"reset"});
    panel({"mode", "mem"});
    Sleep(kPollMs);  // past the reset
    EXPECT_NE(status_of(1).find("MEM RDY program -"), std::string::npos)
        << "memory mode has no program selected: " << status_of(1);
    EXPECT_EQ(msequence_run(), 0) << "the tuning's recording ran: " << status_of(1);
    EXPECT_EQ(nc.alarm(1), "") << "and met no alarm of the MDI program";
}

// A cycle start in memory mode with no program to run is an NC alarm that
// says why; リセット clears it.
TEST_F(OperatedNc, ACycleStartInMemoryModeWithoutAProgramGivesAnAlarm) {
    panel({"start", "1"});
    EXPECT_NE(status_of(1).find(sim::as_text(u8"alarm: ﾌﾟﾛｸﾞﾗﾑが選択されていません")), std::string::npos)
        << status_of(1);
    EXPECT_EQ(nc.runs_started(1), 0);
    panel({"reset"});
    EXPECT_EQ(status_of(1).find("alarm"), std::string::npos) << status_of(1);
    // In MDI mode with no MDI program, and in JOG mode, the key does nothing.
    for (const char* mode : {"mdi", "jog"}) {
        panel({"mode", mode});
        panel({"start", "1"});
        EXPECT_EQ(status_of(1).find("alarm"), std::string::npos) << mode << ": " << status_of(1);
    }
}

class OperatedTwoSystems : public OperatedNc {
protected:
    OperatedTwoSystems() : OperatedNc(shipped("two_systems.ini")) {}
};

// A measurement on $2 that does not send its program (AmpSample with
// 加工ﾌﾟﾛｸﾞﾗﾑを送信する off) after a run that did: the program the NC had
// selected went with that run, and the cycle start on $2 gives an NC alarm
// that names it, so the library's wait for the start ends instead of waiting
// for a run that never comes.
TEST_F(OperatedTwoSystems, ACycleStartWhoseSelectedProgramIsGoneGivesAnAlarmThatNamesIt) {
    int system = 1, axis = 0;
    ASSERT_EQ(lib->fn<int (*)(int*, int*)>("NonSamplingSetTarget")(&system, &axis), 0);
    const auto load_program = lib->fn<LoadProgramFn>("NcLoadProgram");
    ASSERT_EQ(load_program(program_file().c_str(), 1), 0) << "a run that sends its program";
    EXPECT_EQ(nc.runs_started(2), 1);
    EXPECT_NE(status_of(2).find("program 99999999"), std::string::npos) << status_of(2);
    EXPECT_FALSE(nc.get_file("M01:\\PRG\\USER\\99999999")) << "deleted after its run";

    EXPECT_NE(load_program(program_file().c_str(), 0), 0) << "the run without its program fails";
    EXPECT_NE(status_of(2).find(sim::as_text(u8"alarm: ﾌﾟﾛｸﾞﾗﾑ 99999999 がありません")), std::string::npos)
        << status_of(2);
    EXPECT_EQ(nc.runs_started(2), 1);
    EXPECT_EQ(status_of(1).find("alarm"), std::string::npos) << "$1 is not concerned: " << status_of(1);

    // The panel's cycle start on $2 after リセット says it again, and on $2 alone.
    panel({"reset"});
    Sleep(kPollMs);
    panel({"start", "2"});
    EXPECT_NE(status_of(2).find(sim::as_text(u8"ﾌﾟﾛｸﾞﾗﾑ 99999999 がありません")), std::string::npos) << status_of(2);
    EXPECT_EQ(status_of(1).find("alarm"), std::string::npos) << status_of(1);
}

class OperatedTandem : public OperatedNc {
protected:
    OperatedTandem() : OperatedNc(shipped("tandem.ini")) {}
};

// The NC moves a tandem pair's slave only with its master: a block that
// commands V (alone or beside Y) stops the run with an NC alarm on that line,
// and nothing moves; a move of Y moves the pair.
TEST_F(OperatedTandem, ABlockThatCommandsTheSlaveIsRefusedWithAnAlarm) {
    panel({"mode", "mdi"});
    for (const char* block : {"G01V10.F1000.\r\n", "G01Y10.V10.F1000.\r\n"}) {
        const std::vector<double> before = nc.position(1);
        ASSERT_EQ(test_run(std::string("G91\r\n") + block), 0) << block;
        EXPECT_EQ(alarm_after_a_while(1), sim::as_text(u8"3行目: ﾀﾝﾃﾞﾑ従動軸 V は指令できません")) << block;
        EXPECT_EQ(nc.position(1), before) << block << ": nothing moved";
        panel({"reset"});
        Sleep(kPollMs);
    }
    ASSERT_EQ(test_run("G91\r\nG01Y10.F1000.\r\n"), 0);
    for (int i = 0; i < kPolls && nc.runs_started(1) < 3; ++i) Sleep(kPollMs);
    for (int i = 0; i < kPolls && nc.running(1); ++i) Sleep(kPollMs);
    EXPECT_EQ(nc.alarm(1), "");
    EXPECT_NEAR(nc.servo_axis(1, 4).signals().position_feedback, nc.servo_axis(1, 2).signals().position_feedback, 0.01)
        << "V follows Y";
}

}  // namespace
