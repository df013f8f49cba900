// kvtif/nc_state.cpp
// The NC's readiness for a tuning run, its support flags, the tuning request
// word and the per-system tables of operation-mode and condition texts.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kvtif/kvtif.h"
#include "kvtif/nc_items.h"
#include "kvtif/nc_layout.h"
#include "kvtif/state.h"
#include "kvtif/trace_log.h"

namespace {

using namespace kvtif;

constexpr const char* kModeTexts[] = {"MEM", "232", "LNK", "MDI", "PC ", "MNL", "JOG", "RPD",
                                      "J+H", "R+H", "HDL", "STP", "ZRN", "DRT", "INI"};
constexpr const char* kConditionTexts[] = {"RST", "EMG", "RDY", "AUT", "SYN", "CRS", "BST", "HLD"};

std::vector<std::string> g_mode_table;
std::vector<std::string> g_condition_table;

template <std::size_t N> const char* code_text(const char* const (&texts)[N], int value) {
    return value >= 0 && value < static_cast<int>(N) ? texts[value] : "   ";
}

int create_table(int item, int supported, std::vector<std::string>& table, const char* (*text_of)(int)) {
    set_current_system_kind(kSystemKindNc);
    int major = 0, minor = 0, type = 0;
    if (const int r = LookupNcDataAddress(item, &major, &minor, &type); r != 0) {
        KVTIF_ERROR_CHECK(r);
        return r;
    }
    char text[4] = {};
    std::int16_t code = 0;
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (supported == 1) {
            TextRecord record{4, text};
            NcReadItem(1, static_cast<int>(i), 0, major, minor, &record, 16);
            text[3] = '\0';
            table[i] = text;
        } else {
            NcReadItem(1, static_cast<int>(i), 0, major, minor, &code, 2);
            table[i] = text_of(code);
        }
    }
    return kOk;
}

const char* mode_text(int code) { return code_text(kModeTexts, code); }
const char* condition_text(int code) { return code_text(kConditionTexts, code); }

}  // namespace

extern "C" {

int CheckTuningExecReady(int system, int axis, int* state_out) {
    const NcSystemLayout& l = layout();
    if (system < 0 || system >= l.system_count || axis < 0 || axis >= l.axis_count[system] || !state_out) {
        KVTIF_ERROR_CHECK(1);
        return kFailed;
    }
    select_system_kind(system);
    int mode = 0;
    const int r = read_int(5, system_field(system), 0, mode);
    set_current_system_kind(kSystemKindNc);
    if (r != 0) {
        KVTIF_ERROR_CHECK(r);
        return r;
    }
    if (state().controller_type == kControllerR31) {
        const int bits = mode;
        mode = -1;
        for (int b = 0; b <= 5; ++b) {
            if (bits & (1 << b)) {
                mode = b == 5 ? 13 : b;
                break;
            }
        }
    }
    *state_out = mode == 0 ? 0 : (mode >= 1 && mode <= 14) ? 0x100 + mode : 0x200;
    return kOk;
}

int SetKVTRequestToCNCFunction(const int* value) {
    set_current_system_kind(kSystemKindNc);
    const int r = write_int(120, 0, 0, value ? *value : 0);
    if (r != 0) KVTIF_ERROR_CHECK(r);
    return r;
}

int IsNCSupportPLC(int* supported) {
    *supported = state().plc_support;
    return kOk;
}

int IsNCSupportSP(int* supported) {
    *supported = state().spindle_support;
    return kOk;
}

int IsNCSupportKVTFunction(int bit, int* supported) {
    int value = 0;
    function_support_bit(bit, value);
    *supported = value;
    return kOk;
}

int CheckNcStatusForKVTFunction(int bit, int* supported) { return IsNCSupportKVTFunction(bit, supported); }

// One entry per NC part system with servo axes.
int InitNcOperationMode(void) {
    g_mode_table.assign(static_cast<std::size_t>(std::max(0, layout().nc_system_count)), std::string());
    return kOk;
}

int InitNcOperationCondition(void) {
    g_condition_table.assign(static_cast<std::size_t>(std::max(0, layout().nc_system_count)), std::string());
    return kOk;
}

int CreateNcOperationMode(int supported) { return create_table(5, supported, g_mode_table, &mode_text); }

int CreateNcOperationCondition(int supported) {
    return create_table(4, supported, g_condition_table, &condition_text);
}

}  // extern "C"
