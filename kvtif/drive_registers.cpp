// kvtif/drive_registers.cpp
// The parameter registers of a kind 2 drive, which the NC relays: the
// request goes to items 82, 83 and 81, the drive's answer comes back in
// item 84.
#include <atomic>
#include <cstdint>

#include "kvtif/drive_operations.h"
#include "kvtif/messages.h"
#include "kvtif/nc_items.h"
#include "kvtif/nc_layout.h"
#include "kvtif/sampling_support.h"
#include "kvtif/state.h"
#include "kvtif/trace_log.h"
#include "platform/clock.h"

namespace kvtif {
namespace {

// Writes and reads drive registers by placing a request in NC items and polling the answer item.
// Both directions share send_request but confirm differently: a write waits until the answer
// echoes the value, bounded by a timer, while a read waits for an answer that names the register,
// bounded by a retry count.
constexpr int kWriteRequest = 0x281;
constexpr int kReadRequest = 0x201;
constexpr UINT kWritePollMs = 10;
constexpr UINT kWriteTimeOutMs = 10000;
constexpr DWORD kReadWaitMs = 50;
constexpr DWORD kReadRetryWaitMs = 1;

int request_word(int reg, int value) {
    // The register goes in the upper half and the value in the lower. Masking keeps a negative
    // value out of the register half: register 0x12 with value -1 gives 0x0012FFFF.
    return static_cast<int>((static_cast<std::uint32_t>(reg) << 16) | (static_cast<std::uint32_t>(value) & 0xFFFFu));
}

int send_request(int system_word, int axis_word, int word, int request) {
    if (const int r = drive::write_word(nc_item::kDriveRegisterWord, system_word, axis_word, word); r != 0) return r;
    if (const int r = drive::write_word(nc_item::kDriveRequestAux, system_word, axis_word, 0); r != 0) return r;
    // The request code goes last, so it is written only once the word and the auxiliary item are
    // in place.
    return drive::write_word(nc_item::kDriveRequest, system_word, axis_word, request);
}

// A one-shot timer that is killed on every way out of the wait.
struct WaitTimer {
    UINT id = 0;
    std::atomic<int> fired{0};
    // The destructor body runs before `fired` is destroyed, so the timer is killed while the flag
    // it was given still exists.
    ~WaitTimer() { kill_timer(id); }
};

}  // namespace

int WriteDriveRegister(int system, int axis, int reg, int value) {
    const KindScope kind(system);
    const int sw = system_field(system);
    const int aw = axis + 1;
    if (const int r = send_request(sw, aw, request_word(reg, value), kWriteRequest); r != 0) return r;
    WaitTimer timer;
    for (int reads = 0;; ++reads) {
        if (reads > 0) {
            Sleep(kWritePollMs);
            // Armed only after the first answer did not match, so a write acknowledged at once
            // needs no timer.
            if (reads == 1) arm_one_shot(timer.id, kWriteTimeOutMs, &timer.fired);
            if (timer.fired) {
                KVTIF_ERROR_CHECK(kTimedOut);
                return kTimedOut;
            }
        }
        int answer = 0;
        if (read_int(nc_item::kDriveAnswer, sw, aw, answer) != 0) {
            KVTIF_ERROR_CHECK(kFailed);
            return kFailed;
        }
        // Only 16 bits were sent, so only 16 are compared; otherwise a value of -1 would never
        // match an answer of 0xFFFF.
        if ((answer & 0xFFFF) == (value & 0xFFFF)) return kOk;
    }
}

int ReadDriveRegister(int system, int axis, int reg, int* value) {
    const KindScope kind(system);
    int retries = 0;
    transfer_retry_count(&retries);
    const int sw = system_field(system);
    const int aw = axis + 1;
    const bool request_once = state().controller_type == kControllerR31;
    for (int failed = 0;;) {
        // A kControllerR31 controller gets a single request and is then just polled; the others
        // get a new request on each attempt.
        if (failed == 0 || !request_once) {
            if (const int r = send_request(sw, aw, request_word(reg, 0), kReadRequest); r != 0) return r;
        }
        Sleep(kReadWaitMs);
        int answer = 0;
        const int r = read_int(nc_item::kDriveAnswer, sw, aw, answer);
        // The unsigned shift avoids sign extension, so an answer of 0x80010005 names register
        // 0x8001.
        const int named = static_cast<int>(static_cast<std::uint32_t>(answer) >> 16);
        WriteTraceLine("\t\tDataCheck:GetData=%d, ParamNam1=%d\n", named, reg);
        if (r == 0 && named == reg) {
            *value = answer & 0xFFFF;
            return kOk;
        }
        // A retry count of 2 allows three attempts, and 0 still allows one. On failure `*value` is
        // left unwritten.
        if (++failed > retries) {
            KVTIF_ERROR_CHECK(kFailed);
            return kFailed;
        }
        Sleep(kReadRetryWaitMs);
    }
}

}  // namespace kvtif
