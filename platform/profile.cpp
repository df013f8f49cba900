// platform/profile.cpp
#include "platform/profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <list>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/files.h"
#include "platform/mbcs.h"
#include "platform/paths.h"

namespace platform::profile {
namespace {

// Reads and edits INI-style settings files behind the Windows private profile functions. A file is
// parsed into lines that keep their raw bytes beside the parsed names and values, so lines an edit
// does not touch are written back byte for byte. Reads take g_lock, load the lines through a small
// cache checked against the file's stat data, and copy the result into the caller's buffer. Writes
// go through modify, which edits a copy of the lines and saves it. Line pointers from load may be
// used only while g_lock is held.
constexpr bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Returns a view into the caller's text, empty when all of it is blank. Going byte by byte cannot
// split a CP932 character, as trail bytes start at 0x40, above every blank.
std::string_view trim(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

std::string_view trim_left(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    return s;
}

std::string_view trim_right(std::string_view s) {
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

bool has_line_break(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// A section name that could not be read back: a line break, or a lead byte
// at its end, which would take the closing ']' as its trail byte.
bool bad_section_name(std::string_view s) {
    if (has_line_break(s)) return true;
    if (s.empty()) return false;
    const std::size_t last = mbcs::char_start(s, s.size() - 1);
    // A final byte that starts a character and is a lead byte has no trail byte of its own. The
    // bytes 0x83 0x41 pass, as the last character starts at the first of them; a name ending in a
    // single 0x83 is refused.
    return last == s.size() - 1 && mbcs::is_lead_byte(static_cast<unsigned char>(s[last]));
}

// Without a line break the search gives npos, and substr then takes the whole text.
std::string_view first_line(std::string_view s) { return s.substr(0, s.find_first_of("\r\n")); }

// ASCII letters match without regard to case; double-byte characters (whose
// trail byte may look like a letter) must be equal.
bool same_name(std::string_view a, std::string_view b) {
    return a.size() == b.size() && mbcs::compare_no_case(a, b) == 0;
}

// Lines of kind other are blank lines, comments and '[' lines without a closing bracket. Lookups
// pass over them, but they stay in the file.
enum class Kind { other, section, key };

struct Line {
    std::string raw;  // the bytes as they stand in the file, line end included
    Kind kind = Kind::other;
    std::string name;  // section or key name, trimmed
    std::string value;  // trimmed value of a key
    // Tells "key" from "key=": a read of the first gives the caller's default, a read of the
    // second an empty text.
    bool has_value = false;
};

using Lines = std::vector<Line>;

// Parses one line, with or without its line end. Lines read from a file and lines made by an edit
// both come through here, so they follow the same rules.
Line classify(std::string raw) {
    Line line;
    std::string_view content(raw);
    if (!content.empty() && content.back() == '\n') content.remove_suffix(1);
    if (!content.empty() && content.back() == '\r') content.remove_suffix(1);
    content = trim(content);
    if (content.empty() || content.front() == ';') {
        // blank line or comment
    } else if (content.front() == '[') {
        // The name ends at the last ']' that is not the trail byte of a character.
        const std::size_t close = mbcs::rfind_char(content, ']');
        if (close != mbcs::npos && close > 0) {
            line.kind = Kind::section;
            // Text after the bracket is ignored: "[main] x" is the section "main".
            line.name = std::string(trim(content.substr(1, close - 1)));
        }
    } else {
        line.kind = Kind::key;
        // The first '=' splits the line, so " Key = a=b" has the name "Key" and the value "a=b".
        const std::size_t equals = content.find('=');
        if (equals == std::string_view::npos) {
            line.name = std::string(content);
        } else {
            line.name = std::string(trim_right(content.substr(0, equals)));
            line.value = std::string(trim_left(content.substr(equals + 1)));
            line.has_value = true;
        }
    }
    // content is a view into raw, so raw is moved only after name and value have their own copies.
    line.raw = std::move(raw);
    return line;
}

// Cuts after each '\n' and keeps it in the line, so joining the raw texts gives the input back. A
// last line without a line end still counts, and empty input gives no lines.
Lines parse(std::string_view bytes) {
    Lines lines;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        const std::size_t length = end == std::string_view::npos ? bytes.size() : end + 1;
        lines.push_back(classify(std::string(bytes.substr(0, length))));
        bytes.remove_prefix(length);
    }
    return lines;
}

std::string serialise(const Lines& lines) {
    std::string bytes;
    for (const auto& line : lines) bytes += line.raw;
    return bytes;
}

// Body of a section: the lines after its header up to the next header.
struct Range {
    // For the lines "[a]", "x=1", "[b]", section "a" has header 0, begin 1 and end 2. The end is
    // exclusive, so an empty body has begin equal to end.
    std::size_t header = 0;
    std::size_t begin = 0;
    std::size_t end = 0;
};

bool find_section(const Lines& lines, std::string_view name, Range& range) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The first section of a name wins; a later one with the same name is not reached until
        // the first is deleted.
        if (lines[i].kind == Kind::section && same_name(lines[i].name, name)) {
            range.header = i;
            range.begin = i + 1;
            range.end = range.begin;
            while (range.end < lines.size() && lines[range.end].kind != Kind::section) ++range.end;
            return true;
        }
    }
    return false;
}

// The first matching key wins. The pointer goes into lines and is lost when they are changed or
// dropped from the cache.
const Line* find_key(const Lines& lines, const Range& range, std::string_view key) {
    for (std::size_t i = range.begin; i < range.end; ++i) {
        if (lines[i].kind == Kind::key && same_name(lines[i].name, key)) return &lines[i];
    }
    return nullptr;
}

// One past the last line of the body that is not blank: where a new key goes.
std::size_t end_of_content(const Lines& lines, const Range& range) {
    // For the body "x=1" and two blank lines this stops just after "x=1". A comment also stops the
    // walk, and a body of blank lines gives range.begin, directly below the header.
    std::size_t end = range.end;
    while (end > range.begin && lines[end - 1].kind == Kind::other &&
           trim(lines[end - 1].raw).empty()) {
        --end;
    }
    return end;
}

// A line written before another one is inserted after it must end.
void end_line(Lines& lines, std::size_t index) {
    // If the file ends in "a=1" with no line end, adding "b=2" without this would give the single
    // line "a=1b=2".
    if (index < lines.size() && !lines[index].raw.empty() && lines[index].raw.back() != '\n') {
        lines[index].raw += "\r\n";
    }
}

Line make_line(std::string text) { return classify(text + "\r\n"); }

Line key_line(std::string_view key, std::string_view value) {
    return make_line(std::string(key) + "=" + std::string(value));
}

// ---- the cache of parsed files -------------------------------------------

struct Stamp {
    // Tells whether a file is still the one that was parsed: device and inode change when another
    // file takes its place, size and time when it is written in place.
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    bool operator==(const Stamp& o) const {
        return device == o.device && inode == o.inode && size == o.size &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
    }
};

struct CachedFile {
    std::string path;
    Stamp stamp;
    Lines lines;
};

constexpr std::size_t kCacheEntries = 32;

// Guards g_cache. Writers also hold it from load to save, so one thread's edit cannot overwrite
// another's.
std::mutex g_lock;
std::list<CachedFile> g_cache;  // most recently used first

// A write may create a missing file, but must stop on a failed load: going on with no lines would
// replace contents that could not be read.
enum class Load { ok, missing, failed };

bool stamp_of(const std::filesystem::path& path, Stamp& stamp, int& error) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        error = errno;
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        // Anything but a regular file gets an error that load reports as failed, not missing, so a
        // write does not try to create a file there.
        error = EISDIR;
        return false;
    }
    stamp = {st.st_dev, st.st_ino, st.st_size, st.st_mtim};
    return true;
}

void drop_cached(const std::string& key) {
    g_cache.remove_if([&](const CachedFile& f) { return f.path == key; });
}

// Puts the file at the front of the cache, replacing its older entry. Pointers to the lines of
// that entry, or of the last one when the cache overflows, become invalid.
void remember(const std::string& key, const Stamp& stamp, Lines lines) {
    drop_cached(key);
    g_cache.push_front({key, stamp, std::move(lines)});
    if (g_cache.size() > kCacheEntries) g_cache.pop_back();
}

// The parsed file, from the cache while the file is unchanged. Callers hold g_lock.
Load load(const std::filesystem::path& path, const Lines*& lines) {
    const std::string key = path.string();
    Stamp stamp;
    int error = 0;
    if (!stamp_of(path, stamp, error)) {
        // The file is gone or cannot be examined, so its old lines must not be served again.
        drop_cached(key);
        return error == ENOENT || error == ENOTDIR ? Load::missing : Load::failed;
    }
    for (auto it = g_cache.begin(); it != g_cache.end(); ++it) {
        if (it->path == key) {
            if (it->stamp == stamp) {
                // splice relinks the list node without copying the parsed lines.
                g_cache.splice(g_cache.begin(), g_cache, it);
                lines = &g_cache.front().lines;
                return Load::ok;
            }
            g_cache.erase(it);
            break;
        }
    }
    std::string bytes;
    std::error_code read_error;
    if (!fs::read_file(path, bytes, read_error)) {
        // The file can be deleted between the stat and the read; that still counts as missing.
        return read_error == std::errc::no_such_file_or_directory ? Load::missing : Load::failed;
    }
    // A file changed while it was read is parsed again on the next call.
    Stamp after;
    if (!stamp_of(path, after, error) || !(after == stamp)) {
        // The zeroed stamp will not match the file's real one, which forces the new parse. The
        // lines just read are still handed to this caller.
        after = {};
    }
    remember(key, after, parse(bytes));
    lines = &g_cache.front().lines;
    return Load::ok;
}

// A settings file that may not be written (mode 0444, or another user's)
// is kept as it is: the save replaces the file, which its folder would allow.
bool save(const std::filesystem::path& path, Lines lines) {
    std::error_code error;
    if (fs::is_read_only(path) || !fs::write_file_atomic(path, serialise(lines), error)) {
        // Without an entry, the next load takes its lines from the disk and not from a state the
        // failed save leaves in doubt.
        drop_cached(path.string());
        return false;
    }
    Stamp stamp;
    int stat_error = 0;
    // The stamp is taken after the write, as the old one no longer fits the file. If this fails
    // the save still counts as done, and only the cache entry is lost.
    if (stamp_of(path, stamp, stat_error)) {
        remember(path.string(), stamp, std::move(lines));
    } else {
        drop_cached(path.string());
    }
    return true;
}

std::filesystem::path resolve(LPCSTR file) {
    const std::string_view name(file);
    // A bare name such as "tune.ini" is looked up in the system folder, not in the working
    // directory. file must not be null; the callers test it first.
    if (name.find_first_of("\\/") == std::string_view::npos) {
        return fs::system_dir() / fs::from_system_path(name);
    }
    return fs::from_system_path(name);
}

// ---- copying results into the caller's buffer ----------------------------

DWORD copy_text(std::string_view text, LPSTR out, DWORD size) {
    // size counts the final zero: a text of 4 bytes fits a buffer of 5 and returns 4. size must be
    // at least 1.
    if (text.size() < size) {
        std::memcpy(out, text.data(), text.size());
        out[text.size()] = '\0';
        return static_cast<DWORD>(text.size());
    }
    const std::size_t n = mbcs::cut_length(text, size - 1);
    std::memcpy(out, text.data(), n);
    // Zeroing from n to the end closes the text even when cut_length gives fewer than size - 1
    // bytes. The result is size - 1 all the same, which is how the caller learns of the cut.
    std::memset(out + n, 0, size - n);
    return size - 1;
}

// Writes each item with a zero after it, then one more zero to end the list. The items "a" and
// "bc" in a buffer of 10 give a, 0, b, c, 0, 0 and the result 5, which leaves out the final zero.
DWORD copy_list(const std::vector<std::string>& items, LPSTR out, DWORD size) {
    // There is no room for the two closing zeros, and the size - 2 returned for a cut list would
    // wrap around.
    if (size == 1) {
        out[0] = '\0';
        return 0;
    }
    std::size_t position = 0;
    std::size_t room = size - 1;  // one byte is kept for the list's final zero
    for (const auto& item : items) {
        if (item.size() + 1 > room) {
            // Earlier items may have filled the buffer exactly; room - 1 would then wrap to a huge
            // length.
            if (room > 0) {
                const std::size_t n = mbcs::cut_length(item, room - 1);
                std::memcpy(out + position, item.data(), n);
                position += n;
            }
            std::memset(out + position, 0, size - position);
            // With size 5, "a" takes 2 of the 4 usable bytes and "bc" needs 3, so only "b" is
            // copied and the result is 3.
            return size - 2;
        }
        std::memcpy(out + position, item.data(), item.size());
        position += item.size();
        out[position++] = '\0';
        room -= item.size() + 1;
    }
    out[position] = '\0';
    // An empty list is two zeros; the buffer holds at least two bytes here.
    if (position == 0) out[1] = '\0';
    return static_cast<DWORD>(position);
}

void add_distinct(std::vector<std::string>& names, const std::string& name) {
    // An empty item would look like the end of the list to the caller.
    if (name.empty()) return;
    for (const auto& n : names) {
        // The first spelling is kept: "Main" followed by "MAIN" is listed once, as "Main".
        if (same_name(n, name)) return;
    }
    names.push_back(name);
}

std::vector<std::string> section_names(const Lines* lines) {
    std::vector<std::string> names;
    // The caller passes null when the file could not be loaded, which reads as a file without
    // sections.
    if (lines == nullptr) return names;
    for (const auto& line : *lines) {
        if (line.kind == Kind::section) add_distinct(names, line.name);
    }
    return names;
}

std::vector<std::string> key_names(const Lines* lines, std::string_view section) {
    std::vector<std::string> names;
    Range range;
    if (lines == nullptr || !find_section(*lines, section, range)) return names;
    for (std::size_t i = range.begin; i < range.end; ++i) {
        if ((*lines)[i].kind == Kind::key) add_distinct(names, (*lines)[i].name);
    }
    return names;
}

std::string_view unquoted(std::string_view value) {
    // Takes off one pair of equal quotes. A text with two different quotes stays as it is, and so
    // does a single quote character, which the size test keeps from being matched with itself.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

// ---- edits ---------------------------------------------------------------

bool delete_section(Lines& lines, std::string_view section) {
    Range range;
    if (!find_section(lines, section, range)) return false;
    // Takes the header and everything up to the next header, comments and blank lines included.
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(range.header),
                lines.begin() + static_cast<std::ptrdiff_t>(range.end));
    return true;
}

bool delete_key(Lines& lines, std::string_view section, std::string_view key) {
    Range range;
    if (!find_section(lines, section, range)) return false;
    for (std::size_t i = range.begin; i < range.end; ++i) {
        if (lines[i].kind == Kind::key && same_name(lines[i].name, key)) {
            // Only the first match goes, so a duplicate further down becomes the one that is read.
            // The erase shifts the later lines, and the loop ends with it.
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    }
    return false;
}

void append_section(Lines& lines, std::string_view section) {
    if (!lines.empty()) end_line(lines, lines.size() - 1);
    lines.push_back(make_line("[" + std::string(section) + "]"));
}

// Returns false when the key already has this value, so that modify leaves the file alone.
bool set_key(Lines& lines, std::string_view section, std::string_view key, std::string_view value) {
    Range range;
    if (!find_section(lines, section, range)) {
        append_section(lines, section);
        lines.push_back(key_line(key, value));
        return true;
    }
    for (std::size_t i = range.begin; i < range.end; ++i) {
        Line& line = lines[i];
        if (line.kind != Kind::key || !same_name(line.name, key)) continue;
        // A line "key" without '=' is rewritten even for an empty value, as it reads differently
        // from "key=".
        if (line.has_value && line.value == value) return false;
        std::string end;
        if (line.raw.size() >= 2 && line.raw.compare(line.raw.size() - 2, 2, "\r\n") == 0) {
            end = "\r\n";
        } else if (!line.raw.empty() && line.raw.back() == '\n') {
            end = "\n";
        }
        // Keeps the file's spelling of the key and the line end but not the spacing: "Key = 1" set
        // to 2 becomes "Key=2".
        line = classify(line.name + "=" + std::string(value) + end);
        return true;
    }
    const std::size_t at = end_of_content(lines, range);
    // at is never below range.begin, so at - 1 is at worst the section's header.
    end_line(lines, at - 1);
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), key_line(key, value));
    return true;
}

// Swaps the section's content, comments included, for keys. With no keys the header remains alone,
// unlike delete_section, which removes it too.
void replace_section(Lines& lines, std::string_view section, const Lines& keys) {
    Range range;
    if (!find_section(lines, section, range)) {
        append_section(lines, section);
        lines.insert(lines.end(), keys.begin(), keys.end());
        return;
    }
    // Blank lines that close the section stay where they are.
    const std::size_t end = end_of_content(lines, range);
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(range.begin),
                lines.begin() + static_cast<std::ptrdiff_t>(end));
    // The header may now be the last line, without a line end. The erase was behind it, so its
    // index still holds.
    end_line(lines, range.header);
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(range.begin), keys.begin(),
                 keys.end());
}

enum class Edit { unchanged, changed, refused };

// Loads the file, lets edit change its lines and writes it back when changed.
template <typename EditLines>
BOOL modify(LPCSTR file, EditLines edit) {
    const auto path = resolve(file);
    // Held until the save is done, so the lines edited are the latest this process has.
    std::lock_guard<std::mutex> lock(g_lock);
    const Lines* current = nullptr;
    const Load state = load(path, current);
    if (state == Load::failed) return FALSE;
    // The edit works on a copy, as the cached lines must keep matching the disk if the save fails.
    // A missing file starts with no lines and is created by the save.
    Lines lines = state == Load::ok ? *current : Lines{};
    switch (edit(lines)) {
        case Edit::unchanged: return TRUE;
        case Edit::refused: return FALSE;
        case Edit::changed: break;
    }
    return save(path, std::move(lines)) ? TRUE : FALSE;
}

}  // namespace
}  // namespace platform::profile

using namespace platform::profile;

// Has three forms: a null section lists the section names, a null key lists the section's keys,
// and otherwise one value is read. The result counts the bytes written without the final zero.
DWORD GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR default_value, LPSTR out,
                              DWORD size, LPCSTR file) {
    if (out == nullptr || size == 0) return 0;
    const std::string fallback(trim_right(default_value != nullptr ? default_value : ""));
    if (file == nullptr) return copy_text(fallback, out, size);
    const auto path = resolve(file);
    std::lock_guard<std::mutex> lock(g_lock);
    const Lines* lines = nullptr;
    // A missing file and an unreadable one are treated alike: lists of sections are empty and
    // values fall back to the default.
    if (load(path, lines) != Load::ok) lines = nullptr;
    if (section == nullptr) return copy_list(section_names(lines), out, size);
    const std::string_view wanted_section = trim(section);
    if (key == nullptr) {
        const auto keys = key_names(lines, wanted_section);
        return keys.empty() ? copy_text(fallback, out, size) : copy_list(keys, out, size);
    }
    Range range;
    const std::string_view wanted_key = trim(key);
    if (lines != nullptr && !wanted_key.empty() && find_section(*lines, wanted_section, range)) {
        const Line* line = find_key(*lines, range, wanted_key);
        // The value is a view into the cached line, so it is copied out while the lock is still
        // held.
        if (line != nullptr && line->has_value) return copy_text(unquoted(line->value), out, size);
    }
    return copy_text(fallback, out, size);
}

// Reads a leading decimal number and stops at the first other character, so "12ab" gives 12 and a
// text without digits 0. An absent or empty value gives the default.
UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, INT default_value, LPCSTR file) {
    char buffer[32];
    if (GetPrivateProfileString(section, key, "", buffer, sizeof buffer, file) == 0) {
        return static_cast<UINT>(default_value);
    }
    const char* p = buffer;
    while (is_blank(*p)) ++p;
    bool negative = false;
    // Steps over either sign, but only '-' sets negative.
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    UINT value = 0;
    while (*p >= '0' && *p <= '9') value = value * 10u + static_cast<UINT>(*p++ - '0');
    // Unsigned arithmetic wraps: "-5" gives 4294967291, which is -5 again when converted to INT.
    return negative ? 0u - value : value;
}

// Lists the section's key lines as a zero-separated list. Unlike the key listing it keeps
// duplicates, and unlike a single read it leaves quotes around values.
DWORD GetPrivateProfileSection(LPCSTR section, LPSTR out, DWORD size, LPCSTR file) {
    if (out == nullptr || size == 0) return 0;
    std::vector<std::string> items;
    if (section != nullptr && file != nullptr) {
        const auto path = resolve(file);
        std::lock_guard<std::mutex> lock(g_lock);
        const Lines* lines = nullptr;
        Range range;
        if (load(path, lines) == Load::ok && find_section(*lines, trim(section), range)) {
            for (std::size_t i = range.begin; i < range.end; ++i) {
                const Line& line = (*lines)[i];
                if (line.kind != Kind::key) continue;
                // Built from the trimmed parts, so " a = 1" is given as "a=1". The items are
                // copies and outlive the lock.
                items.push_back(line.has_value ? line.name + "=" + line.value : line.name);
            }
        }
    }
    return copy_list(items, out, size);
}

DWORD GetPrivateProfileSectionNames(LPSTR out, DWORD size, LPCSTR file) {
    if (out == nullptr || size == 0) return 0;
    // The call below would answer a null file with an empty text, closed by one zero, where a list
    // needs two.
    if (file == nullptr) return copy_list({}, out, size);
    return GetPrivateProfileString(nullptr, nullptr, nullptr, out, size, file);
}

BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
    if (file == nullptr) return FALSE;
    if (section == nullptr) {
        // With only the file given, its cached copy is dropped and the next load parses it again.
        // The result is FALSE here too.
        if (key == nullptr && value == nullptr) {
            const auto path = resolve(file);
            std::lock_guard<std::mutex> lock(g_lock);
            drop_cached(path.string());
        }
        return FALSE;
    }
    const std::string_view name = trim(section);
    if (bad_section_name(name)) return FALSE;
    if (key == nullptr) {
        return modify(file, [&](Lines& lines) {
            // Deleting a section that does not exist succeeds without a write.
            return delete_section(lines, name) ? Edit::changed : Edit::unchanged;
        });
    }
    const std::string_view key_name = trim(key);
    // A line break would split the key over two lines of the file.
    if (has_line_break(key_name)) return FALSE;
    if (value == nullptr) {
        return modify(file, [&](Lines& lines) {
            return delete_key(lines, name, key_name) ? Edit::changed : Edit::unchanged;
        });
    }
    // Blanks are trimmed first, and they include line breaks: "\nab\ncd" is stored as "ab".
    const std::string_view text = first_line(trim_left(value));
    return modify(file, [&](Lines& lines) {
        return set_key(lines, name, key_name, text) ? Edit::changed : Edit::unchanged;
    });
}

BOOL WritePrivateProfileSection(LPCSTR section, LPCSTR data, LPCSTR file) {
    if (section == nullptr || file == nullptr) return FALSE;
    const std::string_view name = trim(section);
    if (bad_section_name(name)) return FALSE;
    if (data == nullptr) {
        return modify(file, [&](Lines& lines) {
            return delete_section(lines, name) ? Edit::changed : Edit::unchanged;
        });
    }
    // The new lines are made before modify takes the lock, so the file is loaded only once they
    // are ready.
    Lines keys;
    // data is a run of zero-terminated items closed by an empty one; strlen + 1 steps over an item
    // and its zero.
    for (const char* item = data; *item != '\0'; item += std::strlen(item) + 1) {
        const std::string_view text(item);
        const std::size_t equals = text.find('=');
        // Items without '=' are left out, so each line written has a value.
        if (equals == std::string_view::npos) continue;
        const std::string_view key = trim(text.substr(0, equals));
        if (has_line_break(key)) continue;
        keys.push_back(key_line(key, first_line(trim_left(text.substr(equals + 1)))));
    }
    return modify(file, [&](Lines& lines) {
        replace_section(lines, name, keys);
        // Reported as changed without a comparison, so the file is saved even when the keys are
        // the same.
        return Edit::changed;
    });
}
