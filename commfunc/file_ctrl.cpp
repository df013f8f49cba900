// commfunc/file_ctrl.cpp
#include "commfunc/file_ctrl.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/files.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/profile.h"

namespace CommFunc {

namespace {

namespace fs = std::filesystem;

// Copies and deletes files and folder trees, writes text with CR LF line ends, and builds the base
// folders that relative names are joined to. A folder text from a caller goes through folder_path
// and is_real_directory before copy_tree or remove_contents walks it, so a walk starts on a real
// directory and not on a link. Filesystem errors are collected in a std::error_code and come back
// as FALSE. Only the byte writer, which the line writer ends in, also shows the user a message.
constexpr UINT kIdsWriteFailed = 2000;
constexpr const char* kIniNotFound = "NotFound";
constexpr DWORD kIniBufferSize = 1024;

// A stored folder text as a path without trailing separators, so that a
// symbolic link named with a trailing '/' is not resolved.
fs::path folder_path(const CString& text) {
    fs::path path = platform::fs::from_system_path(text.view());
    // A path such as "/a/b/" has an empty last component, and its parent is "/a/b". The root is
    // its own parent, so without the last test "/" would loop for ever.
    while (!path.has_filename() && path.has_parent_path() && path != path.root_path()) {
        path = path.parent_path();
    }
    return path;
}

// symlink_status looks at the name itself, so a link to a directory is refused. A missing path or
// an error gives another file type and therefore false.
bool is_real_directory(const fs::path& path) {
    std::error_code error;
    return fs::symlink_status(path, error).type() == fs::file_type::directory;
}

// The source is listed before the target is created, so an unreadable source leaves no empty
// folder behind at its level. A failure deeper down ends the whole walk, and what was copied
// before it stays.
bool copy_tree(const fs::path& from, const fs::path& to) {
    std::error_code error;
    const auto entries = platform::fs::list_directory(from, error);
    if (error) {
        return false;
    }
    if (!platform::fs::make_directories(to, error)) {
        return false;
    }
    for (const auto& entry : entries) {
        // The empty test has to come first, because front() is undefined on an empty string.
        if (entry.name.empty() || entry.name.front() == '.') {
            continue;
        }
        const fs::path source = from / entry.name;
        const fs::path target = to / entry.name;
        switch (entry.type) {
        case platform::fs::EntryType::directory:
            if (!copy_tree(source, target)) {
                return false;
            }
            break;
        case platform::fs::EntryType::file:
            // The copy is asked to fail on an existing target, and that one error is then
            // accepted. This is what keeps a user's own file while the loop goes on.
            if (!platform::fs::copy_regular_file(source, target, true, error) &&
                error != std::errc::file_exists) {
                return false;
            }
            break;
        default:
            // Symbolic links and special files are neither followed nor copied.
            break;
        }
    }
    return true;
}

// Works from the leaves upwards, since fs::remove takes only an empty directory. Errors are not
// reported here: anything left over makes the final remove in DeleteDirectory fail.
void remove_contents(const fs::path& folder) {
    std::error_code error;
    for (const auto& entry : platform::fs::list_directory(folder, error)) {
        const fs::path path = folder / entry.name;
        if (entry.type == platform::fs::EntryType::directory) {
            remove_contents(path);
            fs::remove(path, error);
        } else {
            fs::remove(path, error);  // a link goes, not its target
        }
    }
}

}  // namespace

CFileCtrl::~CFileCtrl() = default;

CString CFileCtrl::GetModuleDirPath() { return GetModuleDirPathImpl(); }

CString CFileCtrl::GetLocalDirPath() { return GetLocalDataDirPath(); }

BOOL CFileCtrl::CopyFileA(const CString& source, const CString& destination, BOOL failIfExists) {
    const fs::path target = platform::fs::from_system_path(destination.view());
    std::error_code error;
    // A bare file name has no parent and needs no folder. Otherwise the folder is made only when
    // it is not there yet.
    if (target.has_parent_path() && !fs::is_directory(target.parent_path(), error) &&
        !platform::fs::make_directories(target.parent_path(), error)) {
        return FALSE;
    }
    return platform::fs::copy_regular_file(platform::fs::from_system_path(source.view()), target,
                                           failIfExists != FALSE, error)
               ? TRUE
               : FALSE;
}

BOOL CFileCtrl::CopyDirectory(const CString& source, const CString& destination) {
    if (source.IsEmpty() || destination.IsEmpty()) {
        return FALSE;
    }
    CString from(platform::mbcs::to_slashes(source.view()));
    CString to(platform::mbcs::to_slashes(destination.view()));
    // Both texts get a final slash so that "/a/b" and "/a/b/" compare as the same folder below.
    if (!from.view().ends_with('/')) {
        from += '/';
    }
    if (!to.view().ends_with('/')) {
        to += '/';
    }
    // Case is ignored, so "/Data" and "/data" also count as one folder and are refused.
    if (from.CompareNoCase(to) == 0) {
        return FALSE;
    }
    const fs::path from_path = folder_path(from);
    if (!is_real_directory(from_path)) {
        return FALSE;
    }
    return copy_tree(from_path, folder_path(to)) ? TRUE : FALSE;
}

BOOL CFileCtrl::DeleteDirectory(const CString& folder) {
    if (folder.IsEmpty()) {
        return FALSE;
    }
    const fs::path path = folder_path(folder);
    if (!is_real_directory(path)) {
        return FALSE;
    }
    // The contents must go first. FALSE after this point can mean that part of the tree is already
    // deleted.
    remove_contents(path);
    std::error_code error;
    return fs::remove(path, error) ? TRUE : FALSE;
}

BOOL CFileCtrl::ExecWriteFile(FILE* file, const CString& line) {
    // Text files of the system end their lines with CR LF, as the original
    // text-mode writes did.
    std::string bytes;
    bytes.reserve(line.view().size() + 8);
    char previous = '\0';
    for (const char c : line.view()) {
        // Only a bare LF gains a CR: "a\n" becomes "a\r\n", while "b\r\nc" passes unchanged. For
        // "\n\n" the second LF follows an LF, so it gets its own CR as well.
        if (c == '\n' && previous != '\r') {
            bytes += '\r';
        }
        bytes += c;
        previous = c;
    }
    return ExecWriteBytes(file, bytes);
}

BOOL CFileCtrl::ExecWriteBytes(FILE* file, std::string_view bytes) {
    // The null test comes first so that fwrite is not reached without a stream. ferror also
    // reports an error left on the stream by an earlier write, even when this text is empty.
    const bool written = file != nullptr &&
                         std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() &&
                         std::ferror(file) == 0;
    if (written) {
        return TRUE;
    }
    CString message;
    message.LoadString(kIdsWriteFailed);
    AfxMessageBox(message, MB_ICONERROR);
    return FALSE;
}

CString GetLocalDataDirPath() {
    return CString(platform::fs::to_system_path(platform::fs::user_data_dir(), true));
}

CString GetModuleDirPathImpl() {
    const fs::path dir = platform::fs::program_dir();
    if (dir.empty()) {
        return {};
    }
    return CString(platform::fs::to_system_path(dir, true));
}

CString GetAbsolutePathInLocalDir(const CString& text) {
    // The length tests guard the indexing, so a one-character text such as "P" is treated as
    // relative.
    if ((text.GetLength() >= 2 && text[1] == ':') || (!text.IsEmpty() && text[0] == '/')) {
        return text;
    }
    // The two texts are simply joined, which relies on the folder ending with a separator. An
    // empty text gives the folder itself.
    return GetLocalDataDirPath() + text;
}

bool GetIniString(const CString& file, const CString& section, const CString& key, CString& out) {
    char buffer[kIniBufferSize] = {};
    GetPrivateProfileString(section, key, kIniNotFound, buffer, kIniBufferSize, file);
    // The caller's text is replaced in both cases, so after false it holds the default word and
    // not its earlier value.
    out = buffer;
    return out != kIniNotFound;
}

}  // namespace CommFunc
