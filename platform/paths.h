// platform/paths.h
#pragma once
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/export.h"

// The folders the system works in, and the conversion between the path texts
// the system stores (CP932 bytes, '\' or '/' separators) and Linux paths
// (UTF-8, '/').
namespace platform::fs {

// Folder of the running executable (/proc/self/exe), unless a test has set
// one with set_program_dir_override. Empty when neither is available.
PLATFORM_API std::filesystem::path program_dir();
// An empty path removes the override.
PLATFORM_API void set_program_dir_override(const std::filesystem::path& dir);

// Per-user data folder: $AXIOTUNE_DATA_HOME, else $XDG_DATA_HOME/KORVANE/Axiotune,
// else $HOME/.local/share/KORVANE/Axiotune. Not created here.
PLATFORM_API std::filesystem::path user_data_dir();

// Per-user state folder of the programs (logs, what a simulated NC keeps):
// $XDG_STATE_HOME/axiotune, else $HOME/.local/state/axiotune, else
// <temporary folder>/axiotune. Not created here.
PLATFORM_API std::filesystem::path user_state_dir();

// The folder that stands in for the Windows folder: $AXIOTUNE_SYSTEM_DIR, else
// <program folder>/system.
PLATFORM_API std::filesystem::path system_dir();

// The user's temporary folder: $TMPDIR when it names a folder, else /tmp.
PLATFORM_API std::filesystem::path temp_dir();

// A stored path text (CP932, either separator) as a Linux path. Characters
// that have no UTF-8 counterpart become '?'.
PLATFORM_API std::filesystem::path from_system_path(std::string_view cp932);

// A Linux path as the CP932 text the system keeps, with '/' separators; a
// folder gets a trailing '/' when as_folder is set, as the system's folder
// texts always end with a separator (an empty path stays empty).
PLATFORM_API std::string to_system_path(const std::filesystem::path& path, bool as_folder = false);

// std::fopen of a file named by a stored path text: the name is converted to
// its Linux form first, as every name the system keeps is CP932.
PLATFORM_API std::FILE* open_system_file(std::string_view cp932, const char* mode);

}  // namespace platform::fs
