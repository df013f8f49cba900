// sim/state_place.cpp
#include "sim/state_place.h"

#include <cstdint>
#include <cstdio>
#include <unistd.h>

#include "platform/paths.h"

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

}  // namespace

StatePlace state_place(const std::filesystem::path& machine_file, bool writable,
                       const std::filesystem::path& state_root) {
    std::error_code error;
    std::filesystem::path file = std::filesystem::absolute(machine_file, error);
    if (error) file = machine_file;
    file = file.lexically_normal();
    if (writable) return {file.string() + ".state", file.string() + ".log"};
    const std::string stem = file.filename().string() + "-" + path_tag(file);
    const std::filesystem::path folder = state_root / "ncsim";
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
                       platform::fs::user_state_dir());
}

}  // namespace sim
