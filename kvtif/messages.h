// kvtif/messages.h
#pragma once
#include <atomic>

#include "platform/timer_thread.h"

// The registered progress messages posted to the plug-in's window, and the
// multimedia timers that time waits or post a message every second.
namespace kvtif {

enum MessageIndex {
    kMsgWaitCycle = 0,
    kMsgSampling = 1,
    kMsgAnalysis = 2,
    kMsgWrongMode = 3,
    kMsgWaitSmp = 4,
    kMsgWaitTrg = 5,
    kMsgSampEnd = 6,
    kMsgUpdateStatus = 7,
    kMsgSampDrawStatus = 8,
    kMsgCncConnectError = 9,
    kMessageCount = 10
};

// Registers the ten names in index order; -1 (after a trace line) when one fails.
int register_messages();
// The registered id of a message; 0 before registration.
UINT message_id(int index);
// Posts a message of the table to the target window as it stands.
void post_message(int index, WPARAM wparam = 0, LPARAM lparam = 0);

// Arms a periodic timer whose first firing kills it and sets *flag to 1.
// Kills the timer in *slot first, so a slot never loses a running timer.
void arm_one_shot(UINT& slot, UINT period_ms, std::atomic<int>* flag);
// Arms a periodic timer that posts message `index` at every firing, killing
// the timer in *slot first.
void arm_poster(UINT& slot, UINT period_ms, int index);
// Kills the timer in the slot, if any, and clears the slot.
void kill_timer(UINT& slot);

}  // namespace kvtif
