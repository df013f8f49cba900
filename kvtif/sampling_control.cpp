// kvtif/sampling_control.cpp
// Arming, following and ending an ordinary sampling run: the NC's sampling
// commands (item 12), the status poll, the release of every axis's sampling
// transfer, the sampling counter and the sampling timer.
#include <climits>
#include <cmath>
#include <cstdint>

#include "kvtif/drive_operations.h"
#include "kvtif/kvtif.h"
#include "kvtif/messages.h"
#include "kvtif/nc_items.h"
#include "kvtif/nc_layout.h"
#include "kvtif/sampling_items.h"
#include "kvtif/sampling_support.h"
#include "kvtif/state.h"
#include "kvtif/trace_log.h"
#include "platform/clock.h"

namespace kvtif {

// Carries an ordinary run from its start command to the release of the axes. SamplingReadyToStart
// writes the duration and starts, SamplingGetStatus is then polled and releases the axes once the
// NC reports the end, and SamplingStop breaks a run off. The polls remember their progress in
// state(): run_started, wrong_mode_posted and the status timer with its time-out flag. NC items
// are accessed under the current system kind, so each path sets that kind first. The function here
// writes one word of a multi-word item by adding the offset to the looked-up minor address.
int write_int_at(int item, int offset, int system, int axis, int value) {
    int major = 0, minor = 0, type = 0;
    if (const int r = LookupNcDataAddress(item, &major, &minor, &type); r != 0) {
        KVTIF_ERROR_CHECK(r);
        return r;
    }
    std::int32_t raw = value;
    return NcWriteItem(1, system, axis, major, minor + offset, &raw, type);
}

}  // namespace kvtif

namespace {

using namespace kvtif;

constexpr int kCommandIdle = 0;
constexpr int kCommandStart = 1;
constexpr int kCommandStop = 9;

// The poll treats a state outside 0 to 4 as a failure, and 1 to 3 as armed but not yet sampling.
constexpr int kNcStateFinished = 0;
constexpr int kNcStateSampling = 4;

constexpr UINT kStatusTimeOutMs = 10000;
constexpr int kCounterWriteFailed = 0x300030;


// Leaves the NC kind set on return, so a caller that needs a part system's kind must set it
// afterwards.
int sampling_command(int value) {
    set_current_system_kind(kSystemKindNc);
    const int r = write_int(nc_item::kSamplingCommand, 0, 0, value);
    if (r != 0) KVTIF_ERROR_CHECK(r);
    return r;
}

// The timer goes first: it is armed with a pointer to the flag, and could set it again if the flag
// were cleared while it still ran.
void stop_status_timer() {
    kill_timer(state().status_timer);
    state().status_time_out = 0;
}

// Ends sampling on every axis and measurement unit; false when one fails.
bool end_sampling_everywhere() {
    const NcSystemLayout& l = layout();
    // A failure is only remembered, so one failing axis does not keep the remaining axes and units
    // from being ended.
    bool ok = true;
    for (int i = 0; i < l.system_count; ++i)
        for (int j = 0; j < l.axis_count[i]; ++j)
            if (DriveEndSampling(i, j) != 0) ok = false;
    for (int u = 0; u < kMeasurementUnitCount; ++u)
        if (UnitEndSampling(u) != 0) ok = false;
    return ok;
}

// Armed but not yet sampling: the operator is told once per stretch of
// polls that the part system is not ready. False when the check failed.
bool follow_armed_state(int system) {
    int ready = 0;
    if (const int r = CheckTuningExecReady(system, 0, &ready); r != 0) {
        KVTIF_ERROR_CHECK(r);
        return false;
    }
    // Here 0 means there is nothing to tell, and it rearms the message. Any other value posts it
    // once, with the part system counted from 1.
    if (ready == 0) {
        state().wrong_mode_posted = 0;
        return true;
    }
    if (!state().wrong_mode_posted) post_message(kMsgWrongMode, static_cast<WPARAM>(system + 1), 0);
    state().wrong_mode_posted = 1;
    return true;
}

// Posts kMsgSampling on each poll that finds the NC sampling, but logs the cycle start just on the
// first. Setting run_started is also what lets the poll arm its time-out.
void follow_sampling_state() {
    if (!state().run_started) {
        state().run_started = 1;
        WriteTraceLine("Cycle start bottun pressed\n");
    }
    post_message(kMsgSampling, 0, 0);
    state().wrong_mode_posted = 0;
    WriteTraceLine("Sapmling started\n");
}

// Seconds to ticks of 16/9 ms; at least one tick unless no time is given.
int duration_ticks(double seconds) {
    // Written as a negation so that NaN also gives 0.
    if (!(seconds > 0.0)) return 0;
    // 562.5 ticks a second: 10 s gives 5625, while 0.001 s gives 0.56 and is raised to 1 below.
    const double ticks = seconds * 1000.0 * 9.0 * 0.0625;
    // Checked before the cast, because converting a double beyond the int range is undefined.
    if (ticks >= static_cast<double>(INT_MAX)) return INT_MAX;
    const int whole = static_cast<int>(ticks);
    return whole < 1 ? 1 : whole;
}

// Reads at system 0, axis 0, under whatever kind is current, so callers set the NC kind
// beforehand.
int read_nc_wide(int item, int& value) {
    const int r = read_int(item, 0, 0, value);
    if (r != 0) KVTIF_ERROR_CHECK(r);
    return r;
}

}  // namespace

extern "C" {

// Any sampling kind other than 1 returns kOk with nothing written. The duration has to be in place
// before the start command.
int SamplingReadyToStart(double seconds) {
    WriteTraceLine("SamplingReadyToStart(%f)\n", seconds);
    if (state().sampling_kind != 1) return kOk;
    set_current_system_kind(kSystemKindNc);
    if (const int r = write_int(nc_item::kSamplingDuration, 0, 0, duration_ticks(seconds)); r != 0) {
        KVTIF_ERROR_CHECK(r);
        return r;
    }
    if (const int r = sampling_command(kCommandStart); r != 0) return r;
    // A status timer left by a run that was abandoned must not time out this one.
    stop_status_timer();
    // Makes the first poll that finds sampling count as a new cycle start.
    state().run_started = 0;
    WriteTraceLine("Waiting for cycle started \n");
    return kOk;
}

// The result comes in two parts: *status is 1 while waiting or sampling, 0 when finished and
// kFailed on failure, mostly with a return of kOk. A null pointer, an emergency and a time-out
// show in the return value, so callers must look at both.
int SamplingGetStatus(int* status) {
    WriteTraceLine("SamplingGetStatus(0x%X)\n", static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(status)));
    if (!status) {
        KVTIF_ERROR_CHECK(kOutOfRange);
        return kOutOfRange;
    }
    const KindScope nc = KindScope::OfKind(kSystemKindNc);
    State& s = state();
    const int system = s.selected_system;
    const int field = system_field(system);

    int run = 0;
    {
        // The run state is read under the part system's kind. The block ends that scope before the
        // NC item is read.
        const KindScope kind(system);
        run = run_status(field);
    }
    if (run < 0) {
        *status = kFailed;
        return kOk;
    }
    if (run > 0) return kEmergencyDuringRun;
    // A cancellation is reported by one poll and then forgotten.
    if (s.mes_canceled) {
        s.mes_canceled = 0;
        *status = kFailed;
        return kOk;
    }
    set_current_system_kind(kSystemKindNc);
    int nc_state = 0;
    if (read_int(nc_item::kSamplingState, 0, 0, nc_state) != 0 || nc_state < kNcStateFinished || nc_state > kNcStateSampling) {
        *status = kFailed;
        return kOk;
    }
    const KindScope kind(system);

    if (nc_state == kNcStateFinished) {
        *status = 0;
        stop_status_timer();
        // A finished run counts as failed when an axis or unit could not be ended.
        if (!end_sampling_everywhere()) *status = kFailed;
        return kOk;
    }
    if (nc_state == kNcStateSampling) follow_sampling_state();
    else if (!follow_armed_state(system)) return kOk;

    *status = 1;
    // Read again so that an emergency arising during this poll is returned now and not by the next
    // one.
    run = run_status(field);
    if (run < 0) {
        *status = kFailed;
        return kOk;
    }
    if (run > 0) return kEmergencyDuringRun;
    // Needs run_started, so waiting for the cycle start is not limited by this time-out.
    if (s.run_started && s.status_timer == 0) arm_one_shot(s.status_timer, kStatusTimeOutMs, &s.status_time_out);
    if (s.status_time_out) {
        // Also clears the flag, so the next poll does not report the same time-out again.
        stop_status_timer();
        WriteTraceLine("Msig Sapmling Timeout\n");
        return kTimedOut;
    }
    return kOk;
}

int SamplingStop(void) {
    WriteTraceLine("SamplingStop()\n");
    SetReleaseTranFlg(1);
    // While a time series runs no stop command is sent, but the transfers below are still
    // released.
    if (!state().time_series_running) {
        if (const int r = sampling_command(kCommandStop); r != 0) return r;
    }
    if (state().sampling_kind != 1) return kOk;
    const KindScope nc = KindScope::OfKind(kSystemKindNc);
    const NcSystemLayout& l = layout();
    for (int i = 0; i < l.system_count; ++i) {
        for (int j = 0; j < l.axis_count[i]; ++j) {
            if (!axis_in_use(i, j)) continue;
            const KindScope kind(i);
            // Undoes the transfer word set by SamplingSetSamplingConfiguration. The first failure
            // ends the loop, so later axes keep their transfer.
            if (const int r = write_int(nc_item::kTransfer, system_field(i), j + 1, 0); r != 0) {
                SetReleaseTranFlg(0);
                KVTIF_ERROR_CHECK(r);
                return r;
            }
        }
    }
    return kOk;
}

// Sends the start command without writing a duration. The flag changes only once the NC has taken
// the command.
int SamplingManualStart(void) {
    WriteTraceLine("SamplingManualStart()\n");
    const int r = sampling_command(kCommandStart);
    if (r == 0) state().manual_start = 1;
    return r;
}

int SamplingManualEnd(void) {
    WriteTraceLine("SamplingManualEnd()\n");
    const int r = sampling_command(kCommandStop);
    if (r == 0) state().manual_start = 0;
    return r;
}

// A null pointer changes nothing and still returns kOk.
int SetSmpManualStartFlg(const int* value) {
    if (value) state().manual_start = *value;
    return kOk;
}

int InitSamplingTrigger(void) {
    WriteTraceLine("InitSamplingTrigger()\n");
    return sampling_command(kCommandIdle);
}

// Writes a different value, waits 50 ms and puts the old one back: 0 goes through 2, and 5 goes
// through 0. If the second write fails, the temporary value remains.
int ResetSmpCounter(void) {
    set_current_system_kind(kSystemKindNc);
    int counter = 0;
    if (const int r = read_nc_wide(21, counter); r != 0) return r;
    if (write_int(nc_item::kSamplingCounter, 0, 0, counter == 0 ? 2 : 0) != 0) {
        KVTIF_ERROR_CHECK(kCounterWriteFailed);
        return kCounterWriteFailed;
    }
    Sleep(50);
    if (write_int(nc_item::kSamplingCounter, 0, 0, counter) != 0) {
        KVTIF_ERROR_CHECK(kCounterWriteFailed);
        return kCounterWriteFailed;
    }
    return kOk;
}

// With store equal to 1 the result goes to the configuration for GetSmplingTimer, and both
// pointers may be null.
int SamplingGetSmpTimer(int* elapsed, int* remaining, int store) {
    WriteTraceLine("SamplingGetSmpTimer()\n");
    if (store != 1 && (!elapsed || !remaining)) {
        KVTIF_ERROR_CHECK(kFailed);
        return kFailed;
    }
    const KindScope nc = KindScope::OfKind(kSystemKindNc);
    int multiplier = 0;
    if (const int r = read_nc_wide(13, multiplier); r != 0) return r;
    int code = 0;
    if (const int r = base_period_code(&code); r != 0) {
        KVTIF_ERROR_CHECK(r);
        return r;
    }
    // Seconds per line: code 7 gives 128 * 125 / 9 microseconds, about 1.778 ms, and a multiplier
    // of 3 makes it 5.33 ms.
    const double period = std::ldexp(1.0, code) * 125.0 / 9.0 / 1e6 * multiplier;
    int per_line = 0;
    if (const int r = read_nc_wide(14, per_line); r != 0) return r;
    // Both divisions below use this value.
    if (per_line == 0) {
        KVTIF_ERROR_CHECK(kFailed);
        return kFailed;
    }
    int capacity = 0;
    if (const int r = read_nc_wide(111, capacity); r != 0) return r;
    int recorded = 0;
    if (const int r = read_nc_wide(109, recorded); r != 0) return r;

    // Integer division counts whole lines. Capacity 2048 with 3 values a line is 682 lines, or
    // 3.64 s at 5.33 ms.
    const double total = static_cast<double>(capacity / per_line) * period;
    int elapsed_s = static_cast<int>(std::floor(period * static_cast<double>(recorded / per_line)));
    // Elapsed is rounded down and the total up: with 1000 values recorded, 333 lines are 1.78 s,
    // so 1 s elapsed and 4 - 1 = 3 s remaining.
    const int remaining_s = static_cast<int>(std::ceil(total) - elapsed_s);
    int bit0 = 0;
    function_support_bit(0, bit0);
    if (bit0 == 1) {
        int wraps = 0;
        if (const int r = read_nc_wide(112, wraps); r != 0) return r;
        // Each wrap adds the total in whole seconds: two wraps in the example give 3 * 2 + 1 = 7.
        // The remaining time is already fixed and stays that of the current pass.
        if (wraps > 0) elapsed_s = static_cast<int>(std::floor(total) * wraps + elapsed_s);
    }
    if (store == 1) {
        sampling_configuration().stored_elapsed = elapsed_s;
        sampling_configuration().stored_remaining = remaining_s;
    } else {
        *elapsed = elapsed_s;
        *remaining = remaining_s;
    }
    return kOk;
}

// Returns the pair last stored, without reading the NC; either pointer may be null.
int GetSmplingTimer(int* elapsed, int* remaining) {
    if (elapsed) *elapsed = sampling_configuration().stored_elapsed;
    if (remaining) *remaining = sampling_configuration().stored_remaining;
    return kOk;
}

int NonSamplingSetTarget(int* system, int* axis) {
    if (!system || !axis) {
        KVTIF_ERROR_CHECK(kFailed);
        return kFailed;
    }
    WriteTraceLine("NonSamplingSetSystem(系統:%d 軸:%d...)\n", *system, *axis);
    int serial = 0;
    // An unknown system is never stored: the status poll and the program
    // loading address the NC through it.
    if (ConvertSystemAxisToSerialAxis(*system, *axis, &serial) != 0) return kFailed;
    // Both fields change together, after the conversion has succeeded, so a refused call keeps the
    // earlier target.
    state().selected_system = *system;
    state().selected_axis = serial;
    return kOk;
}

}  // extern "C"
