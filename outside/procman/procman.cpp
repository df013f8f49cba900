// outside/procman/procman.cpp
#include "outside/procman/procman.h"

#include <cstring>
#include <spawn.h>
#include <system_error>

#include "platform/named_objects.h"

extern char** environ;

namespace procman {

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
    return sync->wait(timeout_ms) == platform::named::WaitResult::signalled ? 0 : -2;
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
