// plugin_framework/messages.h
#pragma once
#include "platform/types.h"

namespace framework {

// The registered messages of the module, registered when it is loaded.
struct RegisteredMessages {
    UINT waitCycle = 0;  // "KVTIF_MSG_WAITCYCLE": waiting for cycle start
    UINT sampling = 0;   // "KVTIF_MSG_SAMPLING"
    UINT analysis = 0;   // "KVTIF_MSG_ANALYSIS"
    UINT wrongMode = 0;  // "KVTIF_MSG_WRONGMODE": wParam the part system + 1
    UINT tuning = 0;     // "WM_TUNING": a run's result in wParam
    UINT runStatus = 0;  // "WM_RUN_STATUS": the running procedure has its page say a text
    UINT endThread = 0;        // "WM_END_THREAD": a plug-in's worker has ended
    UINT freqRespCancel = 0;   // "FREQRSPS_CANCEL": a frequency-response run was cancelled
    // The time-series measurement's progress.
    UINT waitSampling = 0;     // "KVTIF_MSG_WAITSMP"
    UINT waitTrigger = 0;      // "KVTIF_MSG_WAITTRG"
    UINT updateStatus = 0;     // "KVTIF_MSG_UPDATE_STATUS"
    UINT samplingEnd = 0;      // "KVTIF_MSG_SAMPEND"
    UINT drawStatus = 0;       // "KVTIF_MSG_SAMPDRAW_STATUS"
    UINT connectError = 0;     // "KVTIF_MSG_CNC_CONNECT_ERROR"
    UINT measureProgramEnd = 0;  // "KVTIF_MSG_MESPRGIN_END": posted to the main window
    UINT measureCanceled = 0;    // "WM_MESCANCELED_REP": a measurement's condition dialog was cancelled
};
const RegisteredMessages& Messages();

}  // namespace framework
