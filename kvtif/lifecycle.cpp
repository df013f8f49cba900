// kvtif/lifecycle.cpp
// Loading and unloading the library, the set-up of the NC link and the
// closing writes at the end of a plug-in's session.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kvtif/drive_operations.h"
#include "kvtif/kvtif.h"
#include "kvtif/messages.h"
#include "kvtif/nc_items.h"
#include "kvtif/nc_layout.h"
#include "kvtif/parameter_files.h"
#include "kvtif/sampling_conversions.h"
#include "kvtif/sampling_items.h"
#include "kvtif/state.h"
#include "kvtif/trace_log.h"
#include "kvtif/zpk_link.h"
#include "outside/ctrllink32/ctrllink32.h"
#include "platform/clock.h"

namespace {

using namespace kvtif;

constexpr unsigned kMachine1 = 0x01000000u;
constexpr int kIoctlBaudRate = 513;
constexpr int kIoctlProtocol = 4095;
constexpr int kStopReader = 4;
constexpr int kPinTypeMeasureA = 12;
constexpr int kPinTypeMeasureB = 13;

// Each stage of the set-up has its own code, so the result of KvtNcIfInit tells which stage
// failed; kStepIoctl is shared by the baud rate and the connection record. The value after
// kStepModel, 0x10001e, is already taken by kInitRouteHeldByOther in kvtif.h.
constexpr int kStepDevice = 0x100001;
constexpr int kStepBaudrate = 0x100002;
constexpr int kStepIoctl = 0x100003;
constexpr int kStepLayout = 0x100004;
constexpr int kStepDriveOperations = 0x100005;
constexpr int kStepMeasurementUnits = 0x100006;
constexpr int kStepConversions = 0x100007;
constexpr int kStepParameterFiles = 0x100008;
constexpr int kStepController = 0x10001a;
constexpr int kStepTcp = 0x10001b;
constexpr int kStepConsistency = 0x10001c;
constexpr int kStepModel = 0x10001d;

// The connection record of I/O code 4095.
struct ConnectionRecord {
    std::int32_t kind;
    // Room for 15 characters and the NUL, the longest dotted IPv4 address; snprintf in
    // hand_connection cuts a longer text to fit.
    char address[16];
    std::int32_t port;
};

// Hands the code back unchanged after KVTIF_ERROR_CHECK, so a caller can report and return in one
// statement.
int step_failed(int code) {
    KVTIF_ERROR_CHECK(code);
    return code;
}

int hand_baud_rate() {
    char text[32] = {};
    if (CommGetParameter("Baudrate", text) != 0) return step_failed(kStepBaudrate);
    std::int32_t baud = static_cast<std::int32_t>(std::strtol(text, nullptr, 10));
    int r = 0;
    if (state().controller_type == kControllerR5qt) r = kezSetCommParam(0, kMachine1, kIoctlBaudRate, &baud);
    else if (state().controller_type == kControllerR31) r = zpk().zpkIoctl(0, kMachine1, kIoctlBaudRate, &baud);
    return r != 0 ? step_failed(kStepIoctl) : kOk;
}

// Accepts just two pairs of controller name and port, and is what fixes the controller type the
// later steps branch on. The port is compared as text, so "0683" does not match "683". A mismatch
// leaves the type unset, which also makes a later KvtNcIfQuit return without writing to the NC.
int check_controller(const char* controller, const char* port) {
    if (std::strcmp(controller, "R5QT") == 0 && std::strcmp(port, "683") == 0) {
        state().controller_type = kControllerR5qt;
        WriteTraceLine("##### R52 MACHINENAME = NCPORT ok!\n");
    } else if (std::strcmp(controller, "R31") == 0 && std::strcmp(port, "64758") == 0) {
        state().controller_type = kControllerR31;
        WriteTraceLine("##### R47 MACHINENAME = NCPORT ok!\n");
    } else {
        WriteTraceLine("##### 整合性チェックエラー\n");
        state().controller_type = kControllerUnset;
        return step_failed(kStepConsistency);
    }
    WriteTraceLine("##### g_nNcType       = [%d]\n", state().controller_type);
    return kOk;
}

int hand_connection(const char* address, const char* port) {
    ConnectionRecord record{};
    record.kind = 4;
    std::snprintf(record.address, sizeof record.address, "%s", address);
    record.port = static_cast<std::int32_t>(std::strtol(port, nullptr, 10));
    // An R5QT needs the record in both libraries, this one and ZpkLink below; an R31 gets it
    // through ZpkLink alone. The && keeps the first call from being made for an R31.
    if (state().controller_type == kControllerR5qt &&
        kezSetCommParam(0, kMachine1, kIoctlProtocol, &record) != 0) {
        return step_failed(kStepIoctl);
    }
    if (zpk().zpkIoctl(0, kMachine1, kIoctlProtocol, &record) != 0) return step_failed(kStepIoctl);
    return kOk;
}

// Reads the settings, opens the link and learns the NC: steps done once
// after loading or after KvtNcIfReset.
int set_up_link() {
    char device[32] = {};
    if (CommGetParameter("Device", device) != 0) return step_failed(kStepDevice);
    // Only the first three characters count and case matters: "COM1" is serial, "com1" is taken as
    // a network device.
    const bool serial = std::strncmp(device, "COM", 3) == 0;
    if (serial) {
        if (const int r = hand_baud_rate(); r != 0) return r;
    }
    char controller[32] = {};
    if (CommGetParameter("Controller", controller) != 0) return step_failed(kStepController);
    char tcp[32] = {};
    if (CommGetParameter("TCP", tcp) != 0) return step_failed(kStepTcp);
    // Splits the setting in place: "host,683" leaves "host" in tcp and "683" in port. Without a
    // comma the port stays empty and check_controller refuses it, for a serial device too.
    char* comma = std::strchr(tcp, ',');
    const char* port = "";
    if (comma) {
        *comma = '\0';
        port = comma + 1;
    }
    if (const int r = check_controller(controller, port); r != 0) return r;
    if (!serial) {
        if (const int r = hand_connection(tcp, port); r != 0) return r;
    }
    Sleep(1000);
    // ZpkLink refuses a link to an address of this computer that another
    // user's program holds, and says so in the thread's last error.
    const bool tcp_route = !serial && state().controller_type == kControllerR31;
    // Cleared first so that an error left by an earlier call is not mistaken below for a refused
    // link.
    if (tcp_route) zpk().kezSetLastError(0);
    if (read_model_code() != 0) {
        if (tcp_route && zpk().zpkGetLastError() == ZPK_ERROR_LISTENER_NOT_OWN) {
            WriteTraceLine("##### NCのアドレス %s は他のユーザーのプログラムが待ち受けているため、使いません\n", tcp);
            return step_failed(kInitRouteHeldByOther);
        }
        return step_failed(kStepModel);
    }
    // The probe's answers are gathered in these locals while the state holds 1 for both, so the
    // layout, drive and unit steps run with both kinds of support switched on.
    int plc_support = 1;
    int spindle_support = 1;
    state().plc_support = 1;
    state().spindle_support = 1;
    if (read_layout() != 0) return step_failed(kStepLayout);
    if (BuildDriveOperations() != 0) return step_failed(kStepDriveOperations);
    // Takes the spindle count from the layout, so read_layout must have succeeded before.
    if (ResetMeasurementUnits(layout().spindle_count) != 0) return step_failed(kStepMeasurementUnits);
    probe_support(plc_support, spindle_support);
    // The conversion constants are read under the working PLC-axis support,
    // which a failed read on the PLC-axis group turns off.
    state().plc_support = plc_support;
    if (ReadSamplingConversions() != 0) return step_failed(kStepConversions);
    plc_support = state().plc_support;
    state().plc_support = plc_support;
    // Spindle support stays at 1 through the conversion reads and takes its probed value only
    // here.
    state().spindle_support = spindle_support;
    // Cleared last: a failure at any earlier step leaves the set-up pending, and the next
    // KvtNcIfInit starts again from the settings.
    state().setup_pending = 0;
    return kOk;
}

// Puts the NC items back at the end of a session, system by system and axis by axis. The first
// failing write ends it at once: earlier writes stand and the remaining axes are not reached.
int restore_writes() {
    const NcSystemLayout& l = layout();
    const int ct = state().controller_type;
    // False for pin types 12 and 13, which leaves the sampling set-up, the excitation flags and
    // the sampled axis as they are.
    const bool restore = state().pin_type != kPinTypeMeasureA && state().pin_type != kPinTypeMeasureB;
    kill_timer(state().status_timer);
    int bit0 = 0;
    function_support_bit(0, bit0);

    // Skips the block for one combination only: an R5QT whose bit 0 is 0, with pin type 13. With
    // pin type 12 the same controller still goes through it.
    if (!(ct == kControllerR5qt && bit0 == 0 && state().pin_type == kPinTypeMeasureB)) {
        for (int i = 0; i < l.system_count; ++i) {
            for (int j = 0; j < l.axis_count[i]; ++j) {
                if (const int r = DriveEndAtQuit(i, j); r != 0) return r;
            }
            // Lives to the end of this pass, so the run request is written with the scope of part
            // system i in force.
            const KindScope kind(i);
            if (const int r = write_int(nc_item::kRunRequest, system_field(i), 0, 0); r != 0) return step_failed(r);
        }
        if (ct == kControllerR5qt && bit0 == 1) {
            const int request = 2;
            if (const int r = SetKVTRequestToCNCFunction(&request); r != 0) return r;
        }
    }
    if (restore) {
        if (const int r = write_int(nc_item::kSamplingSetUp, 0, 0, 0); r != 0) return step_failed(r);
    }
    for (int i = 0; i < l.system_count; ++i) {
        for (int j = 0; j < l.axis_count[i]; ++j) {
            // Axes with a nonzero state or marked as excluded get no write at all.
            if (l.axis_state[i][j] != 0 || l.excluded[i][j] != 0) continue;
            const int kind = l.system_kind[i];
            if (kind == kSystemKindSpindle && state().spindle_support != 1) continue;
            const KindScope scope(i);
            int r = 0;
            // Without PLC support a PLC system skips only this write; r stays 0, so its excitation
            // flag is still cleared below when restore is true. Axis numbers in these items start
            // at 1, hence j + 1.
            if (kind != kSystemKindPlc || state().plc_support == 1) r = write_int(nc_item::kTransfer, system_field(i), j + 1, 0);
            if (r == 0 && kind != kSystemKindSpindle && restore) r = write_int(nc_item::kExcitationFlag, system_field(i), j + 1, 0);
            if (r != 0) return step_failed(r);
        }
    }
    if (restore) {
        if (const int r = write_int(nc_item::kSampledAxis, 0, 0, 1); r != 0) return step_failed(r);
    }
    return kOk;
}

// Runs when the loader brings the library in, before a plug-in can look up an export.
__attribute__((constructor)) void library_loaded() {
    fill_paths();
    zpk();  // ZpkLink is loaded with this library, not at its first call
    read_log_settings();
}

// Stops both timers so that none is left running once the library's code is gone; the reader is
// stopped for an R31 only.
__attribute__((destructor)) void library_unloaded() {
    if (state().controller_type == kControllerR31) zpk().kezCommActivate(0, kMachine1, kStopReader);
    kill_timer(state().status_timer);
    kill_timer(state().draw_timer);
}

}  // namespace

extern "C" {

// The link is set up only while setup_pending is 1, but the parameter file is read again and the
// sampling items are emptied on each successful call. A failure returns before the sampling
// selection is touched.
int KvtNcIfInit(void) {
    WriteTraceLine("KvtNcInit -->\n");
    state().time_out = 0;
    if (state().setup_pending == 1) {
        if (const int r = set_up_link(); r != 0) return r;
    }
    if (RereadParameterFile() != 0) return step_failed(kStepParameterFiles);
    state().selection_clear_requested = 1;
    sampling_items().clear();
    WriteTraceLine("<-- KvtNcInit - fin()\n");
    return kOk;
}

int KvtNcIfQuit(void) {
    WriteTraceLine("KvtNcQuit()\n");
    if (state().controller_type == kControllerUnset) {
        WriteTraceLine("機種タイプ未設定のため、KvtNcQuit処理なし。（正常終了）\n");
        return kOk;
    }
    if (const int r = restore_writes(); r != 0) return r;
    // Reached only when all the closing writes succeeded; after a failure the flag keeps its
    // value.
    state().wrong_mode_posted = 0;
    return kOk;
}

int KvtNcIfReset(void) {
    // Only marks the set-up as due; the link and the controller type stay as they are until the
    // next KvtNcIfInit.
    state().setup_pending = 1;
    return kOk;
}

int KvtNcIfCallPinType(int type) {
    WriteTraceLine("KvtNcIfCallPinType( %d )\n", type);
    // Kept without a range check and read by restore_writes, so it has to be set before
    // KvtNcIfQuit to affect the closing writes.
    state().pin_type = type;
    return kOk;
}

// A null handle withdraws the window: the plug-ins hand it over when a run
// starts and take it back when it ends, so that no message reaches a window
// that is gone.
int WinHandleSet(HWND window) {
    WriteTraceLine("WinHandleSet()\n");
    state().target_window = window;
    return kOk;
}

int KvtStartAdjustment(void) {
    WriteTraceLine("KvtStartAdjustment()\n");
    state().cycle_prompt_done = 0;
    return kOk;
}

int KvtIfFreeData(void) { return FreeData(); }

}  // extern "C"
