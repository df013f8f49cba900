// sim/ncsim.cpp
// ncsim: runs one simulated NC and serves it on a local socket (and, for a
// TCP controller, on loopback ports). Simulated time
// follows the wall clock scaled by the machine's TimeScale (0: time moves only
// when a client advances it). Parameters changed through the NC are kept in
// "<machine file>.state" and read back at the next start.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>

#include "platform/files.h"
#include "platform/paths.h"
#include "sim/machine.h"
#include "sim/motion.h"
#include "sim/nc.h"
#include "sim/server.h"
#include "sim/wire.h"
#include "sim/zpk_server.h"

namespace {

std::atomic<bool> g_stop{false};
void on_signal(int) { g_stop = true; }

void usage() {
    std::fprintf(stderr,
                 "usage: ncsim [--machine FILE] [--socket PATH] [--scale X] [--daemon]\n"
                 "  --machine FILE  machine settings file (default: ncsim.ini beside ncsim)\n"
                 "  --socket PATH   local socket to serve (default: the machine file's Socket)\n"
                 "  --scale X       simulated seconds per wall second; 0 lets clients drive time\n"
                 "  --daemon        run in the background\n");
}

bool daemonize() {
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid > 0) std::_Exit(0);
    ::setsid();
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        if (null > 2) ::close(null);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path machine_file = platform::fs::program_dir() / "ncsim.ini";
    std::string socket_arg;
    double scale = -1;
    bool daemon = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--machine" && i + 1 < argc) {
            machine_file = argv[++i];
        } else if (a == "--socket" && i + 1 < argc) {
            socket_arg = argv[++i];
        } else if (a == "--scale" && i + 1 < argc) {
            char* end = nullptr;
            scale = std::strtod(argv[++i], &end);
            if (!end || *end || scale < 0) {
                usage();
                return 2;
            }
        } else if (a == "--daemon") {
            daemon = true;
        } else {
            usage();
            return 2;
        }
    }
    std::error_code ec;
    if (!std::filesystem::exists(machine_file, ec)) {
        // A fresh installation: the embedded default becomes the machine file.
        if (!platform::fs::write_file_atomic(machine_file, sim::default_machine_text(), ec)) {
            std::fprintf(stderr, "ncsim: cannot write %s: %s\n", machine_file.c_str(), ec.message().c_str());
            return 1;
        }
    }
    sim::MachineSpec spec;
    std::string error;
    if (!sim::load_machine(machine_file, spec, error)) {
        std::fprintf(stderr, "ncsim: %s: %s\n", machine_file.c_str(), error.c_str());
        return 1;
    }
    if (scale >= 0) spec.time_scale = scale;
    const std::string path = socket_arg.empty() ? sim::wire::socket_path(spec.socket_path) : socket_arg;
    const std::filesystem::path state_file = machine_file.string() + ".state";

    // Into the background before any thread starts: threads do not survive a fork.
    if (daemon && !daemonize()) {
        std::fprintf(stderr, "ncsim: cannot run in the background\n");
        return 1;
    }
    sim::Nc nc(spec);
    nc.load_state(state_file);
    sim::Server server(nc);
    if (!server.start(path, error)) {
        std::fprintf(stderr, "ncsim: %s\n", error.c_str());
        return 1;
    }
    // A TCP controller is reached on loopback as well, at the configured port + 2 and + 3.
    sim::ZpkServer tcp(nc);
    if (spec.controller_type == 1 && !tcp.start(spec.port, error)) {
        std::fprintf(stderr, "ncsim: %s\n", error.c_str());
        return 1;
    }
    std::signal(SIGINT, on_signal);
    std::signal(SIGTERM, on_signal);
    std::signal(SIGPIPE, SIG_IGN);

    const auto start = std::chrono::steady_clock::now();
    const long long start_tick = nc.now();
    auto last_save = start;
    while (!g_stop) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const auto now = std::chrono::steady_clock::now();
        if (spec.time_scale > 0) {
            const double seconds = std::chrono::duration<double>(now - start).count() * spec.time_scale;
            const long long target = start_tick + static_cast<long long>(seconds * sim::kTicksPerSecond);
            const long long behind = target - nc.now();
            if (behind > 0) nc.advance(static_cast<long>(std::min<long long>(behind, sim::kTicksPerSecond)));
        }
        if (now - last_save > std::chrono::milliseconds(500)) {
            last_save = now;
            if (nc.take_changed()) nc.save_state(state_file);
        }
    }
    tcp.stop();
    server.stop();
    nc.save_state(state_file);
    return 0;
}
