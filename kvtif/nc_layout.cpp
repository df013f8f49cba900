// kvtif/nc_layout.cpp
#include "kvtif/nc_layout.h"

#include <cstdlib>
#include <cstring>

#include "kvtif/messages.h"
#include "kvtif/nc_items.h"
#include "kvtif/parameter_files.h"
#include "kvtif/sampling_items.h"
#include "kvtif/state.h"
#include "kvtif/trace_log.h"

namespace kvtif {
namespace {

constexpr int kTextSize = 32;

// The one layout of the process, rebuilt by read_layout and used by all the lookups below. While
// it is being filled its system_count is still 0, and serial_of and system_axis_of rely on that.
NcSystemLayout g_layout;

int fail(int code) {
    KVTIF_ERROR_CHECK(code);
    return code;
}

// Counts beyond what the tables hold make set-up fail, never overrun them.
bool counts_fit(const NcSystemLayout& l) {
    // Seven part systems plus the two groups make exactly the nine rows of the tables. Negative
    // counts are refused as well, since the counts serve as loop bounds and row numbers.
    return l.nc_system_count >= 0 && l.nc_system_count <= kMaxNcSystems && l.plc_axis_count >= 0 &&
           l.plc_axis_count <= kMaxGroupAxes && l.spindle_count >= 0 && l.spindle_count <= kMaxGroupAxes;
}

// Must be called for the systems in ascending order: the serial axis number and the axis used for
// the mask both depend on the counts of the systems before this one.
int read_nc_system(int i) {
    NcSystemLayout& l = g_layout;
    const int field = i + 1;
    int count = 0;
    if (const int r = read_int(nc_item::kAxesPerSystem, field, 0, count); r != 0) return fail(r);
    if (count < 0 || count > kMaxAxesPerSystem) {
        WriteTraceLine("Too many axes in system %d: %d\n", field, count);
        return fail(kFailed);
    }
    // Stored before the axis loop, because serial_of refuses an axis at or beyond the system's
    // stored count.
    l.axis_count[i] = count;

    // The axis mask item has one minor class per system.
    int major = 0, minor = 0, type = 0;
    if (LookupNcDataAddress(nc_item::kAxisMask, &major, &minor, &type) != 0) return fail(kFailed);
    // Replaces the minor class from the table and keeps its major class and type. For i = 2 this
    // gives 2632 on type R31 and 102989 otherwise.
    minor = state().controller_type == kControllerR31 ? 2432 + 100 * i : 102589 + 200 * i;
    // The first system is asked with axis 8, a later one with the previous system's count plus 1:
    // after a system of 3 axes that is 4, after an empty one 1.
    const int mask_axis = i == 0 ? 8 : (l.axis_count[i - 1] == 0 ? 1 : l.axis_count[i - 1] + 1);
    std::int32_t mask = 0;
    if (const int r = NcReadItem(1, field, mask_axis, major, minor, &mask, type); r != 0) return fail(r);

    for (int j = 0; j < count; ++j) {
        int serial = 0;
        // Cannot fail here, since i and j lie within the counts just stored. With 3 axes in system
        // 0, axis 2 of system 1 gets serial 5, and the NC is asked for axis 6.
        serial_of(i, j, serial);
        if (serial >= kMaxSerialAxes) {
            WriteTraceLine("Too many axes: serial axis %d\n", serial);
            return fail(kFailed);
        }
        char text[kTextSize];
        if (const int r = read_text(nc_item::kAmplifierType, 0, serial + 1, text, kTextSize); r != 0) return fail(r);
        // A non-empty amplifier type marks the axis as present. This item is addressed by serial
        // axis under system field 0, the two below by system and the axis within it.
        if (text[0] != '\0') l.axis_state[i][j] = 0;
        if (const int r = read_text(nc_item::kExcluded, field, j + 1, text, kTextSize); r != 0) return fail(r);
        // Only a text starting with 0 clears the mark; an empty text leaves the axis excluded, as
        // read_layout preset it.
        if (text[0] == '0') l.excluded[i][j] = 0;
        int partner = 0;
        if (const int r = read_int(nc_item::kTandemPartner, field, j + 1, partner); r != 0) return fail(r);
        l.amp_connection[i][j] = 0;
        if (partner > 0) {
            int ps = 0, pa = 0;
            // The partner is a serial axis counted from 1. It is found only within systems whose
            // counts have been read by now; otherwise the connection stays 0.
            const bool found = system_axis_of(partner - 1, ps, pa);
            const auto bits = static_cast<std::uint32_t>(mask);
            // Both axes need their bit in the mask. With mask 5, axis 0 and a partner at axis 2
            // are connected, while a partner at axis 1 is not. The test against 32 keeps the shift
            // defined.
            if (found && pa < 32 && ((bits >> pa) & 1u) && ((bits >> j) & 1u)) l.amp_connection[i][j] = partner;
        }
    }
    return kOk;
}

}  // namespace

NcSystemLayout& layout() { return g_layout; }

int system_field(int system) {
    return system >= 0 && system < kMaxSystems && g_layout.system_kind[system] != kSystemKindNc ? 1 : system + 1;
}

// An index outside the tables selects the part systems' kind instead of reading past system_kind.
KindScope::KindScope(int system)
    : KindScope(system >= 0 && system < kMaxSystems ? g_layout.system_kind[system] : kSystemKindNc, Kind{}) {}
// The old kind is saved in the initialiser, before the body changes it. Scopes may therefore nest,
// each restoring what it found.
KindScope::KindScope(int kind, Kind) : m_nPrevious(current_system_kind()) { set_current_system_kind(kind); }
KindScope::~KindScope() { set_current_system_kind(m_nPrevious); }

bool serial_of(int system, int axis, int& serial) {
    // During set-up only the part systems count. Once system_count is set the groups count too, so
    // the PLC axes are numbered after the last part-system axis and the spindles after those.
    const int systems = g_layout.system_count > 0 ? g_layout.system_count : g_layout.nc_system_count;
    if (system < 0 || system >= systems || axis < 0 || axis >= g_layout.axis_count[system]) return false;
    serial = axis;
    for (int i = 0; i < system; ++i) serial += g_layout.axis_count[i];
    return true;
}

bool system_axis_of(int serial, int& system, int& axis) {
    const int systems = g_layout.system_count > 0 ? g_layout.system_count : g_layout.nc_system_count;
    if (serial < 0) return false;
    // Takes off each system's count until the rest fits. With counts 3 and 2, serial 4 leaves 1
    // after the first system, which is axis 1 of system 1. Empty systems are passed over, and the
    // outputs are written only on success.
    for (int i = 0; i < systems; ++i) {
        if (serial < g_layout.axis_count[i]) {
            system = i;
            axis = serial;
            return true;
        }
        serial -= g_layout.axis_count[i];
    }
    return false;
}

bool axis_in_use(int system, int axis) {
    const NcSystemLayout& l = g_layout;
    // In both tables 0 is the good value: present, and not excluded. The indices are not checked,
    // so callers must stay within the layout's counts.
    if (l.axis_state[system][axis] != 0 || l.excluded[system][axis] != 0) return false;
    if (l.system_kind[system] == kSystemKindPlc) return state().plc_support == 1;
    if (l.system_kind[system] == kSystemKindSpindle) return state().spindle_support == 1;
    return true;
}

int read_layout() {
    NcSystemLayout& l = g_layout;
    state().target_window = nullptr;
    l = NcSystemLayout{};
    // Everything starts as absent and excluded, so an axis takes part only after a read has
    // cleared its marks. Slots beyond the real axes keep their 1.
    for (auto& row : l.axis_state) for (int& v : row) v = 1;
    for (auto& row : l.excluded) for (int& v : row) v = 1;
    for (int& v : l.plc_flags) v = 1;
    for (int& v : l.spindle_flags) v = 1;
    state().selected_system = 0;
    state().selection_clear_requested = 1;
    state().sampling_kind = 0;
    reset_sampling_configuration();

    if (register_messages() != 0) return kFailed;
    if (const int r = ReadNcParameterFile(); r != 0) return fail(r);
    if (const int r = ReadServoParameterFile(); r != 0) return fail(r);

    // The counts below are NC-wide items, and the lookup would take them from a group's table if
    // an earlier kind were still set.
    set_current_system_kind(kSystemKindNc);
    const int ct = state().controller_type;
    if (const int r = read_int(nc_item::kPartSystems, 0, 0, l.nc_system_count); r != 0) return fail(r);
    if (const int r = read_int(nc_item::kNcAxes, 0, 0, l.total_axis_count); r != 0) return fail(r);
    if (ct == kControllerR5qt || ct == kControllerR31) {
        if (const int r = read_int(nc_item::kPlcAxes, 0, 0, l.plc_axis_count); r != 0) return fail(r);
    }
    if (const int r = read_int(nc_item::kSpindles, 0, 0, l.spindle_count); r != 0) return fail(r);
    // Has to come before the loops that use these counts as indices into the fixed tables.
    if (!counts_fit(l)) {
        WriteTraceLine("NC layout beyond the tables: systems %d, PLC axes %d, spindles %d\n", l.nc_system_count,
                       l.plc_axis_count, l.spindle_count);
        return fail(kFailed);
    }
    for (int i = 0; i < l.nc_system_count; ++i) {
        if (const int r = read_nc_system(i); r != 0) return r;
    }
    int serial_end = 0;
    for (int i = 0; i < l.nc_system_count; ++i) serial_end += l.axis_count[i];
    // Counts that each fit can still be too many together: 24 part-system axes with 7 PLC axes and
    // 7 spindles make 38, above the 32 of the per-axis tables.
    if (serial_end + l.plc_axis_count + l.spindle_count > kMaxSerialAxes) {
        WriteTraceLine("Too many axes: %d\n", serial_end + l.plc_axis_count + l.spindle_count);
        return fail(kFailed);
    }

    // The groups are not systems of the layout yet: their items are read by kind.
    char text[kTextSize];
    {
        const KindScope plc = KindScope::OfKind(kSystemKindPlc);
        for (int k = 0; k < l.plc_axis_count; ++k) {
            // A failed read counts as present here, whereas in the spindle loop it ends the
            // set-up.
            if (read_text(nc_item::kAmplifierType, 0, k + 1, text, kTextSize) != 0 || text[0] != '\0') l.plc_flags[k] = 0;
            // This row is the one the PLC group takes further down; the spindles use the row after
            // it.
            l.excluded[l.nc_system_count][k] = 0;
        }
    }
    {
        const KindScope spindle = KindScope::OfKind(kSystemKindSpindle);
        for (int k = 0; k < l.spindle_count; ++k) {
            if (const int r = read_text(nc_item::kSpindleAmplifierType, 0, k + 1, text, kTextSize); r != 0) return fail(r);
            if (text[0] != '\0') l.spindle_flags[k] = 0;
            l.excluded[l.nc_system_count + 1][k] = 0;
        }
    }

    if (ct == kControllerR5qt || ct == kControllerR31) {
        const int n = l.nc_system_count;
        for (int i = 0; i < n; ++i) l.system_kind[i] = kSystemKindNc;
        l.system_kind[n] = kSystemKindPlc;
        l.axis_count[n] = l.plc_axis_count;
        l.system_kind[n + 1] = kSystemKindSpindle;
        l.axis_count[n + 1] = l.spindle_count;
        // Copies all seven flags, so slots without an axis carry over their preset 1 and stay
        // absent.
        for (int k = 0; k < kMaxGroupAxes; ++k) {
            l.axis_state[n][k] = l.plc_flags[k];
            l.axis_state[n + 1][k] = l.spindle_flags[k];
        }
        l.total_axis_count += l.plc_axis_count + l.spindle_count;
        // Set last, once the kinds and counts of both groups are in place, because from here on
        // the lookups include the groups.
        l.system_count = n + 2;
    }
    return kOk;
}

int read_model_code() {
    char text[kTextSize];
    set_current_system_kind(kSystemKindNc);
    if (const int r = read_text(nc_item::kModelText, 0, 0, text, kTextSize); r != 0) return fail(kFailed);
    char digits[5] = {};
    // The four characters after the first four are the model number, and the fifth byte of digits
    // ends it for strtol. A text with 1009 there gives code 11. A shorter text leaves 0, which
    // matches no case and ends as -1.
    if (std::strlen(text) >= 4) std::memcpy(digits, text + 4, 4);
    const long number = std::strtol(digits, nullptr, 10);
    int code = -1;
    switch (number) {
    case 1006: code = 0; break;
    case 1007: code = 1; break;
    case 1003: code = 10; break;
    case 1009: code = 11; break;
    case 1012: code = 12; break;
    case 1015: code = 13; break;
    case 1018: code = 14; break;
    case 1002: code = 1002; break;
    default: break;
    }
    state().model_code = code;
    return code == -1 ? kFailed : kOk;
}

// Writes 0 to the transfer item of every axis in the layout and sees whether the NC takes it. The
// outputs are only ever lowered to 0, so the caller must preset them; one refused axis is enough
// to mark its whole group as unsupported.
int probe_support(int& plc_support, int& spindle_support) {
    const NcSystemLayout& l = g_layout;
    for (int i = 0; i < l.system_count; ++i) {
        int major = 0, minor = 0, type = 0;
        const KindScope kind(i);
        if (const int r = LookupNcDataAddress(nc_item::kTransfer, &major, &minor, &type); r != 0) return fail(r);
        for (int j = 0; j < l.axis_count[i]; ++j) {
            std::int32_t zero = 0;
            if (NcWriteItem(1, system_field(i), j + 1, major, minor, &zero, type) == 0) continue;
            if (l.system_kind[i] == kSystemKindPlc) plc_support = 0;
            if (l.system_kind[i] == kSystemKindSpindle) spindle_support = 0;
        }
    }
    set_current_system_kind(kSystemKindNc);
    return kOk;
}

int function_support_bit(int bit, int& value) {
    value = 0;
    int major = 0, minor = 0, type = 0;
    {
        // The kind matters only to the lookup, so the scope closes before the read, which works
        // from the classes already found.
        const KindScope nc = KindScope::OfKind(kSystemKindNc);
        if (const int r = LookupNcDataAddress(nc_item::kFunctionSupport, &major, &minor, &type); r != 0) return fail(r);
    }
    std::int32_t word = 0;
    if (NcReadItem(1, 0, 0, major, minor, &word, type) != 0) word = 0;
    // For a word of 5, bits 0 and 2 give 1 and bit 1 gives 0. A bit number outside 0 to 15 leaves
    // the value at 0.
    if (bit >= 0 && bit <= 15) value = (word >> bit) & 1;
    return kOk;
}

// Asks the NC for the code where it can give one and otherwise derives it from the model. The
// lookup uses the current kind, so callers set the NC kind first. In arm_run_time_out only 6 and 7
// can be timed, so any other code ends that run.
int base_period_code(int* code) {
    if (!code) return fail(kFailed);
    int major = 0, minor = 0, type = 0;
    if (const int r = LookupNcDataAddress(nc_item::kBasePeriodCode, &major, &minor, &type); r != 0) return fail(r);
    if (state().controller_type == kControllerR31) {
        std::int32_t value = 0;
        if (NcReadItem(1, 0, 0, major, minor, &value, 3) < 0) return kFailed;
        *code = value;
        return kOk;
    }
    // With function bit 0 set the NC reports the code itself, as a single byte; without it the
    // code is worked out below.
    int bit0 = 0;
    function_support_bit(0, bit0);
    if (bit0 == 1) {
        std::int8_t value = 0;
        if (NcReadItem(1, 0, 0, major, minor, &value, type) < 0) return kFailed;
        *code = value;
        return kOk;
    }
    if (state().model_code != 11) {
        *code = 7;
        return kOk;
    }
    char variant[kTextSize];
    read_text(nc_item::kModelVariant, 0, 0, variant, kTextSize);
    const std::size_t n = std::strlen(variant);
    // A failed read leaves the cleared buffer empty and so ends in 7 as well. The length test
    // comes first, since the index n - 1 would otherwise wrap around.
    if (n == 0 || variant[n - 1] != 'B') {
        *code = 7;
        return kOk;
    }
    // The tuning switch of the NC (item 102, one raw byte) picks the period of the B variant.
    std::int8_t kvt = 0;
    if (read_item(nc_item::kTuningSwitch, 0, 0, &kvt) != 0) return kFailed;
    *code = kvt == 1 ? 7 : 8;
    return kOk;
}

}  // namespace kvtif
