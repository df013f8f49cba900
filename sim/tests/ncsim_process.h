// sim/tests/ncsim_process.h
// ncsim as its own process, for tests that kill it as a power cut or a crash
// would: started in the foreground on a machine file and socket of the test's,
// its time moved only by its clients (--scale 0), ended with SIGKILL (nothing
// saved at the end) or SIGTERM (saved as at a normal end).
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "ncwire/wire.h"

extern char** environ;

namespace simtest {

class NcsimProcess {
public:
    // How long a start may take to answer on a loaded machine.
    static constexpr std::chrono::seconds kStartBound{30};

    NcsimProcess(std::filesystem::path machine, std::string socket)
        : m_machine(std::move(machine)), m_socket(std::move(socket)) {}
    ~NcsimProcess() { kill(); }
    NcsimProcess(const NcsimProcess&) = delete;
    NcsimProcess& operator=(const NcsimProcess&) = delete;

    // Starts ncsim and waits until it says it serves (its local socket and,
    // on a TCP machine, its ports listen) and answers; false when it ends
    // first (a port another process took) or does not answer in time.
    bool start() {
        const std::string log = m_machine.string() + ".out";
        // The log gathers every start of the machine: only what this one adds counts.
        std::error_code error;
        const auto said_before = std::filesystem::exists(log, error) ? std::filesystem::file_size(log, error) : 0;
        std::vector<std::string> args = {NCSIM_PROGRAM,      "--scale",  "0",     "--machine",
                                         m_machine.string(), "--socket", m_socket};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        const int r = ::posix_spawn(&m_pid, NCSIM_PROGRAM, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (r != 0) {
            m_pid = -1;
            return false;
        }
        const auto until = std::chrono::steady_clock::now() + kStartBound;
        while (std::chrono::steady_clock::now() < until) {
            if (says_serving(log, said_before) && answers()) return true;
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    // Ends it at once, as a crash or a power cut would: nothing is saved then.
    void kill() { end(SIGKILL); }
    // Ends it as a user would; it saves its state on the way out. True when
    // it ended of itself with success.
    bool stop() { return end(SIGTERM); }
    bool running() const { return m_pid > 0; }

    bool answers() {
        sim::wire::Client client(m_socket);
        std::string reply;
        return client.transact(sim::wire::Writer(sim::wire::kStatus).i32(1).frame(), reply, 1000) &&
               sim::wire::Reader(reply).status() == 0;
    }
    // What ncsim keeps on disk now.
    std::string state_file() const { return read_from(m_machine.string() + ".state", 0); }
    // Every parameter the NC holds: ncsim ended as a user ends it (it saves
    // all it holds) and started again.
    std::string snapshot() {
        stop();
        const std::string text = state_file();
        start();
        return text;
    }
    const std::string& socket() const { return m_socket; }

private:
    // What ncsim prints once everything it serves listens.
    static constexpr std::string_view kServing = "ncsim: serving ";

    static std::string read_from(const std::string& path, std::uintmax_t offset) {
        std::ifstream in(path, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(offset));
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static bool says_serving(const std::string& log, std::uintmax_t offset) {
        return read_from(log, offset).find(kServing) != std::string::npos;
    }
    bool end(int signal) {
        if (m_pid <= 0) return false;
        ::kill(m_pid, signal);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    std::filesystem::path m_machine;
    std::string m_socket;
    pid_t m_pid = -1;
};

}  // namespace simtest
