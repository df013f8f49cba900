// sim/state_place.cpp
#include "sim/state_place.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace sim {

namespace {

// Two machine files of one name in different folders (two installed copies)
// must not share a state: the name carries a hash of the file's full path.
std::string path_tag(const std::filesystem::path& file) {
    constexpr std::uint32_t kFnvOffset = 2166136261u;
    constexpr std::uint32_t kFnvPrime = 16777619u;
    std::uint32_t hash = kFnvOffset;
    for (const unsigned char c : file.string()) {
        hash ^= c;
        hash *= kFnvPrime;
    }
    char text[9];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(hash));
    return text;
}

const char* non_empty(const char* value) { return value != nullptr && value[0] != '\0' ? value : nullptr; }

}  // namespace

StatePlace state_place(const std::filesystem::path& machine_file, bool writable, const char* xdg_state_home,
                       const char* home) {
    std::error_code error;
    std::filesystem::path file = std::filesystem::absolute(machine_file, error);
    if (error) file = machine_file;
    file = file.lexically_normal();
    if (writable) return {file.string() + ".state", file.string() + ".log"};

    std::filesystem::path base;
    if (const char* xdg = non_empty(xdg_state_home)) {
        base = xdg;
    } else if (const char* user = non_empty(home)) {
        base = std::filesystem::path(user) / ".local" / "state";
    } else {
        base = "/tmp";
    }
    const std::string stem = file.filename().string() + "-" + path_tag(file);
    const std::filesystem::path folder = base / "axiotune" / "ncsim";
    return {folder / (stem + ".state"), folder / (stem + ".log")};
}

bool folder_writable(const std::filesystem::path& folder) {
    const std::string name = folder.empty() ? std::string(".") : folder.string();
    return ::access(name.c_str(), W_OK | X_OK) == 0;
}

StatePlace state_place(const std::filesystem::path& machine_file) {
    std::error_code error;
    const std::filesystem::path file = std::filesystem::absolute(machine_file, error);
    return state_place(machine_file, folder_writable((error ? machine_file : file).parent_path()),
                       std::getenv("XDG_STATE_HOME"), std::getenv("HOME"));
}

}  // namespace sim
