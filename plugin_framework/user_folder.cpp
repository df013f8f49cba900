// plugin_framework/user_folder.cpp
#include "plugin_framework/user_folder.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/mbcs.h"
#include "platform/paths.h"

namespace framework {

namespace {

// Builds folder trees and turns stored relative paths into full ones, working on path texts in the
// system's multi-byte encoding. Creation checks and trims the text once and then recurses from the
// folder up to its missing parents. Resolving only edits text: it joins the path to a base folder
// that ends with a separator and never looks at the disk.
constexpr std::size_t kMaxPath = 259;

// In a double-byte encoding such as Shift-JIS the second byte of a character can equal a
// backslash, so the byte must also start a character. The index must lie inside the text.
bool is_separator(std::string_view text, std::size_t i) {
    return (text[i] == '\\' || text[i] == '/') && platform::mbcs::is_boundary(text, i);
}

int create_tree(std::string_view path) {
    std::error_code error;
    const auto folder = platform::fs::from_system_path(path);
    if (std::filesystem::exists(folder, error)) return 1;
    // The parent first, cut at the last separator that is not a trail byte.
    for (std::size_t i = path.size(); i-- > 0;) {
        if (!is_separator(path, i)) continue;
        // For "a/b/c" this makes "a/b" first, which in turn makes "a". A separator at index 0 has
        // nothing above it. The parent's result is not needed, because without a parent the
        // creation below fails too.
        if (i > 0) create_tree(path.substr(0, i));
        break;
    }
    return std::filesystem::create_directory(folder, error) && !error ? 1 : 0;
}

}  // namespace

CString GetUserDataFolder() {
    return CString(platform::fs::to_system_path(platform::fs::user_data_dir(), true).c_str());
}

int CreateDirectoryTree(const char* path) {
    if (path == nullptr) return 0;
    std::string_view text(path);
    if (text.empty() || text.size() > kMaxPath) return 0;
    // The text must not be empty here, as the last byte is read.
    if (is_separator(text, text.size() - 1)) text.remove_suffix(1);
    if (text.empty()) return 1;  // the root
    return create_tree(text);
}

CString ResolveRelativePath(const char* path, PathBase base) {
    const std::string_view text = path != nullptr ? path : "";
    // The drive mark is looked for anywhere in the text, and a path that has one ignores the base.
    if (text.find(":\\") != std::string_view::npos || text.find(":/") != std::string_view::npos) {
        return CString(std::string(text).c_str());
    }
    std::string folder;
    if (base == PathBase::UserDataFolder) {
        folder = GetUserDataFolder().GetString();
    } else {
        folder = platform::fs::to_system_path(platform::fs::program_dir()) + "/";
    }
    std::string_view rest = text;
    const auto starts_with_step = [&rest](std::string_view step) {
        // The step must be followed by a separator, so a name such as "..x" is not taken for a
        // climb. The size test comes first and keeps the index in range.
        return rest.size() > step.size() && rest.substr(0, step.size()) == step &&
               (rest[step.size()] == '\\' || rest[step.size()] == '/');
    };
    while (starts_with_step("..")) {
        rest.remove_prefix(3);
        // One folder up: drop the base's last folder and keep its separator.
        const std::size_t end = folder.find_last_not_of("\\/");
        // From "/opt/app/" the path "..\..\x.dat" gives "/opt/", then "/", and so "/x.dat". At "/"
        // no folder name is left, and further steps leave the base as it is.
        const std::size_t cut = end == std::string::npos ? std::string::npos : folder.find_last_of("\\/", end);
        if (cut != std::string::npos) folder.erase(cut + 1);
    }
    if (starts_with_step(".")) {
        rest.remove_prefix(2);
    } else if (!rest.empty() && (rest[0] == '\\' || rest[0] == '/')) {
        // The base already ends with a separator, so the path's own would double it.
        rest.remove_prefix(1);
    }
    return CString((folder + std::string(rest)).c_str());
}

}  // namespace framework
