// sim/nc.cpp
#include "sim/nc.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "sim/codes.h"
#include "sim/gcode.h"
#include "sim/motion.h"
#include "sim/msequence.h"
#include "sim/sampled_file.h"
#include "sim/sampler.h"
#include "sim/program_run.h"

namespace sim {
namespace {

constexpr const char* kConditionTexts[] = {"RST", "EMG", "RDY", "AUT", "SYN", "CRS", "BST", "HLD"};
constexpr const char* kModeTexts[] = {"MEM", "232", "LNK", "MDI", "PC ", "MNL", "JOG", "RPD",
                                      "J+H", "R+H", "HDL", "STP", "ZRN", "DRT", "INI"};
constexpr const char* kMdiProgram = "M01:\\PRG\\MDI\\MDI.PRG";
constexpr int kUnknownMinorKey = 1000000;  // registers without an item number are kept by minor class
constexpr int kRecordedValuesMinor = 31161;  // with the sampling registers' major class

bool parse_integer(const std::string& text, long long& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtoll(text.c_str(), &end, 10);
    return errno == 0 && end && *end == '\0';
}

Datum datum_of(const std::string& value) {
    long long n = 0;
    if (parse_integer(value, n)) return Datum::of(n);
    return Datum::of(value);
}

std::string text_of(const Datum& d) { return d.is_text ? d.text : std::to_string(d.number); }

long long width(long long v, int type) {
    switch (type) {
    case 1: return static_cast<std::int8_t>(v);
    case 2: return static_cast<std::int16_t>(v);
    default: return static_cast<std::int32_t>(v);
    }
}

// The value in the form the caller asked for.
std::int32_t answer(const Datum& v, int type, Datum& out) {
    switch (type) {
    case 0:
        out = v;
        return kOk;
    case 1: case 2: case 3: case 5: {
        long long n = v.number;
        if (v.is_text && !parse_integer(v.text, n)) {
            // A one-byte item holding a letter answers with that letter's code.
            if (type != 1 || v.text.empty()) return kBadType;
            n = static_cast<unsigned char>(v.text[0]);
        }
        out = Datum::of(width(n, type));
        return kOk;
    }
    case 16: case 17:
        out = Datum::of(text_of(v));
        return kOk;
    case 18: {
        if (v.is_text) {
            out = v;
            return kOk;
        }
        char buffer[24];
        std::snprintf(buffer, sizeof buffer, "%lX", static_cast<unsigned long>(static_cast<std::uint32_t>(v.number)));
        out = Datum::of(std::string(buffer));
        return kOk;
    }
    default:
        return kBadType;
    }
}

// Item 115 (the NC's serial number) lies among the sampling registers but is
// the machine's own text.
bool is_register_item(int item) {
    return (item >= 12 && item <= 39) || item == 101 || (item >= 105 && item <= 118 && item != 115) || item == 120;
}
bool is_drive_item(int item) { return item >= 68 && item <= 85; }

const std::map<int, std::string>& system_param_items() {
    static const std::map<int, std::string> m{{42, "SYS_ON"}, {43, "base_I"}, {44, "base_J"}, {45, "base_K"},
                                              {46, "I_inch"}, {47, "G1bF"},   {48, "G1btL"}, {49, "SfiltG1"},
                                              {50, "SfiltG0"}, {87, "cmdtyp"}, {88, "AbsInc"}, {89, "I_unit"},
                                              {102, "KVT"},   {103, "AUX08"}, {121, "I_G20"}};
    return m;
}
const std::map<int, std::string>& axis_param_items() {
    static const std::map<int, std::string> m{
        {52, "incax"}, {53, "rot"},  {54, "exclude"}, {55, "unit"},     {56, "rapid"},     {57, "clamp"},
        {58, "G0tL"},  {59, "G0t1"}, {60, "G1tL"},    {61, "G1t1"},     {62, "fwd_g"},     {63, "comp1"},
        {64, "comp2"}, {65, "ffgaing0"}, {66, "vkxff_off"}, {92, "smgst"}, {99, "tandem"}, {104, "dia"},
        {122, "ccw"}};
    return m;
}

// Values of parameters the machine file leaves out.
ParamSpec default_param(const std::string& name) {
    static const std::map<std::string, std::string> defaults{
        {"rapid", "10000"}, {"clamp", "10000"}, {"G0tL", "100"}, {"G1tL", "100"}, {"G1bF", "10000"},
        {"G1btL", "100"},   {"incax", "999"},   {"unit", "B"},   {"I_unit", "B"}, {"SYS_ON", "1"}};
    auto it = defaults.find(name);
    return ParamSpec{it == defaults.end() ? "0" : it->second, false, 0, 0};
}

long long param_number(const std::map<std::string, ParamSpec>& params, const std::string& name) {
    auto it = params.find(name);
    const ParamSpec p = it == params.end() ? default_param(name) : it->second;
    long long n = 0;
    return parse_integer(p.value, n) ? n : 0;
}

}  // namespace

struct Nc::Impl {
    struct Axis {
        int group = 0;   // 0 NC axis, 1 PLC axis, 2 spindle
        int system = 0;  // part system of an NC axis
        int index = 0;   // within its system or group
        AxisSpec spec;
        std::map<std::string, ParamSpec> params;
        std::map<int, std::uint16_t> servo;
        std::map<int, Datum> drive;
        std::map<int, long long> drive_registers;  // the drive's own registers, by number
        ServoAxis model;
        bool dirty = true;  // parameters changed: the amplifier takes them at the next period
        int mode_word = 0;  // item 81 when it is not a register request
        long long kind0_point = 2, kind0_gain = 1;  // item 68 of a kind-0 drive: point + 1, gain + 1
        // The drive's M-sequence excitation while an M-sequence recording runs.
        struct Excitation {
            bool on = false;
            MSequence generator;
            long long bit_ticks = 1, ticks = 0;
            Injection point = Injection::speed;
            double amplitude = 0;
        } excitation;
    };
    struct System {
        std::map<std::string, ParamSpec> params;
        std::vector<int> axes;  // indices into Impl::axes
        int mode = kModeMem;
        bool running = false;
        bool end_pending = false;
        std::string selected;
        std::string program_text;  // of the running program
        std::string alarm;
        std::string pending_alarm;  // a block refused while the one before still moves
        long long auto_start_at = -1;
        long long runs = 0;
        ProgramExecutor exec;
        Interpolator interp;
    };

    MachineSpec spec;
    std::vector<Axis> axes;
    std::vector<int> plc, spindles;  // indices into axes
    std::vector<System> systems;
    std::map<int, Datum> registers;
    std::map<std::pair<int, int>, Datum> system_registers;
    std::map<int, long long> comp6, comp41;
    NcFileSystem fs;
    std::vector<Fault> faults;
    bool link_down = false;
    bool emergency = false;
    long long reset_until = -1;
    long long now = 0;
    long emg_after_start = -1, reset_after_start = -1;
    long long emg_at = -1, reset_at = -1;
    bool changed = false;
    SampleHook hook;
    std::vector<ServoSignals> hook_axes;
    Sampler sampler;
    std::map<int, sampled_file::Axis> views;  // the sampler's axes in this period
    Sampler::Source source;
    bool source_ready = false;

    explicit Impl(const MachineSpec& s);
    void init_drive(Axis& a);
    void mark_dirty() {
        for (Axis& a : axes) a.dirty = true;
    }
    double sync_error() const;
    int n() const { return static_cast<int>(systems.size()); }
    bool alarm_active(const System& s) const { return !s.alarm.empty(); }
    int condition(int sys) const;
    int resolve_axis(Variant v, int system, int axis) const;
    int resolve_system(int system) const;  // 0-based, -1 when none
    std::int32_t fault_for(int item, bool write) ;
    std::int32_t read(const ItemRef& ref, int system, int axis, int major, int minor, int type, Datum& out);
    std::int32_t write(const ItemRef& ref, int system, int axis, int major, int minor, const Datum& value);
    std::int32_t write_param(std::map<std::string, ParamSpec>& params, const std::string& name, const Datum& v);
    void drive_request(Axis& a);
    bool can_start(const System& s) const;
    void start_run(int sys);
    void abort_run(System& s);
    void arm_auto_operator(System& s);
    void raise_alarm(System& s, std::string text);
    void do_reset();
    void set_emergency(bool on);
    void step();
    int factor(const Axis& a) const { return a.spec.drive_factor > 0 ? a.spec.drive_factor : kDefaultFactor; }
    Axis* sampled_axis(int id);
    sampled_file::Conversion conversion(const Axis& a) const;
    const Sampler::Source& sampling_source();
    void sampling_write(int major, int minor, int item, long long value);
    void excite();
    void store_sampled_file();
    static constexpr int kDefaultFactor = 2048;
    int register_key(const ItemRef& ref, int minor) const { return ref.item >= 0 ? ref.item : kUnknownMinorKey + minor; }
};

Nc::Impl::Impl(const MachineSpec& s) : spec(s), sampler(s.base_period_code) {
    for (std::size_t i = 0; i < spec.systems.size(); ++i) {
        System sys;
        sys.params = spec.systems[i].params;
        for (std::size_t j = 0; j < spec.systems[i].axes.size(); ++j) {
            Axis a;
            a.group = 0;
            a.system = static_cast<int>(i);
            a.index = static_cast<int>(j);
            a.spec = spec.systems[i].axes[j];
            a.params = a.spec.params;
            for (auto [n, v] : a.spec.servo) a.servo[n] = static_cast<std::uint16_t>(v);
            sys.axes.push_back(static_cast<int>(axes.size()));
            axes.push_back(std::move(a));
        }
        systems.push_back(std::move(sys));
    }
    for (std::size_t k = 0; k < spec.plc_axes.size(); ++k) {
        Axis a;
        a.group = 1;
        a.index = static_cast<int>(k);
        a.spec = spec.plc_axes[k];
        a.params = a.spec.params;
        for (auto [n, v] : a.spec.servo) a.servo[n] = static_cast<std::uint16_t>(v);
        plc.push_back(static_cast<int>(axes.size()));
        axes.push_back(std::move(a));
    }
    for (std::size_t k = 0; k < spec.spindles.size(); ++k) {
        Axis a;
        a.group = 2;
        a.index = static_cast<int>(k);
        a.spec = spec.spindles[k];
        a.params = a.spec.params;
        for (auto [n, v] : a.spec.servo) a.servo[n] = static_cast<std::uint16_t>(v);
        spindles.push_back(static_cast<int>(axes.size()));
        axes.push_back(std::move(a));
    }
    fs.set_program_area(spec.program_count, spec.program_bytes);
    for (Axis& a : axes) init_drive(a);
    for (System& sys : systems) {
        std::vector<std::string> names;
        std::vector<AxisLimits> limits;
        std::vector<AxisDynamics> dyn;
        for (int g : sys.axes) {
            const Axis& a = axes[static_cast<std::size_t>(g)];
            names.push_back(a.spec.name);
            limits.push_back(AxisLimits{a.spec.soft_minus, a.spec.soft_plus});
            dyn.emplace_back();
        }
        sys.exec.configure(names, limits, 0.001);
        sys.interp.configure(dyn, SystemDynamics{});
    }
}

// The amplifier: its plant, and the registers it answers from the same data.
void Nc::Impl::init_drive(Axis& a) {
    const PlantSpec& p = a.spec.plant;
    a.model = ServoAxis(p, kTickSeconds);
    a.model.set_parameters(a.servo, static_cast<double>(param_number(a.params, "fwd_g")));
    a.model.set_position(0);
    a.dirty = false;
    auto put_float = [&](int reg, double v) {
        const float f = static_cast<float>(v);
        std::uint32_t bits = 0;
        std::memcpy(&bits, &f, sizeof bits);
        a.drive_registers[reg] = bits & 0xFFFF;
        a.drive_registers[reg + 1] = bits >> 16;
    };
    const int factor = this->factor(a);
    a.drive_registers[0x1000] = std::lround(256.0 / (kTickSeconds * 1000.0));  // BASE_T = 256 / r ms
    a.drive_registers[0x1001] = a.drive_registers[0x1002] = a.drive_registers[0x1003] = 0;
    a.drive_registers[0x1009] = 1;  // speed feedback gain
    a.drive_registers[0x100A] = std::lround(p.max_current * 65536.0 / factor);
    a.drive_registers[0x100B] = 0;
    put_float(0x1020, p.rated_current);
    put_float(0x1022, (p.motor_inertia) * 10000.0);
    put_float(0x1024, 0.5);    // winding resistance, ohm
    put_float(0x1026, 0.004);  // winding inductance, H
    put_float(0x1028, p.torque_constant);
    put_float(0x102A, p.torque_constant);  // back EMF V s/rad equals Nm/A
    const auto pulses = static_cast<std::uint32_t>(std::lround(a.model.speed_pulses()));
    a.drive_registers[0x1006] = pulses & 0xFFFF;  // V_D_M_RES
    a.drive_registers[0x1007] = pulses >> 16;
    // Limits of the M-sequence settings: generation exponent, register stages.
    a.drive_registers[0x100C] = 0;
    a.drive_registers[0x100D] = 10;
    a.drive_registers[0x100E] = 2;
    a.drive_registers[0x100F] = 20;
    a.drive_registers[0x1030] = 0x0100;  // the drive's tuning-interface version
    for (int r = 0x1031; r <= 0x1035; ++r) a.drive_registers[r] = 0;
    // The generator's settings until written: 11 stages from state 1, one
    // bit per period, added to the speed command.
    a.drive_registers[0x2000] = a.drive_registers[0x2001] = 0;
    a.drive_registers[0x2002] = 11;
    a.drive_registers[0x2003] = 1;
    a.drive_registers[0x2004] = 0;
    a.drive_registers[0x2005] = 2;
}

// ---------------------------------------------------------------------------
// Sampling: the NC's sampling unit sees the axes through these.

Nc::Impl::Axis* Nc::Impl::sampled_axis(int id) {
    if (id >= 256) {
        const auto k = static_cast<std::size_t>(id - 256);
        return k < spindles.size() ? &axes[static_cast<std::size_t>(spindles[k])] : nullptr;
    }
    return id >= 0 && static_cast<std::size_t>(id) < axes.size() ? &axes[static_cast<std::size_t>(id)] : nullptr;
}

// The conversion data KVTIF reads for an axis, from the same parameters and
// drive registers that answer its queries.
sampled_file::Conversion Nc::Impl::conversion(const Axis& a) const {
    auto servo = [&](int n, int def) -> double {
        auto it = a.servo.find(n);
        return it == a.servo.end() ? def : it->second;
    };
    auto reg = [&](int r) -> double {
        auto it = a.drive_registers.find(r);
        return it == a.drive_registers.end() ? 0.0 : static_cast<double>(it->second);
    };
    sampled_file::Conversion c;
    c.factor = factor(a);
    c.pit = std::max(1.0, servo(sv::PIT, 10000));
    c.pc1 = std::max(1.0, servo(sv::PC1, 1));
    c.pc2 = std::max(1.0, servo(sv::PC2, 1));
    c.rng1 = servo(sv::RNG1, 100);
    c.rng1ex = static_cast<std::int16_t>(static_cast<std::uint16_t>(servo(sv::RNG1ex, 0)));
    c.vdm = reg(0x1006) + reg(0x1007) * 65536.0;
    if (a.spec.drive_kind == 0) {
        c.vfb = 1;
        c.tv = 0.8888888888888888 / 1000.0;  // the base period a kind-0 drive reports
    } else {
        c.vfb = reg(0x1009);
        const double base_ms = reg(0x1000) > 0 ? 256.0 / reg(0x1000) : 0.0;
        c.tv = std::ldexp(1.0, static_cast<int>(reg(0x1002))) * base_ms / 1000.0;
    }
    std::string unit = a.group == 2 ? a.spec.sp_unit : "B";
    if (a.group != 2) {
        auto it = a.params.find("unit");
        unit = it == a.params.end() ? default_param("unit").value : it->second.value;
    }
    c.scale = sampled_file::unit_scale(unit.empty() ? 'B' : unit[0]);
    return c;
}

const Sampler::Source& Nc::Impl::sampling_source() {
    views.clear();
    if (source_ready) return source;
    source_ready = true;
    Sampler::Source& src = source;
    src.axis = [this](int id) -> const sampled_file::Axis* {
        auto it = views.find(id);
        if (it != views.end()) return &it->second;
        const Axis* a = sampled_axis(id);
        if (!a) return nullptr;
        sampled_file::Axis v;
        v.signals = &a->model.signals();
        v.conversion = conversion(*a);
        v.drive_kind = a->group == 0 ? a->spec.drive_kind : 2;
        v.mode = a->mode_word;
        return &views.emplace(id, v).first->second;
    };
    src.system_of = [this](int id) {
        const Axis* a = sampled_axis(id);
        return a && a->group == 0 ? a->system : -1;
    };
    src.channel = [this](int id, int k) {
        sampled_file::Channel ch;
        const Axis* a = sampled_axis(id);
        if (!a) return ch;
        auto reg = [&](int r) {
            auto it = a->drive_registers.find(r);
            return it == a->drive_registers.end() ? 0LL : it->second;
        };
        const int at = 0x2010 + 8 * k;
        ch.source = static_cast<int>(reg(at));
        ch.shift = static_cast<int>(reg(at + 1));
        ch.mask = static_cast<int>(reg(at + 2) & 0xFFFF);
        ch.sign = static_cast<std::int16_t>(static_cast<std::uint16_t>(reg(at + 3))) < 0 ? -1 : 1;
        return ch;
    };
    return src;
}

// Writes of major-class-74 registers the sampling unit follows.
void Nc::Impl::sampling_write(int major, int minor, int item, long long value) {
    const int ct = spec.controller_type;
    for (int family : {17, 18}) {
        const auto c = item_class(ct, Variant::system, family);
        if (c && c->major == major && minor >= c->minor && minor < c->minor + Sampler::kPositions) {
            sampler.select(family, minor - c->minor, static_cast<std::uint32_t>(value));
            return;
        }
    }
    sampler.write(item, value);
    store_sampled_file();
}

void Nc::Impl::store_sampled_file() {
    if (auto file = sampler.take_file()) fs.write(sampled_file::kPath, *file);
}

// The M-sequence excitation of every drive whose excitation flag is set,
// while an M-sequence recording runs.
void Nc::Impl::excite() {
    const bool running = sampler.msequence_running();
    for (Axis& a : axes) {
        auto& e = a.excitation;
        auto flag = [&](int item) { return a.drive.count(item) ? a.drive[item].number : 0; };
        const bool wanted = running && flag(69) == 1 && (a.group != 0 || a.spec.drive_kind != 0 || flag(70) == 1);
        if (!wanted) {
            if (e.on) a.model.set_injection(e.point, 0);
            e.on = false;
            continue;
        }
        if (!e.on) {
            auto reg = [&](int r) { return a.drive_registers.count(r) ? a.drive_registers[r] : 0LL; };
            const sampled_file::Conversion c = conversion(a);
            int stages = 11, point = 1, exponent = 0;
            std::uint32_t start = 1;
            long long gain = 0;
            if (a.group == 0 && a.spec.drive_kind == 0) {
                // Item 68 carries the kind-0 drive's injection point and gain.
                point = static_cast<int>(a.kind0_point) - 1;
                gain = a.kind0_gain - 1;
            } else {
                stages = static_cast<int>(reg(0x2002));
                start = static_cast<std::uint32_t>(reg(0x2003));
                exponent = static_cast<int>(reg(0x2004));
                point = static_cast<int>(reg(0x2005)) - 1;
                gain = static_cast<std::int32_t>(static_cast<std::uint32_t>((reg(0x2000) & 0xFFFF) | (reg(0x2001) << 16)));
            }
            e.on = true;
            e.generator = MSequence(stages, start);
            e.bit_ticks = 1LL << std::clamp(exponent, 0, 16);
            e.ticks = 0;
            e.point = point == 0 ? Injection::current : (point == 2 ? Injection::position : Injection::speed);
            switch (e.point) {
            case Injection::current: e.amplitude = static_cast<double>(gain) * c.factor / 65536.0; break;
            case Injection::speed: e.amplitude = static_cast<double>(gain) * 60.0 / std::max(1e-12, c.vfb * c.tv * c.vdm); break;
            case Injection::position: e.amplitude = static_cast<double>(gain) / c.scale; break;
            }
        }
        if (e.ticks++ % e.bit_ticks == 0) a.model.set_injection(e.point, e.generator.next_bit() ? e.amplitude : -e.amplitude);
    }
}

double Nc::Impl::sync_error() const {
    if (systems.empty() || spindles.empty()) return 0;
    const System& s = systems[0];
    const int j = s.interp.sync_axis();
    if (j < 0 || static_cast<std::size_t>(j) >= s.axes.size()) return 0;
    const ServoSignals& sp = axes[static_cast<std::size_t>(spindles[0])].model.signals();
    const ServoSignals& ax = axes[static_cast<std::size_t>(s.axes[static_cast<std::size_t>(j)])].model.signals();
    return sp.droop - s.interp.sync_ratio() * ax.droop;
}

int Nc::Impl::condition(int sys) const {
    const System& s = systems[static_cast<std::size_t>(sys)];
    if (emergency || alarm_active(s)) return kCondEmergency;
    if (reset_until > now) return kCondReset;
    if (s.running) return kCondAutomatic;
    return kCondReady;
}

int Nc::Impl::resolve_system(int system) const {
    if (system == 0) return n() > 0 ? 0 : -1;
    if (system >= 1 && system <= n()) return system - 1;
    if (system == n() + 1 || system == n() + 2) return n() > 0 ? 0 : -1;  // the groups answer for system 1
    return -1;
}

int Nc::Impl::resolve_axis(Variant v, int system, int axis) const {
    const int a = axis - 1;
    if (a < 0) return -1;
    auto in = [&](const std::vector<int>& list) { return a < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(a)] : -1; };
    if (v == Variant::plc) return in(plc);
    if (v == Variant::spindle) return in(spindles);
    if (system == 0) return a < static_cast<int>(axes.size()) ? a : -1;  // plain serial over every axis
    if (system <= n()) return in(systems[static_cast<std::size_t>(system - 1)].axes);
    if (system == n() + 1) return in(plc);
    if (system == n() + 2) return in(spindles);
    return -1;
}

std::int32_t Nc::Impl::fault_for(int item, bool write) {
    for (auto it = faults.begin(); it != faults.end(); ++it) {
        if (it->kind == Fault::Kind::no_acknowledge) continue;
        if (it->kind == Fault::Kind::refuse_write && !write) continue;
        if (it->item >= 0 && it->item != item) continue;
        const std::int32_t code = it->code;
        if (it->count > 0 && --it->count == 0) faults.erase(it);
        return code;
    }
    return kOk;
}

std::int32_t Nc::Impl::read(const ItemRef& ref, int system, int axis, int major, int minor, int type, Datum& out) {
    const int ct = spec.controller_type;
    const int item = ref.item;
    auto axis_at = [&](Variant v) -> Axis* {
        const int g = resolve_axis(v, system, axis);
        return g < 0 ? nullptr : &axes[static_cast<std::size_t>(g)];
    };
    auto text = [&](const std::string& t) { return answer(Datum::of(t), type, out); };
    auto number = [&](long long v) { return answer(Datum::of(v), type, out); };

    if (item == -1) {
        const bool drive = ct == 0 ? major == 200 : major != 1;
        if (!drive) {
            // The older NC models report the values recorded at this minor class.
            if (long long v = 0; minor == kRecordedValuesMinor && sampler.read(109, v)) return number(v);
            auto it = registers.find(kUnknownMinorKey + minor);
            return answer(it == registers.end() ? Datum::of(0) : it->second, type, out);
        }
        Axis* a = axis_at(ref.variant);
        if (!a) return kBadAddress;
        auto it = a->drive.find(kUnknownMinorKey + minor);
        return answer(it == a->drive.end() ? Datum::of(0) : it->second, type, out);
    }
    if (is_register_item(item)) {
        if (item == 113) return number(spec.function_support);
        if (long long v = 0; sampler.read(item, v)) return number(v);
        if (item == 35 || item == 37 || item == 110) {
            const int s = resolve_system(system);
            if (s < 0) return kBadAddress;
            auto it = system_registers.find({s, item});
            return answer(it == system_registers.end() ? Datum::of(0) : it->second, type, out);
        }
        auto it = registers.find(item);
        return answer(it == registers.end() ? Datum::of(0) : it->second, type, out);
    }
    if (is_drive_item(item)) {
        Axis* a = axis_at(ref.variant);
        if (!a) return kBadAddress;
        if (item == 77) return number(factor(*a));  // a kind-0 drive's current factor, at any time
        auto it = a->drive.find(item);
        return answer(it == a->drive.end() ? Datum::of(0) : it->second, type, out);
    }
    if (auto it = system_param_items().find(item); it != system_param_items().end()) {
        const int s = resolve_system(system);
        if (s < 0) return kBadAddress;
        const auto& params = systems[static_cast<std::size_t>(s)].params;
        auto p = params.find(it->second);
        return answer(datum_of(p == params.end() ? default_param(it->second).value : p->second.value), type, out);
    }
    if (auto it = axis_param_items().find(item); it != axis_param_items().end()) {
        Axis* a = axis_at(ref.variant);
        if (!a) {
            // Type 1 names the unit of the part system and of its axes by one pair.
            if (item == 55 && axis == 0 && resolve_system(system) >= 0) {
                const auto& params = systems[static_cast<std::size_t>(resolve_system(system))].params;
                auto p = params.find("I_unit");
                return text(p == params.end() ? default_param("I_unit").value : p->second.value);
            }
            return kBadAddress;
        }
        auto p = a->params.find(it->second);
        return answer(datum_of(p == a->params.end() ? default_param(it->second).value : p->second.value), type, out);
    }
    switch (item) {
    case 0: {
        if (system >= 1 && system <= n()) return number(static_cast<long long>(systems[static_cast<std::size_t>(system - 1)].axes.size()));
        if (system == 0) return number(n() > 0 ? static_cast<long long>(systems[0].axes.size()) : 0);
        if (system == n() + 1) return number(static_cast<long long>(plc.size()));
        if (system == n() + 2) return number(static_cast<long long>(spindles.size()));
        return kBadAddress;
    }
    case 1: return number(n());
    case 2: return number(static_cast<long long>(axes.size() - plc.size() - spindles.size()));
    case 3: return number(static_cast<long long>(plc.size()));
    case 91: return number(static_cast<long long>(spindles.size()));
    case 4: {
        const int s = resolve_system(system);
        if (s < 0) return kBadAddress;
        const int c = condition(s);
        if (ct == 1) {
            // Status word: bits 0 and 1 set while the NC is in order, bit 5 while reset is on.
            const long long word = c == kCondEmergency ? 0x0 : (c == kCondReset ? 0x23 : (c == kCondAutomatic ? 0x0B : 0x03));
            return number(word);
        }
        if (type == 16) return text(kConditionTexts[c]);
        return number(c);
    }
    case 5: {
        const int s = resolve_system(system);
        if (s < 0) return kBadAddress;
        const int m = systems[static_cast<std::size_t>(s)].mode;
        if (ct == 1) {
            int bit;
            if (m <= 4) bit = m;
            else if (m == 13) bit = 5;
            else bit = m <= 12 ? m + 1 : 14;
            return number(1LL << bit);
        }
        if (type == 16) return text(m >= 0 && m <= 14 ? kModeTexts[m] : "   ");
        return number(m);
    }
    case 6: {
        if (minor != 0) {
            const int base = ct == 0 ? 105700 : 3100, step = ct == 0 ? 2 : 10, count = ct == 0 ? 32 : 16;
            if (minor < base || (minor - base) % step != 0 || (minor - base) / step >= count) return kNoSuchItem;
        }
        return number(comp6.count(minor) ? comp6[minor] : 0);
    }
    case 41: {
        if (minor != 0) {
            const int base = ct == 0 ? 142 : 52, step = ct == 0 ? 1 : 32;
            if (minor < base || (minor - base) % step != 0 || (minor - base) / step >= 28) return kNoSuchItem;
        }
        return number(comp41.count(minor) ? comp41[minor] : 0);
    }
    case 7: case 8: case 9: case 94: case 10: case 86: case 93: {
        Axis* a = axis_at(ref.variant);
        if (!a) return kBadAddress;
        switch (item) {
        case 7: return text(a->spec.amp_type);
        case 8: return text(a->spec.encoder);
        case 9: return text(a->spec.motor);
        case 94: return text(a->spec.sv_version);
        case 10: return number(factor(*a));
        case 86: return number(a->spec.drive_kind);
        default: return number(a->spec.aflt_freq > 0 ? a->spec.aflt_freq : a->model.adaptive_filter_frequency());
        }
    }
    case 90: case 95: case 96: {
        Axis* a = axis_at(Variant::spindle);
        if (!a) return kBadAddress;
        return text(item == 90 ? a->spec.amp_type : (item == 95 ? a->spec.sp_version : a->spec.sp_unit));
    }
    case 40: {
        Axis* a = axis_at(ref.variant);
        if (!a) return kBadAddress;
        const int number_ = ct == 0 ? minor : minor - 42200;
        if (number_ < 1) return kNoSuchItem;
        auto it = a->servo.find(number_);
        const std::uint16_t raw = it == a->servo.end() ? 0 : it->second;
        // The parameter is a 16-bit word: a wider read gives it unsigned.
        if (type == 2 || type == 1) return number(static_cast<std::int16_t>(raw));
        return number(raw);
    }
    case kItemSoftMinus: case kItemSoftPlus: {
        Axis* a = axis_at(ref.variant);
        if (!a) return kBadAddress;
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.3f", item == kItemSoftMinus ? a->spec.soft_minus : a->spec.soft_plus);
        return text(buffer);
    }
    case 11: return text(spec.model);
    case 98: return text(spec.type_ex);
    case 115: return text(spec.serial_no);
    case 119: return text(spec.model_variant);
    case 97: return number(spec.base_period_code);
    case 51: case 67: {
        Axis* a = axis_at(ref.variant);
        if (!a) return kBadAddress;
        return text(a->spec.name);
    }
    case 100: {
        int s;
        if (minor == 0) {
            s = resolve_system(system);
        } else {
            const int base = ct == 0 ? 102589 : 2432, step = ct == 0 ? 200 : 100;
            if (minor < base || (minor - base) % step != 0) return kNoSuchItem;
            s = (minor - base) / step;
        }
        if (s < 0 || s >= n()) return kBadAddress;
        return number((1LL << systems[static_cast<std::size_t>(s)].axes.size()) - 1);
    }
    default:
        return kNoSuchItem;
    }
}

std::int32_t Nc::Impl::write_param(std::map<std::string, ParamSpec>& params, const std::string& name, const Datum& v) {
    auto it = params.find(name);
    ParamSpec p = it == params.end() ? default_param(name) : it->second;
    long long current = 0;
    const bool numeric = parse_integer(p.value, current);
    std::string next;
    if (numeric) {
        long long n = v.number;
        if (v.is_text && !parse_integer(v.text, n)) return kBadType;
        if (p.limited && (n < p.lower || n > p.upper)) return kOutOfRange;
        next = std::to_string(n);
    } else {
        next = text_of(v);
        if (next.size() > 31) return kOutOfRange;
    }
    p.value = next;
    params[name] = p;
    changed = true;
    mark_dirty();
    return kOk;
}

void Nc::Impl::drive_request(Axis& a) {
    // Requests to the drive travel over items 81 to 84; the drive answers at
    // once, unless an injected fault keeps it silent.
    for (auto it = faults.begin(); it != faults.end(); ++it) {
        if (it->kind != Fault::Kind::no_acknowledge) continue;
        if (it->count > 0 && --it->count == 0) faults.erase(it);
        return;
    }
    const long long request = a.drive.count(81) ? a.drive[81].number : 0;
    const long long word = a.drive.count(82) ? a.drive[82].number : 0;
    const int reg = static_cast<int>((static_cast<std::uint64_t>(word) >> 16) & 0xFFFF);
    if (request == 0x281) {
        a.drive_registers[reg] = word & 0xFFFF;
        a.drive[84] = Datum::of(word & 0xFFFF);
    } else if (request == 0x201) {
        const long long value = a.drive_registers.count(reg) ? a.drive_registers[reg] : 0;
        a.drive[84] = Datum::of(static_cast<long long>((static_cast<std::uint32_t>(reg) << 16) | (value & 0xFFFF)));
    }
}

std::int32_t Nc::Impl::write(const ItemRef& ref, int system, int axis, int major, int minor, const Datum& value) {
    const int ct = spec.controller_type;
    const int item = ref.item;
    auto axis_at = [&](Variant v) -> Axis* {
        const int g = resolve_axis(v, system, axis);
        return g < 0 ? nullptr : &axes[static_cast<std::size_t>(g)];
    };
    auto as_number = [](const Datum& d, long long& n) {
        n = d.number;
        return !d.is_text || parse_integer(d.text, n);
    };
    if (item == -1) {
        const bool drive = ct == 0 ? major == 200 : major != 1;
        if (!drive) {
            registers[kUnknownMinorKey + minor] = value;
            long long n = 0;
            if (as_number(value, n)) sampling_write(major, minor, -1, n);
            return kOk;
        }
        Axis* a = axis_at(ref.variant);
        if (!a) return kBadAddress;
        a->drive[kUnknownMinorKey + minor] = value;
        return kOk;
    }
    if (is_register_item(item)) {
        if (item == 113) return kReadOnly;
        Datum v = value;
        if (item != 107) {
            long long n = 0;
            if (!as_number(value, n)) return kBadType;
            v = Datum::of(n);
        }
        if (item == 35 || item == 37 || item == 110) {
            const int s = resolve_system(system);
            if (s < 0) return kBadAddress;
            system_registers[{s, item}] = v;
            if (item == 37) arm_auto_operator(systems[static_cast<std::size_t>(s)]);
            if (item == 110) sampling_write(major, minor, item, v.number);
            return kOk;
        }
        registers[item] = v;
        if (item != 107) sampling_write(major, minor, item, v.number);
        if (item == 34) {
            // Cycle start: every part system with something to run starts.
            for (int s = 0; s < n(); ++s) {
                if (can_start(systems[static_cast<std::size_t>(s)])) start_run(s);
            }
        }
        return kOk;
    }
    if (is_drive_item(item)) {
        Axis* a = axis_at(ref.variant);
        if (!a) return kBadAddress;
        long long n = 0;
        if (!as_number(value, n)) return kBadType;
        a->drive[item] = Datum::of(n);
        if (item == 81) {
            if (n == 0x201 || n == 0x281) {
                drive_request(*a);
            } else {
                a->mode_word = static_cast<int>(n);
            }
        }
        if (item == 68) {
            if ((n >> 16) == 0x64) a->kind0_point = n & 0xFFFF;
            if ((n >> 16) == 0x63) a->kind0_gain = n & 0xFFFF;
        }
        return kOk;
    }
    if (auto it = system_param_items().find(item); it != system_param_items().end()) {
        const int s = resolve_system(system);
        if (s < 0) return kBadAddress;
        return write_param(systems[static_cast<std::size_t>(s)].params, it->second, value);
    }
    if (auto it = axis_param_items().find(item); it != axis_param_items().end()) {
        Axis* a = axis_at(ref.variant);
        if (!a) return kBadAddress;
        return write_param(a->params, it->second, value);
    }
    switch (item) {
    case 40: {
        Axis* a = axis_at(ref.variant);
        if (!a) return kBadAddress;
        const int number = ct == 0 ? minor : minor - 42200;
        long long v = 0;
        if (number < 1 || !as_number(value, v)) return number < 1 ? kNoSuchItem : kBadType;
        if (v < -32768 || v > 65535) return kOutOfRange;
        a->servo[number] = static_cast<std::uint16_t>(v & 0xFFFF);
        a->dirty = true;
        changed = true;
        return kOk;
    }
    case 6: case 41: {
        long long v = 0;
        if (!as_number(value, v)) return kBadType;
        Datum probe;
        if (const auto r = read(ref, system, axis, major, minor, 3, probe); r != kOk) return r;
        (item == 6 ? comp6 : comp41)[minor] = v;
        return kOk;
    }
    default:
        return kReadOnly;
    }
}

bool Nc::Impl::can_start(const System& s) const {
    if (s.running || emergency || alarm_active(s) || reset_until > now) return false;
    if (s.mode == kModeMdi) return fs.exists(kMdiProgram);
    if (s.mode == kModeMem) return !s.selected.empty() && fs.exists(s.selected);
    return false;
}

void Nc::Impl::raise_alarm(System& s, std::string text) {
    abort_run(s);
    s.alarm = std::move(text);
}

void Nc::Impl::start_run(int sys) {
    System& s = systems[static_cast<std::size_t>(sys)];
    const std::string path = s.mode == kModeMdi ? std::string(kMdiProgram) : s.selected;
    const auto text = fs.read(path);
    s.auto_start_at = -1;
    if (!text) return;
    ParseError error;
    auto program = parse_program(*text, error);
    if (!program) {
        s.alarm = "program error line " + std::to_string(error.line) + ": " + error.message;
        return;
    }
    // Acceleration comes from the parameters as they stand at cycle start.
    std::vector<AxisDynamics> dyn;
    for (int g : s.axes) {
        const auto& p = axes[static_cast<std::size_t>(g)].params;
        AxisDynamics d;
        d.rapid = static_cast<double>(param_number(p, "rapid"));
        d.clamp = static_cast<double>(param_number(p, "clamp"));
        d.g0tL = static_cast<int>(param_number(p, "G0tL"));
        d.g0t1 = static_cast<int>(param_number(p, "G0t1"));
        d.g1tL = static_cast<int>(param_number(p, "G1tL"));
        d.g1t1 = static_cast<int>(param_number(p, "G1t1"));
        dyn.push_back(d);
    }
    SystemDynamics sd;
    sd.g1bF = static_cast<double>(param_number(s.params, "G1bF"));
    sd.g1btL = static_cast<int>(param_number(s.params, "G1btL"));
    sd.sfiltG0 = static_cast<int>(param_number(s.params, "SfiltG0"));
    sd.sfiltG1 = static_cast<int>(param_number(s.params, "SfiltG1"));
    const std::vector<double> position = s.interp.command();
    s.interp.configure(dyn, sd);
    s.interp.set_position(position);
    s.exec.start(std::move(*program), position);
    s.program_text = *text;
    s.running = true;
    s.end_pending = false;
    s.runs++;
    system_registers[{sys, 37}] = Datum::of(1);
    sampler.cycle_start(sys);
    if (emg_after_start >= 0) {
        emg_at = now + emg_after_start;
        emg_after_start = -1;
    }
    if (reset_after_start >= 0) {
        reset_at = now + reset_after_start;
        reset_after_start = -1;
    }
}

void Nc::Impl::abort_run(System& s) {
    s.interp.abort();
    s.running = false;
    s.end_pending = false;
    s.pending_alarm.clear();
    s.auto_start_at = -1;
}

void Nc::Impl::arm_auto_operator(System& s) {
    if (!spec.auto_operator || s.running) return;
    s.auto_start_at = now + static_cast<long long>(spec.auto_start_delay_ms) * kTicksPerSecond / 1000;
}

void Nc::Impl::do_reset() {
    sampler.abort();
    for (System& s : systems) {
        abort_run(s);
        s.alarm.clear();
    }
    reset_until = now + static_cast<long long>(spec.reset_hold_ms) * kTicksPerSecond / 1000;
}

// The amplifiers go servo-off while the stop is pressed. On release the
// commands take over the positions where the axes came to rest, and the
// amplifiers hold them.
void Nc::Impl::set_emergency(bool on) {
    const bool was = emergency;
    emergency = on;
    if (on) {
        sampler.abort();
        for (System& s : systems) {
            abort_run(s);
            s.interp.set_spindle_speed(0);
        }
        for (Axis& a : axes) a.model.set_servo_on(false);
        return;
    }
    if (!was) return;
    for (System& s : systems) {
        std::vector<double> position;
        for (int g : s.axes) position.push_back(axes[static_cast<std::size_t>(g)].model.signals().position_feedback);
        s.interp.set_position(position);
    }
    if (!spindles.empty() && !systems.empty()) {
        systems[0].interp.set_spindle_angle(axes[static_cast<std::size_t>(spindles[0])].model.signals().position_feedback);
    }
    for (Axis& a : axes) a.model.set_servo_on(true);
}

void Nc::Impl::step() {
    ++now;
    if (sampler.active()) sampler.begin(sampling_source());
    if (emg_at >= 0 && now >= emg_at) {
        emg_at = -1;
        set_emergency(true);
    }
    if (reset_at >= 0 && now >= reset_at) {
        reset_at = -1;
        do_reset();
    }
    for (int i = 0; i < n(); ++i) {
        System& s = systems[static_cast<std::size_t>(i)];
        if (s.auto_start_at >= 0 && now >= s.auto_start_at) {
            s.auto_start_at = -1;
            if (can_start(s)) start_run(i);
        }
        if (s.running) {
            // Keep one segment queued behind the running one, so that moves blend.
            for (int guard = 0; guard < 10000 && s.interp.queue_empty() && !s.end_pending &&
                                s.pending_alarm.empty(); ++guard) {
                ProgramExecutor::Step st;
                const auto status = s.exec.next(st);
                if (status == ProgramExecutor::Status::alarm) {
                    s.pending_alarm = "line " + std::to_string(s.exec.line()) + ": " + st.alarm;
                    break;
                }
                if (st.spindle_rpm) s.interp.set_spindle_speed(*st.spindle_rpm);
                for (Segment& seg : st.segments) {
                    seg.line = s.exec.line();
                    s.interp.push(std::move(seg));
                }
                if (status == ProgramExecutor::Status::end) s.end_pending = true;
            }
        }
        if (s.running && !s.pending_alarm.empty() && s.interp.idle()) {
            // The refused block is where the run stops, after what came before it.
            raise_alarm(s, s.pending_alarm);
        }
        s.interp.tick();
        if (i == 0) excite();
        const auto& command = s.interp.command();
        for (std::size_t j = 0; j < s.axes.size(); ++j) {
            Axis& a = axes[static_cast<std::size_t>(s.axes[j])];
            if (a.dirty) {
                a.model.set_parameters(a.servo, static_cast<double>(param_number(a.params, "fwd_g")));
                a.dirty = false;
            }
            a.model.tick(command[j]);
        }
        if (s.running && s.end_pending && s.interp.idle()) {
            s.running = false;
            s.end_pending = false;
            system_registers[{i, 37}] = Datum::of(2);
            sampler.program_end(i);
        }
    }
    // The spindle follows the first part system's spindle command.
    for (std::size_t k = 0; k < spindles.size(); ++k) {
        Axis& a = axes[static_cast<std::size_t>(spindles[k])];
        if (a.dirty) {
            a.model.set_parameters(a.servo, 0);
            a.dirty = false;
        }
        a.model.tick(k == 0 && !systems.empty() ? systems[0].interp.spindle_angle() : a.model.signals().position_command);
    }
    if (sampler.active()) sampler.tick(sampling_source());
    store_sampled_file();
    if (hook) {
        hook_axes.clear();
        for (const Axis& a : axes) {
            if (a.group == 0) hook_axes.push_back(a.model.signals());
        }
        static const ServoSignals none;
        hook(now, hook_axes, spindles.empty() ? none : axes[static_cast<std::size_t>(spindles[0])].model.signals());
    }
}

// ---------------------------------------------------------------------------

Nc::Nc(MachineSpec spec) : m(std::make_unique<Impl>(spec)), m_spec(std::move(spec)) {}
Nc::~Nc() = default;

#define NC_LOCK std::lock_guard nc_guard_(m_mutex)

std::int32_t Nc::get_data(int system, int axis, int major, int minor, int type, Datum& value) {
    NC_LOCK;
    if (m->link_down) return kTimeOutLink;
    const auto ref = find_item(m_spec.controller_type, major, minor);
    if (const auto f = m->fault_for(ref ? ref->item : -1, false); f != kOk) return f;
    if (!ref) return kNoSuchItem;
    return m->read(*ref, system, axis, major, minor, type, value);
}

std::int32_t Nc::set_data(int system, int axis, int major, int minor, int type, const Datum& value) {
    NC_LOCK;
    if (m->link_down) return kTimeOutLink;
    const auto ref = find_item(m_spec.controller_type, major, minor);
    if (const auto f = m->fault_for(ref ? ref->item : -1, true); f != kOk) return f;
    if (!ref) return kNoSuchItem;
    if (type != 0 && type != 1 && type != 2 && type != 3 && type != 5 && type != 16 && type != 17 && type != 18) {
        return kBadType;
    }
    return m->write(*ref, system, axis, major, minor, value);
}

#define NC_FILE_CALL(expr)                                              \
    NC_LOCK;                                                            \
    if (m->link_down) return kTimeOutLink;                              \
    if (const auto f = m->fault_for(-1, false); f != kOk) return f;     \
    return expr

std::int32_t Nc::open_directory(const std::string& folder, int& handle) { NC_FILE_CALL(m->fs.open_directory(folder, handle)); }
std::int32_t Nc::read_directory(int handle, std::string& name) { NC_FILE_CALL(m->fs.read_directory(handle, name)); }
std::int32_t Nc::close_directory(int handle) { NC_FILE_CALL(m->fs.close_directory(handle)); }
std::int32_t Nc::open_file(const std::string& path, int& handle) { NC_FILE_CALL(m->fs.open_file(path, handle)); }
std::int32_t Nc::read_file(int handle, std::size_t count, std::string& bytes) { NC_FILE_CALL(m->fs.read_file(handle, count, bytes)); }
std::int32_t Nc::create_file(const std::string& path, int& handle) { NC_FILE_CALL(m->fs.create_file(path, handle)); }
std::int32_t Nc::write_file(int handle, const std::string& bytes, std::size_t& written) { NC_FILE_CALL(m->fs.write_file(handle, bytes, written)); }
std::int32_t Nc::close_file(int handle) { NC_FILE_CALL(m->fs.close_file(handle)); }

void Nc::release_handle(int handle) {
    NC_LOCK;
    m->fs.release(handle);
}

std::int32_t Nc::remove_file(const std::string& path) {
    NC_LOCK;
    if (m->link_down) return kTimeOutLink;
    if (const auto f = m->fault_for(-1, false); f != kOk) return f;
    const auto c = NcFileSystem::canonical(path);
    for (const auto& s : m->systems) {
        if (s.running && c && (s.selected == *c || (s.mode == kModeMdi && *c == kMdiProgram))) return kFileBusy;
    }
    return m->fs.remove(path);
}

std::int32_t Nc::free_space(const std::string& drive, std::int64_t& bytes) {
    NC_LOCK;
    if (m->link_down) return kTimeOutLink;
    if (const auto f = m->fault_for(-1, false); f != kOk) return f;
    // "M01:" with or without the rest of a path: the NC has one drive.
    std::string name = drive.substr(0, 4);
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (name != "M01:") return kBadAddress;
    bytes = static_cast<std::int64_t>(m->fs.program_area_free());
    return kOk;
}

std::int32_t Nc::select_program(int system, const std::string& name) {
    NC_LOCK;
    if (m->link_down) return kTimeOutLink;
    if (const auto f = m->fault_for(-1, false); f != kOk) return f;
    const int s = system == 0 ? 0 : (system <= m->n() ? system - 1 : (system <= m->n() + 2 ? 0 : -1));
    if (s < 0 || s >= m->n()) return kBadAddress;
    Impl::System& sys = m->systems[static_cast<std::size_t>(s)];
    if (sys.running) return kFileBusy;
    const auto path = m->fs.find_program(name);
    if (!path) return kNoFile;
    sys.selected = *path;
    m->arm_auto_operator(sys);
    return kOk;
}

std::int32_t Nc::put_file(const std::string& path, const std::string& bytes) {
    NC_LOCK;
    return m->fs.write(path, bytes);
}

std::optional<std::string> Nc::get_file(const std::string& path) {
    NC_LOCK;
    return m->fs.read(path);
}

void Nc::set_mode(int system, int mode) {
    NC_LOCK;
    if (system >= 1 && system <= m->n()) m->systems[static_cast<std::size_t>(system - 1)].mode = mode;
}

void Nc::press_cycle_start(int system) {
    NC_LOCK;
    for (int s = 0; s < m->n(); ++s) {
        if ((system == 0 || system == s + 1) && m->can_start(m->systems[static_cast<std::size_t>(s)])) m->start_run(s);
    }
}

void Nc::set_emergency_stop(bool pressed) {
    NC_LOCK;
    m->set_emergency(pressed);
}

void Nc::reset() {
    NC_LOCK;
    m->do_reset();
}

void Nc::set_auto_operator(bool on) {
    NC_LOCK;
    m->spec.auto_operator = on;
    if (!on) {
        for (auto& s : m->systems) s.auto_start_at = -1;
    }
}

void Nc::inject(const Fault& fault) {
    NC_LOCK;
    m->faults.push_back(fault);
}

void Nc::clear_faults() {
    NC_LOCK;
    m->faults.clear();
    m->link_down = false;
    m->fs.set_program_area_full(false);
    m->emg_after_start = m->reset_after_start = -1;
}

void Nc::set_link_down(bool down) {
    NC_LOCK;
    m->link_down = down;
}

bool Nc::link_down() const {
    NC_LOCK;
    return m->link_down;
}

void Nc::set_program_area_full(bool full) {
    NC_LOCK;
    m->fs.set_program_area_full(full);
}

void Nc::emergency_stop_after_start(long ticks) {
    NC_LOCK;
    m->emg_after_start = ticks;
}

void Nc::reset_after_start(long ticks) {
    NC_LOCK;
    m->reset_after_start = ticks;
}

void Nc::advance(long ticks) {
    NC_LOCK;
    for (long i = 0; i < ticks; ++i) m->step();
}

bool Nc::run_until_idle(long max_ticks) {
    NC_LOCK;
    auto busy = [&] {
        for (const auto& s : m->systems) {
            if (s.running || s.auto_start_at >= 0) return true;
        }
        return m->emg_at >= 0 || m->reset_at >= 0;
    };
    for (long i = 0; i < max_ticks; ++i) {
        if (!busy()) return true;
        m->step();
    }
    return !busy();
}

long long Nc::now() const {
    NC_LOCK;
    return m->now;
}

int Nc::condition(int system) const {
    NC_LOCK;
    const int s = m->resolve_system(system);
    return s < 0 ? -1 : m->condition(s);
}

int Nc::mode(int system) const {
    NC_LOCK;
    const int s = m->resolve_system(system);
    return s < 0 ? -1 : m->systems[static_cast<std::size_t>(s)].mode;
}

bool Nc::running(int system) const {
    NC_LOCK;
    const int s = m->resolve_system(system);
    return s >= 0 && m->systems[static_cast<std::size_t>(s)].running;
}

long long Nc::run_item(int system) const {
    NC_LOCK;
    const int s = m->resolve_system(system);
    auto it = m->system_registers.find({s, 37});
    return it == m->system_registers.end() ? 0 : it->second.number;
}

std::vector<double> Nc::position(int system) const {
    NC_LOCK;
    const int s = m->resolve_system(system);
    return s < 0 ? std::vector<double>{} : m->systems[static_cast<std::size_t>(s)].interp.command();
}

double Nc::spindle_angle() const {
    NC_LOCK;
    return m->systems.empty() ? 0.0 : m->systems[0].interp.spindle_angle();
}

std::string Nc::alarm(int system) const {
    NC_LOCK;
    const int s = m->resolve_system(system);
    return s < 0 ? std::string() : m->systems[static_cast<std::size_t>(s)].alarm;
}

bool Nc::current_block(int system, int& number, std::string& text) const {
    NC_LOCK;
    const int s = m->resolve_system(system);
    if (s < 0 || !m->systems[static_cast<std::size_t>(s)].running) return false;
    const Impl::System& sys = m->systems[static_cast<std::size_t>(s)];
    number = sys.interp.line();
    if (number < 1) return false;
    std::size_t begin = 0;
    for (int line = 1; line < number && begin != std::string::npos; ++line) {
        begin = sys.program_text.find('\n', begin);
        if (begin != std::string::npos) ++begin;
    }
    if (begin == std::string::npos) return false;
    text = sys.program_text.substr(begin, sys.program_text.find('\n', begin) - begin);
    if (!text.empty() && text.back() == '\r') text.pop_back();
    return true;
}

long long Nc::runs_started(int system) const {
    NC_LOCK;
    const int s = m->resolve_system(system);
    return s < 0 ? 0 : m->systems[static_cast<std::size_t>(s)].runs;
}

ServoAxis Nc::servo_axis(int system, int axis) const {
    NC_LOCK;
    const int g = system >= 1 && system <= m->n() ? m->resolve_axis(Variant::system, system, axis) : -1;
    return g < 0 ? ServoAxis{} : m->axes[static_cast<std::size_t>(g)].model;
}

ServoAxis Nc::spindle_axis() const {
    NC_LOCK;
    return m->spindles.empty() ? ServoAxis{} : m->axes[static_cast<std::size_t>(m->spindles[0])].model;
}

void Nc::set_injection(int system, int axis, Injection point, double value) {
    NC_LOCK;
    const int g = system >= 1 && system <= m->n() ? m->resolve_axis(Variant::system, system, axis) : -1;
    if (g >= 0) m->axes[static_cast<std::size_t>(g)].model.set_injection(point, value);
}

double Nc::tapping_sync_error() const {
    NC_LOCK;
    return m->sync_error();
}

void Nc::set_sample_hook(SampleHook hook) {
    NC_LOCK;
    m->hook = std::move(hook);
}

bool Nc::take_changed() {
    NC_LOCK;
    const bool c = m->changed;
    m->changed = false;
    return c;
}

bool Nc::save_state(const std::filesystem::path& file) const {
    NC_LOCK;
    std::ostringstream out;
    out << "; Parameters of the simulated NC, as it keeps them between runs.\r\n";
    for (std::size_t i = 0; i < m->systems.size(); ++i) {
        out << "[System" << i + 1 << "]\r\n";
        for (const auto& [name, p] : m->systems[i].params) out << name << "=" << p.value << "\r\n";
    }
    for (std::size_t g = 0; g < m->axes.size(); ++g) {
        out << "[Axis" << g + 1 << "]\r\n";
        for (const auto& [name, p] : m->axes[g].params) out << name << "=" << p.value << "\r\n";
        for (const auto& [number, v] : m->axes[g].servo) out << "SV" << number << "=" << v << "\r\n";
    }
    std::error_code ec;
    return platform::fs::write_file_atomic(file, out.str(), ec);
}

bool Nc::load_state(const std::filesystem::path& file) {
    NC_LOCK;
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return false;
    const std::string path = platform::fs::to_system_path(file);
    auto value = [&](const std::string& section, const std::string& key, std::string& out) {
        char buffer[256] = {};
        GetPrivateProfileString(section.c_str(), key.c_str(), "\x01", buffer, sizeof buffer, path.c_str());
        out = buffer;
        return out != "\x01";
    };
    auto apply = [&](const std::string& section, std::map<std::string, ParamSpec>& params,
                     const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            std::string v;
            if (!value(section, name, v)) continue;
            ParamSpec p = params.count(name) ? params[name] : default_param(name);
            long long n = 0;
            if (p.limited && parse_integer(v, n) && (n < p.lower || n > p.upper)) continue;
            p.value = v;
            params[name] = p;
        }
    };
    for (std::size_t i = 0; i < m->systems.size(); ++i) {
        apply("System" + std::to_string(i + 1), m->systems[i].params, system_parameter_names());
    }
    for (std::size_t g = 0; g < m->axes.size(); ++g) {
        const std::string section = "Axis" + std::to_string(g + 1);
        apply(section, m->axes[g].params, axis_parameter_names());
        std::vector<char> keys(65536);
        const DWORD len = GetPrivateProfileString(section.c_str(), nullptr, "", keys.data(),
                                                  static_cast<DWORD>(keys.size()), path.c_str());
        for (DWORD i = 0; i < len;) {
            std::string key(keys.data() + i);
            if (key.empty()) break;
            i += static_cast<DWORD>(key.size()) + 1;
            long long number = 0, v = 0;
            std::string text;
            if (key.size() > 2 && (key[0] == 'S' || key[0] == 's') && (key[1] == 'V' || key[1] == 'v') &&
                parse_integer(key.substr(2), number) && number >= 1 && value(section, key, text) &&
                parse_integer(text, v) && v >= 0 && v <= 65535) {
                m->axes[g].servo[static_cast<int>(number)] = static_cast<std::uint16_t>(v);
            }
        }
    }
    m->mark_dirty();
    return true;
}

}  // namespace sim
