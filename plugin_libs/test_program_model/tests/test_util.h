// plugin_libs/test_program_model/tests/test_util.h
#pragma once
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>

#include "platform/containers.h"
#include "platform/paths.h"
#include "platform/string.h"

namespace pwtest {

inline std::string read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void write_bytes(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Lines each ended with CR LF, as a program's text holds them.
inline std::string crlf(std::initializer_list<const char*> lines) {
    std::string text;
    for (const char* l : lines) text += std::string(l) + "\r\n";
    return text;
}

// A folder of the test's own data folder, as a system path text.
inline CString data_folder(const char* name) {
    const std::filesystem::path dir = platform::fs::user_data_dir() / name;
    std::filesystem::create_directories(dir);
    return CString(platform::fs::to_system_path(dir));
}

inline CStringArray strings(std::initializer_list<const char*> items) {
    CStringArray out;
    for (const char* s : items) out.Add(s);
    return out;
}

inline std::filesystem::path golden(const char* name) {
    return std::filesystem::path(PATHWRITER_TEST_DATA) / name;
}

}  // namespace pwtest
