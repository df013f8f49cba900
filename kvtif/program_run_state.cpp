// kvtif/program_run_state.cpp
// How a program's run on a part system stands, as a page that sent a test
// program follows it: running, ended, or stopped by an NC alarm (with the
// alarm's text), an emergency stop or a reset.
#include <cstring>
#include <string_view>

#include "kvtif/kvtif.h"
#include "kvtif/nc_items.h"
#include "kvtif/nc_layout.h"
#include "kvtif/state.h"
#include "kvtif/trace_log.h"
#include "kvtif/zpk_link.h"
#include "ncwire/nc_item_table.h"
#include "platform/mbcs.h"
#include "zpklink/zpklink.h"

namespace {

using namespace kvtif;

constexpr unsigned kMachine1 = 0x01000000u;
constexpr int kRunStateStarted = 1;  // item 37 from the cycle start on
constexpr int kRunStateEnded = 2;    // item 37 at the program's end

// The part system's current alarm message into text (CP932, "" when none).
int read_alarm_message(int field, char (&text)[nc_item::kAlarmMessageRoom]) {
    if (state().controller_type == kControllerR31) {
        ZpkText record{static_cast<int>(sizeof text), text};
        const unsigned address = kMachine1 | ((static_cast<unsigned>(field) & 0xFFu) << 8);
        return zpk().zpkGetCurrentAlarmMsg(0, address, nc_item::kAlarmMessageClassR31, 0, &record, kDataTypeText);
    }
    const nc_item::Classes& c = nc_item::kAlarmMessageR5qt;
    TextRecord record{static_cast<std::int32_t>(sizeof text), text};
    return NcReadItem(1, field, 0, c.major, c.minor, &record, c.type);
}

int fail(int code) {
    KVTIF_ERROR_CHECK(code);
    return code;
}

}  // namespace

extern "C" {

int GetNcProgramRunState(int system, int* run, char* alarm_text, int text_size) {
    WriteTraceLine("GetNcProgramRunState(%d)\n", system);
    const NcSystemLayout& l = layout();
    if (system < 0 || system >= l.nc_system_count || !run || !alarm_text || text_size <= 0) return fail(kFailed);
    const int field = system_field(system);
    const KindScope kind(system);
    char alarm[nc_item::kAlarmMessageRoom] = {};
    if (const int r = read_alarm_message(field, alarm); r != 0) return fail(r);
    const std::string_view shown = platform::mbcs::cut(std::string_view(alarm, ::strnlen(alarm, sizeof alarm)),
                                                       static_cast<std::size_t>(text_size - 1));
    std::memcpy(alarm_text, shown.data(), shown.size());
    alarm_text[shown.size()] = '\0';

    int item37 = 0;
    if (const int r = read_int(nc_item::kRunState, field, 0, item37); r != 0) return fail(r);
    const int status = run_status(field);
    if (status < 0) return fail(kFailed);
    // The NC's own reset at the end of a program is no stop (as in the run of a tuning).
    const bool stopped = !shown.empty() || status == kRunStatusEmergency ||
                         (status == kRunStatusReset && item37 != kRunStateEnded);
    if (stopped) {
        *run = kProgramRunStopped;
    } else if (item37 == kRunStateStarted) {
        *run = kProgramRunRunning;
    } else if (item37 == kRunStateEnded) {
        *run = kProgramRunEnded;
    } else {
        *run = kProgramRunIdle;
    }
    return kOk;
}

}  // extern "C"
