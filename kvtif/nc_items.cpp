// kvtif/nc_items.cpp
#include "kvtif/nc_items.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ncwire/nc_item_table.h"
#include "kvtif/state.h"
#include "kvtif/trace_log.h"
#include "kvtif/zpk_link.h"
#include "outside/ctrllink32/ctrllink32.h"
#include "platform/profile.h"

namespace kvtif {
namespace {


// Process-wide choice of the table LookupNcDataAddress reads. It persists between calls, so code
// that changes it for one system puts the old kind back, which KindScope does in its destructor.
int g_system_kind = kSystemKindNc;

// Packs the machine into the top byte, the system into bits 8 to 15 and the axis into the low
// byte: machine 1, system 2, axis 3 gives 0x01000203. The masks keep an oversized system or axis
// from spilling into its neighbour's bits.
unsigned address_of(int machine, int system, int axis_field) {
    return (static_cast<unsigned>(machine) << 24) | ((static_cast<unsigned>(system) & 0xFFu) << 8) |
           (static_cast<unsigned>(axis_field) & 0xFFu);
}

// The axis as CtrlLink32 takes it; false for an axis no 32-bit mask can hold.
bool axis_bit_of(int axis, int& bit) {
    // Axis 0 gives the empty mask and axes 1 to 32 give one bit each, so axis 3 becomes 4. Axis 33
    // would need a shift by 32, which the language leaves undefined. The shift is done unsigned so
    // that axis 32 can reach the top bit.
    if (axis < 0 || axis > 32) return false;
    bit = axis == 0 ? 0 : static_cast<int>(1u << (axis - 1));
    return true;
}

// A number the controller gave, stored as the caller's data type says.
void store_number(void* value, int type, std::int32_t number) {
    // Each case copies exactly the width of its type, so no byte beyond the caller's value is
    // touched. A number too big for the type keeps its low bits: 300 stored as an 8-bit value
    // becomes 44.
    switch (type) {
    case kDataTypeInt8: {
        const auto v = static_cast<std::int8_t>(number);
        std::memcpy(value, &v, sizeof v);
        break;
    }
    case kDataTypeInt16: {
        const auto v = static_cast<std::int16_t>(number);
        std::memcpy(value, &v, sizeof v);
        break;
    }
    case kDataTypeDouble: {
        const double v = number;
        std::memcpy(value, &v, sizeof v);
        break;
    }
    default: std::memcpy(value, &number, sizeof number); break;
    }
}

int read_r31(int machine, int system, int axis, int major, int minor, void* value, int type) {
    const unsigned address = address_of(machine, system, axis);
    // This class pair is asked for under major class 1 with the same minor class, and the
    // controller's answer goes straight into the caller's value. The trace line in NcReadItem
    // still shows the caller's major class.
    if (major == 2 && minor == 41003) return zpk().zpkReadData(0, address, 1, minor, value, type);
    const bool status_word = r31_reads_status_word(major, minor);
    if (!status_word && !r31_reads_number_as_text(major, minor))
        return zpk().zpkReadData(0, address, major, minor, value, type);
    // These classes answer with a 32-bit number whatever the table says. The
    // caller's data type says what its value is: only a text type hands over
    // a record, any other type an integer (or double) that a record's length
    // and pointer would run past.
    std::int32_t number = 0;
    // The number lands in a local first, so a failed read leaves the caller's value as it was.
    const int r = zpk().zpkReadData(0, address, major, minor, &number, kDataTypeInt32);
    if (r != 0) return r;
    if (!is_text_type(type)) {
        store_number(value, type, number);
        return r;
    }
    auto* record = static_cast<TextRecord*>(value);
    // A record without a buffer or capacity receives nothing, yet the read still counts as done.
    if (!record->text || record->length <= 0) return r;
    if (!status_word) {
        // The digits are cut to the record's capacity and stay terminated: 12345 into a length of
        // 4 gives "123".
        std::snprintf(record->text, static_cast<std::size_t>(record->length), "%d", number);
    } else if (record->length >= static_cast<std::int32_t>(sizeof number)) {
        // The status word goes over as four raw bytes, not as digits and without a terminator, and
        // GetRunStatus picks it apart again. A record shorter than four bytes is left untouched.
        std::memcpy(record->text, &number, sizeof number);
    }
    return r;
}

int read_r5qt(int machine, int system, int axis, int major, int minor, void* value, int type) {
    int bit = 0;
    // Refused before any call goes out. The axis travels as a bit mask here, which is why the
    // address below carries 0 in its axis field.
    if (!axis_bit_of(axis, bit)) {
        KVTIF_ERROR_CHECK(1);
        return kFailed;
    }
    const unsigned address = address_of(machine, system, 0);
    // The probe runs while the setting is 0. Its first failure writes 1, and later reads then skip
    // it until the setting is put back to 0.
    if (ReadNcConnectCheck() == 0) {
        // The probe only records whether ZpkLink reaches the NC; the item is
        // always read through CtrlLink32 and that read's result stands.
        std::int32_t probe = 0;
        if (zpk().zpkReadData(0, address, 1, 20001, &probe, 3) != 0) WriteNcConnectCheck(1);
    }
    return kezGetData(0, address, major, minor, bit, value, type);
}

// The value as the trace shows it: 32 bits for data type 3, 8 bits for data
// type 1 (the caller's value may be a single byte), else 16 bits.
int traced_value(const void* value, int type) {
    if (type == 3) {
        std::int32_t v;
        std::memcpy(&v, value, 4);
        return v;
    }
    if (type == 1) {
        std::int8_t v;
        std::memcpy(&v, value, 1);
        return v;
    }
    std::int16_t v;
    std::memcpy(&v, value, 2);
    return v;
}

// Overwritten by each access that reaches it, so a success clears the mark of an earlier time-out.
// Code that cares must look at the flag before the next access.
void note_time_out(int result) { state().time_out = is_time_out(result) ? 1 : 0; }

}  // namespace

// Items a controller of type 1 answers as numbers although the table asks for text.
bool r31_reads_number_as_text(int major, int minor) {
    return (major == 1 && (minor == 41037 || minor == 41076 || minor == 41001)) ||
           (major == 2 && (minor == 41017 || minor == 41020)) || (major == 27 && minor == 20207);
}

bool r31_reads_status_word(int major, int minor) { return major == 23 && minor == 24; }

int r31_run_status(unsigned word) {
    // Tested before the reset bit, so an emergency wins: 0x22 lacks bit 0 and gives an emergency
    // although bit 5 is set, 0x23 gives a reset and 0x03 gives 0.
    if ((word & 0x3u) != 0x3u) return kRunStatusEmergency;
    if (word & 0x20u) return kRunStatusReset;
    return 0;
}

int current_system_kind() { return g_system_kind; }
void set_current_system_kind(int kind) { g_system_kind = kind; }

int ReadNcConnectCheck() {
    // Room for one character and the terminator, so only the first character of the setting
    // counts. Text that is no number gives 0 through atoi.
    char value[2] = {};
    GetPrivateProfileString("LinkConfig", "NCConnectCheck", "0", value, sizeof value, paths().kvt_ini.c_str());
    return std::atoi(value);
}

void WriteNcConnectCheck(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    WritePrivateProfileString("LinkConfig", "NCConnectCheck", text, paths().kvt_ini.c_str());
}

}  // namespace kvtif

using namespace kvtif;

int LookupNcDataAddress(int item, int* major, int* minor, int* type) {
    const int ct = state().controller_type;
    // Keeps the item inside the tables and lets through only the two controller types the rows
    // have columns for. On failure the three outputs are not written.
    if (item < 0 || item >= kItemCount || (ct != kControllerR5qt && ct != kControllerR31)) return kFailed;
    // The system rows serve every kind other than PLC and spindle, an unknown kind included.
    const nc_item::Row* table = nc_item::kSystemRows;
    if (g_system_kind == kSystemKindPlc) table = nc_item::kPlcRows;
    if (g_system_kind == kSystemKindSpindle) table = nc_item::kSpindleRows;
    const nc_item::Classes& t = ct == kControllerR5qt ? table[item].r5qt : table[item].r31;
    *major = t.major;
    *minor = t.minor;
    *type = t.type;
    return kOk;
}

// Sends the read down the path of the controller type, then traces it and records whether it timed
// out. The type must describe the caller's buffer truthfully, since both paths write by it.
int NcReadItem(int machine, int system, int axis, int major, int minor, void* value, int type) {
    if (!value) return kFailed;
    int result = 0;
    switch (state().controller_type) {
    case kControllerR31: result = read_r31(machine, system, axis, major, minor, value, type); break;
    case kControllerR5qt: result = read_r5qt(machine, system, axis, major, minor, value, type); break;
    // Another controller type reads nothing and returns 0. Callers that take their classes from
    // LookupNcDataAddress are stopped there first.
    default: break;
    }
    // Runs after failed reads too, so the buffer must be readable and should be initialised by the
    // caller: four bytes for type 3, one for type 1, two for the others.
    const int shown = traced_value(value, type);
    WriteTraceLine("\t\t0x%08X = kezGetData(0, 系統:%d, 軸:%d, 大区分:%d, 小区分:%d, 値:%d(0x%08X))\n",
                   static_cast<unsigned>(result), system, axis, major, minor, shown, static_cast<unsigned>(shown));
    note_time_out(result);
    return result;
}

int NcWriteItem(int machine, int system, int axis, int major, int minor, void* value, int type) {
    if (!value) return kFailed;
    int result = 0;
    switch (state().controller_type) {
    case kControllerR31:
        result = zpk().zpkWriteData(0, address_of(machine, system, axis), major, minor, value, type);
        break;
    case kControllerR5qt: {
        int bit = 0;
        if (!axis_bit_of(axis, bit)) {
            KVTIF_ERROR_CHECK(1);
            // Returns before the trace line and before note_time_out, so the time-out flag keeps
            // what the previous access left in it.
            return kFailed;
        }
        result = kezSetData(0, address_of(machine, system, 0), major, minor, bit, value, type);
        break;
    }
    default: break;
    }
    if (is_text_type(type)) {
        const auto* record = static_cast<const TextRecord*>(value);
        // The printed length is bounded by the record's own length, so a text without a terminator
        // is not read past its end. A null text prints as empty.
        WriteTraceLine("\t\t0x%08X = kezSetData(0, 系統:%d, 軸:%d, 大区分:%d, 小区分:%d, 値:%.*s)\n",
                       static_cast<unsigned>(result), system, axis, major, minor,
                       record->text ? static_cast<int>(strnlen(record->text, static_cast<std::size_t>(
                                                                   record->length > 0 ? record->length : 0)))
                                    : 0,
                       record->text ? record->text : "");
    } else {
        const int shown = traced_value(value, type);
        WriteTraceLine("\t\t0x%08X = kezSetData(0, 系統:%d, 軸:%d, 大区分:%d, 小区分:%d, 値:%d(0x%08X))\n",
                       static_cast<unsigned>(result), system, axis, major, minor, shown,
                       static_cast<unsigned>(shown));
    }
    note_time_out(result);
    return result;
}

// The value must be a TextRecord with a real buffer, as its text is read without a check. One
// return value carries both the status and the read's failure code, so callers test for negative
// codes apart from 1 and 2.
int GetRunStatus(int machine, int system, int axis, int major, int minor, void* value, int type) {
    WriteTraceLine("##### GetRunStatus Enter\n");
    const int r = NcReadItem(machine, system, axis, major, minor, value, type);
    if (r != 0) {
        KVTIF_ERROR_CHECK(r);
        return r;
    }
    const auto* record = static_cast<const TextRecord*>(value);
    int status = 0;
    if (state().controller_type == kControllerR31) {
        std::uint16_t word = 0;
        // Two of the four copied bytes are enough, as the bits r31_run_status tests all lie in the
        // low half of the word.
        std::memcpy(&word, record->text, sizeof word);
        status = r31_run_status(word);
    } else if (std::strncmp(record->text, "EMG", 3) == 0) {
        // The other controller type answers in letters. Only the first three are compared, so
        // whatever follows them does not matter, and a text matching neither prefix leaves the
        // status 0.
        status = kRunStatusEmergency;
    } else if (std::strncmp(record->text, "RST", 3) == 0) {
        status = kRunStatusReset;
    }
    WriteTraceLine("##### GetRunStatus Exit\n");
    return status;
}

namespace kvtif {

// A narrow read fills only the low bytes of a zeroed 32-bit buffer and so loses its sign. A 16-bit
// -1 arrives as 65535 and is turned back into -1 here; types other than the 8-bit and 16-bit ones
// pass unchanged.
std::int32_t of_width(std::int32_t raw, int type) {
    if (type == kDataTypeInt8) return static_cast<std::int8_t>(raw & 0xFF);
    if (type == kDataTypeInt16) return static_cast<std::int16_t>(raw & 0xFFFF);
    return raw;
}

// The value must already have the form the table's type asks for, a TextRecord for a text item.
// The lookup follows the current system kind, so that has to be set before the call.
int read_item(int item, int system, int axis, void* value) {
    int major = 0, minor = 0, type = 0;
    if (const int r = LookupNcDataAddress(item, &major, &minor, &type); r != 0) {
        KVTIF_ERROR_CHECK(1);
        return r;
    }
    return NcReadItem(1, system, axis, major, minor, value, type);
}

int write_item(int item, int system, int axis, void* value) {
    int major = 0, minor = 0, type = 0;
    if (const int r = LookupNcDataAddress(item, &major, &minor, &type); r != 0) {
        KVTIF_ERROR_CHECK(1);
        return r;
    }
    return NcWriteItem(1, system, axis, major, minor, value, type);
}

int read_int(int item, int system, int axis, int& value) {
    int major = 0, minor = 0, type = 0;
    if (const int r = LookupNcDataAddress(item, &major, &minor, &type); r != 0) {
        KVTIF_ERROR_CHECK(1);
        return r;
    }
    // A text type would make the access treat the four bytes of raw as a TextRecord and follow a
    // pointer that is not there.
    if (is_text_type(type)) {
        KVTIF_ERROR_CHECK(1);
        return kFailed;
    }
    std::int32_t raw = 0;
    const int r = NcReadItem(1, system, axis, major, minor, &raw, type);
    // Set even when the read failed, then usually 0 from the cleared buffer, so the result must be
    // checked before the value is used. A failed lookup leaves the value alone.
    value = of_width(raw, type);
    return r;
}

int write_int(int item, int system, int axis, int value) {
    int major = 0, minor = 0, type = 0;
    if (const int r = LookupNcDataAddress(item, &major, &minor, &type); r != 0) {
        KVTIF_ERROR_CHECK(1);
        return r;
    }
    if (is_text_type(type)) {
        // 32 bytes hold any 32-bit number, at most 11 characters with its sign. The record passes
        // the whole buffer's length, not that of the digits.
        char text[32] = {};
        std::snprintf(text, sizeof text, "%d", value);
        TextRecord record{32, text};
        return NcWriteItem(1, system, axis, major, minor, &record, type);
    }
    std::int32_t raw = value;
    return NcWriteItem(1, system, axis, major, minor, &raw, type);
}

int read_text(int item, int system, int axis, char* buffer, int size) {
    // Cleared before the lookup, so a failure at that point leaves an empty string. The size must
    // not be negative, because the cast would turn it into a huge count.
    std::memset(buffer, 0, static_cast<std::size_t>(size));
    int major = 0, minor = 0, type = 0;
    if (const int r = LookupNcDataAddress(item, &major, &minor, &type); r != 0) {
        KVTIF_ERROR_CHECK(1);
        return r;
    }
    // The record goes with a text type; an item the controller keeps as a
    // plain number is read as one and given as its decimal text.
    if (is_text_type(type) || (state().controller_type == kControllerR31 && r31_reads_number_as_text(major, minor))) {
        TextRecord record{size, buffer};
        // An item the table lists as a number is still asked for as text here. With its own type,
        // read_r31 would store an integer over the record instead of writing digits into its
        // buffer.
        return NcReadItem(1, system, axis, major, minor, &record, is_text_type(type) ? type : kDataTypeText);
    }
    std::int32_t raw = 0;
    const int r = NcReadItem(1, system, axis, major, minor, &raw, type);
    if (r == 0 && size > 0) std::snprintf(buffer, static_cast<std::size_t>(size), "%d", of_width(raw, type));
    return r;
}

int run_status(int system) {
    int major = 0, minor = 0, type = 0;
    if (const int r = LookupNcDataAddress(nc_item::kCondition, &major, &minor, &type); r != 0) {
        KVTIF_ERROR_CHECK(1);
        return r;
    }
    // A record, whatever the table's type: the status word of controller type
    // 1 comes into it as four bytes.
    char text[16] = {};
    // Sixteen bytes satisfy the four-byte minimum read_r31 needs for the status word, and the
    // cleared buffer keeps a short text terminated for the comparison in GetRunStatus.
    TextRecord record{sizeof text, text};
    return GetRunStatus(1, system, 0, major, minor, &record, kDataTypeText);
}

}  // namespace kvtif
