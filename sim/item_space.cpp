// sim/item_space.cpp
// The NC's data items: each read and write resolved by its item number and
// address fields to the value that answers it, in the form the caller asks.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>

#include "ncwire/codes.h"
#include "platform/codec.h"
#include "sim/nc_impl.h"

namespace sim {

// Answers reads and takes writes of NC items against the state held in Nc::Impl: registers, part
// systems, axes and their parameters. A read builds a short-lived ItemRead, whose run() picks a
// handler by item number; the handler finds the value and passes it to answer(), which converts it
// to the requested type. A write goes through the same groups of items in the same order and
// stores under the same keys, so that a later read finds the value. Parameter writes first ask
// parameter_fault() whether a configured fault should answer instead. Both directions turn system
// and axis numbers into indexes with resolve_system() and resolve_axis(), where -1 means no such
// address.
constexpr const char* kConditionTexts[] = {"RST", "EMG", "RDY", "AUT", "SYN", "CRS", "BST", "HLD"};
constexpr const char* kModeTexts[] = {"MEM", "232", "LNK", "MDI", "PC ", "MNL", "JOG", "RPD",
                                      "J+H", "R+H", "HDL", "STP", "ZRN", "DRT", "INI"};
constexpr int kRecordedValuesMinor = 31161;  // with the sampling registers' major class

// Gives nullptr for a number outside the table, so the caller has to test the result.
const char* condition_text(int condition) {
    return condition >= 0 && condition < static_cast<int>(std::size(kConditionTexts)) ? kConditionTexts[condition]
                                                                                       : nullptr;
}

const char* mode_text(int mode) {
    return mode >= 0 && mode < static_cast<int>(std::size(kModeTexts)) ? kModeTexts[mode] : nullptr;
}

namespace {

// Parameters are kept as strings; this restores their kind. "100" becomes the number 100, while
// "B" stays text.
Datum datum_of(const std::string& value) {
    long long n = 0;
    if (parse_integer(value, n)) return Datum::of(n);
    return Datum::of(value);
}

std::string text_of(const Datum& d) { return d.is_text ? d.text : std::to_string(d.number); }

// The key a register without an item number is kept by; false for a minor
// class no register has (negative, or beyond what the key can hold).
bool unknown_minor_key(int minor, int& key) {
    // The limit is tested by subtraction, before the sum is formed, because overflow of a signed
    // int is undefined.
    if (minor < 0 || minor > std::numeric_limits<int>::max() - kUnknownMinorKey) return false;
    // Registers with an item number live in the same maps under that number, hence the offset for
    // those without one.
    key = kUnknownMinorKey + minor;
    return true;
}

// Cuts the value to the low bits of the type and extends the sign: 200 as type 1 gives -56, and
// 40000 as type 2 gives -25536. Types 3 and 5 both take 32 bits.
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
    // Type 0 asks for no conversion: the value goes out as a number or a text, just as it is held.
    case 0:
        out = v;
        return kOk;
    case 1: case 2: case 3: case 5: {
        long long n = v.number;
        // Text that reads as an integer is converted first, so the letter rule below applies only
        // to what fails to parse: "B" as type 1 gives 66.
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
    // Type 18 is hexadecimal text without a prefix: 255 gives "FF". A value that is already text
    // passes through unchanged.
    case 18: {
        if (v.is_text) {
            out = v;
            return kOk;
        }
        char buffer[24];
        // The cast to 32 bits comes first so that a negative number gives eight digits even where
        // long has 64 bits: -1 gives "FFFFFFFF".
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
    // These are range tests, so they depend on the numeric order of the item constants; an item
    // numbered inside a range is taken as a register unless it is excluded by name.
    return (item >= nc_item::kSamplingCommand && item <= nc_item::kSamplingSetUp) || item == nc_item::kTandemWord ||
           (item >= nc_item::kSeriesStartKind && item <= nc_item::kSamplingReserved7 && item != nc_item::kSerialNumber) ||
           item == nc_item::kTuningRequest;
}
bool is_drive_item(int item) { return item >= nc_item::kInjectionSetting && item <= nc_item::kDriveAnswerAux; }

// Maps item numbers to the names the parameters are stored under. Reading and writing both look
// here, so one entry makes an item available in both directions.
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
    // A name without a listed default counts as "0", and a default carries no limits.
    return ParamSpec{it == defaults.end() ? "0" : it->second, false, 0, 0};
}

// Text that is not an integer counts as 0, so a parameter holding "B" yields 0 here.
long long param_number(const std::map<std::string, ParamSpec>& params, const std::string& name) {
    auto it = params.find(name);
    const ParamSpec p = it == params.end() ? default_param(name) : it->second;
    long long n = 0;
    return parse_integer(p.value, n) ? n : 0;
}


// Returns an index counted from 0. With two part systems, 0 and 1 give index 0, 2 gives index 1, 3
// and 4 (the groups) give index 0, and anything else gives -1.
int Nc::Impl::resolve_system(int system) const {
    if (system == 0) return n() > 0 ? 0 : -1;
    if (system >= 1 && system <= n()) return system - 1;
    if (system == n() + 1 || system == n() + 2) return n() > 0 ? 0 : -1;  // the groups answer for system 1
    return -1;
}

// Returns an index into axes, or -1. The PLC and spindle variants choose their own list whatever
// the system number is; for the part-system variant the system number chooses the list.
int Nc::Impl::resolve_axis(Variant v, int system, int axis) const {
    // Axis numbers count from 1; anything below (the field is a whole word on the wire) names none.
    if (axis < 1) return -1;
    const int a = axis - 1;
    // The lists hold indexes into axes, and a position past the end of a list names no axis.
    auto in = [&](const std::vector<int>& list) { return a < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(a)] : -1; };
    if (v == Variant::plc) return in(plc);
    if (v == Variant::spindle) return in(spindles);
    if (system == 0) return a < static_cast<int>(axes.size()) ? a : -1;  // plain serial over every axis
    if (system < 0) return -1;
    if (system <= n()) return in(systems[static_cast<std::size_t>(system - 1)].axes);
    // The two numbers after the last part system address the groups: with two systems, 3 is the
    // PLC axes and 4 the spindles.
    if (system == n() + 1) return in(plc);
    if (system == n() + 2) return in(spindles);
    return -1;
}

// The first fault that fits decides the answer. A negative item in a fault fits any item, and a
// fault of the refuse_write kind is passed over for reads.
std::int32_t Nc::Impl::fault_for(int item, bool write) {
    for (auto it = faults.begin(); it != faults.end(); ++it) {
        if (it->kind == Fault::Kind::no_acknowledge) continue;
        if (it->kind == Fault::Kind::refuse_write && !write) continue;
        if (it->item >= 0 && it->item != item) continue;
        // The code is copied before the fault may be erased, since erasing invalidates the
        // iterator.
        const std::int32_t code = it->code;
        // A count of 2 answers twice and then removes the fault; a count of 0 keeps it in force
        // without end.
        if (it->count > 0 && --it->count == 0) faults.erase(it);
        return code;
    }
    return kOk;
}

// One read of one item: where it was addressed and the form the caller asked
// for. Each class of item answers in a function of its own.
class Nc::Impl::ItemRead {
public:
    // Keeps references to the NC and to the caller's result, so the object must not outlive the
    // call that made it.
    ItemRead(Nc::Impl& nc, const ItemRef& ref, int system, int axis, int major, int minor, int type, Datum& out)
        : m_nc(nc), m_variant(ref.variant), m_item(ref.item), m_ct(nc.spec.controller_type), m_system(system),
          m_axis(axis), m_major(major), m_minor(minor), m_type(type), m_out(out) {}

    std::int32_t run() {
        // Item -1 has no number to dispatch on and is told apart by its classes, so it is taken
        // out first.
        if (m_item == -1) return unnumbered();
        if (is_register_item(m_item)) return sampling_register();
        if (is_drive_item(m_item)) return drive_register();
        if (auto it = system_param_items().find(m_item); it != system_param_items().end()) {
            return system_parameter(it->second);
        }
        if (auto it = axis_param_items().find(m_item); it != axis_param_items().end()) {
            return axis_parameter(it->second);
        }
        switch (m_item) {
        case nc_item::kAxesPerSystem: return axes_per_system();
        case nc_item::kPartSystems: return number(m_nc.n());
        case nc_item::kNcAxes:
            // axes holds the PLC and spindle axes too, so they are subtracted to leave those of
            // the part systems.
            return number(static_cast<long long>(m_nc.axes.size() - m_nc.plc.size() - m_nc.spindles.size()));
        case nc_item::kPlcAxes: return number(static_cast<long long>(m_nc.plc.size()));
        case nc_item::kSpindles: return number(static_cast<long long>(m_nc.spindles.size()));
        case nc_item::kCondition: return condition();
        case nc_item::kMode: return mode();
        case nc_item::kCompensationWords: return compensation_word();
        case nc_item::kCompensationBlock: return compensation_block();
        case nc_item::kAmplifierType: case nc_item::kEncoderType: case nc_item::kMotorType: case nc_item::kServoVersion:
        case nc_item::kCurrentFactor: case nc_item::kDriveKind: case nc_item::kFilterFrequency: return drive_identity();
        case nc_item::kSpindleAmplifierType: case nc_item::kSpindleVersion: case nc_item::kSpindleUnit:
            return spindle_identity();
        case nc_item::kServoParameter: return servo_parameter();
        case kItemSoftMinus: case kItemSoftPlus: return soft_limit();
        case kItemAlarmMessage: return alarm_message();
        case nc_item::kModelText: return text(m_nc.spec.model);
        case nc_item::kModelTextEx: return text(m_nc.spec.type_ex);
        case nc_item::kSerialNumber: return text(m_nc.spec.serial_no);
        case nc_item::kModelVariant: return text(m_nc.spec.model_variant);
        case nc_item::kBasePeriodCode: return number(m_nc.spec.base_period_code);
        case nc_item::kAxisName: case nc_item::kSerialAxisName: return axis_name();
        case nc_item::kAxisMask: return axis_mask();
        default: return kNoSuchItem;
        }
    }

private:
    using Axis = Nc::Impl::Axis;

    // The pointer is null when the address names no axis; the handlers turn that into kBadAddress,
    // apart from the unit of a part system.
    Axis* axis_at(Variant v) {
        const int g = m_nc.resolve_axis(v, m_system, m_axis);
        return g < 0 ? nullptr : &m_nc.axes[static_cast<std::size_t>(g)];
    }
    std::int32_t text(const std::string& t) { return answer(Datum::of(t), m_type, m_out); }
    std::int32_t number(long long v) { return answer(Datum::of(v), m_type, m_out); }
    // A register that was never written reads as 0, not as an error.
    std::int32_t stored(const std::map<int, Datum>& values, int key) {
        auto it = values.find(key);
        return answer(it == values.end() ? Datum::of(0) : it->second, m_type, m_out);
    }

    // A register the item table does not name, kept by its minor class.
    std::int32_t unnumbered() {
        int key = 0;
        if (!unknown_minor_key(m_minor, key)) return kNoSuchItem;
        // Type 0 keeps its drive registers under major 200. On type 1 the unnumbered registers
        // outside major 1 are the drives'.
        const bool drive = m_ct == 0 ? m_major == 200 : m_major != 1;
        if (!drive) {
            // The older NC models report the values recorded at this minor class.
            if (long long v = 0; m_minor == kRecordedValuesMinor && m_nc.sampler.read(nc_item::kElapsedValues, v)) {
                return number(v);
            }
            return stored(m_nc.registers, key);
        }
        Axis* a = axis_at(m_variant);
        if (!a) return kBadAddress;
        return stored(a->drive, key);
    }

    std::int32_t sampling_register() {
        if (m_item == nc_item::kFunctionSupport) return number(m_nc.spec.function_support);
        // The sampler's own value takes precedence over what was last written to the register.
        if (long long v = 0; m_nc.sampler.read(m_item, v)) return number(v);
        // These three are kept for each part system, under the resolved index, so system numbers 0
        // and 1 share one entry.
        if (m_item == nc_item::kRunRequest || m_item == nc_item::kRunState || m_item == nc_item::kSeriesState) {
            const int s = m_nc.resolve_system(m_system);
            if (s < 0) return kBadAddress;
            auto it = m_nc.system_registers.find({s, m_item});
            return answer(it == m_nc.system_registers.end() ? Datum::of(0) : it->second, m_type, m_out);
        }
        return stored(m_nc.registers, m_item);
    }

    std::int32_t drive_register() {
        Axis* a = axis_at(m_variant);
        if (!a) return kBadAddress;
        // A kind-0 drive's current factor, at any time.
        if (m_item == nc_item::kDriveFactor) return number(m_nc.factor(*a));
        return stored(a->drive, m_item);
    }

    std::int32_t system_parameter(const std::string& name) {
        const int s = m_nc.resolve_system(m_system);
        if (s < 0) return kBadAddress;
        const auto& params = m_nc.systems[static_cast<std::size_t>(s)].params;
        auto p = params.find(name);
        // A parameter the machine file leaves out reads as its default, without being added to the
        // map.
        return answer(datum_of(p == params.end() ? default_param(name).value : p->second.value), m_type, m_out);
    }

    std::int32_t axis_parameter(const std::string& name) {
        Axis* a = axis_at(m_variant);
        if (!a) {
            // Type 1 names the unit of the part system and of its axes by one pair.
            if (m_item == nc_item::kUnit && m_axis == 0 && m_nc.resolve_system(m_system) >= 0) {
                const auto& params = m_nc.systems[static_cast<std::size_t>(m_nc.resolve_system(m_system))].params;
                auto p = params.find("I_unit");
                return text(p == params.end() ? default_param("I_unit").value : p->second.value);
            }
            return kBadAddress;
        }
        auto p = a->params.find(name);
        return answer(datum_of(p == a->params.end() ? default_param(name).value : p->second.value), m_type, m_out);
    }

    // Resolves the system number itself, because resolve_system() would give the groups the axis
    // count of system 1. With two systems, 3 counts the PLC axes and 4 the spindles.
    std::int32_t axes_per_system() {
        const int n = m_nc.n();
        if (m_system >= 1 && m_system <= n) {
            return number(static_cast<long long>(m_nc.systems[static_cast<std::size_t>(m_system - 1)].axes.size()));
        }
        if (m_system == 0) return number(n > 0 ? static_cast<long long>(m_nc.systems[0].axes.size()) : 0);
        if (m_system == n + 1) return number(static_cast<long long>(m_nc.plc.size()));
        if (m_system == n + 2) return number(static_cast<long long>(m_nc.spindles.size()));
        return kBadAddress;
    }

    std::int32_t condition() {
        const int s = m_nc.resolve_system(m_system);
        if (s < 0) return kBadAddress;
        const int c = m_nc.condition(s);
        if (m_ct == 1) {
            // Status word: bits 0 and 1 set while the NC is in order, bit 5 while reset is on.
            const long long word = c == kCondEmergency ? 0x0 : (c == kCondReset ? 0x23 : (c == kCondAutomatic ? 0x0B : 0x03));
            return number(word);
        }
        // On type 0 a read as text gets the three-letter name and other types get the number.
        if (m_type == 16) return text(kConditionTexts[c]);
        return number(c);
    }

    // The alarm text in the code page the controller's clients read.
    std::int32_t alarm_message() {
        const int s = m_nc.resolve_system(m_system);
        if (s < 0) return kBadAddress;
        return text(platform::codec::to_cp932(m_nc.systems[static_cast<std::size_t>(s)].alarm));
    }

    std::int32_t mode() {
        const int s = m_nc.resolve_system(m_system);
        if (s < 0) return kBadAddress;
        const int m = m_nc.systems[static_cast<std::size_t>(s)].mode;
        // Type 1 reports the mode as one set bit. Modes 0 to 4 keep their number, 13 moves in at
        // bit 5, and 5 to 12 shift up by one: mode 3 gives 8, mode 13 gives 32 and mode 5 gives
        // 64.
        if (m_ct == 1) {
            int bit;
            if (m <= 4) bit = m;
            else if (m == 13) bit = 5;
            else bit = m <= 12 ? m + 1 : 14;
            return number(1LL << bit);
        }
        // A mode outside the table answers with three blanks, the same width as the names.
        if (m_type == 16) return text(m >= 0 && m <= 14 ? kModeTexts[m] : "   ");
        return number(m);
    }

    std::int32_t compensation_word() {
        // Minor 0 skips the check and reads the entry kept under key 0.
        if (m_minor != 0) {
            // Type 0 has 32 words two apart, 105700 to 105762; type 1 has 16 words ten apart, 3100
            // to 3250. On type 1, 3110 is the second word and 3105 is refused.
            const int base = m_ct == 0 ? 105700 : 3100, step = m_ct == 0 ? 2 : 10, count = m_ct == 0 ? 32 : 16;
            if (m_minor < base || (m_minor - base) % step != 0 || (m_minor - base) / step >= count) return kNoSuchItem;
        }
        // Tested with count() first, because operator[] alone would add an entry on a read.
        return number(m_nc.comp6.count(m_minor) ? m_nc.comp6[m_minor] : 0);
    }

    std::int32_t compensation_block() {
        if (m_minor != 0) {
            // Both types have 28 entries: minors 142 to 169 on type 0, and 52 to 916 in steps of
            // 32 on type 1.
            const int base = m_ct == 0 ? 142 : 52, step = m_ct == 0 ? 1 : 32;
            if (m_minor < base || (m_minor - base) % step != 0 || (m_minor - base) / step >= 28) return kNoSuchItem;
        }
        return number(m_nc.comp41.count(m_minor) ? m_nc.comp41[m_minor] : 0);
    }

    // What the machine file says of an axis's amplifier, encoder and motor.
    std::int32_t drive_identity() {
        Axis* a = axis_at(m_variant);
        if (!a) return kBadAddress;
        switch (m_item) {
        case nc_item::kAmplifierType: return text(a->spec.amp_type);
        case nc_item::kEncoderType: return text(a->spec.encoder);
        case nc_item::kMotorType: return text(a->spec.motor);
        case nc_item::kServoVersion: return text(a->spec.sv_version);
        case nc_item::kCurrentFactor: return number(m_nc.factor(*a));
        case nc_item::kDriveKind: return number(a->spec.drive_kind);
        // The filter frequency is what remains here. A positive value from the machine file wins;
        // otherwise the axis model supplies it.
        default: return number(a->spec.aflt_freq > 0 ? a->spec.aflt_freq : a->model.adaptive_filter_frequency());
        }
    }

    std::int32_t spindle_identity() {
        // Looks among the spindles whatever variant the item was resolved to.
        Axis* a = axis_at(Variant::spindle);
        if (!a) return kBadAddress;
        return text(m_item == nc_item::kSpindleAmplifierType ? a->spec.amp_type
                    : (m_item == nc_item::kSpindleVersion ? a->spec.sp_version : a->spec.sp_unit));
    }

    std::int32_t servo_parameter() {
        Axis* a = axis_at(m_variant);
        if (!a) return kBadAddress;
        // Type 0 uses the minor class as the parameter number; type 1 adds 42200 to it, so 42205
        // is parameter 5.
        const int parameter = m_ct == 0 ? m_minor : m_minor - 42200;
        if (parameter < 1) return kNoSuchItem;
        auto it = a->servo.find(parameter);
        const std::uint16_t raw = it == a->servo.end() ? 0 : it->second;
        // The parameter is a 16-bit word: a wider read gives it unsigned.
        if (m_type == 2 || m_type == 1) return number(static_cast<std::int16_t>(raw));
        return number(raw);
    }

    std::int32_t soft_limit() {
        Axis* a = axis_at(m_variant);
        if (!a) return kBadAddress;
        char buffer[32];
        // The limit goes out as text with three decimals: 12.5 becomes "12.500".
        std::snprintf(buffer, sizeof buffer, "%.3f", m_item == kItemSoftMinus ? a->spec.soft_minus : a->spec.soft_plus);
        return text(buffer);
    }

    std::int32_t axis_name() {
        Axis* a = axis_at(m_variant);
        if (!a) return kBadAddress;
        return text(a->spec.name);
    }

    std::int32_t axis_mask() {
        int s;
        if (m_minor == 0) {
            s = m_nc.resolve_system(m_system);
        } else {
            // The minor class carries the part system: on type 0, 102589 is the first and 102789
            // the second; on type 1 they are 2432 and 2532.
            const int base = m_ct == 0 ? 102589 : 2432, step = m_ct == 0 ? 200 : 100;
            if (m_minor < base || (m_minor - base) % step != 0) return kNoSuchItem;
            s = (m_minor - base) / step;
        }
        if (s < 0 || s >= m_nc.n()) return kBadAddress;
        // One bit is set for each axis of the system: three axes give 7, and none gives 0.
        return number((1LL << m_nc.systems[static_cast<std::size_t>(s)].axes.size()) - 1);
    }

    Nc::Impl& m_nc;
    const Variant m_variant;
    const int m_item;
    const int m_ct;  // controller type
    const int m_system, m_axis, m_major, m_minor, m_type;
    Datum& m_out;
};

std::int32_t Nc::Impl::read(const ItemRef& ref, int system, int axis, int major, int minor, int type, Datum& out) {
    return ItemRead(*this, ref, system, axis, major, minor, type, out).run();
}

// Matches by servo parameter number when one is given, and by name otherwise. kOk means that the
// write may go on.
std::int32_t Nc::Impl::parameter_fault(const std::string& name, int servo_number) {
    for (auto it = parameter_faults.begin(); it != parameter_faults.end(); ++it) {
        const bool match = servo_number > 0 ? sv::number_of(it->parameter) == servo_number : it->parameter == name;
        // The short circuit makes only matching writes count. With from_write at 3, two writes
        // pass and the third is answered by the fault.
        if (!match || ++it->writes_seen < it->from_write) continue;
        const std::int32_t code = it->cuts_link ? kTimeOutLink : it->code;
        // Cutting the link outlasts this write: link_down stays set here even when the fault
        // itself is used up and removed.
        if (it->cuts_link) link_down = true;
        if (it->count > 0 && --it->count == 0) parameter_faults.erase(it);
        return code;
    }
    return kOk;
}

std::int32_t Nc::Impl::write_param(std::map<std::string, ParamSpec>& params, const std::string& name, const Datum& v) {
    // Asked before the value is checked, so a write later refused for its type or range still
    // counts towards the fault.
    if (const auto f = parameter_fault(name, 0); f != kOk) return f;
    auto it = params.find(name);
    ParamSpec p = it == params.end() ? default_param(name) : it->second;
    long long current = 0;
    // The present value, or the default, decides the form: a parameter holding an integer accepts
    // only integers, and the others take text.
    const bool numeric = parse_integer(p.value, current);
    std::string next;
    if (numeric) {
        long long n = v.number;
        if (v.is_text && !parse_integer(v.text, n)) return kBadType;
        // Both limits are themselves allowed, and they apply to numeric parameters only.
        if (p.limited && (n < p.lower || n > p.upper)) return kOutOfRange;
        next = std::to_string(n);
    } else {
        next = text_of(v);
        // Text may have up to 31 characters.
        if (next.size() > 31) return kOutOfRange;
    }
    p.value = next;
    // The whole entry is put back, so its limits survive the write. Nothing has been changed
    // before this point, and a refused write leaves the old value.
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
    // The result tells whether n can be used; it is false only for text that is not an integer.
    auto as_number = [](const Datum& d, long long& n) {
        n = d.number;
        return !d.is_text || parse_integer(d.text, n);
    };
    if (item == -1) {
        int key = 0;
        if (!unknown_minor_key(minor, key)) return kNoSuchItem;
        const bool drive = ct == 0 ? major == 200 : major != 1;
        if (!drive) {
            // The value is kept in the form it came in. The sampler takes numbers, so text is
            // stored without being passed on.
            registers[key] = value;
            long long n = 0;
            if (as_number(value, n)) sampling_write(major, minor, -1, n);
            return kOk;
        }
        Axis* a = axis_at(ref.variant);
        if (!a) return kBadAddress;
        a->drive[key] = value;
        return kOk;
    }
    if (is_register_item(item)) {
        if (item == nc_item::kFunctionSupport) return kReadOnly;
        Datum v = value;
        // The PLC device register may hold text. The others are turned into numbers first, so "5"
        // is stored as 5.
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
            if (item == nc_item::kRunState) {
                // Writing 0 marks the start as awaited and any other value clears the mark; the
                // operator is called in both cases.
                systems[static_cast<std::size_t>(s)].start_awaited = v.number == 0;
                arm_auto_operator(systems[static_cast<std::size_t>(s)]);
            } else if (item == nc_item::kRunRequest && sampler.msequence_armed()) {
                arm_auto_operator(systems[static_cast<std::size_t>(s)], true);
            }
            if (item == nc_item::kSeriesState) sampling_write(major, minor, item, v.number);
            return kOk;
        }
        // The check precedes the store, so a refused start leaves the register and the sampler
        // untouched.
        if (item == nc_item::kCycleStart) {
            // Cycle start: every part system with something to run starts;
            // refused while a program runs.
            for (const System& s : systems) {
                if (s.running) return kNcRunning;
            }
        }
        registers[item] = v;
        // The sampler is told before the cycle start below, so it has the write by the time
        // programs begin to run.
        if (item != nc_item::kPlcDevice) sampling_write(major, minor, item, v.number);
        // The library's cycle start is the whole NC's: a part system it does
        // not wait on says nothing of a program it does not have.
        if (item == nc_item::kCycleStart) cycle_start_all(false, true);
        return kOk;
    }
    if (is_drive_item(item)) {
        Axis* a = axis_at(ref.variant);
        if (!a) return kBadAddress;
        long long n = 0;
        if (!as_number(value, n)) return kBadType;
        a->drive[item] = Datum::of(n);
        if (item == nc_item::kDriveRequest) {
            // These two values make the drive carry out a request; any other value is kept as the
            // axis's mode word.
            if (n == 0x201 || n == 0x281) {
                drive_request(*a);
            } else {
                a->mode_word = static_cast<int>(n);
            }
        }
        if (item == nc_item::kInjectionSetting) {
            // The upper 16 bits select the setting and the lower 16 carry its value: 0x640005 sets
            // the point to 5, and 0x630005 sets the gain to 5.
            if ((n >> 16) == 0x64) a->kind0_point = n & 0xFFFF;
            if ((n >> 16) == 0x63) a->kind0_gain = n & 0xFFFF;
        }
        return kOk;
    }
    if (auto it = system_param_items().find(item); it != system_param_items().end()) {
        // The group numbers resolve to the first part system, so a write addressed to them changes
        // that system's parameters.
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
        // A parameter number below 1 is reported first, even when the value is not a number
        // either.
        if (number < 1 || !as_number(value, v)) return number < 1 ? kNoSuchItem : kBadType;
        // The range covers both readings of a 16-bit word: -1 and 65535 are accepted and store the
        // same 0xFFFF.
        if (v < -32768 || v > 65535) return kOutOfRange;
        // Asked after the checks, unlike in write_param(), so a refused value does not count
        // towards the fault.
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
        // The read is made only for its check of the minor class: an address that cannot be read
        // must not create an entry. The value it returns is not used.
        if (const auto r = read(ref, system, axis, major, minor, 3, probe); r != kOk) return r;
        (item == nc_item::kCompensationWords ? comp6 : comp41)[minor] = v;
        changed = true;  // kept with the parameters
        return kOk;
    }
    default:
        // Items that can be read but have no branch above, such as the axis counts, the soft
        // limits and the alarm message, end here.
        return kReadOnly;
    }
}

}  // namespace sim
