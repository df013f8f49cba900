// The launcher as the host runs it from its Tools menu on the simulated NC:
// Measure on the circle item writes the shown program and PluginPath, and
// the host's timer 2 starts the item's plug-in (a test plug-in in the place
// of the circular-arc measurement, which counts its starts); a measurement
// program that cannot be written hands nothing over.
#include <gtest/gtest.h>

// The simulated NC's headers before Qt's, whose keywords would take their names.
#include "sim/machine.h"
#include "sim/motion.h"
#include "sim/nc.h"
#include "sim/server.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "host/shell/kvt_app.h"
#include "host/shell/main_frame.h"
#include "host/shell/tests/shell_fixture.h"
#include "platform/dynamic_library.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/uikit/driver.h"
#include "plugin_framework/entry_points.h"
#include "plugins/probehub/mes_prog_make_dlg.h"

namespace {

namespace fs = std::filesystem;
using namespace probehub;
using platform::uikit::Driver;

constexpr char kLinkSettings[] =
    "[FileVersion]\r\nVersionNo=100\r\n[KezIoSetting]\r\nDevice=TCP1\r\nController=R5QT\r\nTCP1=127.0.0.1,683\r\n";
constexpr char kOldProgram[] = "(smptime=1.00)\r\nG04X1.\r\nM30\r\n%";

fs::path data_dir() { return shell_test::data_dir(); }

std::string stored(const char* section, const char* key) {
    char buffer[4096] = {};
    GetPrivateProfileString(section, key, "<absent>", buffer, sizeof buffer,
                            (data_dir() / kSettingsFile).string().c_str());
    return buffer;
}

// A folder nobody can write into for the guard's lifetime: without the
// rights where they are kept, else (as the superuser) immutable.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const fs::path& folder) : m_folder(folder) {
        fs::permissions(folder, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
        if (::access(folder.c_str(), W_OK) == 0) m_immutable = set_immutable(true);
        m_ok = ::access(folder.c_str(), W_OK) != 0 || m_immutable;
    }
    ~ReadOnlyFolder() {
        if (m_immutable) set_immutable(false);
        fs::permissions(m_folder, fs::perms::owner_write, fs::perm_options::add);
    }
    bool ok() const { return m_ok; }

private:
    bool set_immutable(bool on) const {
        const int fd = ::open(m_folder.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0) return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }

    fs::path m_folder;
    bool m_immutable = false;
    bool m_ok = false;
};

// The launcher draws no graphs: of the plug-in entry points it has the
// name, the user level, the start and the last-shown hook only.
TEST(ProbeHubPlugin, ExportsItsFourEntryPointsOnly) {
    void* module = platform::dl::open(PROBEHUB_PLUGIN);
    ASSERT_NE(module, nullptr) << platform::dl::last_error();
    for (const char* name : {plugin_entry::kGetPluginName, plugin_entry::kGetUserLevel, plugin_entry::kStart,
                             "SetLastShowIF"}) {
        EXPECT_NE(platform::dl::symbol(module, name), nullptr) << name;
    }
    for (const char* name : {plugin_entry::kGetGlobalInfo, plugin_entry::kSetGraphInfo, plugin_entry::kRedrawGraph,
                             plugin_entry::kGetDrawGraphPtr, plugin_entry::kGetGraphInfoSize}) {
        EXPECT_EQ(platform::dl::symbol(module, name), nullptr) << name;
    }
    EXPECT_EQ(reinterpret_cast<int (*)(int)>(platform::dl::symbol(module, "SetLastShowIF"))(1), 0);
    EXPECT_EQ(reinterpret_cast<plugin_entry::GetUserLevelFn>(platform::dl::symbol(module, plugin_entry::kGetUserLevel))(),
              1);
    platform::dl::close(module);
}

class HandOverThroughTheHost : public ::testing::Test {
protected:
    HandOverThroughTheHost() : nc(sim::default_machine()), server(nc) {}

    void SetUp() override {
        shell_test::app();
        // After the Qt bindings, so that the driver answers the boxes and runs the dialogs.
        driver = std::make_unique<Driver>();
        const fs::path scratch = std::getenv("AXIOTUNE_SCRATCH_DIR");
        socket = (scratch / ("nc-" + std::to_string(::getpid()) + ".sock")).string();
        ::setenv("AXIOTUNE_NCSIM_SOCKET", socket.c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", scratch.c_str(), 1);
        std::string error;
        ASSERT_TRUE(server.start(socket, error)) << error;
        ticker = std::thread([this] {
            while (!stop) {
                nc.advance(sim::kTicksPerSecond / 100);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });

        // The program folder: the shipped files, the launcher, and the test
        // plug-in in the place of the circular-arc measurement.
        folder = std::make_unique<shell_test::ProgramFolder>();
        program = folder->path();
        for (const auto& entry : fs::directory_iterator(AXIOTUNE_DIST_DIR)) {
            const std::string name = entry.path().filename().string();
            if (name == "pin" || name == "pin_Measure" || name == "KVT.ini") continue;
            fs::create_symlink(entry.path(), program / name);
        }
        fs::copy_file(PROBEHUB_PLUGIN, program / "pin" / "ProbeHub.pin");
        folder->add_plugin("Measure.pin", "pin_Measure/Roundness.pin");
        folder->add_file("KVT.ini", kLinkSettings);
        shell_test::write_file(data_dir() / "KVT.ini", kLinkSettings);
        shell_test::write_file(data_dir() / "Program_Measure" / "MesFunc.eia", kOldProgram);

        app = std::make_unique<CKVTApp>();
        ASSERT_TRUE(app->InitInstance());
        launcher = static_cast<UINT>(app->GetPlugin().GetCommandIdByName(CString(u8"測定機能")));
        ASSERT_NE(static_cast<int>(launcher), -1);
    }
    void TearDown() override {
        if (app != nullptr) app->ExitInstance();
        app.reset();
        folder.reset();
        stop = true;
        if (ticker.joinable()) ticker.join();
        server.stop();
        driver.reset();
    }

    // Runs the launcher from the Tools menu: the circle of $1-X and $1-Y,
    // built and measured; then the dialog is closed if it is still open.
    void measure_the_circle() {
        driver->on_modal(IDD_MES_PROG_MAKE, [this](Driver& d) {
            ASSERT_TRUE(d.select(IDC_MES_ITEM, 1));
            EXPECT_EQ(d.utf8(IDC_MES_ITEM), "Measure");  // the plug-in's own name
            ASSERT_TRUE(d.select(IDC_AXIS1, 1));
            ASSERT_TRUE(d.select(IDC_AXIS2, 2));
            ASSERT_TRUE(d.click(IDC_MAKE_PROGRAM)) << d.failure();
            shown = std::string(d.text(IDC_PROGRAM).view());
            ASSERT_TRUE(d.click(IDC_MEASURE)) << d.failure();
            stayed = d.top() != nullptr && !d.top()->IsEnded();
            if (stayed) {
                EXPECT_TRUE(d.cancel());
            }
        });
        app->GetMainFrame()->OnCommand(launcher);
        ASSERT_EQ(driver->modal_log(), (std::vector<UINT>{IDD_MES_PROG_MAKE}));
    }

    sim::Nc nc;
    sim::Server server;
    std::string socket;
    std::thread ticker;
    std::atomic<bool> stop{false};
    std::unique_ptr<shell_test::ProgramFolder> folder;
    fs::path program;
    std::unique_ptr<CKVTApp> app;
    UINT launcher = 0;
    std::unique_ptr<Driver> driver;
    std::string shown;
    bool stayed = false;
};

TEST_F(HandOverThroughTheHost, MeasureOnTheCircleHandsItsPluginToTheHostsTimer) {
    measure_the_circle();
    EXPECT_FALSE(stayed);
    EXPECT_TRUE(driver->box_texts().empty()) << driver->box_texts().front();
    EXPECT_EQ(shown, "(smptime=15.08)\r\nG91G94G64G49G40\r\nG17\r\nG02I20.F1000.P2\r\nM30\r\n");
    EXPECT_EQ(shell_test::read_file(data_dir() / "Program_Measure" / "MesFunc.eia"), shown + "%");
    const fs::path plugin = program / "pin_Measure" / "Roundness.pin";
    std::string path = stored("ProbeHub_Pre", "PluginPath");
    std::replace(path.begin(), path.end(), '\\', '/');
    EXPECT_EQ(fs::path(path), plugin);
    EXPECT_EQ(stored("ProbeHub_Pre", "MesItem"), "1");
    EXPECT_EQ(stored("CircleError_Pre", "Axis1"), "0");
    EXPECT_EQ(stored("CircleError_Pre", "Axis2"), "1");
    // Started by the host's timer, after the launcher has returned.
    EXPECT_EQ(shell_test::runs_of("Measure"), 0);
    ASSERT_TRUE(shell_test::run_until([] { return shell_test::runs_of("Measure") == 1; }, 5000));
}

TEST_F(HandOverThroughTheHost, AMeasurementProgramThatCannotBeWrittenStartsNothing) {
    const ReadOnlyFolder folder(data_dir() / "Program_Measure");
    if (!folder.ok()) GTEST_SKIP() << "no folder can be made read-only here";
    measure_the_circle();
    EXPECT_TRUE(stayed);
    ASSERT_FALSE(driver->box_texts().empty());
    EXPECT_EQ(driver->box_texts().front(), "E014 ﾌｧｲﾙに書き込めませんでした｡");
    EXPECT_EQ(shell_test::read_file(data_dir() / "Program_Measure" / "MesFunc.eia"), kOldProgram);
    EXPECT_EQ(stored("ProbeHub_Pre", "PluginPath"), "");
    // Longer than the host's timer would take.
    shell_test::run_until([] { return false; }, 1500);
    EXPECT_EQ(shell_test::runs_of("Measure"), 0);
}

}  // namespace
