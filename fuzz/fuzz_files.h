// fuzz/fuzz_files.h
#pragma once
// For parsers that read files: the input written whole to a file of its own
// name in a private folder of this fuzzing process.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/paths.h"

namespace fuzzing {

// Made once per process in the user's temporary folder ($TMPDIR, else /tmp).
inline const std::filesystem::path& scratch_dir() {
    static const std::filesystem::path dir = [] {
        std::string pattern = (platform::fs::temp_dir() / "axiotune_fuzz_XXXXXX").string();
        const char* made = ::mkdtemp(pattern.data());
        if (made == nullptr) std::abort();
        return std::filesystem::path(made);
    }();
    return dir;
}

inline void write_file(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// The input as the file `name` of the scratch folder.
inline std::filesystem::path input_file(const std::string& name, const std::uint8_t* data, std::size_t size) {
    const auto path = scratch_dir() / name;
    write_file(path, data, size);
    return path;
}

}  // namespace fuzzing
