// kvtif/nc_state.cpp
// The NC's readiness for a tuning run, its support flags, the tuning request
// word, the per-system tables of operation-mode and condition texts, the
// machine-compensation store and the checks of what the user typed.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kvtif/information.h"
#include "kvtif/kvtif.h"
#include "kvtif/nc_items.h"
#include "kvtif/nc_layout.h"
#include "kvtif/state.h"
#include "kvtif/trace_log.h"
#include "platform/string.h"

namespace {

using namespace kvtif;

constexpr const char* kModeTexts[] = {"MEM", "232", "LNK", "MDI", "PC ", "MNL", "JOG", "RPD",
                                      "J+H", "R+H", "HDL", "STP", "ZRN", "DRT", "INI"};
constexpr const char* kConditionTexts[] = {"RST", "EMG", "RDY", "AUT", "SYN", "CRS", "BST", "HLD"};

std::vector<CString> g_mode_table;
std::vector<CString> g_condition_table;

template <std::size_t N> const char* code_text(const char* const (&texts)[N], int value) {
    return value >= 0 && value < static_cast<int>(N) ? texts[value] : "   ";
}

constexpr int kR31ModeBits = 6;         // bits 0 to 5 of the mode word name a mode
constexpr int kR31ModeOfBit5 = 13;      // "DRT"
constexpr int kConditionReset = 0;      // "RST"
constexpr int kConditionEmergency = 1;  // "EMG"
constexpr int kConditionReady = 2;      // "RDY"

bool r31() { return state().controller_type == kControllerR31; }

// Controller type 1 keeps the mode as a bit set: the lowest of bits 0 to 5
// names it (bit 5 mode 13); none of them gives -1.
int r31_mode(int bits) {
    for (int b = 0; b < kR31ModeBits; ++b) {
        if (bits & (1 << b)) return b == kR31ModeBits - 1 ? kR31ModeOfBit5 : b;
    }
    return -1;
}

// Controller type 1 keeps the condition as a status word that tells only an
// emergency stop, a reset and an NC in order apart.
int r31_condition(int word) {
    switch (r31_run_status(static_cast<unsigned>(word))) {
    case kRunStatusEmergency: return kConditionEmergency;
    case kRunStatusReset: return kConditionReset;
    default: return kConditionReady;
    }
}

const char* mode_text(int value) { return code_text(kModeTexts, r31() ? r31_mode(value) : value); }
const char* condition_text(int value) { return code_text(kConditionTexts, r31() ? r31_condition(value) : value); }

// The packed code: the three letters and the NUL as the four bytes of an int.
void store_packed(const char* text, void* out) {
    char bytes[4] = {};
    std::memcpy(bytes, text, 3);
    std::memcpy(out, bytes, 4);
}

// Item 5 or 4 as the NC's text, into a zeroed (or the previous) 4-byte text.
void read_nc_text(int system_field, int major, int minor, char (&text)[4]) {
    TextRecord record{sizeof text, text};
    NcReadItem(1, system_field, 0, major, minor, &record, kDataTypeText);
    text[3] = '\0';
}

// Item 5 or 4 as its 16-bit value, into a whole 4-byte word: controller type
// 1 answers item 4 with one.
std::int16_t read_nc_value(int system_field, int major, int minor, std::int32_t& word) {
    NcReadItem(1, system_field, 0, major, minor, &word, kDataTypeInt16);
    return static_cast<std::int16_t>(of_width(word, kDataTypeInt16));
}

// Item 5 or 4 of a system field, as the NC's text or as the code text of
// its 16-bit value. The NC's answer is not examined: a failed read leaves
// the zeroed buffer.
int read_mode_or_condition(int item, int system_field, int as_text, void* out, const char* (*text_of)(int)) {
    int major = 0, minor = 0, type = 0;
    if (const int r = LookupNcDataAddress(item, &major, &minor, &type); r != 0) {
        KVTIF_ERROR_CHECK(r);
        return r;
    }
    if (!out) {
        KVTIF_ERROR_CHECK(1);
        return kFailed;
    }
    if (as_text != 0) {
        char text[4] = {};
        read_nc_text(system_field, major, minor, text);
        std::memcpy(out, text, sizeof text);
    } else {
        std::int32_t word = 0;
        store_packed(text_of(read_nc_value(system_field, major, minor, word)), out);
    }
    return kOk;
}

// One entry per NC part system with servo axes, as many as the NC reports.
void init_table(std::vector<CString>& table) {
    table.clear();
    char answer[kInformationTextSize] = {};
    int count = 0;
    if (NcGetInformation("SYSNUM_SERVO", answer, 0) == 0) count = std::atoi(answer);
    table.assign(static_cast<std::size_t>(std::clamp(count, 0, kMaxNcSystems)), CString());
}

// Reads entry i from part system i + 1: the NC numbers its part systems from 1
// in the system field (0 answers for the first one), so the field of entry i
// would show the system before it. The reads are not examined: a failed one
// leaves the buffer as the entry before left it. Controller type 1 keeps no
// texts of these items, only the status word and the mode bit set, so its
// entries are always the names of their codes.
int create_table(int item, int supported, std::vector<CString>& table, const char* (*text_of)(int)) {
    set_current_system_kind(kSystemKindNc);
    int major = 0, minor = 0, type = 0;
    if (const int r = LookupNcDataAddress(item, &major, &minor, &type); r != 0) {
        KVTIF_ERROR_CHECK(r);
        return r;
    }
    char text[4] = {};
    std::int32_t word = 0;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const int field = static_cast<int>(i) + 1;
        if (supported == 1 && !r31()) {
            read_nc_text(field, major, minor, text);
            table[i] = text;
        } else {
            table[i] = text_of(read_nc_value(field, major, minor, word));
        }
    }
    return kOk;
}

int table_entry(const std::vector<CString>& table, int index, CString* text) {
    if (text && index >= 0 && index < static_cast<int>(table.size())) *text = table[static_cast<std::size_t>(index)];
    return kOk;
}

// --- machine compensation -------------------------------------------------

// What the NC holds of one word of the compensation, as far as the library knows.
enum class Held {
    saved,    // the value saved from it: it stands as before
    cleared,  // the clear was answered: it holds 0
    unknown,  // a write to it went unanswered: it may hold 0 or its value
};

// One word of the compensation that a tuning run switches off: an item at a
// minor class of its own, with the value saved from the NC.
struct CompensationWord {
    int item = 0;
    int major = 0;
    int minor = 0;
    int type = 0;
    int axis_field = 0;
    std::int32_t saved = 0;
    Held held = Held::saved;
};

constexpr int kBlockWords = 28;
constexpr int kMaxCompensationAxes = kMaxSerialAxes;
// How a word's name begins: the block words, the words of item 6, the
// parameters of each axis.
constexpr const char* kBlockWordMark = "B";
constexpr const char* kWordMark = "W";
constexpr const char* kAxisWordMark = "#";

struct CompensationStore {
    std::vector<CompensationWord> words;  // in the order they are read, cleared and restored
    // A word does not hold its saved value, or may not: the store is kept
    // until every word has its value again, so that an NC that went away in
    // the middle of the switch-off gets them back once it answers.
    bool apart() const {
        return std::any_of(words.begin(), words.end(), [](const CompensationWord& w) { return w.held != Held::saved; });
    }
};

CompensationStore g_compensation;

int fail(int code) {
    KVTIF_ERROR_CHECK(code);
    return code;
}

// The words the store covers, in their order: the 28 words of item 41, items
// 63 and 64 of each servo axis, the words of item 6.
int compensation_words(std::vector<CompensationWord>& words) {
    words.clear();
    set_current_system_kind(kSystemKindNc);
    const NcSystemLayout& l = layout();
    const bool r5qt = state().controller_type == kControllerR5qt;
    int axes = l.total_axis_count;
    if (r5qt) axes -= l.plc_axis_count + l.spindle_count;
    if (axes < 0 || axes > kMaxCompensationAxes) {
        WriteTraceLine("Compensation store holds %d axes, not %d\n", kMaxCompensationAxes, axes);
        return fail(kFailed);
    }
    int major = 0, minor = 0, type = 0;
    if (const int r = LookupNcDataAddress(nc_item::kCompensationBlock, &major, &minor, &type); r != 0) return fail(r);
    for (int i = 0; i < kBlockWords; ++i)
        words.push_back({nc_item::kCompensationBlock, major, r5qt ? 142 + i : 52 + 32 * i, type, 0, 0});
    int major63 = 0, minor63 = 0, type63 = 0, major64 = 0, minor64 = 0, type64 = 0;
    if (const int r = LookupNcDataAddress(nc_item::kCompensation1, &major63, &minor63, &type63); r != 0) return fail(r);
    if (const int r = LookupNcDataAddress(nc_item::kCompensation2, &major64, &minor64, &type64); r != 0) return fail(r);
    for (int serial = 0; serial < axes; ++serial) {
        words.push_back({nc_item::kCompensation1, major63, minor63, type63, serial + 1, 0});
        words.push_back({nc_item::kCompensation2, major64, minor64, type64, serial + 1, 0});
    }
    if (const int r = LookupNcDataAddress(nc_item::kCompensationWords, &major, &minor, &type); r != 0) return fail(r);
    const int count = r5qt ? 32 : 16;
    for (int j = 0; j < count; ++j)
        words.push_back({nc_item::kCompensationWords, major, r5qt ? 105700 + 2 * j : 3100 + 10 * j, type, 0, 0});
    return kOk;
}

// Writes value to the word and notes what the NC holds after: the value once
// answered, the word unchanged when refused, either when unanswered.
int write_word(CompensationWord& w, std::int32_t value, Held after) {
    std::int32_t raw = value;
    const int r = NcWriteItem(1, 0, w.axis_field, w.major, w.minor, &raw, w.type);
    if (r == 0) w.held = after;
    else if (is_time_out(r)) w.held = Held::unknown;
    return r;
}

// Writes the saved values back to every word that may not hold its own; the
// store is emptied once all of them hold theirs.
int restore_touched() {
    CompensationStore& store = g_compensation;
    for (CompensationWord& w : store.words) {
        if (w.held == Held::saved) continue;
        if (const int r = write_word(w, w.saved, Held::saved); r != 0) return fail(r);
    }
    store.words.clear();
    return kOk;
}

int save_and_clear() {
    CompensationStore& store = g_compensation;
    // A second save before the restore would take the cleared zeros for the
    // machine's values; the values saved first are kept and only cleared again.
    if (!store.apart()) {
        std::vector<CompensationWord> words;
        if (const int r = compensation_words(words); r != 0) return r;
        for (CompensationWord& w : words) {
            std::int32_t raw = 0;
            if (const int r = NcReadItem(1, 0, w.axis_field, w.major, w.minor, &raw, w.type); r != 0) return fail(r);
            w.saved = of_width(raw, w.type);
        }
        store.words = std::move(words);
    }
    for (CompensationWord& w : store.words) {
        if (const int r = write_word(w, 0, Held::cleared); r != 0) {
            KVTIF_ERROR_CHECK(r);
            // Nothing may stay cleared without a restore to bring it back:
            // the words cleared so far get their values again now, or, with
            // the NC gone, from the restore once it answers.
            restore_touched();
            return r;
        }
    }
    return kOk;
}

int restore_saved() {
    if (!g_compensation.apart()) return kOk;
    return restore_touched();
}

// The words that do not stand at their saved value, or may not: a word
// whose value is 0 stands as before whatever the clear did.
std::vector<const CompensationWord*> words_apart() {
    std::vector<const CompensationWord*> apart;
    for (const CompensationWord& w : g_compensation.words)
        if (w.held != Held::saved && w.saved != 0) apart.push_back(&w);
    return apart;
}

const char* word_mark(int item) {
    if (item == nc_item::kCompensationBlock) return kBlockWordMark;
    if (item == nc_item::kCompensationWords) return kWordMark;
    return kAxisWordMark;
}

}  // namespace

extern "C" {

int CheckTuningExecReady(int system, int axis, int* state_out) {
    const NcSystemLayout& l = layout();
    if (system < 0 || system >= l.system_count || axis < 0 || axis >= l.axis_count[system] || !state_out) {
        KVTIF_ERROR_CHECK(1);
        return kFailed;
    }
    int mode = 0;
    int r = 0;
    {
        const KindScope kind(system);
        r = read_int(nc_item::kMode, system_field(system), 0, mode);
    }
    if (r != 0) {
        KVTIF_ERROR_CHECK(r);
        return r;
    }
    if (r31()) mode = r31_mode(mode);
    *state_out = mode == 0 ? 0 : (mode >= 1 && mode <= 14) ? 0x100 + mode : 0x200;
    return kOk;
}

int GetNcOperationMode(int system_field, int as_text, void* out) {
    return read_mode_or_condition(nc_item::kMode, system_field, as_text, out, &mode_text);
}

int GetNcOperatingCondition(int system_field, int as_text, void* out) {
    return read_mode_or_condition(nc_item::kCondition, system_field, as_text, out, &condition_text);
}

int NcSetMachineCompensationStatus(int mode) {
    if (mode == 0) return save_and_clear();
    if (mode == 1) return restore_saved();
    return kOk;
}

int NcGetMachineCompensationApart(int index, char* name, int* serial_axis, int* saved, int* unconfirmed) {
    const std::vector<const CompensationWord*> apart = words_apart();
    if (index < 0 || index >= static_cast<int>(apart.size()) || !name || !serial_axis || !saved || !unconfirmed)
        return kFailed;
    const CompensationWord& w = *apart[static_cast<std::size_t>(index)];
    std::snprintf(name, kCompensationNameSize, "%s%d", word_mark(w.item), w.minor);
    *serial_axis = w.axis_field - 1;
    *saved = w.saved;
    *unconfirmed = w.held == Held::unknown ? 1 : 0;
    return kOk;
}

int CheckInputCommonNo(int number, int* ok) {
    WriteTraceLine("CheckInputCommonNo()\n");
    if (!ok) {
        KVTIF_ERROR_CHECK(1);
        return kFailed;
    }
    int major = 0, minor = 0, type = 0;
    if (const int r = LookupNcDataAddress(nc_item::kCommonVariable, &major, &minor, &type); r != 0) {
        KVTIF_ERROR_CHECK(r);
        return r;
    }
    std::int32_t value = number;
    const int r = NcWriteItem(1, 0, 0, major, minor, &value, type);
    *ok = r == 0 ? 1 : 0;
    return r;
}

int CheckInputPlcDevice(const char* device, int* ok) {
    WriteTraceLine("CheckInputPlcDevice()\n");
    if (!device || !ok) {
        KVTIF_ERROR_CHECK(1);
        return kFailed;
    }
    char text[32] = {};
    std::memcpy(text, device, strnlen(device, sizeof text - 1));
    int major = 0, minor = 0, type = 0;
    if (const int r = LookupNcDataAddress(nc_item::kPlcDevice, &major, &minor, &type); r != 0) {
        KVTIF_ERROR_CHECK(r);
        return r;
    }
    TextRecord record{32, text};
    const int r = NcWriteItem(1, 0, 0, major, minor, &record, type);
    *ok = r == 0 ? 1 : 0;
    return r;
}

int SetKVTRequestToCNCFunction(const int* value) {
    set_current_system_kind(kSystemKindNc);
    const int r = write_int(nc_item::kTuningRequest, 0, 0, value ? *value : 0);
    if (r != 0) KVTIF_ERROR_CHECK(r);
    return r;
}

int IsNCSupportPLC(int* supported) {
    if (supported) *supported = state().plc_support;
    return kOk;
}

int IsNCSupportSP(int* supported) {
    if (supported) *supported = state().spindle_support;
    return kOk;
}

int IsNCSupportKVTFunction(int bit, int* supported) {
    int value = 0;
    function_support_bit(bit, value);
    if (supported) *supported = value;
    return kOk;
}

int CheckNcStatusForKVTFunction(int bit, int* supported) { return IsNCSupportKVTFunction(bit, supported); }

int InitNcOperationMode(void) {
    init_table(g_mode_table);
    return kOk;
}

int InitNcOperationCondition(void) {
    init_table(g_condition_table);
    return kOk;
}

int CreateNcOperationMode(int supported) { return create_table(nc_item::kMode, supported, g_mode_table, &mode_text); }

int CreateNcOperationCondition(int supported) {
    return create_table(nc_item::kCondition, supported, g_condition_table, &condition_text);
}

int GetNcOPMode(int index, CString* text) { return table_entry(g_mode_table, index, text); }

int GetNcOPCondition(int index, CString* text) { return table_entry(g_condition_table, index, text); }

}  // extern "C"
