// kvtif/messages.cpp
#include "kvtif/messages.h"

#include "kvtif/kvtif.h"
#include "kvtif/state.h"
#include "kvtif/trace_log.h"
#include "platform/window.h"

namespace kvtif {
namespace {

// Indexed by MessageIndex, so the order must follow the enum. Windows gives the same id for the
// same string, so a receiver must register identical names.
constexpr const char* kNames[kMessageCount] = {
    "KVTIF_MSG_WAITCYCLE", "KVTIF_MSG_SAMPLING",      "KVTIF_MSG_ANALYSIS",        "KVTIF_MSG_WRONGMODE",
    "KVTIF_MSG_WAITSMP",   "KVTIF_MSG_WAITTRG",       "KVTIF_MSG_SAMPEND",         "KVTIF_MSG_UPDATE_STATUS",
    "KVTIF_MSG_SAMPDRAW_STATUS", "KVTIF_MSG_CNC_CONNECT_ERROR"};

// Atomic because the timer thread reads the ids through CALLBACK_poster. They are 0 until
// registered.
std::atomic<UINT> g_ids[kMessageCount];

// Callbacks run on the timer thread: they only set a flag or post.
void CALLBACK_one_shot(UINT id, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
    // The timer is periodic, so without this it would fire again. The caller's slot keeps the old
    // id until kill_timer clears it.
    timeKillEvent(id);
    reinterpret_cast<std::atomic<int>*>(user)->store(1);
}

// The user value is the message index itself, not a pointer, so nothing has to outlive the timer.
void CALLBACK_poster(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
    post_message(static_cast<int>(user));
}

}  // namespace

// Stops at the first failure; ids stored before it stay in place.
int register_messages() {
    for (int i = 0; i < kMessageCount; ++i) {
        const UINT id = RegisterWindowMessage(kNames[i]);
        if (id == 0) {
            WriteTraceLine("RegisterWindowMessage Error. lCng=%d\n", i);
            return kFailed;
        }
        g_ids[i] = id;
    }
    return kOk;
}

UINT message_id(int index) { return index >= 0 && index < kMessageCount ? g_ids[index].load() : 0; }

void post_message(int index, WPARAM wparam, LPARAM lparam) {
    // With the window withdrawn nobody is told.
    const HWND window = state().target_window.load();
    // The handle was loaded once, so the test and the post use the same window. PostMessage does
    // not wait for the receiver.
    if (window) PostMessage(window, message_id(index), wparam, lparam);
}

void kill_timer(UINT& slot) {
    if (slot != 0) timeKillEvent(slot);
    slot = 0;
}

// The flag must outlive the timer. It is not cleared here, so the caller has to store 0 before
// waiting on it.
void arm_one_shot(UINT& slot, UINT period_ms, std::atomic<int>* flag) {
    kill_timer(slot);
    slot = timeSetEvent(period_ms, 0, &CALLBACK_one_shot, reinterpret_cast<DWORD_PTR>(flag), TIME_PERIODIC);
}

void arm_poster(UINT& slot, UINT period_ms, int index) {
    kill_timer(slot);
    slot = timeSetEvent(period_ms, 0, &CALLBACK_poster, static_cast<DWORD_PTR>(index), TIME_PERIODIC);
}

}  // namespace kvtif

using namespace kvtif;

extern "C" {

// Returns kOk even when no window is set and nothing was posted.
int SendMsgNCConnectError(void) {
    post_message(kMsgCncConnectError);
    return kOk;
}

int KillTimerSmpDrawStatus(void) {
    kill_timer(state().draw_timer);
    return kOk;
}

}  // extern "C"
