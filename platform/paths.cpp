// platform/paths.cpp
#include "platform/paths.h"

#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <system_error>

#include "platform/codec.h"

namespace platform::fs {
namespace {

// Works out the program's folders from environment variables and the running executable, and
// converts stored CP932 path texts to and from Linux paths. The folder functions try their sources
// in a fixed order and read them afresh on each call. The only shared state is the program folder
// override, guarded by its mutex; system_dir sees it through program_dir.
std::mutex g_override_lock;
std::filesystem::path g_program_dir_override;

// An environment variable that is set and not empty.
const char* env_value(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0' ? value : nullptr;
}

}  // namespace

std::filesystem::path program_dir() {
    {
        std::lock_guard<std::mutex> lock(g_override_lock);
        if (!g_program_dir_override.empty()) {
            // Returned as a copy made under the lock, so a later override cannot change it.
            return g_program_dir_override;
        }
    }
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    // The error_code overload reports a failed read here instead of throwing.
    if (error) {
        return {};
    }
    return exe.parent_path();
}

void set_program_dir_override(const std::filesystem::path& dir) {
    std::lock_guard<std::mutex> lock(g_override_lock);
    g_program_dir_override = dir;
}

std::filesystem::path user_data_dir() {
    if (const char* home = env_value("AXIOTUNE_DATA_HOME")) {
        return home;
    }
    std::filesystem::path base;
    if (const char* xdg = env_value("XDG_DATA_HOME")) {
        base = xdg;
    } else if (const char* home = env_value("HOME")) {
        base = std::filesystem::path(home) / ".local" / "share";
    } else {
        return {};
    }
    // With only HOME=/home/u set, this gives /home/u/.local/share/KORVANE/Axiotune.
    return base / "KORVANE" / "Axiotune";
}

std::filesystem::path user_state_dir() {
    if (const char* xdg = env_value("XDG_STATE_HOME")) return std::filesystem::path(xdg) / "axiotune";
    if (const char* home = env_value("HOME")) return std::filesystem::path(home) / ".local" / "state" / "axiotune";
    return temp_dir() / "axiotune";
}

std::filesystem::path system_dir() {
    if (const char* dir = env_value("AXIOTUNE_SYSTEM_DIR")) {
        return dir;
    }
    const auto program = program_dir();
    // Joining onto an empty path would give the relative path "system", which depends on the
    // working directory.
    return program.empty() ? std::filesystem::path() : program / "system";
}

std::filesystem::path temp_dir() {
    if (const char* tmp = env_value("TMPDIR")) {
        std::error_code error;
        // A TMPDIR that is missing or is not a folder gives false without throwing, and /tmp is
        // used.
        if (std::filesystem::is_directory(tmp, error)) {
            return tmp;
        }
    }
    return "/tmp";
}

std::filesystem::path from_system_path(std::string_view cp932) {
    // 0x5C can be the trail byte of a double-byte character, so separators are
    // replaced after conversion: in UTF-8 a '\' byte is always the character.
    std::string utf8 = codec::to_utf8(cp932);
    for (char& c : utf8) {
        if (c == '\\') {
            c = '/';
        }
    }
    return std::filesystem::path(utf8);
}

std::string to_system_path(const std::filesystem::path& path, bool as_folder) {
    std::string text = codec::to_cp932(path.generic_string());
    // The root "/" already ends in a separator and is not doubled.
    if (as_folder && !text.empty() && text.back() != '/') {
        text.push_back('/');
    }
    return text;
}

std::FILE* open_system_file(std::string_view cp932, const char* mode) {
    // Null when the open fails; otherwise the caller must close the file.
    return std::fopen(from_system_path(cp932).c_str(), mode);
}

}  // namespace platform::fs
