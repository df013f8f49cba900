// outside/procman/procman.cpp
#include "outside/procman/procman.h"

#include <algorithm>
#include <cstring>
#include <sys/wait.h>
#include <spawn.h>
#include <system_error>

#include "platform/clock.h"
#include "platform/named_objects.h"

extern char** environ;

namespace procman {
namespace {

// How often a start looks whether the program has ended.
constexpr std::uint32_t kLookMs = 10;

// True once the child has ended; it is left to be reaped by the caller, who
// may want its exit status.
bool has_ended(pid_t child) {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == child;
}

}  // namespace

int start_service(const std::filesystem::path& program, const std::vector<std::string>& args,
                  std::uint32_t timeout_ms, pid_t& pid) {
    pid = 0;
    bool created = false;
    std::error_code error;
    // Made before the start, so the service's signal cannot be missed.
    auto sync = platform::named::Event::create(kSyncEvent, false, false, created, error);
    if (!sync) return -1;
    std::vector<std::string> words;
    words.push_back(program.string());
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, words[0].c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
    pid = child;
    // A program that ends at its start never signals: the wait ends with it.
    const auto& clock = platform::clock::current();
    const auto deadline = platform::clock::deadline_after(timeout_ms, clock);
    for (;;) {
        if (sync->wait(std::min(timeout_ms, kLookMs)) == platform::named::WaitResult::signalled) return 0;
        if (has_ended(child)) return sync->wait(0) == platform::named::WaitResult::signalled ? 0 : -2;
        if (timeout_ms != INFINITE && clock.now() >= deadline) return -2;
    }
}

int register_client(std::uint32_t process_id) {
    std::error_code error;
    auto area = platform::named::SharedMemory::open(kControlArea, error);
    if (!area || area->size() < kControlAreaSize) return -1;
    auto event = platform::named::Event::open(kHandInEvent, error);
    if (!event) return -1;
    auto* words = static_cast<std::uint32_t*>(area->data());
    // A process registered already keeps its slot: a second one would take
    // a slot from the next client.
    int slot = -1;
    for (int i = 0; i < kClientSlots && slot < 0; ++i)
        if (words[i + 1] == process_id) slot = i;
    for (int i = 0; i < kClientSlots && slot < 0; ++i)
        if (words[i + 1] == 0) slot = i;
    if (slot < 0) return -1;
    words[slot + 1] = process_id;
    words[kLastSlotWord] = static_cast<std::uint32_t>(slot);
    return event->set() ? slot : -1;
}

}  // namespace procman
