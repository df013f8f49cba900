// sim/nc_files.cpp
#include "sim/nc_files.h"

#include <algorithm>
#include <cctype>

#include "ncwire/codes.h"

namespace sim {
namespace {

constexpr const char* kProgramFolders[] = {"M01:\\PRG\\USER\\", "M01:\\PRG\\MDI\\"};

// Keeps the closing backslash so that the result compares equal to an entry of m_folders:
// "M01:\LOG\A.TXT" gives "M01:\LOG\". A path without a backslash gives an empty string, which
// matches no folder.
std::string folder_of(const std::string& path) {
    const auto slash = path.rfind('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool all_digits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

// Numbers ascending first (by value), then the other names in byte order.
bool listing_order(const std::string& a, const std::string& b) {
    // "12.PRG" sorts as the number 12, but a bare ".PRG" has nothing before the extension and
    // stays a name.
    const std::string sa = a.size() > 4 && a.ends_with(".PRG") ? a.substr(0, a.size() - 4) : a;
    const std::string sb = b.size() > 4 && b.ends_with(".PRG") ? b.substr(0, b.size() - 4) : b;
    // At most 18 digits keep std::stoull within range, so it cannot throw; longer digit strings
    // sort among the names.
    const bool na = all_digits(sa) && sa.size() < 19;
    const bool nb = all_digits(sb) && sb.size() < 19;
    if (na != nb) return na;
    if (na) {
        const auto va = std::stoull(sa), vb = std::stoull(sb);
        if (va != vb) return va < vb;
    }
    // Equal numbers such as "7" and "007" end here too, so two different names never compare as
    // equivalent.
    return a < b;
}

}  // namespace

NcFileSystem::NcFileSystem()
    : m_folders{"M01:\\PRG\\USER\\", "M01:\\PRG\\MDI\\", "M01:\\LOG\\"} {}

// New limits remove nothing already stored; they apply from the next check_room on.
void NcFileSystem::set_program_area(std::size_t max_programs, std::size_t max_bytes) {
    m_nMaxPrograms = max_programs;
    m_nMaxBytes = max_bytes;
}

std::optional<std::string> NcFileSystem::canonical(const std::string& path) {
    if (path.size() < 5) return std::nullopt;
    std::string out;
    out.reserve(path.size());
    for (char c : path) {
        if (c == '/') c = '\\';
        out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
    if (out.compare(0, 5, "M01:\\") != 0) return std::nullopt;
    // No empty, "." or ".." parts: a path names one file of the NC, nothing else.
    std::size_t start = 5;
    // One closing backslash ends the loop, so folder paths pass: in "M01:\LOG\" the part LOG ends
    // at 8 and start becomes 9, the size.
    while (start < out.size()) {
        auto end = out.find('\\', start);
        if (end == std::string::npos) end = out.size();
        const std::string part = out.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") {
            if (!(end == out.size() - 1 && part.empty())) return std::nullopt;
        }
        start = end + 1;
    }
    return out;
}

bool NcFileSystem::in_program_area(const std::string& path) const {
    return std::any_of(std::begin(kProgramFolders), std::end(kProgramFolders),
                       [&](const char* f) { return path.starts_with(f); });
}

// Counts stored files only: what an open write handle has gathered takes no space here until
// close_file stores it.
std::size_t NcFileSystem::program_area_free() const {
    if (m_bAreaFull) return 0;
    std::size_t total = 0;
    for (const auto& [p, data] : m_files) {
        if (in_program_area(p)) total += data->size();
    }
    // The sizes are unsigned, so a total above a lowered limit must give 0 rather than wrap to a
    // huge number.
    return total < m_nMaxBytes ? m_nMaxBytes - total : 0;
}

// bytes is the whole size the file at path would have, not what is being added. The stored file of
// that path is left out of both sums because it would be replaced: with 200 programs and a limit
// of 200, overwriting one counts 199 + 1 and passes, while a new one counts 201 and gets
// kNoProgramArea.
std::int32_t NcFileSystem::check_room(const std::string& path, std::size_t bytes) const {
    if (!in_program_area(path)) return kOk;
    if (m_bAreaFull) return kNoProgramArea;
    std::size_t count = 0, total = 0;
    for (const auto& [p, data] : m_files) {
        if (in_program_area(p) && p != path) {
            ++count;
            total += data->size();
        }
    }
    if (count + 1 > m_nMaxPrograms || total + bytes > m_nMaxBytes) return kNoProgramArea;
    return kOk;
}

std::optional<std::string> NcFileSystem::read(const std::string& path) const {
    const auto c = canonical(path);
    if (!c) return std::nullopt;
    auto it = m_files.find(*c);
    if (it == m_files.end()) return std::nullopt;
    return *it->second;
}

std::map<std::string, std::string> NcFileSystem::files() const {
    std::map<std::string, std::string> all;
    for (const auto& [p, data] : m_files) all.emplace(p, *data);
    return all;
}

std::int32_t NcFileSystem::write(const std::string& path, const std::string& bytes) {
    const auto c = canonical(path);
    if (!c || c->back() == '\\') return kBadPath;
    // Folders are fixed by the constructor; writing never creates one, so an unlisted folder is
    // answered kNoFile.
    if (std::find(m_folders.begin(), m_folders.end(), folder_of(*c)) == m_folders.end()) return kNoFile;
    if (const auto r = check_room(*c, bytes.size()); r != kOk) return r;
    // Puts a new string in place instead of changing the old one, so handles already reading keep
    // the bytes they opened with.
    m_files[*c] = std::make_shared<const std::string>(bytes);
    return kOk;
}

std::int32_t NcFileSystem::remove(const std::string& path) {
    const auto c = canonical(path);
    if (!c) return kBadPath;
    // A handle open for reading or for writing blocks the removal alike, until it is closed or
    // released.
    for (const auto& [h, f] : m_openFiles) {
        if (f.path == *c) return kFileBusy;
    }
    return m_files.erase(*c) ? kOk : kNoFile;
}

bool NcFileSystem::exists(const std::string& path) const {
    const auto c = canonical(path);
    return c && m_files.count(*c) != 0;
}

std::int32_t NcFileSystem::list(const std::string& folder, std::vector<std::string>& names) const {
    auto c = canonical(folder);
    if (!c) return kBadPath;
    // The folder may be given without its closing backslash; m_folders and folder_of both have it.
    if (c->back() != '\\') c->push_back('\\');
    if (std::find(m_folders.begin(), m_folders.end(), *c) == m_folders.end()) return kNoFile;
    // Cleared only once the folder is accepted, so a failed call leaves the caller's names as they
    // were.
    names.clear();
    for (const auto& [p, data] : m_files) {
        if (folder_of(p) == *c) names.push_back(p.substr(c->size()));
    }
    std::sort(names.begin(), names.end(), listing_order);
    return kOk;
}

std::int32_t NcFileSystem::open_directory(const std::string& folder, int& handle) {
    OpenDir dir;
    if (const auto r = list(folder, dir.names); r != kOk) return r;
    // Directories and files draw from one counter, so a number never stands for both, which
    // release relies on. The names are a snapshot: files added or removed later do not show
    // through this handle.
    handle = m_nextHandle++;
    m_openDirs[handle] = std::move(dir);
    return kOk;
}

std::int32_t NcFileSystem::read_directory(int handle, std::string& name) {
    auto it = m_openDirs.find(handle);
    if (it == m_openDirs.end()) return kBadHandle;
    OpenDir& dir = it->second;
    // Past the last name each further call answers kOk with an empty name again.
    name = dir.next < dir.names.size() ? dir.names[dir.next++] : std::string();
    return kOk;
}

std::int32_t NcFileSystem::close_directory(int handle) {
    return m_openDirs.erase(handle) ? kOk : kBadHandle;
}

std::int32_t NcFileSystem::open_file(const std::string& path, int& handle) {
    const auto c = canonical(path);
    if (!c) return kBadPath;
    auto it = m_files.find(*c);
    if (it == m_files.end()) return kNoFile;
    handle = m_nextHandle++;
    m_openFiles[handle] = OpenFile{*c, it->second, {}, 0, false};
    return kOk;
}

std::int32_t NcFileSystem::read_file(int handle, std::size_t count, std::string& bytes) {
    auto it = m_openFiles.find(handle);
    // A write handle has a null source, so it must be turned away before the source is used below.
    if (it == m_openFiles.end() || it->second.writing) return kBadHandle;
    OpenFile& f = it->second;
    // offset never passes the size, so the subtraction cannot wrap. Reading 10 bytes by 4 gives 4,
    // 4, 2 and then 0 bytes, still with kOk: an empty result marks the end.
    const std::size_t n = std::min(count, f.source->size() - f.offset);
    bytes = f.source->substr(f.offset, n);
    f.offset += n;
    return kOk;
}

std::int32_t NcFileSystem::create_file(const std::string& path, int& handle) {
    const auto c = canonical(path);
    if (!c || c->back() == '\\') return kBadPath;
    if (std::find(m_folders.begin(), m_folders.end(), folder_of(*c)) == m_folders.end()) return kNoFile;
    // With 0 bytes this mainly tests the program count and the full flag; the bytes are checked as
    // they arrive. Nothing enters m_files yet, so an existing file stays readable until
    // close_file.
    if (const auto r = check_room(*c, 0); r != kOk) return r;
    handle = m_nextHandle++;
    m_openFiles[handle] = OpenFile{*c, nullptr, {}, 0, true};
    return kOk;
}

std::int32_t NcFileSystem::write_file(int handle, const std::string& bytes, std::size_t& written) {
    written = 0;
    auto it = m_openFiles.find(handle);
    if (it == m_openFiles.end() || !it->second.writing) return kBadHandle;
    OpenFile& f = it->second;
    // Checks the data gathered so far plus this piece. A refused piece is left out entirely,
    // written stays 0 and the handle remains open.
    if (const auto r = check_room(f.path, f.data.size() + bytes.size()); r != kOk) return r;
    f.data += bytes;
    written = bytes.size();
    return kOk;
}

std::int32_t NcFileSystem::close_file(int handle) {
    auto it = m_openFiles.find(handle);
    if (it == m_openFiles.end()) return kBadHandle;
    // Taken out of the map before the room check, so the handle is gone even when the close is
    // refused.
    OpenFile f = std::move(it->second);
    m_openFiles.erase(it);
    // Other files may have been stored since the last write_file, so room is checked again; on
    // refusal the new data is dropped and any earlier file stays.
    if (f.writing) {
        // The file appears whole when it is closed, never half written.
        if (const auto r = check_room(f.path, f.data.size()); r != kOk) return r;
        m_files[f.path] = std::make_shared<const std::string>(std::move(f.data));
    }
    return kOk;
}

void NcFileSystem::release(int handle) {
    m_openFiles.erase(handle);
    m_openDirs.erase(handle);
}

std::optional<std::string> NcFileSystem::find_program(const std::string& name) const {
    std::string upper;
    for (char c : name) upper.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    // A name with a separator is taken as a full path, so it can also name a file outside the
    // program folders.
    if (upper.find('\\') != std::string::npos || upper.find('/') != std::string::npos) {
        const auto c = canonical(upper);
        if (c && m_files.count(*c)) return *c;
        return std::nullopt;
    }
    for (const char* folder : kProgramFolders) {
        // No extension is added or removed: "123" does not find a file stored as "123.PRG".
        const std::string path = std::string(folder) + upper;
        if (m_files.count(path)) return path;
    }
    return std::nullopt;
}

}  // namespace sim
