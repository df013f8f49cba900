// platform/tests/file_fixtures.h
#pragma once
// Small file helpers for the tests of the files area: a fresh folder per test
// under the test process's scratch folder, and whole-file reads and writes.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fixtures {

inline std::filesystem::path scratch(const std::string& area, const std::string& name) {
    const auto dir = std::filesystem::path(std::getenv("AXIOTUNE_SCRATCH_DIR")) / area / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

inline void put(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string get(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace fixtures
