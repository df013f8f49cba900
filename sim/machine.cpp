// sim/machine.cpp
#include "sim/machine.h"

#include <cerrno>
#include <cstdlib>
#include <unistd.h>

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/profile.h"

namespace sim {

// The shipped machine file, compiled in (generated from ncsim.ini).
extern const char* const kDefaultMachineText;

namespace {

// The NC bounds the layout: part systems, axes per system, PLC axes, spindles.
constexpr int kMaxSystems = 7, kMaxAxes = 8, kMaxPlc = 7, kMaxSpindles = 7;

// Lookups go through GetPrivateProfileString by file name each time, so an instance keeps only the
// converted path and holds no open file or parsed copy.
class Reader {
public:
    explicit Reader(const std::filesystem::path& file) : m_file(platform::fs::to_system_path(file)) {}
    // The value passes through a fixed 512-byte buffer, so at most 511 characters of it arrive.
    std::string text(const std::string& section, const std::string& key, const std::string& def = "") const {
        char buffer[512] = {};
        GetPrivateProfileString(section.c_str(), key.c_str(), def.c_str(), buffer, sizeof buffer, m_file.c_str());
        return buffer;
    }
    // The default "\x01" comes back when the lookup finds no key, so a key that is present but
    // empty still counts as there. An empty default could not tell the two apart.
    bool has(const std::string& section, const std::string& key) const {
        return text(section, key, "\x01") != "\x01";
    }
    // A null key name asks for all key names of the section, returned as strings ended by NUL, one
    // after the other. With "SV1" and "SV20" the index goes 0, 4, 9, stepping over each name and
    // its terminator.
    std::vector<std::string> keys(const std::string& section) const {
        std::vector<char> buffer(65536);
        const DWORD n = GetPrivateProfileString(section.c_str(), nullptr, "", buffer.data(),
                                                static_cast<DWORD>(buffer.size()), m_file.c_str());
        std::vector<std::string> out;
        for (DWORD i = 0; i < n;) {
            std::string key(buffer.data() + i);
            // An empty name is the end mark of the list, not a key.
            if (key.empty()) break;
            i += static_cast<DWORD>(key.size()) + 1;
            out.push_back(std::move(key));
        }
        return out;
    }

private:
    std::string m_file;
};

// The number must use up the whole text: "1.5" passes, "1.5mm" does not. `value` may already be
// overwritten when false comes back, so callers give up on the load at that point.
bool to_double(const std::string& text, double& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end && *end == '\0';
}

// Couples the settings with the caller's error string. The bool methods return false only after
// fail() has set the reason, so a caller can chain them and leave at the first false.
struct Context {
    const Reader& reader;
    std::string& error;
    // Returns false in every case, so a caller can report and leave in one statement. The text
    // reads like "[Machine] Port: out of range".
    bool fail(const std::string& section, const std::string& key, const std::string& why) {
        error = "[" + section + "] " + key + ": " + why;
        return false;
    }
    // Both bounds are inclusive. `value` is written only after the parse and range checks, so a
    // refused entry leaves the default in place.
    bool integer(const std::string& section, const std::string& key, long long& value, long long lo, long long hi) {
        const std::string t = reader.text(section, key);
        if (t.empty()) return true;  // keeps the default
        long long v = 0;
        if (!parse_integer(t, v)) return fail(section, key, "not a number");
        if (v < lo || v > hi) return fail(section, key, "out of range");
        value = v;
        return true;
    }
    // The current value goes in first, so an absent key writes the same value back. The bounds
    // must fit T, because the cast at the end does not check.
    template <typename T>
    bool integer_as(const std::string& section, const std::string& key, T& value, long long lo, long long hi) {
        long long v = static_cast<long long>(value);
        if (!integer(section, key, v, lo, hi)) return false;
        value = static_cast<T>(v);
        return true;
    }
    // Only the syntax is checked here; sign and range are up to the caller.
    bool number(const std::string& section, const std::string& key, double& value) {
        const std::string t = reader.text(section, key);
        if (t.empty()) return true;
        if (!to_double(t, value)) return fail(section, key, "not a number");
        return true;
    }
    // Asks has() first so that a key set to nothing clears the default text, whereas the numeric
    // readers treat an empty value as absent.
    void textv(const std::string& section, const std::string& key, std::string& value) {
        if (reader.has(section, key)) value = reader.text(section, key);
    }
    // Looks up just the listed names. A name the section does not set stays out of the map, so the
    // map tells which parameters were given.
    bool params(const std::string& section, const std::vector<std::string>& names,
                std::map<std::string, ParamSpec>& out) {
        for (const std::string& name : names) {
            if (!reader.has(section, name)) continue;
            ParamSpec p;
            if (!parse_param(reader.text(section, name), p)) return fail(section, name, "malformed parameter");
            out[name] = p;
        }
        return true;
    }
};

// The table ties each key to its member and its sign rule. The rule is checked even if the key is
// absent, so the defaults in PlantSpec must satisfy it as well.
bool read_plant(Context& c, const std::string& section, PlantSpec& p) {
    struct Field { const char* key; double* value; bool positive; };
    const Field fields[] = {
        {"MotorInertia", &p.motor_inertia, true},   {"LoadInertia", &p.load_inertia, true},
        {"ResonanceHz", &p.resonance_hz, false},    {"SpringDamping", &p.spring_damping, false},
        {"RatedCurrent", &p.rated_current, true},   {"TorqueConstant", &p.torque_constant, true},
        {"MaxCurrent", &p.max_current, true},       {"CurrentLoopHz", &p.current_loop_hz, true},
        {"Coulomb", &p.coulomb, false},             {"Viscous", &p.viscous, false},
        {"FrictionDistance", &p.friction_distance, true}, {"Backlash", &p.backlash, false},
        {"Gravity", &p.gravity, false},             {"Noise", &p.noise, false},
    };
    for (const Field& f : fields) {
        if (!c.number(section, f.key, *f.value)) return false;
        // Fields marked positive refuse zero. Written as !(x > 0), the test also refuses a NaN,
        // which strtod accepts as "nan".
        if (f.positive ? !(*f.value > 0) : *f.value < 0) {
            // Gravity is the one field that may have either sign.
            if (std::string(f.key) != "Gravity") return c.fail(section, f.key, "out of range");
        }
    }
    if (p.resonance_hz >= 2250) return c.fail(section, "ResonanceHz", "out of range");
    // Goes through a long long because the upper bound, 4294967295, does not fit a 32-bit int.
    long long seed = p.seed;
    if (!c.integer(section, "Seed", seed, 0, 0xFFFFFFFFLL)) return false;
    p.seed = static_cast<unsigned>(seed);
    return true;
}

// Serves part-system axes, PLC axes and spindles alike. What the caller has set beforehand, such
// as the default name, stays unless the section has the key.
bool read_axis(Context& c, const std::string& section, AxisSpec& axis) {
    c.textv(section, "Name", axis.name);
    c.textv(section, "AmpType", axis.amp_type);
    c.textv(section, "Encoder", axis.encoder);
    c.textv(section, "Motor", axis.motor);
    c.textv(section, "SvVersion", axis.sv_version);
    c.textv(section, "SpVersion", axis.sp_version);
    c.textv(section, "SpUnit", axis.sp_unit);
    if (!c.integer_as(section, "DriveKind", axis.drive_kind, 0, 2)) return false;
    // The range check before lets 0 to 2 through, so the value in the middle is refused
    // separately.
    if (axis.drive_kind == 1) return c.fail(section, "DriveKind", "must be 0 or 2");
    if (!c.integer_as(section, "DriveFactor", axis.drive_factor, 0, 65535)) return false;
    if (!c.integer_as(section, "AfltFreq", axis.aflt_freq, 0, 100000)) return false;
    if (!c.number(section, "SoftMinus", axis.soft_minus) || !c.number(section, "SoftPlus", axis.soft_plus)) return false;
    // Compared after both are read, so a file that sets just one limit is checked against the
    // default of the other.
    if (axis.soft_minus > axis.soft_plus) return c.fail(section, "SoftMinus", "above SoftPlus");
    if (!read_plant(c, section, axis.plant)) return false;
    if (!c.params(section, axis_parameter_names(), axis.params)) return false;
    // Servo parameters have no name list, so they are found by going through the keys the section
    // really has.
    for (const std::string& key : c.reader.keys(section)) {
        if (key.size() < 3 || (key[0] != 'S' && key[0] != 's') || (key[1] != 'V' && key[1] != 'v')) continue;
        long long number = 0, value = 0;
        // Keys like "SvVersion" pass the prefix test too and drop out here, because "Version" is
        // no number. Such keys are skipped without an error.
        if (!parse_integer(key.substr(2), number) || number < 1 || number > 4096) continue;
        // The range takes a 16-bit word written signed or unsigned. It is stored as given, so -1
        // and 65535 stay different values.
        if (!c.integer(section, key, value, -32768, 65535)) return false;
        // The map is keyed by number, so "SV013" and "sv13" mean the same entry, 13, and the one
        // listed later wins.
        axis.servo[static_cast<int>(number)] = static_cast<int>(value);
    }
    return true;
}

}  // namespace

// Base 10 is fixed: "010" is 10, and "0x10" fails at the x. errno is cleared first because strtoll
// sets it on overflow but does not reset it on success.
bool parse_integer(const std::string& text, long long& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtoll(text.c_str(), &end, 10);
    return errno == 0 && end && *end == '\0';
}

// Built on the first call and kept, so the reference stays valid. load_machine() looks up just
// these names in a system's section, so a new parameter must be added here to be read.
const std::vector<std::string>& system_parameter_names() {
    static const std::vector<std::string> names{"SYS_ON", "base_I", "base_J", "base_K", "I_inch",
                                                "G1bF",   "G1btL",  "SfiltG1", "SfiltG0", "cmdtyp",
                                                "AbsInc", "I_unit", "KVT",    "AUX08",  "I_G20"};
    return names;
}

// read_axis() applies this list to PLC axes and spindles too.
const std::vector<std::string>& axis_parameter_names() {
    static const std::vector<std::string> names{
        "incax", "rot",      "exclude",   "unit",  "rapid",  "clamp", "G0tL", "G0t1", "G1tL",
        "G1t1",  "fwd_g",    "comp1",     "comp2", "ffgaing0", "vkxff_off", "smgst", "tandem",
        "dia",   "ccw"};
    return names;
}

// "100,0,500" gives value "100", lower 0 and upper 500. Without a comma the whole text is the
// value and there are no limits; with just one comma it is refused.
bool parse_param(const std::string& text, ParamSpec& param) {
    param = ParamSpec{};
    const auto comma = text.find(',');
    param.value = text.substr(0, comma);
    if (comma == std::string::npos) return true;
    const auto second = text.find(',', comma + 1);
    if (second == std::string::npos) return false;
    if (!parse_integer(text.substr(comma + 1, second - comma - 1), param.lower)) return false;
    if (!parse_integer(text.substr(second + 1), param.upper)) return false;
    param.limited = true;
    // Equal limits are accepted. The value itself is not compared with them here.
    return param.lower <= param.upper;
}

// Starts from the defaults and overwrites them key by key, so after false `spec` is partly filled
// and should not be used. `error` then names the first entry refused; on success it is not
// touched.
bool load_machine(const std::filesystem::path& file, MachineSpec& spec, std::string& error) {
    const Reader reader(file);
    Context c{reader, error};
    spec = MachineSpec{};
    const std::string m = "Machine";
    const std::string controller = reader.text(m, "Controller", "R5QT");
    if (controller == "R5QT") {
        spec.controller_type = 0;
    } else if (controller == "R31") {
        spec.controller_type = 1;
    } else {
        return c.fail(m, "Controller", "must be R5QT or R31");
    }
    c.textv(m, "Model", spec.model);
    c.textv(m, "TypeEx", spec.type_ex);
    c.textv(m, "SerialNo", spec.serial_no);
    c.textv(m, "ModelVariant", spec.model_variant);
    c.textv(m, "Socket", spec.socket_path);
    long long systems = 1, plc = 0, spindles = 1, auto_op = 1;
    // The chain stops at the first failure, so a later check cannot replace its message.
    if (!c.integer_as(m, "BasePeriod", spec.base_period_code, 6, 8) ||
        !c.integer_as(m, "FunctionSupport", spec.function_support, 0, 0xFFFF) ||
        !c.integer(m, "Systems", systems, 1, kMaxSystems) || !c.integer(m, "PlcAxes", plc, 0, kMaxPlc) ||
        !c.integer(m, "Spindles", spindles, 0, kMaxSpindles) ||
        !c.integer_as(m, "ProgramCount", spec.program_count, 0, 100000) ||
        !c.integer_as(m, "ProgramBytes", spec.program_bytes, 0, 1LL << 32) ||
        !c.integer(m, "AutoOperator", auto_op, 0, 1) ||
        !c.integer_as(m, "AutoStartDelay", spec.auto_start_delay_ms, 0, 600000) ||
        !c.integer_as(m, "ResetHold", spec.reset_hold_ms, 0, 60000) ||
        !c.integer_as(m, "Port", spec.port, 1, 65533) || !c.number(m, "TimeScale", spec.time_scale)) {
        return false;
    }
    if (spec.time_scale < 0) return c.fail(m, "TimeScale", "negative");
    spec.auto_operator = auto_op != 0;

    spec.systems.resize(static_cast<std::size_t>(systems));
    // Sections count from 1 and nest by name: the first axis of the second system is read from
    // [System2.Axis1].
    for (std::size_t i = 0; i < spec.systems.size(); ++i) {
        const std::string s = "System" + std::to_string(i + 1);
        long long axes = 0;
        if (!c.integer(s, "Axes", axes, 0, kMaxAxes)) return false;
        SystemSpec& sys = spec.systems[i];
        if (!c.params(s, system_parameter_names(), sys.params)) return false;
        sys.axes.resize(static_cast<std::size_t>(axes));
        for (std::size_t j = 0; j < sys.axes.size(); ++j) {
            // The default letter follows the position, so the third axis is Z. It is set before
            // read_axis() so that a Name key can replace it, and kMaxAxes of 8 keeps the index
            // within the nine letters.
            sys.axes[j].name = std::string(1, "XYZABCUVW"[j]);
            if (!read_axis(c, s + ".Axis" + std::to_string(j + 1), sys.axes[j])) return false;
        }
    }
    spec.plc_axes.resize(static_cast<std::size_t>(plc));
    for (std::size_t k = 0; k < spec.plc_axes.size(); ++k) {
        spec.plc_axes[k].name = "P";
        if (!read_axis(c, "Plc" + std::to_string(k + 1), spec.plc_axes[k])) return false;
    }
    spec.spindles.resize(static_cast<std::size_t>(spindles));
    for (std::size_t k = 0; k < spec.spindles.size(); ++k) {
        spec.spindles[k].name = "S";
        if (!read_axis(c, "Spindle" + std::to_string(k + 1), spec.spindles[k])) return false;
    }
    return true;
}

const std::string& default_machine_text() {
    static const std::string text(kDefaultMachineText);
    return text;
}

// The work is done once, on the first call; later calls return a copy of the stored result.
MachineSpec default_machine() {
    static const MachineSpec spec = [] {
        // The settings reader works on files: read the compiled-in text through one.
        MachineSpec s;
        platform::fs::TempFile tmp;
        std::error_code ec;
        // Without a temporary file the result is the plain member defaults of MachineSpec.
        if (!platform::fs::create_private_temp(platform::fs::temp_dir(), "ncsim-machine-", tmp, ec)) return s;
        const std::string& text = default_machine_text();
        // A short write counts as a failure, because a text cut off midway could still parse and
        // give a different machine.
        bool written = ::write(tmp.fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::close(tmp.fd);
        std::string error;
        if (written) load_machine(tmp.path, s, error);
        // Removed whether or not the write succeeded. Passing `ec` keeps a failed removal from
        // throwing.
        std::filesystem::remove(tmp.path, ec);
        return s;
    }();
    return spec;
}

}  // namespace sim
