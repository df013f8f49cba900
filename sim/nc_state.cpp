// sim/nc_state.cpp
// The parameters the simulated NC keeps between runs, in a settings file.
#include <cctype>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "sim/nc_impl.h"

namespace sim {

namespace {

// The machine compensation's words and block words, by their minor class:
// kept as "<key letter><minor>=<value>" in one section. A word never written
// reads 0, so only the words that hold something are kept.
constexpr const char* kCompensationSection = "Compensation";
// Both keys must be upper case, since numbered_key raises the key's letters before comparing them
// with these.
constexpr const char* kWordKey = "W";
constexpr const char* kBlockKey = "B";

void write_compensation(std::ostream& out, const char* key, const std::map<int, long long>& words) {
    for (const auto& [minor, v] : words)
        if (v != 0) out << key << minor << "=" << v << "\r\n";
}

// The keys of a section of the settings file at path.
std::vector<std::string> section_keys(const std::string& section, const std::string& path) {
    std::vector<char> keys(65536);
    // A null key name asks for all key names of the section, each ended by a null character, with
    // one more null after the last.
    const DWORD len = GetPrivateProfileString(section.c_str(), nullptr, "", keys.data(),
                                              static_cast<DWORD>(keys.size()), path.c_str());
    std::vector<std::string> out;
    for (DWORD i = 0; i < len;) {
        std::string key(keys.data() + i);
        if (key.empty()) break;
        // Steps over the name and its null: after "SV3" at 0 the next key starts at 4.
        i += static_cast<DWORD>(key.size()) + 1;
        out.push_back(std::move(key));
    }
    return out;
}

// A key of the form <letter><number> (the letter in either case): the number.
bool numbered_key(const std::string& key, const char* letters, long long& number) {
    const std::size_t n = std::char_traits<char>::length(letters);
    // At least one character must follow the letters, so a bare "SV" is no numbered key.
    if (key.size() <= n) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::toupper(static_cast<unsigned char>(key[i])) != letters[i]) return false;
    return parse_integer(key.substr(n), number);
}

}  // namespace

// The copies are stored in the order of systems and axes, because restore_kept matches them by
// index alone.
void Nc::Impl::remember_kept() {
    kept.system_params.clear();
    for (const System& s : systems) kept.system_params.push_back(s.params);
    kept.axis_params.clear();
    kept.servo.clear();
    for (const Axis& a : axes) {
        kept.axis_params.push_back(a.params);
        kept.servo.push_back(a.servo);
    }
    kept.comp6 = comp6;
    kept.comp41 = comp41;
}

void Nc::Impl::restore_kept() {
    // The second bound leaves a part system without a kept copy as it is, which is the case before
    // the first remember_kept.
    for (std::size_t i = 0; i < systems.size() && i < kept.system_params.size(); ++i)
        systems[i].params = kept.system_params[i];
    for (std::size_t g = 0; g < axes.size() && g < kept.axis_params.size(); ++g) {
        axes[g].params = kept.axis_params[g];
        axes[g].servo = kept.servo[g];
    }
    comp6 = kept.comp6;
    comp41 = kept.comp41;
    // The values are again those last kept, so no change is left to report.
    changed = false;
    // The amplifiers may already have taken the refused values, so each axis must take its
    // parameters again at the next period.
    mark_dirty();
}

bool Nc::save_state(const std::filesystem::path& file) const {
    std::error_code error;
    // Takes no lock here: the overload locks m_mutex, which is not recursive.
    return save_state(file, error);
}

bool Nc::save_state(const std::filesystem::path& file, std::error_code& error) const {
    // Held until the file is written, so the parameters cannot change between one section and the
    // next; other calls needing this lock wait for the disk.
    std::lock_guard lock(m_mutex);
    std::ostringstream out;
    out << "; Parameters of the simulated NC, as it keeps them between runs.\r\n";
    for (std::size_t i = 0; i < m->systems.size(); ++i) {
        // Sections count from 1 while the indices count from 0; load_state builds the same names,
        // so both must change together.
        out << "[System" << i + 1 << "]\r\n";
        for (const auto& [name, p] : m->systems[i].params) out << name << "=" << p.value << "\r\n";
    }
    for (std::size_t g = 0; g < m->axes.size(); ++g) {
        out << "[Axis" << g + 1 << "]\r\n";
        for (const auto& [name, p] : m->axes[g].params) out << name << "=" << p.value << "\r\n";
        for (const auto& [number, v] : m->axes[g].servo) out << "SV" << number << "=" << v << "\r\n";
    }
    out << "[" << kCompensationSection << "]\r\n";
    write_compensation(out, kWordKey, m->comp6);
    write_compensation(out, kBlockKey, m->comp41);
    // A bare file name has no parent folder to create.
    if (!file.parent_path().empty()) {
        std::filesystem::create_directories(file.parent_path(), error);
        if (error) return false;
    }
    // The NC's own file: its user's alone, and never written through a link.
    return platform::fs::write_private_file_atomic(file, out.str(), error);
}

bool Nc::load_state(const std::filesystem::path& file) {
    std::lock_guard lock(m_mutex);
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return false;
    const std::string path = platform::fs::to_system_path(file);
    auto value = [&](const std::string& section, const std::string& key, std::string& out) {
        char buffer[256] = {};
        // The default "\x01" tells a missing key from one that is present with an empty value. The
        // buffer holds 255 characters and the final null; a longer value is cut.
        GetPrivateProfileString(section.c_str(), key.c_str(), "\x01", buffer, sizeof buffer, path.c_str());
        out = buffer;
        return out != "\x01";
    };
    auto apply = [&](const std::string& section, std::map<std::string, ParamSpec>& params,
                     const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            std::string v;
            // A parameter the file lacks keeps its present value.
            if (!value(section, name, v)) continue;
            // A parameter the machine does not have yet starts from its default, which brings its
            // limits for the check below.
            ParamSpec p = params.count(name) ? params[name] : default_param(name);
            long long n = 0;
            // A number outside the limits is skipped and the present value stays. Text that is no
            // integer has no range to check and is taken as it stands.
            if (p.limited && parse_integer(v, n) && (n < p.lower || n > p.upper)) continue;
            p.value = v;
            params[name] = p;
        }
    };
    for (std::size_t i = 0; i < m->systems.size(); ++i) {
        // Only names from this list are looked up, so other keys in the section have no effect.
        apply("System" + std::to_string(i + 1), m->systems[i].params, system_parameter_names());
    }
    for (std::size_t g = 0; g < m->axes.size(); ++g) {
        const std::string section = "Axis" + std::to_string(g + 1);
        apply(section, m->axes[g].params, axis_parameter_names());
        // Servo parameters have numbers instead of a fixed list of names, so they are found by
        // going through the section's keys.
        for (const std::string& key : section_keys(section, path)) {
            long long number = 0, v = 0;
            std::string text;
            // The value must fit 16 bits before the cast: 65536 would otherwise become 0.
            if (numbered_key(key, "SV", number) && number >= 1 && value(section, key, text) && parse_integer(text, v) &&
                v >= 0 && v <= 65535) {
                m->axes[g].servo[static_cast<int>(number)] = static_cast<std::uint16_t>(v);
            }
        }
    }
    for (const std::string& key : section_keys(kCompensationSection, path)) {
        long long minor = 0, v = 0;
        std::string text;
        if (!value(kCompensationSection, key, text) || !parse_integer(text, v)) continue;
        // "W12=5" sets comp6[12] to 5 and "B3=7" sets comp41[3] to 7; keys of another form are
        // passed over.
        if (numbered_key(key, kWordKey, minor))
            m->comp6[static_cast<int>(minor)] = v;
        else if (numbered_key(key, kBlockKey, minor))
            m->comp41[static_cast<int>(minor)] = v;
    }
    m->mark_dirty();
    // Must come after everything is loaded: a later write that cannot be kept is taken back to
    // these values, not to those from before the load.
    m->remember_kept();
    return true;
}

}  // namespace sim
