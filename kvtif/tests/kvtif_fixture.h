// kvtif/tests/kvtif_fixture.h
// The library on the simulated NC as plug-ins reach it: loaded by path, its
// exports looked up by name, the NC moved along with a virtual clock.
#ifndef KVTIF_TESTS_KVTIF_FIXTURE_H
#define KVTIF_TESTS_KVTIF_FIXTURE_H

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ncwire/nc_item_numbers.h"
#include "platform/clock.h"
#include "platform/dynamic_library.h"
#include "platform/window.h"
#include "sim/machine.h"
#include "sim/motion.h"
#include "sim/nc.h"
#include "sim/server.h"
#include "sim/zpk_server.h"

namespace kvtif_testing {

inline std::string scratch() { return std::getenv("AXIOTUNE_SCRATCH_DIR"); }
inline std::string data_dir() { return std::getenv("AXIOTUNE_DATA_HOME"); }
inline std::string kvt_ini() { return data_dir() + "/KVT.ini"; }

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void write_file(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Moves the simulated NC along with the virtual clock: 45 servo periods for
// every 10 ms that pass on it. The clock is held from the construction until
// the thread first waits on it: a loaded machine may start the thread after
// the test has begun to sleep, and those sleeps would otherwise pass with the
// NC standing still (a whole run's polling can go by before it moves).
//
// `ahead` makes each step that much before its instant, so that every other
// thread woken at that instant finds the NC there already, rather than before
// or after the step as the threads happen to run: the TCP controller's
// background reader polls the NC on the clock's time (kStepAheadOverTcp).
class NcTicker {
public:
    static constexpr platform::clock::Duration kStepAheadOverTcp{1};

    NcTicker(platform::clock::VirtualClock& clock, sim::Nc& nc,
             platform::clock::Duration ahead = platform::clock::Duration::zero())
        : NcTicker(clock, [&nc](long ticks) { nc.advance(ticks); }, ahead) {}
    // An NC reached some other way (ncsim as its own process): `advance` moves it.
    NcTicker(platform::clock::VirtualClock& clock, std::function<void(long)> advance,
             platform::clock::Duration ahead = platform::clock::Duration::zero())
        : m_clock(clock), m_advance(std::move(advance)), m_ahead(ahead) {
        m_reactor.thread = std::thread::id{};
        m_clock.hold(m_reactor);
        m_thread = std::thread([this] { run(); });
    }
    ~NcTicker() {
        {
            std::lock_guard guard(m_mutex);
            m_stop = true;
        }
        m_cv.notify_all();
        m_thread.join();
    }

private:
    void run() {
        m_reactor.thread = std::this_thread::get_id();
        std::unique_lock lock(m_mutex);
        auto next = m_clock.now() + std::chrono::milliseconds(10);
        while (!m_stop) {
            m_clock.wait_until(lock, m_cv, next - m_ahead, &m_reactor);
            if (m_stop) break;
            while (m_clock.now() >= next - m_ahead) {
                m_advance(sim::kTicksPerSecond / 100);
                next += std::chrono::milliseconds(10);
            }
        }
        m_clock.release(m_reactor);
    }
    platform::clock::VirtualClock& m_clock;
    std::function<void(long)> m_advance;
    const platform::clock::Duration m_ahead;
    platform::clock::Reactor m_reactor;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_stop = false;
    std::thread m_thread;
};

// Calls `action` once `when` holds, on a thread of its own that looks at
// every 10 ms of the virtual clock's time. The clock waits for that thread:
// time stands still while it looks and acts, and it is held from the
// construction until the thread first waits, so no sleep slips past the
// moment first. The action thus falls at the same point of a run however busy
// the machine is, which a thread that merely sleeps on the clock cannot
// promise (concurrent sleeps are served one after another, in whatever order
// the threads come).
class WhenOnClock {
public:
    WhenOnClock(platform::clock::VirtualClock& clock, std::function<bool()> when, std::function<void()> action)
        : m_clock(clock) {
        m_reactor.thread = std::thread::id{};
        m_clock.hold(m_reactor);
        m_thread = std::thread([this, when = std::move(when), action = std::move(action)] {
            std::unique_lock lock(m_mutex);
            while (!m_stop && !when()) {
                m_clock.wait_until(lock, m_cv, m_clock.now() + std::chrono::milliseconds(10), &m_reactor);
            }
            if (!m_stop) action();
            m_clock.release(m_reactor);
        });
    }
    // A moment that has not come by then is given up.
    ~WhenOnClock() {
        {
            std::lock_guard guard(m_mutex);
            m_stop = true;
        }
        m_cv.notify_all();
        m_thread.join();
    }
    WhenOnClock(const WhenOnClock&) = delete;
    WhenOnClock& operator=(const WhenOnClock&) = delete;

private:
    platform::clock::VirtualClock& m_clock;
    platform::clock::Reactor m_reactor;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_stop = false;
    std::thread m_thread;
};

// True once part system 1 has run a program for `ticks` servo periods: a
// condition for WhenOnClock.
inline std::function<bool()> into_run(const sim::Nc& nc, long ticks) {
    return [&nc, ticks, started = -1LL]() mutable {
        if (started < 0 && nc.running(1)) started = nc.now();
        return started >= 0 && nc.now() - started >= ticks;
    };
}

// A word of the NC's machine-compensation data, at system field 0.
struct CompensationWord {
    int axis, major, minor, type;
};

// Every word the compensation store covers on the default machine behind the
// TCP controller: every axis counts there, the spindle too; item 6 has 16 words.
inline std::vector<CompensationWord> tcp_compensation_words() {
    std::vector<CompensationWord> w;
    for (int i = 0; i < 28; ++i) w.push_back({0, 3, 52 + 32 * i, 2});
    for (int serial = 1; serial <= 4; ++serial) {
        w.push_back({serial, 2, 42011, 2});
        w.push_back({serial, 2, 42012, 2});
    }
    for (int j = 0; j < 16; ++j) w.push_back({0, 10318, 3100 + 10 * j, 3});
    return w;
}

// Every word the compensation store covers on the default machine: three
// servo axes, the spindle not counted on controller type 0.
inline std::vector<CompensationWord> default_compensation_words(int controller_type = 0) {
    if (controller_type == 1) return tcp_compensation_words();
    std::vector<CompensationWord> w;
    for (int i = 0; i < 28; ++i) w.push_back({0, 102, 142 + i, 2});
    for (int serial = 1; serial <= 3; ++serial) {
        w.push_back({serial, 127, 2011, 2});
        w.push_back({serial, 127, 2012, 2});
    }
    for (int j = 0; j < 32; ++j) w.push_back({0, 56, 105700 + 2 * j, 3});
    return w;
}

// The excluded flag of an axis of part system 1, as the NC's operator sets it.
inline void set_axis_excluded(sim::Nc& nc, int axis, bool excluded) {
    const nc_item::Row& row = nc_item::kSystemRows[nc_item::kExcluded];
    const nc_item::Classes item = nc.controller_type() == 1 ? row.r31 : row.r5qt;
    ASSERT_EQ(
        nc.set_data(1, axis + 1, item.major, item.minor, item.type, sim::Datum::of(std::string(excluded ? "1" : "0"))),
        0);
}

// Gives the words the values base, base + 1, ... in their order.
inline void fill_compensation(sim::Nc& nc, const std::vector<CompensationWord>& words, long long base) {
    long long v = base;
    for (const CompensationWord& w : words)
        ASSERT_EQ(nc.set_data(0, w.axis, w.major, w.minor, w.type, sim::Datum::of(v++)), 0);
}

inline std::vector<long long> compensation_values(sim::Nc& nc, const std::vector<CompensationWord>& words) {
    std::vector<long long> out;
    for (const CompensationWord& w : words) {
        sim::Datum d;
        EXPECT_EQ(nc.get_data(0, w.axis, w.major, w.minor, w.type, d), 0);
        out.push_back(d.number);
    }
    return out;
}

// The library as a plug-in reaches it: loaded by path, exports by name.
class Library {
public:
    Library() : m_handle(platform::dl::open(KVTIF_LIBRARY)) {}
    ~Library() {
        if (m_handle) platform::dl::close(m_handle);
    }
    bool loaded() const { return m_handle != nullptr; }
    template <typename F> F fn(const char* name) const {
        return reinterpret_cast<F>(platform::dl::symbol(m_handle, name));
    }
    int call(const char* name) const { return fn<int (*)()>(name)(); }

private:
    void* m_handle;
};

// The TCP controller's port is fixed (the library accepts no other), and test
// programs run side by side: each test process gives its TCP controller a
// loopback address of its own, so that none waits for another's port.
inline std::string tcp_address() {
    const unsigned pid = static_cast<unsigned>(::getpid());
    return "127." + std::to_string(1 + pid / 65536 % 254) + "." + std::to_string(pid / 256 % 256) + "." +
           std::to_string(1 + pid % 254);
}

// Starts the simulated NC's TCP front end for the configured port 64758 (it
// listens on the port plus 2 and plus 3) at tcp_address(); false when it
// cannot listen there.
inline bool start_tcp_controller(sim::ZpkServer& server) {
    std::string error;
    if (server.start(64758, error, tcp_address())) return true;
    ADD_FAILURE() << error;
    return false;
}

// The same address with every part written in three digits ("127.001.002.003").
inline std::string zero_padded(const std::string& address) {
    std::string padded, part;
    for (std::size_t i = 0; i <= address.size(); ++i) {
        if (i < address.size() && address[i] != '.') {
            part += address[i];
            continue;
        }
        padded += (padded.empty() ? "" : ".") + std::string(3 - std::min<std::size_t>(part.size(), 3), '0') + part;
        part.clear();
    }
    return padded;
}

// The settings that point the library at that TCP controller.
inline std::string tcp_settings(const std::string& address = tcp_address()) {
    return "[KezIoSetting]\r\nDevice=TCP1\r\nController=R31\r\nTCP1=" + address +
           ",64758\r\n[LogSetting]\r\nOutputLog=1\r\nOutputline=15000\r\n";
}

inline sim::MachineSpec machine() {
    sim::MachineSpec spec = sim::default_machine();
    spec.auto_start_delay_ms = 200;
    return spec;
}

// A test program run with AXIOTUNE_TEST_NC_ROUTE=tcp reaches the simulated NC
// of its type-0 fixtures as the TCP controller (controller type 1), as the
// shipped tcp machine is the default machine behind it: the same runs, every
// item access through ZpkLink.
inline bool on_tcp_route() {
    const char* route = std::getenv("AXIOTUNE_TEST_NC_ROUTE");
    return route && std::string(route) == "tcp";
}

struct Posted {
    std::vector<UINT> messages;
    std::vector<WPARAM> wparams;
    int count(const char* name) const {
        const UINT id = RegisterWindowMessage(name);
        int n = 0;
        for (UINT m : messages) n += m == id;
        return n;
    }
};

class KvtifOnSimulatedNc : public ::testing::Test {
protected:
    explicit KvtifOnSimulatedNc(sim::MachineSpec spec = machine())
        : routed_over_tcp(on_tcp_route() && spec.controller_type == 0),
          nc(routed(std::move(spec))),
          server(nc),
          ticker(clock, nc, nc.controller_type() == 1 ? NcTicker::kStepAheadOverTcp : platform::clock::Duration::zero()) {
        if (routed_over_tcp) routed_server = std::make_unique<sim::ZpkServer>(nc);
    }

    void SetUp() override {
        if (routed_over_tcp) {
            ASSERT_TRUE(start_tcp_controller(*routed_server));
        }
        socket = scratch() + "/nc-" + std::to_string(::getpid()) + ".sock";
        ::setenv("AXIOTUNE_NCSIM_SOCKET", socket.c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", scratch().c_str(), 1);
        std::string error;
        ASSERT_TRUE(server.start(socket, error)) << error;
        write_file(kvt_ini(), settings());
        window = platform::window::create_window([this](UINT m, WPARAM w, LPARAM) {
            posted.messages.push_back(m);
            posted.wparams.push_back(w);
            if (on_post) on_post(m);
            return LRESULT{0};
        });
    }
    void TearDown() override {
        lib.reset();
        DestroyWindow(window);
        server.stop();
        if (routed_server) routed_server->stop();
        std::remove(kvt_ini().c_str());
        std::filesystem::remove_all(data_dir() + "/log");
    }
    virtual std::string settings() const {
        if (routed_over_tcp) return tcp_settings();
        return "[KezIoSetting]\r\nDevice=TCP1\r\nController=R5QT\r\nTCP1=127.0.0.1,683\r\n"
               "[LogSetting]\r\nOutputLog=1\r\nOutputline=15000\r\n";
    }
    void load() {
        lib = std::make_unique<Library>();
        ASSERT_TRUE(lib->loaded()) << platform::dl::last_error();
    }
    int init_and_target() {
        const int r = lib->call("KvtNcIfInit");
        if (r == 0) lib->fn<int (*)(HWND)>("WinHandleSet")(window);
        return r;
    }
    std::string trace() const { return read_file(data_dir() + "/log/KvtifLog.txt"); }
    std::string program_file(const std::string& name = "prog.nc") {
        const std::string path = scratch() + "/" + name;
        write_file(path, "(smptime=1)\r\nG91 G01 X1. F1000\r\nM30\r\n%");
        return path;
    }
    void pump() { platform::window::pump_pending(); }
    // A 32-bit item of the simulated NC at (system field, axis field 0), by its classes on type 0.
    long long nc_item(int system, int major, int minor) {
        sim::Datum d;
        EXPECT_EQ(nc.get_data(system, 0, major, minor, 3, d), 0);
        return d.number;
    }
    void set_nc_item(int system, int major, int minor, long long value) {
        ASSERT_EQ(nc.set_data(system, 0, major, minor, 3, sim::Datum::of(value)), 0);
    }
    std::vector<std::string> user_programs() {
        std::vector<std::string> names;
        int handle = 0;
        EXPECT_EQ(nc.open_directory("M01:\\PRG\\USER\\", handle), 0);
        for (std::string name; nc.read_directory(handle, name) == 0 && !name.empty();) names.push_back(name);
        nc.close_directory(handle);
        return names;
    }
    bool is(UINT message, const char* name) const { return message == RegisterWindowMessage(name); }
    // Every parameter the NC keeps, as text.
    std::string parameter_snapshot() {
        const auto file = std::filesystem::path(scratch()) / ("snapshot-" + std::to_string(::getpid()));
        EXPECT_TRUE(nc.save_state(file));
        std::string text = read_file(file.string());
        std::filesystem::remove(file);
        return text;
    }

    sim::MachineSpec routed(sim::MachineSpec spec) const {
        if (routed_over_tcp) spec.controller_type = 1;
        return spec;
    }

    const bool routed_over_tcp;  // on_tcp_route(), for a fixture of controller type 0
    platform::clock::VirtualClock clock;
    platform::clock::ScopedClock use_clock{clock};
    sim::Nc nc;
    sim::Server server;
    NcTicker ticker;
    std::string socket;
    HWND window = nullptr;
    Posted posted;
    std::function<void(UINT)> on_post;
    std::unique_ptr<Library> lib;
    std::unique_ptr<sim::ZpkServer> routed_server;  // the TCP front end, when routed over TCP
};

// The machine as a TCP controller (controller type 1).
inline sim::MachineSpec as_tcp_controller(sim::MachineSpec spec) {
    spec.controller_type = 1;
    return spec;
}

// A test whose every item access goes through ZpkLink to the simulated NC's
// TCP front end, on top of any of the fixtures above.
template <class Base = KvtifOnSimulatedNc> class OnTcpController : public Base {
protected:
    template <class... Args>
    explicit OnTcpController(Args&&... args) : Base(std::forward<Args>(args)...), zpk_server(this->nc) {}
    void SetUp() override {
        ASSERT_TRUE(start_tcp_controller(zpk_server));
        Base::SetUp();
    }
    void TearDown() override {
        Base::TearDown();
        zpk_server.stop();
    }
    std::string settings() const override { return tcp_settings(); }

    sim::ZpkServer zpk_server;
};

}  // namespace kvtif_testing

#endif
