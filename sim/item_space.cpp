// sim/item_space.cpp
// The NC's data items: each read and write resolved by its item number and
// address fields to the value that answers it, in the form the caller asks.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "ncwire/codes.h"
#include "sim/nc_impl.h"

namespace sim {

constexpr const char* kConditionTexts[] = {"RST", "EMG", "RDY", "AUT", "SYN", "CRS", "BST", "HLD"};
constexpr const char* kModeTexts[] = {"MEM", "232", "LNK", "MDI", "PC ", "MNL", "JOG", "RPD",
                                      "J+H", "R+H", "HDL", "STP", "ZRN", "DRT", "INI"};
constexpr int kRecordedValuesMinor = 31161;  // with the sampling registers' major class

const char* condition_text(int condition) {
    return condition >= 0 && condition < static_cast<int>(std::size(kConditionTexts)) ? kConditionTexts[condition]
                                                                                       : nullptr;
}

const char* mode_text(int mode) {
    return mode >= 0 && mode < static_cast<int>(std::size(kModeTexts)) ? kModeTexts[mode] : nullptr;
}

namespace {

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
    return (item >= nc_item::kSamplingCommand && item <= nc_item::kSamplingSetUp) || item == nc_item::kTandemWord ||
           (item >= nc_item::kSeriesStartKind && item <= nc_item::kSamplingReserved7 && item != nc_item::kSerialNumber) ||
           item == nc_item::kTuningRequest;
}
bool is_drive_item(int item) { return item >= nc_item::kInjectionSetting && item <= nc_item::kDriveAnswerAux; }

const std::map<int, std::string>& system_param_items() {
    static const std::map<int, std::string> m{{nc_item::kSystemOn, "SYS_ON"}, {nc_item::kBaseAxisI, "base_I"}, {nc_item::kBaseAxisJ, "base_J"}, {nc_item::kBaseAxisK, "base_K"},
                                              {nc_item::kInchSystem, "I_inch"}, {nc_item::kG1BaseFeed, "G1bF"},   {nc_item::kG1BaseTime, "G1btL"}, {nc_item::kG1SoftFilter, "SfiltG1"},
                                              {nc_item::kG0SoftFilter, "SfiltG0"}, {nc_item::kCommandType, "cmdtyp"}, {nc_item::kAbsoluteIncremental, "AbsInc"}, {nc_item::kInputUnit, "I_unit"},
                                              {nc_item::kTuningSwitch, "KVT"},   {nc_item::kAux08, "AUX08"}, {nc_item::kInchInput, "I_G20"}};
    return m;
}
const std::map<int, std::string>& axis_param_items() {
    static const std::map<int, std::string> m{
        {nc_item::kIncrementalAxis, "incax"}, {nc_item::kRotary, "rot"},  {nc_item::kExcluded, "exclude"}, {nc_item::kUnit, "unit"},     {nc_item::kRapid, "rapid"},     {nc_item::kClamp, "clamp"},
        {nc_item::kG0TimeLinear, "G0tL"},  {nc_item::kG0TimeFirst, "G0t1"}, {nc_item::kG1TimeLinear, "G1tL"},    {nc_item::kG1TimeFirst, "G1t1"},     {nc_item::kForwardGain, "fwd_g"},     {nc_item::kCompensation1, "comp1"},
        {nc_item::kCompensation2, "comp2"}, {nc_item::kFeedForwardGainG0, "ffgaing0"}, {nc_item::kFeedForwardOff, "vkxff_off"}, {nc_item::kSmoothingStart, "smgst"}, {nc_item::kTandemPartner, "tandem"}, {nc_item::kDiameter, "dia"},
        {nc_item::kCounterClockwise, "ccw"}};
    return m;
}

}  // namespace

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
    if (system < 0) return -1;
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
            if (long long v = 0; minor == kRecordedValuesMinor && sampler.read(nc_item::kElapsedValues, v)) return number(v);
            auto it = registers.find(kUnknownMinorKey + minor);
            return answer(it == registers.end() ? Datum::of(0) : it->second, type, out);
        }
        Axis* a = axis_at(ref.variant);
        if (!a) return kBadAddress;
        auto it = a->drive.find(kUnknownMinorKey + minor);
        return answer(it == a->drive.end() ? Datum::of(0) : it->second, type, out);
    }
    if (is_register_item(item)) {
        if (item == nc_item::kFunctionSupport) return number(spec.function_support);
        if (long long v = 0; sampler.read(item, v)) return number(v);
        if (item == nc_item::kRunRequest || item == nc_item::kRunState || item == nc_item::kSeriesState) {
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
        if (item == nc_item::kDriveFactor) return number(factor(*a));  // a kind-0 drive's current factor, at any time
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
            if (item == nc_item::kUnit && axis == 0 && resolve_system(system) >= 0) {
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
    case nc_item::kAxesPerSystem: {
        if (system >= 1 && system <= n()) return number(static_cast<long long>(systems[static_cast<std::size_t>(system - 1)].axes.size()));
        if (system == 0) return number(n() > 0 ? static_cast<long long>(systems[0].axes.size()) : 0);
        if (system == n() + 1) return number(static_cast<long long>(plc.size()));
        if (system == n() + 2) return number(static_cast<long long>(spindles.size()));
        return kBadAddress;
    }
    case nc_item::kPartSystems: return number(n());
    case nc_item::kNcAxes: return number(static_cast<long long>(axes.size() - plc.size() - spindles.size()));
    case nc_item::kPlcAxes: return number(static_cast<long long>(plc.size()));
    case nc_item::kSpindles: return number(static_cast<long long>(spindles.size()));
    case nc_item::kCondition: {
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
    case nc_item::kMode: {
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
    case nc_item::kCompensationWords: {
        if (minor != 0) {
            const int base = ct == 0 ? 105700 : 3100, step = ct == 0 ? 2 : 10, count = ct == 0 ? 32 : 16;
            if (minor < base || (minor - base) % step != 0 || (minor - base) / step >= count) return kNoSuchItem;
        }
        return number(comp6.count(minor) ? comp6[minor] : 0);
    }
    case nc_item::kCompensationBlock: {
        if (minor != 0) {
            const int base = ct == 0 ? 142 : 52, step = ct == 0 ? 1 : 32;
            if (minor < base || (minor - base) % step != 0 || (minor - base) / step >= 28) return kNoSuchItem;
        }
        return number(comp41.count(minor) ? comp41[minor] : 0);
    }
    case nc_item::kAmplifierType: case nc_item::kEncoderType: case nc_item::kMotorType: case nc_item::kServoVersion: case nc_item::kCurrentFactor: case nc_item::kDriveKind: case nc_item::kFilterFrequency: {
        Axis* a = axis_at(ref.variant);
        if (!a) return kBadAddress;
        switch (item) {
        case nc_item::kAmplifierType: return text(a->spec.amp_type);
        case nc_item::kEncoderType: return text(a->spec.encoder);
        case nc_item::kMotorType: return text(a->spec.motor);
        case nc_item::kServoVersion: return text(a->spec.sv_version);
        case nc_item::kCurrentFactor: return number(factor(*a));
        case nc_item::kDriveKind: return number(a->spec.drive_kind);
        default: return number(a->spec.aflt_freq > 0 ? a->spec.aflt_freq : a->model.adaptive_filter_frequency());
        }
    }
    case nc_item::kSpindleAmplifierType: case nc_item::kSpindleVersion: case nc_item::kSpindleUnit: {
        Axis* a = axis_at(Variant::spindle);
        if (!a) return kBadAddress;
        return text(item == nc_item::kSpindleAmplifierType ? a->spec.amp_type : (item == nc_item::kSpindleVersion ? a->spec.sp_version : a->spec.sp_unit));
    }
    case nc_item::kServoParameter: {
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
    case nc_item::kModelText: return text(spec.model);
    case nc_item::kModelTextEx: return text(spec.type_ex);
    case nc_item::kSerialNumber: return text(spec.serial_no);
    case nc_item::kModelVariant: return text(spec.model_variant);
    case nc_item::kBasePeriodCode: return number(spec.base_period_code);
    case nc_item::kAxisName: case nc_item::kSerialAxisName: {
        Axis* a = axis_at(ref.variant);
        if (!a) return kBadAddress;
        return text(a->spec.name);
    }
    case nc_item::kAxisMask: {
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

std::int32_t Nc::Impl::parameter_fault(const std::string& name, int servo_number) {
    for (auto it = parameter_faults.begin(); it != parameter_faults.end(); ++it) {
        const bool match = servo_number > 0 ? sv::number_of(it->parameter) == servo_number : it->parameter == name;
        if (!match || ++it->writes_seen < it->from_write) continue;
        const std::int32_t code = it->cuts_link ? kTimeOutLink : it->code;
        if (it->cuts_link) link_down = true;
        if (it->count > 0 && --it->count == 0) parameter_faults.erase(it);
        return code;
    }
    return kOk;
}

std::int32_t Nc::Impl::write_param(std::map<std::string, ParamSpec>& params, const std::string& name, const Datum& v) {
    if (const auto f = parameter_fault(name, 0); f != kOk) return f;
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
        if (item == nc_item::kFunctionSupport) return kReadOnly;
        Datum v = value;
        if (item != nc_item::kPlcDevice) {
            long long n = 0;
            if (!as_number(value, n)) return kBadType;
            v = Datum::of(n);
        }
        if (item == nc_item::kRunRequest || item == nc_item::kRunState || item == nc_item::kSeriesState) {
            const int s = resolve_system(system);
            if (s < 0) return kBadAddress;
            system_registers[{s, item}] = v;
            // The library's last step before it waits for the cycle start:
            // the automatic operator answers it.
            if (item == nc_item::kRunState || (item == nc_item::kRunRequest && sampler.msequence_armed())) {
                arm_auto_operator(systems[static_cast<std::size_t>(s)]);
            }
            if (item == nc_item::kSeriesState) sampling_write(major, minor, item, v.number);
            return kOk;
        }
        if (item == nc_item::kCycleStart) {
            // Cycle start: every part system with something to run starts;
            // refused while a program runs.
            for (const System& s : systems) {
                if (s.running) return kNcRunning;
            }
        }
        registers[item] = v;
        if (item != nc_item::kPlcDevice) sampling_write(major, minor, item, v.number);
        if (item == nc_item::kCycleStart) {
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
        if (item == nc_item::kDriveRequest) {
            if (n == 0x201 || n == 0x281) {
                drive_request(*a);
            } else {
                a->mode_word = static_cast<int>(n);
            }
        }
        if (item == nc_item::kInjectionSetting) {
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
    case nc_item::kServoParameter: {
        Axis* a = axis_at(ref.variant);
        if (!a) return kBadAddress;
        const int number = ct == 0 ? minor : minor - 42200;
        long long v = 0;
        if (number < 1 || !as_number(value, v)) return number < 1 ? kNoSuchItem : kBadType;
        if (v < -32768 || v > 65535) return kOutOfRange;
        if (const auto f = parameter_fault({}, number); f != kOk) return f;
        a->servo[number] = static_cast<std::uint16_t>(v & 0xFFFF);
        a->dirty = true;
        changed = true;
        return kOk;
    }
    case nc_item::kCompensationWords: case nc_item::kCompensationBlock: {
        long long v = 0;
        if (!as_number(value, v)) return kBadType;
        Datum probe;
        if (const auto r = read(ref, system, axis, major, minor, 3, probe); r != kOk) return r;
        (item == nc_item::kCompensationWords ? comp6 : comp41)[minor] = v;
        return kOk;
    }
    default:
        return kReadOnly;
    }
}

}  // namespace sim
