// sim/ncsim.cpp
// ncsim: runs one simulated NC and serves it on a local socket (and, for a
// TCP controller, on loopback ports). Simulated time
// follows the wall clock scaled by the machine's TimeScale (0: time moves only
// when a client advances it). Parameters changed through the NC are kept in a
// state file, saved before the write that changed them is answered, and read
// back at the next start: "<machine file>.state" beside a
// machine file whose folder can be written, else under the user's state
// folder (sim/state_place.h). In the background, what ncsim says goes to the
// log beside the state file. A write whose change cannot be saved is refused.
#include <atomic>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>

#include "ncwire/wire.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "sim/machine.h"
#include "sim/motion.h"
#include "sim/nc.h"
#include "sim/server.h"
#include "sim/state_place.h"
#include "sim/zpk_server.h"

namespace {

std::atomic<bool> g_stop{false};
void on_signal(int) { g_stop = true; }

constexpr int kExitUsage = 2;

void usage(std::FILE* out) {
    std::fprintf(out,
                 "usage: ncsim [--machine FILE] [--socket PATH] [--scale X] [--daemon]\n"
                 "       ncsim --tcp-address | --help | --version\n"
                 "  --machine FILE  machine settings file (default: ncsim.ini beside ncsim)\n"
                 "  --socket PATH   local socket to serve (default: the machine file's Socket)\n"
                 "  --scale X       simulated seconds per wall second; 0 lets clients drive time\n"
                 "  --daemon        run in the background; messages go to the log file beside\n"
                 "                  the state file (<machine file>.log, or under\n"
                 "                  $XDG_STATE_HOME/axiotune/ncsim/ when that folder is read-only)\n"
                 "  --tcp-address   print the loopback address at which a TCP controller (R31)\n"
                 "                  listens, at its configured port + 2 and + 3: this\n"
                 "                  installation's and this user's own\n"
                 "  --help          print this text\n"
                 "  --version       print the version\n");
}

int bad_usage(const char* why, const std::string& what) {
    std::fprintf(stderr, "ncsim: %s: %s\n", why, what.c_str());
    usage(stderr);
    return kExitUsage;
}

// The background process tells its parent through this pipe whether it
// started: an empty message is success, anything else is the reason it did
// not. The parent waits for it, so `ncsim --daemon` fails where the start
// fails instead of reporting success for a process that ends at once.
int g_ready_pipe = -1;

void report_start(const std::string& failure) {
    if (g_ready_pipe < 0) return;
    const char* data = failure.c_str();
    std::size_t left = failure.size() + 1;  // the closing NUL marks the end
    while (left > 0) {
        const ssize_t n = ::write(g_ready_pipe, data, left);
        if (n <= 0) break;
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    ::close(g_ready_pipe);
    g_ready_pipe = -1;
}

// A start failure: said on stderr (the log when in the background) and to the
// waiting parent.
int start_failed(const std::string& message) {
    std::fprintf(stderr, "ncsim: %s\n", message.c_str());
    report_start(message);
    return 1;
}

// Forks; the parent waits for the child's start and ends with its outcome.
// log: the log, open (open_log); the child's output goes there.
bool daemonize(const std::filesystem::path& log_file, int log) {
    int fds[2];
    if (::pipe(fds) != 0) return false;
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid > 0) {
        ::close(fds[1]);
        std::string message;
        char buffer[512];
        bool ended = false;
        for (;;) {
            const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
            if (n <= 0) break;
            message.append(buffer, static_cast<std::size_t>(n));
            if (!message.empty() && message.back() == '\0') {
                ended = true;
                message.pop_back();
                break;
            }
        }
        if (ended && message.empty()) std::_Exit(0);
        std::fprintf(stderr, "ncsim: %s\n",
                     ended ? message.c_str() : "the background process ended before it started serving");
        std::fprintf(stderr, "ncsim: see %s\n", log_file.c_str());
        std::_Exit(1);
    }
    ::close(fds[0]);
    g_ready_pipe = fds[1];
    ::setsid();
    const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (null >= 0) {
        ::dup2(null, 0);
        if (null > 0) ::close(null);
    }
    if (log >= 0) {
        ::dup2(log, 1);
        ::dup2(log, 2);
        if (log > 2) ::close(log);
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    return true;
}

// Saves the state; a failure is said once until a save succeeds again, so a
// folder that stays unwritable does not fill the log.
class StateSaver {
public:
    StateSaver(const sim::Nc& nc, std::filesystem::path file) : m_nc(nc), m_file(std::move(file)) {}
    bool save() {
        std::error_code error;
        if (m_nc.save_state(m_file, error)) {
            if (m_failing) std::fprintf(stderr, "ncsim: the NC's state is saved again to %s\n", m_file.c_str());
            m_failing = false;
            return true;
        }
        if (!m_failing) {
            std::fprintf(stderr,
                         "ncsim: cannot save the NC's state to %s: %s; a write that would change it is refused "
                         "until it can be saved\n",
                         m_file.c_str(), error ? error.message().c_str() : "write failed");
        }
        m_failing = true;
        return false;
    }

private:
    const sim::Nc& m_nc;
    std::filesystem::path m_file;
    bool m_failing = false;
};

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path machine_file = platform::fs::program_dir() / "ncsim.ini";
    std::string socket_arg;
    double scale = -1;
    bool daemon = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            usage(stdout);
            return 0;
        }
        if (a == "--tcp-address") {
            std::printf("%s\n", sim::wire::default_tcp_address(platform::fs::program_dir(), ::getuid()).c_str());
            return 0;
        }
        if (a == "--version") {
            std::printf("ncsim (Axiotune) %s\n", NCSIM_VERSION_TEXT);
            return 0;
        }
        if (a == "--machine" && i + 1 < argc) {
            machine_file = argv[++i];
        } else if (a == "--socket" && i + 1 < argc) {
            socket_arg = argv[++i];
        } else if (a == "--scale" && i + 1 < argc) {
            char* end = nullptr;
            scale = std::strtod(argv[++i], &end);
            if (!end || *end || end == argv[i] || scale < 0) return bad_usage("not a time scale", argv[i]);
        } else if (a == "--daemon") {
            daemon = true;
        } else if (a == "--machine" || a == "--socket" || a == "--scale") {
            return bad_usage("a value is missing after", a);
        } else {
            return bad_usage("unknown option", a);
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
    const sim::StatePlace place = sim::state_place(machine_file);

    // The state and the log only in places of this user's own, never through a
    // link another user put there: said and refused before anything is read.
    if (!place.folder.empty() && !sim::make_state_folder(place.folder, error)) return start_failed(error);
    if (!sim::own_file_or_none(place.state, error)) return start_failed(error);
    int log = -1;
    if (daemon && (log = sim::open_log(place.log, error)) < 0) return start_failed(error);
    // Into the background before any thread starts: threads do not survive a fork.
    if (daemon && !daemonize(place.log, log)) {
        std::fprintf(stderr, "ncsim: cannot run in the background: %s\n", std::strerror(errno));
        return 1;
    }
    sim::Nc nc(spec);
    nc.load_state(place.state);
    StateSaver saver(nc, place.state);
    // A write is answered once it is saved: an NC keeps what it acknowledged,
    // and refuses what it cannot keep.
    nc.set_state_keeper([&saver] { return saver.save(); });
    // Before the first answer: a client that has been answered may end ncsim
    // at once, and that end must save what it holds.
    std::signal(SIGINT, on_signal);
    std::signal(SIGTERM, on_signal);
    std::signal(SIGPIPE, SIG_IGN);
    sim::Server server(nc);
    if (!server.start(path, error)) return start_failed(error);
    // A TCP controller is reached on loopback as well, at the configured port + 2 and + 3, on
    // an address of this installation's own: the ports are fixed, and another user's or
    // another folder's controller may listen on them too.
    sim::ZpkServer tcp(nc);
    const std::string tcp_address = sim::wire::default_tcp_address(platform::fs::program_dir(), ::getuid());
    if (spec.controller_type == 1 && !tcp.start(spec.port, error, tcp_address)) {
        server.stop();
        return start_failed(error);
    }
    const std::string tcp_ports =
        spec.controller_type == 1 ? " and " + tcp_address + ":" + std::to_string(spec.port + 2) : std::string();
    std::printf("ncsim: serving %s on %s%s; state in %s\n", machine_file.c_str(), path.c_str(), tcp_ports.c_str(),
                place.state.c_str());
    std::fflush(stdout);
    report_start({});

    const auto start = std::chrono::steady_clock::now();
    const long long start_tick = nc.now();
    while (!g_stop) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const auto now = std::chrono::steady_clock::now();
        if (spec.time_scale > 0) {
            const double seconds = std::chrono::duration<double>(now - start).count() * spec.time_scale;
            const long long target = start_tick + static_cast<long long>(seconds * sim::kTicksPerSecond);
            const long long behind = target - nc.now();
            if (behind > 0) nc.advance(static_cast<long>(std::min<long long>(behind, sim::kTicksPerSecond)));
        }
    }
    tcp.stop();
    server.stop();
    return saver.save() ? 0 : 1;
}
