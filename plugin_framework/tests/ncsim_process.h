// plugin_framework/tests/ncsim_process.h
// The NC as the user runs it: ncsim in a process of its own, reached by the
// real library over its socket, and killed with SIGKILL at a named point of
// a plug-in's writes (a crash, a power cut: nothing is saved on the way
// out). Started again afterwards on the state it had saved, it tells what
// the NC really holds, to hold against what the user was told.
#pragma once
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "kvtif/tests/kvtif_fixture.h"
#include "platform/window.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/log_viewer_link.h"
#include "plugin_framework/tests/nc_outage.h"
#include "sim/tests/ncsim_process.h"


namespace framework_testing {

// ncsim in a process of its own (the simulator's own test process), with what
// these tests need beside it: its start as an assertion, and a wait until its
// saved state holds a value.
class NcsimProcess {
public:
    // A save is waited for this long.
    static constexpr std::chrono::seconds kSaveBound{30};

    NcsimProcess(std::filesystem::path machine, std::string socket)
        : m_process(machine, std::move(socket)), m_machine(std::move(machine)) {}

    // Starts it (on the machine file's saved state) and waits until it answers.
    ::testing::AssertionResult Start() {
        if (m_process.start()) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "ncsim did not answer on " << m_process.socket();
    }
    // Gone at once, saving nothing.
    void Kill() { m_process.kill(); }
    bool Running() const { return m_process.running(); }
    std::filesystem::path StateFile() const { return m_machine.string() + ".state"; }

    // Waits until ncsim's saved state holds value for the parameter (section
    // and key of its state file): a kill then loses no write it answered.
    ::testing::AssertionResult WaitUntilSaved(const std::string& section, const std::string& key,
                                              const std::string& value) const {
        const auto until = std::chrono::steady_clock::now() + kSaveBound;
        while (std::chrono::steady_clock::now() < until) {
            const ParameterValues saved = ParseSnapshot(kvtif_testing::read_file(StateFile().string()));
            const auto it = saved.find({section, key});
            if (it != saved.end() && it->second == value) return ::testing::AssertionSuccess();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return ::testing::AssertionFailure() << "ncsim never saved " << section << " " << key << "=" << value;
    }

private:
    simtest::NcsimProcess m_process;
    std::filesystem::path m_machine;
};

// Runs an action at the nth call of a library function the plug-in makes
// through its wrapper, before the call reaches the library: it stands where
// the log viewer stands, and the wrapper tells it of every call first.
class AtWrapperCall {
public:
    // The action is given every call seen so far, the nth last.
    AtWrapperCall(std::string function, int nth, std::function<void(const std::vector<std::string>& calls)> action)
        : m_prefix("CKVTIF::" + std::move(function) + "("), m_nth(nth), m_action(std::move(action)) {
        m_hWnd = platform::window::create_window(
            [this](UINT message, WPARAM, LPARAM lParam) -> LRESULT {
                if (message != WM_COPYDATA) return 0;
                const auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
                if (copy->dwData != framework::kRecordLine || copy->cbData < 2) return 1;
                const std::string text(static_cast<const char*>(copy->lpData) + 2);
                // A call line, not its result line.
                if (text.rfind(m_prefix, 0) != 0 || text.find(" was ") != std::string::npos) return 1;
                calls.push_back(text);
                if (static_cast<int>(calls.size()) == m_nth) m_action(calls);
                return 1;
            },
            framework::kLogViewerTitle);
        framework::LogViewer().Find();
    }
    ~AtWrapperCall() {
        DestroyWindow(m_hWnd);
        framework::LogViewer().Find();
    }
    AtWrapperCall(const AtWrapperCall&) = delete;
    AtWrapperCall& operator=(const AtWrapperCall&) = delete;

    std::vector<std::string> calls;

private:
    std::string m_prefix;
    int m_nth;
    std::function<void(const std::vector<std::string>&)> m_action;
    HWND m_hWnd = nullptr;
};

// Kills ncsim at the nth servo-parameter write the plug-in makes, before it
// reaches the NC; the write before it, which the NC answered, is first waited
// for in ncsim's saved state (on a single-system machine, as the default one).
inline std::unique_ptr<AtWrapperCall> KillAtServoWrite(NcsimProcess& ncsim, const ParameterNames& names, int nth) {
    return std::make_unique<AtWrapperCall>(
        "ServoSetParameter", nth, [&ncsim, &names](const std::vector<std::string>& calls) {
            if (calls.size() > 1) {
                int system = 0, axis = 0, value = 0;
                char name[32] = {};
                const std::string& last = calls[calls.size() - 2];
                ASSERT_EQ(std::sscanf(last.c_str(), "CKVTIF::ServoSetParameter( %d, %d, \"%31[^\"]\", %d )", &system,
                                      &axis, name, &value),
                          4)
                    << last;
                std::string key;
                for (const auto& [number, known] : names.servo) {
                    if (known == name) key = number;
                }
                EXPECT_TRUE(ncsim.WaitUntilSaved("Axis" + std::to_string(axis + 1), key, std::to_string(value)));
            }
            ncsim.Kill();
        });
}

// The library on ncsim in its own process, with the test's own machine file
// (the default machine, written by ncsim on its first start), socket and
// state. The clock is virtual, so that a restore's waiting for an NC that
// never comes back passes at once.
class KvtifOnNcsimProcess : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string tag = std::to_string(::getpid());
        socket = kvtif_testing::scratch() + "/ncsim-" + tag + ".sock";
        machine = std::filesystem::path(kvtif_testing::scratch()) / ("ncsim-" + tag + ".ini");
        ::setenv("AXIOTUNE_NCSIM_SOCKET", socket.c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", kvtif_testing::scratch().c_str(), 1);
        ncsim = std::make_unique<NcsimProcess>(machine, socket);
        ASSERT_TRUE(ncsim->Start());
        kvtif_testing::write_file(kvtif_testing::kvt_ini(), settings());
        window = platform::window::create_window([](UINT, WPARAM, LPARAM) { return LRESULT{0}; });
    }
    void TearDown() override {
        DestroyWindow(window);
        ncsim.reset();
        std::error_code error;
        std::filesystem::remove(machine.string() + ".state", error);
        std::filesystem::remove(machine, error);
        std::remove(kvtif_testing::kvt_ini().c_str());
        std::filesystem::remove_all(kvtif_testing::data_dir() + "/log", error);
    }
    virtual std::string settings() const {
        return "[KezIoSetting]\r\nDevice=TCP1\r\nController=R5QT\r\nTCP1=127.0.0.1,683\r\n"
               "[LogSetting]\r\nOutputLog=1\r\nOutputline=15000\r\n";
    }
    std::string trace() const { return kvtif_testing::read_file(kvtif_testing::data_dir() + "/log/KvtifLog.txt"); }

    // Every servo parameter of every axis as the NC holds it, by section
    // ("Axis<serial + 1>") and "SV<number>", as the state file names them;
    // read through the library while the NC answers.
    ParameterValues ServoValues() const {
        ParameterValues values;
        char text[32] = {};
        framework::Kvtif().NcGetInformation("AXISNUM", text, 0);
        const int axes = std::atoi(text);
        int count = 0;
        framework::Kvtif().ServoGetNumber(0, 0, &count);
        for (int n = 1; n <= count; ++n) {
            char name[32] = {};
            if (framework::Kvtif().ParameterNumToName(0, 0, 0, n, name) != 0 || name[0] == '\0') continue;
            for (int a = 0; a < axes; ++a) {
                int system = 0, axis = 0, value = 0;
                framework::Kvtif().ConvertSerialAxisToSystemAxis(a, &system, &axis);
                EXPECT_EQ(framework::Kvtif().ServoGetParameter(system, axis, name, &value), 0) << name;
                values[{"Axis" + std::to_string(a + 1), "SV" + std::to_string(n)}] = std::to_string(value);
            }
        }
        return values;
    }
    // The NC started again and the link set up anew: what it holds now.
    ParameterValues ServoValuesAfterRestart() {
        EXPECT_TRUE(ncsim->Start());
        EXPECT_EQ(framework::Kvtif().Reopen(true), 0);
        return ServoValues();
    }

    platform::clock::VirtualClock clock;
    platform::clock::ScopedClock use_clock{clock};
    std::string socket;
    std::filesystem::path machine;
    std::unique_ptr<NcsimProcess> ncsim;
    HWND window = nullptr;
};

}  // namespace framework_testing
