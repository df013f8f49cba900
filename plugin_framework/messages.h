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
};
const RegisteredMessages& Messages();

}  // namespace framework
