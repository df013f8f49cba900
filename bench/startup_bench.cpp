// bench/startup_bench.cpp
// Start-up to the first picture of the main window: the shipped program
// against a bare Qt main window, both started offscreen as new processes with
// the hook that ends them at that picture. The program runs on a per-user
// folder and instance names of its own, so that neither a running copy nor
// the user's settings come into it.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

// The environment of every timed start: the caller's, with the display, the
// hook, the per-user folder and the instance names replaced.
std::vector<std::string> environment(const std::filesystem::path& data_home) {
    const std::string replaced[] = {"QT_QPA_PLATFORM=", "LD_PRELOAD=", "AXIOTUNE_DATA_HOME=", "AXIOTUNE_NAME_PREFIX="};
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        bool keep = true;
        for (const auto& prefix : replaced) keep = keep && text.rfind(prefix, 0) != 0;
        if (keep) env.push_back(text);
    }
    env.push_back("QT_QPA_PLATFORM=offscreen");
    env.push_back(std::string("LD_PRELOAD=") + STARTUP_HOOK);
    env.push_back("AXIOTUNE_DATA_HOME=" + data_home.string());
    env.push_back("AXIOTUNE_NAME_PREFIX=bench-startup-" + std::to_string(::getpid()) + ".");
    return env;
}

// Starts the program and waits for it; true when it ended with 0.
bool run(const char* program, std::vector<std::string>& env) {
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string name = program;
    char* argv[] = {name.data(), nullptr};
    pid_t pid = 0;
    if (::posix_spawn(&pid, program, nullptr, nullptr, argv, envp.data()) != 0) return false;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void Start(benchmark::State& state, const char* program) {
    const auto data_home =
        std::filesystem::temp_directory_path() / ("axiotune-bench-startup-" + std::to_string(::getpid()));
    std::filesystem::create_directories(data_home);
    auto env = environment(data_home);
    // The first start fills the per-user folder; every timed one finds it filled.
    if (!run(program, env)) {
        state.SkipWithError("the program did not start");
        return;
    }
    for (auto _ : state) {
        if (!run(program, env)) {
            state.SkipWithError("the program did not start");
            break;
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(data_home, ignored);
}

void BareQtWindow(benchmark::State& state) { Start(state, STARTUP_BARE); }
void AxiotuneWindow(benchmark::State& state) { Start(state, AXIOTUNE_PROGRAM); }

BENCHMARK(BareQtWindow)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(AxiotuneWindow)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
